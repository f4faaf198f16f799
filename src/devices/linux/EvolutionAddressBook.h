#pragma once
// The phone's address books from Evolution Data Server (on the session bus), what the shells' Contacts apps
// keep their people in; read only, and only the names and phone numbers are kept.
//
// A read asks the source registry (org.gnome.evolution.dataserver.Sources5) for its sources, takes every
// enabled one that is an address book, opens each through the address-book factory
// (org.gnome.evolution.dataserver.AddressBook10) and lists its contacts as vCards, which `parse` turns into
// people. The services are started on demand, as the shells' own clients do. The first read starts with the
// object; every people() asks for another, so a contact added meanwhile is there the next time.
//
// people() never waits: it gives the last read that succeeded, or none while there is none (not answered
// yet, not there, failing, hanging), and the caller then takes its vCard file. Falling back gives one log
// line until a read succeeds again.
//
// Ownership and threads: owns a D-Bus worker thread. people() and loaded() are thread-safe; `parse` and
// `log` are called on the worker thread.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "devices/linux/DBusWorker.h"
#include "platform/device/Device.h"

namespace linuxphone {

class EvolutionAddressBook {
public:
    struct Options {
        std::string busAddress;                     // empty: the session bus
        std::chrono::milliseconds timeout{10'000};  // for each call (opening a book may start a backend)
    };
    // vCards, one after the other, to people; `source` names the address book in log lines.
    using Parser = std::function<std::vector<device::Person>(const std::string& vcards, const std::string& source)>;
    using LogSink = std::function<void(const std::string&)>;

    EvolutionAddressBook(Options options, Parser parse, LogSink log);
    ~EvolutionAddressBook();
    EvolutionAddressBook(const EvolutionAddressBook&) = delete;
    EvolutionAddressBook& operator=(const EvolutionAddressBook&) = delete;

    std::optional<std::vector<device::Person>> people();

    // An address book as the source registry lists it, and as the factory opened it.
    struct Source {
        std::string uid, name;
    };
    struct Book {
        Source source;
        std::string bus, path;
    };
    // How many reads have ended (well or not).
    int reads() const { return reads_.load(); }

private:
    struct Read;
    // Worker thread only: one read, a book after the other.
    void read();
    void openNext(const std::shared_ptr<Read>& r);
    void list(const std::shared_ptr<Read>& r, const Book& book);
    void leaveOut(const std::shared_ptr<Read>& r, const Source& source, const std::string& problem);
    void finish(const std::shared_ptr<Read>& r);
    void fallBack(const std::string& problem);

    Options options_;
    Parser parse_;
    LogSink log_;
    std::mutex mutex_;
    std::optional<std::vector<device::Person>> people_;
    bool reading_ = false;
    std::atomic<bool> fallbackLogged_{false};
    std::atomic<int> reads_{0};
    GDBusConnection* connection_ = nullptr;  // worker thread only
    DBusWorker worker_;                      // last: stopped first, while the rest still exists
};

}  // namespace linuxphone
