#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>

#include <httplib.h>
#include <zlib.h>

#include "common/date_time.h"
#include "common/geodesy.h"
#include "common/travel_time.h"
#include "feed_fixtures.h"
#include "feed_replay.h"
#include "monitor/realtime_decoder.h"
#include "monitor/site_tables.h"

using namespace tavrio;
using namespace tavrio::replay;

namespace {

const TDateTime kT0 = EncodeDateTime(2024, 3, 1, 12, 0, 0);

QByteArray QuietDocument(TDateTime t, const char *letters = "abc")
{
    return QStringLiteral(R"({"realTimeData":{"dataTime":"%1","siteConfigId":"20220301000000",)"
                          R"("intensity":"%2"},"psWave":null,"hypoInfo":null,"estShindo":null})")
        .arg(FormatDateTime(u"yyyy-mm-dd\"T\"hh:nn:ss\"+09:00\"", t), QLatin1StringView(letters))
        .toUtf8();
}

std::string PathFor(TDateTime t)
{
    return FormatDateTime(u"\"/RealTimeData/\"yyyymmdd\"/\"yyyymmddhhnnss\".json\"", t)
        .toStdString();
}

// Inflates gzip or zlib data (window bits 47 detect either wrapper).
QByteArray Inflate(const std::string &data)
{
    z_stream stream{};
    if (inflateInit2(&stream, 47) != Z_OK)
        return {};
    QByteArray out(1 << 20, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&stream, Z_FINISH);
    out.truncate(static_cast<qsizetype>(stream.total_out));
    inflateEnd(&stream);
    return rc == Z_STREAM_END ? out : QByteArray();
}

class FeedReplayTest : public ::testing::Test, protected test::LogFolderFixture {
protected:
    FeedReplayTest()
    {
        m_tables.LoadSiteListLines(
            test::SiteTableLines({{139.7, 35.7}, {135.5, 34.7}, {141.3, 43.1}}),
            TSiteTables::kDefaultBuiltInSiteConfigId, TPointF{139.7f, 35.7f});
        // Seconds 0, 1 and 3 recorded; 2 is missing, so one loop is 4 seconds.
        m_replay.AddDocument(kT0, QuietDocument(kT0, "abc"));
        m_replay.AddDocument(kT0 + kOneSecond, QuietDocument(kT0 + kOneSecond, "ubc"));
        m_replay.AddDocument(kT0 + 3 * kOneSecond, QuietDocument(kT0 + 3 * kOneSecond, "zzk"));
    }
    httplib::Client Client()
    {
        httplib::Client client("127.0.0.1", m_replay.Port());
        client.set_read_timeout(30, 0);
        client.set_decompress(false); // the tests look at the bytes as sent
        return client;
    }

    TSiteTables m_tables;
    TFeedReplay m_replay;
};

TEST_F(FeedReplayTest, RequestedSecondsMapOntoTheLoop)
{
    ASSERT_GT(m_replay.Start(), 0);
    EXPECT_EQ(m_replay.LoopSeconds(), 4);
    struct Case {
        int second; // requested, from the recording's first second
        int status;
        int firstScale; // of the decoded frame's first entry
    };
    const Case cases[] = {
        {0, 200, 0},
        {1, 200, 20},
        {2, 404, 0},
        {3, 200, 10},
        {4, 200, 0},
        {5, 200, 20},
        {-1, 200, 10},
        {4 * 1000 + 1, 200, 20},
    };
    auto client = Client();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.second);
        const TDateTime requested = kT0 + c.second * kOneSecond;
        const auto response = client.Get(PathFor(requested).c_str());
        ASSERT_TRUE(response);
        ASSERT_EQ(response->status, c.status);
        if (c.status != 200)
            continue;
        // Re-timed: the frame describes the second that was asked for.
        const auto frame = DecodeRealTimeData(QByteArray::fromStdString(response->body), m_tables);
        ASSERT_TRUE(frame);
        EXPECT_DOUBLE_EQ(frame->DateTime, requested);
        ASSERT_FALSE(frame->RealShindo.empty());
        EXPECT_EQ(frame->RealShindo[0].Scale, c.firstScale);
    }
    EXPECT_EQ(m_replay.DocumentRequestCount(), static_cast<qint64>(std::size(cases)));
    const auto paths = m_replay.RequestedPaths();
    ASSERT_EQ(paths.size(), std::size(cases));
    EXPECT_EQ(paths[0], PathFor(kT0));
    EXPECT_EQ(paths[1], PathFor(kT0 + kOneSecond));
}

TEST_F(FeedReplayTest, AnchorPlaysTheFirstSecondAtAChosenMoment)
{
    const TDateTime anchor = EncodeDateTime(2025, 1, 2, 3, 4, 5);
    m_replay.SetAnchor(anchor);
    EXPECT_EQ(m_replay.DocumentFor(anchor)->RecordedTime, kT0);
    EXPECT_EQ(m_replay.DocumentFor(anchor + kOneSecond)->RecordedTime, kT0 + kOneSecond);
    EXPECT_EQ(m_replay.DocumentFor(anchor + 2 * kOneSecond), nullptr);
    EXPECT_EQ(m_replay.DocumentFor(anchor - kOneSecond)->RecordedTime, kT0 + 3 * kOneSecond);
}

TEST_F(FeedReplayTest, RetimingMovesReportsAndIds)
{
    TFeedReplay replay;
    replay.AddDocument(kT0,
        R"({"realTimeData":{"dataTime":"2024-03-01T12:00:00+09:00","intensity":""},)"
        R"("hypoInfo":{"items":[{"reportId":"20240301115956","reportNum":"1",)"
        R"("reportTime":"2024-03-01T11:59:59+09:00","originTime":"2024-03-01T11:59:56+09:00"}]},)"
        R"("psWave":{"items":[{"pRadius":"20.5","sRadius":"10"}]}})");
    const TDateTime later = kT0 + 86400 * kOneSecond + 30 * kOneSecond;
    const auto frame = DecodeRealTimeData(replay.ServedBody(later), m_tables);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->EEWList.size(), 1u);
    const TEEWRec &eew = *frame->EEWList[0];
    EXPECT_DOUBLE_EQ(frame->DateTime, later);
    EXPECT_EQ(eew.ReportID, QStringLiteral("20240302120026"));
    EXPECT_DOUBLE_EQ(eew.ReportTime, EncodeDateTime(2024, 3, 2, 12, 0, 29));
    EXPECT_DOUBLE_EQ(eew.OriginTime, EncodeDateTime(2024, 3, 2, 12, 0, 26));
    EXPECT_FLOAT_EQ(eew.PWaveRadius, 20.5f);

    replay.SetRetime(false);
    EXPECT_EQ(DecodeRealTimeData(replay.ServedBody(later), m_tables)->DateTime, kT0);
}

TEST_F(FeedReplayTest, Faults)
{
    struct Case {
        const char *name;
        TFault fault;
        int status; // 0: no usable response
        bool decodes; // the body (inflated when compressed) gives a frame
        const char *encoding;
    };
    const Case cases[] = {
        {"not found", {TFaultKind::NotFound, 1, 0}, 404, false, ""},
        {"server error", {TFaultKind::ServerError, 1, 0}, 500, false, ""},
        {"truncated", {TFaultKind::Truncate, 1, 0}, 200, false, ""},
        {"gzip", {TFaultKind::Gzip, 1, 0}, 200, true, "gzip"},
        {"deflate", {TFaultKind::Deflate, 1, 0}, 200, true, "deflate"},
        {"short delay", {TFaultKind::Delay, 1, 1}, 200, true, ""},
        {"redirect loop", {TFaultKind::RedirectLoop, 1, 0}, 302, false, ""},
        {"cut connection", {TFaultKind::CutConnection, 1, 0}, 0, false, ""},
    };
    ASSERT_GT(m_replay.Start(), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_replay.ClearFaults();
        m_replay.AddFault(c.fault);
        auto client = Client();
        const auto response = client.Get(PathFor(kT0).c_str());
        if (c.status == 0) {
            EXPECT_FALSE(response && response->status == 200
                && response->body.size() == static_cast<size_t>(QuietDocument(kT0).size()));
            continue;
        }
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, c.status);
        EXPECT_EQ(response->get_header_value("Content-Encoding"), c.encoding);
        QByteArray body = QByteArray::fromStdString(response->body);
        if (*c.encoding)
            body = Inflate(response->body);
        EXPECT_EQ(DecodeRealTimeData(body, m_tables) != nullptr, c.decodes);
        if (c.fault.Kind == TFaultKind::RedirectLoop) {
            EXPECT_EQ(response->get_header_value("Location"), PathFor(kT0));
        }
    }
}

TEST_F(FeedReplayTest, FaultEveryNthRequest)
{
    m_replay.AddFault({TFaultKind::ServerError, 3, 0});
    ASSERT_GT(m_replay.Start(), 0);
    auto client = Client();
    std::vector<int> statuses;
    for (int i = 0; i < 6; ++i)
        statuses.push_back(client.Get(PathFor(kT0).c_str())->status);
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 500, 200, 200, 500}));
}

TEST_F(FeedReplayTest, SiteListAndUnknownPaths)
{
    ASSERT_GT(m_replay.Start(), 0);
    auto client = Client();
    EXPECT_EQ(client.Get("/SiteList/sitelist.json")->status, 404);
    EXPECT_EQ(client.Get("/RealTimeData/20240302/20240301120000.json")->status, 404);
    EXPECT_EQ(client.Get("/RealTimeData/20240301/20240301120000")->status, 404);
    EXPECT_EQ(client.Get("/RealTimeData/20240230/20240230120000.json")->status, 404);
    m_replay.SetSiteList(R"({"siteConfigId":"20220301000000","items":[[35.7,139.7]]})");
    const auto list = client.Get("/SiteList/sitelist.json");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, 200);
    EXPECT_NE(list->body.find("20220301000000"), std::string::npos);
}

TEST_F(FeedReplayTest, StopEndsADelayInProgress)
{
    m_replay.AddFault({TFaultKind::Delay, 1, 600000});
    ASSERT_GT(m_replay.Start(), 0);
    std::optional<int> status;
    std::thread fetch([&] {
        auto client = Client();
        const auto response = client.Get(PathFor(kT0).c_str());
        status = response ? response->status : 0;
    });
    // Stop once the request is waiting inside the server.
    for (int i = 0; i < 2000 && m_replay.DocumentRequestCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    m_replay.Stop();
    fetch.join();
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 200);
}

// A stale reply is the previous second's document, re-timed to that second, and it lands
// after the next request has already been answered with its own, newer second.
TEST_F(FeedReplayTest, StaleReplyLandsAfterANewerOne)
{
    m_replay.AddFault({TFaultKind::Stale, 2, 2000});
    ASSERT_GT(m_replay.Start(), 0);
    const TDateTime second1 = kT0 + kOneSecond;
    std::mutex mutex;
    std::vector<std::string> landed; // which reply arrived, in order

    auto first = Client();
    const auto fresh = first.Get(PathFor(second1).c_str()); // request 1: not faulted
    ASSERT_TRUE(fresh);
    ASSERT_EQ(fresh->status, 200);
    EXPECT_DOUBLE_EQ(
        DecodeRealTimeData(QByteArray::fromStdString(fresh->body), m_tables)->DateTime, second1);

    std::optional<httplib::Result> stale;
    std::thread staleFetch([&] {
        auto client = Client();
        auto result = client.Get(PathFor(second1).c_str()); // request 2: stale
        std::lock_guard lock(mutex);
        landed.push_back("stale");
        stale = std::move(result);
    });
    // The next second is asked for while the stale reply is still held back.
    for (int i = 0; i < 2000 && m_replay.DocumentRequestCount() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(m_replay.DocumentRequestCount(), 2);
    auto third = Client();
    const auto newer = third.Get(PathFor(kT0 + 3 * kOneSecond).c_str()); // request 3
    {
        std::lock_guard lock(mutex);
        landed.push_back("newer");
    }
    staleFetch.join();

    EXPECT_EQ(landed, (std::vector<std::string>{"newer", "stale"}));
    ASSERT_TRUE(newer);
    ASSERT_EQ(newer->status, 200);
    const auto newerFrame = DecodeRealTimeData(QByteArray::fromStdString(newer->body), m_tables);
    ASSERT_TRUE(newerFrame);
    EXPECT_DOUBLE_EQ(newerFrame->DateTime, kT0 + 3 * kOneSecond);

    ASSERT_TRUE(stale && *stale);
    ASSERT_EQ((*stale)->status, 200);
    const auto staleFrame = DecodeRealTimeData(QByteArray::fromStdString((*stale)->body), m_tables);
    ASSERT_TRUE(staleFrame);
    // The second before the one asked for, with that second's letters ("abc").
    EXPECT_DOUBLE_EQ(staleFrame->DateTime, kT0);
    ASSERT_FALSE(staleFrame->RealShindo.empty());
    EXPECT_EQ(staleFrame->RealShindo[0].Scale, 0);
    EXPECT_EQ(QByteArray::fromStdString((*stale)->body), m_replay.ServedBody(kT0));
}

// Stale for a second whose previous second is missing from the recording: nothing older
// to serve, so the missing second's 404.
TEST_F(FeedReplayTest, StaleWithoutAnOlderDocumentIsMissing)
{
    m_replay.AddFault({TFaultKind::Stale, 1, 0});
    ASSERT_GT(m_replay.Start(), 0);
    auto client = Client();
    const auto response = client.Get(PathFor(kT0 + 3 * kOneSecond).c_str()); // 2 is missing
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 404);
}

// A feed outage on demand: paused, every feed request answers 503 (and is still
// counted); resumed, the same requests are answered again. Driven both through the
// library and over HTTP, as a test that runs the replay program does.
TEST_F(FeedReplayTest, PauseAnswersEveryFeedRequestWithUnavailable)
{
    m_replay.SetSiteList(R"({"siteConfigId":"20220301000000","items":[[35.7,139.7]]})");
    ASSERT_GT(m_replay.Start(), 0);
    auto client = Client();
    auto statuses = [&] {
        std::vector<int> result;
        for (const char *path :
            {"/SiteList/sitelist.json", "/RealTimeData/20240301/20240301120000.json"}) {
            const auto response = client.Get(path);
            result.push_back(response ? response->status : 0);
        }
        return result;
    };
    EXPECT_EQ(statuses(), (std::vector<int>{200, 200}));

    m_replay.Pause();
    EXPECT_TRUE(m_replay.Paused());
    EXPECT_EQ(statuses(), (std::vector<int>{503, 503}));
    m_replay.Resume();
    EXPECT_EQ(statuses(), (std::vector<int>{200, 200}));

    const auto paused = client.Post("/control/pause");
    ASSERT_TRUE(paused);
    EXPECT_EQ(paused->status, 200);
    EXPECT_TRUE(m_replay.Paused());
    EXPECT_EQ(statuses(), (std::vector<int>{503, 503}));
    const auto resumed = client.Post("/control/resume");
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->status, 200);
    EXPECT_FALSE(m_replay.Paused());
    EXPECT_EQ(statuses(), (std::vector<int>{200, 200}));
    // Only POST changes the state: a stray GET leaves the feed running.
    EXPECT_EQ(client.Get("/control/pause")->status, 404);
    EXPECT_FALSE(m_replay.Paused());
    EXPECT_EQ(m_replay.DocumentRequestCount(), 5); // the paused ones too
}

// A loop stretched beyond the recording repeats the quiet lead after it, so the recorded
// warning comes back once per stretched loop and nowhere else.
TEST_F(FeedReplayTest, StretchedLoopRepeatsTheQuietLead)
{
    TFeedReplay replay;
    auto withReport = [](TDateTime t) {
        QByteArray body = QuietDocument(t);
        body.replace(R"("hypoInfo":null)",
            R"("hypoInfo":{"items":[{"reportId":"20240301115956","reportNum":"1"}]})");
        return body;
    };
    // Seconds 0-2 quiet, 3-4 a warning, 5 quiet: a 6 s recording with a 3 s quiet lead.
    for (int s = 0; s < 6; ++s) {
        const TDateTime t = kT0 + s * kOneSecond;
        replay.AddDocument(t, s == 3 || s == 4 ? withReport(t) : QuietDocument(t));
    }
    EXPECT_FALSE(replay.SetLoopLength(5)); // shorter than the recording
    EXPECT_EQ(replay.LoopSeconds(), 6);
    ASSERT_TRUE(replay.SetLoopLength(10));
    EXPECT_EQ(replay.LoopSeconds(), 10);
    // Recorded second played at each requested second over two loops.
    const int expected[] = {0, 1, 2, 3, 4, 5, 0, 1, 2, 0, 0, 1, 2, 3, 4, 5, 0, 1, 2, 0};
    for (int s = 0; s < static_cast<int>(std::size(expected)); ++s) {
        SCOPED_TRACE(s);
        const TRecordedDocument *document = replay.DocumentFor(kT0 + s * kOneSecond);
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(std::llround((document->RecordedTime - kT0) / kOneSecond), expected[s]);
        // Filler seconds are re-timed like any other.
        const auto frame = DecodeRealTimeData(replay.ServedBody(kT0 + s * kOneSecond), m_tables);
        ASSERT_TRUE(frame);
        EXPECT_DOUBLE_EQ(frame->DateTime, kT0 + s * kOneSecond);
        EXPECT_EQ(frame->EEWList.size(), expected[s] == 3 || expected[s] == 4 ? 1u : 0u);
    }
    ASSERT_TRUE(replay.SetLoopLength(0));
    EXPECT_EQ(replay.LoopSeconds(), 6);

    // A recording that opens with a report has no quiet lead to stretch with.
    TFeedReplay loud;
    loud.AddDocument(kT0, withReport(kT0));
    loud.AddDocument(kT0 + kOneSecond, QuietDocument(kT0 + kOneSecond));
    EXPECT_FALSE(loud.SetLoopLength(60));
    EXPECT_EQ(loud.LoopSeconds(), 2);
}

TEST_F(FeedReplayTest, LoadFolderNeedsDocuments)
{
    QTemporaryDir dir;
    test::WriteFile(dir.filePath(QStringLiteral("notes.json")), "{}");
    TFeedReplay replay;
    QString error;
    EXPECT_FALSE(replay.LoadFolder(dir.path(), &error));
    EXPECT_TRUE(error.contains(dir.path()));
}

// The committed scenario: quiet, a warning of growing reports and radii, quiet again;
// every report a training one; every document decodes against the built-in list.
TEST_F(FeedReplayTest, Scenario)
{
    if (!QFile::exists(QStringLiteral(":/SITELIST")))
        GTEST_SKIP() << "built-in site list is not compiled in";
    TSiteTables tables;
    tables.LoadAreaCodeList();
    tables.LoadSiteList(TPointF{139.7f, 35.7f});
    TFeedReplay replay;
    ASSERT_TRUE(replay.LoadFolder(QStringLiteral(TAVRIO_SOURCE_DIR "/tools/feed-replay/scenario")));
    replay.SetAnchor(EncodeDateTime(2026, 7, 1, 9, 0, 0));
    const qint64 loop = replay.LoopSeconds();
    ASSERT_GT(loop, 90);
    int firstWarning = -1;
    int lastWarning = -1;
    int lastReportNo = 0;
    float lastS = 0.0f;
    for (int s = 0; s < loop; ++s) {
        SCOPED_TRACE(s);
        const TDateTime requested = EncodeDateTime(2026, 7, 1, 9, 0, 0) + s * kOneSecond;
        const auto frame = DecodeRealTimeData(replay.ServedBody(requested), tables);
        ASSERT_TRUE(frame);
        EXPECT_DOUBLE_EQ(frame->DateTime, requested);
        EXPECT_EQ(frame->RealShindo.size(), tables.SiteList().size());
        if (frame->EEWList.empty())
            continue;
        if (firstWarning < 0)
            firstWarning = s;
        lastWarning = s;
        ASSERT_EQ(frame->EEWList.size(), 1u);
        const TEEWRec &eew = *frame->EEWList[0];
        EXPECT_TRUE(eew.IsTraining);
        EXPECT_GE(eew.ReportNo, lastReportNo);
        EXPECT_GE(eew.SWaveRadius, lastS);
        EXPECT_GE(eew.PWaveRadius, eew.SWaveRadius);
        EXPECT_NE(eew.EpicenterXY, (TPoint{0, 0}));
        lastReportNo = eew.ReportNo;
        lastS = eew.SWaveRadius;
    }
    EXPECT_GE(firstWarning, 60); // a quiet minute first
    EXPECT_LT(lastWarning, loop - 10); // and quiet again at the end
    EXPECT_GE(lastReportNo, 3);
    EXPECT_GT(lastS, 100.0f); // the S wave has travelled by the end of the warning
}

// The scenario's warning over the whole built-in site list: the radii of every second,
// and the letters of the sites with their distance from the epicentre.
class ScenarioTest : public FeedReplayTest {
protected:
    struct Second {
        TDateTime Time = 0.0;
        TDateTime OriginTime = 0.0;
        int DepthInt = 0;
        float SWaveRadius = 0.0f;
        std::vector<std::pair<float, int>> Sites; // (km from the epicentre, scale)
    };

    void SetUp() override
    {
        if (!QFile::exists(QStringLiteral(":/SITELIST")))
            GTEST_SKIP() << "built-in site list is not compiled in";
        TSiteTables tables;
        tables.LoadAreaCodeList();
        tables.LoadSiteList(TPointF{139.7f, 35.7f});
        TFeedReplay replay;
        ASSERT_TRUE(
            replay.LoadFolder(QStringLiteral(TAVRIO_SOURCE_DIR "/tools/feed-replay/scenario")));
        const TDateTime anchor = EncodeDateTime(2026, 7, 1, 9, 0, 0);
        replay.SetAnchor(anchor);
        for (int s = 0; s < replay.LoopSeconds(); ++s) {
            const auto frame
                = DecodeRealTimeData(replay.ServedBody(anchor + s * kOneSecond), tables);
            ASSERT_TRUE(frame) << s;
            if (frame->EEWList.empty()) {
                m_quiet.push_back(s);
                m_quietMaxScale = std::max(m_quietMaxScale,
                    std::max_element(frame->RealShindo.begin(), frame->RealShindo.end(),
                        [](const TSiteRec &a, const TSiteRec &b) { return a.Scale < b.Scale; })
                        ->Scale);
                continue;
            }
            const TEEWRec &eew = *frame->EEWList[0];
            Second second{frame->DateTime, eew.OriginTime, eew.DepthInt, eew.SWaveRadius, {}};
            for (const TSiteRec &site : frame->RealShindo)
                second.Sites.emplace_back(
                    GetHubenyDistance(eew.Epicenter, site.LatLon), site.Scale);
            m_warning.push_back(std::move(second));
        }
        ASSERT_FALSE(m_warning.empty());
    }

    std::vector<Second> m_warning;
    std::vector<int> m_quiet; // seconds without a report
    int m_quietMaxScale = 0;
};

// Wherever a site lies, the S front drawn from the feed's radius reaches it at the second
// a countdown from the same table reaches zero.
TEST_F(ScenarioTest, SFrontReachesEverySiteWhenTheCountdownEnds)
{
    const TSojihyoList &table = BuiltInTravelTimes();
    const Second &last = m_warning.back();
    int reached = 0;
    for (const auto &[distance, scale] : last.Sites) {
        if (distance > last.SWaveRadius)
            continue;
        SCOPED_TRACE(testing::Message() << "site " << distance << " km away");
        const auto travel = SWaveTravelSeconds(table, distance, last.DepthInt);
        ASSERT_TRUE(travel.has_value());
        const TDateTime countdownEnds = last.OriginTime + *travel * kOneSecond;
        const auto front = std::find_if(m_warning.begin(), m_warning.end(),
            [km = distance](const Second &s) { return s.SWaveRadius >= km; });
        ASSERT_NE(front, m_warning.end());
        // The feed speaks once a second: the front arrives on the first second at or after
        // the moment the countdown names.
        EXPECT_GE(front->Time - countdownEnds, -0.05 * kOneSecond);
        EXPECT_LT(front->Time - countdownEnds, kOneSecond);
        ++reached;
    }
    EXPECT_GT(reached, 100); // sites from about 70 km out to the last front
}

// Near the epicentre the shaking reaches 6弱, 6強 and 7 ('v', 'w', 'x'), but only where
// the S front has already passed, and it has faded before the warning ends.
TEST_F(ScenarioTest, StrongestShakingFollowsTheSFront)
{
    std::set<int> strong;
    for (const Second &second : m_warning) {
        for (const auto &[distance, scale] : second.Sites) {
            if (scale < 21)
                continue;
            strong.insert(scale);
            EXPECT_LE(distance, second.SWaveRadius + 0.5f)
                << "scale " << scale << " ahead of the S front";
            EXPECT_LT(distance, 150.0f); // near the epicentre only
        }
    }
    EXPECT_EQ(strong, (std::set<int>{21, 22, 23}));
    int strongAtTheEnd = 0;
    for (const auto &[distance, scale] : m_warning.back().Sites)
        strongAtTheEnd += scale >= 21 ? 1 : 0;
    EXPECT_EQ(strongAtTheEnd, 0);
    EXPECT_LT(m_quietMaxScale, 21);
}

} // namespace
