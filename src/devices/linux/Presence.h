#pragma once
// Start-up questions: is a service there to use? They are asked before the run loop starts, to choose
// between a phone service and the desktop's form of it, all at once and within one time limit, so a bus
// that never answers holds up the start by no more than that (in `trelvo run`, less than one display
// interval).

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "devices/linux/DBusWorker.h"

typedef struct _GCancellable GCancellable;  // NOLINT(bugprone-reserved-identifier): GLib's own name

namespace linuxphone {

// Unknown: no answer in time (a bus that accepts and then hangs, a slow start-up).
enum class Presence { Absent, Present, Unknown };

// Whether `name` has an owner on the bus (`address`, or the bus of that type when empty) or is one the bus
// starts on demand (when `orStartable`: the services that are started when first called). Cancelling `cancel` ends the
// question at once, with Unknown.
Presence busNamePresence(Bus bus, const std::string& address, const std::string& name, bool orStartable,
                         GCancellable* cancel);

// Whether something accepts TCP connections at host:port within `timeout`. `stopped`, when given, is asked
// every 20 ms while the connection is pending, and ends the wait (not listening) once it holds.
bool tcpListening(const std::string& host, const std::string& port, std::chrono::milliseconds timeout,
                  const std::function<bool()>& stopped = {});

// Asks every question at once, each on a thread of its own, and waits up to `timeout` for all: a question
// still open then is cancelled and answers Unknown, and the call returns even if the question does not heed
// the cancellation (GLib's autolaunch of a session bus does not): such a question finishes on its own thread
// later, so it must own everything it uses (capture by value).
using PresenceQuestion = std::function<Presence(GCancellable* cancel)>;
std::vector<Presence> askAtOnce(const std::vector<PresenceQuestion>& questions, std::chrono::milliseconds timeout);

// Whether the desktop has an application for tel: links (x-scheme-handler/tel).
bool hasTelHandler();

}  // namespace linuxphone
