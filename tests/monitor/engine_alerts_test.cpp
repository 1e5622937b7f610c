// What the monitor does for a warning beyond the picture: sounds, desktop notifications,
// the window's attention, how long EEW mode outlasts the feed's reports, the map left
// alone on request, and the notices of a feed that stopped.
//
// The window counts as hidden throughout (FormVisible false, so the fetch threads fetch
// nothing and every frame comes from the test): the alerts do not depend on it, as a
// window hidden to the tray must still alert.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "common/geodesy.h"
#include "common/globals.h"
#include "common/push_sender.h"
#include "common/travel_time.h"
#include "local_servers.h"
#include "monitor/kyoshin_layer.h"
#include "recording_view.h"
#include "settings/options.h"
#include "test_support.h"

using namespace tavrio;

namespace {

const TDateTime kNow = EncodeDateTime(2024, 1, 1, 16, 10, 30);

// The recording window, and what it was asked to alert.
class TAlertView final : public IMonitorView {
public:
    void SetSubPanel(TSubPanelItem item) override { base.SetSubPanel(item); }
    void GotoPageOf(TPageItems item) override { base.GotoPageOf(item); }
    void RedrawMap() override { base.RedrawMap(); }
    void SetPanelPos() override { base.SetPanelPos(); }
    QImage &DisplayBitmap() override { return base.DisplayBitmap(); }
    QSizeF InfoPanelSize() const override { return base.InfoPanelSize(); }
    void RepaintMap() override { base.RepaintMap(); }
    void SetKyoshinLabels(const QString &dateTime, const QString &indexName) override
    {
        base.SetKyoshinLabels(dateTime, indexName);
    }
    QString KyoshinIndexName() const override { return base.KyoshinIndexName(); }
    void SetShindoPanel(const TShindoPanelModel &model) override { base.SetShindoPanel(model); }
    void SetScaleBitmap(const QImage &scale) override { base.SetScaleBitmap(scale); }
    void SetEEWInfoPanel(const TSiteRec *site, const TEEWRec *report) override
    {
        base.SetEEWInfoPanel(site, report);
    }
    void SetJmaCurrentLocation(const TSiteRec *site) override { base.SetJmaCurrentLocation(site); }
    void SetFeedHealth(const TFeedHealthState &state) override { base.SetFeedHealth(state); }
    QImage ScreenShotForm() override { return base.ScreenShotForm(); }

    void PlayAlertSound(TAlertSound sound) override { sounds.push_back(sound); }
    void ShowDesktopNotification(const TDesktopNote &note) override { notes.push_back(note); }
    void SetEEWAttention(const TEEWAttention &attention) override
    {
        attentions.push_back(attention);
    }

    int Count(TAlertSound sound) const
    {
        return static_cast<int>(std::count(sounds.begin(), sounds.end(), sound));
    }

    test::TRecordingView base;
    std::vector<TAlertSound> sounds;
    std::vector<TDesktopNote> notes;
    std::vector<TEEWAttention> attentions;
};

class EngineAlertsTest : public ::testing::Test {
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
        m_home.PointF = {139.69f, 35.69f}; // Tokyo
        m_home.PointXY = LatLonToMapXY(m_home.PointF);
        m_home.AmpFactor = 1.0f;
    }
    void TearDown() override
    {
        test::PumpUntil([] { return PendingFcmPosts() == 0; });
        m_engine.reset();
        Options = nullptr;
        m_options.reset();
        FormVisible = true;
        MonitorRunning = true;
        EEWMode = false;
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

    // One frame of the feed carrying `reports`, the data second after the last one.
    void Frame(std::vector<TEEWRec> reports)
    {
        m_dataTime = IncSecond(m_dataTime, 1);
        auto frame = std::make_unique<TKyoshinRec>();
        InitKyoshinRec(*frame, m_dataTime);
        frame->KyoshinDateTime = m_dataTime;
        for (auto &r : reports)
            frame->EEWList.push_back(std::make_unique<TEEWRec>(r));
        auto response = std::make_unique<TResponseRec>();
        InitResponseRec(*response, std::move(frame), m_dataTime, 200);
        PushItem(m_responses.get(), std::move(response));
        Engine().OnTimer();
    }

    // A report sent two seconds ago of an event 20 s old.
    static TEEWRec Report(const QString &id, int no, TPointF epicenter = {145.0f, 45.0f})
    {
        TEEWRec r;
        InitEEWRec(r, id);
        r.ReportNo = no;
        r.Epicenter = epicenter;
        r.EpicenterXY = LatLonToMapXY(epicenter);
        r.EpicenterName = QStringLiteral("北海道東方沖");
        r.OriginTime = IncSecond(CorrectedNow(), -20);
        r.ReportTime = IncSecond(CorrectedNow(), -2);
        r.Magnitude = 6.1f;
        r.MaxShindo = QStringLiteral("4");
        r.MaxShindoSingle = 4.0f;
        r.Depth = QStringLiteral("10km");
        r.DepthInt = 10;
        return r;
    }

    // When the engine has the S wave reach home for a report.
    TDateTime ArrivalAtHome(const TEEWRec &r) const
    {
        const float distance = GetHubenyDistance(r.Epicenter, m_home.PointF);
        const auto travel = SWaveTravelSeconds(BuiltInTravelTimes(), distance, r.DepthInt);
        EXPECT_TRUE(travel.has_value());
        return IncMilliSecond(r.OriginTime, std::llround(travel.value_or(0.0) * 1000.0));
    }

    test::TScopedAppFolder m_folder;
    std::unique_ptr<TOptions> m_options;
    std::shared_ptr<TRequestQueue> m_requests = std::make_shared<TRequestQueue>();
    std::shared_ptr<TResponseQueue> m_responses = std::make_shared<TResponseQueue>();
    std::shared_ptr<TTrainingQueue> m_training = std::make_shared<TTrainingQueue>();
    TCurrentLocation m_home;
    TAlertView m_view;
    std::unique_ptr<TKyoshinLayer> m_engine;
    TDateTime m_dataTime = IncSecond(kNow, -3);
};

} // namespace

// Each new report of the warning updates one notification (its key is the event's), the
// same report again does not; a drill says so in the title.
TEST_F(EngineAlertsTest, TheNotificationFollowsTheReportsOfAWarning)
{
    Engine();
    Frame({Report(QStringLiteral("A"), 1)});
    Frame({Report(QStringLiteral("A"), 1)});
    Frame({Report(QStringLiteral("A"), 2)});
    ASSERT_EQ(m_view.notes.size(), 2u);
    for (const TDesktopNote &note : m_view.notes) {
        EXPECT_EQ(note.Key, QStringLiteral("A"));
        EXPECT_EQ(note.Title, QStringLiteral("緊急地震速報"));
        EXPECT_TRUE(note.Urgent);
        EXPECT_TRUE(note.Body.startsWith(QStringLiteral("北海道東方沖 M6.1 最大震度4\n到達まで ")))
            << note.Body.toStdString();
    }
    EXPECT_EQ(m_view.Count(TAlertSound::NewWarning), 1); // the second did not raise the maximum

    TEEWRec drill = Report(QStringLiteral("T"), 1);
    drill.IsTraining = true;
    Frame({drill});
    ASSERT_EQ(m_view.notes.size(), 3u);
    EXPECT_EQ(m_view.notes.back().Key, QStringLiteral("T"));
    EXPECT_EQ(m_view.notes.back().Title, QStringLiteral("緊急地震速報［訓練］"));
}

// A report that was already too old when it came is shown and nothing more: no sound, no
// notification, no push.
TEST_F(EngineAlertsTest, ALateReportIsOnlyShown)
{
    test::TPushServer push(200, "{\"success\":1}");
    auto &n = Options->Notification();
    n.SetSendEnabled(true);
    n.SetServerKey(QStringLiteral("KEY-1"));
    n.SetSendUrl(push.Url());
    Options->EEW().SetAcceptableReportDelay(10);
    Engine();
    TEEWRec late = Report(QStringLiteral("L"), 1);
    late.ReportTime = IncSecond(CorrectedNow(), -11);
    Frame({late});
    ASSERT_TRUE(m_view.base.eewPanel.has_value());
    EXPECT_EQ(m_view.base.eewPanel->ReportID, QStringLiteral("L"));
    EXPECT_TRUE(m_view.sounds.empty());
    EXPECT_TRUE(m_view.notes.empty());
    test::PumpUntil([] { return PendingFcmPosts() == 0; });
    EXPECT_EQ(push.RequestCount(), 0);
    push.Stop();
}

// The countdown goes on between the frames: each of the last ten seconds ticks once, on
// the tick of the engine that sees it, and the arrival sounds once.
TEST_F(EngineAlertsTest, TheCountdownTicksBetweenFrames)
{
    Engine();
    TEEWRec r = Report(QStringLiteral("N"), 1, {139.8f, 35.0f}); // about 80 km from home
    r.OriginTime = IncSecond(kNow, -10);
    const TDateTime arrival = ArrivalAtHome(r);
    const double left = MilliSecondsBetween(kNow, arrival) / 1000.0;
    ASSERT_GT(left, 11.0);
    std::vector<double> tickSeconds; // seconds left when each tick sounded
    for (int tenth = 0; CorrectedNow() < IncSecond(arrival, 2); ++tenth) {
        const size_t before = m_view.sounds.size();
        if (tenth % 10 == 0)
            Frame({r});
        else
            Engine().OnTimer();
        for (size_t i = before; i < m_view.sounds.size(); ++i)
            if (m_view.sounds[i] == TAlertSound::CountdownTick)
                tickSeconds.push_back(MilliSecondsBetween(CorrectedNow(), arrival) / 1000.0);
        AdvanceManualClock(0.1);
    }
    ASSERT_EQ(tickSeconds.size(), 10u);
    for (size_t i = 0; i < tickSeconds.size(); ++i) {
        const int second = 10 - static_cast<int>(i);
        EXPECT_GE(tickSeconds[i], second - 1e-3);
        EXPECT_LT(tickSeconds[i], second + 1.0);
        EXPECT_GT(tickSeconds[i], second + 1.0 - 0.1 - 1e-3) << "heard within 100 ms";
    }
    EXPECT_EQ(m_view.Count(TAlertSound::SWaveArrived), 1);
    EXPECT_EQ(m_view.Count(TAlertSound::NewWarning), 1);
}

// After the feed stops carrying the warning, EEW mode goes on showing it until the
// earliest deadline that applies, then ends as before.
TEST_F(EngineAlertsTest, EEWModeOutlastsTheReportsUntilTheEarliestDeadline)
{
    struct Case {
        const char *name;
        bool final;
        TPointF epicenter;
        int afterEach;
        int afterLast;
        int afterSWave;
        // Seconds after the last report's frame; negative: from the S wave's arrival.
        double endAfterReport;
        bool fromArrival;
    };
    const Case cases[] = {
        // Far from home: the S wave arrives minutes later.
        {"each_report", false, {145.0f, 45.0f}, 40, 10, 10, 40, false},
        {"final_report", true, {145.0f, 45.0f}, 60, 20, 10, 20, false},
        {"each_before_final", true, {145.0f, 45.0f}, 30, 50, 10, 30, false},
        {"s_wave_arrival", false, {139.8f, 35.0f}, 120, 30, 15, 15, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UseManualClock(kNow);
        Options->EEW().SetAfterEachReport(c.afterEach);
        Options->EEW().SetAfterLastReport(c.afterLast);
        Options->EEW().SetAfterSWaveReached(c.afterSWave);
        m_engine.reset();
        EEWMode = false;
        m_view = TAlertView{};
        Engine();

        TEEWRec r = Report(QStringLiteral("H"), 1, c.epicenter);
        r.IsFinal = c.final;
        r.SWaveRadius = 40.0f;
        r.SWaveRadiusInMap = 10.0f;
        Frame({r});
        ASSERT_TRUE(EEWMode);
        const TDateTime end = c.fromArrival ? IncSecond(ArrivalAtHome(r), c.endAfterReport)
                                            : IncSecond(kNow, c.endAfterReport);
        ASSERT_GT(end, IncSecond(kNow, 2));

        AdvanceManualClock(1);
        Frame({});
        EXPECT_TRUE(EEWMode) << "the first frame without reports";
        SetManualClock(IncSecond(end, -1));
        Frame({});
        EXPECT_TRUE(EEWMode) << "a second before the deadline";
        ASSERT_TRUE(m_view.base.eewPanel.has_value());
        EXPECT_EQ(m_view.base.eewPanel->ReportID, QStringLiteral("H"));
        EXPECT_FALSE(m_view.base.eewPanel->IsNewReport);
        EXPECT_GT(m_view.base.eewPanel->SWaveRadius, 40.0f) << "the front grows on";
        EXPECT_EQ(m_view.base.subPanels.back(), spEEW);

        SetManualClock(end);
        Frame({});
        EXPECT_FALSE(EEWMode) << "at the deadline";
        EXPECT_EQ(m_view.base.subPanels.back(), spJmaList);
        ASSERT_FALSE(m_view.attentions.empty());
        EXPECT_FALSE(m_view.attentions.back().Active);
        EXPECT_EQ(m_view.notes.size(), 1u) << "the held frames notify nothing";
        EXPECT_EQ(m_view.Count(TAlertSound::NewWarning), 1);
    }
}

// Another event while the last one is held starts as a warning of its own: its push, its
// sound, its notification. The same event coming back just goes on.
TEST_F(EngineAlertsTest, ANewEventDuringTheHoldStartsAnew)
{
    test::TPushServer push(200, "{\"success\":1}");
    auto &n = Options->Notification();
    n.SetSendEnabled(true);
    n.SetServerKey(QStringLiteral("KEY-2"));
    n.SetSendUrl(push.Url());
    Engine();
    Frame({Report(QStringLiteral("A"), 1)});
    AdvanceManualClock(5);
    Frame({});
    Frame({Report(QStringLiteral("A"), 2)}); // the same event again
    AdvanceManualClock(5);
    Frame({});
    ASSERT_TRUE(EEWMode);
    Frame({Report(QStringLiteral("B"), 1, {139.8f, 35.0f})});
    EXPECT_EQ(m_view.base.eewPanel->ReportID, QStringLiteral("B"));
    EXPECT_EQ(m_view.Count(TAlertSound::NewWarning), 2);
    ASSERT_EQ(m_view.notes.size(), 3u);
    EXPECT_EQ(m_view.notes.back().Key, QStringLiteral("B"));
    ASSERT_TRUE(
        test::PumpUntil([&] { return PendingFcmPosts() == 0 && push.RequestCount() == 2; }));
    EXPECT_EQ(m_view.base.subPanels, std::vector<TSubPanelItem>{spEEW});
    EXPECT_EQ(m_view.attentions.size(), 1u);
    push.Stop();
}

// A feed that stops altogether ends a held warning on the deadline all the same, without
// waiting for a frame.
TEST_F(EngineAlertsTest, AHeldWarningEndsWhenNoFramesCome)
{
    Options->EEW().SetAfterEachReport(30);
    Engine();
    Frame({Report(QStringLiteral("A"), 1)});
    ASSERT_EQ(MapPosIndex, 2);
    for (int tenth = 0; tenth < 290; ++tenth) {
        AdvanceManualClock(0.1);
        Engine().OnTimer();
    }
    EXPECT_TRUE(EEWMode);
    AdvanceManualClock(1.1);
    Engine().OnTimer();
    EXPECT_FALSE(EEWMode);
    EXPECT_EQ(m_view.base.subPanels.back(), spJmaList);
    EXPECT_EQ(MapPosIndex, kMapPosMiddle);
    EXPECT_GE(m_view.base.panelPositions, 2) << "the map was laid out for the middle again";
}

// The window is asked to wake the screen and stay on top for the warning, per the
// settings, and to let go when it ends.
TEST_F(EngineAlertsTest, TheWindowsAttentionLastsAsLongAsEEWMode)
{
    Options->EEW().SetWakeup(false);
    Options->EEW().SetStayOnTop(true);
    Options->EEW().SetAfterEachReport(30);
    Engine();
    Frame({});
    EXPECT_TRUE(m_view.attentions.empty());
    Frame({Report(QStringLiteral("A"), 1)});
    ASSERT_EQ(m_view.attentions.size(), 1u);
    EXPECT_TRUE(m_view.attentions[0].Active);
    EXPECT_FALSE(m_view.attentions[0].Wake);
    EXPECT_TRUE(m_view.attentions[0].StayOnTop);
    Frame({Report(QStringLiteral("A"), 2)});
    EXPECT_EQ(m_view.attentions.size(), 1u);
    AdvanceManualClock(30);
    Frame({});
    ASSERT_EQ(m_view.attentions.size(), 2u);
    EXPECT_FALSE(m_view.attentions[1].Active);
}

// With MoveAndZoomMap off the map stays where the user put it, through the warning and
// after it.
TEST_F(EngineAlertsTest, TheMapStaysWhereTheUserLeftIt)
{
    Options->EEW().SetMoveAndZoomMap(false);
    Options->EEW().SetAfterEachReport(30);
    Engine().RecalcMapRect(MapPosCellCentre(6)); // the position menu: LeftBottom
    ASSERT_EQ(MapPosIndex, 6);
    Frame({Report(QStringLiteral("A"), 1, {145.0f, 45.0f})}); // RightTop
    EXPECT_TRUE(EEWMode);
    EXPECT_EQ(MapPosIndex, 6);
    EXPECT_EQ(MapRect, MapPosRects[6]);
    AdvanceManualClock(30);
    Frame({});
    EXPECT_FALSE(EEWMode);
    EXPECT_EQ(MapPosIndex, 6);
    EXPECT_EQ(MapRect, MapPosRects[6]);
}

// A minute without data while fetching: one notice with the reason, and one when data
// comes again. Nothing while the monitor is switched off, nothing with the setting off.
TEST_F(EngineAlertsTest, AFeedOutageIsNoticedOnceAndItsEndOnce)
{
    FormVisible = true; // fetching, against the closed loopback port of the test's settings
    Engine();
    Frame({});
    AdvanceManualClock(59.9);
    Engine().OnTimer();
    EXPECT_TRUE(m_view.notes.empty());
    AdvanceManualClock(0.3); // the health is looked at four times a second
    Engine().OnTimer();
    ASSERT_EQ(m_view.notes.size(), 1u);
    EXPECT_EQ(m_view.notes[0].Key, QStringLiteral("feed"));
    EXPECT_EQ(m_view.notes[0].Title, QStringLiteral("強震モニタのデータが届きません"));
    EXPECT_TRUE(m_view.notes[0].Body.startsWith(QStringLiteral("60秒間データが届いていません: ")))
        << m_view.notes[0].Body.toStdString();
    EXPECT_FALSE(m_view.notes[0].Urgent);
    for (int i = 0; i < 5; ++i) {
        AdvanceManualClock(10);
        Engine().OnTimer();
    }
    EXPECT_EQ(m_view.notes.size(), 1u);

    Frame({});
    ASSERT_EQ(m_view.notes.size(), 2u);
    EXPECT_EQ(m_view.notes[1].Key, QStringLiteral("feed"));
    EXPECT_EQ(m_view.notes[1].Title, QStringLiteral("強震モニタのデータ受信が再開しました"));
    EXPECT_EQ(m_view.notes[1].Body, QStringLiteral("110秒間途絶えていました"));
    Frame({});
    EXPECT_EQ(m_view.notes.size(), 2u);

    MonitorRunning = false; // switched off: paused, not failed
    AdvanceManualClock(120);
    Engine().OnTimer();
    EXPECT_EQ(m_view.notes.size(), 2u);

    MonitorRunning = true;
    Options->EEW().SetOutageNotification(false);
    Engine().OnTimer();
    AdvanceManualClock(61);
    Engine().OnTimer();
    Frame({});
    EXPECT_EQ(m_view.notes.size(), 2u);
}
