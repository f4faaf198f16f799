#pragma once
// The main thread's run loop: one time-ordered queue of everything that will happen (timer fires,
// delayed calls, sensor samples, location fixes, touches). It delivers one event at a time; events due
// at the same instant run in the order they were scheduled. The loop owns its clock: a virtual clock
// jumps straight to the next event, a real one waits for it or for input, whichever comes first.
//
// Only deliverAt() and deliverInput() may be called from other threads; everything else belongs to the
// main thread. When the loop goes away it invalidates its timers and drops its pending events.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/device/Device.h"

namespace foundation {

using device::Nanos;
class Timer;

class RunLoop final : public device::InputQueue {
public:
    using EventId = std::uint64_t;

    // Attaches `device` (which must outlive the loop) and runs on `clock`.
    RunLoop(device::Device& device, std::unique_ptr<device::Clock> clock);
    ~RunLoop() override;
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The loop of the main thread; exactly one exists while the platform runs.
    static RunLoop& main();  // NOLINT(bugprone-exception-escape): a member, not the program's main
    static bool hasMain();

    Nanos now() const override { return clock_->now(); }
    device::Clock& clock() { return *clock_; }
    device::Device& device() { return device_; }

    // Schedules `event` at time `at` (never earlier than now). The id serves cancel().
    EventId schedule(Nanos at, std::function<void()> event);
    // The same at a place taken by reservePlace(), among the events due at `at`.
    EventId schedule(Nanos at, EventId place, std::function<void()> event);
    void cancel(EventId id);

    void deliverAt(Nanos at, std::function<void()> event) override;
    std::uint64_t reservePlace() override { return nextId_.fetch_add(1); }
    void deliverAt(Nanos at, std::uint64_t place, std::function<void()> event) override;
    void deliverInput(device::InputEvent event) override;
    // Who receives the device's input (the application); input that comes while nobody does is dropped.
    void setInputHandler(std::function<void(const device::InputEvent&)> handler) { inputHandler_ = std::move(handler); }
    // Called after each batch of events the loop ran at one instant, with how many there were (the
    // frame presenter's cue).
    void setTurnObserver(std::function<void(std::size_t eventsRun)> observer) { turnObserver_ = std::move(observer); }

    // Runs every event due at or before t, in order, then leaves the clock at t.
    void runUntil(Nanos t);
    void runFor(Nanos duration) { runUntil(now() + duration); }
    void runFor(device::Duration duration) { runFor(duration.count()); }
    // Runs events until stop() is called (from an event); with a virtual clock, until the queue is empty.
    void run();
    // Runs the events already due and returns at once, never waiting: for a host whose own event loop
    // drives this one (a browser page, which must never block).
    void runDueEvents() { runDue(); }
    void stop();

    // Time of the earliest pending event, if any.
    bool nextEventTime(Nanos& at) const;
    std::size_t pendingCount() const;

    // Timers register here so that the loop can invalidate them when it shuts down.
    void adoptTimer(std::weak_ptr<Timer> timer);
    // Invalidates every timer and drops every pending event (what they hold goes with them).
    void shutdown();

private:
    // Due time, then the place among events due together (the id, unless a place was reserved).
    struct Key {
        Nanos at;
        EventId place, id;
        bool operator<(const Key& o) const {
            if (at != o.at) return at < o.at;
            return place != o.place ? place < o.place : id < o.id;
        }
    };
    bool runNext(Nanos limit);
    void runDue();

    device::Device& device_;
    std::unique_ptr<device::Clock> clock_;
    mutable std::mutex mutex_;
    std::set<Key> order_;
    struct Pending {
        Key key;
        std::function<void()> fn;
    };
    std::unordered_map<EventId, Pending> events_;
    // Ids are unique across loops, so a stale id never cancels another loop's event.
    static inline std::atomic<EventId> nextId_{1};
    std::atomic<bool> stopped_ = false;
    std::function<void(const device::InputEvent&)> inputHandler_;
    std::function<void(std::size_t)> turnObserver_;
    std::vector<std::weak_ptr<Timer>> timers_;
};

}  // namespace foundation
