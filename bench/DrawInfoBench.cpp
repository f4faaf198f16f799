// One display tick of the launched main screen against bare Cairo drawing the same picture (the clipped
// gradient road and the six dashed marks into a fresh screen-sized image) and against the floor of merely
// clearing an image of that size (a memset of its buffer), all three in the same run. The display tick also
// turns the sway indicator, rates the signal, picks the level image and the band; the targets are at most 0.1
// times the bare picture ("ratio") and at most 1.5 times the memset floor ("memsetRatio").
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "../tests/support/AppHarness.h"
#include "app/Constants.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"

namespace {

testing_support::AppOptions screenOf(const benchmark::State& state) {
    testing_support::AppOptions options;
    options.screenWidth = static_cast<double>(state.range(0));
    options.screenHeight = static_cast<double>(state.range(1));
    return options;
}

struct SurfaceRelease {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

// The display tick's picture with nothing but Cairo, for a screen of w x h points, the road's foot centred on
// `foot`, the marks in the band colour of `sway`.
Surface drawGuide(double w, double h, double dashPhase, double foot, float sway) {
    const double cx = w / 2, cy = h / 2, d = 13, l = 150;
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h)));
    cairo_t* cr = cairo_create(surface.get());
    cairo_save(cr);
    cairo_move_to(cr, foot - 100, h);
    cairo_line_to(cr, cx - 10, cy + d);
    cairo_line_to(cr, cx + 10, cy + d);
    cairo_line_to(cr, foot + 100, h);
    cairo_clip(cr);
    cairo_pattern_t* road = cairo_pattern_create_linear(cx, 0, cx, h);
    // The gradient's colours as the display tick has them, in single precision.
    const float* c = app::colors;
    cairo_pattern_add_color_stop_rgba(road, 0, c[0], c[1], c[2], c[3]);
    cairo_pattern_add_color_stop_rgba(road, 1, c[4], c[5], c[6], c[7]);
    cairo_set_source(cr, road);
    cairo_paint(cr);
    cairo_pattern_destroy(road);
    cairo_restore(cr);

    const double magnitude = std::fabs(static_cast<double>(sway));
    cairo_set_source_rgba(cr, magnitude <= 0.07 ? 0 : 1, magnitude <= 0.12 ? 1 : 0, 0, 1);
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

// The display tick's picture at phase 0 against the bare one, pixel for pixel.
bool samePicture(app::ViewController& vc, const Surface& bare) {
    vc.phase = 0;
    vc.drawInfo();
    cairo_surface_t* drawn = vc.bg->image()->cairoSurface();
    cairo_surface_flush(drawn);
    const int stride = cairo_image_surface_get_stride(drawn), rows = cairo_image_surface_get_height(drawn);
    return stride == cairo_image_surface_get_stride(bare.get()) && rows == cairo_image_surface_get_height(bare.get()) &&
           std::memcmp(cairo_image_surface_get_data(drawn), cairo_image_surface_get_data(bare.get()),
                       static_cast<std::size_t>(stride) * static_cast<std::size_t>(rows)) == 0;
}

// Each iteration draws once each way and clears once, timed apart, so a machine's changing load falls on all
// three alike. The third argument sways the phone as a walk does (the road's foot moves every tick, the band
// turns yellow now and then); without it the phone is held still and every tick draws the same road.
void BM_DrawInfo(benchmark::State& state) {
    const bool swaying = state.range(2) != 0;
    testing_support::AppHarness app(screenOf(state));
    app.runFor(0.04);
    auto& vc = app.screen();
    const double w = vc.winW, h = vc.winH;
    double dashPhase = 0;
    if (!samePicture(vc, drawGuide(w, h, 0, w / 2, 0)))
        state.SkipWithError("drawInfo's picture differs from bare Cairo's");
    // A running display tick has seen every dash phase (they come round every 30 ticks) and kept its marks.
    for (int i = 0; i < 30; ++i) vc.drawInfo();
    Surface bare;  // like bg's picture, the last one stays alive until the next replaces it
    std::vector<std::uint32_t> floor(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    std::chrono::steady_clock::duration tick{}, cairo{}, clear{};
    int ticks = 0;
    for (auto _ : state) {
        if (swaying) {
            vc.valueX = static_cast<float>(0.1 * std::sin(++ticks * 0.05));
            vc.pointX = static_cast<float>(w / 2 + vc.valueX * (w / 2));
        }
        const auto t0 = std::chrono::steady_clock::now();
        vc.drawInfo();
        const auto t1 = std::chrono::steady_clock::now();
        bare = drawGuide(w, h, dashPhase, vc.pointX, vc.valueX);
        const auto t2 = std::chrono::steady_clock::now();
        std::memset(floor.data(), 0, floor.size() * sizeof floor[0]);
        benchmark::ClobberMemory();
        const auto t3 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(vc.bg->image().get());
        benchmark::DoNotOptimize(bare.get());
        benchmark::DoNotOptimize(floor.data());
        dashPhase = std::fmod(dashPhase + 0.5, app::kDashPeriod);
        tick += t1 - t0;
        cairo += t2 - t1;
        clear += t3 - t2;
    }
    const double n = static_cast<double>(state.iterations());
    auto micros = [n](std::chrono::steady_clock::duration d) {
        return std::chrono::duration<double, std::micro>(d).count() / n;
    };
    state.counters["drawInfo_us"] = micros(tick);
    state.counters["bareCairo_us"] = micros(cairo);
    state.counters["memset_us"] = micros(clear);
    state.counters["ratio"] = micros(tick) / micros(cairo);
    state.counters["memsetRatio"] = micros(tick) / micros(clear);
}

BENCHMARK(BM_DrawInfo)
    ->Args({320, 480, 0})
    ->Args({390, 844, 0})
    ->Args({320, 480, 1})
    ->Args({390, 844, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
