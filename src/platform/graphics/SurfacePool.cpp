#include "platform/graphics/SurfacePool.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace graphics {

namespace {

// A few buffers cover a picture held on screen while the next one is drawn, plus the compositor's strips;
// kept memory stays bounded whatever sizes come and go.
constexpr std::size_t kMaxKept = 6;
constexpr std::size_t kMaxKeptBytes = 16u << 20;

struct Kept {
    SurfaceHandle surface;
    bool opaque;
    DirtyRegion drawn;  // where it differs from its starting colour
    DirtyRegion spare;  // empty, of its size
    PaintedShape painted;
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
    if (poolClosed || !surface_ || cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS) return;
    auto& kept = pool.kept;
    // Pixels still stale differ from the starting colour as much as drawn ones.
    drawn_.add(stale_);
    stale_.forget();
    painted_.endPicture();
    kept.push_back({std::move(surface_), opaque_, std::move(drawn_), std::move(stale_), std::move(painted_)});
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
