// The shared background queue: tasks run once, off the main thread, side by side, and can be waited for.
#include "platform/foundation/Dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/SimPhone.h"

namespace {

// The queue belongs to a session.
class DispatchTest : public ::testing::Test {
protected:
    testing_support::SimPhone phone_;
};

TEST_F(DispatchTest, EveryTaskRunsOnceOffTheMainThreadAndWaitingCoversNestedTasks) {
    const auto mainThread = std::this_thread::get_id();
    std::atomic<int> runs{0}, onMain{0}, nestedRuns{0};
    constexpr int kTasks = 200;
    for (int i = 0; i < kTasks; ++i)
        foundation::dispatchAsyncGlobal([&, mainThread] {
            ++runs;
            if (std::this_thread::get_id() == mainThread) ++onMain;
            foundation::dispatchAsyncGlobal([&] {
                std::this_thread::sleep_for(std::chrono::microseconds(50));
                ++nestedRuns;
            });
        });
    foundation::waitForBackgroundTasks();
    EXPECT_EQ(runs, kTasks);
    EXPECT_EQ(nestedRuns, kTasks);
    EXPECT_EQ(onMain, 0);
}

TEST_F(DispatchTest, InlineTasksRunAtOnceOnTheCallingThreadAndSoDoTheTasksTheyHandOver) {
    foundation::runBackgroundTasksInline();
    const auto mainThread = std::this_thread::get_id();
    std::vector<std::string> steps;
    foundation::dispatchAsyncGlobal([&] {
        steps.emplace_back(std::this_thread::get_id() == mainThread ? "task on main" : "task elsewhere");
        foundation::dispatchAsyncGlobal([&] { steps.emplace_back("nested"); });
        steps.emplace_back("task end");
    });
    steps.emplace_back("handed over");
    EXPECT_EQ(steps, (std::vector<std::string>{"task on main", "nested", "task end", "handed over"}));
}

TEST_F(DispatchTest, ABlockedTaskDoesNotHoldUpTheNextOne) {
    // The first task waits for the second: on a serial queue it would time out.
    std::mutex mutex;
    std::condition_variable signalled;
    bool second = false, firstSawSecond = false;
    foundation::dispatchAsyncGlobal([&] {
        std::unique_lock lock(mutex);
        firstSawSecond = signalled.wait_for(lock, std::chrono::seconds(10), [&] { return second; });
    });
    foundation::dispatchAsyncGlobal([&] {
        {
            std::lock_guard lock(mutex);
            second = true;
        }
        signalled.notify_all();
    });
    foundation::waitForBackgroundTasks();
    EXPECT_TRUE(firstSawSecond);
}

TEST_F(DispatchTest, WhatATaskCapturedIsReleasedBeforeWaitingEnds) {
    // Releasing takes a while, so a queue that counts the task finished before releasing it is caught.
    std::atomic<bool> released{false};
    std::shared_ptr<int> held(new int(7), [&released](int* p) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        delete p;
        released = true;
    });
    foundation::dispatchAsyncGlobal([held = std::move(held)] { EXPECT_EQ(*held, 7); });
    foundation::waitForBackgroundTasks();
    EXPECT_TRUE(released);
}

}  // namespace
