#pragma once
// Screen-sized ARGB32 buffers kept for reuse by image contexts, so a picture drawn every display tick neither
// allocates nor clears a whole buffer each time. A buffer is handed out again only once nothing else holds it
// (no image taken from it is alive). What its last drawing touched is handed over as stale, to be reset by the
// drawing context only where the next drawing does not cover it anyway.
//
// The pool is the session's (made with it, its buffers freed with it) and serves the thread that first drew
// through it; elsewhere, and with no session, every context gets a buffer of its own.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/graphics/CairoHandles.h"
#include "platform/graphics/DirtyRegion.h"
#include "platform/graphics/VerticalGradientFill.h"

namespace graphics {

// A buffer on loan from the pool, with where it has been drawn on. Goes back to the pool when it is destroyed.
class PooledSurface {
public:
    // A buffer of the given size in pixels, transparent, or opaque black when `opaque`.
    PooledSurface(int pixelWidth, int pixelHeight, bool opaque);
    ~PooledSurface();
    PooledSurface(const PooledSurface&) = delete;
    PooledSurface& operator=(const PooledSurface&) = delete;

    cairo_surface_t* get() const { return surface_.get(); }
    bool opaque() const { return opaque_; }
    // Where the buffer differs from its starting colour. The drawing context adds to it.
    DirtyRegion& drawn() { return drawn_; }
    // Where an earlier picture left pixels that still have to be reset to the starting colour before anything
    // reads them or hands them out. The drawing context empties it.
    DirtyRegion& stale() { return stale_; }
    std::uint32_t startPixel() const { return opaque_ ? 0xff000000u : 0u; }
    // What the table-driven gradient last painted into the buffer.
    PaintedShape& painted() { return painted_; }

private:
    SurfaceHandle surface_;
    bool opaque_;
    DirtyRegion drawn_, stale_;
    PaintedShape painted_;
};

// The buffers kept for reuse: the session holds it in its slot.
struct SurfacePool;
std::shared_ptr<SurfacePool> makeSurfacePool();

namespace surface_pool {

// Forgets the buffers kept for reuse (for tests, or to hand the memory back).
void purge();

}  // namespace surface_pool

}  // namespace graphics
