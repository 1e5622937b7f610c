/*
 * Checks when TRequestThread queues a data request and which second of data it asks for. The tests
 * call Step themselves under a manual clock: they set the clock and the shared globals, call
 * ScheduleNextAccess, move the clock on, step, and drain the queue that the fixture shares with
 * the thread object. The clock and the globals belong to the whole program, so the fixture sets a
 * known state before a test and puts the clock and the access delay back after it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "common/globals.h"
#include "monitor/request_thread.h"

namespace tavrio {
namespace {

TDateTime At(int second, int msec = 0)
{
    return EncodeDateTime(2024, 5, 1, 12, 0, second, msec);
}

class RequestThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedDelay = CachedAccessDelay.load();
        TimeOffset = 0.0;
        MonitorRunning = true;
        NTPSynced = false;
    }
    void TearDown() override
    {
        UseSystemClock();
        CachedAccessDelay = m_savedDelay;
        NTPSynced = false;
        MonitorRunning = true;
    }

    // Data times queued so far, in queue order.
    std::vector<TDateTime> Drain()
    {
        std::vector<TDateTime> times;
        // Popping empties the queue, so a second call returns just what was queued since the
        // first.
        while (auto item = PopItem(m_queue.get()))
            times.push_back(item->DataTime);
        return times;
    }

    std::shared_ptr<TRequestQueue> m_queue = std::make_shared<TRequestQueue>();
    int m_savedDelay = 2000;
};

TEST_F(RequestThreadTest, DueTimeAndDataSecondFollowTheDelayAndTheClockState)
{
    struct Case {
        int accessDelay;
        bool synced;
        TDateTime due;
        TDateTime data;
    };
    // The part of the delay below one second places the due time inside the next whole second:
    // from 9.3 s a delay of 1500 ms gives 10.5 s, not 9.5 s. When synced, the data time is due
    // minus delay, 10.5 - 1.5 = 9 s. Unsynced, it is four seconds before the due second whatever
    // the delay, here 6 s.
    const Case cases[] = {
        {1500, true, At(10, 500), At(9)},
        {1500, false, At(10, 500), At(6)},
        {2000, true, At(10), At(8)},
        {2000, false, At(10), At(6)},
        {4000, true, At(10), At(6)},
        {4000, false, At(10), At(6)},
        {2900, true, At(10, 900), At(8)},
    };
    for (const Case &c : cases) {
        const std::string name
            = std::to_string(c.accessDelay) + (c.synced ? " synced" : " unsynced");
        UseManualClock(At(9, 300));
        CachedAccessDelay = c.accessDelay;
        NTPSynced = c.synced;
        TRequestThread thread(m_queue);
        thread.ScheduleNextAccess();
        EXPECT_EQ(MilliSecondsBetween(c.due, thread.NextAccessTime()), 0) << name;

        SetManualClock(IncMilliSecond(c.due, -1));
        ASSERT_TRUE(thread.Step());
        EXPECT_TRUE(Drain().empty()) << name << ": queued before due";

        SetManualClock(c.due);
        ASSERT_TRUE(thread.Step());
        const std::vector<TDateTime> queued = Drain();
        ASSERT_EQ(queued.size(), 1u) << name;
        EXPECT_EQ(MilliSecondsBetween(c.data, queued[0]), 0)
            << name << ": asked for " << FormatDateTime(u"hh:nn:ss.zzz", queued[0]).toStdString();
        EXPECT_EQ(MilliSecondsBetween(IncSecond(c.due, 1), thread.NextAccessTime()), 0) << name;
    }
}

TEST_F(RequestThreadTest, CorrectedClockDrivesTheSchedule)
{
    UseManualClock(At(9, 300));
    NTPSynced = true;
    TimeOffset = 2.0 / kSecondsPerDay; // network time is two seconds ahead
    CachedAccessDelay = 2000;
    TRequestThread thread(m_queue);
    thread.ScheduleNextAccess();
    // 9.3 s plus the offset is 11.3 s, so the next due time, counted in corrected time, is 12 s.
    EXPECT_EQ(MilliSecondsBetween(At(12), thread.NextAccessTime()), 0);
    // The raw clock at 10 s reads 12 s once corrected, so the request is due and asks for 12 - 2 =
    // 10 s.
    SetManualClock(At(10));
    thread.Step();
    const std::vector<TDateTime> queued = Drain();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(MilliSecondsBetween(At(10), queued[0]), 0);
    // TearDown leaves TimeOffset alone, so the test puts it back itself.
    TimeOffset = 0.0;
}

TEST_F(RequestThreadTest, LateWakeQueuesOneRequestAndNeverCatchesUp)
{
    UseManualClock(At(9, 300));
    NTPSynced = true;
    CachedAccessDelay = 2000;
    TRequestThread thread(m_queue);
    thread.ScheduleNextAccess();
    SetManualClock(At(13, 700)); // the loop slept through three due times
    // The first Step queues the request that was due at 10 s and moves the schedule to 14 s, the
    // next due time after 13.7 s. The second Step then finds nothing due.
    thread.Step();
    thread.Step();
    const std::vector<TDateTime> queued = Drain();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(MilliSecondsBetween(At(8), queued[0]), 0);
    EXPECT_EQ(MilliSecondsBetween(At(14), thread.NextAccessTime()), 0);
}

TEST_F(RequestThreadTest, PausedMonitorKeepsTheRhythmButQueuesNothing)
{
    UseManualClock(At(9, 300));
    NTPSynced = true;
    CachedAccessDelay = 2000;
    TRequestThread thread(m_queue);
    thread.ScheduleNextAccess();
    MonitorRunning = false;
    // A due time reached while paused still moves the schedule on by a second.
    for (int s = 10; s <= 12; ++s) {
        SetManualClock(At(s));
        thread.Step();
    }
    EXPECT_TRUE(Drain().empty());
    EXPECT_EQ(MilliSecondsBetween(At(13), thread.NextAccessTime()), 0);

    MonitorRunning = true;
    SetManualClock(At(12, 400));
    thread.Step();
    EXPECT_TRUE(Drain().empty());
    SetManualClock(At(13));
    thread.Step();
    const std::vector<TDateTime> queued = Drain();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(MilliSecondsBetween(At(11), queued[0]), 0);
}

TEST_F(RequestThreadTest, ClosingEndsTheLoop)
{
    UseManualClock(At(9, 300));
    TRequestThread thread(m_queue);
    thread.ScheduleNextAccess();
    // The fixture does not reset AppClosing, so it must be cleared again before the test ends.
    AppClosing = true;
    SetManualClock(At(10));
    EXPECT_FALSE(thread.Step());
    AppClosing = false;
    EXPECT_TRUE(Drain().empty());
}

} // namespace
} // namespace tavrio
