#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include "common/geodesy.h"
#include "common/travel_time.h"
#include "desktop_services.h"
#include "e2e_harness.h"
#include "notes_by_program.h"
#include "push_test_servers.h"
#include "test_support.h"

// The alerts of the real program as people get them: two programs, each in its own folder,
// watch one feed replay on loopback and share one desktop (a session bus of the test's own
// with a notification service on it); one pushes through ntfy, the other through a
// webhook, both stand-ins on loopback. The replayed warning reaches the desktop and the
// push services, EEW mode outlasts the feed's reports for the configured time, and a feed
// that stops answering for over a minute is reported on the desktop once, and once more
// when it answers again.
namespace {

using namespace tavrio::e2e;
using tavrio::test::TReceivedNote;
using tavrio::test::TReceivedPost;

constexpr int kJapanOffsetSeconds = 9 * 3600;
const QString kStampFormat = QStringLiteral("yyyyMMddHHmmss");

const QString kWarningTitle = QStringLiteral("緊急地震速報［訓練］");
const QString kOutageTitle = QStringLiteral("強震モニタのデータが届きません");
const QString kBackTitle = QStringLiteral("強震モニタのデータ受信が再開しました");

const QString kNtfyTopic = QStringLiteral("/tavrio-e2e-alerts");
const QString kNtfyToken = QStringLiteral("tk_e2e_5b0c11d7a9");
// A webhook's address is its password: it must never reach a log.
const QString kWebhookPath = QStringLiteral("/hooks/e2e-7d41c9b0-secret-part");

qint64 NowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// A Japan wall-clock text as a moment.
qint64 JapanMs(const QString &text, const QString &format)
{
    QDateTime time = QDateTime::fromString(text, format);
    if (!time.isValid())
        return -1;
    time.setOffsetFromUtc(kJapanOffsetSeconds);
    return time.toMSecsSinceEpoch();
}

QString JapanStamp(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, kJapanOffsetSeconds)
        .toString(kStampFormat);
}

QString ScenarioFolder()
{
    return SourcePath(QStringLiteral("tools/feed-replay/scenario"));
}

// The recording's last second whose document carries a warning; -1 when none does.
int LastSecondWithReports()
{
    const QStringList documents
        = QDir(ScenarioFolder())
              .entryList({QStringLiteral("??????????????.json")}, QDir::Files, QDir::Name);
    int last = -1;
    for (int second = 0; second < documents.size(); ++second) {
        const QJsonObject document = QJsonDocument::fromJson(
            tavrio::test::ReadFile(ScenarioFolder() + u'/' + documents[second]))
                                         .object();
        if (!document.value(QStringLiteral("hypoInfo")).isNull())
            last = second;
    }
    return last;
}

// The feed replay with its warning once every few minutes: the built-in loop of 135 s
// would bring the warning back within the test's minute of outage.
class TWarningReplay {
public:
    ~TWarningReplay()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    bool Start(int secondsIntoRecording, const QString &requestLog, QString &error)
    {
        m_startMs = (NowMs() / 1000 - secondsIntoRecording) * 1000;
        return StartReplayTool(m_process,
            {ScenarioFolder(), QStringLiteral("--port"), QStringLiteral("0"),
                QStringLiteral("--start"), JapanStamp(m_startMs), QStringLiteral("--eew-every"),
                QStringLiteral("10"), QStringLiteral("--log"), requestLog},
            m_port, error);
    }

    QString FeedUrl() const
    {
        return QStringLiteral("http://127.0.0.1:%1/RealTimeData/(date)/(datetime).json")
            .arg(m_port);
    }

    // The document path the program asks for to get the recording's `second`.
    QString PathOf(int second) const
    {
        const QString stamp = JapanStamp(m_startMs + second * 1000LL);
        return QStringLiteral("/RealTimeData/%1/%2.json").arg(stamp.left(8), stamp);
    }

    // POST /control/pause or /control/resume, as by hand with curl.
    bool Control(const char *what)
    {
        httplib::Client client("127.0.0.1", m_port);
        const auto answer
            = client.Post((std::string("/control/") + what).c_str(), "", "text/plain");
        return answer && answer->status == 200;
    }

private:
    QProcess m_process;
    int m_port = 0;
    qint64 m_startMs = 0;
};

// The debug lines of a warning ("IsNewReport:0,<report time>-,<report no>,..."), one a
// processed second for each report shown, each with the moment it was first seen. Polled
// every 100 ms, so a moment is at most that late.
struct TDebugWatch {
    QString File; // relative to the program folder
    QStringList Lines;
    std::vector<qint64> SeenAt;

    void Poll(const TProgramFolder &folder)
    {
        if (File.isEmpty()) {
            const QStringList found
                = folder.Files(QStringLiteral("EEW_Log"), QStringLiteral("Debug_EEW_*.log"));
            if (found.isEmpty())
                return;
            File = QStringLiteral("EEW_Log/") + found.first();
        }
        QStringList lines = folder.Text(File).split(QStringLiteral("\r\n"));
        lines.removeLast(); // the part after the last line end is not a whole line yet
        const qint64 now = NowMs();
        for (qsizetype i = Lines.size(); i < lines.size(); ++i) {
            Lines << lines[i];
            SeenAt.push_back(now);
        }
    }
    // The event's id, as the file is named.
    QString EventID() const
    {
        return File.mid(QStringLiteral("EEW_Log/Debug_EEW_").size()).chopped(4);
    }
    bool QuietFor(qint64 ms) const { return !SeenAt.empty() && NowMs() - SeenAt.back() > ms; }
};

// One entry of the EEW log: "----" and then "Name=value" lines.
using TLogEntry = std::map<QString, QString>;

std::vector<TLogEntry> EEWLogEntries(const QString &text)
{
    std::vector<TLogEntry> entries;
    for (const QString &line : text.split(QStringLiteral("\r\n"))) {
        if (line == QStringLiteral("----")) {
            entries.emplace_back();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!entries.empty() && eq > 0)
            entries.back()[line.left(eq)] = line.mid(eq + 1);
    }
    return entries;
}

struct TProgramUnderTest {
    QString Name;
    int AfterEachReport = 0;
    int AfterLastReport = 0;
    int AfterSWaveReached = 0;
    float Longitude = 0.0f;
    float Latitude = 0.0f;
    QString Push; // its [Notification] lines
    // The deadline that should end its warning: its settings pick it.
    enum { EachReport, LastReport, SWave } Ends = EachReport;

    TProgramFolder Folder;
    TDebugWatch Debug;
    qint64 Pid = 0;
    qint64 OutageSeenAt = 0;

    QString Ini() const
    {
        return QStringLiteral("[EEW]\r\nAddToLog=1\r\nDesktopNotification=1\r\n"
                              "OutageNotification=1\r\nSoundOverInt=0\r\n"
                              "AfterEachReport=%1\r\nAfterLastReport=%2\r\n"
                              "AfterSWaveReached=%3\r\n"
                              "[UserLocation]\r\nLongitude=%4\r\nLatitude=%5\r\n"
                              "[Notification]\r\nSendEnabled=1\r\n")
                   .arg(AfterEachReport)
                   .arg(AfterLastReport)
                   .arg(AfterSWaveReached)
                   .arg(Longitude)
                   .arg(Latitude)
            + Push;
    }
    QList<TReceivedNote> NotesTitled(const TNotesByProgram &desktop, const QString &title) const
    {
        QList<TReceivedNote> notes;
        for (const TReceivedNote &note : desktop.Of(Pid))
            if (note.Summary == title)
                notes << note;
        return notes;
    }
};

class AlertsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFile::exists(BinaryPath(QStringLiteral("tools/feed-replay/feed-replay"))))
            GTEST_SKIP() << "the replay server is not built";
        TAVRIO_START_SESSION_BUS(m_bus);
        ASSERT_TRUE(m_desktop.Register(m_bus.Connect()));
    }

    tavrio::test::TSessionBus m_bus;
    TNotesByProgram m_desktop;
    tavrio::test::TRecordingPushServer m_ntfy;
    tavrio::test::TRecordingPushServer m_webhook;
    TWarningReplay m_replay;
};

} // namespace

TEST_F(AlertsEndToEnd, AWarningReachesDesktopAndPushAndStaysForItsHoldAndAnOutageIsReported)
{
    // ntfy at the default home, Tokyo, 292 km away: its S wave comes long after the final
    // report, so the final report's AfterLastReport ends the warning. The webhook's home
    // is Sendai, 103 km away, whose S wave arrives while the reports still come: there
    // AfterSWaveReached ends it. Each ends well after the feed's last report.
    TProgramUnderTest ntfy;
    ntfy.Name = QStringLiteral("ntfy");
    ntfy.AfterEachReport = 30;
    ntfy.AfterLastReport = 30;
    ntfy.AfterSWaveReached = 10;
    ntfy.Longitude = 139.6922f;
    ntfy.Latitude = 35.6896f;
    ntfy.Ends = TProgramUnderTest::LastReport;
    ntfy.Push = QStringLiteral("PushService=1\r\nNtfyUrl=%1\r\nNtfyToken=%2\r\n")
                    .arg(m_ntfy.Url(kNtfyTopic), kNtfyToken);
    TProgramUnderTest webhook;
    webhook.Name = QStringLiteral("webhook");
    webhook.AfterEachReport = 30;
    webhook.AfterLastReport = 40;
    webhook.AfterSWaveReached = 30;
    webhook.Longitude = 140.87f;
    webhook.Latitude = 38.27f;
    webhook.Ends = TProgramUnderTest::SWave;
    webhook.Push
        = QStringLiteral("PushService=2\r\nWebhookUrl=%1\r\n").arg(m_webhook.Url(kWebhookPath));
    TProgramUnderTest *const programs[] = {&ntfy, &webhook};
    // A failed run keeps both folders, logs and all, and names them.
    struct TKeepOnFailure {
        TProgramUnderTest *const (&Programs)[2];
        ~TKeepOnFailure()
        {
            for (TProgramUnderTest *p : Programs) {
                p->Folder.KeepOnFailure(::testing::Test::HasFailure());
                if (::testing::Test::HasFailure())
                    std::cerr << p->Name.toStdString()
                              << " program folder kept: " << p->Folder.Path(QString()).toStdString()
                              << '\n';
            }
        }
    } keep{programs};

    for (TProgramUnderTest *p : programs) {
        QString error;
        if (!p->Folder.Prepare(error))
            GTEST_SKIP() << error.toStdString();
    }
    // The warning begins some 20 s after the programs' first requests.
    const QString requestLog = ntfy.Folder.Path(QStringLiteral("feed-requests.txt"));
    QString error;
    ASSERT_TRUE(m_replay.Start(45, requestLog, error)) << error.toStdString();
    for (TProgramUnderTest *p : programs) {
        p->Folder.WriteIni(m_replay.FeedUrl(), p->Ini());
        p->Folder.SetEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.Address());
        ASSERT_TRUE(p->Folder.Start(QStringLiteral("offscreen"))) << p->Name.toStdString();
        p->Pid = p->Folder.Process().processId();
    }
    const auto running = [&] {
        return std::all_of(std::begin(programs), std::end(programs),
            [](TProgramUnderTest *p) { return p->Folder.Process().state() == QProcess::Running; });
    };

    // ---- the warning and its hold ------------------------------------------------------
    // Over once no debug line has come for 8 s: while shown, one comes every second.
    WaitFor(
        [&] {
            for (TProgramUnderTest *p : programs)
                p->Debug.Poll(p->Folder);
            return !running() || (ntfy.Debug.QuietFor(8000) && webhook.Debug.QuietFor(8000));
        },
        300000);
    ASSERT_TRUE(running()) << "a program ended during the warning";

    const int lastSecondWithReports = LastSecondWithReports();
    ASSERT_GT(lastSecondWithReports, 0);
    // When the programs got the last frame with reports: the later of their requests for it.
    qint64 lastFrameWithReports = 0;
    for (const QString &line :
        QString::fromUtf8(tavrio::test::ReadFile(requestLog)).split(u'\n', Qt::SkipEmptyParts))
        if (line.section(u' ', 1) == m_replay.PathOf(lastSecondWithReports))
            lastFrameWithReports
                = std::max(lastFrameWithReports, line.section(u' ', 0, 0).toLongLong());
    ASSERT_GT(lastFrameWithReports, 0) << "no program asked for the last second with reports";

    std::map<QString, std::vector<TLogEntry>> reportsOf;
    for (TProgramUnderTest *p : programs) {
        SCOPED_TRACE(p->Name.toStdString());
        ASSERT_FALSE(p->Debug.Lines.isEmpty()) << "no warning reached the monitor";
        const std::vector<TLogEntry> reports = EEWLogEntries(p->Folder.Text(
            QStringLiteral("EEW_Log/") + p->Debug.EventID() + QStringLiteral(".log")));
        reportsOf[p->Name] = reports;
        ASSERT_GE(reports.size(), 3u) << "the scenario has five reports";
        const auto final = std::find_if(reports.begin(), reports.end(), [](const TLogEntry &e) {
            return e.at(QStringLiteral("IsFinal")) == QStringLiteral("true");
        });
        ASSERT_NE(final, reports.end()) << "the final report was not logged";

        // The final report was first seen with its first debug line.
        std::optional<qint64> finalSeen;
        for (qsizetype i = 0; i < p->Debug.Lines.size() && !finalSeen; ++i)
            if (p->Debug.Lines[i].section(u',', 2, 2) == final->at(QStringLiteral("ReportNo")))
                finalSeen = p->Debug.SeenAt[i];
        ASSERT_TRUE(finalSeen);

        // The S wave's arrival at home along the program's own travel-time table.
        const QStringList epicentre = final->at(QStringLiteral("Epicenter")).split(u',');
        const float distance = tavrio::GetHubenyDistance(
            {epicentre.value(0).toFloat(), epicentre.value(1).toFloat()},
            {p->Longitude, p->Latitude});
        const std::optional<double> travel
            = tavrio::SWaveTravelSeconds(tavrio::BuiltInTravelTimes(), distance,
                final->at(QStringLiteral("Depth")).chopped(2).toInt());
        ASSERT_TRUE(travel);
        const qint64 sArrival = JapanMs(final->at(QStringLiteral("OriginTime")),
                                    QStringLiteral("yyyy-MM-dd HH:mm:ss"))
            + std::llround(*travel * 1000.0);

        const qint64 ends[] = {lastFrameWithReports + p->AfterEachReport * 1000LL,
            *finalSeen + p->AfterLastReport * 1000LL, sArrival + p->AfterSWaveReached * 1000LL};
        const qint64 expectedEnd = *std::min_element(std::begin(ends), std::end(ends));
        EXPECT_EQ(expectedEnd, ends[p->Ends]) << "the settings do not test the deadline meant";
        // The last debug line is the last second processed before that deadline.
        const qint64 lastLine = p->Debug.SeenAt.back();
        EXPECT_NEAR(static_cast<double>(lastLine), static_cast<double>(expectedEnd), 2000.0)
            << "last line " << lastLine - expectedEnd << " ms from the expected end; last frame "
            << "with reports " << lastFrameWithReports - expectedEnd << " ms, final seen "
            << *finalSeen - expectedEnd << " ms, S wave at home " << sArrival - expectedEnd
            << " ms";
        EXPECT_GT(lastLine - lastFrameWithReports, 3000) << "EEW mode was not held";
        std::cout << p->Name.toStdString() << ": " << p->Debug.Lines.size() << " debug lines, "
                  << reports.size() << " reports, held " << lastLine - lastFrameWithReports
                  << " ms after the last report frame, last line " << lastLine - expectedEnd
                  << " ms from the expected end\n";
    }

    // ---- the desktop notifications of the warning ---------------------------------------
    for (TProgramUnderTest *p : programs) {
        SCOPED_TRACE(p->Name.toStdString());
        const std::vector<TLogEntry> &reports = reportsOf[p->Name];
        const QList<TReceivedNote> notes = m_desktop.Of(p->Pid);
        // One a new report, each replacing the first.
        ASSERT_EQ(notes.size(), static_cast<qsizetype>(reports.size()));
        for (qsizetype i = 0; i < notes.size(); ++i) {
            const TReceivedNote &note = notes[i];
            const TLogEntry &report = reports[static_cast<size_t>(i)];
            EXPECT_EQ(note.AppName, QStringLiteral("Tavrio"));
            EXPECT_EQ(note.Summary, kWarningTitle);
            EXPECT_TRUE(note.Body.startsWith(QStringLiteral("福島県沖 M")
                + report.at(QStringLiteral("Magunitude")) + QStringLiteral(" 最大震度")))
                << note.Body.toStdString();
            EXPECT_EQ(note.Hints.value(QStringLiteral("urgency")).toInt(), 2);
            EXPECT_EQ(note.ReplacesId, i == 0 ? 0u : notes[0].Id) << "report " << i;
        }
    }

    // ---- the push: one message for the warning, through each program's service ---------
    const std::vector<TLogEntry> &first = reportsOf[ntfy.Name];
    const QString pushBody = QStringLiteral("M") + first.front().at(QStringLiteral("Magunitude"))
        + u' ' + first.front().at(QStringLiteral("EpicenterName")) + u' '
        + first.front().at(QStringLiteral("Depth"));
    EXPECT_EQ(pushBody, QStringLiteral("M6.4 福島県沖 50km"));
    const QRegularExpression pushTitle(
        QStringLiteral("^［訓練］緊急地震速報 \\d\\d:\\d\\d:\\d\\d$"));
    {
        const std::vector<TReceivedPost> posts = m_ntfy.Posts();
        ASSERT_EQ(posts.size(), 1u);
        const TReceivedPost &post = posts.front();
        EXPECT_EQ(QString::fromStdString(post.Path), kNtfyTopic);
        EXPECT_EQ(QString::fromStdString(post.Header("Authorization")),
            QStringLiteral("Bearer ") + kNtfyToken);
        EXPECT_EQ(post.Header("Content-Type"), "text/plain; charset=utf-8");
        // A drill: default priority and the training tag, never the warning's.
        EXPECT_EQ(post.Header("Priority"), "3");
        EXPECT_EQ(post.Header("Tags"), "training");
        const std::string title = post.Header("Title");
        EXPECT_TRUE(std::all_of(title.begin(), title.end(),
            [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            << "the title header must be ASCII: " << title;
        EXPECT_TRUE(pushTitle.match(tavrio::test::DecodeHeaderWords(title)).hasMatch())
            << tavrio::test::DecodeHeaderWords(title).toStdString();
        EXPECT_EQ(QString::fromStdString(post.Body), pushBody);
    }
    {
        const std::vector<TReceivedPost> posts = m_webhook.Posts();
        ASSERT_EQ(posts.size(), 1u);
        const TReceivedPost &post = posts.front();
        EXPECT_EQ(QString::fromStdString(post.Path), kWebhookPath);
        EXPECT_EQ(post.Header("Content-Type"), "application/json; charset=utf-8");
        const QJsonObject json
            = QJsonDocument::fromJson(QByteArray::fromStdString(post.Body)).object();
        const QString text = json.value(QStringLiteral("text")).toString();
        EXPECT_EQ(json.value(QStringLiteral("content")).toString(), text);
        EXPECT_TRUE(pushTitle.match(text.section(u'\n', 0, 0)).hasMatch()) << text.toStdString();
        EXPECT_EQ(text.section(u'\n', 1), pushBody);
    }

    // ---- the feed stops answering for over a minute, then answers again --------------
    const qint64 pausedAt = NowMs();
    ASSERT_TRUE(m_replay.Control("pause"));
    WaitFor(
        [&] {
            for (TProgramUnderTest *p : programs)
                if (p->OutageSeenAt == 0 && !p->NotesTitled(m_desktop, kOutageTitle).isEmpty())
                    p->OutageSeenAt = NowMs();
            return !running() || (ntfy.OutageSeenAt > 0 && webhook.OutageSeenAt > 0);
        },
        150000);
    ASSERT_TRUE(m_replay.Control("resume"));
    WaitFor(
        [&] {
            return !running()
                || std::all_of(std::begin(programs), std::end(programs), [&](TProgramUnderTest *p) {
                       return !p->NotesTitled(m_desktop, kBackTitle).isEmpty();
                   });
        },
        60000);
    // A second notice would come with the next frames.
    WaitFor([] { return false; }, 3000);
    ASSERT_TRUE(running()) << "a program ended during the outage";

    for (TProgramUnderTest *p : programs) {
        SCOPED_TRACE(p->Name.toStdString());
        const QList<TReceivedNote> outage = p->NotesTitled(m_desktop, kOutageTitle);
        const QList<TReceivedNote> back = p->NotesTitled(m_desktop, kBackTitle);
        ASSERT_EQ(outage.size(), 1);
        ASSERT_EQ(back.size(), 1);
        EXPECT_TRUE(outage[0].Body.contains(QStringLiteral("HTTP 503")))
            << outage[0].Body.toStdString();
        EXPECT_EQ(outage[0].Hints.value(QStringLiteral("urgency")).toInt(), 1);
        // Not before the feed had been silent for a minute.
        EXPECT_GE(p->OutageSeenAt - pausedAt, 55000);
        // The notice of its end takes the outage notice's place (the same key).
        EXPECT_EQ(outage[0].ReplacesId, 0u);
        EXPECT_EQ(back[0].ReplacesId, outage[0].Id);
        EXPECT_EQ(
            m_desktop.Of(p->Pid).size(), static_cast<qsizetype>(reportsOf[p->Name].size()) + 2)
            << "no other note";
    }
    EXPECT_EQ(m_desktop.FromOthers({ntfy.Pid, webhook.Pid}), 0);
    EXPECT_EQ(m_ntfy.PostCount(), 1);
    EXPECT_EQ(m_webhook.PostCount(), 1);

    // ---- a clean close, and no secret in any log ------------------------------------------
    for (TProgramUnderTest *p : programs) {
        SCOPED_TRACE(p->Name.toStdString());
        ASSERT_TRUE(p->Folder.Terminate(20000));
        EXPECT_EQ(p->Folder.Process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->Folder.Process().exitCode(), 0);
        const QString errors = p->Folder.Text(QStringLiteral("TavrioError.log"));
        EXPECT_FALSE(errors.contains(QStringLiteral("TKyoshinLayer"))) << errors.toStdString();
        QDirIterator logs(p->Folder.Path(QString()), {QStringLiteral("*.log")}, QDir::Files,
            QDirIterator::Subdirectories);
        while (logs.hasNext()) {
            const QString text = QString::fromUtf8(tavrio::test::ReadFile(logs.next()));
            EXPECT_FALSE(text.contains(kNtfyToken)) << logs.filePath().toStdString();
            EXPECT_FALSE(text.contains(kWebhookPath.section(u'/', 2)))
                << logs.filePath().toStdString();
        }
    }
}
