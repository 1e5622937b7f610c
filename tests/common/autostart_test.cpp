/*
 * Checks how the program registers itself to start at login, first as plain entry text and then as
 * a file on disk. ExecLine picks the command out of an entry, so the tests compare what the
 * desktop would launch instead of the whole text. The disk tests hand a folder inside a
 * QTemporaryDir to the set and query functions, which keeps the user's own autostart folder out of
 * play. Failures are judged by the return value, the error text and the entry left behind.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "common/autostart.h"
#include "test_support.h"

using namespace tavrio;

namespace {

// Takes the first line that starts with "Exec=" and cuts those five characters off. An entry
// without such a line gives an empty string, which then fails the comparison in the caller.
QString ExecLine(const QString &text)
{
    for (const QString &line : text.split(u'\n'))
        if (line.startsWith(QStringLiteral("Exec=")))
            return line.mid(5);
    return {};
}

} // namespace

// Each program path as the Exec key must hold it: plain names bare, anything with a
// reserved character quoted and escaped, so the desktop runs that file and nothing else.
TEST(Autostart, ExecKeyQuotesAndEscapesTheProgramPath)
{
    // Two layers of escaping add up here. Quoting puts a backslash before a quote, backtick,
    // dollar or backslash, and the string value then doubles every backslash. So $ becomes \\$ in
    // the file, and one backslash becomes four. A percent sign is doubled because it starts a
    // field code, but needs no quotes.
    const struct {
        const char *program;
        const char *exec;
    } cases[] = {
        {"tavrio", "tavrio"},
        {"/opt/tavrio/tavrio", "/opt/tavrio/tavrio"},
        {"/home/a b/tavrio", "\"/home/a b/tavrio\""},
        {"/home/x/$(rm -rf ~)/tavrio", "\"/home/x/\\\\$(rm -rf ~)/tavrio\""},
        {"/tmp/\"q\"/t", "\"/tmp/\\\\\"q\\\\\"/t\""},
        {"/tmp/back\\slash", "\"/tmp/back\\\\\\\\slash\""},
        {"/tmp/100%/t", "/tmp/100%%/t"},
        {"/tmp/`id`", "\"/tmp/\\\\`id\\\\`\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExecLine(AutostartEntryText(QString::fromUtf8(c.program))),
            QString::fromUtf8(c.exec))
            << c.program;
}

TEST(Autostart, EntryIsWrittenCheckedAndRemoved)
{
    QTemporaryDir home;
    // Neither level of this path exists yet, so the first write has to create both.
    const QString folder = home.filePath(QStringLiteral("config/autostart"));
    EXPECT_FALSE(StartsAtLogin(folder));
    QString error;
    ASSERT_TRUE(SetStartAtLogin(true, QStringLiteral("/home/a b/$x/tavrio"), &error, folder))
        << error.toStdString();
    EXPECT_TRUE(StartsAtLogin(folder));
    const QString entry = folder + u'/' + DesktopEntryName();
    // The validator is an optional tool: where it is not installed, only this block is left out.
    if (!QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty()) {
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(QStringLiteral("desktop-file-validate"), {entry});
        ASSERT_TRUE(check.waitForFinished(30000));
        EXPECT_EQ(check.exitCode(), 0) << check.readAll().toStdString();
    }
    // Writing again replaces the entry; removing twice is fine.
    ASSERT_TRUE(SetStartAtLogin(true, QStringLiteral("tavrio"), &error, folder));
    EXPECT_EQ(ExecLine(QString::fromUtf8(tavrio::test::ReadFile(entry))), QStringLiteral("tavrio"));
    EXPECT_TRUE(SetStartAtLogin(false, {}, &error, folder));
    EXPECT_FALSE(StartsAtLogin(folder));
    EXPECT_TRUE(SetStartAtLogin(false, {}, &error, folder));
}

TEST(Autostart, FailuresSayWhyAndKeepTheOldEntry)
{
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("autostart"));
    QString error;
    ASSERT_TRUE(SetStartAtLogin(true, QStringLiteral("tavrio"), &error, folder));
    // A control character cannot stand in an Exec key.
    EXPECT_FALSE(SetStartAtLogin(true, QStringLiteral("/tmp/a\nb"), &error, folder));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(SetStartAtLogin(true, {}, &error, folder));
    // One check covers both refusals above, the control character and the empty program path: the
    // entry written first must still be there unchanged.
    EXPECT_EQ(ExecLine(QString::fromUtf8(
                  tavrio::test::ReadFile(folder + u'/' + DesktopEntryName()))),
        QStringLiteral("tavrio"));
    // A folder that cannot be made: a file stands in its place.
    const QString blocked = home.filePath(QStringLiteral("file"));
    tavrio::test::WriteFile(blocked, "x");
    // Cleared so that the text checked below can only come from this call and not from the
    // refusals before it.
    error.clear();
    EXPECT_FALSE(SetStartAtLogin(true, QStringLiteral("tavrio"), &error, blocked + QStringLiteral("/autostart")));
    EXPECT_TRUE(error.contains(QStringLiteral("cannot create"))) << error.toStdString();
}
