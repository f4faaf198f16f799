// The display tick's picture: a screen-sized transparent image at scale 1 holding the road (a clipped
// two-colour gradient) and six dashed marks around the centre. Drawn once through the graphics layer, in the
// order of the display tick's calls, and once by bare Cairo doing the same, to measure what the layer costs.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/foundation/SessionSlot.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/SurfacePool.h"

namespace {

constexpr float kDist = 13.0f, kLen = 150.0f;
constexpr float kColors[] = {0, 0, 0, 0.3f, 1, 1, 1, 0.7f};
constexpr float kDashes[] = {10.0f, 5.0f};

// The image buffers are reused through a session's pool; the graphics layer's benchmarks hold one of their own.
using BufferPool = foundation::SessionSlot<graphics::SurfacePool>;

struct Screen {
    float width, height;
    float cx() const { return width / 2; }
    float cy() const { return height / 2; }
};

// The six marks: two horizontal pairs and two vertical lines upwards, from (dist, dist) out to len.
struct Segment {
    float x0, y0, x1, y1;
};
void marks(const Screen& s, Segment out[6]) {
    const float cx = s.cx(), cy = s.cy();
    out[0] = {cx - kDist, cy - kDist, cx - kLen, cy - kDist};
    out[1] = {cx - kDist, cy + kDist, cx - kLen, cy + kDist};
    out[2] = {cx + kDist, cy - kDist, cx + kLen, cy - kDist};
    out[3] = {cx + kDist, cy + kDist, cx + kLen, cy + kDist};
    out[4] = {cx - kDist, cy - kDist, cx - kDist, cy - kLen};
    out[5] = {cx + kDist, cy - kDist, cx + kDist, cy - kLen};
}

std::shared_ptr<graphics::Image> drawWithGraphics(const Screen& s, float pointX, float phase) {
    using namespace graphics;
    beginImageContextWithOptions(Size{s.width, s.height}, false, 1.0);
    Context& ctx = *currentContext();
    auto space = ColorSpace::deviceRGB();
    Gradient gradient(space, kColors, nullptr, 2);

    ctx.saveGState();
    ctx.moveToPoint(pointX - 100, s.height);
    ctx.addLineToPoint(s.cx() - 10, s.cy() + kDist);
    ctx.addLineToPoint(s.cx() + 10, s.cy() + kDist);
    ctx.addLineToPoint(pointX + 100, s.height);
    ctx.clip();
    const Rect screen(0, 0, s.width, s.height);
    ctx.drawLinearGradient(gradient, Point{screen.midX(), screen.minY()}, Point{screen.midX(), screen.maxY()}, 0);
    ctx.restoreGState();

    ctx.setStrokeColor(Color{0, 1, 0, 1});
    ctx.setLineWidth(1.0f);
    ctx.setLineDash(phase, kDashes, 2);
    Segment segments[6];
    marks(s, segments);
    for (const auto& m : segments) {
        ctx.moveToPoint(m.x0, m.y0);
        ctx.addLineToPoint(m.x1, m.y1);
    }
    ctx.strokePath();

    auto image = imageFromCurrentImageContext();
    endImageContext();
    return image;
}

struct SurfaceRelease {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

// The same picture by bare Cairo, at `scale` pixels per point.
Surface drawWithCairo(const Screen& s, float pointX, float phase, double scale = 1.0) {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(s.width * scale),
                                               static_cast<int>(s.height * scale)));
    cairo_t* cr = cairo_create(surface.get());
    cairo_scale(cr, scale, scale);

    cairo_save(cr);
    cairo_move_to(cr, pointX - 100, s.height);
    cairo_line_to(cr, s.cx() - 10, s.cy() + kDist);
    cairo_line_to(cr, s.cx() + 10, s.cy() + kDist);
    cairo_line_to(cr, pointX + 100, s.height);
    cairo_clip(cr);
    cairo_pattern_t* gradient = cairo_pattern_create_linear(s.cx(), 0, s.cx(), s.height);
    cairo_pattern_add_color_stop_rgba(gradient, 0, kColors[0], kColors[1], kColors[2], kColors[3]);
    cairo_pattern_add_color_stop_rgba(gradient, 1, kColors[4], kColors[5], kColors[6], kColors[7]);
    cairo_pattern_set_extend(gradient, CAIRO_EXTEND_NONE);
    cairo_set_source(cr, gradient);
    cairo_paint(cr);
    cairo_pattern_destroy(gradient);
    cairo_restore(cr);

    cairo_set_source_rgba(cr, 0, 1, 0, 1);
    cairo_set_line_width(cr, 1.0);
    const double dashes[] = {kDashes[0], kDashes[1]};
    cairo_set_dash(cr, dashes, 2, phase);
    Segment segments[6];
    marks(s, segments);
    for (const auto& m : segments) {
        cairo_move_to(cr, m.x0, m.y0);
        cairo_line_to(cr, m.x1, m.y1);
    }
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface.get());
    return surface;
}

Screen screenOf(const benchmark::State& state) {
    return {static_cast<float>(state.range(0)), static_cast<float>(state.range(1))};
}

// Both ways must give the same picture, or the comparison means nothing.
bool samePicture(const Screen& s) {
    auto image = drawWithGraphics(s, s.cx(), 2.5f);
    Surface bare = drawWithCairo(s, s.cx(), 2.5f);
    cairo_surface_t* a = image->cairoSurface();
    cairo_surface_flush(a);
    const int stride = cairo_image_surface_get_stride(a);
    return stride == cairo_image_surface_get_stride(bare.get()) &&
           std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(bare.get()),
                       static_cast<std::size_t>(stride) * static_cast<std::size_t>(s.height)) == 0;
}

void BM_GuideThroughGraphicsLayer(benchmark::State& state) {
    const BufferPool pool("image buffers", &graphics::makeSurfacePool);
    const Screen s = screenOf(state);
    if (!samePicture(s)) state.SkipWithError("the graphics layer's picture differs from bare Cairo's");
    float phase = 0;
    for (auto _ : state) {
        auto image = drawWithGraphics(s, s.cx(), phase);
        benchmark::DoNotOptimize(image.get());
        phase += 0.5f;
    }
}

void BM_GuideBareCairo(benchmark::State& state) {
    const Screen s = screenOf(state);
    float phase = 0;
    for (auto _ : state) {
        Surface surface = drawWithCairo(s, s.cx(), phase);
        benchmark::DoNotOptimize(surface.get());
        phase += 0.5f;
    }
}

BENCHMARK(BM_GuideThroughGraphicsLayer)->Args({320, 480})->Args({390, 844})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GuideBareCairo)->Args({320, 480})->Args({390, 844})->Unit(benchmark::kMicrosecond);

// The guide at a screen's scale (pixels per point), through the graphics layer and by bare Cairo, and the
// floor of clearing an image of that many pixels, alternating in one run. The display tick itself draws at
// scale 1; this reports what the layer costs on denser screens, where it hands the picture to Cairo.
void BM_GuideAtScale(benchmark::State& state) {
    const BufferPool pool("image buffers", &graphics::makeSurfacePool);
    const Screen s = screenOf(state);
    const double scale = static_cast<double>(state.range(2));
    const int w = static_cast<int>(s.width * scale), h = static_cast<int>(s.height * scale);
    auto graphicsLayer = [&](float phase) {
        using namespace graphics;
        beginImageContextWithOptions(Size{s.width, s.height}, false, scale);
        Context& ctx = *currentContext();
        Gradient gradient(ColorSpace::deviceRGB(), kColors, nullptr, 2);
        ctx.saveGState();
        ctx.moveToPoint(s.cx() - 100, s.height);
        ctx.addLineToPoint(s.cx() - 10, s.cy() + kDist);
        ctx.addLineToPoint(s.cx() + 10, s.cy() + kDist);
        ctx.addLineToPoint(s.cx() + 100, s.height);
        ctx.clip();
        ctx.drawLinearGradient(gradient, Point{s.cx(), 0}, Point{s.cx(), s.height}, 0);
        ctx.restoreGState();
        ctx.setStrokeColor(Color{0, 1, 0, 1});
        ctx.setLineWidth(1.0f);
        ctx.setLineDash(phase, kDashes, 2);
        Segment segments[6];
        marks(s, segments);
        for (const auto& m : segments) ctx.moveToPoint(m.x0, m.y0), ctx.addLineToPoint(m.x1, m.y1);
        ctx.strokePath();
        auto image = imageFromCurrentImageContext();
        endImageContext();
        return image;
    };
    auto bareCairo = [&](float phase) { return drawWithCairo(s, s.cx(), phase, scale); };
    std::vector<std::uint32_t> floor(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    std::shared_ptr<graphics::Image> shown;
    Surface bare;
    float phase = 0;
    for (int i = 0; i < 30; ++i) shown = graphicsLayer(phase), phase = std::fmod(phase + 0.5f, 15.0f);
    std::chrono::steady_clock::duration layer{}, cairo{}, clear{};
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        shown = graphicsLayer(phase);
        const auto t1 = std::chrono::steady_clock::now();
        bare = bareCairo(phase);
        const auto t2 = std::chrono::steady_clock::now();
        std::memset(floor.data(), 0, floor.size() * sizeof floor[0]);
        benchmark::ClobberMemory();
        const auto t3 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(shown.get());
        benchmark::DoNotOptimize(bare.get());
        phase = std::fmod(phase + 0.5f, 15.0f);
        layer += t1 - t0, cairo += t2 - t1, clear += t3 - t2;
    }
    const double n = static_cast<double>(state.iterations());
    auto micros = [n](std::chrono::steady_clock::duration d) {
        return std::chrono::duration<double, std::micro>(d).count() / n;
    };
    state.counters["layer_us"] = micros(layer);
    state.counters["bareCairo_us"] = micros(cairo);
    state.counters["memset_us"] = micros(clear);
    state.counters["ratio"] = micros(layer) / micros(cairo);
    state.counters["memsetRatio"] = micros(layer) / micros(clear);
}

BENCHMARK(BM_GuideAtScale)
    ->Args({390, 844, 1})
    ->Args({390, 844, 2})
    ->Args({390, 844, 3})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
