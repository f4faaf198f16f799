#include "platform/ui/FramePresenter.h"

#include <algorithm>
#include <cstring>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Compositor.h"

namespace ui {

bool differingSpan(const std::uint32_t* a, const std::uint32_t* b, int n, int& first, int& last) {
    // The whole row first (most rows of a frame are the same as before), then blocks of pixels from each
    // end, then the pixel within; memcmp is vectorised.
    if (n <= 0 || std::memcmp(a, b, static_cast<std::size_t>(n) * sizeof(std::uint32_t)) == 0) return false;
    constexpr int kBlock = 16;
    constexpr std::size_t kBlockBytes = kBlock * sizeof(std::uint32_t);
    int x0 = 0;
    while (x0 + kBlock <= n && std::memcmp(a + x0, b + x0, kBlockBytes) == 0) x0 += kBlock;
    while (a[x0] == b[x0]) ++x0;
    int x1 = n;  // one past the last pixel not yet known equal
    while (x1 - kBlock > x0 && std::memcmp(a + x1 - kBlock, b + x1 - kBlock, kBlockBytes) == 0) x1 -= kBlock;
    while (a[x1 - 1] == b[x1 - 1]) --x1;
    first = x0;
    last = x1 - 1;
    return true;
}

FramePresenter::FramePresenter(foundation::RunLoop& loop, device::Device& device) : loop_(loop), device_(device) {
    loop_.setTurnObserver([this](std::size_t eventsRun) { turnEnded(eventsRun); });
}

FramePresenter::~FramePresenter() { loop_.setTurnObserver(nullptr); }

void FramePresenter::turnEnded(std::size_t eventsRun) {
    const bool somethingRan = eventsRun > ownEvents_;
    ownEvents_ = 0;
    if (!somethingRan) return;
    schedulePresent();
}

void FramePresenter::schedulePresent() {
    if (scheduled_) return;
    scheduled_ = true;
    const device::Nanos at = presented_ ? std::max(loop_.now(), lastPresent_ + device_.frameInterval()) : loop_.now();
    loop_.schedule(at, [this] {
        ++ownEvents_;
        scheduled_ = false;
        present();
    });
}

void FramePresenter::present() {
    lastPresent_ = loop_.now();
    presented_ = true;
    // A view animation moves with no event of its own: a frame per interval until it has ended (the frame at
    // its end comes from its completion's turn).
    if (loop_.now() < animationsEnd()) schedulePresent();
    const auto composed = Compositor::composeScreen(device_.screenScale());
    const auto& image = composed.image;
    if (!image) return;
    cairo_surface_t* surface = image->cairoSurface();
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const auto* data = cairo_image_surface_get_data(surface);
    if (!data || width <= 0 || height <= 0) return;
    auto row = [&](int y) {
        return reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    };

    // The last frame is kept where the device shows it from, if it lends that memory, else in a packed
    // copy of our own; either is compared with the new frame to find what changed.
    auto kept = device_.frameMemory(width, height);
    if (!kept.pixels || kept.stride < width * 4) {
        previous_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        kept = {previous_.data(), width * 4, 0};
    }
    auto keptRow = [&](int y) {
        return reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(kept.pixels) +
                                                static_cast<std::ptrdiff_t>(y) * kept.stride);
    };
    const bool same = width == width_ && height == height_ && kept.pixels == kept_.pixels &&
                      kept.stride == kept_.stride && kept.generation == kept_.generation;
    width_ = width;
    height_ = height;
    kept_ = kept;

    device::PixelRect damaged{0, 0, width, height};
    if (same) {
        // Only what the compositor drew anew can differ: compare and keep that part alone.
        const auto& d = composed.damaged;
        if (d.empty()) return;
        const int x0 = std::max(0, d.x), x1 = std::min(width, d.x + d.width);
        const int y0 = std::max(0, d.y), y1 = std::min(height, d.y + d.height);
        if (x0 >= x1 || y0 >= y1) return;
        int top = -1, bottom = -1, left = x1, right = x0 - 1;
        for (int y = y0; y < y1; ++y) {
            std::uint32_t* old = keptRow(y) + x0;
            const std::uint32_t* fresh = row(y) + x0;
            int a = 0, b = 0;
            if (!differingSpan(old, fresh, x1 - x0, a, b)) continue;
            if (top < 0) top = y;
            bottom = y;
            left = std::min(left, x0 + a);
            right = std::max(right, x0 + b);
            std::memcpy(old + a, fresh + a, static_cast<std::size_t>(b - a + 1) * 4);
        }
        damaged = top < 0 ? device::PixelRect{} : device::PixelRect{left, top, right - left + 1, bottom - top + 1};
    } else {
        // A new size or new memory: the whole frame.
        for (int y = 0; y < height; ++y) std::memcpy(keptRow(y), row(y), static_cast<std::size_t>(width) * 4);
    }
    if (damaged.empty()) return;
    device_.presentFrame({kept.pixels, width, height, kept.stride, image->scale()}, damaged);
}

}  // namespace ui
