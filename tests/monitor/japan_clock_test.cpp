#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "common/globals.h"
#include "common/ntp_client.h"
#include "monitor/request_thread.h"
#include "feed_fixtures.h"
#include "local_servers.h"
#include "test_support.h"

// The requested data second is Japan time on every computer: the request path runs in
// the zones of the places the program is used from, with and without a time server.

namespace tavrio {
namespace {

// Sets the process's zone for one scope and puts the previous one back.
class TScopedZone {
public:
    explicit TScopedZone(const char *zone)
        : m_wasSet(qEnvironmentVariableIsSet("TZ"))
        , m_saved(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TScopedZone()
    {
        if (m_wasSet)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        tzset();
    }
    TScopedZone(const TScopedZone &) = delete;
    TScopedZone &operator=(const TScopedZone &) = delete;

private:
    bool m_wasSet;
    QByteArray m_saved;
};

// The zone's offset from UTC at a moment, as the C library (and so Qt) sees it.
long ZoneOffsetSeconds(std::time_t at)
{
    std::tm local{};
    localtime_r(&at, &local);
    return local.tm_gmtoff;
}

std::time_t UnixSeconds(TDateTime utc)
{
    return static_cast<std::time_t>(SecondsBetween(EncodeDateTime(1970, 1, 1), utc));
}

// A data second the way the feed's URL names it.
std::string Stamp(TDateTime value)
{
    return FormatDateTime(u"yyyymmddhhnnss", value).toStdString();
}

// Japan time of a UTC moment, worked out by the C library apart from the program's code.
TDateTime JapanTimeOf(std::time_t utcSeconds)
{
    const std::time_t jst = utcSeconds + 9 * 3600;
    std::tm fields{};
    gmtime_r(&jst, &fields);
    return EncodeDateTime(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
        fields.tm_min, fields.tm_sec);
}

constexpr double kServerAheadSeconds = 2.5;

struct ZoneCase {
    const char *zone;
    const char *utcStart; // ISO 8601, UTC; the manual clock starts here
    long offsetAtStart; // the zone's UTC offset then, seconds
    long offsetAtEnd; // six seconds later: differs across a daylight-saving change
    // The first data second asked for: no time server (4 s back), and a server 2.5 s
    // ahead of the computer (AccessDelay 2000: 2 s back).
    const char *firstWithoutServer;
    const char *firstWithServer;
};

const ZoneCase kZoneCases[] = {
    // The machine: on UTC the program asked for 18:26:07 at 03:26:09 Japan time.
    {"UTC", "2024-05-01T18:26:06.300Z", 0, 0, "20240502032603", "20240502032607"},
    // Berlin's clocks go forward at 01:00 UTC.
    {"Europe/Berlin", "2024-03-31T00:59:58.300Z", 3600, 7200, "20240331095955", "20240331095959"},
    // New York's at 07:00 UTC.
    {"America/New_York", "2024-03-10T06:59:58.300Z", -5 * 3600, -4 * 3600, "20240310155955",
        "20240310155959"},
    // Japan itself, over its new year (the feed's folder per day changes).
    {"Asia/Tokyo", "2024-12-31T14:59:58.300Z", 9 * 3600, 9 * 3600, "20241231235955",
        "20241231235959"},
};

class JapanClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedDelay = CachedAccessDelay.load();
        CachedAccessDelay = 2000;
        MonitorRunning = true;
        Reset();
    }
    void TearDown() override
    {
        Reset();
        UseSystemClock();
        CachedAccessDelay = m_savedDelay;
    }
    static void Reset()
    {
        TimeOffset = 0.0;
        NTPSynced = false;
        NTPLastSyncTime = 0.0;
    }

    // One exchange through the program's clock thread: with an answering server it
    // sets the offset and NTPSynced; a silent one (a blocked port) leaves both alone.
    static void Synchronise(bool serverAnswers)
    {
        test::TSntpTestServer server(kServerAheadSeconds, !serverAnswers);
        TNTPClient client(
            [&] {
                return TNtpSettings{QStringLiteral("127.0.0.1"), server.Port(), true};
            },
            {});
        client.SetReceiveTimeOut(100);
        client.DoNow();
        ASSERT_EQ(NTPSynced.load(), serverAnswers);
    }

    std::vector<TDateTime> Drain() { return test::DrainDataTimes(*m_queue); }

    std::shared_ptr<TRequestQueue> m_queue = std::make_shared<TRequestQueue>();
    int m_savedDelay = 2000;
};

// Six seconds of the manual UTC clock in quarter seconds: one request per second, each
// for the Japan-time second behind it, across the zone's daylight-saving change.
TEST_F(JapanClockTest, RequestedSecondIsJapanTimeInEveryZone)
{
    for (const ZoneCase &c : kZoneCases) {
        for (const bool serverAnswers : {false, true}) {
            SCOPED_TRACE(
                std::string(c.zone) + (serverAnswers ? ", server answers" : ", no server"));
            TScopedZone zone(c.zone);
            const QDateTime start
                = QDateTime::fromString(QString::fromUtf8(c.utcStart), Qt::ISODateWithMs);
            ASSERT_TRUE(start.isValid());
            const TDateTime utcStart = FromQDateTime(start.toUTC());
            // The zone is really in force, so a zone lookup anywhere would show.
            EXPECT_EQ(ZoneOffsetSeconds(UnixSeconds(utcStart)), c.offsetAtStart);
            EXPECT_EQ(ZoneOffsetSeconds(UnixSeconds(utcStart) + 6), c.offsetAtEnd);

            Reset();
            UseManualClockUtc(utcStart);
            Synchronise(serverAnswers);
            TRequestThread thread(m_queue);
            thread.ScheduleNextAccess();
            for (int quarter = 1; quarter <= 24; ++quarter) {
                SetManualClockUtc(IncMilliSecond(utcStart, quarter * 250));
                ASSERT_TRUE(thread.Step());
            }
            const std::vector<TDateTime> queued = Drain();
            ASSERT_EQ(queued.size(), 6u);
            const char *first = serverAnswers ? c.firstWithServer : c.firstWithoutServer;
            EXPECT_EQ(Stamp(queued[0]), first);
            for (std::size_t i = 1; i < queued.size(); ++i)
                EXPECT_EQ(Stamp(queued[i]), Stamp(IncSecond(queued[0], static_cast<double>(i))))
                    << i;
        }
    }
}

// The same on the computer's own clock, checked against the C library's reading of it
// within a second: the request is queued at a whole second, and the second ticks on.
TEST_F(JapanClockTest, RequestedSecondIsJapanTimeOnTheRealClock)
{
    for (const ZoneCase &c : kZoneCases) {
        for (const bool serverAnswers : {false, true}) {
            SCOPED_TRACE(
                std::string(c.zone) + (serverAnswers ? ", server answers" : ", no server"));
            TScopedZone zone(c.zone);
            Reset();
            UseSystemClock();
            Synchronise(serverAnswers);
            TRequestThread thread(m_queue);
            thread.ScheduleNextAccess();
            ASSERT_TRUE(test::PumpUntil([&] {
                thread.Step();
                return ItemCount(m_queue.get()) > 0;
            }));
            const std::time_t queuedAt = std::time(nullptr);
            const std::vector<TDateTime> queued = Drain();
            ASSERT_EQ(queued.size(), 1u);
            const int lookBack = serverAnswers ? 2 : 4;
            const double ahead = serverAnswers ? kServerAheadSeconds : 0.0;
            // The due second is the corrected time when queued, give or take the second
            // the reading of the clock may have crossed.
            const TDateTime expected = IncSecond(JapanTimeOf(queuedAt), ahead - lookBack);
            EXPECT_LE(std::llabs(MilliSecondsBetween(expected, queued[0])), 1000)
                << "asked for " << Stamp(queued[0]) << ", Japan time less the look-back is "
                << Stamp(expected);
        }
    }
}

} // namespace
} // namespace tavrio
