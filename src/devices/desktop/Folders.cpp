#include "devices/desktop/Folders.h"

#include <cstdlib>
#include <stdexcept>

namespace desktop {
namespace {

// The XDG base folder `variable`, else HOME/`fallback`. XDG says a relative value is to be ignored.
std::filesystem::path baseFolder(const Environment& env, const std::string& variable, const char* fallback) {
    if (auto value = env(variable); value && std::filesystem::path(*value).is_absolute()) return *value;
    if (auto home = env("HOME")) return std::filesystem::path(*home) / fallback;
    throw std::runtime_error("neither " + variable + " nor HOME is set: give the state folder with --state-dir");
}

}  // namespace

std::optional<std::string> processEnvironment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

std::filesystem::path stateFolder(const Environment& env) {
    return baseFolder(env, "XDG_CONFIG_HOME", ".config") / "trelvo";
}

std::filesystem::path contactsFile(const Environment& env) {
    return baseFolder(env, "XDG_DATA_HOME", ".local/share") / "trelvo" / "contacts.vcf";
}

}  // namespace desktop
