#include "common/delay_execute.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "common/date_time.h"
#include "common/globals.h"
#include "common/log.h"
#include "common/ui_thread.h"

namespace tavrio {

namespace {

std::atomic<std::shared_ptr<TDelayQueue>> g_delayQueue;

constexpr auto kRoundInterval = std::chrono::milliseconds(50);
// With nothing waiting the thread sleeps until an action is queued; this only bounds
// the sleep.
constexpr auto kIdleWait = std::chrono::milliseconds(60000);

} // namespace

void TDelayQueue::PushAndWake(std::unique_ptr<TDelayedAction> item)
{
    if (!item)
        return;
    Push(std::move(item));
    std::lock_guard lock(m_wakerMutex);
    if (m_waker)
        m_waker();
}

void TDelayQueue::SetWaker(std::function<void()> waker)
{
    std::lock_guard lock(m_wakerMutex);
    m_waker = std::move(waker);
}

std::shared_ptr<TDelayQueue> DelayExecuteQueue()
{
    return g_delayQueue.load();
}

bool QueueDelayedAction(
    qint64 delayMs, TExecuteProc proc, const QString &message, int index, const QString &name)
{
    std::shared_ptr<TDelayQueue> queue = g_delayQueue.load();
    if (!queue || !proc)
        return false;
    auto rec = std::make_unique<TDelayedAction>();
    rec->Name = name;
    rec->FExecuteDateTime = IncMilliSecond(CorrectedNow(), delayMs);
    rec->ExecuteProc = std::move(proc);
    rec->AMessage = message;
    rec->Index = index;
    queue->PushAndWake(std::move(rec));
    return true;
}

TDelayExecute::TDelayExecute()
    : m_queue(std::make_shared<TDelayQueue>())
{
    m_queue->SetWaker([this] { m_worker.Wake(); });
    g_delayQueue.store(m_queue);
}

TDelayExecute::~TDelayExecute()
{
    // A producer still holding the queue must not wake a thread that is gone.
    m_queue->SetWaker({});
    Stop();
    std::shared_ptr<TDelayQueue> expected = m_queue;
    g_delayQueue.compare_exchange_strong(expected, nullptr);
    // Pending actions are dropped unrun; a producer still holding the queue only
    // keeps it alive, its records go with the last reference.
    FInnerList.clear();
    m_queue->Clear();
}

void TDelayExecute::Start()
{
    m_worker.Start([this] { Execute(); });
}

void TDelayExecute::Stop()
{
    m_worker.Stop();
}

void TDelayExecute::DeleteItem(int index)
{
    for (auto it = FInnerList.rbegin(); it != FInnerList.rend(); ++it) {
        if ((*it)->Index == index) {
            FInnerList.erase(std::next(it).base());
            return;
        }
    }
}

void TDelayExecute::RunRound()
{
    try {
        while (std::unique_ptr<TDelayedAction> rec = PopItem(m_queue.get()))
            FInnerList.push_back(std::move(rec));

        for (auto i = static_cast<qsizetype>(FInnerList.size()) - 1; i >= 0; --i) {
            if (m_worker.Stopping() || AppClosing.load())
                return;
            const auto position = static_cast<size_t>(i);
            TExecuteRec &rec = *FInnerList[position];
            if (!(rec.FExecuteDateTime < CorrectedNow()))
                continue;
            try {
                // Not run (closing or stopping): the record stays and is freed unrun.
                if (!RunOnUIThreadAndWait(
                        [&rec] { rec.ExecuteProc(rec.AMessage); }, &m_worker.StopFlag()))
                    return;
            } catch (const std::exception &e) {
                Failed(position, QString::fromUtf8(e.what()));
                return;
            } catch (...) {
                Failed(position, QStringLiteral("unknown error"));
                return;
            }
            FInnerList.erase(FInnerList.begin() + i);
        }

        const int index = DeleteIndex.load();
        if (index > 0) {
            DeleteItem(index);
            // A request made while this one was served stays for the next round.
            int expected = index;
            DeleteIndex.compare_exchange_strong(expected, 0);
        }
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TDelayExecute.Execute"), QString::fromUtf8(e.what()));
    } catch (...) {
        AddErrorLog(QStringLiteral("TDelayExecute.Execute"), QStringLiteral("unknown error"));
    }
}

void TDelayExecute::Failed(size_t position, const QString &error)
{
    TDelayedAction &rec = *FInnerList[position];
    ++rec.Failures;
    if (rec.Failures >= kMaxTries) {
        QString name = rec.Name;
        if (name.isEmpty()) {
            name = QStringLiteral("index %1").arg(rec.Index);
            if (!rec.AMessage.isEmpty())
                name += QStringLiteral(", message \"%1\"").arg(rec.AMessage.left(80));
        }
        AddErrorLog(QStringLiteral("TDelayExecute.Execute"),
            QStringLiteral("action (%1) dropped after %2 failed tries, last: %3")
                .arg(name)
                .arg(rec.Failures)
                .arg(error));
        FInnerList.erase(FInnerList.begin() + static_cast<qsizetype>(position));
        return;
    }
    // Retries are quiet: an action failing every 50 ms wrote a line each time.
    if (rec.Failures == 1)
        AddErrorLog(QStringLiteral("TDelayExecute.Execute"), error);
    const qint64 backOff = std::min<qint64>(
        static_cast<qint64>(kFirstRetryMs) << (rec.Failures - 1), kLongestRetryMs);
    rec.FExecuteDateTime = IncMilliSecond(CorrectedNow(), backOff);
}

// Runs on the delayed-action thread.
void TDelayExecute::Execute()
{
    while (!m_worker.Stopping() && !AppClosing.load()) {
        RunRound();
        // A wake from a push between the look and the sleep is kept for the sleep.
        const bool waiting = !FInnerList.empty() || m_queue->Count() > 0;
        m_worker.WaitFor(waiting ? kRoundInterval : kIdleWait);
    }
}

} // namespace tavrio
