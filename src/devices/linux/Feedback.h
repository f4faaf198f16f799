#pragma once
// Vibration through feedbackd (org.sigxcpu.Feedback on the session bus), as the mobile shells give
// haptic feedback: TriggerFeedback with the app's id, a feedback event whose theme entry vibrates, and the
// hint that caps this event at the "quiet" profile. A theme's events play a sound as well at the "full"
// profile (the default one gives "message-new-instant" a chime): the app plays its own warning beep, so
// feedbackd is to vibrate only.
// feedbackd absent or failing: no vibration and one log line until it answers again.
//
// Ownership and threads: owns a D-Bus worker thread. vibrate() is thread-safe and returns at once; `log`
// and the optional `done` are called on the worker thread.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "devices/linux/DBusWorker.h"

namespace linuxphone {

class Feedback {
public:
    struct Options {
        std::string busAddress;                   // empty: the session bus
        std::string appId = "app.trelvo.Trelvo";  // the desktop entry's id
        std::string event = "message-new-instant";
        std::chrono::milliseconds timeout{2000};
    };
    using LogSink = std::function<void(const std::string&)>;

    Feedback(Options options, LogSink log);
    ~Feedback();
    Feedback(const Feedback&) = delete;
    Feedback& operator=(const Feedback&) = delete;

    // Asks for one vibration; `done` (if given) learns whether feedbackd took it.
    void vibrate(std::function<void(bool delivered)> done = {});

private:
    Options options_;
    LogSink log_;
    GDBusConnection* connection_ = nullptr;  // worker thread only
    bool failing_ = false;                   // worker thread only
    DBusWorker worker_;                      // last: stopped first, while the rest still exists
};

}  // namespace linuxphone
