/*
 * Exercises delayed actions and the helpers that carry work from other threads to the UI thread.
 * The delay tests mostly skip the worker thread: they queue actions, move a manual clock and call
 * RunRound themselves, so due times and retries are exact and need no real waiting. One test
 * starts the real thread to see where actions run. The UI thread tests use real workers, and the
 * test body must pump events for a waiting worker to get its answer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QObject>
#include <QStringList>
#include <QThread>

#include "common/delay_execute.h"
#include "common/globals.h"
#include "common/ui_thread.h"
#include "test_support.h"

namespace tavrio {
namespace {

// An arbitrary but fixed starting moment, so no result depends on when the tests run.
const TDateTime kStart = EncodeDateTime(2024, 5, 1, 12, 0, 0);

// Puts a manual clock under each test and gives it its own program folder, so log lines can be
// counted exactly. A TDelayExecute made in a test body is destroyed before the fixture, so actions
// from Recorder can hold a plain pointer to it.
class DelayExecuteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseManualClock(kStart);
        // A global shared with other tests. It is reset so that an offset left by one of them
        // cannot shift the due times here.
        TimeOffset = 0.0;
    }
    void TearDown() override { UseSystemClock(); }

    // Records which actions ran, in order.
    TExecuteProc Recorder()
    {
        return [this](const QString &message) { m_ran << message; };
    }

    QStringList m_ran;
    test::TScopedAppFolder m_folder;
};

// An action is due only strictly after its time. 1000 ms queued and 1.0 s passed is a tie, so the
// first round leaves it waiting; one more millisecond lets it run.
TEST_F(DelayExecuteTest, ActionDueExactlyNowWaitsForTheNextRound)
{
    TDelayExecute delay;
    ASSERT_TRUE(QueueDelayedAction(1000, Recorder(), QStringLiteral("due")));
    AdvanceManualClock(1.0);
    delay.RunRound();
    EXPECT_TRUE(m_ran.isEmpty());
    AdvanceManualClock(0.001);
    delay.RunRound();
    EXPECT_EQ(m_ran, QStringList{QStringLiteral("due")});
    EXPECT_EQ(delay.WaitingCount(), 0);
}

// Three actions share the delay 0, and the one of 5000 ms queued between them must neither run nor
// disturb their reversed order.
TEST_F(DelayExecuteTest, ActionsDueTogetherRunNewestFirst)
{
    TDelayExecute delay;
    QueueDelayedAction(0, Recorder(), QStringLiteral("first"));
    QueueDelayedAction(0, Recorder(), QStringLiteral("second"));
    QueueDelayedAction(5000, Recorder(), QStringLiteral("later"));
    QueueDelayedAction(0, Recorder(), QStringLiteral("third"));
    AdvanceManualClock(0.001);
    delay.RunRound();
    EXPECT_EQ(m_ran,
        (QStringList{QStringLiteral("third"), QStringLiteral("second"), QStringLiteral("first")}));
    EXPECT_EQ(delay.WaitingCount(), 1);
}

TEST_F(DelayExecuteTest, WithdrawalRemovesOnlyTheRecordTakenOverLast)
{
    TDelayExecute delay;
    QueueDelayedAction(30000, Recorder(), QStringLiteral("older"), 42);
    QueueDelayedAction(30000, Recorder(), QStringLiteral("newer"), 42);
    QueueDelayedAction(30000, Recorder(), QStringLiteral("other"), 7);
    // This round takes the three queued records over, since a withdrawal looks among the records
    // already taken over.
    delay.RunRound();
    // Index 42 fits both "older" and "newer". One request removes a single record, the last one
    // taken over, so "newer" goes and "older" still runs below.
    delay.DeleteIndex = 42;
    delay.RunRound();
    EXPECT_EQ(delay.DeleteIndex.load(), 0);
    delay.DeleteIndex = 999; // matches nothing: simply cleared
    delay.RunRound();
    EXPECT_EQ(delay.DeleteIndex.load(), 0);
    // 31 s is past the 30000 ms of both remaining records, which then run newest first: "other"
    // before "older".
    AdvanceManualClock(31);
    delay.RunRound();
    EXPECT_EQ(m_ran, (QStringList{QStringLiteral("other"), QStringLiteral("older")}));
}

TEST_F(DelayExecuteTest, FailingActionIsLoggedAndTriedAgain)
{
    TDelayExecute delay;
    int attempts = 0;
    QueueDelayedAction(
        0,
        [&](const QString &) {
            if (++attempts == 1)
                throw std::runtime_error("picture missing");
        },
        QString());
    AdvanceManualClock(0.001);
    delay.RunRound();
    // The failed action is kept for another try instead of being lost with its exception.
    EXPECT_EQ(delay.WaitingCount(), 1);
    EXPECT_TRUE(m_folder.LogText(QStringLiteral("TavrioError.log"))
                    .contains(QStringLiteral("TDelayExecute.Execute:picture missing")));
    delay.RunRound(); // not before its back-off
    EXPECT_EQ(attempts, 1);
    // 51 ms, because the first back-off is 50 ms and the action is due only strictly after it.
    AdvanceManualClock(0.051);
    delay.RunRound();
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(delay.WaitingCount(), 0);
}

// An action that always fails is tried again after 50, 100, 200 ... ms and dropped after
// its last try: one line for the first failure, one naming the action when it is dropped,
// none for the retries in between. Others keep running meanwhile.
TEST_F(DelayExecuteTest, FailingActionBacksOffAndIsDroppedAfterItsTries)
{
    TDelayExecute delay;
    // Holds the clock reading of each try, from which the gaps between tries are measured below.
    std::vector<TDateTime> tries;
    QueueDelayedAction(
        0,
        [&](const QString &) {
            tries.push_back(CorrectedNow());
            throw std::runtime_error("camera page gone");
        },
        QStringLiteral("VolCam"), 7, QStringLiteral("camera list step"));
    // This action has no description, so its drop message must fall back on the index 3 and the
    // message text.
    QueueDelayedAction(
        0, [](const QString &) { throw std::runtime_error("no name"); }, QStringLiteral("msg"), 3);
    // Due at 2 s, while the failing actions are still being retried, so it shows that they do not
    // block the others.
    QueueDelayedAction(2000, Recorder(), QStringLiteral("meanwhile"));
    // Rounds every 5 ms of the manual clock for a minute.
    for (int round = 0; round < 12000 && (delay.WaitingCount() > 0 || round == 0); ++round) {
        // 12000 steps of 5 ms make 60 s, an upper bound that ends the loop even if an action were
        // never dropped. The round == 0 clause lets the loop begin although nothing may count as
        // waiting before the first round has taken the queue over.
        AdvanceManualClock(0.005);
        delay.RunRound();
    }
    EXPECT_EQ(delay.WaitingCount(), 0);
    EXPECT_EQ(m_ran, QStringList{QStringLiteral("meanwhile")});
    ASSERT_EQ(tries.size(), static_cast<size_t>(TDelayExecute::kMaxTries));
    for (size_t i = 1; i < tries.size(); ++i) {
        // The wait doubles with each failure up to a ceiling. With a first wait of 50 ms, i = 1
        // gives 50 << 0 = 50, i = 2 gives 100 and i = 3 gives 200. The cast to qint64 comes before
        // the shift, so the shift is done in 64 bits.
        const qint64 backOff = std::min<qint64>(
            qint64{TDelayExecute::kFirstRetryMs} << (i - 1), TDelayExecute::kLongestRetryMs);
        const qint64 gap = MilliSecondsBetween(tries[i - 1], tries[i]);
        // Due strictly after the back-off, run in the first round after that; a round
        // that ended on another failure may put it one round later.
        EXPECT_GE(gap, backOff) << i;
        // The 10 ms of slack are two rounds of 5 ms.
        EXPECT_LE(gap, backOff + 10) << i;
    }

    const QStringList lines
        = m_folder.LogText(QStringLiteral("TavrioError.log")).split(u'\n', Qt::SkipEmptyParts);
    // Two failing actions with two lines each, the first failure and the drop. A logged retry
    // would raise the count.
    ASSERT_EQ(lines.size(), 4) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("TDelayExecute.Execute:camera page gone")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("TDelayExecute.Execute:no name")).size(), 1);
    EXPECT_EQ(lines
                  .filter(QStringLiteral("TDelayExecute.Execute:action (camera list step) "
                                         "dropped after 8 failed tries, last: camera page gone"))
                  .size(),
        1);
    EXPECT_EQ(lines
                  .filter(QStringLiteral("TDelayExecute.Execute:action (index 3, message "
                                         "\"msg\") dropped after 8 failed tries, last: no name"))
                  .size(),
        1);
}

TEST_F(DelayExecuteTest, PendingActionsAreFreedUnrunAtDestruction)
{
    // The actions hold copies of this pointer, so its use count tells how many of them still exist
    // and its value how many ran.
    auto owned = std::make_shared<int>(0);
    {
        TDelayExecute delay;
        QueueDelayedAction(
            0, [owned](const QString &) { ++*owned; }, QString()); // still queued
        QueueDelayedAction(
            60000, [owned](const QString &) { ++*owned; }, QString());
        delay.RunRound(); // takes both over; neither is due
        QueueDelayedAction(
            0, [owned](const QString &) { ++*owned; }, QString());
        // The test's own pointer plus three actions: two taken over by the round and one still in
        // the queue. Both places have to be emptied by the destructor for the count to fall back
        // to 1.
        EXPECT_EQ(owned.use_count(), 4);
    }
    EXPECT_EQ(*owned, 0);
    EXPECT_EQ(owned.use_count(), 1);
    EXPECT_FALSE(QueueDelayedAction(0, Recorder(), QString())); // no queue any more
}

TEST_F(DelayExecuteTest, ThreadRunsActionsOnTheUIThread)
{
    TDelayExecute delay;
    delay.Start();
    QThread *ranOn = nullptr;
    QueueDelayedAction(
        0, [&](const QString &) { ranOn = QThread::currentThread(); }, QString());
    // The clock stands still unless moved, so without this step the action would never be due,
    // however long the thread ran.
    AdvanceManualClock(0.001);
    // The action runs on this thread, which therefore has to process events while it waits. That
    // is also why ranOn needs no lock.
    ASSERT_TRUE(test::PumpUntil([&] { return ranOn != nullptr; }));
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    // Ends the thread while ranOn still exists. It was declared after delay and so would be
    // destroyed before it.
    delay.Stop();
}

TEST(UIThreadTest, WorkerWaitsForTheTaskAndGetsItsError)
{
    std::atomic<int> stage{0};
    bool ranOnUi = false;
    std::string error;
    std::thread worker([&] {
        RunOnUIThreadAndWait([&] { ranOnUi = IsUIThread(); });
        stage = 1;
        try {
            RunOnUIThreadAndWait([] { throw std::runtime_error("bad label"); });
        } catch (const std::runtime_error &e) {
            error = e.what();
        }
        stage = 2;
    });
    // Pumping has to come before the join. Both calls of the worker wait for this thread, so
    // joining first would leave the two waiting for each other.
    ASSERT_TRUE(test::PumpUntil([&] { return stage.load() == 2; }));
    worker.join();
    EXPECT_TRUE(ranOnUi);
    // The exception was thrown on the UI thread and caught on the worker, with its text intact.
    EXPECT_EQ(error, "bad label");
}

TEST(UIThreadTest, RefusesOnceClosingAndAbandonsAWaitOnAbort)
{
    std::atomic<bool> abort{false};
    std::atomic<bool> returned{false};
    // Starts as true so that the false expected below must have been written by the call.
    std::atomic<bool> result{true};
    bool ran = false;
    // The UI thread does not pump here, as when it is busy joining the worker.
    std::thread worker([&] {
        result = RunOnUIThreadAndWait([&] { ran = true; }, &abort);
        returned = true;
    });
    // Gives the worker time to post its task and begin waiting, so that the abort normally meets a
    // wait already under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    abort = true;
    worker.join(); // would hang forever if the helper kept waiting
    EXPECT_TRUE(returned.load());
    EXPECT_FALSE(result.load());
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran); // the dropped task never runs later

    // Set before the thread starts, so the call is refused from the outset. No abort flag is
    // passed and nothing is pumped, so the join returns only if the helper does not wait at all.
    AppClosing = true;
    std::thread closing([&] { result = RunOnUIThreadAndWait([&] { ran = true; }); });
    closing.join();
    // A global that later tests read too, so it is put back at once.
    AppClosing = false;
    QCoreApplication::processEvents();
    EXPECT_FALSE(result.load());
    EXPECT_FALSE(ran);
}

TEST(UIThreadTest, PostedCallRunsOnTheReceiversThreadWithWhatThePosterPreparedOrNotAtAll)
{
    QObject receiver;
    std::vector<int> prepared;
    std::vector<int> seen;
    QThread *ranOn = nullptr;
    // The worker is joined only after the call ran: nothing but the post orders its data
    // before the call.
    std::thread worker([&] {
        prepared = {1, 2, 3};
        // The worker does not wait for this call. It captures locals by reference, which works
        // because the test body stays in this scope until the call has run.
        PostToThreadOf(&receiver, [&] {
            seen = prepared;
            ranOn = QThread::currentThread();
        });
    });
    ASSERT_TRUE(test::PumpUntil([&] { return ranOn != nullptr; }));
    worker.join();
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));

    auto doomed = std::make_unique<QObject>();
    bool doomedRan = false;
    bool posted = false;
    std::thread poster([&] { posted = PostToThreadOf(doomed.get(), [&] { doomedRan = true; }); });
    poster.join();
    // Accepted, because the receiver was still alive when the call was posted. Acceptance is no
    // promise that the call will run.
    EXPECT_TRUE(posted);
    doomed.reset(); // before the event loop runs: its call goes with it
    QCoreApplication::processEvents();
    EXPECT_FALSE(doomedRan);
    // A missing receiver or an empty function is refused with false instead of being posted.
    EXPECT_FALSE(PostToThreadOf(nullptr, [] {}));
    EXPECT_FALSE(PostToThreadOf(&receiver, {}));
}

} // namespace
} // namespace tavrio
