#pragma once
// A thread of its own for D-Bus conversations (GDBus, from GIO): it runs a GLib main loop on a private
// main context, so calls made from it are answered on it and the main thread never waits on a bus.
//
// Ownership and threads: owns the thread, its context and every connection it opened; the destructor
// stops the loop (pending calls are dropped with their callbacks) and joins. post() is thread-safe; the
// work it is given, and every call() callback, runs on the worker thread.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

typedef struct _GDBusConnection GDBusConnection;  // NOLINT(bugprone-reserved-identifier): GLib's own name
typedef struct _GVariant GVariant;                // NOLINT(bugprone-reserved-identifier): GLib's own name

namespace linuxphone {

enum class Bus { Session, System };

class DBusWorker {
public:
    DBusWorker();
    ~DBusWorker();
    DBusWorker(const DBusWorker&) = delete;
    DBusWorker& operator=(const DBusWorker&) = delete;

    void post(std::function<void()> work);
    // Calls `work` on the worker after `delay`.
    void postAfter(std::chrono::milliseconds delay, std::function<void()> work);

    // Worker thread only. Runs `cleanup` on the worker when it stops, before its connections close (to drop
    // signal subscriptions and name watches, which hold their connection).
    void atStop(std::function<void()> cleanup);

    // Worker thread only. A private connection to `address`, or to the bus of that type when `address` is
    // empty (DBUS_SESSION_BUS_ADDRESS / DBUS_SYSTEM_BUS_ADDRESS or the default); null with `error` set.
    GDBusConnection* connect(Bus bus, const std::string& address, std::string& error);

    // Worker thread only. An asynchronous method call; `done` gets the reply (owned by the callee, may be
    // null) or the error text, on the worker. `parameters` is a floating GVariant (or null).
    struct Reply {
        GVariant* value = nullptr;
        std::string error;      // empty on success
        std::string errorName;  // the D-Bus error name, e.g. org.freedesktop.DBus.Error.ServiceUnknown
        bool timedOut = false;
    };
    // `autoStart`: the bus starts the destination when it is not running (services started on demand).
    void call(GDBusConnection* connection, const char* destination, const std::string& path, const char* interface,
              const char* method, GVariant* parameters, const char* replyType, std::chrono::milliseconds timeout,
              std::function<void(const Reply&)> done, bool autoStart = false);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Thread-safe: whether `text` may be handed to D-Bus as a string (valid UTF-8).
bool validDBusString(const std::string& text);

}  // namespace linuxphone
