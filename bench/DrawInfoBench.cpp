// One display tick of the launched main screen against bare Cairo drawing the same picture (the clipped
// gradient road and the six dashed marks into a fresh screen-sized image), in the same run. The display tick
// also turns the sway indicator, rates the signal, picks the level image and the band; the target is at most
// 1.25 times the bare picture.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <memory>

#include "../tests/support/AppHarness.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"

namespace {

testing_support::AppOptions screenOf(const benchmark::State& state) {
    testing_support::AppOptions options;
    options.screenWidth = static_cast<double>(state.range(0));
    options.screenHeight = static_cast<double>(state.range(1));
    return options;
}

void BM_DrawInfo(benchmark::State& state) {
    testing_support::AppHarness app(screenOf(state));
    app.runFor(0.04);
    auto& vc = app.screen();
    for (auto _ : state) {
        vc.drawInfo();
        benchmark::DoNotOptimize(vc.bg->image().get());
    }
}

struct SurfaceRelease {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

// The display tick's picture with nothing but Cairo, for a screen of w x h points with no sway.
Surface drawGuide(double w, double h, double dashPhase) {
    const double cx = w / 2, cy = h / 2, d = 13, l = 150;
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h)));
    cairo_t* cr = cairo_create(surface.get());
    cairo_save(cr);
    cairo_move_to(cr, cx - 100, h);
    cairo_line_to(cr, cx - 10, cy + d);
    cairo_line_to(cr, cx + 10, cy + d);
    cairo_line_to(cr, cx + 100, h);
    cairo_clip(cr);
    cairo_pattern_t* road = cairo_pattern_create_linear(cx, 0, cx, h);
    cairo_pattern_add_color_stop_rgba(road, 0, 0, 0, 0, 0.3);
    cairo_pattern_add_color_stop_rgba(road, 1, 1, 1, 1, 0.7);
    cairo_set_source(cr, road);
    cairo_paint(cr);
    cairo_pattern_destroy(road);
    cairo_restore(cr);

    cairo_set_source_rgba(cr, 0, 1, 0, 1);
    cairo_set_line_width(cr, 1);
    const double pattern[] = {10, 5};
    cairo_set_dash(cr, pattern, 2, dashPhase);
    const double marks[6][4] = {
        {cx - d, cy - d, cx - l, cy - d}, {cx - d, cy + d, cx - l, cy + d}, {cx + d, cy - d, cx + l, cy - d},
        {cx + d, cy + d, cx + l, cy + d}, {cx - d, cy - d, cx - d, cy - l}, {cx + d, cy - d, cx + d, cy - l},
    };
    for (const auto& m : marks) {
        cairo_move_to(cr, m[0], m[1]);
        cairo_line_to(cr, m[2], m[3]);
    }
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface.get());
    return surface;
}

void BM_DrawInfoBareCairo(benchmark::State& state) {
    const auto w = static_cast<double>(state.range(0)), h = static_cast<double>(state.range(1));
    double dashPhase = 0;
    // Like bg, the last picture stays alive until the next one replaces it.
    Surface shown;
    for (auto _ : state) {
        shown = drawGuide(w, h, dashPhase);
        benchmark::DoNotOptimize(shown.get());
        dashPhase += 0.5;
    }
}

BENCHMARK(BM_DrawInfo)->Args({320, 480})->Args({390, 844})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawInfoBareCairo)->Args({320, 480})->Args({390, 844})->Unit(benchmark::kMicrosecond);

}  // namespace
