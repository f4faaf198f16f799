#include "cli/ControlsHelp.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/JsonReader.h"

namespace cli {
namespace {

constexpr std::size_t kMaxLayoutBytes = 1u << 20;

// A control's outlet and the operations it sends, as the simulated user finds controls by name.
void collect(const foundation::JsonValue& node, std::vector<std::string>& names) {
    if (!node.isObject()) return;
    const auto type = node.find("type");
    const bool control = type && type->kind() == foundation::JsonValue::Kind::String &&
                         (type->string() == "Button" || type->string() == "TextField" || type->string() == "TextView");
    const auto add = [&](const char* key) {
        const auto value = node.find(key);
        if (!value || value->kind() != foundation::JsonValue::Kind::String) return;
        const auto name = value->string();
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    };
    if (control) add("outlet");
    if (control && type->string() == "Button") add("action");  // a button is also found by what it sends
    if (const auto children = node.find("children"); children && children->isArray())
        for (const auto& child : children->elements()) collect(child, names);
}

}  // namespace

std::string controlsHelp() {
    std::string out =
        "Controls a \"tap\" may name, by screen (from the screen layouts; text goes to the one with the keyboard):\n";
    try {
        std::vector<std::filesystem::path> files;
        for (const auto& entry :
             std::filesystem::directory_iterator(foundation::Bundle::ofThisProgram().root() / "layouts"))
            if (entry.path().extension() == ".json") files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            const auto document = foundation::JsonDocument::fromFile(file, kMaxLayoutBytes);
            std::vector<std::string> names;
            collect(document.root(), names);
            std::string line = "  " + file.stem().string() + ":";
            for (std::size_t i = 0; i < names.size(); ++i) line += (i == 0 ? " " : ", ") + names[i];
            out += line + "\n";
        }
    } catch (const std::exception& e) {
        out += "  (the layouts could not be read: " + std::string(e.what()) + ")\n";
    }
    out +=
        "  The people picker takes \"pick\" and \"cancelPicker\", an alert \"alert\", the message composer "
        "\"composer\".";
    return out;
}

}  // namespace cli
