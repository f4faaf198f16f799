#include "platform/foundation/Timer.h"

#include <algorithm>

namespace foundation {

struct Timer::Private {};

std::shared_ptr<Timer> Timer::scheduledTimer(device::Duration interval, std::shared_ptr<void> target,
                                             std::function<void()> fire, bool repeats) {
    auto timer = std::make_shared<Timer>(Private{}, std::max<Nanos>(1, interval.count()), std::move(target),
                                         std::move(fire), repeats);
    timer->loop_->adoptTimer(timer);
    timer->arm();
    return timer;
}

std::shared_ptr<Timer> Timer::scheduledTimer(double intervalSeconds, std::shared_ptr<void> target,
                                             std::function<void()> fire, bool repeats) {
    return scheduledTimer(device::Duration(device::fromSeconds(intervalSeconds)), std::move(target), std::move(fire),
                          repeats);
}

Timer::Timer(Private, Nanos interval, std::shared_ptr<void> target, std::function<void()> fire, bool repeats)
    : loop_(&RunLoop::main()),
      interval_(interval),
      start_(RunLoop::main().now()),
      target_(std::move(target)),
      fire_(std::move(fire)),
      repeats_(repeats) {}

Timer::~Timer() = default;

void Timer::arm() {
    // A fire more than an interval late (on a real clock, work that took longer than the interval) stood for
    // every grid point it passed: the timer goes on at the next point still ahead. Firing once for each point
    // missed would make every turn of the loop longer than the one before, and the loop would stop taking its
    // input. On the simulated phone time moves only between events, so a replay's timers keep every point.
    Nanos next = start_ + (slot_ + 1) * interval_;
    if (const Nanos now = loop_->now(); next <= now) {
        const std::int64_t passed = (now - next) / interval_ + 1;
        slot_ += passed;
        next += passed * interval_;
    }
    // The pending event holds the timer, so a scheduled timer lives until it is invalidated.
    pending_ = loop_->schedule(next, [self = shared_from_this()] { self->fired(); });
}

void Timer::fired() {
    pending_ = 0;
    if (!valid_) return;
    ++slot_;
    if (repeats_) arm();
    auto keep = shared_from_this();
    auto keepTarget = target_;  // the target must outlive a callback that invalidates the timer
    firing_ = true;
    fire_();
    firing_ = false;
    if (!repeats_) invalidate();
    if (!valid_) fire_ = nullptr;
}

void Timer::invalidate() {
    if (!valid_) return;
    valid_ = false;
    // The loop is alive: one that shuts down invalidates its timers first.
    if (pending_) loop_->cancel(pending_);
    pending_ = 0;
    target_.reset();
    // From inside the callback, the callback is released once it has returned (see fired()).
    if (!firing_) fire_ = nullptr;
}

void performAfterDelay(std::shared_ptr<void> receiver, device::Duration delay, std::function<void()> call) {
    auto& loop = RunLoop::main();
    loop.schedule(loop.now() + std::max<Nanos>(0, delay.count()),
                  [receiver = std::move(receiver), call = std::move(call)] { call(); });
}

void performAfterDelay(std::shared_ptr<void> receiver, double delaySeconds, std::function<void()> call) {
    performAfterDelay(std::move(receiver), device::Duration(device::fromSeconds(delaySeconds)), std::move(call));
}

}  // namespace foundation
