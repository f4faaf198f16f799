#pragma once
// The application's settings file, Info.json in the resources: one JSON object of string values
// (the publisher's ad unit identifier lives here, under "AdUnitID"; the name the system shows for the app,
// under "CFBundleDisplayName").

#include <optional>
#include <string>

namespace foundation {

class Bundle;

// The text stored under `key` in the main bundle's Info.json; none when the file, the key or a string value is
// missing. A file that is not a JSON object is logged once per call, naming the file and the place, and gives none.
std::optional<std::string> infoDictionaryValue(const std::string& key);
std::optional<std::string> infoDictionaryValue(const std::string& key, const Bundle& bundle);

}  // namespace foundation
