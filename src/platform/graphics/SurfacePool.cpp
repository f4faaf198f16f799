#include "platform/graphics/SurfacePool.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace graphics {

namespace {

constexpr std::uint32_t kOpaqueBlack = 0xff000000;
// A few buffers cover a picture held on screen while the next one is drawn, plus the compositor's strips;
// kept memory stays bounded whatever sizes come and go.
constexpr std::size_t kMaxKept = 6;
constexpr std::size_t kMaxKeptBytes = 16u << 20;

struct Kept {
    SurfaceHandle surface;
    bool opaque;
    DirtyRegion drawn;
};

// Most recently returned last. A context outliving the thread's pool (a static one, ended at exit) just lets its
// buffer go.
thread_local bool poolClosed = false;
struct Pool {
    std::vector<Kept> kept;
    ~Pool() {
        kept.clear();
        poolClosed = true;
    }
};
thread_local Pool pool;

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
    if (!poolClosed) {
        auto& kept = pool.kept;
        const auto it = std::find_if(kept.rbegin(), kept.rend(), [&](const Kept& k) { return fits(k, pixelWidth, pixelHeight, opaque); });
        if (it != kept.rend()) {
            surface_ = std::move(it->surface);
            drawn_ = std::move(it->drawn);
            kept.erase(std::next(it).base());
            drawn_.clear(surface_.get(), opaque ? kOpaqueBlack : 0);
            return;
        }
    }
    surface_ = freshSurface(pixelWidth, pixelHeight, opaque);
    drawn_ = DirtyRegion(pixelWidth, pixelHeight);
}

PooledSurface::~PooledSurface() {
    if (poolClosed || !surface_ || cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS) return;
    auto& kept = pool.kept;
    kept.push_back({std::move(surface_), opaque_, std::move(drawn_)});
    std::size_t bytes = 0;
    for (const Kept& k : kept) bytes += bytesOf(k);
    while (kept.size() > kMaxKept || bytes > kMaxKeptBytes) {  // the oldest go first
        bytes -= bytesOf(kept.front());
        kept.erase(kept.begin());
    }
}

namespace surface_pool {

void purge() {
    if (!poolClosed) pool.kept.clear();
}

}  // namespace surface_pool

}  // namespace graphics
