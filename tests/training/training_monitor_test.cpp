// A training run through the real monitor engine: the replayed reports drive it into
// EEW mode with the panel, wave fronts from the travel-time table, the EEW log, a
// screenshot per new report and a push to a loopback push service; then back to quiet.

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "common/geodesy.h"
#include "common/globals.h"
#include "common/push_sender.h"
#include "recording_view.h"
#include "monitor/kyoshin_layer.h"
#include "monitor/map_positions.h"
#include "local_servers.h"
#include "settings/options.h"
#include "test_support.h"
#include "training/training_console.h"

using namespace tavrio;

namespace {

const TDateTime kStart = EncodeDateTime(2025, 6, 1, 12, 0, 0);

class TrainingMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppClosing = false;
        FormVisible = false; // the fetch threads take requests without fetching
        EEWMode = false;
        MapPosIndex = kMapPosMiddle;
        MapRect = MapPosRects[kMapPosMiddle];
        UseManualClock(kStart);
        m_options = std::make_unique<TOptions>(m_folder.IniPath());
        Options = m_options.get();
        CurrentLocation = {};
        CurrentLocation.PointF = {139.69f, 35.69f};
        CurrentLocation.PointXY = LatLonToMapXY(CurrentLocation.PointF);
        CurrentLocation.AmpFactor = 1.0f;
        m_requests = std::make_shared<TRequestQueue>();
        m_responses = std::make_shared<TResponseQueue>();
    }
    void TearDown() override
    {
        test::PumpUntil([] { return PendingFcmPosts() == 0; });
        m_console.reset();
        m_engine.reset();
        Options = nullptr;
        m_options.reset();
        FormVisible = true;
        MonitorRunning = true;
        EEWMode = false;
        UseSystemClock();
    }

    // One second of the program: ten console ticks, then one feed frame without
    // reports for the monitor.
    void Second()
    {
        for (int i = 0; i < 10; ++i) {
            AdvanceManualClock(0.1);
            if (m_console->Timer1Active())
                m_console->Timer1Timer();
        }
        const TDateTime now = CorrectedNow();
        auto frame = std::make_unique<TKyoshinRec>();
        InitKyoshinRec(*frame, now);
        frame->KyoshinDateTime = now;
        auto response = std::make_unique<TResponseRec>();
        InitResponseRec(*response, std::move(frame), now, 200);
        PushItem(m_responses.get(), std::move(response));
        m_engine->OnTimer();
    }

    // Loopback "Tavrio.ini": the fetch pool these settings start never leaves the machine.
    test::TScopedAppFolder m_folder;
    std::unique_ptr<TOptions> m_options;
    std::shared_ptr<TRequestQueue> m_requests;
    std::shared_ptr<TResponseQueue> m_responses;
    test::TRecordingView m_view;
    std::unique_ptr<TKyoshinLayer> m_engine;
    std::unique_ptr<TTrainingConsole> m_console;
};

TEST_F(TrainingMonitorTest, ARecordedWarningReplaysThroughTheMonitor)
{
    test::TPushServer push(200, "{\"success\":1}");
    Options->EEW().SetAddToLog(true);
    Options->EEW().SetScreenshot(true);
    auto &n = Options->Notification();
    n.SetSendEnabled(true);
    n.SetServerKey(QStringLiteral("TEST-KEY"));
    n.SetSendUrl(push.Url());

    m_engine = std::make_unique<TKyoshinLayer>(m_view, m_requests, m_responses,
        TMonitorInputs{CurrentLocation, nullptr, EnsureTrainingQueue()});
    MonitorRunning = true;
    m_console = std::make_unique<TTrainingConsole>();
    ASSERT_TRUE(m_console->LoadList());
    // The Noto Peninsula earthquake: first report 7 s after the origin, the second 3 s later.
    TMainListRec *noto = nullptr;
    for (const auto &e : m_console->Events())
        if (e->ReportID == QStringLiteral("20240101161010"))
            noto = e.get();
    ASSERT_NE(noto, nullptr);
    m_console->PrepareDetails(noto);
    m_console->Button1Click(false);
    ASSERT_TRUE(m_console->Processing());

    std::vector<float> sRadii;
    std::set<int> shown; // reports can come faster than frames: some are never shown
    int firstEEWSecond = -1;
    for (int second = 1; second <= 30; ++second) {
        Second();
        if (EEWMode && firstEEWSecond < 0)
            firstEEWSecond = second;
        if (EEWMode && m_view.eewPanel) {
            sRadii.push_back(m_view.eewPanel->SWaveRadius);
            shown.insert(m_view.eewPanel->ReportNo);
        }
    }
    EXPECT_EQ(firstEEWSecond, 7);
    ASSERT_FALSE(m_view.subPanels.empty());
    EXPECT_EQ(m_view.subPanels.front(), spEEW);
    ASSERT_TRUE(m_view.eewPanel.has_value());
    EXPECT_TRUE(m_view.eewPanel->IsTraining);
    EXPECT_EQ(m_view.eewPanel->ReportID, QStringLiteral("20240101161009"));
    EXPECT_EQ(m_view.eewPanel->EpicenterName, QStringLiteral("石川県能登地方"));
    // The fronts grow from the travel-time table, second by second.
    ASSERT_GE(sRadii.size(), 20u);
    for (size_t i = 1; i < sRadii.size(); ++i)
        EXPECT_GT(sRadii[i], sRadii[i - 1]) << i;
    float p = 0, s = 0;
    ASSERT_TRUE(EEWSecToDistance(SojihyoList.get(), 30.0f, 10, p, s));
    EXPECT_EQ(sRadii.back(), s);

    // One log entry and one screenshot per report the monitor saw, one push for the episode.
    ASSERT_GT(shown.size(), 1u);
    const QString log = QString::fromUtf8(
        test::ReadFile(m_folder.FilePath(QStringLiteral("EEW_Log/20240101161009.log"))));
    EXPECT_EQ(log.count(QStringLiteral("----\r\n")), static_cast<qsizetype>(shown.size()));
    EXPECT_TRUE(log.contains(QStringLiteral("IsTraining=true\r\n")));
    QStringList pictures;
    for (int no : shown)
        pictures << QStringLiteral("EEW_20240101161009_%1.png").arg(no);
    QStringList saved = QDir(m_folder.FilePath(QStringLiteral("Pictures"))).entryList(QDir::Files);
    pictures.sort();
    saved.sort();
    EXPECT_EQ(saved, pictures);
    const QString debug = QString::fromUtf8(
        test::ReadFile(m_folder.FilePath(QStringLiteral("EEW_Log/Debug_EEW_20240101161009.log"))));
    EXPECT_EQ(debug.count(QStringLiteral("\r\n")), 30 - firstEEWSecond + 1);
    ASSERT_TRUE(
        test::PumpUntil([&] { return push.RequestCount() == 1 && PendingFcmPosts() == 0; }));
    const QJsonObject doc
        = QJsonDocument::fromJson(QByteArray::fromStdString(push.Requests()[0].Body)).object();
    EXPECT_EQ(doc.value(QStringLiteral("notification"))[QStringLiteral("body")].toString(),
        QStringLiteral("M5.5 石川県能登地方 10km"));

    // Cancel: one cancel report goes through; the cancelled warning stays on screen for
    // AfterLastReport seconds, then the monitor is quiet again.
    m_console->CancelButtonClick();
    Second();
    Second();
    EXPECT_TRUE(EEWMode);
    for (int i = 0; i <= Options->EEW().AfterLastReport(); ++i)
        Second();
    EXPECT_FALSE(EEWMode);
    EXPECT_EQ(m_view.subPanels.back(), spJmaList);
    EXPECT_EQ(MapPosIndex, kMapPosMiddle);
    EXPECT_EQ(push.RequestCount(), 1);
}

} // namespace
