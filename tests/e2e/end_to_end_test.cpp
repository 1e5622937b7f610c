#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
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
    ASSERT_TRUE(m_replay.Start(SourcePath(QStringLiteral("tools/feed-replay/scenario")), 50, error))
        << error.toStdString();
    m_program.WriteIni(
        m_replay.FeedUrl(), QStringLiteral("[EEW]\r\nAddToLog=1\r\nScreenshot=1\r\n"));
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
}
