#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/globals.h"
#include "monitor/request_thread.h"

// The fetch threads sleep while the request queue is empty; the scheduler wakes them
// for each request it queues. Only the scheduler's side can be seen without timing.
namespace tavrio {
namespace {

TDateTime At(int second, int msec = 0)
{
    return EncodeDateTime(2024, 5, 1, 12, 0, second, msec);
}

TEST(FetchWakeTest, TheSchedulerWakesThePoolAfterEachRequestItQueuesAndOnlyThen)
{
    UseManualClock(At(9, 300));
    const int savedDelay = CachedAccessDelay.load();
    CachedAccessDelay = 2000;
    NTPSynced = false;
    MonitorRunning = true;
    auto queue = std::make_shared<TRequestQueue>();
    // What the queue held each time the pool was woken: the request must be there
    // already, or a woken thread would find nothing and sleep on.
    std::vector<int> queuedAtWake;
    TRequestThread thread(queue, [&] { queuedAtWake.push_back(ItemCount(queue.get())); });
    thread.ScheduleNextAccess();

    struct Step {
        const char *name;
        TDateTime now;
        bool running;
        std::vector<int> expected;
    };
    const Step steps[] = {
        {"before the due time", At(9, 999), true, {}},
        {"due", At(10), true, {1}},
        {"again within the same second", At(10, 500), true, {1}},
        {"next second, the first request still queued", At(11), true, {1, 2}},
        {"monitor paused: nothing queued, nobody woken", At(12), false, {1, 2}},
        {"monitor running again", At(13), true, {1, 2, 3}},
    };
    for (const Step &step : steps) {
        SetManualClock(step.now);
        MonitorRunning = step.running;
        ASSERT_TRUE(thread.Step()) << step.name;
        EXPECT_EQ(queuedAtWake, step.expected) << step.name;
    }

    MonitorRunning = true;
    CachedAccessDelay = savedDelay;
    UseSystemClock();
}

} // namespace
} // namespace tavrio
