#pragma once
// The platform session, the composition root of one run of the application: it installs the device, owns
// the run loop (on the device's clock) and every piece of process-wide platform state (the resources' bundle, the
// text system, the background queue, the settings store, the system sounds, the accelerometer, the resource images,
// the image buffers kept for reuse, the current image contexts, the compositor's kept pictures and screen buffer, the
// animation blocks being recorded, the owner of the location feed, the application), and connects the device's input to
// the application and, for a device that shows the screen, the composed frames to the device. It is built first and
// destroyed last; the command line, the test fixtures and the benchmarks all run the platform inside one. One session
// exists at a time. Left outside it is only what no later session can tell from a fresh process: the graphics fast
// paths' per-thread tables and kept strokes (they give Cairo's own bytes, only cheaper), the run loop's event ids
// (unique across loops, so a stale id cancels nothing) and the pointers that the session's own objects set and clear.
//
// Teardown: background tasks finish, the run loop invalidates its timers and drops its events, then the
// state goes in the reverse order of its making (the application first, then the rest of the state, the text
// system that every label's font points into, the bundle last, then the device).

#include <memory>

#include "platform/audio/SystemSound.h"
#include "platform/device/Device.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SessionSlot.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/SurfacePool.h"
#include "platform/graphics/TextSystem.h"
#include "platform/location/LocationManager.h"
#include "platform/motion/Accelerometer.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/CompositorCache.h"
#include "platform/ui/FramePresenter.h"

namespace platform {

class Session {
public:
    explicit Session(std::shared_ptr<device::Device> device);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    device::Device& device() { return *device_; }
    foundation::RunLoop& loop() { return loop_; }
    device::Nanos now() const { return loop_.now(); }
    ui::Application& application() { return application_.get(); }
    // The presenter of a device that shows frames, else nullptr.
    ui::FramePresenter* framePresenter() { return presenter_.get(); }

private:
    struct Installation {
        explicit Installation(std::shared_ptr<device::Device> device);
        ~Installation();
    };

    std::shared_ptr<device::Device> device_;
    Installation installation_;
    foundation::RunLoop loop_;
    foundation::SessionSlot<foundation::Bundle> bundle_;
    foundation::SessionSlot<graphics::TextSystem> text_;
    foundation::SessionSlot<foundation::BackgroundQueue> dispatch_;
    foundation::SessionSlot<foundation::UserDefaults> store_;
    foundation::SessionSlot<audio::SystemSounds> sounds_;
    foundation::SessionSlot<motion::Accelerometer> accelerometer_;
    foundation::SessionSlot<graphics::NamedImages> images_;
    foundation::SessionSlot<graphics::SurfacePool> surfaces_;
    foundation::SessionSlot<graphics::ContextStack> contexts_;  // its open contexts give buffers back to surfaces_
    foundation::SessionSlot<ui::compositing::CompositorCaches> compositorCaches_;
    foundation::SessionSlot<ui::detail::AnimationTransactions> animations_;
    foundation::SessionSlot<location::LocationFeed> locationFeed_;  // its owner stops it as the screens go
    foundation::SessionSlot<ui::Application> application_;
    std::unique_ptr<ui::FramePresenter> presenter_;
};

}  // namespace platform
