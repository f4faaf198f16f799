// Capture: the default camera, inputs refused by the user, sessions started off the main thread, and the
// preview layer's placement of the picture for each gravity and orientation.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <thread>

#include "devices/sim/SimCamera.h"
#include "platform/capture/CaptureSession.h"
#include "platform/capture/VideoPreviewLayer.h"
#include "platform/foundation/Dispatch.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/Pixels.h"
#include "support/SimPhone.h"

using namespace capture;
using graphics::Color;

namespace {

// A camera whose picture encodes each pixel's place: red = column / 639, green = row / 479.
class PositionCamera final : public device::Camera {
public:
    void start() override { running_ = true; }
    void stop() override { running_ = false; }
    bool running() const override { return running_; }
    std::shared_ptr<const device::CameraFrame> frameAt(device::Nanos) override { return running_ ? frame_ : nullptr; }

private:
    std::atomic<bool> running_{false};
    std::shared_ptr<const device::CameraFrame> frame_ = [] {
        auto frame = std::make_shared<device::CameraFrame>();
        frame->width = 640, frame->height = 480, frame->stride = 640 * 4;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const auto r = static_cast<std::uint32_t>(std::lround(x * 255.0 / 639));
                const auto g = static_cast<std::uint32_t>(std::lround(y * 255.0 / 479));
                frame->pixels.push_back(0xff000000u | r << 16 | g << 8 | 0x80u);
            }
        return frame;
    }();
};

class CaptureTest : public ::testing::Test {
protected:
    ~CaptureTest() override {
        camera->releaseStarts();
        foundation::waitForBackgroundTasks();
    }

    // A running session on `cam`, with its preview layer at 320 x 480.
    std::shared_ptr<VideoPreviewLayer> previewOf(std::shared_ptr<device::Camera> cam) {
        phone.device().setCamera(std::move(cam));
        auto session = std::make_shared<CaptureSession>();
        session->addInput(
            CaptureDeviceInput::deviceInputWithDevice(CaptureDevice::defaultDeviceWithMediaType(kMediaTypeVideo)));
        session->startRunning();
        auto layer = std::make_shared<VideoPreviewLayer>(session);
        layer->setFrame({0, 0, 320, 480});
        return layer;
    }

    static std::shared_ptr<graphics::Image> render(VideoPreviewLayer& layer, double scale = 1.0) {
        graphics::ImageContext image(layer.frame().size, false, scale);
        layer.drawInContext(image.context());
        return image.image();
    }

    testing_support::SimPhone phone;
    std::shared_ptr<sim::SimCamera> camera = std::make_shared<sim::SimCamera>();
};

TEST_F(CaptureTest, NoCameraGivesNoDeviceAndOnlyVideoIsOffered) {
    EXPECT_EQ(CaptureDevice::defaultDeviceWithMediaType(kMediaTypeVideo), nullptr);
    phone.device().setCamera(camera);
    EXPECT_NE(CaptureDevice::defaultDeviceWithMediaType(kMediaTypeVideo), nullptr);
    EXPECT_EQ(CaptureDevice::defaultDeviceWithMediaType(kMediaTypeAudio), nullptr);
}

TEST_F(CaptureTest, RefusedAccessOrNoDeviceGivesNoInput) {
    phone.device().setCamera(camera);
    camera->setAccessAllowed(false);
    std::string error;
    EXPECT_EQ(
        CaptureDeviceInput::deviceInputWithDevice(CaptureDevice::defaultDeviceWithMediaType(kMediaTypeVideo), &error),
        nullptr);
    EXPECT_NE(error.find("refused"), std::string::npos) << error;
    EXPECT_EQ(CaptureDeviceInput::deviceInputWithDevice(nullptr), nullptr);

    camera->setAccessAllowed(true);
    error.clear();
    const auto input =
        CaptureDeviceInput::deviceInputWithDevice(CaptureDevice::defaultDeviceWithMediaType(kMediaTypeVideo), &error);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(&input->device()->camera(), camera.get());
    EXPECT_TRUE(error.empty());

    // A session refuses what is not an input, or one it already has.
    CaptureSession session;
    session.addInput(nullptr);
    session.addInput(input);
    session.addInput(input);
    EXPECT_EQ(session.inputs().size(), 1u);
}

TEST_F(CaptureTest, StartOnTheBackgroundQueueReturnsAtOnceAndThenThePictureShows) {
    phone.device().setCamera(camera);
    auto session = std::make_shared<CaptureSession>();
    session->addInput(
        CaptureDeviceInput::deviceInputWithDevice(CaptureDevice::defaultDeviceWithMediaType(kMediaTypeVideo)));
    VideoPreviewLayer layer(session);
    layer.setFrame({0, 0, 320, 480});
    layer.setVideoGravity(VideoGravity::ResizeAspectFill);

    camera->holdStarts();  // the camera takes its time: the caller must not wait for it
    // Should the start run on this thread after all, it would wait for ever: a watchdog lets it go after 10 s.
    std::promise<void> returned;
    auto watchdog = std::async(std::launch::async, [this, done = returned.get_future()] {
        const bool late = done.wait_for(std::chrono::seconds(10)) == std::future_status::timeout;
        camera->releaseStarts();
        return late;
    });
    std::atomic<bool> onMainThread{true};
    const auto mainThread = std::this_thread::get_id();
    foundation::dispatchAsyncGlobal([session, &onMainThread, mainThread] {
        onMainThread = std::this_thread::get_id() == mainThread;
        session->startRunning();
    });
    EXPECT_FALSE(session->isRunning());
    EXPECT_TRUE(pixels::near(*render(layer), 160, 240, Color::blackColor()));  // black while starting
    returned.set_value();                                                      // and the camera comes up
    EXPECT_FALSE(watchdog.get()) << "dispatchAsyncGlobal waited for the task";

    foundation::waitForBackgroundTasks();
    EXPECT_FALSE(onMainThread);
    EXPECT_TRUE(session->isRunning());
    EXPECT_TRUE(camera->running());
    // Aspect fill of 640 x 480 into 320 x 480 is the middle half of the picture at full size.
    const auto frame = camera->frameAt(phone.now());
    const auto picture = graphics::Image::fromARGB32(frame->width, frame->height, frame->stride, frame->pixels.data());
    const auto shown = render(layer);
    for (auto [x, y] : {std::pair{160, 240}, {10, 100}, {300, 400}})
        EXPECT_TRUE(pixels::near(*shown, x, y, picture->pixelAt(x + 160, y), 0.01));
}

TEST_F(CaptureTest, AspectFillCoversTheWholeLayerWithoutBars) {
    auto layer = previewOf(camera);
    layer->setOrientation(kCaptureVideoOrientationPortrait);
    layer->setVideoGravity(VideoGravity::ResizeAspectFill);
    for (double scale : {1.0, 2.0}) {
        const auto shown = render(*layer, scale);
        const int w = shown->pixelWidth(), h = shown->pixelHeight();
        auto barFree = [&](int x, int y) {
            const Color c = shown->pixelAt(x, y);
            return c.alpha == 1.0 && c.red + c.green + c.blue > 0.3;
        };
        int barPixels = 0;
        for (int x = 0; x < w; ++x) barPixels += !barFree(x, 0) + !barFree(x, h - 1);
        for (int y = 0; y < h; ++y) barPixels += !barFree(0, y) + !barFree(w - 1, y);
        EXPECT_EQ(barPixels, 0) << "at scale " << scale;
    }
}

// Where a layer pixel's colour comes from: a place in the 640 x 480 picture, or black (a bar).
struct Placement {
    VideoGravity gravity;
    int orientation;
    int x, y;               // layer pixel (the layer is 320 x 480)
    double frameX, frameY;  // expected picture position, in pixel indices; negative: black
};

TEST_F(CaptureTest, GravityAndOrientationPlaceThePicture) {
    const Placement cases[] = {
        // Aspect fill: full size, the middle 320 columns.
        {VideoGravity::ResizeAspectFill, kCaptureVideoOrientationPortrait, 0, 0, 160, 0},
        {VideoGravity::ResizeAspectFill, kCaptureVideoOrientationPortrait, 319, 479, 479, 479},
        {VideoGravity::ResizeAspectFill, kCaptureVideoOrientationPortrait, 100, 300, 260, 300},
        // Aspect: half size, 120-point black bars above and below.
        {VideoGravity::ResizeAspect, kCaptureVideoOrientationPortrait, 160, 60, -1, -1},
        {VideoGravity::ResizeAspect, kCaptureVideoOrientationPortrait, 160, 420, -1, -1},
        {VideoGravity::ResizeAspect, kCaptureVideoOrientationPortrait, 80, 240, 160.5, 240.5},
        // Resize: squeezed sideways only.
        {VideoGravity::Resize, kCaptureVideoOrientationPortrait, 80, 240, 160.5, 240},
        // Upside down: turned half a turn.
        {VideoGravity::ResizeAspectFill, kCaptureVideoOrientationPortraitUpsideDown, 0, 0, 479, 479},
        // Landscape right: a quarter turn clockwise, the picture at 0.75 across the layer's height.
        {VideoGravity::ResizeAspectFill, kCaptureVideoOrientationLandscapeRight, 160, 240, 320.2, 238.8},
        {VideoGravity::ResizeAspectFill, kCaptureVideoOrientationLandscapeRight, 300, 40, 53.5, 52.2},
        {VideoGravity::ResizeAspectFill, kCaptureVideoOrientationLandscapeLeft, 300, 40, 585.5, 426.8},
    };
    auto layer = previewOf(std::make_shared<PositionCamera>());
    for (const auto& c : cases) {
        layer->setVideoGravity(c.gravity);
        layer->setOrientation(c.orientation);
        const auto shown = render(*layer);
        const Color want = c.frameX < 0 ? Color::blackColor() : Color{c.frameX / 639, c.frameY / 479, 0x80 / 255.0, 1};
        EXPECT_TRUE(pixels::near(*shown, c.x, c.y, want, 0.008))
            << "gravity " << static_cast<int>(c.gravity) << ", orientation " << c.orientation;
    }
    layer->setOrientation(0);  // not an orientation: ignored
    EXPECT_EQ(layer->orientation(), kCaptureVideoOrientationLandscapeLeft);
}

TEST_F(CaptureTest, StoppingIsHarmlessTwiceAndTheLayerTurnsBlack) {
    auto layer = previewOf(camera);
    layer->setVideoGravity(VideoGravity::ResizeAspectFill);
    EXPECT_FALSE(pixels::near(*render(*layer), 160, 240, Color::blackColor()));
    auto& session = *layer->session();
    session.stopRunning();
    session.stopRunning();
    EXPECT_FALSE(session.isRunning());
    EXPECT_FALSE(camera->running());
    EXPECT_TRUE(pixels::near(*render(*layer), 160, 240, Color::blackColor()));

    session.startRunning();  // and it starts again
    EXPECT_TRUE(camera->running());
}

TEST_F(CaptureTest, ASessionThatGoesAwayStopsItsCamera) {
    phone.device().setCamera(camera);
    {
        CaptureSession session;
        session.addInput(
            CaptureDeviceInput::deviceInputWithDevice(CaptureDevice::defaultDeviceWithMediaType(kMediaTypeVideo)));
        session.startRunning();
        EXPECT_TRUE(camera->running());
    }
    EXPECT_FALSE(camera->running());
}

}  // namespace
