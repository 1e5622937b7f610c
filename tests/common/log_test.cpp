#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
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
