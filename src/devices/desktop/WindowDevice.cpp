#include "devices/desktop/WindowDevice.h"

#include <SDL.h>

#include "devices/desktop/EventClock.h"
#include "devices/desktop/SdlWindow.h"
#include "devices/desktop/TelUri.h"
#include "devices/desktop/UriLauncher.h"

namespace desktop {
namespace {

// The keys the application knows by name; the rest it has no use for.
const char* keyName(SDL_Keycode key) {
    switch (key) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return "return";
        case SDLK_BACKSPACE: return "delete";
        case SDLK_LEFT: return "left";
        case SDLK_RIGHT: return "right";
        case SDLK_UP: return "up";
        case SDLK_DOWN: return "down";
        default: return nullptr;
    }
}

// Ctrl+R turns the phone a quarter to the right each time: portrait, landscape right, upside down,
// landscape left.
int turned(int orientation) {
    switch (orientation) {
        case 1: return 3;
        case 3: return 2;
        case 2: return 4;
        default: return 1;
    }
}

}  // namespace

WindowDevice::WindowDevice(Options options) : options_(std::move(options)), sound_(options_.log) {
    window_ = std::make_unique<SdlWindow>("Trelvo", options_.screenWidth, options_.screenHeight, options_.scale);
    std::error_code ec;
    std::filesystem::create_directories(options_.storageFolder, ec);
    SDL_StopTextInput();  // until a text field takes the keyboard
    // A frame lost with the window's old surface comes again whole with the next turn of the loop.
    window_->onFrameLost([this] {
        if (queue_) queue_->deliverAt(now(), [] {});
    });
}

WindowDevice::~WindowDevice() = default;

std::unique_ptr<device::Clock> WindowDevice::makeClock() {
    return std::make_unique<EventClock>([this](const SDL_Event& event) { handle(event); });
}

double WindowDevice::screenScale() const { return window_->scale(); }

device::Nanos WindowDevice::now() const { return queue_ ? queue_->now() : 0; }

void WindowDevice::note(const device::Notice& n) {
    if (options_.observer) options_.observer->noticed(now(), n);
}

void WindowDevice::deliver(const device::InputEvent& event) {
    if (!queue_) return;
    if (options_.observer) options_.observer->input(now(), event);
    queue_->deliverInput(event);
}

void WindowDevice::touch(int phase, int id, int windowX, int windowY) {
    double x = 0, y = 0;
    const bool inside = window_->toScreenPoint(windowX, windowY, x, y);
    auto p = static_cast<device::Touch::Phase>(phase);
    if (!inside && p == device::Touch::Phase::Began) return;
    if (!inside && p == device::Touch::Phase::Ended) p = device::Touch::Phase::Cancelled;
    deliver(device::Touch{p, x, y, id});
}

void WindowDevice::handle(const SDL_Event& event) {
    using Phase = device::Touch::Phase;
    switch (event.type) {
        case SDL_QUIT: deliver(device::Quit{}); break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                deliver(device::Quit{});
            } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                int w = 0, h = 0;
                window_->size(w, h);
                const int wanted = w > h ? 3 : 1;  // a wide window is the phone on its side
                if ((wanted == 1) != (orientation_ == 1 || orientation_ == 2)) {
                    orientation_ = wanted;
                    deliver(device::Orientation{orientation_});
                }
                window_->resized();
            } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                window_->redraw();
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
            mouseDown_ = true;
            touch(static_cast<int>(Phase::Began), 0, event.button.x, event.button.y);
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
            touch(static_cast<int>(Phase::Moved), 0, event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
            mouseDown_ = false;
            touch(static_cast<int>(Phase::Ended), 0, event.button.x, event.button.y);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int w = 0, h = 0;
            window_->size(w, h);
            const auto phase = event.type == SDL_FINGERDOWN ? Phase::Began
                               : event.type == SDL_FINGERUP ? Phase::Ended
                                                            : Phase::Moved;
            touch(static_cast<int>(phase), static_cast<int>(event.tfinger.fingerId % 1000) + 1,
                  static_cast<int>(event.tfinger.x * static_cast<float>(w)),
                  static_cast<int>(event.tfinger.y * static_cast<float>(h)));
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = event.type == SDL_KEYDOWN;
            if (down && event.key.keysym.sym == SDLK_r && (event.key.keysym.mod & KMOD_CTRL)) {
                orientation_ = turned(orientation_);
                deliver(device::Orientation{orientation_});
                break;
            }
            const char* name = keyName(event.key.keysym.sym);
            if (!name) break;
            if (options_.sensors->key(name, down, now())) break;  // the walker's keys
            if (down) deliver(device::Key{name});
            break;
        }
        case SDL_TEXTINPUT: deliver(device::Text{event.text.text}); break;
        default: break;
    }
}

device::FrameMemory WindowDevice::frameMemory(int width, int height) { return window_->frameMemory(width, height); }

void WindowDevice::presentFrame(const device::Frame& frame, device::PixelRect damaged) {
    window_->present(frame, damaged);
    // A loop with work always due never waits, so its clock never pumps: take the window's events here
    // too, so the person is never shut out.
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
}

device::Acceleration WindowDevice::accelerationAt(device::Nanos t) {
    const auto a = options_.sensors->accelerationAt(t);
    if (options_.observer) options_.observer->sampled(t, a);
    return a;
}

void WindowDevice::startLocationUpdates(const std::string& purpose,
                                        std::function<void(const device::LocationFix&)> onFix) {
    note({"locationPrompt", {{"purpose", purpose}}});
    onFix_ = std::move(onFix);
    scheduleFixes();
}

void WindowDevice::stopLocationUpdates() { onFix_ = nullptr; }

void WindowDevice::scheduleFixes() {
    const auto at = options_.sensors->nextFixAt();
    if (!queue_ || !onFix_ || at == SensorFeed::kNoFix) return;
    queue_->deliverAt(at, [this] {
        for (auto& fix : options_.sensors->takeFixesUntil(now())) {
            if (!onFix_) return;
            auto stamped = fix;
            stamped.timestamp = now();
            if (options_.observer) options_.observer->fixed(now(), stamped);
            onFix_(stamped);
        }
        scheduleFixes();
    });
}

void WindowDevice::playSound(const std::string& name, const std::vector<float>& samples, int sampleRate) {
    note({"sound", {{"name", name}}});
    sound_.play(samples, sampleRate);
}

void WindowDevice::vibrate() {
    note({"vibrate", {}});
    if (options_.log) options_.log("vibrate (a desktop has no vibration)");
}

bool WindowDevice::openURL(const std::string& url) {
    note({"openURL", {{"url", url}}});
    const auto tel = standardTelUri(url);
    if (url.rfind("tel:", 0) == 0 && !tel) {
        if (options_.log) options_.log("cannot open " + url + ": it holds no telephone number");
        return false;
    }
    return launchDefaultHandler(tel.value_or(url), options_.log);
}

void WindowDevice::sendText(const std::vector<std::string>&, const std::string&) {
    if (options_.log) options_.log("a desktop cannot send text messages");
}

void WindowDevice::notice(const device::Notice& n) {
    note(n);
    if (n.event == "log" && options_.log) {
        for (auto& [key, value] : n.fields)
            if (key == "line") options_.log(std::get<std::string>(value));
    } else if (n.event == "keyboard") {
        // The person's own keyboard types while a text field has the platform's keyboard, and a phone's
        // on-screen keyboard shows.
        for (auto& [key, value] : n.fields)
            if (key == "shown") std::get<bool>(value) ? SDL_StartTextInput() : SDL_StopTextInput();
    }
}

}  // namespace desktop
