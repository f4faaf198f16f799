#pragma once
// The shared background queue: a few worker threads that run tasks handed over from the main thread.
//
// The queue is concurrent: tasks may run at the same time, on any of its threads, in no promised order.
// A task shares with the main thread only what it captures; the caller owns that contract.
// The queue belongs to the session: when it ends, tasks already running finish and tasks not yet started
// are dropped.

#include <functional>
#include <memory>

namespace foundation {

class BackgroundQueue;
// A new queue with no threads yet, for the session to own.
std::shared_ptr<BackgroundQueue> makeBackgroundQueue();

// Runs `task` once on a thread of the shared background queue and returns at once, without waiting for it.
void dispatchAsyncGlobal(std::function<void()> task);

// From now until the session ends, a task handed over runs at once on the thread that hands it over, before
// dispatchAsyncGlobal returns, and no thread is started. For the simulated phone on the virtual clock, which
// waits for the background work before time moves anyway: starting a thread and waiting for it to be scheduled
// costs a short run milliseconds on a busy machine.
void runBackgroundTasksInline();

// Blocks until every task handed over so far (and every task those tasks handed over) has finished. For tests
// and the simulated phone, so a run on the virtual clock sees the background work done at a known point.
// Call it from the main thread only, never from a task.
void waitForBackgroundTasks();

}  // namespace foundation
