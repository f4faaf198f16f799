#include "platform/foundation/InfoDictionary.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"

namespace foundation {

std::optional<std::string> infoDictionaryValue(const std::string& key) { return infoDictionaryValue(key, Bundle::mainBundle()); }

std::optional<std::string> infoDictionaryValue(const std::string& key, const Bundle& bundle) {
    const auto path = bundle.pathForResource("Info", "json");
    if (!path) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    nlohmann::json info;
    try {
        info = nlohmann::json::parse(in);
    } catch (const nlohmann::json::parse_error& e) {
        log(path->string() + ": not valid JSON at byte " + std::to_string(e.byte));
        return std::nullopt;
    }
    if (!info.is_object()) {
        log(path->string() + ": the settings must be one JSON object");
        return std::nullopt;
    }
    const auto it = info.find(key);
    if (it == info.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace foundation
