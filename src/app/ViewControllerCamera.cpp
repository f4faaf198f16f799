// The camera backdrop: the default camera's live picture behind everything the main screen raises.
#include <mutex>

#include "app/ViewController.h"
#include "platform/capture/CaptureDevice.h"
#include "platform/capture/CaptureDeviceInput.h"
#include "platform/capture/CaptureSession.h"
#include "platform/capture/VideoPreviewLayer.h"
#include "platform/foundation/Dispatch.h"

namespace app {
namespace {

// captureSession is the one thing the background start shares with the main thread. The start holds this
// lock while it reads the field and starts the capture, so stopCamera comes either before the start (which
// then finds the field empty) or after it (and stops a running capture).
std::mutex captureStartMutex;

}  // namespace

void ViewController::startCamera() {
    auto camera = capture::CaptureDevice::defaultDeviceWithMediaType(capture::kMediaTypeVideo);
    if (!camera) return;
    auto session = std::make_shared<capture::CaptureSession>();
    // A camera the user may not use gives no input: the backdrop then stays dark, and nothing is said.
    if (auto input = capture::CaptureDeviceInput::deviceInputWithDevice(camera)) session->addInput(input);
    {
        std::lock_guard lock(captureStartMutex);
        captureSession = session;
    }
    captureLayer = std::make_shared<capture::VideoPreviewLayer>(session);
    captureLayer->setFrame(view()->bounds());
    captureLayer->setOrientation(capture::kCaptureVideoOrientationPortrait);
    captureLayer->setVideoGravity(capture::VideoGravity::ResizeAspectFill);
    view()->layer().addSublayer(captureLayer);

    // Starting the capture may block, so it runs on the shared background queue; the task holds the screen.
    foundation::dispatchAsyncGlobal([screenHeld = self()] {
        std::lock_guard lock(captureStartMutex);
        if (screenHeld->captureSession) screenHeld->captureSession->startRunning();
    });
}

void ViewController::stopCamera() {
    std::shared_ptr<capture::CaptureSession> session;
    {
        std::lock_guard lock(captureStartMutex);
        session = std::move(captureSession);
        captureSession = nullptr;
    }
    if (session) session->stopRunning();
    if (captureLayer) captureLayer->removeFromSuperlayer();
    captureLayer = nullptr;
}

}  // namespace app
