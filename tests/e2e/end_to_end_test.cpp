#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QImage>
#include <QRegularExpression>
#include <QThread>

#include "e2e_harness.h"

// The real program against the feed replay server, both as their own processes, in a
// temporary program folder whose "Tavrio.ini" keeps every outside service on loopback.
namespace {

using namespace tavrio::e2e;

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        if (!QFile::exists(BinaryPath(QStringLiteral("tools/feed-replay/feed-replay"))))
            GTEST_SKIP() << "the replay server is not built";
        if (!m_program.Prepare(error))
            GTEST_SKIP() << error.toStdString();
    }

    QString Path(const QString &name) const { return m_program.Path(name); }
    QString Text(const QString &name) const { return m_program.Text(name); }
    QStringList Files(const QString &folder, const QString &pattern) const
    {
        return m_program.Files(folder, pattern);
    }

    TFeedReplay m_replay;
    TProgramFolder m_program;
};

} // namespace

TEST_F(EndToEnd, QuietMapThenAWarningThenQuietAgainAndACleanClose)
{
    // The recording's warning begins a few seconds after the program's first request
    // instead of after its quiet minute.
    QString error;
    const QString requestLog = Path(QStringLiteral("feed-requests.txt"));
    ASSERT_TRUE(m_replay.Start(
        SourcePath(QStringLiteral("tools/feed-replay/scenario")), 50, error, requestLog))
        << error.toStdString();
    m_program.WriteIni(
        m_replay.FeedUrl(), QStringLiteral("[EEW]\r\nAddToLog=1\r\nScreenshot=1\r\n"));
    // A computer on UTC: the program must still ask for Japan time.
    m_program.SetEnvironment(QStringLiteral("TZ"), QStringLiteral("UTC"));
    ASSERT_TRUE(m_program.Start(QStringLiteral("offscreen")));

    // The warning: debug lines every second, one log entry and one screenshot per report.
    QString debugFile;
    for (int i = 0; i < 900 && debugFile.isEmpty(); ++i) {
        QThread::msleep(100);
        const QStringList found
            = Files(QStringLiteral("EEW_Log"), QStringLiteral("Debug_EEW_*.log"));
        if (!found.isEmpty())
            debugFile = QStringLiteral("EEW_Log/") + found.first();
    }
    ASSERT_FALSE(debugFile.isEmpty()) << "no warning reached the monitor";

    // Back to quiet: the debug file stops growing once the frames carry no report.
    qint64 size = -1;
    int still = 0;
    for (int i = 0; i < 900 && still < 60; ++i) {
        QThread::msleep(100);
        const qint64 now = QFileInfo(Path(debugFile)).size();
        still = now == size ? still + 1 : 0;
        size = now;
    }
    EXPECT_GE(still, 60) << "the warning did not end";

    // SIGTERM closes like the close button.
    ASSERT_TRUE(m_program.Terminate(20000));
    EXPECT_EQ(m_program.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.Process().exitCode(), 0);

    const QString info = Text(QStringLiteral("TavrioInfo.log"));
    EXPECT_TRUE(info.contains(QStringLiteral("-Tavrio start\r\n")));
    EXPECT_TRUE(info.contains(QStringLiteral("-Tavrio end\r\n")));
    const QString ini = Text(QStringLiteral("Tavrio.ini"));
    EXPECT_TRUE(ini.contains(QStringLiteral("MainFormLeft=")));
    EXPECT_TRUE(ini.contains(QStringLiteral("YahooURL=") + m_replay.FeedUrl()));

    const QString id = debugFile.mid(QStringLiteral("EEW_Log/Debug_EEW_").size()).chopped(4);
    const QString log = Text(QStringLiteral("EEW_Log/") + id + QStringLiteral(".log"));
    const int entries = static_cast<int>(log.count(QStringLiteral("----\r\n")));
    EXPECT_GE(entries, 3) << "the scenario has five reports";
    EXPECT_EQ(static_cast<int>(log.count(QStringLiteral("IsTraining=true\r\n"))), entries)
        << "a replayed warning must stay a training report";
    const QStringList shots = Files(QStringLiteral("Pictures"), QStringLiteral("EEW_*.png"));
    EXPECT_FALSE(shots.isEmpty());
    EXPECT_TRUE(QImage(Path(QStringLiteral("Pictures/") + shots.value(0))).width() > 0);

    const QString errors = Text(QStringLiteral("TavrioError.log"));
    EXPECT_FALSE(errors.contains(QStringLiteral("TKyoshinLayer"))) << errors.toStdString();

    // Every second asked for lies the look-back behind the Japan time of its request: with
    // no time server answering, 4 s back from the next whole second, so 3 to 4 s plus the
    // way to the server.
    const QStringList requests
        = Text(QStringLiteral("feed-requests.txt")).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GT(requests.size(), 60);
    const QRegularExpression line(QStringLiteral("^(\\d+) /RealTimeData/\\d{8}/(\\d{14})\\.json$"));
    for (const QString &request : requests) {
        const QRegularExpressionMatch m = line.match(request);
        ASSERT_TRUE(m.hasMatch()) << request.toStdString();
        // Both sides as UTC wall clocks: the request's moment moved to Japan time, and the
        // second it asked for.
        const QDateTime japanNow = QDateTime::fromMSecsSinceEpoch(
            m.captured(1).toLongLong() + 9 * 3600 * 1000LL, Qt::UTC);
        QDateTime asked = QDateTime::fromString(m.captured(2), QStringLiteral("yyyyMMddHHmmss"));
        asked.setTimeSpec(Qt::UTC);
        const qint64 lagMs = asked.msecsTo(japanNow);
        EXPECT_GE(lagMs, 2500) << request.toStdString();
        EXPECT_LE(lagMs, 6000) << request.toStdString();
    }
}

// A feed that stops answering is reported once when it goes quiet, with the reason, and
// once when it is back; the program keeps asking all along.
TEST_F(EndToEnd, AFeedThatGoesQuietIsReportedOnceAndAgainWhenItIsBack)
{
    const QString quiet = Path(QStringLiteral("quiet"));
    ASSERT_TRUE(
        CopyRecordingStart(SourcePath(QStringLiteral("tools/feed-replay/scenario")), quiet, 40));
    QString error;
    const QString requestLog = Path(QStringLiteral("feed-requests.txt"));
    ASSERT_TRUE(m_replay.Start(quiet, 0, error, requestLog)) << error.toStdString();
    const int port = m_replay.Port();
    m_program.WriteIni(m_replay.FeedUrl(), {});
    ASSERT_TRUE(m_program.Start(QStringLiteral("offscreen")));
    const auto infoLines = [this](const QString &start) {
        return Text(QStringLiteral("TavrioInfo.log"))
            .split(QStringLiteral("\r\n"))
            .filter(QRegularExpression(QStringLiteral("-") + start));
    };
    // Frames arrive: the program has asked for several seconds.
    ASSERT_TRUE(WaitFor(
        [&] { return Text(QStringLiteral("feed-requests.txt")).count(u'\n') >= 5; }, 60000));

    m_replay.Kill();
    ASSERT_TRUE(
        WaitFor([&] { return !infoLines(QStringLiteral("Feed: no data for")).isEmpty(); }, 60000))
        << "no line said that the feed went quiet";
    const QStringList down = infoLines(QStringLiteral("Feed: no data for"));
    EXPECT_TRUE(down.first().contains(QStringLiteral("(connection refused)")))
        << down.first().toStdString();

    ASSERT_TRUE(m_replay.Start(quiet, 0, error, requestLog, port)) << error.toStdString();
    ASSERT_TRUE(WaitFor(
        [&] { return !infoLines(QStringLiteral("Feed: data again after")).isEmpty(); }, 60000))
        << "no line said that the feed is back";
    ASSERT_TRUE(m_program.Terminate(20000));
    EXPECT_EQ(infoLines(QStringLiteral("Feed: no data for")).size(), 1);
    EXPECT_EQ(infoLines(QStringLiteral("Feed: data again after")).size(), 1);
}
