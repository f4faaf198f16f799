#include "platform/motion/Accelerometer.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SessionSlot.h"

namespace motion {

struct Accelerometer::Schedule {
    Accelerometer* owner;
    device::Nanos start;
    device::Nanos interval;
    std::int64_t samples = 0;
    bool active = true;
};

Accelerometer& Accelerometer::sharedAccelerometer() { return foundation::SessionSlot<Accelerometer>::current(); }

Accelerometer::~Accelerometer() { stop(); }

void Accelerometer::setUpdateInterval(double seconds) {
    const device::Nanos interval = seconds > 0 ? std::max<device::Nanos>(1, device::fromSeconds(seconds)) : 0;
    if (interval == interval_) return;
    interval_ = interval;
    restart();
}

void Accelerometer::setDelegate(std::weak_ptr<AccelerometerDelegate> delegate) {
    delegate_ = std::move(delegate);
    // A new delegate takes over a running grid; the first delegate (or one after a stop) starts it.
    if (delegate_.expired())
        stop();
    else if (!schedule_)
        restart();
}

void Accelerometer::restart() {
    stop();
    if (interval_ <= 0 || delegate_.expired()) return;
    schedule_ = std::make_shared<Schedule>(Schedule{this, foundation::RunLoop::main().now(), interval_});
    arm(schedule_);
}

void Accelerometer::stop() {
    if (!schedule_) return;
    schedule_->active = false;  // a sample already under way must not arm another
    schedule_.reset();
}

void Accelerometer::arm(const std::shared_ptr<Schedule>& schedule) {
    const device::Nanos at = schedule->start + (schedule->samples + 1) * schedule->interval;
    foundation::RunLoop::main().schedule(at, [weak = std::weak_ptr<Schedule>(schedule)] {
        auto s = weak.lock();
        if (s && s->active) s->owner->sample(s);
    });
}

void Accelerometer::sample(const std::shared_ptr<Schedule>& schedule) {
    auto delegate = delegate_.lock();
    if (!delegate) {
        stop();
        return;
    }
    ++schedule->samples;
    arm(schedule);
    const device::Nanos now = foundation::RunLoop::main().now();
    const auto reading = device::current().accelerationAt(now);
    // The delegate may reset or reconfigure this accelerometer; nothing here touches it afterwards.
    delegate->accelerometerDidAccelerate(*this, Acceleration{reading.x, reading.y, reading.z, now});
}

}  // namespace motion
