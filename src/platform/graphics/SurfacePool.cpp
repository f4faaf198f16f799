#include "platform/graphics/SurfacePool.h"

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/SessionSlot.h"

namespace graphics {

namespace {

// A few buffers cover a picture held on screen while the next one is drawn, plus the compositor's strips;
// kept memory stays bounded whatever sizes come and go. The bound leaves room for two buffers of the largest
// size besides, so that a screen-sized picture drawn every tick while the last one is shown keeps both of its
// buffers even on a dense screen, where the two pass the bound on their own.
constexpr std::size_t kMaxKept = 6;
constexpr std::size_t kMaxKeptBytes = 16u << 20;

struct Kept {
    SurfaceHandle surface;
    bool opaque;
    DirtyRegion drawn;  // where it differs from its starting colour
    DirtyRegion spare;  // empty, of its size
    PaintedShape painted;
};

}  // namespace

// Most recently returned last.
struct SurfacePool {
    std::vector<Kept> kept;
    std::thread::id thread = std::this_thread::get_id();
};

std::shared_ptr<SurfacePool> makeSurfacePool() { return std::make_shared<SurfacePool>(); }

namespace {

// The session's pool, when this is its thread. A context ended after the session (a static one, at exit), or
// while the session is ending, just lets its buffer go.
SurfacePool* pool() noexcept {
    if (!foundation::SessionSlot<SurfacePool>::available()) return nullptr;
    try {
        SurfacePool& p = foundation::SessionSlot<SurfacePool>::current();
        return p.thread == std::this_thread::get_id() ? &p : nullptr;
    } catch (...) {  // making it failed: buffers are not kept
        return nullptr;
    }
}

std::size_t bytesOf(const Kept& k) {
    return static_cast<std::size_t>(cairo_image_surface_get_stride(k.surface.get())) *
           static_cast<std::size_t>(cairo_image_surface_get_height(k.surface.get()));
}

bool fits(const Kept& k, int width, int height, bool opaque) {
    return k.opaque == opaque && cairo_image_surface_get_width(k.surface.get()) == width &&
           cairo_image_surface_get_height(k.surface.get()) == height &&
           cairo_surface_get_reference_count(k.surface.get()) == 1;  // no image still shows it
}

SurfaceHandle freshSurface(int width, int height, bool opaque) {
    SurfaceHandle s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (opaque && cairo_surface_status(s.get()) == CAIRO_STATUS_SUCCESS) {
        CairoHandle cr(cairo_create(s.get()));
        cairo_set_source_rgb(cr.get(), 0, 0, 0);
        cairo_paint(cr.get());
    }
    return s;
}

}  // namespace

PooledSurface::PooledSurface(int pixelWidth, int pixelHeight, bool opaque) : opaque_(opaque) {
    if (SurfacePool* p = pool()) {
        auto& kept = p->kept;
        const auto it = std::find_if(kept.rbegin(), kept.rend(),
                                     [&](const Kept& k) { return fits(k, pixelWidth, pixelHeight, opaque); });
        if (it != kept.rend()) {
            surface_ = std::move(it->surface);
            stale_ = std::move(it->drawn);
            drawn_ = std::move(it->spare);
            painted_ = std::move(it->painted);
            kept.erase(std::next(it).base());
            return;
        }
    }
    surface_ = freshSurface(pixelWidth, pixelHeight, opaque);
    drawn_ = DirtyRegion(pixelWidth, pixelHeight);
    stale_ = DirtyRegion(pixelWidth, pixelHeight);
}

PooledSurface::~PooledSurface() {
    SurfacePool* p = pool();
    if (!p || !surface_ || cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS) return;
    auto& kept = p->kept;
    // Pixels still stale differ from the starting colour as much as drawn ones.
    drawn_.add(stale_);
    stale_.forget();
    painted_.endPicture();
    kept.push_back({std::move(surface_), opaque_, std::move(drawn_), std::move(stale_), std::move(painted_)});
    std::size_t bytes = 0, largest = 0;
    for (const Kept& k : kept) bytes += bytesOf(k), largest = std::max(largest, bytesOf(k));
    const std::size_t limit = kMaxKeptBytes + 2 * largest;
    while (kept.size() > kMaxKept || bytes > limit) {  // the oldest go first
        bytes -= bytesOf(kept.front());
        kept.erase(kept.begin());
    }
}

namespace surface_pool {

void purge() {
    if (SurfacePool* p = pool()) p->kept.clear();
}

}  // namespace surface_pool

}  // namespace graphics
