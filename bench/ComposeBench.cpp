// One frame of a main-screen-like tree composed by ui::Compositor::renderScreen: a camera-sized picture
// aspect-filled at z 0, a full-screen guide picture at z 1, small indicator images, two read-outs with a
// green shadow, a status label, two buttons, a banner strip at z 6 and a 90-point announcement at z 1000,
// grown to 1.5 and half faded. The frame budget is the display tick's 40 ms; the counter percent_of_40ms is
// the frame's wall-clock time as a share of it. Arguments: screen width and height in points, pixels per point.
//
// Variants: steady (nothing changes between frames, as between location fixes); changing read-outs (both
// shadowed labels get new text every frame, the worst case during a test); and the announcement with a
// visible shadow (radius 30, offset 20, 20), steady and with a new word every frame (the first frames of
// each word).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/sim/SimDevice.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/OpaqueImageDrawing.h"
#include "platform/session/Session.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace {

using graphics::Color;
using graphics::Rect;
using graphics::Size;

// An opaque camera-like picture: smooth colour ramps, so scaling does real work.
std::shared_ptr<graphics::Image> cameraPicture(int w, int h) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto r = static_cast<std::uint32_t>(x * 255 / w), g = static_cast<std::uint32_t>(y * 255 / h);
            const auto b = static_cast<std::uint32_t>((x ^ y) & 0xff);
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
                0xff000000u | r << 16 | g << 8 | b;
        }
    return graphics::Image::fromARGB32(w, h, w * 4, pixels.data());
}

// A guide-like picture: a translucent gradient road and a few lines on a clear background.
std::shared_ptr<graphics::Image> guidePicture(float w, float h) {
    graphics::ImageContext picture({w, h}, false, 1.0);
    auto& ctx = picture.context();
    const float colors[] = {0, 0, 0, 0.3f, 1, 1, 1, 0.7f};
    graphics::Gradient road(graphics::ColorSpace::deviceRGB(), colors, nullptr, 2);
    {
        graphics::StateSaver saved(ctx);
        ctx.moveToPoint(w / 2 - 100, h), ctx.addLineToPoint(w / 2 - 10, h / 2), ctx.addLineToPoint(w / 2 + 10, h / 2),
            ctx.addLineToPoint(w / 2 + 100, h);
        ctx.clip();
        ctx.drawLinearGradient(road, {w / 2, 0}, {w / 2, h}, 0);
    }
    ctx.setStrokeColor(Color::greenColor());
    for (int i = 0; i < 6; ++i) {
        ctx.moveToPoint(w / 2 - 150, h / 2 + 13.0f * static_cast<float>(i - 3));
        ctx.addLineToPoint(w / 2 + 150, h / 2 + 13.0f * static_cast<float>(i - 3));
        ctx.strokePath();
    }
    return picture.image();
}

std::shared_ptr<graphics::Image> indicatorPicture(float w, float h, Color colour) {
    graphics::ImageContext picture({w, h}, false, 1.0);
    picture.context().addRoundedRect({0, 0, w, h}, 4);
    picture.context().setFillColor(colour);
    picture.context().fillPath();
    return picture.image();
}

class CameraLikeLayer : public ui::Layer {
public:
    explicit CameraLikeLayer(std::shared_ptr<graphics::Image> picture) : picture_(std::move(picture)) {}
    void drawInContext(graphics::Context& context) override {
        graphics::drawOpaqueImageAspectFill(context, *picture_, {0, 0, frame().width(), frame().height()});
    }
    bool describeContent(ui::ContentDescription& into) override {
        into.add(std::shared_ptr<const void>(picture_));
        into.add(frame().size);
        return true;
    }
    bool coversBoundsOpaquely() const override { return true; }

private:
    std::shared_ptr<graphics::Image> picture_;
};

struct MainScreenLike {
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::Label> speed, distance, announcement;
};

std::shared_ptr<ui::Label> readout(Rect frame, float z) {
    auto l = std::make_shared<ui::Label>(frame);
    l->setFont(graphics::Font::fontWithName("HelveticaNeue-Bold", 24));
    l->setTextColor(Color::whiteColor());
    l->setText("0.00");
    l->layer().setZPosition(z);
    l->layer().setShadowRadius(3);
    l->layer().setShadowColor(Color::greenColor());
    l->layer().setShadowOpacity(0.85f);
    l->layer().setShadowOffset({0, 0});
    return l;
}

std::shared_ptr<ui::Button> button(Rect frame, const std::string& title, float z) {
    auto b = std::make_shared<ui::Button>(frame);
    b->setTitle(title);
    b->setBackgroundColor(Color{0, 0, 0, 0.5});
    b->layer().setCornerRadius(8);
    b->layer().setZPosition(z);
    return b;
}

MainScreenLike buildMainScreen(float w, float h) {
    MainScreenLike s;
    s.window = std::make_shared<ui::Window>(Rect(0, 0, w, h));
    auto main = std::make_shared<ui::View>(Rect(0, 0, w, h));
    s.window->addSubview(main);

    auto cross = std::make_shared<ui::ImageView>(indicatorPicture(60, 60, Color{1, 1, 1, 0.6}));
    cross->setCenter({w / 2, h / 2});
    cross->layer().setZPosition(2);
    main->addSubview(cross);
    auto dash = std::make_shared<ui::ImageView>(indicatorPicture(200, 20, Color{0, 1, 0, 0.5}));
    dash->setCenter({w / 2, h / 2 + 60});
    dash->layer().setZPosition(3);
    main->addSubview(dash);
    s.speed = readout({10, 30, 120, 40}, 4);
    s.distance = readout({w - 130, 30, 120, 40}, 5);
    main->addSubview(s.speed);
    main->addSubview(s.distance);
    main->addSubview(button({20, h - 110, 120, 44}, "Start", 7));
    main->addSubview(button({w - 140, h - 110, 120, 44}, "Setup", 8));
    auto status = std::make_shared<ui::Label>(Rect(10, 80, w - 20, 30));
    status->setText("Walk 25 m holding the phone upright");
    status->setTextColor(Color::whiteColor());
    status->setTextAlignment(ui::kTextAlignmentCenter);
    status->layer().setZPosition(9);
    main->addSubview(status);
    auto level = std::make_shared<ui::ImageView>(indicatorPicture(40, 30, Color{1, 1, 0, 0.9}));
    level->setFrame({w - 50, 120, 40, 30});
    level->layer().setZPosition(10);
    main->addSubview(level);

    auto banner = std::make_shared<ui::View>(Rect(0, h - 50, 320, 50));
    banner->setBackgroundColor(Color::blackColor());
    auto ad = std::make_shared<ui::Label>(Rect(10, 10, 300, 30));
    ad->setText("Test ad");
    ad->setTextColor(Color::whiteColor());
    banner->addSubview(ad);
    main->addSubview(banner);
    banner->layer().setZPosition(6);

    auto bg = std::make_shared<ui::ImageView>(guidePicture(320, 480));
    bg->setFrame({0, 0, w, h});
    main->addSubview(bg);
    bg->layer().setZPosition(1);

    auto camera = std::make_shared<CameraLikeLayer>(cameraPicture(640, 480));
    camera->setFrame({0, 0, w, h});
    main->layer().addSublayer(camera);

    auto announcement = std::make_shared<ui::Label>(Rect(0, 0, 200, 200));
    announcement->setText("GO");
    announcement->setTextAlignment(ui::kTextAlignmentCenter);
    announcement->setFont(graphics::Font::fontWithName("HelveticaNeue-Bold", 90));
    announcement->setTextColor(Color::whiteColor());
    announcement->setBackgroundColor(Color::clearColor());
    announcement->layer().setZPosition(1000);
    announcement->sizeToFit();
    announcement->setCenter({w / 2, h / 2});
    announcement->setTransform(graphics::AffineTransform::scale(1.5, 1.5));
    announcement->setAlpha(0.5f);
    main->addSubview(announcement);
    s.announcement = announcement;
    return s;
}

enum class Variant { steady, changingReadouts, shadowedAnnouncement, newShadowedWordEachFrame };

void composeFrames(benchmark::State& state, Variant variant) {
    const float w = static_cast<float>(state.range(0)), h = static_cast<float>(state.range(1));
    const double scale = static_cast<double>(state.range(2));
    sim::SimDevice::Options options;
    options.screenWidth = w;
    options.screenHeight = h;
    {
        platform::Session session(std::make_shared<sim::SimDevice>(options));
        auto screen = buildMainScreen(w, h);
        if (variant == Variant::shadowedAnnouncement || variant == Variant::newShadowedWordEachFrame) {
            auto& layer = screen.announcement->layer();
            layer.setShadowRadius(30);
            layer.setShadowOffset({20, 20});
            layer.setShadowColor(Color::blackColor());
            layer.setShadowOpacity(0.5f);
        }
        ui::Application::sharedApplication().setKeyWindow(screen.window);
        benchmark::DoNotOptimize(ui::Compositor::renderScreen(scale));  // the first frame draws every kept picture
        int tick = 0;
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state) {
            ++tick;
            if (variant == Variant::changingReadouts) {
                screen.speed->setText(std::to_string(tick % 100 / 10) + "." + std::to_string(tick % 10) + "0");
                screen.distance->setText(std::to_string(tick % 30) + ".5" + std::to_string(tick % 7));
            }
            if (variant == Variant::newShadowedWordEachFrame) {
                // Two-letter words, 676 of them: more than the compositor keeps, so none is found kept.
                const char word[] = {static_cast<char>('A' + tick % 26), static_cast<char>('A' + tick / 26 % 26), 0};
                screen.announcement->setText(word);
            }
            auto frame = ui::Compositor::renderScreen(scale);
            benchmark::DoNotOptimize(frame.get());
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["percent_of_40ms"] = 100 * seconds / static_cast<double>(state.iterations()) / 0.04;
    }
}

void BM_ComposeMainScreenSteady(benchmark::State& state) { composeFrames(state, Variant::steady); }
void BM_ComposeMainScreenChangingReadouts(benchmark::State& state) { composeFrames(state, Variant::changingReadouts); }
void BM_ComposeMainScreenShadowedAnnouncement(benchmark::State& state) {
    composeFrames(state, Variant::shadowedAnnouncement);
}
void BM_ComposeMainScreenNewShadowedWordEachFrame(benchmark::State& state) {
    composeFrames(state, Variant::newShadowedWordEachFrame);
}

}  // namespace

#define COMPOSE_BENCHMARK(name)         \
    BENCHMARK(name)                     \
        ->Args({320, 480, 1})           \
        ->Args({390, 844, 1})           \
        ->Args({390, 844, 2})           \
        ->Unit(benchmark::kMicrosecond) \
        ->UseRealTime()                 \
        ->Repetitions(7)                \
        ->ReportAggregatesOnly(true)
COMPOSE_BENCHMARK(BM_ComposeMainScreenSteady);
COMPOSE_BENCHMARK(BM_ComposeMainScreenChangingReadouts);
COMPOSE_BENCHMARK(BM_ComposeMainScreenShadowedAnnouncement);
COMPOSE_BENCHMARK(BM_ComposeMainScreenNewShadowedWordEachFrame);
