#include "platform/foundation/Dispatch.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/SessionSlot.h"

namespace foundation {

// Worker threads are started on demand, up to a small limit: a task that blocks (a camera starting) must not
// hold up the others, and an idle process keeps no threads at all.
class BackgroundQueue {
public:
    ~BackgroundQueue() {
        std::deque<std::function<void()>> dropped;
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
            dropped.swap(tasks_);
            unfinished_ -= dropped.size();
        }
        workAvailable_.notify_all();
        for (auto& worker : workers_) worker.join();
        // The dropped tasks (and what they captured) are released here, on the exiting thread.
    }

    void add(std::function<void()> task) {
        if (!task) return;
        {
            std::unique_lock lock(mutex_);
            if (closing_) return;
            if (inline_) {
                lock.unlock();
                task();
                return;
            }
            tasks_.push_back(std::move(task));
            ++unfinished_;
            if (idle_ < tasks_.size() && workers_.size() < maxWorkers()) workers_.emplace_back([this] { work(); });
        }
        workAvailable_.notify_one();
    }

    void runInline() {
        std::lock_guard lock(mutex_);
        inline_ = true;
    }

    void waitUntilIdle() {
        std::unique_lock lock(mutex_);
        allDone_.wait(lock, [this] { return unfinished_ == 0; });
    }

private:
    static std::size_t maxWorkers() { return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8); }

    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            workAvailable_.wait(lock, [this] { return closing_ || !tasks_.empty(); });
            --idle_;
            if (tasks_.empty()) return;  // closing
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task();
            task = nullptr;  // release what the task captured before it counts as finished
            lock.lock();
            if (--unfinished_ == 0) allDone_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable workAvailable_, allDone_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::thread> workers_;
    std::size_t idle_ = 0;        // workers waiting for a task
    std::size_t unfinished_ = 0;  // tasks queued or running
    bool closing_ = false;
    bool inline_ = false;  // tasks run in the call that hands them over
};

std::shared_ptr<BackgroundQueue> makeBackgroundQueue() { return std::make_shared<BackgroundQueue>(); }

void dispatchAsyncGlobal(std::function<void()> task) { SessionSlot<BackgroundQueue>::current().add(std::move(task)); }

void runBackgroundTasksInline() { SessionSlot<BackgroundQueue>::current().runInline(); }

void waitForBackgroundTasks() { SessionSlot<BackgroundQueue>::current().waitUntilIdle(); }

}  // namespace foundation
