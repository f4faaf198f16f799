#include "cli/AnimationRecorder.h"

#include <cmath>
#include <stdexcept>

#include "platform/graphics/Image.h"
#include "platform/ui/Compositor.h"

namespace cli {

AnimationRecorder::AnimationRecorder(const std::filesystem::path& path, double screenWidth, double screenHeight)
    : file_(path),
      gif_(file_.temporary(), static_cast<int>(std::lround(screenWidth * kScale)),
           static_cast<int>(std::lround(screenHeight * kScale))) {}

void AnimationRecorder::capture() {
    auto image = ui::Compositor::renderScreen(kScale);
    if (!image || image->pixelWidth() != gif_.width() || image->pixelHeight() != gif_.height())
        throw std::runtime_error("the screen could not be rendered for the animation");
    auto* surface = image->cairoSurface();
    cairo_surface_flush(surface);
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface));
    gif_.addFrame(pixels, cairo_image_surface_get_stride(surface), 100 / kFramesPerSecond);
}

void AnimationRecorder::finish() {
    gif_.finish();
    file_.commit();
}

}  // namespace cli
