#pragma once
// The status bar across the top of the screen: a dark translucent strip with the signal bars and the
// carrier's name on the left, the clock in the middle and the battery on the right.
#include <string>

#include "platform/device/Device.h"

namespace graphics {
class Context;
}

namespace ui {

class StatusBarPainter {
public:
    static constexpr float kHeight = 20;

    // Draws the strip at the top of a screen `width` points wide, the clock at `sinceLaunch`.
    static void draw(graphics::Context& context, float width, device::Nanos sinceLaunch);
    // The clock reads 9:41 at launch and moves on with the run loop's time: "9:41", "10:00", "0:05".
    static std::string clockText(device::Nanos sinceLaunch);
};

}  // namespace ui
