#include "platform/graphics/Gradient.h"

namespace graphics {

std::shared_ptr<ColorSpace> ColorSpace::deviceRGB() {
    static const auto space = std::make_shared<ColorSpace>();
    return space;
}

Gradient::Gradient(std::shared_ptr<ColorSpace> space, const float components[], const float locations[],
                   std::size_t count)
    : space_(std::move(space)) {
    stops_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double location = locations   ? locations[i]
                                : count > 1 ? static_cast<double>(i) / static_cast<double>(count - 1)
                                            : 0.0;
        const float* c = components + 4 * i;
        stops_.push_back({location, {c[0], c[1], c[2], c[3]}});
    }
}

}  // namespace graphics
