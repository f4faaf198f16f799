#pragma once
// A repeating (or one-shot) timer on the main run loop.
//
// Ownership: the run loop holds a scheduled timer, and the timer holds its target, until invalidate();
// callers keep the returned pointer only when they must stop the timer later.
// Timing: the first fire comes one interval after scheduling, then every interval on the same grid
// (start + k x interval, in integer nanoseconds, so it never drifts).
// invalidate() may be called from inside the timer's own callback; no call arrives after it. A run loop
// that shuts down invalidates its timers.

#include <functional>
#include <memory>

#include "platform/foundation/RunLoop.h"

namespace foundation {

class Timer : public std::enable_shared_from_this<Timer> {
public:
    // A non-positive interval is taken as one nanosecond (a zero interval would starve the loop).
    static std::shared_ptr<Timer> scheduledTimer(device::Duration interval, std::shared_ptr<void> target,
                                                 std::function<void()> fire, bool repeats = true);
    // The interval in seconds, as the application states it (rounded to the nearest nanosecond).
    static std::shared_ptr<Timer> scheduledTimer(double intervalSeconds, std::shared_ptr<void> target,
                                                 std::function<void()> fire, bool repeats = true);
    ~Timer();

    void invalidate();
    bool isValid() const { return valid_; }
    device::Duration interval() const { return device::Duration(interval_); }

    struct Private;
    Timer(Private, Nanos interval, std::shared_ptr<void> target, std::function<void()> fire, bool repeats);

private:
    void arm();
    void fired();

    RunLoop* loop_;
    Nanos interval_;
    Nanos start_;
    std::int64_t slot_ = 0;  // the grid point (start + slot x interval) that fired last
    std::shared_ptr<void> target_;
    std::function<void()> fire_;
    bool repeats_;
    bool valid_ = true;
    bool firing_ = false;
    RunLoop::EventId pending_ = 0;
};

// Calls `call` once on the main thread, no earlier than `delaySeconds` from now, holding `receiver`
// until then. Such requests are never cancelled.
void performAfterDelay(std::shared_ptr<void> receiver, device::Duration delay, std::function<void()> call);
void performAfterDelay(std::shared_ptr<void> receiver, double delaySeconds, std::function<void()> call);

}  // namespace foundation
