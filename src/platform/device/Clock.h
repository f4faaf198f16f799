#pragma once
// The run loop's clock backend. The run loop owns one and asks it for the time and for waits; a virtual
// clock (tests, the simulated phone) jumps straight to a deadline, a real one sleeps until it or until
// wake(). A device may make its own real clock (Device::makeClock), e.g. one whose wait pumps a window's
// event queue so that input wakes the loop at once.
//
// Threads: wake() may be called from any thread; everything else belongs to the main thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace device {

// Time since launch in integer nanoseconds: exact, so repeating timers never drift.
using Nanos = std::int64_t;
using Duration = std::chrono::nanoseconds;
constexpr Nanos kSecond = 1'000'000'000;

constexpr Nanos fromSeconds(double seconds) {
    return static_cast<Nanos>(seconds * 1e9 + (seconds >= 0.0 ? 0.5 : -0.5));
}
constexpr double toSeconds(Nanos t) { return static_cast<double>(t) / 1e9; }

class Clock {
public:
    virtual ~Clock() = default;
    virtual Nanos now() const = 0;
    // Whether time moves only when the loop moves it (then a wait never sleeps).
    virtual bool isVirtual() const = 0;
    // A real clock returns at `deadline`, or earlier once wake() has been called since the last wait (a
    // deadline already past returns at once; a clock that takes a device's input takes what is waiting first);
    // a virtual clock moves to `deadline` (never backwards) and returns.
    virtual void waitUntil(Nanos deadline) = 0;
    virtual void wake() = 0;
};

class VirtualClock final : public Clock {
public:
    Nanos now() const override { return now_; }
    bool isVirtual() const override { return true; }
    void waitUntil(Nanos deadline) override { advanceTo(deadline); }
    void wake() override {}
    // Moves time on to t (a slow piece of work, in a test); never backwards.
    void advanceTo(Nanos t) {
        if (t > now_) now_ = t;
    }

private:
    Nanos now_ = 0;
};

// The steady clock, counted from the clock's making.
class RealClock : public Clock {
public:
    RealClock() : start_(std::chrono::steady_clock::now()) {}
    Nanos now() const override {
        return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - start_).count();
    }
    bool isVirtual() const override { return false; }
    void waitUntil(Nanos deadline) override;
    void wake() override;

private:
    std::chrono::steady_clock::time_point start_;
    std::mutex mutex_;
    std::condition_variable woken_;
    bool wakeRequested_ = false;
};

}  // namespace device
