#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/globals.h"
#include "monitor/request_thread.h"
#include "feed_fixtures.h"
#include "test_support.h"

namespace tavrio {
namespace {

TDateTime At(int second, int msec = 0)
{
    return EncodeDateTime(2024, 5, 1, 12, 0, second, msec);
}

std::string Stamp(TDateTime value)
{
    return FormatDateTime(u"yyyy-mm-dd hh:nn:ss.zzz", value).toStdString();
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

    std::vector<TDateTime> Drain() { return test::DrainDataTimes(*m_queue); }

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
    EXPECT_EQ(MilliSecondsBetween(At(12), thread.NextAccessTime()), 0);
    SetManualClock(At(10));
    thread.Step();
    const std::vector<TDateTime> queued = Drain();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(MilliSecondsBetween(At(10), queued[0]), 0);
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
    thread.Step();
    thread.Step();
    const std::vector<TDateTime> queued = Drain();
    ASSERT_EQ(queued.size(), 1u);
    // The one request serves the latest due time (13), not the first one missed (10).
    EXPECT_EQ(MilliSecondsBetween(At(11), queued[0]), 0);
    EXPECT_EQ(MilliSecondsBetween(At(14), thread.NextAccessTime()), 0);
}

// The corrected clock jumps between two passes, by an SNTP correction or by the
// computer's clock being set: the next request comes within a second of the new clock,
// asks for the second AccessDelay behind it, and no due time gets two requests.
TEST_F(RequestThreadTest, ClockJumpsEitherWayKeepTheOneSecondRhythm)
{
    struct Case {
        double jumpSeconds;
        bool bySntp; // otherwise the computer's clock is set
    };
    const Case cases[] = {
        {-3600, false},
        {-2, false},
        {2, false},
        {3600, false},
        {-3600, true},
        {-2, true},
        {2, true},
        {3600, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.jumpSeconds) + (c.bySntp ? " s by SNTP" : " s by the clock"));
        for (const int accessDelay : {2000, 1500}) {
            SCOPED_TRACE("AccessDelay " + std::to_string(accessDelay));
            UseManualClock(At(9, 600));
            TimeOffset = 0.0;
            NTPSynced = true;
            CachedAccessDelay = accessDelay;
            TRequestThread thread(m_queue);
            thread.ScheduleNextAccess();
            ASSERT_TRUE(thread.Step());
            ASSERT_TRUE(Drain().empty());

            if (c.bySntp)
                TimeOffset = c.jumpSeconds / kSecondsPerDay;
            else
                AdvanceManualClock(c.jumpSeconds);
            const TDateTime jumpedTo = CorrectedNow();

            // Three seconds of the new clock in passes 100 ms apart.
            struct Queued {
                TDateTime at;
                TDateTime data;
            };
            std::vector<Queued> requests;
            for (int pass = 0; pass <= 30; ++pass) {
                ASSERT_TRUE(thread.Step());
                for (const TDateTime data : Drain())
                    requests.push_back({CorrectedNow(), data});
                AdvanceManualClock(0.1);
            }
            ASSERT_GE(requests.size(), 3u);
            EXPECT_LE(MilliSecondsBetween(jumpedTo, requests[0].at), 1000);
            const int back = accessDelay / 1000;
            for (std::size_t i = 0; i < requests.size(); ++i) {
                // Due at the whole second plus the delay's part below one second.
                const TDateTime due = IncMilliSecond(
                    TruncToSecond(IncMilliSecond(requests[i].at, -(accessDelay % 1000))),
                    accessDelay % 1000);
                EXPECT_EQ(Stamp(requests[i].data), Stamp(IncSecond(TruncToSecond(due), -back)))
                    << "request " << i << " queued at " << Stamp(requests[i].at);
                if (i > 0) {
                    EXPECT_EQ(MilliSecondsBetween(requests[i - 1].data, requests[i].data), 1000)
                        << "request " << i;
                }
            }
        }
    }
    TimeOffset = 0.0;
}

// The running scheduler on the computer's clock, corrected by an hour either way while
// it sleeps: requests go on for the seconds of the new clock. Before the fix a correction
// back held every request until the old due time, an hour away.
TEST_F(RequestThreadTest, RunningSchedulerFollowsACorrectionWhileItSleeps)
{
    for (const double jumpSeconds : {-3600.0, 3600.0}) {
        SCOPED_TRACE(std::to_string(jumpSeconds) + " s");
        UseSystemClock();
        TimeOffset = 0.0;
        NTPSynced = true;
        CachedAccessDelay = 2000;
        TRequestThread thread(m_queue);
        thread.Start();
        ASSERT_TRUE(test::PumpUntil([&] { return ItemCount(m_queue.get()) > 0; }));

        TimeOffset = jumpSeconds / kSecondsPerDay;
        Drain(); // anything queued before the correction took hold
        // At most one more may have been worked out on the old clock; the one after
        // it is on the new clock.
        std::vector<TDateTime> queued;
        ASSERT_TRUE(test::PumpUntil([&] {
            for (const TDateTime data : Drain())
                queued.push_back(data);
            return queued.size() >= 2;
        }));
        const TDateTime now = CorrectedNow();
        thread.Stop();
        const TDateTime expected = IncSecond(TruncToSecond(now), -2);
        EXPECT_LE(std::llabs(MilliSecondsBetween(expected, queued.back())), 1000)
            << "asked for " << Stamp(queued.back()) << " at " << Stamp(now);
    }
    TimeOffset = 0.0;
}

// At start the scheduler asks at once for the newest second the feed already has by the
// schedule's rule (second S is asked for AccessDelay after S, or 4 s plus the part below a
// second before the clock is synchronised), then goes on at the due times: every second
// after it once, none twice, none left out.
TEST_F(RequestThreadTest, FirstRequestAsksAtOnceForTheNewestPublishedSecond)
{
    struct Case {
        int accessDelay;
        bool synced;
        TDateTime start;
        TDateTime first; // asked for at once
        TDateTime nextDue;
    };
    const Case cases[] = {
        {2000, true, At(9, 300), At(7), At(10)},
        {2000, false, At(9, 300), At(5), At(10)},
        {2000, true, At(10), At(8), At(11)},
        {1500, true, At(9, 300), At(7), At(9, 500)},
        {1500, true, At(9, 700), At(8), At(10, 500)},
        {1500, false, At(9, 300), At(4), At(9, 500)},
        {2900, true, At(9), At(6), At(9, 900)},
        {4000, true, At(9, 999), At(5), At(10)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.accessDelay) + (c.synced ? " synced" : " unsynced") + " from "
            + Stamp(c.start));
        UseManualClock(c.start);
        CachedAccessDelay = c.accessDelay;
        NTPSynced = c.synced;
        TRequestThread thread(m_queue);
        ASSERT_TRUE(thread.FirstStep());
        std::vector<TDateTime> queued = Drain();
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(Stamp(queued[0]), Stamp(c.first));
        // Published by the rule, and the next second not yet.
        const int lag = c.synced ? c.accessDelay : 4000 + c.accessDelay % 1000;
        EXPECT_GE(MilliSecondsBetween(IncMilliSecond(c.first, lag), c.start), 0);
        EXPECT_LT(MilliSecondsBetween(IncMilliSecond(c.first, lag + 1000), c.start), 0);
        EXPECT_EQ(Stamp(thread.NextAccessTime()), Stamp(c.nextDue));

        // Three seconds of passes 100 ms apart: one request per second, in order.
        for (int pass = 1; pass <= 30; ++pass) {
            SetManualClock(IncMilliSecond(c.start, 100 * pass));
            ASSERT_TRUE(thread.Step());
            for (const TDateTime data : Drain())
                queued.push_back(data);
        }
        ASSERT_GE(queued.size(), 3u);
        for (std::size_t i = 1; i < queued.size(); ++i)
            EXPECT_EQ(Stamp(queued[i]), Stamp(IncSecond(queued[0], static_cast<int>(i))));
    }
}

// The running thread on a clock that stands still before any due time: the first request
// is there all the same, and it is the only one.
TEST_F(RequestThreadTest, StartedSchedulerQueuesItsFirstRequestWithoutWaitingForADueTime)
{
    UseManualClock(At(9, 300));
    NTPSynced = true;
    CachedAccessDelay = 2000;
    int wakes = 0;
    TRequestThread thread(m_queue, [&wakes] { ++wakes; });
    thread.Start();
    ASSERT_TRUE(test::PumpUntil([&] { return ItemCount(m_queue.get()) > 0; }));
    thread.Stop();
    const std::vector<TDateTime> queued = Drain();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(Stamp(queued[0]), Stamp(At(7)));
    EXPECT_EQ(wakes, 1);
}

TEST_F(RequestThreadTest, PausedMonitorKeepsTheRhythmButQueuesNothing)
{
    UseManualClock(At(9, 300));
    NTPSynced = true;
    CachedAccessDelay = 2000;
    TRequestThread thread(m_queue);
    thread.ScheduleNextAccess();
    MonitorRunning = false;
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
    AppClosing = true;
    SetManualClock(At(10));
    EXPECT_FALSE(thread.Step());
    AppClosing = false;
    EXPECT_TRUE(Drain().empty());
}

} // namespace
} // namespace tavrio
