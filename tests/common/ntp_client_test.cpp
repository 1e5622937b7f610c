#include <gtest/gtest.h>

#include "common/globals.h"
#include "common/ntp_client.h"
#include "common/sntp_client.h"
#include "local_servers.h"
#include "test_support.h"

namespace tavrio {
namespace {

// While a test runs the manual clock the test server follows it, so an exchange measures
// the server's offset exactly however slow the machine is; what is left is the rounding
// of NTP time stamps and TDateTime values.
constexpr double kStampRounding = 1e-4;

TEST(SntpOffsetTest, FourTimeStampsGiveOffsetAndRoundTrip)
{
    struct Case {
        const char *name;
        double t1, t2, t3, t4;
        double offset, roundTrip;
    };
    const Case cases[] = {
        {"clocks agree", 100.0, 100.1, 100.1, 100.2, 0.0, 0.2},
        {"server ahead 5 s", 100.0, 105.1, 105.1, 100.2, 5.0, 0.2},
        {"server behind 0.25 s", 100.0, 99.85, 99.86, 100.2, -0.245, 0.19},
        {"slow server, no skew", 0.0, 0.5, 2.5, 3.0, 0.0, 1.0},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(SntpClockOffset(c.t1, c.t2, c.t3, c.t4), c.offset, 1e-9) << c.name;
        EXPECT_NEAR(SntpRoundTrip(c.t1, c.t2, c.t3, c.t4), c.roundTrip, 1e-9) << c.name;
    }
}

TEST(SntpOffsetTest, NtpTimestampsRoundTrip)
{
    const double seconds = 3913056000.25; // 2024-01-01 00:00:00.25 UTC
    EXPECT_NEAR(NtpTimestampToSeconds(SecondsToNtpTimestamp(seconds)), seconds, 1e-6);
    EXPECT_EQ(SecondsToNtpTimestamp(seconds) >> 32, 3913056000u);
}

TEST(SntpExchangeTest, LoopbackServerWithKnownOffset)
{
    for (const double offset : {3.5, -0.25}) {
        test::TSntpTestServer server(offset, false);
        const TSntpResult result = SntpExchange(QStringLiteral("127.0.0.1"), server.Port(), 2000);
        ASSERT_TRUE(result.Ok) << result.Error.toStdString();
        // The four time stamps bound the error by half the round trip, however slow the
        // machine (a millisecond added for the server's own stamping).
        EXPECT_LE(result.RoundTripSeconds, 2.0);
        EXPECT_NEAR(result.OffsetSeconds, offset, result.RoundTripSeconds / 2 + 0.001);
    }
}

TEST(SntpExchangeTest, FailuresCarryAReason)
{
    test::TSntpTestServer silent(0.0, true);
    struct Case {
        const char *name;
        QString host;
        int port;
    };
    const Case cases[] = {
        {"silent server", QStringLiteral("127.0.0.1"), silent.Port()},
        {"empty host", QString(), 123},
        {"unknown host", QStringLiteral("no-such-host.invalid"), 123},
        {"port out of range", QStringLiteral("127.0.0.1"), 70000},
    };
    for (const Case &c : cases) {
        const TSntpResult result = SntpExchange(c.host, c.port, 300);
        EXPECT_FALSE(result.Ok) << c.name;
        EXPECT_FALSE(result.Error.isEmpty()) << c.name;
    }
    EXPECT_EQ(silent.RequestCount(), 1);
}

class NtpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseSystemClock();
        TimeOffset = 0.0;
        NTPSynced = false;
        IsDebugMode = true;
    }
    void TearDown() override
    {
        UseSystemClock();
        TimeOffset = 0.0;
        NTPSynced = false;
        NTPLastSyncTime = 0.0;
        IsDebugMode = false;
    }

    test::TScopedAppFolder m_folder;
};

TEST_F(NtpClientTest, ExchangeWithLoopbackServerSetsTheOffset)
{
    UseManualClock(EncodeDateTime(2024, 5, 1, 12, 0, 0));
    test::TSntpTestServer server(2.5, false);
    TNTPClient client(
        [&] {
            return TNtpSettings{QStringLiteral("127.0.0.1"), server.Port(), false};
        },
        {});
    client.DoNow();
    EXPECT_TRUE(NTPSynced.load());
    EXPECT_NEAR(TimeOffset.load() * kSecondsPerDay, 2.5, kStampRounding);
    EXPECT_TRUE(m_folder.LogText(QStringLiteral("TavrioDebug.log"))
                    .contains(QStringLiteral("Time Lag: 2.5")));
    EXPECT_TRUE(m_folder.LogText(QStringLiteral("TavrioNetError.log")).isEmpty());
}

TEST_F(NtpClientTest, SilentServerLeavesTheClockAndLogsOneNetError)
{
    test::TSntpTestServer silent(0.0, true);
    TNTPClient client(
        [&] {
            return TNtpSettings{QStringLiteral("127.0.0.1"), silent.Port(), false};
        },
        {});
    client.SetReceiveTimeOut(300);
    client.DoNow();
    EXPECT_FALSE(NTPSynced.load());
    EXPECT_EQ(TimeOffset.load(), 0.0);
    const QStringList lines = m_folder.LogText(QStringLiteral("TavrioNetError.log"))
                                  .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains(QStringLiteral("-TNTPClient.DoNow:")))
        << lines.first().toStdString();
}

TEST_F(NtpClientTest, TimeLagIsLoggedWithoutSign)
{
    UseManualClock(EncodeDateTime(2024, 5, 1, 12, 0, 0));
    test::TSntpTestServer server(-0.25, false);
    TNTPClient client(
        [&] {
            return TNtpSettings{QStringLiteral("127.0.0.1"), server.Port(), false};
        },
        {});
    client.DoNow();
    const QString debug = m_folder.LogText(QStringLiteral("TavrioDebug.log"));
    // The line shows the size of the lag without its sign: "Time Lag: 0.2xx sec".
    const qsizetype at = debug.indexOf(QStringLiteral("Time Lag: "));
    ASSERT_GE(at, 0) << debug.toStdString();
    const QString number = debug.mid(at + 10, 5);
    EXPECT_TRUE(number.startsWith(QStringLiteral("0."))) << number.toStdString();
    // Milliseconds are shown, so the exact measurement reads back within one.
    EXPECT_NEAR(number.toDouble(), 0.25, 0.001) << number.toStdString();
    EXPECT_TRUE(debug.endsWith(QStringLiteral(" sec\r\n")));
}

TEST_F(NtpClientTest, ScheduleIsDenseAfterStartThenEvery1800Seconds)
{
    const TDateTime start = EncodeDateTime(2024, 5, 1, 12, 0, 0);
    UseManualClock(start);
    TNTPClient client([] { return TNtpSettings{}; }, {});
    // The constructor has taken the first step: 15 s ahead, count 1.
    EXPECT_EQ(client.Count(), 1);
    EXPECT_EQ(MilliSecondsBetween(start, client.NextTime()), 15000);
    const int expectedGaps[] = {30, 180, 600, 1800, 1800, 1800};
    for (const int gap : expectedGaps) {
        client.SetNextTime();
        EXPECT_EQ(MilliSecondsBetween(start, client.NextTime()), gap * 1000LL);
    }
}

// The offset is the server's time minus the system clock, both UTC: Japan time comes
// from the clock itself, so the setting once meant for computers off Japan time changes
// nothing, and the offset stays the size of the clock's error.
TEST_F(NtpClientTest, OffsetIsServerMinusSystemUtcWhateverUTCEnabledSays)
{
    // The second the issue saw asked for hours away: 18:26:07 UTC is 03:26:07 in Japan.
    const TDateTime utc = EncodeDateTime(2024, 5, 1, 18, 26, 7, 250);
    test::TSntpTestServer server(1.5, false);
    for (const bool utcEnabled : {false, true}) {
        SCOPED_TRACE(utcEnabled ? "UTCEnabled on" : "UTCEnabled off");
        UseManualClockUtc(utc);
        TimeOffset = 0.0;
        NTPSynced = false;
        NTPLastSyncTime = 0.0;
        TNTPClient client(
            [&] {
                return TNtpSettings{QStringLiteral("127.0.0.1"), server.Port(), utcEnabled};
            },
            {});
        client.DoNow();
        ASSERT_TRUE(NTPSynced.load());
        // The server follows the manual clock, so the exchange measures its offset exactly.
        EXPECT_NEAR(TimeOffset.load() * kSecondsPerDay, 1.5, kStampRounding);
        EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd hh:nn:ss.zzz", CorrectedNow()),
            QStringLiteral("2024-05-02 03:26:08.750"));
        EXPECT_EQ(MilliSecondsBetween(CorrectedNow(), NTPLastSyncTime.load()), 0);
    }
}

// A failed exchange leaves the time of the last success as it was.
TEST_F(NtpClientTest, FailedExchangeKeepsTheLastSyncTime)
{
    test::TSntpTestServer silent(0.0, true);
    UseManualClock(EncodeDateTime(2024, 5, 1, 12, 0, 0));
    const TDateTime lastSync = EncodeDateTime(2024, 5, 1, 11, 30, 0);
    NTPLastSyncTime = lastSync;
    TNTPClient client(
        [&] {
            return TNtpSettings{QStringLiteral("127.0.0.1"), silent.Port(), false};
        },
        {});
    client.SetReceiveTimeOut(100);
    client.DoNow();
    EXPECT_EQ(NTPLastSyncTime.load(), lastSync);
}

// The computer's clock set back pulls the next exchange in, so the corrected time is
// measured again at once instead of running wrong until the old due time comes round.
// A small step back leaves the schedule alone.
TEST_F(NtpClientTest, ClockSetBackPastTheScheduleMakesTheExchangeDue)
{
    struct Case {
        const char *name;
        double secondsBack;
        int exchanges;
    };
    const Case cases[] = {
        {"set back an hour", 3600, 1},
        {"set back past the longest step", 1900, 1},
        {"set back ten seconds", 10, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::TSntpTestServer silent(0.0, true);
        const TDateTime start = EncodeDateTime(2024, 5, 1, 12, 0, 0);
        UseManualClock(start);
        TNTPClient client(
            [&] {
                return TNtpSettings{QStringLiteral("127.0.0.1"), silent.Port(), false};
            },
            {});
        client.SetReceiveTimeOut(100);
        AdvanceManualClock(-c.secondsBack);
        ASSERT_TRUE(client.Step());
        EXPECT_EQ(silent.RequestCount(), c.exchanges);
        // After an exchange the schedule goes on from the new clock: next step 30 s.
        const TDateTime expectedNext
            = c.exchanges > 0 ? IncSecond(start, 30 - c.secondsBack) : IncSecond(start, 15);
        EXPECT_EQ(MilliSecondsBetween(expectedNext, client.NextTime()), 0);
    }
}

TEST_F(NtpClientTest, ClockTurnsBoldAfterTheFirstAttemptEvenAFailedOne)
{
    test::TSntpTestServer silent(0.0, true);
    QString text;
    bool bold = true;
    UseManualClock(EncodeDateTime(2024, 5, 1, 12, 0, 0));
    TNTPClient client(
        [&] {
            return TNtpSettings{QStringLiteral("127.0.0.1"), silent.Port(), false};
        },
        [&](const QString &t, bool b) {
            text = t;
            bold = b;
        });
    client.SetReceiveTimeOut(100);
    ASSERT_TRUE(client.Step()); // on the UI thread: not due yet, the display runs directly
    EXPECT_EQ(text, QStringLiteral("12:00:00"));
    EXPECT_FALSE(bold);
    AdvanceManualClock(15);
    ASSERT_TRUE(client.Step());
    EXPECT_EQ(text, QStringLiteral("12:00:15"));
    EXPECT_TRUE(bold);
    EXPECT_EQ(client.Count(), 2);
    EXPECT_EQ(silent.RequestCount(), 1);
}

// Four looks a second, one hand-over: the display is given the clock only when its text
// or its weight changed.
TEST_F(NtpClientTest, ClockIsHandedOverOnlyWhenItChanges)
{
    test::TSntpTestServer silent(0.0, true);
    QStringList shown;
    const TDateTime start = EncodeDateTime(2024, 5, 1, 12, 0, 0);
    UseManualClock(start);
    TNTPClient client(
        [&] {
            return TNtpSettings{QStringLiteral("127.0.0.1"), silent.Port(), false};
        },
        [&](const QString &t, bool b) { shown << t + (b ? QStringLiteral(" bold") : QString()); });
    client.SetReceiveTimeOut(100);
    for (int quarter = 0; quarter < 8; ++quarter) {
        SetManualClock(IncMilliSecond(start, quarter * 250));
        ASSERT_TRUE(client.Step());
    }
    EXPECT_EQ(shown, QStringList({QStringLiteral("12:00:00"), QStringLiteral("12:00:01")}));
    // The first exchange is due at 15 s: the same second is shown again, now bold.
    SetManualClock(IncSecond(start, 15));
    ASSERT_TRUE(client.Step());
    ASSERT_TRUE(client.Step());
    EXPECT_EQ(shown.size(), 3);
    EXPECT_EQ(shown.last(), QStringLiteral("12:00:15 bold"));
}

TEST_F(NtpClientTest, StopDoesNotWaitOutAnExchangeInFlight)
{
    test::TSntpTestServer silent(0.0, true);
    UseManualClock(EncodeDateTime(2024, 5, 1, 12, 0, 0));
    int shown = 0;
    TNTPClient client(
        [&] {
            return TNtpSettings{QStringLiteral("127.0.0.1"), silent.Port(), false};
        },
        [&](const QString &, bool) { ++shown; });
    AdvanceManualClock(20); // the first exchange is due at once
    client.Start();
    ASSERT_TRUE(test::PumpUntil([&] { return silent.RequestCount() == 1; }));
    client.Stop(); // returns well before the 8-second receive time-out
    EXPECT_FALSE(NTPSynced.load());
    // An abandoned exchange is no network error.
    EXPECT_TRUE(m_folder.LogText(QStringLiteral("TavrioNetError.log")).isEmpty());
}

} // namespace
} // namespace tavrio
