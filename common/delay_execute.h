#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <QString>

#include "common/records.h"
#include "common/thread_queue.h"
#include "common/worker_thread.h"

namespace tavrio {

// A delayed action as the queue carries it: the record, the name its log lines give it,
// and how often it has failed.
struct TDelayedAction : TExecuteRec {
    QString Name;
    int Failures = 0;
};

// The actions queued for the delayed-action thread. A push also wakes the thread, which
// sleeps while it has nothing to wait for.
class TDelayQueue final : public TThreadQueue<TDelayedAction> {
public:
    void PushAndWake(std::unique_ptr<TDelayedAction> item);
    // Called after each push; cleared (empty) by the thread's owner before the thread
    // goes. Any thread.
    void SetWaker(std::function<void()> waker);

private:
    std::mutex m_wakerMutex;
    std::function<void()> m_waker; // guarded by m_wakerMutex
};

// The queue of the running TDelayExecute, or empty while none exists. Any thread.
std::shared_ptr<TDelayQueue> DelayExecuteQueue();

// Queues an action to run on the UI thread once CorrectedNow has passed now + delayMs.
// `index` above 0 lets the producer withdraw it later (TDelayExecute::DeleteIndex);
// `name` names it in the log when it keeps failing. Returns false (and drops the action)
// when no TDelayExecute exists. Any thread.
bool QueueDelayedAction(qint64 delayMs, TExecuteProc proc, const QString &message, int index = 0,
    const QString &name = QString());

// Runs queued actions on the UI thread when their time has come on the corrected clock,
// looking every kRoundInterval while any waits; with none, the thread sleeps until one
// is queued. An action that throws ends its round; its first failure is logged, and it is tried
// again after a back-off (kFirstRetryMs, doubling up to kLongestRetryMs) until it has
// failed kMaxTries times, when it is dropped with one log line naming it.
// Created stopped; the owner calls Start. Destruction stops and joins the thread and
// frees every pending action without running it.
class TDelayExecute final {
public:
    static constexpr int kFirstRetryMs = 50;
    static constexpr int kLongestRetryMs = 5000;
    static constexpr int kMaxTries = 8;

    TDelayExecute();
    ~TDelayExecute();
    TDelayExecute(const TDelayExecute &) = delete;
    TDelayExecute &operator=(const TDelayExecute &) = delete;

    void Start();
    void Stop();

    // One round of the thread loop without its sleep: take over the queue, run what is
    // due (newest taken over first), then apply a withdrawal. Called by the thread;
    // tests call it directly on the UI thread with a manual clock.
    void RunRound();

    // Removes the waiting record with this index that was taken over last. Thread only.
    void DeleteItem(int index);

    // Records taken over and not yet run. Thread only (or while stopped).
    int WaitingCount() const { return static_cast<int>(FInnerList.size()); }

    // Withdrawal request: set by a producer (normally the UI thread), cleared by the
    // thread after one round. Two requests within one round leave only the later.
    std::atomic<int> DeleteIndex{0};

private:
    void Execute();
    // The action at `position` of FInnerList threw `error`: retried later or dropped.
    void Failed(size_t position, const QString &error);

    std::shared_ptr<TDelayQueue> m_queue;
    std::vector<std::unique_ptr<TDelayedAction>> FInnerList;
    // Last: the thread ends before the members it uses go.
    TWorkerThread m_worker;
};

} // namespace tavrio
