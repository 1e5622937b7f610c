#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <vector>

#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "e2e_harness.h"
#include "local_servers.h"
#include "window_driver.h"

// The real program on an X server of its own, driven by xdotool as a user would: a
// recorded warning is chosen on the training page and replayed through the monitor, with
// the EEW log, the screenshots and the push message switched on. The feed is a quiet
// recording served on loopback (a training report is shown only inside the frames of the
// feed), the push service is a stand-in on loopback, and every other service is a closed
// loopback port.
namespace {

using namespace tavrio::e2e;

// 2025-06-19 07:39:22 宮古島近海, M4.0: five reports 10 to 41 s after the origin, so the
// run ends a minute after the last one, the shortest run of the built-in recordings. It
// is the fourth row of the M4.0-and-more list, oldest first.
constexpr int kEventRow = 4;
const QString kEventId = QStringLiteral("20250619073922");
constexpr int kReportCount = 5;

const QString kServerKey = QStringLiteral("e2e-server-key");
const std::string kPushAnswer = R"({"multicast_id":7,"success":1,"failure":0})";

struct TDebugLine {
    int ReportNo = 0;
    double PWaveRadius = 0;
    double SWaveRadius = 0;
};

// "IsNewReport:0,<time>-,<no>,0,<name>,<x>-<y>,PWR:<km>,SWR:<km>,PWRM:..,SWRM:.."
std::vector<TDebugLine> ParseDebugLines(const QString &text)
{
    std::vector<TDebugLine> lines;
    for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u',');
        if (f.size() < 8)
            continue;
        lines.push_back({f[2].toInt(), f[6].mid(4).toDouble(), f[7].mid(4).toDouble()});
    }
    return lines;
}

QStringList LogValues(const QString &log, const QString &name)
{
    QStringList values;
    for (const QString &line : log.split(QStringLiteral("\r\n")))
        if (line.startsWith(name))
            values << line.mid(name.size());
    return values;
}

class TrainingEndToEnd : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (HasFailure())
            std::cerr << "program folder kept for a look: " << m_program.Path({}).toStdString()
                      << '\n';
        m_program.KeepOnFailure(HasFailure());
    }

    TXSession m_x;
    TFeedReplay m_feed;
    tavrio::test::TPushServer m_push{200, kPushAnswer, false, "application/json"};
    QTemporaryDir m_recording;
    TProgramFolder m_program;
};

} // namespace

TEST_F(TrainingEndToEnd, ARecordedWarningRunsThroughTheMonitorAndEndsQuiet)
{
    QString error;
    ASSERT_TRUE(m_x.Start(error)) << error.toStdString();
    // An unbuilt program is skipped, as in the other end-to-end test; missing X tools
    // are a failure above, so a machine without them never passes quietly.
    if (!QFileInfo::exists(BinaryPath(QStringLiteral("tools/feed-replay/feed-replay"))))
        GTEST_SKIP() << "the replay server is not built";
    if (!m_program.Prepare(error))
        GTEST_SKIP() << error.toStdString();
    ASSERT_TRUE(CopyRecordingStart(
        SourcePath(QStringLiteral("tools/feed-replay/scenario")), m_recording.path(), 60));
    ASSERT_TRUE(m_feed.Start(m_recording.path(), 0, error)) << error.toStdString();
    m_program.WriteIni(m_feed.FeedUrl(),
        QStringLiteral("[NonUI]\r\nMainFormLeft=0\r\nMainFormTop=0\r\nIsDebug=1\r\n"
                       "[EEW]\r\nAddToLog=1\r\nScreenshot=1\r\n"
                       "[Notification]\r\nSendEnabled=1\r\nServerKey=%1\r\nSendUrl=%2\r\n")
            .arg(kServerKey, m_push.Url()));
    ASSERT_TRUE(m_program.Start(QStringLiteral("xcb"), m_x.Display()));

    TWindowDriver window(m_x, m_program);
    ASSERT_TRUE(window.Attach(error)) << error.toStdString();
    // The quiet window before the run, in the program's own screenshot: the JMA list
    // fills the sub-panel.
    const auto screenshots = [this] {
        return m_program.Files(QStringLiteral("Pictures"), QStringLiteral("ScreenShot_*.png"));
    };
    ASSERT_TRUE(window.Press(kScreenshotButton, error)) << error.toStdString();
    ASSERT_TRUE(WaitFor([&] { return !screenshots().isEmpty(); }, 20000));
    const QString before = screenshots().value(0);
    ASSERT_TRUE(window.StartTrainingRun(kEventRow, error)) << error.toStdString();

    const QString debugFile = QStringLiteral("EEW_Log/Debug_EEW_%1.log").arg(kEventId);
    const bool started
        = WaitFor([&] { return QFileInfo::exists(m_program.Path(debugFile)); }, 60000);
    if (!started) // the kept folder then shows the page the presses left behind
        window.Press(kScreenshotButton, error);
    ASSERT_TRUE(started)
        << "the run never reached the monitor; a press may have missed its control. Other "
           "events: "
        << m_program.Files(QStringLiteral("EEW_Log"), QStringLiteral("*")).join(u' ').toStdString();
    const QString lastShot
        = QStringLiteral("Pictures/EEW_%1_%2.png").arg(kEventId).arg(kReportCount);
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(m_program.Path(lastShot)); }, 90000))
        << "the last report was never shown";

    // The run ends a minute after its last report; from then on the frames carry no
    // report and the debug file stops growing.
    qint64 size = -1;
    int still = 0;
    const bool quiet = WaitFor(
        [&] {
            const qint64 now = QFileInfo(m_program.Path(debugFile)).size();
            still = now == size ? still + 1 : 0;
            size = now;
            return still >= 100;
        },
        180000);
    ASSERT_TRUE(quiet) << "the warning never ended";

    // The program's own screenshot of the window, now that the warning is over.
    ASSERT_TRUE(window.Press(kScreenshotButton, error)) << error.toStdString();
    ASSERT_TRUE(WaitFor([&] { return screenshots().size() >= 2; }, 20000));

    ASSERT_TRUE(m_program.Terminate(30000)) << "SIGTERM did not close the program";
    EXPECT_EQ(m_program.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.Process().exitCode(), 0);

    // Logs: start, the push service's answer, a clean end, and no step error.
    const QString info = m_program.Text(QStringLiteral("TavrioInfo.log"));
    EXPECT_TRUE(info.contains(QStringLiteral("-Tavrio start\r\n")));
    EXPECT_TRUE(info.contains(QStringLiteral("-Notification: Success\r\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("-Tavrio end\r\n")));
    EXPECT_TRUE(m_program.Text(QStringLiteral("TavrioMessage.log"))
                    .contains(QString::fromStdString(kPushAnswer)));
    const QString errors = m_program.Text(QStringLiteral("TavrioError.log"));
    EXPECT_FALSE(errors.contains(QStringLiteral("TKyoshinLayer"))) << errors.toStdString();
    EXPECT_FALSE(errors.contains(QStringLiteral("TTrainingForm"))) << errors.toStdString();

    // Exactly one push message for the episode, built from the first report.
    const auto requests = m_push.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Path, "/fcm/send");
    EXPECT_EQ(
        QString::fromStdString(requests[0].Authorization), QStringLiteral("key=") + kServerKey);
    const QJsonObject message
        = QJsonDocument::fromJson(QByteArray::fromStdString(requests[0].Body)).object();
    const QJsonObject notification = message.value(QStringLiteral("notification")).toObject();
    // A drill's push says so before anything else.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^［訓練］緊急地震速報 \\d\\d:\\d\\d:\\d\\d$"))
                    .match(notification.value(QStringLiteral("title")).toString())
                    .hasMatch())
        << requests[0].Body;
    EXPECT_EQ(notification.value(QStringLiteral("body")).toString(),
        QStringLiteral("M4.1 宮古島近海 10km"));
    EXPECT_EQ(message.value(QStringLiteral("condition")).toString(),
        QStringLiteral("'TavrioEEW' in topics"));

    // The EEW log: one entry per report, in order, all training reports of the event,
    // the S front further out at each report.
    const QString log = m_program.Text(QStringLiteral("EEW_Log/%1.log").arg(kEventId));
    EXPECT_EQ(LogValues(log, QStringLiteral("ReportNo=")),
        (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
            QStringLiteral("4"), QStringLiteral("5")}));
    EXPECT_EQ(LogValues(log, QStringLiteral("IsTraining=true")).size(), kReportCount);
    EXPECT_EQ(LogValues(log, QStringLiteral("EpicenterName=宮古島近海")).size(), kReportCount);
    const QStringList sRadii = LogValues(log, QStringLiteral("SWaveRadius="));
    ASSERT_EQ(sRadii.size(), kReportCount) << log.toStdString();
    for (int i = 1; i < sRadii.size(); ++i)
        EXPECT_GT(sRadii[i].toDouble(), sRadii[i - 1].toDouble()) << "report " << i + 1;

    // The debug lines, one per processed second: within each report the fronts never
    // shrink, and while the last report stays current they keep growing.
    const std::vector<TDebugLine> lines = ParseDebugLines(m_program.Text(debugFile));
    std::map<int, std::vector<TDebugLine>> byReport;
    for (const TDebugLine &line : lines)
        byReport[line.ReportNo].push_back(line);
    ASSERT_EQ(byReport.size(), static_cast<size_t>(kReportCount));
    for (const auto &[reportNo, reportLines] : byReport)
        for (size_t i = 1; i < reportLines.size(); ++i) {
            EXPECT_GE(reportLines[i].PWaveRadius, reportLines[i - 1].PWaveRadius) << reportNo;
            EXPECT_GE(reportLines[i].SWaveRadius, reportLines[i - 1].SWaveRadius) << reportNo;
        }
    const std::vector<TDebugLine> &last = byReport[kReportCount];
    EXPECT_GT(last.back().SWaveRadius, last.front().SWaveRadius);

    // A screenshot per report and nothing else of the event; the warning's panel is gone
    // from the quiet window.
    EXPECT_EQ(m_program.Files(QStringLiteral("Pictures"), QStringLiteral("EEW_*.png")).size(),
        kReportCount);
    EXPECT_EQ(m_program.Files(QStringLiteral("EEW_Log"), QStringLiteral("*")),
        (QStringList{kEventId + QStringLiteral(".log"),
            QStringLiteral("Debug_EEW_") + kEventId + QStringLiteral(".log")}));
    for (int no = 1; no <= kReportCount; ++no)
        EXPECT_FALSE(
            QImage(m_program.Path(QStringLiteral("Pictures/EEW_%1_%2.png").arg(kEventId).arg(no)))
                .isNull())
            << "report " << no;
    const QImage warning(m_program.Path(lastShot));
    const QImage quietBefore(m_program.Path(QStringLiteral("Pictures/") + before));
    const QImage calm(m_program.Path(QStringLiteral("Pictures/") + screenshots().constLast()));
    // Title bar 32 + map 380: the sub-panel's top rows hold the warning panel's title
    // during the run and the JMA list's header ("地震履歴" and its update button, left of
    // the user's place and live intensity, which may change) before and after it.
    EXPECT_GT(DifferingShare(warning, calm, 414, 440), 0.5);
    EXPECT_LT(DifferingShare(quietBefore, calm, 414, 440, 0, 150), 0.01);
    EXPECT_GT(DifferingShare(quietBefore, warning, 414, 440, 0, 150), 0.3);

    // The settings were written on the way out: the keys the test never wrote are there.
    const QString ini = m_program.Text(QStringLiteral("Tavrio.ini"));
    EXPECT_TRUE(ini.contains(QStringLiteral("[JmaEqInfo]")));
    EXPECT_TRUE(ini.contains(QStringLiteral("LastKyoshinIndexItem=")));
    EXPECT_TRUE(ini.contains(QStringLiteral("SendUrl=") + m_push.Url()));
}
