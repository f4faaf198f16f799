#pragma once
// Owning handles for Cairo objects: each releases its reference when it goes out of scope.
#include <cairo.h>

#include <memory>

namespace graphics {

struct CairoSurfaceRelease {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoContextRelease {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct CairoPatternRelease {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
struct CairoPathRelease {
    void operator()(cairo_path_t* p) const { cairo_path_destroy(p); }
};

using SurfaceHandle = std::unique_ptr<cairo_surface_t, CairoSurfaceRelease>;
using CairoHandle = std::unique_ptr<cairo_t, CairoContextRelease>;
using PatternHandle = std::unique_ptr<cairo_pattern_t, CairoPatternRelease>;
using PathHandle = std::unique_ptr<cairo_path_t, CairoPathRelease>;

// A new handle holding its own reference to an existing surface.
inline SurfaceHandle retainSurface(cairo_surface_t* s) { return SurfaceHandle(cairo_surface_reference(s)); }

}  // namespace graphics
