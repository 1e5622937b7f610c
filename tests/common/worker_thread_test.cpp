#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "common/worker_thread.h"

// No assertion here is on time. A wait that should end early is a day long, so a lost
// wake-up or stop shows as a test that hangs; the futures' limits only keep a broken
// build from hanging for good.
namespace tavrio {
namespace {

using namespace std::chrono_literals;

constexpr auto kForever = std::chrono::hours(24);
constexpr auto kLimit = std::chrono::seconds(60);

template <typename T> bool Arrives(std::future<T> &future)
{
    return future.wait_for(kLimit) == std::future_status::ready;
}

TEST(WorkerThreadTest, RunsTheLoopOnItsOwnThreadAndStartsAgainAfterStop)
{
    TWorkerThread worker;
    for (int round = 0; round < 2; ++round) {
        std::promise<std::thread::id> ranOn;
        std::future<std::thread::id> ran = ranOn.get_future();
        bool stoppingInside = true;
        worker.Start([&] {
            stoppingInside = worker.Stopping();
            ranOn.set_value(std::this_thread::get_id());
        });
        ASSERT_TRUE(Arrives(ran)) << "round " << round;
        EXPECT_NE(ran.get(), std::this_thread::get_id()) << "round " << round;
        worker.Stop();
        EXPECT_FALSE(stoppingInside) << "round " << round;
        EXPECT_TRUE(worker.Stopping()) << "round " << round;
    }
}

TEST(WorkerThreadTest, AWakeBeforeTheWaitIsNotLostAndIsUsedUpByIt)
{
    TWorkerThread worker;
    std::promise<void> wokenPromise;
    std::future<void> woken = wokenPromise.get_future();
    std::promise<void> goPromise;
    std::shared_future<void> go = goPromise.get_future().share();
    bool firstWait = false;
    bool secondWait = true;
    worker.Start([&] {
        // The wake comes while the loop is busy, before it reaches its wait.
        go.wait();
        firstWait = worker.WaitFor(kForever);
        // Used up: the next wait runs out its time.
        secondWait = worker.WaitFor(1ms);
        wokenPromise.set_value();
    });
    worker.Wake();
    goPromise.set_value();
    ASSERT_TRUE(Arrives(woken));
    worker.Stop();
    EXPECT_TRUE(firstWait) << "a woken wait is not a stop";
    EXPECT_TRUE(secondWait);
}

TEST(WorkerThreadTest, AnExtraConditionThatHoldsSkipsTheSleepWithoutAWake)
{
    // As a fetch thread finds a request already queued when it would go to sleep.
    TWorkerThread worker;
    std::atomic<bool> work{false};
    std::promise<bool> donePromise;
    std::future<bool> done = donePromise.get_future();
    worker.Start([&] {
        work = true;
        donePromise.set_value(worker.WaitFor(kForever, [&] { return work.load(); }));
    });
    ASSERT_TRUE(Arrives(done));
    EXPECT_TRUE(done.get());
    worker.Stop();
}

TEST(WorkerThreadTest, StopEndsALongWaitAtOnceAndTheLoopSeesIt)
{
    TWorkerThread worker;
    std::promise<void> waitingPromise;
    std::future<void> waiting = waitingPromise.get_future();
    bool waitResult = true;
    bool stoppingAfter = false;
    worker.Start([&] {
        waitingPromise.set_value();
        waitResult = worker.WaitFor(kForever);
        stoppingAfter = worker.Stopping();
    });
    ASSERT_TRUE(Arrives(waiting));
    worker.Stop();
    EXPECT_FALSE(waitResult);
    EXPECT_TRUE(stoppingAfter);
    EXPECT_TRUE(worker.StopFlag().load()) << "the flag a blocking call watches";
}

TEST(WorkerThreadTest, RequestStopReturnsWithoutWaitingForTheLoop)
{
    TWorkerThread worker;
    std::promise<void> releasePromise;
    std::shared_future<void> release = releasePromise.get_future().share();
    bool sawStop = false;
    worker.Start([&] {
        release.wait();
        sawStop = worker.Stopping();
    });
    // The loop is held until after this call: a RequestStop that joined would hang.
    worker.RequestStop();
    releasePromise.set_value();
    worker.Stop();
    EXPECT_TRUE(sawStop);
}

TEST(WorkerThreadTest, StopIsSafeInAnyStateAndAnyNumberOfTimes)
{
    TWorkerThread neverStarted;
    neverStarted.Stop();
    neverStarted.Stop();
    EXPECT_TRUE(neverStarted.Stopping());

    TWorkerThread worker;
    int passes = 0;
    worker.Start([&] {
        while (worker.WaitFor(kForever))
            ++passes;
    });
    worker.RequestStop();
    worker.RequestStop();
    worker.Stop();
    worker.Stop();
    EXPECT_EQ(passes, 0);
}

TEST(WorkerThreadTest, DestructionStopsAndJoinsTheThread)
{
    auto worker = std::make_unique<TWorkerThread>();
    std::promise<void> waitingPromise;
    std::future<void> waiting = waitingPromise.get_future();
    bool finished = false;
    // Not through `worker`: reset() empties the pointer before the destructor runs.
    TWorkerThread *self = worker.get();
    worker->Start([&] {
        waitingPromise.set_value();
        self->WaitFor(kForever);
        finished = true;
    });
    ASSERT_TRUE(Arrives(waiting));
    worker.reset();
    // Read without a lock: only a join makes the loop's last write visible here.
    EXPECT_TRUE(finished);
}

} // namespace
} // namespace tavrio
