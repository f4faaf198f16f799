#include "platform/foundation/InfoDictionary.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/JsonReader.h"
#include "platform/foundation/Log.h"

namespace foundation {

std::optional<std::string> infoDictionaryValue(const std::string& key) {
    return infoDictionaryValue(key, Bundle::mainBundle());
}

std::optional<std::string> infoDictionaryValue(const std::string& key, const Bundle& bundle) {
    const auto path = bundle.pathForResource("Info", "json");
    if (!path) return std::nullopt;
    constexpr std::size_t kMaxInfoBytes = std::size_t{1} << 20;
    try {
        const auto info = JsonDocument::fromFile(*path, kMaxInfoBytes);
        const auto root = info.root();
        if (!root.isObject()) root.fail("the settings must be one JSON object, not " + root.describe());
        const auto value = root.find(key);
        if (!value || value->kind() != JsonValue::Kind::String) return std::nullopt;
        return value->string();
    } catch (const JsonError& e) {
        log(e.what());
        return std::nullopt;
    }
}

}  // namespace foundation
