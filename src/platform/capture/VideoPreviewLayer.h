#pragma once
// A layer that shows a capture session's live picture: the session's current frame at the run loop's time,
// placed in the layer's bounds as the video gravity says, turned for the video orientation. Black where there
// is no picture: before the session runs, after it stops, and in the bars the plain aspect gravity leaves.
// Camera pictures are taken to be opaque. Each frame is copied into an image once, however often it is drawn.
//
// Main thread, like every layer. Ownership: the layer holds its session.

#include <memory>

#include "platform/capture/CaptureSession.h"
#include "platform/ui/Layer.h"

namespace graphics {
class Image;
}

namespace capture {

// Video orientations, numbered as the platform numbers them. Frames arrive upright for portrait.
inline constexpr int kCaptureVideoOrientationPortrait = 1;
inline constexpr int kCaptureVideoOrientationPortraitUpsideDown = 2;
inline constexpr int kCaptureVideoOrientationLandscapeRight = 3;  // home button on the right
inline constexpr int kCaptureVideoOrientationLandscapeLeft = 4;

enum class VideoGravity {
    ResizeAspect,      // the whole picture, aspect kept, black bars where the ratios differ
    ResizeAspectFill,  // aspect kept, the whole layer covered, the picture cut off at two edges
    Resize,            // stretched to the layer's bounds
};

class VideoPreviewLayer : public ui::Layer {
public:
    explicit VideoPreviewLayer(std::shared_ptr<CaptureSession> session);
    ~VideoPreviewLayer() override;

    const std::shared_ptr<CaptureSession>& session() const { return session_; }

    int orientation() const { return orientation_; }
    // Values other than the four orientations are ignored.
    void setOrientation(int orientation);
    VideoGravity videoGravity() const { return gravity_; }
    void setVideoGravity(VideoGravity gravity) { gravity_ = gravity; }

    void drawInContext(graphics::Context& context) override;
    // The session's frame at the run loop's time, the gravity, the orientation and the size.
    bool describeContent(ui::ContentDescription& into) override;
    // Black or an opaque picture, filling the bounds.
    bool coversBoundsOpaquely() const override { return true; }

private:
    // The frame as an image, kept while the camera hands out the same frame.
    const graphics::Image* imageOf(const std::shared_ptr<const device::CameraFrame>& frame);

    std::shared_ptr<CaptureSession> session_;
    int orientation_ = kCaptureVideoOrientationPortrait;
    VideoGravity gravity_ = VideoGravity::ResizeAspect;
    std::shared_ptr<const device::CameraFrame> shownFrame_;
    std::shared_ptr<graphics::Image> shownImage_;
};

}  // namespace capture
