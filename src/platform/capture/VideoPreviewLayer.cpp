#include "platform/capture/VideoPreviewLayer.h"

#include <algorithm>
#include <numbers>
#include <typeinfo>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/OpaqueImageDrawing.h"

namespace capture {
namespace {

device::Nanos currentTime() { return foundation::RunLoop::hasMain() ? foundation::RunLoop::main().now() : 0; }

// The largest rectangle of the image's aspect ratio that fits in `area`, centred.
graphics::Rect aspectFit(const graphics::Image& image, graphics::Rect area) {
    const double s = std::min(area.width() / static_cast<float>(image.pixelWidth()),
                              area.height() / static_cast<float>(image.pixelHeight()));
    const auto w = static_cast<float>(image.pixelWidth() * s), h = static_cast<float>(image.pixelHeight() * s);
    return {area.midX() - w / 2, area.midY() - h / 2, w, h};
}

}  // namespace

VideoPreviewLayer::VideoPreviewLayer(std::shared_ptr<CaptureSession> session) : session_(std::move(session)) {}

VideoPreviewLayer::~VideoPreviewLayer() = default;

void VideoPreviewLayer::setOrientation(int orientation) {
    if (orientation >= kCaptureVideoOrientationPortrait && orientation <= kCaptureVideoOrientationLandscapeLeft)
        orientation_ = orientation;
}

const graphics::Image* VideoPreviewLayer::imageOf(const std::shared_ptr<const device::CameraFrame>& frame) {
    if (frame != shownFrame_) {
        shownFrame_ = frame;
        // Shown in place: the image holds the frame, so its pixels stay while the picture is on screen.
        shownImage_ = frame ? graphics::Image::wrappingARGB32(frame, frame->width, frame->height, frame->stride,
                                                              frame->pixels.data())
                            : nullptr;
    }
    return shownImage_.get();
}

bool VideoPreviewLayer::describeContent(ui::ContentDescription& into) {
    if (typeid(*this) != typeid(VideoPreviewLayer)) return false;  // a subclass may draw more
    into.add(std::shared_ptr<const void>(session_ ? session_->frameAt(currentTime()) : nullptr));
    into.add(gravity_);
    into.add(orientation_);
    into.add(frame().size);
    return true;
}

void VideoPreviewLayer::drawInContext(graphics::Context& context) {
    const auto size = frame().size;
    const graphics::Rect bounds{0, 0, size.width, size.height};
    const auto frameNow = session_ ? session_->frameAt(currentTime()) : nullptr;
    // A frame whose rows do not fit in its pixels is not drawn (a faulty camera must not read past them).
    const bool usable = frameNow && frameNow->width > 0 && frameNow->height > 0 &&
                        frameNow->stride >= frameNow->width * 4 &&
                        frameNow->pixels.size() * 4 >=
                            static_cast<std::size_t>(frameNow->stride) * static_cast<std::size_t>(frameNow->height);
    const graphics::Image* image = imageOf(usable ? frameNow : nullptr);
    // Aspect fill replaces every pixel of the layer with the picture; anything else leaves black around it.
    if (!image || gravity_ != VideoGravity::ResizeAspectFill) context.fillRect(bounds, graphics::Color::blackColor());
    if (!image) return;

    // Turn the context so the picture's upright lands on the layer's upright; `area` is the layer's bounds in
    // the turned coordinates (width and height swap for the landscape orientations).
    graphics::StateSaver saved(context);
    graphics::Rect area = bounds;
    constexpr float quarter = std::numbers::pi_v<float> / 2;
    switch (orientation_) {
        case kCaptureVideoOrientationPortraitUpsideDown:
            context.translate(size.width, size.height);
            context.rotate(2 * quarter);
            break;
        case kCaptureVideoOrientationLandscapeRight:  // a quarter turn clockwise
            context.translate(size.width, 0);
            context.rotate(quarter);
            area = {0, 0, size.height, size.width};
            break;
        case kCaptureVideoOrientationLandscapeLeft:  // a quarter turn anticlockwise
            context.translate(0, size.height);
            context.rotate(-quarter);
            area = {0, 0, size.height, size.width};
            break;
        default: break;
    }
    switch (gravity_) {
        // Camera pictures are opaque, so they may replace what lies beneath rather than blend over it: the faster path.
        case VideoGravity::ResizeAspectFill: graphics::drawOpaqueImageAspectFill(context, *image, area); break;
        case VideoGravity::ResizeAspect: context.drawImage(*image, aspectFit(*image, area)); break;
        case VideoGravity::Resize: context.drawImage(*image, area); break;
    }
}

}  // namespace capture
