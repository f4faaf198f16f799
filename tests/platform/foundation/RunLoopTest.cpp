#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Timer.h"
#include "support/SimPhone.h"

using device::fromSeconds;
using foundation::Timer;

namespace {

struct Target {
    std::vector<device::Nanos> fires;
};

TEST(RunLoop, EventsAtTheSameInstantRunInSchedulingOrder) {
    testing_support::SimPhone phone;
    std::vector<int> order;
    phone.loop().schedule(fromSeconds(1), [&] { order.push_back(1); });
    phone.loop().schedule(fromSeconds(0.5), [&] { order.push_back(0); });
    phone.loop().schedule(fromSeconds(1), [&] { order.push_back(2); });
    phone.runUntil(2);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(phone.now(), fromSeconds(2));
}

// A stream schedules each event when the one before runs, yet keeps the place it took at the start.
TEST(RunLoop, AnEventAtAReservedPlaceRunsWhereOneScheduledAtTheReservationWould) {
    testing_support::SimPhone phone;
    auto& loop = phone.loop();
    std::vector<std::string> order;
    loop.schedule(fromSeconds(1), [&] { order.push_back("before"); });
    const auto place = loop.reservePlace();
    loop.schedule(fromSeconds(1), [&] { order.push_back("after"); });
    loop.schedule(fromSeconds(0.5),
                  [&] { loop.schedule(fromSeconds(1), place, [&] { order.push_back("at the place"); }); });
    phone.runUntil(2);
    EXPECT_EQ(order, (std::vector<std::string>{"before", "at the place", "after"}));
}

TEST(Timer, FiresOnAnExactGridWithoutDrift) {
    testing_support::SimPhone phone;
    phone.runUntil(0.013);  // an arbitrary start
    auto target = std::make_shared<Target>();
    auto timer = Timer::scheduledTimer(0.04, target, [&phone, t = target.get()] { t->fires.push_back(phone.now()); });
    phone.runFor(1000.0);
    ASSERT_EQ(target->fires.size(), 25000u);
    EXPECT_EQ(target->fires.front(), fromSeconds(0.013) + fromSeconds(0.04));
    EXPECT_EQ(target->fires.back(), fromSeconds(0.013) + 25000 * fromSeconds(0.04));
    timer->invalidate();
}

// The fire times over 0.2 s of a 40 ms timer whose first callback works `work` seconds.
std::vector<device::Nanos> firesWithAFirstCallbackOf(double work) {
    testing_support::SimPhone phone;
    auto target = std::make_shared<Target>();
    auto timer = Timer::scheduledTimer(std::chrono::milliseconds(40), target, [&phone, work, t = target.get()] {
        t->fires.push_back(phone.now());
        if (t->fires.size() == 1) phone.spend(work);
    });
    phone.runFor(0.2);
    timer->invalidate();
    return target->fires;
}

// A callback that takes longer than the interval makes the next fire late; the one after is back on the
// grid. A timer re-armed from "now" (at the late fire, or after its callback) would stay behind for good.
TEST(Timer, SlowCallbackDelaysOneFireButTheGridHolds) {
    const std::vector<device::Nanos> expected{fromSeconds(0.04), fromSeconds(0.09), fromSeconds(0.12),
                                              fromSeconds(0.16), fromSeconds(0.2)};
    EXPECT_EQ(firesWithAFirstCallbackOf(0.05), expected);  // 50 ms of work in a 40 ms interval
}

// A fire late by more than an interval stands for the grid points it passed: the timer goes on at the next
// point ahead, once, instead of firing again at once for each point it missed (each turn of the loop would then
// take longer than the one before).
TEST(Timer, AFireLateByMoreThanAnIntervalSkipsThePointsItPassed) {
    const std::vector<device::Nanos> expected{fromSeconds(0.04), fromSeconds(0.14), fromSeconds(0.16),
                                              fromSeconds(0.2)};
    EXPECT_EQ(firesWithAFirstCallbackOf(0.1), expected);  // 100 ms of work in a 40 ms interval
}

// A screen keeps its running timer and the timer holds the screen: a session that ends must still free both.
TEST(Timer, RunLoopShutdownInvalidatesItsTimersAndFreesTheirTargets) {
    struct Screen {
        std::shared_ptr<Timer> timer;
    };
    std::weak_ptr<Screen> watch;
    std::shared_ptr<Timer> timer;
    {
        testing_support::SimPhone phone;
        auto screen = std::make_shared<Screen>();
        screen->timer = timer = Timer::scheduledTimer(0.04, screen, [] {});
        watch = screen;
        phone.runFor(0.1);
    }
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(timer->isValid());
    timer->invalidate();  // harmless once its loop is gone
}

TEST(Timer, InvalidateFromInsideItsCallbackStopsItAndReleasesTheTarget) {
    testing_support::SimPhone phone;
    auto target = std::make_shared<Target>();
    std::weak_ptr<Target> watch = target;
    std::shared_ptr<Timer> timer;
    timer = Timer::scheduledTimer(0.04, target, [&, t = target.get()] {
        t->fires.push_back(phone.now());
        if (t->fires.size() == 3) timer->invalidate();
    });
    Target* raw = target.get();
    target.reset();
    EXPECT_FALSE(watch.expired()) << "a scheduled timer holds its target";
    phone.runFor(1.0);
    EXPECT_TRUE(watch.expired()) << "an invalidated timer lets its target go";
    EXPECT_FALSE(timer->isValid());
    (void)raw;
}

TEST(Timer, InvalidatedTimerNeverFiresAgain) {
    testing_support::SimPhone phone;
    int fires = 0;
    auto timer = Timer::scheduledTimer(0.04, nullptr, [&] { ++fires; });
    phone.runFor(0.1);
    timer->invalidate();
    phone.runFor(1.0);
    EXPECT_EQ(fires, 2);
    EXPECT_EQ(phone.loop().pendingCount(), 0u);
}

TEST(DelayedCall, RunsOnceAfterTheDelayAndHoldsItsReceiverUntilThen) {
    testing_support::SimPhone phone;
    auto receiver = std::make_shared<Target>();
    std::weak_ptr<Target> watch = receiver;
    foundation::performAfterDelay(receiver, 0.5, [&phone, r = receiver.get()] { r->fires.push_back(phone.now()); });
    Target* raw = receiver.get();
    receiver.reset();
    phone.runFor(0.4999);
    ASSERT_FALSE(watch.expired());
    EXPECT_TRUE(raw->fires.empty());
    auto keep = watch.lock();
    phone.runFor(1.0);
    EXPECT_EQ(keep->fires, (std::vector<device::Nanos>{fromSeconds(0.5)}));
}

}  // namespace

namespace {

// At real speed the loop waits for each event instead of jumping to it, and a delivery from another thread
// wakes it at once.
TEST(RealTimeRunLoop, WaitsForItsEventsAndWakesForDeliveriesFromOtherThreads) {
    sim::SimDevice::Options options;
    options.realTime = true;
    testing_support::SimPhone phone(options);
    int fires = 0;
    auto timer = Timer::scheduledTimer(0.04, nullptr, [&] { ++fires; });
    const auto start = phone.now();
    phone.runFor(0.2);
    EXPECT_GE(phone.now() - start, fromSeconds(0.2));
    EXPECT_EQ(fires, 5);
    timer->invalidate();

    bool delivered = false;
    std::thread sender([&] {
        phone.loop().deliverAt(0, [&] {
            delivered = true;
            phone.loop().stop();
        });
    });
    const auto before = phone.now();
    phone.runFor(30.0);  // ends when the delivered event stops the loop
    sender.join();
    EXPECT_TRUE(delivered);
    EXPECT_LT(phone.now() - before, fromSeconds(10.0));

    // Input from another thread wakes the waiting loop too and reaches the input handler.
    std::vector<std::string> keys;
    phone.loop().setInputHandler([&](const device::InputEvent& e) {
        keys.push_back(std::get<device::Key>(e).name);
        phone.loop().stop();
    });
    std::thread typist([&] { phone.loop().deliverInput(device::Key{"return"}); });
    const auto waitFrom = phone.now();
    phone.runFor(30.0);
    typist.join();
    EXPECT_EQ(keys, std::vector<std::string>{"return"});
    EXPECT_LT(phone.now() - waitFrom, fromSeconds(10.0));
}

}  // namespace
