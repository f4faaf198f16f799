#include "platform/foundation/UserDefaults.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "platform/device/Device.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/JsonReader.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SessionSlot.h"
#include "platform/foundation/WholeFile.h"

namespace foundation {
namespace {

// Moves an unreadable store out of the way so that nothing in it is lost; false when it could not be moved.
bool keepAside(const std::filesystem::path& file, const std::string& why) {
    const auto aside = [&](int n) {
        auto name = file;
        name += n == 0 ? std::string(".unreadable") : ".unreadable." + std::to_string(n);
        return name;
    };
    int n = 0;
    std::error_code ec;
    // The first free name; an error here (a name too long ...) shows in the rename.
    while (std::filesystem::symlink_status(aside(n), ec).type() != std::filesystem::file_type::not_found && !ec) ++n;
    std::filesystem::rename(file, aside(n), ec);
    if (ec) {
        log("Settings store " + file.string() + " could not be read (" + why + ") nor moved aside (" + ec.message() +
            "); started with empty settings, which will not be saved over it");
        return false;
    }
    log("Settings store " + file.string() + " could not be read (" + why + "); kept it as " + aside(n).string() +
        " and started with empty settings");
    return true;
}

}  // namespace

std::map<std::string, std::string> parseStore(const std::string& file, std::string text) {
    const JsonDocument document(file, std::move(text));
    const auto root = document.root();
    root.expectObject();
    std::map<std::string, std::string> values;
    for (const auto& m : root.members()) values[m.key] = m.value.string();
    return values;
}

std::string UserDefaults::storeText(const std::map<std::string, std::string>& values) {
    nlohmann::json json = nlohmann::json::object();
    for (auto& [key, value] : values) json[key] = value;
    return json.dump(2) + "\n";
}

UserDefaults& UserDefaults::standardUserDefaults() { return SessionSlot<UserDefaults>::current(); }

std::shared_ptr<UserDefaults> UserDefaults::makeStandard() {
    auto& device = device::current();
    const auto folder = device.storageFolder();
    if (folder.empty()) return std::make_shared<UserDefaults>();
    return std::make_shared<UserDefaults>(folder / "user-defaults.json", device.storageIsDurable());
}

UserDefaults::UserDefaults(std::filesystem::path file, bool durable) : file_(std::move(file)), durable_(durable) {
    load();
}

void UserDefaults::load() {
    removeLeftoverTemporaryFiles(file_);
    std::error_code ec;
    if (std::filesystem::symlink_status(file_, ec).type() == std::filesystem::file_type::not_found) return;
    // Only a regular file, and only so much of it: a FIFO, a device or a folder in the store's place must
    // not hang the launch or fill memory.
    auto store = readWholeFile(file_, kMaxBytes);
    if (!store.ok()) {
        writable_ = keepAside(file_, store.error);
        return;
    }
    try {
        values_ = parseStore(file_.string(), std::move(store.text));
    } catch (const JsonError& e) {
        writable_ = keepAside(file_, e.what());
    }
}

std::optional<std::string> UserDefaults::valueForKey(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void UserDefaults::setValueForKey(const std::string& value, const std::string& key) {
    values_[key] = value;
    dirty_ = true;
}

bool UserDefaults::synchronize() {
    if (file_.empty()) return true;  // in memory only
    if (!writable_) {
        log("Not saving settings to " + file_.string() + ": it holds a store that could not be read nor moved aside");
        return false;
    }
    const std::string text = storeText(values_);
    if (text.size() > kMaxBytes) {
        log("Could not save settings: they would take " + std::to_string(text.size()) + " bytes, more than the " +
            std::to_string(kMaxBytes >> 20) + " MiB a store is read back from; the store keeps what it held");
        return false;
    }

    auto error = makePrivateFolders(file_.parent_path());
    if (error.empty()) error = replaceFileAtomically(file_, text, 0600, durable_);
    if (!error.empty()) {
        log("Could not save settings: " + error);
        return false;
    }
    dirty_ = false;
    return true;
}

}  // namespace foundation
