#pragma once
// Colour spaces and gradients in the shape CoreGraphics gives them. Everything is device RGB.
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/graphics/Color.h"

namespace graphics {

class ColorSpace {
public:
    static std::shared_ptr<ColorSpace> deviceRGB();
};

class Gradient {
public:
    struct Stop {
        double location;
        Color color;  // not premultiplied
    };

    // `components` holds red, green, blue, alpha for each of `count` stops; `locations` their positions from 0
    // to 1, or nullptr to spread them evenly.
    Gradient(std::shared_ptr<ColorSpace> space, const float components[], const float locations[], std::size_t count);

    const std::vector<Stop>& stops() const { return stops_; }

private:
    std::shared_ptr<ColorSpace> space_;
    std::vector<Stop> stops_;
};

}  // namespace graphics
