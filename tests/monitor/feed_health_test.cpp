/*
 * Drives a TFeedHealth through frames, failures, silence and pauses, and checks the status text,
 * the flags, the tooltip and the Info log that result. A test sets the manual clock, reports
 * frames or failures with their times, then calls Evaluate and compares the returned state and the
 * log with exact strings. The record keeps its state between calls, so events go in by time and
 * later expectations build on earlier evaluations. The fixture also resets two process-wide clock
 * values, the offset and the last sync time, which the tooltip prints.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include <QFile>
#include <QStringList>

#include "feed_fixtures.h"
#include "monitor/feed_health.h"

namespace tavrio {
namespace {

// The monitor's side of the feed's health on the manual clock: the fixture's clock starts
// at 2024/03/01 12:00:00 and the health record starts with it. Log lines are stamped with
// the same clock, so they can be compared whole.
class FeedHealthTest : public ::testing::Test, protected test::LogFolderFixture {
protected:
    // The current values are saved in the initializer list, before the body zeroes them, so the
    // destructor has something to put back.
    FeedHealthTest()
        : m_savedOffset(TimeOffset.load())
        , m_savedSync(NTPLastSyncTime.load())
    {
        // The tooltip test relies on both zeros: it first expects a correction of +0.000 and the
        // note that no sync has succeeded.
        TimeOffset = 0.0;
        NTPLastSyncTime = 0.0;
    }
    ~FeedHealthTest() override
    {
        // The tooltip test ends with an offset of -0.123 s, which later tests in the same process
        // would otherwise inherit.
        TimeOffset = m_savedOffset;
        NTPLastSyncTime = m_savedSync;
    }

    static TDateTime Start() { return EncodeDateTime(2024, 3, 1, 12, 0, 0); }
    static TDateTime After(double seconds)
    {
        // Rounds instead of truncating, so a product just under a whole millisecond does not fall
        // one short. The step at 8.3 s needs its full 5000 ms after the frame at 3.3 s.
        return IncMilliSecond(Start(), qRound64(seconds * 1000));
    }

    QStringList InfoLines() const
    {
        // Skipping empty parts drops the piece left after a closing line break and gives an empty
        // list for an empty log, which the paused test checks for.
        return LogText(ltInfo).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    int InfoLinesWith(const QString &text) const
    {
        int count = 0;
        for (const QString &line : InfoLines())
            count += line.contains(text) ? 1 : 0;
        return count;
    }

    // Evaluates every 100 ms, as the monitor's timer does, up to `seconds` after start.
    // The clock is set from whole milliseconds, so no rounding creeps in over a minute.
    TFeedHealthState TickUntil(TFeedHealth &health, double seconds, bool fetching = true)
    {
        TFeedHealthState state;
        const qint64 until = qRound64(seconds * 1000);
        // Ticking goes on from the current clock: at 1 s the first tick is 1.1 s. If the clock
        // already stands at or past the target, nothing is evaluated and a default state comes
        // back.
        for (qint64 ms = MilliSecondsBetween(Start(), CorrectedNow()) + 100; ms <= until;
             ms += 100) {
            SetManualClock(IncMilliSecond(Start(), ms));
            state = health.Evaluate(CorrectedNow(), fetching);
        }
        return state;
    }

private:
    double m_savedOffset;
    double m_savedSync;
};

const TFeedFailure kRefused{TFeedFailureKind::ConnectionRefused, 0, {}};

TEST_F(FeedHealthTest, ATimelineOfFramesSilenceAndReturn)
{
    TFeedHealth health(CorrectedNow());
    struct Step {
        const char *name;
        double at; // seconds after start
        bool ticking; // evaluated every 100 ms on the way there, the last time at `at`
        std::optional<int> frameSecond; // a frame of this data second is shown first
        bool refused; // a fetch is refused first
        const char *text;
        bool stale;
        bool changed;
        // This count and the next are running totals, as the log is not cleared between steps. A 1
        // that stays 1 shows the line was not written again.
        int quietLines;
        int backLines;
    };
    // The lag is the clock minus the newest data second, cut to whole seconds: at 8.2 s with data
    // second 1 it is 7.2, shown as 7. Silence counts from the frame's arrival instead, so the
    // frame at 3.3 s leads to stale at 8.3 s. That same frame sets Changed although the text stays
    // equal, because its data is newer. At 73.9 s only 4.9 s have passed since the frame at 69.0
    // s, so the feed is not stale.
    const Step steps[] = {
        {"waiting for the first frame", 0.5, false, {}, false, "受信待ち", false, true, 0, 0},
        {"nothing new", 0.6, false, {}, false, "受信待ち", false, false, 0, 0},
        {"first frame, two seconds behind", 2.3, false, 0, false, "遅延 2秒", false, true, 0, 0},
        {"next frame: same lag, newer data", 3.3, false, 1, false, "遅延 2秒", false, true, 0, 0},
        {"within the same second", 3.4, false, {}, false, "遅延 2秒", false, false, 0, 0},
        {"a refused fetch, lag grows", 4.0, false, {}, true, "遅延 3秒", false, true, 0, 0},
        {"just under five quiet seconds", 8.2, false, {}, false, "遅延 7秒", false, true, 0, 0},
        {"five quiet seconds", 8.3, false, {}, false, "⚠ 受信なし", true, true, 1, 0},
        {"quiet for a minute more", 68.3, true, {}, false, "⚠ 受信なし", true, false, 1, 0},
        {"data again", 69.0, false, 67, false, "遅延 2秒", false, true, 1, 1},
        {"a good spell", 73.9, true, {}, false, "遅延 6秒", false, false, 1, 1},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        if (step.ticking)
            TickUntil(health, step.at);
        else
            SetManualClock(After(step.at));
        if (step.refused)
            health.RecordFailure(kRefused, CorrectedNow());
        // Tests whether a frame is given, not its value, so data second 0 counts as a frame too.
        if (step.frameSecond)
            health.RecordFrame(After(*step.frameSecond), CorrectedNow());
        // After a ticking step this is a second evaluation at the same moment, which is why both
        // ticking rows expect Changed to be false.
        const TFeedHealthState state = health.Evaluate(CorrectedNow());
        EXPECT_EQ(state.Text, QString::fromUtf8(step.text));
        EXPECT_EQ(state.Stale, step.stale);
        EXPECT_EQ(state.Changed, step.changed);
        EXPECT_EQ(InfoLinesWith(QStringLiteral("Feed: no data")), step.quietLines);
        EXPECT_EQ(InfoLinesWith(QStringLiteral("Feed: data again")), step.backLines);
    }
    // The quiet spell counts from the last frame before it to the first one after it.
    EXPECT_EQ(InfoLines(),
        (QStringList{
            QStringLiteral("2024/03/01 12:00:08-Feed: no data for 5 s (connection refused)"),
            QStringLiteral("2024/03/01 12:01:09-Feed: data again after 65 s")}));
}

TEST_F(FeedHealthTest, TheQuietSpellNamesTheLastFailureSinceTheLastFrame)
{
    const TFeedFailure notFound{TFeedFailureKind::HttpStatus, 404, {}};
    const TFeedFailure timeOut{TFeedFailureKind::TimeOut, 0, {}};
    const TFeedFailure refusedDocument{TFeedFailureKind::RefusedDocument, 0, {}};
    const TFeedFailure lookup{
        TFeedFailureKind::NetworkError, 0, QStringLiteral("Couldn't resolve host name")};
    struct Failure {
        double at;
        TFeedFailure failure;
    };
    struct Case {
        const char *name;
        bool frame; // a frame at 0.5 s
        std::vector<Failure> failures;
        const char *reason; // in the tooltip's first line
        const char *logReason;
    };
    const Case cases[] = {
        {"HTTP status", true, {{1.0, notFound}}, "HTTP 404", "HTTP 404"},
        {"time-out", true, {{1.0, timeOut}}, "タイムアウト", "time-out"},
        {"connection refused", true, {{1.0, kRefused}}, "接続拒否", "connection refused"},
        {"refused document", true, {{1.0, refusedDocument}}, "受信データを読めません",
            "refused document"},
        {"other network error", true, {{1.0, lookup}}, "通信エラー (Couldn't resolve host name)",
            "network error: Couldn't resolve host name"},
        {"the newest of several", true, {{1.0, notFound}, {2.0, timeOut}}, "タイムアウト",
            "time-out"},
        {"a failure before the last frame is not the reason", true, {{0.2, notFound}}, "応答なし",
            "no answer"},
        {"nothing failed: requests still unanswered", true, {}, "応答なし", "no answer"},
        {"never a frame since start", false, {{0.2, kRefused}}, "接続拒否", "connection refused"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case expects exactly one line in the whole log, so the previous case's line has to
        // go first.
        QFile::remove(Path(LogFileName(ltInfo)));
        SetManualClock(Start());
        TFeedHealth health(Start());
        // Failures are split around the frame at 0.5 s so that the calls arrive in time order. One
        // at 0.2 s is then followed by the frame and no longer explains the silence.
        for (const Failure &f : c.failures) {
            if (f.at < 0.5)
                health.RecordFailure(f.failure, After(f.at));
        }
        if (c.frame)
            health.RecordFrame(After(-2), After(0.5));
        for (const Failure &f : c.failures) {
            if (f.at >= 0.5)
                health.RecordFailure(f.failure, After(f.at));
        }
        // Five seconds after the frame at 0.5 s or, without a frame, after the record's own start.
        SetManualClock(After(c.frame ? 5.5 : 5.0));
        const TFeedHealthState state = health.Evaluate(CorrectedNow());
        ASSERT_TRUE(state.Stale);
        EXPECT_EQ(state.ToolTip.split(u'\n').value(0),
            QStringLiteral("⚠ 5秒間データが届いていません: ") + QString::fromUtf8(c.reason));
        EXPECT_EQ(InfoLines(),
            QStringList{FormatDateTime(u"yyyy/mm/dd hh:nn:ss", CorrectedNow())
                + QStringLiteral("-Feed: no data for 5 s (%1)")
                      .arg(QString::fromUtf8(c.logReason))});
    }
}

TEST_F(FeedHealthTest, TheToolTipTellsTheLastDataTheLastFailureAndTheClock)
{
    TFeedHealth health(Start());
    SetManualClock(After(1));
    EXPECT_EQ(health.Evaluate(CorrectedNow()).ToolTip,
        QStringLiteral("データ受信待ち\n"
                       "最新データ: なし\n"
                       "最後の失敗: なし\n"
                       "時刻補正: +0.000秒 (時刻サーバーとの同期に成功していません)"));

    // The failure at 1.5 s stays in the tooltip although a frame follows it, and its time is
    // printed without the fraction, as 12:00:01.
    health.RecordFailure(TFeedFailure{TFeedFailureKind::HttpStatus, 503, {}}, After(1.5));
    health.RecordFrame(After(1), After(3.2));
    // The offset is held in days, hence the division. The evaluations below take their time from
    // After, which does not read the offset, so the lag is still 3.5 - 1 = 2.5 s, shown as 2.
    TimeOffset = 0.25 / kSecondsPerDay;
    NTPLastSyncTime = After(-30);
    EXPECT_EQ(health.Evaluate(After(3.5)).ToolTip,
        QStringLiteral("遅延 2秒 (最新データの時刻と補正後の現在時刻の差)\n"
                       "最新データ: 2024/03/01 12:00:01\n"
                       "最後の失敗: HTTP 503 (2024/03/01 12:00:01)\n"
                       "時刻補正: +0.250秒 (最終同期 2024/03/01 11:59:30)"));

    TimeOffset = -0.123 / kSecondsPerDay;
    EXPECT_EQ(health.Evaluate(After(3.6)).ToolTip.split(u'\n').value(3),
        QStringLiteral("時刻補正: -0.123秒 (最終同期 2024/03/01 11:59:30)"));
}

TEST_F(FeedHealthTest, PausedFetchingIsNeitherStaleNorLoggedAndResumesWithFullGrace)
{
    TFeedHealth health(CorrectedNow());
    SetManualClock(After(1));
    health.RecordFrame(After(-1), CorrectedNow());

    // With fetching off, 59 s without a frame pass here, far beyond the five that would make a
    // fetching feed stale.
    const TFeedHealthState paused = TickUntil(health, 60, false);
    EXPECT_EQ(paused.Text, QStringLiteral("停止中"));
    EXPECT_FALSE(paused.Stale);
    EXPECT_TRUE(paused.ToolTip.startsWith(QStringLiteral("受信を停止しています\n")));
    EXPECT_TRUE(InfoLines().isEmpty());

    EXPECT_TRUE(health.Evaluate(CorrectedNow()).Changed); // fetching again at 60 s

    // Resuming restarts the quiet count but not the lag: the data is from one second before the
    // start, so at 64.9 s the lag is 65.9 s, shown as 65.
    const TFeedHealthState resumed = TickUntil(health, 64.9);
    EXPECT_FALSE(resumed.Stale);
    EXPECT_EQ(resumed.Text, QStringLiteral("遅延 65秒"));
    // Five seconds after fetching resumed at 60 s. The log line below also says 5 s, not the 64 s
    // since the last frame.
    const TFeedHealthState quiet = TickUntil(health, 65.0);
    EXPECT_TRUE(quiet.Stale);
    EXPECT_EQ(InfoLines(),
        QStringList{QStringLiteral("2024/03/01 12:01:05-Feed: no data for 5 s (no answer)")});
}

} // namespace
} // namespace tavrio
