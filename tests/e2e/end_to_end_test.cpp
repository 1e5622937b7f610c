#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "common/endpoints.h"
#include "test_support.h"

// The real program against the feed replay server, both as their own processes, in a
// temporary program folder whose "Tavrio.ini" keeps every outside service on loopback.
namespace {

const QString kBinaryDir = QStringLiteral(TAVRIO_BINARY_DIR);

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString tavrio = kBinaryDir + QStringLiteral("/tavrio");
        const QString replay = kBinaryDir + QStringLiteral("/tools/feed-replay/feed-replay");
        if (!QFile::exists(tavrio) || !QFile::exists(replay))
            GTEST_SKIP() << "the program or the replay server is not built";
        ASSERT_TRUE(QFile::copy(tavrio, Path(QStringLiteral("tavrio"))));
    }

    void TearDown() override
    {
        for (QProcess *p : {&m_program, &m_replay}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // Starts the replay so that the recording's warning begins a few seconds after the
    // program's first request instead of after its quiet minute.
    int StartReplay(int secondsIntoRecording)
    {
        const QString start = QDateTime::currentDateTime()
                                  .addSecs(-secondsIntoRecording)
                                  .toString(QStringLiteral("yyyyMMddHHmmss"));
        m_replay.start(kBinaryDir + QStringLiteral("/tools/feed-replay/feed-replay"),
                       {QStringLiteral(TAVRIO_SOURCE_DIR "/tools/feed-replay/scenario"),
                        QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--start"),
                        start});
        if (!m_replay.waitForReadyRead(20000))
            return 0;
        const QString banner = QString::fromUtf8(m_replay.readAllStandardOutput());
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("127\\.0\\.0\\.1:(\\d+)")).match(banner);
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    }

    void WriteIni(int feedPort)
    {
        QString ini = QStringLiteral("[NetAccess]\r\nYahooURL=http://127.0.0.1:%1/RealTimeData/(date)/(datetime).json\r\n"
                                     "NTPServerURL=127.0.0.1\r\nNTPPort=9\r\n"
                                     "[EEW]\r\nAddToLog=1\r\nScreenshot=1\r\n[Endpoints]\r\n")
                          .arg(feedPort);
        for (const QString &key : tavrio::EndpointKeys())
            ini += key + QStringLiteral("=http://127.0.0.1:9/\r\n");
        tavrio::test::WriteFile(Path(QStringLiteral("Tavrio.ini")), ini.toUtf8());
    }

    QStringList Files(const QString &folder, const QString &pattern) const
    {
        return QDir(Path(folder)).entryList({pattern}, QDir::Files, QDir::Name);
    }

    QString Text(const QString &name) const
    {
        return QString::fromUtf8(tavrio::test::ReadFile(Path(name)));
    }

    QTemporaryDir m_dir;
    QProcess m_replay;
    QProcess m_program;
};

} // namespace

TEST_F(EndToEnd, QuietMapThenAWarningThenQuietAgainAndACleanClose)
{
    const int port = StartReplay(50);
    ASSERT_GT(port, 0) << "the replay server did not start";
    WriteIni(port);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_program.setProcessEnvironment(env);
    m_program.setWorkingDirectory(m_dir.path());
    m_program.start(Path(QStringLiteral("tavrio")), {});
    ASSERT_TRUE(m_program.waitForStarted(10000));

    // The warning: debug lines every second, one log entry and one screenshot per report.
    QString debugFile;
    for (int i = 0; i < 900 && debugFile.isEmpty(); ++i) {
        QThread::msleep(100);
        const QStringList found = Files(QStringLiteral("EEW_Log"), QStringLiteral("Debug_EEW_*.log"));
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

    m_program.terminate(); // SIGTERM closes like the close button
    ASSERT_TRUE(m_program.waitForFinished(20000));
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.exitCode(), 0);

    const QString info = Text(QStringLiteral("TavrioInfo.log"));
    EXPECT_TRUE(info.contains(QStringLiteral("-Tavrio start\r\n")));
    EXPECT_TRUE(info.contains(QStringLiteral("-Tavrio end\r\n")));
    const QString ini = Text(QStringLiteral("Tavrio.ini"));
    EXPECT_TRUE(ini.contains(QStringLiteral("MainFormLeft=")));
    EXPECT_TRUE(ini.contains(QStringLiteral("YahooURL=http://127.0.0.1:%1/").arg(port)));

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
