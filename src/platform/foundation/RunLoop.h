#pragma once
// The main thread's run loop: one time-ordered queue of everything that will happen (timer fires,
// delayed calls, sensor samples, location fixes, touches). It delivers one event at a time; events due
// at the same instant run in the order they were scheduled. Time comes from the device: a virtual clock
// jumps straight to the next event, a real one waits for it.
//
// Only deliverAt() may be called from other threads; everything else belongs to the main thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <unordered_map>

#include "platform/device/Device.h"

namespace foundation {

using device::Nanos;

class RunLoop final : public device::InputQueue {
public:
    using EventId = std::uint64_t;

    explicit RunLoop(device::Device& device);
    ~RunLoop() override;
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The loop of the main thread; exactly one exists while the platform runs.
    static RunLoop& main();
    static bool hasMain();

    Nanos now() const { return device_.now(); }
    device::Device& device() { return device_; }

    // Schedules `event` at time `at` (never earlier than now). The id serves cancel().
    EventId schedule(Nanos at, std::function<void()> event);
    void cancel(EventId id);

    void deliverAt(Nanos at, std::function<void()> event) override;

    // Runs every event due at or before t, in order, then leaves the clock at t.
    void runUntil(Nanos t);
    void runFor(Nanos duration) { runUntil(now() + duration); }
    // Runs events until stop() is called (from an event); with a virtual clock, until the queue is empty.
    void run();
    void stop() { stopped_ = true; }

    // Time of the earliest pending event, if any.
    bool nextEventTime(Nanos& at) const;
    std::size_t pendingCount() const;

private:
    struct Key {
        Nanos at;
        EventId id;
        bool operator<(const Key& o) const { return at != o.at ? at < o.at : id < o.id; }
    };
    bool runNext(Nanos limit);

    device::Device& device_;
    mutable std::mutex mutex_;
    std::set<Key> order_;
    struct Pending {
        Nanos at;
        std::function<void()> fn;
    };
    std::unordered_map<EventId, Pending> events_;
    // Ids are unique across loops, so a stale id never cancels another loop's event.
    static inline std::atomic<EventId> nextId_{1};
    bool stopped_ = false;
};

}  // namespace foundation
