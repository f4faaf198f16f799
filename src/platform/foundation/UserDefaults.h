#pragma once
// The user-defaults store: strings keyed by strings that survive restarts, kept as a JSON object in the
// device's storage folder.
//
// Writes are atomic (a temporary file of a unique name, flushed, renamed over the old one) with mode 0600
// in a folder of mode 0700, so concurrent writers and a crash leave one complete save; a load removes the
// temporary files of writers killed before their rename. A store that cannot be read (bad JSON, not a regular
// file, larger than 16 MiB) is moved aside (never overwritten) and reported in the log; the store then starts
// empty. One that cannot even be moved aside is never saved over, nor is a store saved that would be too large
// to read back.

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace foundation {

class UserDefaults {
public:
    // Larger than any store this program writes: a bigger file is not read into memory, and a store that would be
    // bigger is not saved (it could not be read back).
    static constexpr std::size_t kMaxBytes = std::size_t{16} << 20;
    // The file's text for `values`.
    static std::string storeText(const std::map<std::string, std::string>& values);

    // The session's store, in the installed device's storage folder (read on first use).
    static UserDefaults& standardUserDefaults();
    // The store of the installed device's storage folder, for the session to own (in memory only for a device
    // without one).
    static std::shared_ptr<UserDefaults> makeStandard();

    // `durable`: each save reaches the disk before synchronize returns (not for a folder that goes with the run).
    explicit UserDefaults(std::filesystem::path file, bool durable = true);
    // A store in memory only: it starts empty, and saving it writes nothing (file() is empty).
    UserDefaults() = default;

    std::optional<std::string> valueForKey(const std::string& key) const;
    // Every key and its value.
    const std::map<std::string, std::string>& values() const { return values_; }
    void setValueForKey(const std::string& value, const std::string& key);
    // Writes the store out at once; false when that failed (the reason goes to the log).
    bool synchronize();

    const std::filesystem::path& file() const { return file_; }

private:
    void load();

    std::filesystem::path file_;  // empty: in memory only
    bool durable_ = true;
    std::map<std::string, std::string> values_;
    bool dirty_ = false;
    bool writable_ = true;  // false while an unreadable store that could not be moved aside is in the way
};

// The store's text: one JSON object of string values. Throws JsonError ("file:line:column: path: message").
std::map<std::string, std::string> parseStore(const std::string& file, std::string text);

}  // namespace foundation
