// The background queue of the browser build. A page has one thread (threads would need cross-origin
// isolation, which a plain static host cannot give), and the one task handed over, starting the camera,
// only asks the browser and returns: tasks run on the browser's event loop soon after they are handed over,
// never inside the call that handed them over (unless the session runs them inline).
#include "platform/foundation/Dispatch.h"

#include <emscripten.h>

#include <deque>

#include "platform/foundation/SessionSlot.h"

namespace foundation {

class BackgroundQueue {
public:
    BackgroundQueue() { live_ = this; }
    ~BackgroundQueue() {
        if (live_ == this) live_ = nullptr;
    }

    void add(std::function<void()> task) {
        if (!task) return;
        if (inline_) {
            task();
            return;
        }
        tasks_.push_back(std::move(task));
        if (!scheduled_) {
            scheduled_ = true;
            emscripten_async_call(&BackgroundQueue::runSoon, this, 0);
        }
    }

    void runInline() { inline_ = true; }

    void runAll() {
        scheduled_ = false;
        while (!tasks_.empty()) {
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            task();
        }
    }

private:
    // A call still due after its queue went does nothing.
    static void runSoon(void* queue) {
        if (live_ == queue) live_->runAll();
    }

    std::deque<std::function<void()>> tasks_;
    bool scheduled_ = false;
    bool inline_ = false;  // tasks run in the call that hands them over
    static inline BackgroundQueue* live_ = nullptr;
};

std::shared_ptr<BackgroundQueue> makeBackgroundQueue() { return std::make_shared<BackgroundQueue>(); }

void dispatchAsyncGlobal(std::function<void()> task) { SessionSlot<BackgroundQueue>::current().add(std::move(task)); }

void runBackgroundTasksInline() { SessionSlot<BackgroundQueue>::current().runInline(); }

// Nothing runs beside the main thread: what is handed over and not yet run runs now.
void waitForBackgroundTasks() { SessionSlot<BackgroundQueue>::current().runAll(); }

}  // namespace foundation
