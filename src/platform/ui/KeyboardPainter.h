#pragma once
// The on-screen keyboard shown while a view has the keyboard focus: four rows of keys over the bottom
// of the screen, letters in the QWERTY order, then shift and delete, then the number switch, the space
// bar and return.
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace graphics {
class Context;
}

namespace ui {

class KeyboardPainter {
public:
    static constexpr float kHeight = 216;

    struct Key {
        std::string label;  // the letter, or "shift", "delete", "123", "space", "return"
        graphics::Rect frame;
        bool isLetter = true;
    };
    // Where each key lies when the keyboard fills `area`.
    static std::vector<Key> keys(graphics::Rect area);

    static void draw(graphics::Context& context, graphics::Rect area);
};

}  // namespace ui
