#pragma once
// The simulated phone's journal: everything the app does that a person would notice, with the virtual
// time at which it happened. Tests assert on it; the headless main job prints it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/Device.h"

namespace sim {

// Text as it stands where it is UTF-8; each byte that is not, as the four characters \xHH, so a journal line
// carries whatever the application logged (a store's raw bytes, say) and stays valid JSON.
std::string carried(const std::string& text);

struct Entry {
    device::Nanos t = 0;
    std::string event;
    std::vector<std::pair<std::string, device::Notice::Value>> fields;

    double seconds() const { return device::toSeconds(t); }
    // A field's value as text (strings as they stand, numbers in shortest form, lists joined by ", ").
    std::string field(const std::string& name) const;
    bool has(const std::string& name) const;
};

class Journal {
public:
    void add(Entry entry);
    // Replaces the last entry (coalescing changes made at one instant); the listener is not told again.
    void replaceLast(Entry entry) { entries_.back() = std::move(entry); }
    const std::vector<Entry>& entries() const { return entries_; }
    void clear() { entries_.clear(); }
    // Drops the first `count` entries (a reader that has taken them keeps a long run's journal short).
    void forget(std::size_t count);

    // What the platform noticed, journalled as the simulated phone shows it: of the labels' texts only
    // the read-outs, both in one entry, updated in place by further changes at the same instant.
    void addNotice(device::Nanos t, const device::Notice& notice);
    // The labels (by outlet name) that are the read-outs; the app under test names them.
    void setReadouts(std::string distanceLabel, std::string speedLabel) {
        distanceLabel_ = std::move(distanceLabel);
        speedLabel_ = std::move(speedLabel);
    }

    std::vector<Entry> all(const std::string& event) const;
    std::size_t count(const std::string& event) const;
    // The first entry of `event` at or after time `from`.
    std::optional<Entry> first(const std::string& event, device::Nanos from = 0) const;
    std::optional<Entry> last(const std::string& event) const;

    // Called for every entry as it is added (the main job prints the journal live). The listener may forget
    // entries; the one it was shown is then not to be used any more.
    void setListener(std::function<void(const Entry&)> listener) { listener_ = std::move(listener); }

private:
    std::vector<Entry> entries_;
    std::function<void(const Entry&)> listener_;
    std::string readoutDistance_, readoutSpeed_;
    std::string distanceLabel_, speedLabel_;
};

// One line of readable text: "12.345  event  key=value ...".
std::string formatText(const Entry& entry);
// One JSON object: {"t": 12.345, "event": "...", ...fields}.
std::string formatJson(const Entry& entry);

}  // namespace sim
