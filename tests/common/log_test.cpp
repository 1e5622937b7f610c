#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include "common/globals.h"
#include "common/log.h"
#include "test_support.h"

using namespace tavrio;

namespace {

class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedFolder = AppFolder;
        AppFolder = m_dir.path();
        AppClosing = false;
        UseManualClock(EncodeDateTime(2024, 5, 1, 12, 0, 3));
    }
    void TearDown() override
    {
        AppClosing = false;
        UseSystemClock();
        AppFolder = m_savedFolder;
        SetLogMaxSize(kDefaultLogMaxSize);
    }
    QStringList Lines(const QString &fileName) const
    {
        return QString::fromUtf8(test::ReadFile(m_dir.filePath(fileName)))
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    QString Read(TLogType type) const
    {
        return QString::fromUtf8(test::ReadFile(m_dir.filePath(LogFileName(type))));
    }
    // Waits (bounded) until the file holds `lines` lines; the writer is asynchronous.
    QStringList WaitForLines(TLogType type, int lines) const
    {
        QStringList got;
        for (int i = 0; i < 1000; ++i) {
            got = Read(type).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            if (got.size() >= lines)
                break;
            QThread::msleep(10);
        }
        return got;
    }

    QTemporaryDir m_dir;
    QString m_savedFolder;
};

} // namespace

TEST_F(LogTest, DirectLinesBeforeTheWriterExists)
{
    AddLog(ltInfo, QStringLiteral("Tavrio start"));
    AddLog(ltError, QStringLiteral("TKyoshinLayer.OnTimer"), QStringLiteral("boom"));
    AddDebugLog(QString()); // an empty text writes nothing
    EXPECT_EQ(Read(ltInfo), QStringLiteral("2024/05/01 12:00:03-Tavrio start\r\n"));
    EXPECT_EQ(Read(ltError), QStringLiteral("2024/05/01 12:00:03-TKyoshinLayer.OnTimer:boom\r\n"));
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("TavrioDebug.log"))));
}

TEST_F(LogTest, EveryCategoryHasItsFile)
{
    const struct {
        TLogType type;
        const char *file;
    } cases[] = {{ltError, "TavrioError.log"}, {ltInfo, "TavrioInfo.log"}, {ltEEW, "TavrioEEW.log"},
        {ltNetError, "TavrioNetError.log"}, {ltAlert, "TavrioAlert.log"},
        {ltDebug, "TavrioDebug.log"}, {ltMessage, "TavrioMessage.log"}};
    for (const auto &c : cases) {
        WriteLogLine(c.type, QStringLiteral("x"));
        EXPECT_TRUE(QFile::exists(m_dir.filePath(QString::fromLatin1(c.file)))) << c.file;
    }
}

TEST_F(LogTest, TwoHundredQueuedLinesArriveInOrder)
{
    TLog log;
    log.Start();
    for (int i = 0; i < 200; ++i)
        AddLog(ltInfo, QStringLiteral("line %1").arg(i));
    const QStringList lines = WaitForLines(ltInfo, 200);
    ASSERT_EQ(lines.size(), 200);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(lines[i], QStringLiteral("2024/05/01 12:00:03-line %1").arg(i));
}

TEST_F(LogTest, ClosingWritesAtOnce)
{
    TLog log;
    log.Start();
    AppClosing = true;
    AddLog(ltInfo, QStringLiteral("Tavrio end"));
    // No waiting: with AppClosing set the call returns after the write.
    EXPECT_EQ(Read(ltInfo), QStringLiteral("2024/05/01 12:00:03-Tavrio end\r\n"));
}

TEST_F(LogTest, AfterDestructionLinesGoStraightToTheFile)
{
    {
        TLog log;
        log.Start();
    }
    AddLog(ltInfo, QStringLiteral("late"));
    EXPECT_EQ(Read(ltInfo), QStringLiteral("2024/05/01 12:00:03-late\r\n"));
}

TEST_F(LogTest, AFailedLineDoesNotStopTheWriter)
{
    // A folder where the alert file should be makes every alert append fail.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(LogFileName(ltAlert)));
    TLog log;
    log.Start();
    AddLog(ltAlert, QStringLiteral("lost 1"));
    AddLog(ltAlert, QStringLiteral("lost 2"));
    AddLog(ltInfo, QStringLiteral("still written"));
    const QStringList info = WaitForLines(ltInfo, 1);
    ASSERT_EQ(info.size(), 1);
    EXPECT_EQ(info[0], QStringLiteral("2024/05/01 12:00:03-still written"));
    const QStringList errors = Read(ltError).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(errors.size(), 1); // reported once, not once per lost line
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("2024/05/01 12:00:03-TLog.Execute:")));
}

// Lines still queued when the program closes reach the file, in order, before the line
// that is written directly.
TEST_F(LogTest, LinesQueuedAtCloseAreWrittenFirst)
{
    TLog log; // not started: every line stays queued
    for (int i = 0; i < 300; ++i)
        AddLog(ltInfo, QStringLiteral("queued %1").arg(i));
    AddLog(ltError, QStringLiteral("TMainForm.FormClose"), QStringLiteral("queued too"));
    AppClosing = true;
    AddLog(ltInfo, QStringLiteral("Tavrio end"));
    const QStringList info = Lines(LogFileName(ltInfo));
    ASSERT_EQ(info.size(), 301);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(info[i], QStringLiteral("2024/05/01 12:00:03-queued %1").arg(i));
    EXPECT_EQ(info[300], QStringLiteral("2024/05/01 12:00:03-Tavrio end"));
    EXPECT_EQ(
        Read(ltError), QStringLiteral("2024/05/01 12:00:03-TMainForm.FormClose:queued too\r\n"));
}

// The writer paces itself at one line per 10 ms; when it is stopped with a backlog, the
// backlog is written before the destructor returns.
TEST_F(LogTest, DestructionWritesTheBacklog)
{
    {
        TLog log;
        log.Start();
        for (int i = 0; i < 300; ++i)
            AddLog(ltDebug, QStringLiteral("line %1").arg(i));
    }
    const QStringList lines = Lines(LogFileName(ltDebug));
    ASSERT_EQ(lines.size(), 300);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(lines[i], QStringLiteral("2024/05/01 12:00:03-line %1").arg(i));
}

// "X.log" moves to "X.log.1" (replacing an older one) when the next line would take it
// past the size; the newest lines are always in "X.log".
TEST_F(LogTest, LogRotatesAtTheSize)
{
    // Each line is 28 bytes (the 20-byte stamp, "line N", CR LF): seven fit in 200.
    SetLogMaxSize(200);
    const QString name = LogFileName(ltDebug);
    QStringList written;
    for (int i = 0; i < 20; ++i) {
        const QString text = QStringLiteral("line %1").arg(i % 10);
        written << QStringLiteral("2024/05/01 12:00:03-") + text;
        AddDebugLog(text);
    }
    EXPECT_EQ(Lines(name + QStringLiteral(".1")), written.mid(7, 7));
    EXPECT_EQ(Lines(name), written.mid(14));
    EXPECT_LE(QFileInfo(m_dir.filePath(name)).size(), 200);
    EXPECT_FALSE(QFile::exists(m_dir.filePath(name + QStringLiteral(".2"))));

    // A line longer than the size still goes into a fresh file, whole; the next moves it.
    const QString longText(300, u'x');
    AddDebugLog(longText);
    EXPECT_EQ(Lines(name + QStringLiteral(".1")), written.mid(14));
    EXPECT_EQ(Lines(name), QStringList{QStringLiteral("2024/05/01 12:00:03-") + longText});
    AddDebugLog(QStringLiteral("after"));
    EXPECT_EQ(Lines(name + QStringLiteral(".1")),
        QStringList{QStringLiteral("2024/05/01 12:00:03-") + longText});

    // Size 0 never rotates.
    SetLogMaxSize(0);
    for (int i = 0; i < 20; ++i)
        AddDebugLog(QStringLiteral("line %1").arg(i % 10));
    EXPECT_EQ(Lines(name).size(), 21);
}

// When the file cannot be moved aside, lines still go into it: nothing is lost.
TEST_F(LogTest, RotationThatCannotMoveTheFileLosesNothing)
{
    SetLogMaxSize(100);
    const QString name = LogFileName(ltInfo);
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(name + QStringLiteral(".1")));
    QDir(m_dir.filePath(name + QStringLiteral(".1"))).mkdir(QStringLiteral("keep"));
    for (int i = 0; i < 10; ++i)
        AddLog(ltInfo, QStringLiteral("line %1").arg(i));
    EXPECT_EQ(Lines(name).size(), 10);
}
