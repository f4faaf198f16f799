/*
 * Turns live input events into scenario actions. A touch is remembered by its id from start to
 * end, so several fingers can overlap, and yields one action when it ends. Text, the two known
 * keys and rotations convert at once, and other events yield nothing.
 */
#include "cli/run/InputActions.h"

#include <cmath>

namespace cli {
namespace {

const char* orientationName(int orientation) {
    switch (orientation) {
        case 2: return "portraitUpsideDown";
        case 3: return "landscapeRight";
        case 4: return "landscapeLeft";
        default: return "portrait";
    }
}

}  // namespace

std::string InputActions::Action::text() const {
    // A string goes out without JSON quotes; other values are dumped on one line, with invalid
    // UTF-8 replaced instead of throwing.
    return value.is_string() ? value.get<std::string>()
                             : value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<InputActions::Action> InputActions::take(const device::InputEvent& event) {
    if (const auto* touch = std::get_if<device::Touch>(&event)) {
        std::optional<Action> tap;
        // A tap is where the touch began; it counts where it ends (on the same view), as a tap does.
        if (touch->phase == device::Touch::Phase::Began) touchStarts_[touch->id] = {touch->x, touch->y};
        if (touch->phase == device::Touch::Phase::Ended && touchStarts_.count(touch->id)) {
            const auto [x, y] = touchStarts_[touch->id];
            // Rounds to hundredths of a point: 12.346 becomes 12.35.
            tap = Action{"touch", nlohmann::json::array({std::round(x * 100) / 100, std::round(y * 100) / 100})};
        }
        // A cancelled touch is forgotten without yielding an action.
        if (touch->phase == device::Touch::Phase::Ended || touch->phase == device::Touch::Phase::Cancelled)
            touchStarts_.erase(touch->id);
        return tap;
    }
    if (const auto* text = std::get_if<device::Text>(&event)) return Action{"type", text->utf8};
    if (const auto* key = std::get_if<device::Key>(&event)) {
        if (key->name == "return" || key->name == "delete") return Action{"key", key->name};
        return std::nullopt;
    }
    if (const auto* turn = std::get_if<device::Orientation>(&event))
        return Action{"rotate", orientationName(turn->orientation)};
    return std::nullopt;
}

}  // namespace cli
