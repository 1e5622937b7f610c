/*
 * Checks the program's questions about its surroundings: version texts, file sizes, the folder it
 * keeps its data in, and the screen before a window exists. The file and folder tests work in
 * temporary folders that are removed when the test ends. The last test changes a global flag and
 * puts it back.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/platform.h"
#include "common/autostart.h"
#include "common/globals.h"
#include "test_support.h"

using namespace tavrio;

TEST(Platform, VersionBuildNumber)
{
    // The last part counts, whatever the number of parts: "1.2.3" gives 3. Text without a usable
    // number there gives 0.
    const struct {
        const char *text;
        int build;
    } cases[] = {{"1.0", 0}, {"1.0.0.27", 27}, {"1.2.3", 3}, {"", 0}, {"1.0.x", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(VersionBuildNumber(QString::fromLatin1(c.text)), c.build) << c.text;
}

TEST(Platform, VersionComesFromTheBuild)
{
    QString text;
    const int build = GetVersionInfo(text);
    EXPECT_EQ(text.split(u'.').size(), 4);
    EXPECT_EQ(build, text.split(u'.').last().toInt());
}

TEST(Platform, OSVersionLayout)
{
    // Windows 11 still reports major version 10, so the build number decides: 22631 turns into
    // "11", while 19045 stays "10". Other systems' text passes through unchanged.
    EXPECT_EQ(FormatOSVersion(10, QStringLiteral("19045")), QStringLiteral("10 (19045)"));
    EXPECT_EQ(FormatOSVersion(10, QStringLiteral("22631")), QStringLiteral("11 (22631)"));
    EXPECT_EQ(FormatOSVersion(12, QStringLiteral("6.1.0-18-amd64")),
        QStringLiteral("12 (6.1.0-18-amd64)"));
    const QString os = GetOSVersion();
    EXPECT_TRUE(os.contains(QStringLiteral(" (")) && os.endsWith(u')')) << os.toStdString();
}

TEST(Platform, FileSize)
{
    QTemporaryDir dir;
    // Failure is -1, which keeps a missing file apart from an empty one.
    EXPECT_EQ(GetFileSize(dir.filePath(QStringLiteral("missing"))), -1);
    test::WriteFile(dir.filePath(QStringLiteral("five")), "12345");
    EXPECT_EQ(GetFileSize(dir.filePath(QStringLiteral("five"))), 5);
    EXPECT_EQ(GetFileSize(dir.path()), -1); // a folder is not a file
}

TEST(Platform, FileSizeBeyondFourGiB)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("sparse")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 5368709120 bytes does not fit in 32 bits; a size cut to 32 bits would come back as 1 GiB.
    // The LL suffix keeps the product itself from overflowing int.
    const qint64 size = 5LL * 1024 * 1024 * 1024;
    if (!f.resize(size))
        GTEST_SKIP() << "this file system cannot hold a sparse 5 GiB file";
    f.close();
    EXPECT_EQ(GetFileSize(f.fileName()), size);
}

TEST(Platform, AppFolderIsTheProgramFolderWhenWritable)
{
    QTemporaryDir exe, data;
    EXPECT_EQ(ChooseAppFolder(exe.path(), data.path()), QDir::cleanPath(exe.path()));
}

TEST(Platform, AppFolderFallsBackToTheUserDataFolder)
{
    QTemporaryDir root;
    // The parent "share" does not exist either, so the fallback has to create the whole path.
    const QString data = root.filePath(QStringLiteral("share/Tavrio"));
    // A program folder that does not exist or cannot be written to.
    EXPECT_EQ(ChooseAppFolder(root.filePath(QStringLiteral("missing")), data), data);
    EXPECT_TRUE(QDir(data).exists());
}

TEST(Platform, AnInstalledProgramUsesTheUserDataFolderEvenWhereBinIsWritable)
{
    QTemporaryDir prefix, data;
    const QString bin = prefix.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QDir().mkpath(prefix.filePath(QStringLiteral("share/applications"))));
    // A writable bin/ without the desktop entry beside it is a portable folder.
    EXPECT_EQ(ChooseAppFolder(bin, data.path()), QDir::cleanPath(bin));
    // The entry stays empty: its presence under the expected name is enough to mark the folder as
    // installed.
    QFile entry(prefix.filePath(QStringLiteral("share/applications/")) + DesktopEntryName());
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.close();
    EXPECT_TRUE(IsInstalledProgramFolder(bin));
    EXPECT_EQ(ChooseAppFolder(bin, data.path()), QDir::cleanPath(data.path()));
}

TEST(Platform, ScreenQueriesAnswerNeutrallyBeforeTheWindowIsShown)
{
    // Other tests of this program show the main window; this one is about the time before.
    const bool shown = WindowShown.exchange(false);
    EXPECT_EQ(GetScreenSize().X, 0.0f);
    EXPECT_EQ(GetScreenScale(), 1.0f);
    WindowShown = shown;
}
