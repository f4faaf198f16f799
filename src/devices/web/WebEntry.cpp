// The browser build's entry: the page's options make the web device, a platform session runs the app on
// it, and the browser drives the run loop through trelvo_web_pump (a timer for the next due event, a
// call soon after input). The other entry points carry the browser's answers into the device.
#include <emscripten.h>

#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "devices/web/WebCamera.h"
#include "devices/web/WebDevice.h"
#include "platform/foundation/RunLoop.h"
#include "platform/session/Session.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

std::unique_ptr<platform::Session>& session() {
    static std::unique_ptr<platform::Session> running;
    return running;
}

EM_JS(char*, pageOption, (const char* what),
      { return Module.trelvo.newString(String(Module.trelvoPage.options()[UTF8ToString(what)])); });

std::string pageString(const char* what) {
    char* text = pageOption(what);
    std::string value = text ? text : "";
    std::free(text);
    return value;
}

double pageNumber(const char* what) {
    return EM_ASM_DOUBLE({ return Number(Module.trelvoPage.options()[UTF8ToString($0)]); }, what);
}

void fail(const char* where, const std::exception& e) {
    EM_ASM({ Module.trelvoPage.failed(UTF8ToString($0) + ': ' + UTF8ToString($1)); }, where, e.what());
}

// The named control (its outlet, or the action a button sends) on the front screen, shown.
std::shared_ptr<ui::View> findControl(const std::shared_ptr<ui::View>& root, const std::string& name) {
    if (root->isHidden()) return nullptr;
    if (root->identifier() == name) return root;
    if (auto button = std::dynamic_pointer_cast<ui::Button>(root); button && button->sendsAction(name)) return root;
    for (auto& child : root->subviews())
        if (auto found = findControl(child, name)) return found;
    return nullptr;
}

std::optional<double> known(double v) { return std::isnan(v) ? std::nullopt : std::optional<double>(v); }

}  // namespace

extern "C" {

// Runs what is due and answers the milliseconds until the next event (negative: none pending).
EMSCRIPTEN_KEEPALIVE double trelvo_web_pump() {
    auto& s = session();
    if (!s) return -1;
    try {
        s->loop().runDueEvents();
    } catch (const std::exception& e) {
        fail("run loop", e);
    }
    device::Nanos next = 0;
    if (!s->loop().nextEventTime(next)) return -1;
    return std::max<double>(0, static_cast<double>(next - s->now()) / 1e6);
}

// phase: 0 began, 1 moved, 2 ended, 3 cancelled; the point in screen points.
EMSCRIPTEN_KEEPALIVE void trelvo_web_touch(int phase, double x, double y, int id) {
    if (auto* d = web::runningDevice())
        d->touched({static_cast<device::Touch::Phase>(std::clamp(phase, 0, 3)), x, y, id});
}

EMSCRIPTEN_KEEPALIVE void trelvo_web_key(const char* name) {
    if (auto* d = web::runningDevice()) d->keyPressed(name);
}

EMSCRIPTEN_KEEPALIVE void trelvo_web_text(const char* utf8) {
    if (auto* d = web::runningDevice()) d->textCommitted(utf8);
}

// NaN stands for a field the browser left out (null).
EMSCRIPTEN_KEEPALIVE void trelvo_web_fix(double latitude, double longitude, double altitude, double accuracy,
                                         double altitudeAccuracy, double speed) {
    if (auto* d = web::runningDevice())
        d->positionArrived(
            {latitude, longitude, known(altitude), known(accuracy), known(altitudeAccuracy), known(speed)});
}

// Where the named control's centre is on screen, in points: for the browser tests, which then tap there
// as a person would. False when the front screen has no such control showing.
EMSCRIPTEN_KEEPALIVE int trelvo_web_locate(const char* name, double* xy) {
    if (!session()) return 0;
    auto window = ui::Application::sharedApplication().keyWindow();
    auto front = window ? window->frontmostViewController() : nullptr;
    auto control = front ? findControl(front->view(), name) : nullptr;
    if (!control) return 0;
    const auto b = control->bounds();
    const auto centre = control->convertPointToWindow({b.midX(), b.midY()});
    xy[0] = centre.x;
    xy[1] = centre.y;
    return 1;
}

// The contact picker's answer: picked 0 for none; else the person's names and numbers, `nameCount` and
// `phoneCount` UTF-8 texts (copied here; the caller frees them).
EMSCRIPTEN_KEEPALIVE void trelvo_web_person(int picked, const char* const* names, int nameCount,
                                            const char* const* phones, int phoneCount) {
    auto* d = web::runningDevice();
    if (!d) return;
    if (!picked) {
        d->personPicked(std::nullopt);
        return;
    }
    auto texts = [](const char* const* list, int count) {
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i)
            if (list[i]) out.emplace_back(list[i]);
        return out;
    };
    d->personPicked(web::pickedPerson(texts(names, nameCount), texts(phones, phoneCount)));
}

// Whether a tap at (x, y), in points, lands on a control that sends `action` (no alert on screen): the page
// asks during the tap's own event, for what only that event may start.
EMSCRIPTEN_KEEPALIVE int trelvo_web_control_sends(double x, double y, const char* action) {
    if (!session()) return 0;
    auto& application = ui::Application::sharedApplication();
    auto window = application.keyWindow();
    if (!window || application.visibleAlert()) return 0;
    for (auto view = window->hitTest({static_cast<float>(x), static_cast<float>(y)}); view; view = view->superview())
        if (auto button = std::dynamic_pointer_cast<ui::Button>(view); button && button->sendsAction(action)) return 1;
    return 0;
}

EMSCRIPTEN_KEEPALIVE void* trelvo_web_camera_buffer(int width, int height) {
    auto* d = web::runningDevice();
    auto camera = d ? std::dynamic_pointer_cast<web::WebCamera>(d->defaultCamera()) : nullptr;
    return camera ? camera->bufferFor(width, height) : nullptr;
}

}  // extern "C"

int main() {
    web::WebDevice::Options options;
    options.screenWidth = pageNumber("width");
    options.screenHeight = pageNumber("height");
    options.screenScale = pageNumber("scale");
    options.motionSign = web::motionSignFromSetting(pageString("motionSign"));
    options.phone = pageNumber("phone") != 0;
    options.userAgent = pageString("userAgent");
    try {
        EM_ASM({ Module.trelvo.store.restore(); });
        auto device = std::make_shared<web::WebDevice>(options);
        web::setRunningDevice(device.get());
        session() = std::make_unique<platform::Session>(device);
        if (!session()->application().launch(std::make_shared<app::AppDelegate>()))
            throw std::runtime_error("the application did not launch");
        EM_ASM({ Module.trelvo.schedulePump(0); });
    } catch (const std::exception& e) {
        fail("launch", e);
    }
    return 0;
}
