#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/http_client.h"
#include "common/image_lists.h"
#include "common/geodesy.h"
#include "common/globals.h"
#include "common/travel_time.h"
#include "common/push_sender.h"
#include "monitor/intensity_renderer.h"
#include "monitor/kyoshin_layer.h"
#include "monitor/request_thread.h"
#include "monitor/realtime_decoder.h"
#include "monitor/site_tables.h"
#include "recording_view.h"
#include "settings/options.h"
#include "local_servers.h"
#include "settings/last_applied_options.h"
#include "settings/net_settings.h"
#include "test_support.h"

using namespace tavrio;

namespace {

const TDateTime kNow = EncodeDateTime(2024, 1, 1, 16, 10, 30);

// A monitor on real tables and settings in a temporary program folder. The window is
// "hidden" so the fetch threads take requests without fetching: every frame comes from
// the test through the response queue. The folder's settings point the feed at a closed
// loopback port all the same.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppClosing = false;
        FormVisible = false;
        EEWMode = false;
        MapPosIndex = kMapPosMiddle;
        MapRect = MapPosRects[kMapPosMiddle];
        NewSiteConfigFound = false;
        NewSiteConfigHandled = false;
        UseManualClock(kNow);
        m_options = std::make_unique<TOptions>(m_folder.IniPath());
        Options = m_options.get();
        m_home = {};
        m_home.PointF = {139.69f, 35.69f}; // Tokyo
        m_home.PointXY = LatLonToMapXY(m_home.PointF);
        m_home.AmpFactor = 1.0f;
        m_requests = std::make_shared<TRequestQueue>();
        m_responses = std::make_shared<TResponseQueue>();
    }
    void TearDown() override
    {
        m_engine.reset();
        Options = nullptr;
        m_options.reset();
        FormVisible = true;
        MonitorRunning = true;
        UseSystemClock();
    }

    TKyoshinLayer &Engine()
    {
        if (!m_engine) {
            m_engine = std::make_unique<TKyoshinLayer>(
                m_view, m_requests, m_responses, TMonitorInputs{m_home, nullptr, m_training});
            MonitorRunning = true;
        }
        return *m_engine;
    }

    // A frame with the given reports and no site values. Frames are shown in data order,
    // so by default each one carries the second after the previous one's.
    void Push(std::vector<TEEWRec> reports, TDateTime dataTime = 0.0)
    {
        if (dataTime <= 0.0)
            dataTime = IncSecond(m_lastDataTime, 1);
        m_lastDataTime = std::max(m_lastDataTime, dataTime);
        auto frame = std::make_unique<TKyoshinRec>();
        InitKyoshinRec(*frame, dataTime);
        frame->KyoshinDateTime = dataTime;
        for (auto &r : reports)
            frame->EEWList.push_back(std::make_unique<TEEWRec>(r));
        auto response = std::make_unique<TResponseRec>();
        InitResponseRec(*response, std::move(frame), dataTime, 200);
        PushItem(m_responses.get(), std::move(response));
    }

    // Pixels of the map around one site of the given colour step at `at` (on the layer)
    // that its spot colours, from a frame with that site alone.
    int SpotPixels(TPoint at, int scale)
    {
        auto frame = std::make_unique<TKyoshinRec>();
        const TDateTime dataTime = IncSecond(m_lastDataTime, 1);
        m_lastDataTime = dataTime;
        InitKyoshinRec(*frame, dataTime);
        frame->KyoshinDateTime = dataTime;
        TSiteRec &site = frame->RealShindo.emplace_back();
        site.Scale = scale;
        site.Shindo = scale / 2.0f - 5.0f;
        site.MapXY = at;
        auto response = std::make_unique<TResponseRec>();
        InitResponseRec(*response, std::move(frame), dataTime, 200);
        PushItem(m_responses.get(), std::move(response));
        Engine().OnTimer();
        const QColor spot = QColor::fromRgba(SpotColors[static_cast<size_t>(scale)]);
        int count = 0;
        for (int y = at.Y - 40; y < at.Y + 8; ++y) {
            for (int x = at.X - 40; x < at.X + 8; ++x) {
                const QColor got
                    = QColor::fromRgb(m_view.display.pixel(x - MapRect.Left, y - MapRect.Top));
                if (std::abs(got.red() - spot.red()) + std::abs(got.green() - spot.green())
                        + std::abs(got.blue() - spot.blue())
                    < 30)
                    ++count;
            }
        }
        return count;
    }

    static TEEWRec Report(const QString &id, int no, TPointF epicenter = {139.0f, 35.0f})
    {
        TEEWRec r;
        InitEEWRec(r, id);
        r.ReportNo = no;
        r.Epicenter = epicenter;
        r.EpicenterXY = LatLonToMapXY(epicenter);
        r.OriginTime = IncSecond(kNow, -20);
        r.ReportTime = IncSecond(kNow, -5);
        r.Magnitude = 5.0f;
        r.MaxShindo = QStringLiteral("4");
        r.MaxShindoSingle = 4.0f;
        r.Depth = QStringLiteral("10km");
        r.DepthInt = 10;
        return r;
    }

    // Loopback "Tavrio.ini": the fetch pool these settings start never leaves the machine.
    test::TScopedAppFolder m_folder;
    std::unique_ptr<TOptions> m_options;
    std::shared_ptr<TRequestQueue> m_requests;
    std::shared_ptr<TResponseQueue> m_responses;
    std::shared_ptr<TTrainingQueue> m_training = std::make_shared<TTrainingQueue>();
    TCurrentLocation m_home;
    test::TRecordingView m_view;
    std::unique_ptr<TKyoshinLayer> m_engine;
    TDateTime m_lastDataTime = IncSecond(kNow, -3);
};

} // namespace

TEST_F(EngineTest, OnlyTheNewestQueuedResponseIsProcessed)
{
    Engine();
    Push({}, EncodeDateTime(2024, 1, 1, 16, 10, 28));
    Push({}, EncodeDateTime(2024, 1, 1, 16, 10, 29));
    Engine().OnTimer();
    ASSERT_EQ(m_view.dateLabels.size(), 1u);
    EXPECT_EQ(m_view.dateLabels[0], QStringLiteral("2024-01-01 16:10:29"));
    EXPECT_EQ(ItemCount(m_responses.get()), 0);
    EXPECT_EQ(m_view.indexLabel, QStringLiteral("地表リアルタイム震度"));
}

TEST_F(EngineTest, EEWModeFollowsTheFrames)
{
    Engine();
    Push({});
    Engine().OnTimer();
    EXPECT_FALSE(EEWMode);
    EXPECT_TRUE(m_view.subPanels.empty()); // a quiet frame changes only the picture

    Push({Report(QStringLiteral("A"), 1, {145.0f, 45.0f})});
    Engine().OnTimer();
    EXPECT_TRUE(EEWMode);
    ASSERT_EQ(m_view.subPanels.size(), 1u);
    EXPECT_EQ(m_view.subPanels.back(), spEEW);
    EXPECT_EQ(MapPosIndex, 2); // moved to the epicentre
    ASSERT_TRUE(m_view.eewPanel.has_value());
    EXPECT_EQ(m_view.eewPanel->ReportID, QStringLiteral("A"));

    // The feed's reports end; the warning stays on the screen for AfterEachReport seconds
    // after the last of them.
    Push({});
    Engine().OnTimer();
    EXPECT_TRUE(EEWMode);
    EXPECT_EQ(m_view.subPanels.size(), 1u);
    AdvanceManualClock(Options->EEW().AfterEachReport());
    Push({});
    Engine().OnTimer();
    EXPECT_FALSE(EEWMode);
    EXPECT_EQ(m_view.subPanels.back(), spJmaList);
    EXPECT_EQ(MapPosIndex, kMapPosMiddle);
    EXPECT_EQ(MapRect, MapPosRects[kMapPosMiddle]);
}

TEST_F(EngineTest, AReportIsNewOnceUntilTwoHundredSecondsPass)
{
    Engine();
    auto isNew = [&] {
        Engine().OnTimer();
        return m_view.eewPanel.has_value() && m_view.eewPanel->IsNewReport;
    };
    Push({Report(QStringLiteral("A"), 1)});
    EXPECT_TRUE(isNew());
    for (int i = 0; i < 5; ++i) {
        AdvanceManualClock(1);
        Push({Report(QStringLiteral("A"), 1)});
        EXPECT_FALSE(isNew());
    }
    Push({Report(QStringLiteral("A"), 2)});
    EXPECT_TRUE(isNew()); // a new number of the same event
    AdvanceManualClock(201);
    Push({Report(QStringLiteral("A"), 2)});
    Engine().OnTimer(); // this tick prunes the memory after processing
    Push({Report(QStringLiteral("A"), 2)});
    EXPECT_TRUE(isNew());
}

TEST_F(EngineTest, MapPositionOfAPoint)
{
    const struct {
        TPointF point;
        int position;
    } cases[] = {{{140.0f, 35.0f}, 4}, {{145.0f, 45.0f}, 2}, {{110.0f, 35.0f}, 4},
        {{130.0f, 45.0f}, 0}, {{125.0f, 25.0f}, 6}};
    for (const auto &c : cases) {
        Engine().RecalcMapRect(c.point);
        EXPECT_EQ(MapPosIndex, c.position) << c.point.X << "," << c.point.Y;
        EXPECT_EQ(MapRect, MapPosRects[static_cast<size_t>(c.position)]);
    }
}

// The countdown comes from the S wave's travel time to the user's distance at the
// report's depth: no speed taken from the present radius, so it is the same whatever the
// radius and whenever the frame comes.
TEST_F(EngineTest, ArrivalOfTheSWave)
{
    Engine();
    TEEWRec r = Report(QStringLiteral("A"), 1, {140.69f, 37.69f}); // about 230 km from Tokyo
    r.OriginTime = IncSecond(kNow, -10);
    const float distance = GetHubenyDistance(r.Epicenter, m_home.PointF);
    struct Case {
        const char *name;
        int depth;
        float sRadius;
    };
    const Case cases[] = {{"shallow, no radius yet", 10, 0.0f}, {"shallow, radius 30", 10, 30.0f},
        {"deep", 120, 0.0f}};
    double shallowTravel = 0.0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        r.DepthInt = c.depth;
        r.SWaveRadius = c.sRadius;
        Push({r});
        Engine().OnTimer();
        ASSERT_TRUE(m_view.eewPanel.has_value());
        const auto travel = SWaveTravelSeconds(BuiltInTravelTimes(), distance, c.depth);
        ASSERT_TRUE(travel.has_value());
        EXPECT_NEAR(m_view.eewPanel->ArrivalTime, IncSecond(r.OriginTime, *travel), 1e-6);
        // Over about 230 km the S wave needs about a minute (JMA2001: 59 s to 220 km and
        // 62 s to 230 km for either depth).
        EXPECT_GT(*travel, 58.0);
        EXPECT_LT(*travel, 66.0);
        if (c.depth == 10)
            shallowTravel = *travel;
    }

    // Once the arrival has passed: 0, whatever the radius says.
    r.DepthInt = 10;
    r.SWaveRadius = 0.0f;
    AdvanceManualClock(shallowTravel);
    Push({r});
    Engine().OnTimer();
    EXPECT_EQ(m_view.eewPanel->ArrivalTime, 0.0);

    Options->InfoPanel().SetCountDownEnabled(false);
    Push({r});
    Engine().OnTimer();
    EXPECT_EQ(m_view.eewPanel->ArrivalTime, -1.0);
}

// With several fetch threads an older second can land after a newer one: it must not move
// the picture back, and above all must not end a warning that is still on.
TEST_F(EngineTest, AnOlderFrameAfterANewerOneIsDropped)
{
    Engine();
    const TDateTime t = kNow;
    Push({Report(QStringLiteral("A"), 1)}, IncSecond(t, 2));
    Engine().OnTimer();
    ASSERT_TRUE(EEWMode);
    Push({}, IncSecond(t, 1)); // the quiet second before the warning, late
    Engine().OnTimer();
    EXPECT_TRUE(EEWMode);
    EXPECT_EQ(m_view.dateLabels.back(), FormatDateTime(u"yyyy-mm-dd hh:nn:ss", IncSecond(t, 2)));
    Push({Report(QStringLiteral("A"), 1)}, IncSecond(t, 2)); // the same second again
    Engine().OnTimer();
    EXPECT_EQ(m_view.dateLabels.size(), 1u);

    // Queued together, the later data wins whatever the order of arrival.
    Push({Report(QStringLiteral("A"), 2)}, IncSecond(t, 4));
    Push({Report(QStringLiteral("A"), 1)}, IncSecond(t, 3));
    Engine().OnTimer();
    ASSERT_EQ(m_view.dateLabels.size(), 2u);
    EXPECT_EQ(m_view.dateLabels.back(), FormatDateTime(u"yyyy-mm-dd hh:nn:ss", IncSecond(t, 4)));
    EXPECT_EQ(m_view.eewPanel->ReportNo, 2);
    EXPECT_TRUE(m_view.eewPanel->IsNewReport);

    // A clock set far back leaves the remembered data time in the future: forgotten, so the
    // monitor goes on instead of waiting for the clock to catch up.
    AdvanceManualClock(-3600);
    Push({}, IncSecond(CorrectedNow(), -2));
    Engine().OnTimer();
    EXPECT_EQ(m_view.dateLabels.size(), 3u);
    EXPECT_FALSE(EEWMode);
}

// Two warnings at once: when the other one takes the top without being new, the distance,
// countdown, estimate and map position go with it.
TEST_F(EngineTest, TheTopReportsFiguresFollowTheTop)
{
    Options->InfoPanel().SetEstShindoEnabled(true);
    Engine();
    TEEWRec north = Report(QStringLiteral("N"), 1, {145.0f, 45.0f}); // far, RightTop
    north.MaxShindoSingle = 4.0f;
    north.Magnitude = 6.0f;
    TEEWRec south = Report(QStringLiteral("S"), 1, {139.8f, 35.0f}); // near Tokyo, Middle
    south.MaxShindoSingle = 3.0f;
    south.Magnitude = 4.0f;
    Push({north, south});
    Engine().OnTimer();
    ASSERT_EQ(m_view.eewPanel->ReportID, QStringLiteral("N"));
    EXPECT_EQ(MapPosIndex, 2);
    const TDateTime northArrival = m_view.eewPanel->ArrivalTime;
    const float northEstimate = m_view.eewPanel->EstShindo;

    // The southern one grows and takes the top; neither report is new.
    south.MaxShindoSingle = 5.0f;
    Push({north, south});
    Engine().OnTimer();
    ASSERT_EQ(m_view.eewPanel->ReportID, QStringLiteral("S"));
    EXPECT_FALSE(m_view.eewPanel->IsNewReport);
    EXPECT_EQ(MapPosIndex, kMapPosMiddle);
    const float distance = GetHubenyDistance(south.Epicenter, m_home.PointF);
    const auto travel = SWaveTravelSeconds(BuiltInTravelTimes(), distance, south.DepthInt);
    ASSERT_TRUE(travel.has_value());
    EXPECT_NEAR(m_view.eewPanel->ArrivalTime, IncSecond(south.OriginTime, *travel), 1e-6);
    EXPECT_LT(m_view.eewPanel->ArrivalTime, northArrival);
    EXPECT_FLOAT_EQ(m_view.eewPanel->EstShindo,
        GetShindo(
            south.Epicenter, south.Magnitude, south.DepthInt, m_home.PointF, m_home.AmpFactor));
    EXPECT_NE(m_view.eewPanel->EstShindo, northEstimate);
}

// A cancellation withdraws the event: no countdown, no estimate, no epicentre or fronts on
// the map.
TEST_F(EngineTest, ACancelledReportIsNotShownAsLive)
{
    Engine();
    TEEWRec cancel;
    InitEEWRec(cancel, QStringLiteral("C"));
    cancel.ReportNo = 3;
    cancel.IsCancel = true;
    cancel.IsFinal = true;
    cancel.Depth = QStringLiteral("0");
    cancel.MaxShindo = QStringLiteral("0");
    Push({});
    Engine().OnTimer();
    const QImage quiet = m_view.display.copy();
    Push({cancel});
    Engine().OnTimer();
    ASSERT_TRUE(m_view.eewPanel.has_value());
    EXPECT_TRUE(m_view.eewPanel->IsCancel);
    EXPECT_EQ(m_view.eewPanel->ArrivalTime, -1.0);
    EXPECT_EQ(m_view.eewPanel->EstShindo, 0.0f);
    EXPECT_EQ(MapPosIndex, kMapPosMiddle);
    // Nothing drawn for it: the map is the quiet one but for the inset, which EEW mode hides.
    const QRect belowInset(0, 200, quiet.width(), quiet.height() - 200);
    EXPECT_EQ(m_view.display.copy(belowInset), quiet.copy(belowInset));
}
TEST_F(EngineTest, TrainingReportsShowOnlyWithoutARealOne)
{
    Engine();
    auto queue = m_training;
    PushItem(queue.get(), std::make_unique<TEEWRec>(Report(QStringLiteral("T"), 1)));
    Push({Report(QStringLiteral("REAL"), 1)});
    Engine().OnTimer();
    ASSERT_TRUE(m_view.eewPanel.has_value());
    EXPECT_EQ(m_view.eewPanel->ReportID, QStringLiteral("REAL"));
    EXPECT_EQ(ItemCount(queue.get()), 0); // taken and freed

    PushItem(queue.get(), std::make_unique<TEEWRec>(Report(QStringLiteral("OLD"), 1)));
    PushItem(queue.get(), std::make_unique<TEEWRec>(Report(QStringLiteral("T"), 2)));
    Push({});
    Engine().OnTimer();
    ASSERT_TRUE(m_view.eewPanel.has_value());
    EXPECT_EQ(m_view.eewPanel->ReportID, QStringLiteral("T")); // only the newest counts
    EXPECT_TRUE(m_view.eewPanel->IsTraining);
}

TEST_F(EngineTest, ANewerSiteListOpensTheBuilderOnce)
{
    Engine();
    NewSiteConfigFound = true;
    Engine().OnTimer();
    Engine().OnTimer();
    ASSERT_EQ(m_view.pages.size(), 1u);
    EXPECT_EQ(m_view.pages[0], piMakeSiteList);
    EXPECT_TRUE(NewSiteConfigHandled);
}

TEST_F(EngineTest, EEWLogAndDebugLinesAndScreenshot)
{
    Options->EEW().SetAddToLog(true);
    Options->EEW().SetScreenshot(true);
    Engine();
    for (int i = 0; i < 3; ++i) {
        Push({Report(QStringLiteral("20240101161010"), 1)});
        Engine().OnTimer();
    }
    Push({Report(QStringLiteral("20240101161010"), 2)});
    Engine().OnTimer();
    const QString folder = m_folder.FilePath(QStringLiteral("EEW_Log"));
    const QString log
        = QString::fromUtf8(test::ReadFile(folder + QStringLiteral("/20240101161010.log")));
    EXPECT_EQ(log.count(QStringLiteral("----\r\n")), 2); // one entry per new report
    const QString debug = QString::fromUtf8(
        test::ReadFile(folder + QStringLiteral("/Debug_EEW_20240101161010.log")));
    EXPECT_EQ(debug.count(QStringLiteral("\r\n")), 4); // one line per processed second
    EXPECT_TRUE(debug.startsWith(QStringLiteral("IsNewReport:1,2024-01-01 16:10:25-,1,1,")))
        << debug.toStdString();
    EXPECT_TRUE(
        QFile::exists(m_folder.FilePath(QStringLiteral("Pictures/EEW_20240101161010_1.png"))));
    EXPECT_TRUE(
        QFile::exists(m_folder.FilePath(QStringLiteral("Pictures/EEW_20240101161010_2.png"))));
    EXPECT_EQ(m_view.screenshots, 2);
}

TEST_F(EngineTest, ClosingWithResponsesQueuedFreesThem)
{
    Engine();
    for (int i = 0; i < 5; ++i)
        Push({Report(QStringLiteral("A"), i + 1)});
    AppClosing = true;
    Engine().OnTimer();
    m_engine.reset();
    EXPECT_EQ(ItemCount(m_responses.get()), 5); // the window drains what is left
    while (PopItem(m_responses.get())) { }
}

// The map shows the pictures of the program's image lists, each at 36 pixels over
// whatever lies below: the epicentre of a warning, and the user's home or pin (whose tip,
// the middle of its bottom edge, marks the place).
TEST_F(EngineTest, MarkersAreTheImageListPictures)
{
    if (!TImageLists::HasIconFont())
        GTEST_SKIP() << "the icon font is not installed; the markers drawn by code stay";
    TEEWRec deep = Report(QStringLiteral("A"), 1, {136.0f, 35.0f});
    deep.DepthInt = 200; // no fronts over the marker
    const TPoint epicentre = deep.EpicenterXY;
    const TPoint home = m_home.PointXY;

    struct Case {
        int markerType;
        const char *icon;
        TPoint topLeft; // on the layer
    };
    const Case cases[] = {
        {1, "Epicenter_18", {epicentre.X - 18, epicentre.Y - 18}},
        {1, "Home_Red_18", {home.X - 18, home.Y - 18}},
        {0, "Location_Red_18", {home.X - 18, home.Y - 36}},
    };
    Engine();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.icon);
        Options->Location().SetMarkerType(c.markerType);
        Push({deep});
        Engine().OnTimer();
        ASSERT_EQ(MapPosIndex, kMapPosMiddle);
        const QImage icon
            = TImageLists::SmallIcon(TImageLists::SmallIconIndex(QLatin1String(c.icon)), 36);
        ASSERT_EQ(icon.size(), QSize(36, 36));
        int opaque = 0;
        for (int y = 0; y < 36; ++y) {
            for (int x = 0; x < 36; ++x) {
                const QRgb pixel = icon.pixel(x, y);
                if (qAlpha(pixel) != 255)
                    continue;
                ++opaque;
                const QPoint at(c.topLeft.X + x - MapRect.Left, c.topLeft.Y + y - MapRect.Top);
                ASSERT_EQ(m_view.display.pixel(at), pixel) << x << "," << y;
            }
        }
        EXPECT_GT(opaque, 50) << "the picture has a solid part to compare";
    }
}

// An area's icon is the 64-pixel list's picture of its class, shrunk to 24 pixels: its
// background shows the list's colour for the class.
TEST_F(EngineTest, AreaIconsAreTheImageListPictures)
{
    TSiteTables tables;
    tables.LoadAreaCodeList();
    const auto &areas = tables.AreaCodeList();
    const TPoint home = m_home.PointXY;
    const auto area = std::find_if(areas.begin(), areas.end(), [&](const TAreaCodeRec &a) {
        return a.MapXY.X > 450 && a.MapXY.X < 800 && a.MapXY.Y > 250 && a.MapXY.Y < 650
            && std::hypot(a.MapXY.X - home.X, a.MapXY.Y - home.Y) > 60;
    });
    ASSERT_NE(area, areas.end());

    auto frame = std::make_unique<TKyoshinRec>();
    InitKyoshinRec(*frame, kNow);
    TSiteRec &site = frame->RealShindo.emplace_back();
    site.Index = 0;
    site.AreaIndex = static_cast<int>(area - areas.begin());
    site.Scale = 17;
    site.Shindo = 3.5f; // intensity 4: icon 6
    site.MapXY = {area->MapXY.X + 120, area->MapXY.Y + 120}; // its spot out of the way
    Engine();
    auto response = std::make_unique<TResponseRec>();
    InitResponseRec(*response, std::move(frame), kNow, 200);
    PushItem(m_responses.get(), std::move(response));
    Engine().OnTimer();
    ASSERT_EQ(MapRect, MapPosRects[kMapPosMiddle]);

    const QColor expected = QColor::fromRgb(TImageLists::ShindoColor(ShindoToIndex(3.5f)));
    const QPoint centre(area->MapXY.X - MapRect.Left, area->MapXY.Y - MapRect.Top);
    // Left of and above the digit, inside the rounded frame.
    for (const QPoint offset : {QPoint(-7, 0), QPoint(0, -8)}) {
        const QColor got = QColor::fromRgb(m_view.display.pixel(centre + offset));
        SCOPED_TRACE(got.name().toStdString());
        EXPECT_NEAR(got.red(), expected.red(), 12);
        EXPECT_NEAR(got.green(), expected.green(), 12);
        EXPECT_NEAR(got.blue(), expected.blue(), 12);
    }
}

// The feed's lag reaches the window with each change, and a feed that stops delivering
// turns into a warning after five seconds, back to the lag with the next frame.
TEST_F(EngineTest, TheFeedsHealthReachesTheWindow)
{
    // Fetching on, against a closed loopback port: the window must count as shown for the
    // health to be judged at all.
    Options->NetAccess().SetYahooURL(QStringLiteral("http://127.0.0.1:9/(date)/(datetime).json"));
    FormVisible = true;
    Engine();
    Push({}, IncSecond(kNow, -2));
    Engine().OnTimer();
    ASSERT_FALSE(m_view.healthStates.empty());
    EXPECT_TRUE(m_view.healthStates.back().HasFrame);
    EXPECT_FALSE(m_view.healthStates.back().Stale);
    EXPECT_EQ(m_view.healthStates.back().LagSeconds, 2);
    const size_t updates = m_view.healthStates.size();
    Engine().OnTimer();
    EXPECT_EQ(m_view.healthStates.size(), updates) << "no update without a change";

    AdvanceManualClock(6);
    Engine().OnTimer();
    EXPECT_TRUE(m_view.healthStates.back().Stale);

    Push({}, IncSecond(CorrectedNow(), -2));
    Engine().OnTimer();
    EXPECT_FALSE(m_view.healthStates.back().Stale);
    EXPECT_EQ(m_view.healthStates.back().LagSeconds, 2);
}

// A home changed in the settings and applied takes effect with the next frame: the
// countdown, distance and marker follow without a restart.
// A page that applies several sections at once while the monitor is switched off: each
// takes effect at the next tick, the window hears of each in turn, and the first frame
// after switching on shows them, with no restart.
TEST_F(EngineTest, SectionsAppliedWhileSwitchedOffTakeEffectAtOnce)
{
    const TPoint site{500, 400};
    const int largeSpot = SpotPixels(site, 17);
    ASSERT_GT(largeSpot, 100) << "a spot of 16 pixels";

    MonitorRunning = false;
    Options->KyoshinBasic().SetSpotSize(0);
    Options->KyoshinBasic().SetAccessDelay(3000);
    Options->EEW().SetScreenshot(true);
    Options->InfoPanel().SetCountDownEnabled(false);
    const QStringList sections{QStringLiteral("KyoshinBasic"), QStringLiteral("EEW"),
        QStringLiteral("InfoPanel"), QStringLiteral("JapanMap"), QStringLiteral("LabelOnMap"),
        QStringLiteral("Notification")};
    for (const QString &section : sections)
        NoteAppliedSection(section);
    Engine().OnTimer();
    EXPECT_EQ(QStringList(m_view.appliedSections.begin(), m_view.appliedSections.end()), sections);
    EXPECT_TRUE(LastAppliedOptions.isEmpty());
    EXPECT_EQ(m_view.redraws, 2); // the base map, once for each of its two sections
    EXPECT_EQ(CachedAccessDelay.load(), 3000);
    Engine().OnTimer();
    EXPECT_EQ(m_view.appliedSections.size(), sections.size()) << "each taken once";

    MonitorRunning = true;
    const int smallSpot = SpotPixels(site, 17);
    EXPECT_GT(smallSpot, 0);
    EXPECT_LT(smallSpot * 4, largeSpot) << "a spot of 4 pixels";

    Push({Report(QStringLiteral("A"), 1)});
    Engine().OnTimer();
    ASSERT_TRUE(m_view.eewPanel.has_value());
    EXPECT_EQ(m_view.eewPanel->ArrivalTime, -1.0);
    EXPECT_EQ(m_view.screenshots, 1);
}

// The network settings applied: the fetch threads send the new headers from their next
// request on, a new number of them makes a new pool on the same queues, and every other
// web client (JMA, push messages, the site list) takes them at its next request.
TEST_F(EngineTest, AppliedNetworkSettingsReachTheFetchThreadsAndTheOtherClients)
{
    const THttpSettings savedHttp = CurrentHttpSettings();
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> seen; // path, User-Agent
    test::TLocalHttpServer server;
    server.Server().Get(".*", [&](const httplib::Request &request, httplib::Response &response) {
        const std::lock_guard lock(mutex);
        seen.emplace_back(request.path, request.get_header_value("User-Agent"));
        response.status = 404;
    });
    server.Listen();
    auto sawAgent = [&](const std::string &pathStart, const std::string &agent) {
        const std::lock_guard lock(mutex);
        return std::any_of(seen.begin(), seen.end(), [&](const auto &request) {
            return request.first.rfind(pathStart, 0) == 0 && request.second == agent;
        });
    };
    auto requestSecond = [&](int second) {
        auto request = std::make_unique<TRequestRec>();
        request->DataTime = IncSecond(kNow, second);
        PushItem(m_requests.get(), std::move(request));
    };

    Options->NetAccess().SetYahooURL(server.Url(QStringLiteral("/feed/(datetime).json")));
    Options->NetAccess().SetUserAgent(QStringLiteral("Before/1"));
    Options->NetAccess().SetHTTPThreadCount(3);
    FormVisible = true;
    Engine();
    ASSERT_EQ(Engine().FetchThreadCount(), 3);
    requestSecond(-3);
    ASSERT_TRUE(test::PumpUntil([&] { return sawAgent("/feed/", "Before/1"); }));

    Options->NetAccess().SetUserAgent(QStringLiteral("After/2"));
    Options->NetAccess().SetHTTPThreadCount(2);
    Options->NetAccess().SetYahooURL(server.Url(QStringLiteral("/moved/(datetime).json")));
    LastAppliedOptions = QStringLiteral("NetAccess"); // as the settings editor's Apply
    MonitorRunning = false;
    Engine().OnTimer();
    EXPECT_EQ(Engine().FetchThreadCount(), 2);
    EXPECT_EQ(CurrentHttpSettings().UserAgent, QStringLiteral("After/2"));
    requestSecond(-2);
    EXPECT_TRUE(test::PumpUntil([&] { return sawAgent("/moved/", "After/2"); }));
    HttpGetText(server.Url(QStringLiteral("/jma/list.json")));
    EXPECT_TRUE(sawAgent("/jma/", "After/2"));

    // The same count again keeps the pool; the settings still reach it.
    Options->NetAccess().SetUserAgent(QStringLiteral("Again/3"));
    LastAppliedOptions = QStringLiteral("NetAccess");
    Engine().OnTimer();
    requestSecond(-1);
    EXPECT_TRUE(test::PumpUntil([&] { return sawAgent("/moved/", "Again/3"); }));
    EXPECT_EQ(Engine().FetchThreadCount(), 2);

    m_engine.reset();
    server.Stop();
    SetCurrentHttpSettings(savedHttp);
}

// The push message of the next warning goes out with the Notification settings applied
// since: the address, the key and whether to send at all.
TEST_F(EngineTest, AppliedNotificationSettingsGoWithTheNextWarning)
{
    test::TPushServer server(200, "{\"success\":1}");
    Engine();
    Push({Report(QStringLiteral("A"), 1)});
    Engine().OnTimer(); // sending is off: nothing
    Push({});
    Engine().OnTimer();

    auto &n = Options->Notification();
    n.SetSendEnabled(true);
    n.SetServerKey(QStringLiteral("KEY-7"));
    n.SetSendUrl(server.Url());
    NoteAppliedSection(QStringLiteral("Notification"));
    Push({Report(QStringLiteral("B"), 1)});
    Engine().OnTimer();
    ASSERT_TRUE(
        test::PumpUntil([&] { return PendingFcmPosts() == 0 && server.RequestCount() == 1; }));
    EXPECT_EQ(server.Requests()[0].Authorization, "key=KEY-7");
    server.Stop();
}

TEST_F(EngineTest, AnAppliedHomeMovesTheCountdown)
{
    Engine();
    TEEWRec r = Report(QStringLiteral("A"), 1, {141.8f, 37.7f}); // off Fukushima
    r.OriginTime = IncSecond(kNow, -10);
    r.DepthInt = 50;
    Push({r});
    Engine().OnTimer();
    ASSERT_TRUE(m_view.eewPanel.has_value());
    const TDateTime tokyo = m_view.eewPanel->ArrivalTime;

    Options->Location().SetLongitude(140.8694f); // Sendai, a third of the way
    Options->Location().SetLatitude(38.2682f);
    LastAppliedOptions = QStringLiteral("UserLocation");
    Push({r});
    Engine().OnTimer();
    EXPECT_TRUE(LastAppliedOptions.isEmpty());
    EXPECT_NEAR(Engine().Home().PointF.X, 140.8694f, 1e-4);
    const float distance = GetHubenyDistance(r.Epicenter, {140.8694f, 38.2682f});
    const auto travel = SWaveTravelSeconds(BuiltInTravelTimes(), distance, 50);
    ASSERT_TRUE(travel.has_value());
    EXPECT_NEAR(m_view.eewPanel->ArrivalTime, IncSecond(r.OriginTime, *travel), 1e-6);
    EXPECT_LT(m_view.eewPanel->ArrivalTime, IncSecond(tokyo, -40)); // about 50 s sooner
}
