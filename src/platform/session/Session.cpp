#include "platform/session/Session.h"

#include <stdexcept>

namespace platform {

Session::Installation::Installation(std::shared_ptr<device::Device> device) {
    if (!device) throw std::logic_error("a session needs a device");
    if (device::installed()) throw std::logic_error("a device is installed already: one session at a time");
    device::install(std::move(device));
}

Session::Installation::~Installation() { device::uninstall(); }

Session::Session(std::shared_ptr<device::Device> device)
    : device_(device),
      installation_(std::move(device)),
      loop_(*device_, device_->makeClock()),
      bundle_("main bundle", &foundation::Bundle::makeMain),
      text_("text system", &graphics::makeTextSystem),
      dispatch_("background queue", &foundation::makeBackgroundQueue),
      store_("settings store", &foundation::UserDefaults::makeStandard),
      sounds_("system sounds", &audio::makeSystemSounds),
      accelerometer_("accelerometer", [] { return std::make_shared<motion::Accelerometer>(); }),
      images_("resource images", &graphics::makeNamedImages),
      surfaces_("image buffers", &graphics::makeSurfacePool),
      contexts_("image context stack", &graphics::makeContextStack),
      compositorCaches_("compositor caches", &ui::compositing::makeCompositorCaches),
      animations_("animation blocks", &ui::detail::makeAnimationTransactions),
      locationFeed_("location feed", &location::makeLocationFeed),
      application_("application", &ui::Application::make) {
    // Made here, so that they serve this (the main) thread.
    surfaces_.get();
    contexts_.get();
    // Found now, on the main thread: images may be looked up from the background queue too.
    bundle_.get();
    loop_.setInputHandler(
        [](const device::InputEvent& event) { ui::Application::sharedApplication().handleInput(event); });
    if (device_->wantsFrames()) presenter_ = std::make_unique<ui::FramePresenter>(loop_, *device_);
}

Session::~Session() {
    // A background task (the camera starting) may hold a screen: let it finish while everything is there.
    if (dispatch_.made()) foundation::waitForBackgroundTasks();
    presenter_.reset();
    loop_.setInputHandler(nullptr);
    loop_.shutdown();
}

}  // namespace platform
