#include "platform/foundation/RunLoop.h"

#include <stdexcept>

namespace foundation {
namespace {
RunLoop* mainLoop = nullptr;
}

RunLoop::RunLoop(device::Device& device) : device_(device) {
    if (mainLoop) throw std::logic_error("a main run loop already exists");
    mainLoop = this;
    device_.attach(*this);
}

RunLoop::~RunLoop() {
    if (mainLoop == this) mainLoop = nullptr;
}

RunLoop& RunLoop::main() {
    if (!mainLoop) throw std::logic_error("no main run loop: create one before scheduling work");
    return *mainLoop;
}

bool RunLoop::hasMain() { return mainLoop != nullptr; }

RunLoop::EventId RunLoop::schedule(Nanos at, std::function<void()> event) {
    std::lock_guard lock(mutex_);
    const EventId id = nextId_.fetch_add(1);
    order_.insert({at, id});
    events_.emplace(id, Pending{at, std::move(event)});
    return id;
}

void RunLoop::cancel(EventId id) {
    std::lock_guard lock(mutex_);
    auto it = events_.find(id);
    if (it == events_.end()) return;
    order_.erase({it->second.at, id});
    events_.erase(it);
}

void RunLoop::deliverAt(Nanos at, std::function<void()> event) {
    schedule(at, std::move(event));
    if (!device_.hasVirtualClock()) device_.wake();
}

bool RunLoop::nextEventTime(Nanos& at) const {
    std::lock_guard lock(mutex_);
    if (order_.empty()) return false;
    at = order_.begin()->at;
    return true;
}

std::size_t RunLoop::pendingCount() const {
    std::lock_guard lock(mutex_);
    return events_.size();
}

bool RunLoop::runNext(Nanos limit) {
    std::function<void()> event;
    Nanos at = 0;
    {
        std::lock_guard lock(mutex_);
        if (order_.empty() || order_.begin()->at > limit) return false;
        const Key k = *order_.begin();
        order_.erase(order_.begin());
        auto it = events_.find(k.id);
        event = std::move(it->second.fn);
        events_.erase(it);
        at = k.at;
    }
    if (device_.hasVirtualClock()) {
        if (at > device_.now()) device_.advanceTo(at);
    } else {
        if (at > device_.now()) device_.waitUntil(at);
    }
    if (event) event();
    return true;
}

void RunLoop::runUntil(Nanos t) {
    stopped_ = false;
    if (device_.hasVirtualClock()) {
        while (!stopped_ && runNext(t)) {
        }
        if (device_.now() < t) device_.advanceTo(t);
        return;
    }
    while (!stopped_ && device_.now() < t) {
        Nanos next = t;
        Nanos pending = 0;
        if (nextEventTime(pending) && pending < next) next = pending;
        if (next > device_.now()) device_.waitUntil(next);
        while (!stopped_ && runNext(device_.now())) {
        }
    }
}

void RunLoop::run() {
    stopped_ = false;
    if (device_.hasVirtualClock()) {
        Nanos at = 0;
        while (!stopped_ && nextEventTime(at)) runNext(at);
        return;
    }
    while (!stopped_) {
        Nanos at = 0;
        const Nanos deadline = nextEventTime(at) ? at : device_.now() + device::kSecond;
        if (deadline > device_.now()) device_.waitUntil(deadline);
        while (!stopped_ && runNext(device_.now())) {
        }
    }
}

}  // namespace foundation
