#pragma once
// The person's input in a live session as the actions a scenario gives: a touch at the point where it began,
// once it ends (as a tap counts); typed text; the return and delete keys; a turn of the phone. The recording
// writes them into its scenario, the journal as "action" entries, as `trelvo simulate` journals a scenario's.

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "platform/device/Input.h"

namespace cli {

class InputActions {
public:
    struct Action {
        std::string key;       // "touch", "type", "key" or "rotate"
        nlohmann::json value;  // [x, y] in points (to 1/100), the text, the key's or the orientation's name
        // The value as the journal shows a scenario's: a string as it stands, [x, y] as its JSON text.
        std::string text() const;
    };

    // The action `event` completes, if any.
    std::optional<Action> take(const device::InputEvent& event);

private:
    std::map<int, std::pair<double, double>> touchStarts_;
};

}  // namespace cli
