#include "common/ui_thread.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "common/globals.h"

namespace tavrio {

namespace {

// Shared between the waiting worker and the task posted to the UI thread; whichever
// side finishes last frees it.
struct TPostedTask {
    enum State { Pending, Running, Done, Dropped };
    std::mutex mutex;
    std::condition_variable changed;
    State state = Pending;
    std::function<void()> task;
    std::string error;
    bool failed = false;
};

// How often a waiting worker looks at its stop flags; the UI thread notifies the
// condition when the task ends, so this only bounds the reaction to a stop request.
constexpr auto kAbortPoll = std::chrono::milliseconds(10);

// Orders a posted call after its post where the sanitizer can see it (PostToThreadOf).
std::mutex g_postMutex;

} // namespace

bool IsUIThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

bool RunOnUIThreadAndWait(const std::function<void()> &task, const std::atomic<bool> *abort)
{
    if (!task)
        return false;
    if (IsUIThread()) {
        task();
        return true;
    }
    if (AppClosing.load() || (abort && abort->load()))
        return false;

    auto posted = std::make_shared<TPostedTask>();
    posted->task = task;
    const bool queued = PostToThreadOf(QCoreApplication::instance(), [posted] {
        {
            std::lock_guard lock(posted->mutex);
            if (posted->state != TPostedTask::Pending)
                return; // the worker gave up waiting; the task must not run
            posted->state = TPostedTask::Running;
        }
        try {
            posted->task();
        } catch (const std::exception &e) {
            posted->failed = true;
            posted->error = e.what();
        } catch (...) {
            posted->failed = true;
            posted->error = "unknown error";
        }
        {
            std::lock_guard lock(posted->mutex);
            posted->state = TPostedTask::Done;
        }
        posted->changed.notify_all();
    });
    if (!queued)
        return false;

    std::unique_lock lock(posted->mutex);
    for (;;) {
        if (posted->state == TPostedTask::Done)
            break;
        if (posted->state == TPostedTask::Pending
            && (AppClosing.load() || (abort && abort->load()))) {
            posted->state = TPostedTask::Dropped;
            return false;
        }
        posted->changed.wait_for(lock, kAbortPoll);
    }
    if (posted->failed)
        throw std::runtime_error(posted->error);
    return true;
}

bool PostToThreadOf(QObject *receiver, std::function<void()> call)
{
    if (!receiver || !call)
        return false;
    std::lock_guard postLock(g_postMutex);
    return QMetaObject::invokeMethod(
        receiver,
        [call = std::move(call)] {
            {
                std::lock_guard postOrder(g_postMutex);
            }
            call();
        },
        Qt::QueuedConnection);
}

} // namespace tavrio
