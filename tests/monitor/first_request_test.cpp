#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/globals.h"
#include "feed_fixtures.h"
#include "feed_replay.h"
#include "monitor/feed_acquisition.h"
#include "monitor/realtime_decoder.h"
#include "monitor/site_tables.h"

// The first frame after start: the pool asks for its first document at once, over real
// HTTP against the feed replay, instead of waiting for the schedule's next due time.
namespace tavrio {
namespace {

TDateTime At(int second, int msec = 0)
{
    return EncodeDateTime(2024, 5, 1, 12, 0, second, msec);
}

class FirstRequestTest : public ::testing::Test {
protected:
    FirstRequestTest()
    {
        m_tables.LoadSiteListLines(test::SiteTableLines({{139.7, 35.7}, {135.5, 34.7}}),
            TSiteTables::kDefaultBuiltInSiteConfigId, TPointF{139.7f, 35.7f});
        // One recorded second; the replay answers every second with it, re-timed.
        m_replay.AddDocument(At(0),
            R"({"realTimeData":{"dataTime":"2024-05-01T12:00:00+09:00",)"
            R"("siteConfigId":"20220301000000","intensity":"ak"},"psWave":null,)"
            R"("hypoInfo":null,"estShindo":null})");
        m_savedDelay = CachedAccessDelay.load();
        MonitorRunning = true;
        FormVisible = true;
        TimeOffset = 0.0;
    }
    ~FirstRequestTest() override
    {
        m_replay.Stop();
        UseSystemClock();
        CachedAccessDelay = m_savedDelay;
        NTPSynced = false;
    }

    TSiteTables m_tables;
    replay::TFeedReplay m_replay;
    int m_savedDelay = 2000;
};

// The clock stands still at 12:00:09.300, 700 ms before the first due time, so anything
// fetched came from the first request alone. Before the first clock synchronisation the
// newest second the feed has is four seconds back (12:00:05); once synchronised, the
// delay's two (12:00:07).
TEST_F(FirstRequestTest, ThePoolFetchesTheNewestPublishedSecondAtOnce)
{
    const int port = m_replay.Start();
    ASSERT_GT(port, 0);
    for (const bool synced : {false, true}) {
        SCOPED_TRACE(synced ? "synchronised clock" : "clock not yet synchronised");
        UseManualClock(At(9, 300));
        NTPSynced = synced;
        TFeedNetSettings settings;
        settings.YahooURL
            = QStringLiteral("http://127.0.0.1:%1/RealTimeData/(date)/(datetime).json").arg(port);
        auto requests = std::make_shared<TRequestQueue>();
        auto responses = std::make_shared<TResponseQueue>();
        const TSiteTables &tables = m_tables;
        const qint64 before = m_replay.DocumentRequestCount();
        {
            TFeedAcquisition pool(2, 2000, settings, requests, responses,
                [&tables](const QByteArray &body) { return DecodeRealTimeData(body, tables); });
            pool.Start();
            ASSERT_TRUE(test::PumpUntil([&] { return ItemCount(responses.get()) > 0; }));
        }
        EXPECT_EQ(m_replay.DocumentRequestCount() - before, 1);
        const std::string expected = synced ? "/RealTimeData/20240501/20240501120007.json"
                                            : "/RealTimeData/20240501/20240501120005.json";
        EXPECT_EQ(m_replay.RequestedPaths().back(), expected);
        const std::unique_ptr<TResponseRec> response = PopItem(responses.get());
        ASSERT_TRUE(response && response->KyoshinRec);
        const TDateTime second = synced ? At(7) : At(5);
        EXPECT_EQ(MilliSecondsBetween(second, response->ReportTime), 0);
        EXPECT_EQ(MilliSecondsBetween(second, response->KyoshinRec->DateTime), 0);
        EXPECT_EQ(MilliSecondsBetween(At(9, 300), response->AccessTime), 0);
        EXPECT_EQ(ItemCount(requests.get()), 0);
    }
}

} // namespace
} // namespace tavrio
