#include "platform/ui/FramePresenter.h"

#include <algorithm>
#include <cstring>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Compositor.h"

namespace ui {

device::PixelRect changedPixels(const std::uint32_t* before, const std::uint32_t* after, int width, int height) {
    int top = -1, bottom = -1, left = width, right = -1;
    const auto rowBytes = static_cast<std::size_t>(width) * sizeof(std::uint32_t);
    for (int y = 0; y < height; ++y) {
        const auto* a = before + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        const auto* b = after + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        if (std::memcmp(a, b, rowBytes) == 0) continue;
        if (top < 0) top = y;
        bottom = y;
        int x0 = 0;
        while (a[x0] == b[x0]) ++x0;
        int x1 = width - 1;
        while (a[x1] == b[x1]) --x1;
        left = std::min(left, x0);
        right = std::max(right, x1);
    }
    if (top < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

FramePresenter::FramePresenter(foundation::RunLoop& loop, device::Device& device) : loop_(loop), device_(device) {
    loop_.setTurnObserver([this](std::size_t eventsRun) { turnEnded(eventsRun); });
}

FramePresenter::~FramePresenter() { loop_.setTurnObserver(nullptr); }

void FramePresenter::turnEnded(std::size_t eventsRun) {
    const bool somethingRan = eventsRun > ownEvents_;
    ownEvents_ = 0;
    if (!somethingRan || scheduled_) return;
    scheduled_ = true;
    const device::Nanos at = presented_ ? std::max(loop_.now(), lastPresent_ + kRefreshInterval) : loop_.now();
    loop_.schedule(at, [this] {
        ++ownEvents_;
        scheduled_ = false;
        present();
    });
}

void FramePresenter::present() {
    lastPresent_ = loop_.now();
    presented_ = true;
    auto image = Compositor::renderScreen(device_.screenScale());
    if (!image) return;
    cairo_surface_t* surface = image->cairoSurface();
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const auto* data = cairo_image_surface_get_data(surface);
    if (!data || width <= 0 || height <= 0) return;

    // A packed copy of this frame, compared with the one before to find what changed.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                    data + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride),
                    static_cast<std::size_t>(width) * 4);
    device::PixelRect damaged{0, 0, width, height};
    if (width == width_ && height == height_) damaged = changedPixels(previous_.data(), pixels.data(), width, height);
    previous_ = std::move(pixels);
    width_ = width;
    height_ = height;
    if (damaged.empty()) return;
    device_.presentFrame({previous_.data(), width, height, width * 4, image->scale()}, damaged);
}

}  // namespace ui
