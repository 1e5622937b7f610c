// The feed's outage as the health record reports it for the user's notices: a minute
// without a frame while fetching, said once when it begins and once when a frame ends it.

#include <gtest/gtest.h>

#include "feed_fixtures.h"
#include "monitor/feed_health.h"

namespace tavrio {
namespace {

class FeedOutageTest : public ::testing::Test, protected test::LogFolderFixture {
protected:
    static TDateTime Start() { return EncodeDateTime(2024, 3, 1, 12, 0, 0); }

    // Evaluates every 250 ms up to `seconds` after start, as the monitor does; counts the
    // evaluations that began and ended an outage.
    TFeedHealthState Until(TFeedHealth &health, double seconds, bool fetching = true)
    {
        TFeedHealthState state;
        const qint64 until = qRound64(seconds * 1000);
        for (qint64 ms = MilliSecondsBetween(Start(), CorrectedNow()) + 250; ms <= until;
             ms += 250) {
            SetManualClock(IncMilliSecond(Start(), ms));
            state = health.Evaluate(CorrectedNow(), fetching);
            if (state.OutageBegan) {
                ++began;
                beganState = state;
            }
            if (state.OutageEnded) {
                ++ended;
                endedState = state;
            }
        }
        return state;
    }
    void FrameAt(TFeedHealth &health, double seconds)
    {
        SetManualClock(IncMilliSecond(Start(), qRound64(seconds * 1000)));
        health.RecordFrame(IncSecond(CorrectedNow(), -2), CorrectedNow());
    }

    int began = 0;
    int ended = 0;
    TFeedHealthState beganState;
    TFeedHealthState endedState;
};

TEST_F(FeedOutageTest, AMinuteWithoutAFrameIsAnOutageUntilTheNextFrame)
{
    TFeedHealth health(Start());
    FrameAt(health, 1.0);
    health.RecordFailure({TFeedFailureKind::TimeOut, 0, {}}, IncSecond(Start(), 30));
    TFeedHealthState state = Until(health, 60.75);
    EXPECT_FALSE(state.Outage) << "59.75 s without a frame";
    EXPECT_TRUE(state.Stale);
    state = Until(health, 61.0);
    EXPECT_TRUE(state.OutageBegan);
    EXPECT_EQ(state.OutageSeconds, 60);
    EXPECT_EQ(state.OutageReason, QStringLiteral("タイムアウト"));
    state = Until(health, 200.0);
    EXPECT_TRUE(state.Outage);
    EXPECT_EQ(began, 1);

    FrameAt(health, 200.1);
    state = Until(health, 200.5);
    EXPECT_TRUE(state.OutageEnded);
    EXPECT_FALSE(state.Outage);
    EXPECT_EQ(state.OutageSeconds, 199);
    Until(health, 210.0);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(began, 1);
}

// Stopped, nothing is asked for: the time stopped does not count, and after resuming the
// feed has its full minute again. An outage found before the pause ends with the first
// frame after it.
TEST_F(FeedOutageTest, APauseIsNoOutageAndAnOutageLastsThroughIt)
{
    TFeedHealth health(Start());
    FrameAt(health, 1.0);
    Until(health, 30.0);
    Until(health, 300.0, false);
    TFeedHealthState state = Until(health, 359.0);
    EXPECT_FALSE(state.Outage);
    EXPECT_EQ(began, 0);
    state = Until(health, 361.0);
    EXPECT_TRUE(state.Outage);
    EXPECT_EQ(began, 1);
    EXPECT_EQ(beganState.OutageSeconds, 60);
    EXPECT_EQ(beganState.OutageReason, QStringLiteral("応答なし")); // nothing failed

    Until(health, 400.0, false);
    state = Until(health, 500.0);
    EXPECT_TRUE(state.Outage);
    EXPECT_EQ(began, 1) << "said once";
    FrameAt(health, 500.5);
    state = Until(health, 501.0);
    EXPECT_FALSE(state.Outage);
    EXPECT_EQ(ended, 1);
}

} // namespace
} // namespace tavrio
