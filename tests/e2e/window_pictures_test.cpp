#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QImage>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include "e2e_harness.h"
#include "test_support.h"
#include "window_driver.h"

// The pictures of the main window in docs/, taken by the program itself (its title-bar
// screenshot button and the screenshot it keeps of each new warning) while it runs on an
// X server of its own. Run by hand, through scripts/pictures-window; they write into the
// source tree's docs/ folder and check only that a picture came out.
namespace {

using namespace tavrio::e2e;

QString DocsPath(const QString &name)
{
    return SourcePath(QStringLiteral("docs/") + name);
}

bool Publish(const QString &picture, const QString &name)
{
    QFile::remove(DocsPath(name));
    return QFile::copy(picture, DocsPath(name));
}

// The recorded list moved by whole days so that its newest report is from yesterday:
// the program keeps only the reports of the last week by its own clock. Time stamps
// (ctt, eid and the document names) and ISO dates move together; the rest is untouched.
QByteArray MovedToYesterday(const QByteArray &list)
{
    QString text = QString::fromUtf8(list);
    const QRegularExpression stamp(QStringLiteral("(?<!\\d)(20\\d{12})(?!\\d)"));
    QDate newest;
    for (const QRegularExpressionMatch &m : stamp.globalMatch(text)) {
        const QDate date = QDate::fromString(m.captured(1).left(8), QStringLiteral("yyyyMMdd"));
        if (date.isValid() && (!newest.isValid() || date > newest))
            newest = date;
    }
    const qint64 days = newest.isValid() ? newest.daysTo(QDate::currentDate()) - 1 : 0;
    QString moved;
    qsizetype done = 0;
    const QRegularExpression any(
        QStringLiteral("(?<!\\d)(20\\d{12})(?!\\d)|(20\\d\\d-\\d\\d-\\d\\d)T"));
    for (const QRegularExpressionMatch &m : any.globalMatch(text)) {
        moved += text.mid(done, m.capturedStart() - done);
        if (!m.captured(1).isEmpty()) {
            const QDateTime t
                = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMddHHmmss"));
            moved += t.addDays(days).toString(QStringLiteral("yyyyMMddHHmmss"));
        } else {
            const QDate d = QDate::fromString(m.captured(2), Qt::ISODate);
            moved += d.addDays(days).toString(Qt::ISODate) + u'T';
        }
        done = m.capturedEnd();
    }
    moved += text.mid(done);
    return moved.toUtf8();
}

int FreePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

class WindowPictures : public ::testing::Test {
protected:
    // The program on its own display with the given feed and extra ini sections, attached
    // and ready for presses.
    void Run(const QString &recording, int secondsIntoRecording, const QString &sections,
        const QList<QPair<QString, QString>> &endpoints = {})
    {
        QString error;
        ASSERT_TRUE(m_x.Start(error)) << error.toStdString();
        ASSERT_TRUE(m_program.Prepare(error)) << error.toStdString();
        ASSERT_TRUE(m_feed.Start(recording, secondsIntoRecording, error)) << error.toStdString();
        m_program.WriteIni(m_feed.FeedUrl(),
            QStringLiteral("[NonUI]\r\nMainFormLeft=0\r\nMainFormTop=0\r\nIsDebug=1\r\n")
                + sections,
            endpoints);
        ASSERT_TRUE(m_program.Start(QStringLiteral("xcb"), m_x.Display()));
        ASSERT_TRUE(m_window.Attach(error)) << error.toStdString();
    }

    QString WaitForPicture(const QString &pattern, int limitMs)
    {
        QString found;
        WaitFor(
            [&] {
                found = m_program.Files(QStringLiteral("Pictures"), pattern).value(0);
                // The file appears before the program has finished writing it.
                return !found.isEmpty()
                    && !QImage(m_program.Path(QStringLiteral("Pictures/") + found)).isNull();
            },
            limitMs);
        return found.isEmpty() ? QString() : m_program.Path(QStringLiteral("Pictures/") + found);
    }

    QString QuietRecording()
    {
        EXPECT_TRUE(CopyRecordingStart(
            SourcePath(QStringLiteral("tools/feed-replay/scenario")), m_recording.path(), 60));
        return m_recording.path();
    }

    TXSession m_x;
    TFeedReplay m_feed;
    QTemporaryDir m_recording;
    TProgramFolder m_program;
    TWindowDriver m_window{m_x, m_program};
};

} // namespace

// The quiet realtime map with JMA's report list in the sub-panel under it.
TEST_F(WindowPictures, DISABLED_QuietMapWithTheJmaList)
{
    TAVRIO_REQUIRE_SHARED_DATA();
    const QString data = tavrio::test::SharedDataDir() + QStringLiteral("/jma_quake");
    QTemporaryDir jmaFolder;
    for (const QString &name : QDir(data).entryList({QStringLiteral("*.json")}, QDir::Files))
        QFile::copy(data + u'/' + name, jmaFolder.filePath(name));
    tavrio::test::WriteFile(jmaFolder.filePath(QStringLiteral("list.json")),
        MovedToYesterday(tavrio::test::ReadFile(data + QStringLiteral("/list.2024-01-03.json"))));
    const int port = FreePort();
    ASSERT_GT(port, 0);
    QProcess jma;
    jma.start(BinaryPath(QStringLiteral("tools/jma-server/jma-server")),
        {jmaFolder.path(), QString::number(port)});
    ASSERT_TRUE(jma.waitForStarted(10000)) << "the jma-server tool is not built";

    Run(QuietRecording(), 0, {},
        {{QStringLiteral("JmaQuake"),
            QStringLiteral("http://127.0.0.1:%1/bosai/quake/data/").arg(port)}});
    QByteArray served;
    ASSERT_TRUE(WaitFor(
        [&] {
            jma.waitForReadyRead(100);
            served += jma.readAllStandardOutput();
            return served.contains("served list.json");
        },
        60000))
        << "the window never asked for the JMA list";
    // A few frames for the list to fill and the map to show a realtime second.
    WaitFor([] { return false; }, 8000);
    QString error;
    ASSERT_TRUE(m_window.Press(kScreenshotButton, error)) << error.toStdString();
    const QString picture = WaitForPicture(QStringLiteral("ScreenShot_*.png"), 20000);
    ASSERT_FALSE(picture.isEmpty());
    EXPECT_TRUE(Publish(picture, QStringLiteral("window-quiet-jma-list.png")));
    jma.kill();
    jma.waitForFinished(5000);
}

// EEW mode during a training run: the 2024-06-03 石川県能登地方 event (second row of the
// M4.0-and-more list), at its 14th report, 31 s after the replayed origin.
TEST_F(WindowPictures, DISABLED_TrainingWarning)
{
    Run(QuietRecording(), 0, QStringLiteral("[EEW]\r\nScreenshot=1\r\n"));
    QString error;
    ASSERT_TRUE(m_window.StartTrainingRun(2, error)) << error.toStdString();
    const QString picture = WaitForPicture(QStringLiteral("EEW_20240603063140_14.png"), 120000);
    ASSERT_FALSE(picture.isEmpty()) << "the run never reached its 14th report";
    EXPECT_TRUE(Publish(picture, QStringLiteral("window-eew-training.png")));
}

// EEW mode during the replayed feed's own warning, with home in Sendai (103 km from the
// epicentre): at its fourth report the strongest sites (6弱 to 7) lie between the
// epicentre and the coast while the countdown runs, and at its fifth the S front has
// passed home and the panel says "到達".
TEST_F(WindowPictures, DISABLED_FeedWarning)
{
    Run(SourcePath(QStringLiteral("tools/feed-replay/scenario")), 45,
        QStringLiteral("[EEW]\r\nScreenshot=1\r\n"
                       "[UserLocation]\r\nLongitude=140.8694\r\nLatitude=38.2682\r\n"));
    const QString strongest = WaitForPicture(QStringLiteral("EEW_*_4.png"), 120000);
    ASSERT_FALSE(strongest.isEmpty()) << "the feed's warning never reached its fourth report";
    EXPECT_TRUE(Publish(strongest, QStringLiteral("window-eew-feed.png")));
    const QString arrival = WaitForPicture(QStringLiteral("EEW_*_5.png"), 60000);
    ASSERT_FALSE(arrival.isEmpty()) << "the feed's warning never reached its fifth report";
    EXPECT_TRUE(Publish(arrival, QStringLiteral("window-eew-feed-arrival.png")));
}

// The feed gone quiet: the replay server is stopped a few seconds into the run, and once
// the program has said so the title bar shows its warning beside the clock and the map's
// time is greyed out.
TEST_F(WindowPictures, DISABLED_FeedGoneQuiet)
{
    Run(QuietRecording(), 0, {});
    WaitFor([] { return false; }, 8000);
    m_feed.Kill();
    ASSERT_TRUE(WaitFor(
        [&] {
            return m_program.Text(QStringLiteral("TavrioInfo.log"))
                .contains(QStringLiteral("Feed: no data for"));
        },
        60000));
    QString error;
    ASSERT_TRUE(m_window.Press(kScreenshotButton, error)) << error.toStdString();
    const QString picture = WaitForPicture(QStringLiteral("ScreenShot_*.png"), 20000);
    ASSERT_FALSE(picture.isEmpty());
    EXPECT_TRUE(Publish(picture, QStringLiteral("window-feed-quiet.png")));
}
