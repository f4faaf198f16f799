#include "platform/foundation/RunLoop.h"

#include <stdexcept>

#include "platform/foundation/Timer.h"

namespace foundation {
namespace {
RunLoop* mainLoop = nullptr;
}

RunLoop::RunLoop(device::Device& device, std::unique_ptr<device::Clock> clock)
    : device_(device), clock_(std::move(clock)) {
    if (!clock_) throw std::logic_error("a run loop needs a clock");
    if (mainLoop) throw std::logic_error("a main run loop already exists");
    mainLoop = this;
    device_.attach(this);
}

RunLoop::~RunLoop() {
    shutdown();
    device_.attach(nullptr);
    if (mainLoop == this) mainLoop = nullptr;
}

RunLoop& RunLoop::main() {  // NOLINT(bugprone-exception-escape): not the program's main
    if (!mainLoop) throw std::logic_error("no main run loop: create one before scheduling work");
    return *mainLoop;
}

bool RunLoop::hasMain() { return mainLoop != nullptr; }

RunLoop::EventId RunLoop::schedule(Nanos at, std::function<void()> event) { return schedule(at, 0, std::move(event)); }

RunLoop::EventId RunLoop::schedule(Nanos at, EventId place, std::function<void()> event) {
    std::lock_guard lock(mutex_);
    const EventId id = nextId_.fetch_add(1);
    const Key key{at, place ? place : id, id};
    order_.insert(key);
    events_.emplace(id, Pending{key, std::move(event)});
    return id;
}

void RunLoop::cancel(EventId id) {
    std::function<void()> dropped;  // released outside the lock: it may hold what cancels more
    std::lock_guard lock(mutex_);
    auto it = events_.find(id);
    if (it == events_.end()) return;
    order_.erase(it->second.key);
    dropped = std::move(it->second.fn);
    events_.erase(it);
}

void RunLoop::deliverAt(Nanos at, std::function<void()> event) {
    schedule(at, std::move(event));
    clock_->wake();
}

void RunLoop::deliverAt(Nanos at, std::uint64_t place, std::function<void()> event) {
    schedule(at, place, std::move(event));
    clock_->wake();
}

void RunLoop::deliverInput(device::InputEvent event) {
    // Input is due at once: after what is already due now, before anything later.
    schedule(clock_->now(), [this, event = std::move(event)] {
        if (inputHandler_) inputHandler_(event);
    });
    clock_->wake();
}

void RunLoop::stop() {
    stopped_ = true;
    clock_->wake();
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

void RunLoop::adoptTimer(std::weak_ptr<Timer> timer) {
    // Forget the timers that are gone now and then, so a long run does not collect them.
    if (timers_.size() >= 64 && timers_.size() == timers_.capacity())
        std::erase_if(timers_, [](const std::weak_ptr<Timer>& t) { return t.expired(); });
    timers_.push_back(std::move(timer));
}

void RunLoop::shutdown() {
    // A timer and its target may hold each other (a screen keeps its running timer): invalidating
    // breaks that, then the events and what they hold go.
    auto timers = std::move(timers_);
    timers_.clear();
    for (auto& weak : timers)
        if (auto timer = weak.lock()) timer->invalidate();
    std::unordered_map<EventId, Pending> dropped;
    {
        std::lock_guard lock(mutex_);
        order_.clear();
        dropped.swap(events_);
    }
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
    if (at > clock_->now()) clock_->waitUntil(at);
    if (event) event();
    return true;
}

void RunLoop::runDue() {
    // On a real clock a turn runs only what was due when it began: a timer whose work takes longer than its
    // interval is due again at once, and would otherwise keep the turn going so that the clock's wait, where
    // a window's input is taken, never came round.
    const bool real = !clock_->isVirtual();
    const Nanos began = clock_->now();
    std::size_t ran = 0;
    while (!stopped_ && runNext(real ? began : clock_->now())) ++ran;
    if (ran && turnObserver_) turnObserver_(ran);
}

void RunLoop::runUntil(Nanos t) {
    stopped_ = false;
    if (clock_->isVirtual()) {
        Nanos at = 0;
        while (!stopped_ && nextEventTime(at) && at <= t) {
            if (at > clock_->now()) clock_->waitUntil(at);
            runDue();
        }
        if (!stopped_ && clock_->now() < t) clock_->waitUntil(t);
        return;
    }
    while (!stopped_ && clock_->now() < t) {
        Nanos next = t;
        Nanos pending = 0;
        if (nextEventTime(pending) && pending < next) next = pending;
        // Even when the next event is overdue: the wait takes the input that is waiting, then returns.
        clock_->waitUntil(next);
        runDue();
    }
}

void RunLoop::run() {
    stopped_ = false;
    if (clock_->isVirtual()) {
        Nanos at = 0;
        while (!stopped_ && nextEventTime(at)) {
            if (at > clock_->now()) clock_->waitUntil(at);
            runDue();
        }
        return;
    }
    while (!stopped_) {
        Nanos at = 0;
        const Nanos deadline = nextEventTime(at) ? at : clock_->now() + device::kSecond;
        clock_->waitUntil(deadline);  // overdue: takes the input that is waiting and returns
        runDue();
    }
}

}  // namespace foundation
