#pragma once
// Wall-clock time for real devices (and a simulated phone run at real speed): nanoseconds since the clock
// was made, waits that end at a deadline or as soon as another thread calls wake().
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/device/Device.h"

namespace device {

class RealClock {
public:
    RealClock() : start_(std::chrono::steady_clock::now()) {}

    Nanos now() const {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_).count();
    }
    // Returns at `deadline`, or earlier once wake() has been called since the last wait.
    void waitUntil(Nanos deadline);
    void wake();

private:
    std::chrono::steady_clock::time_point start_;
    std::mutex mutex_;
    std::condition_variable woken_;
    bool wakeRequested_ = false;
};

}  // namespace device
