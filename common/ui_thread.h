#pragma once

#include <atomic>
#include <functional>

class QObject;

namespace tavrio {

// True on the thread that runs the application's event loop (or when no application
// object exists, so that plain tools and early start-up run tasks directly).
bool IsUIThread();

// Runs the task on the UI thread and waits for it to finish; on the UI thread itself
// the task runs at once. Returns false without running the task when AppClosing is set
// or `abort` is set before the UI thread has picked the task up; in that case the
// task is dropped and never runs later. Once the UI thread has started the task the
// call waits for its end, because the UI thread is then busy with it and cannot be
// joining the caller. An exception thrown by the task is caught on the UI thread and
// thrown again here as std::runtime_error with the same message.
//
// A worker that the UI thread may join must pass its own stop flag as `abort`: the
// owner sets it before joining, which releases the wait instead of deadlocking.
bool RunOnUIThreadAndWait(
    const std::function<void()> &task, const std::atomic<bool> *abort = nullptr);

// Queues the call to run on the receiver's thread, from any thread; dropped unrun if the
// receiver is destroyed first. False when it could not be queued. Qt's event queue
// orders the post before the call, but under Qt's own locks, which the thread sanitizer
// cannot see (Qt is not built with it): it would report whatever the poster prepared
// for the call (its captures, the results it hands over) as written and read
// unordered. So the poster also holds a lock of ours while it posts, and the call takes
// it before it starts.
bool PostToThreadOf(QObject *receiver, std::function<void()> call);

} // namespace tavrio
