// File names from outside text stay inside the pictures folder, and files are only ever
// whole.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "common/date_time.h"
#include "test_support.h"
#include "volcano/volcano_files.h"

namespace tavrio {
namespace {

// The table fixes the cleaning rules: separators, reserved characters, control characters and the
// direction override each become one underscore, dots and blanks at both ends go, and a name with
// nothing left becomes "_". So "../../etc/passwd" loses its leading dots and ends as
// "_.._etc_passwd".
TEST(VolcanoFiles, NamesAreCleanedToOnePlainName)
{
    struct Case {
        const char *name;
        const char *clean;
    };
    const Case cases[] = {
        {"富士山 萩原_20260821-151001.png", "富士山 萩原_20260821-151001.png"},
        {"../../etc/passwd", "_.._etc_passwd"}, {"..\\..\\Windows\\win.ini", "_.._Windows_win.ini"},
        {"/absolute/name.gif", "_absolute_name.gif"}, {"C:\\temp\\a.gif", "C__temp_a.gif"},
        {"a:b*c?d\"e<f>g|h.gif", "a_b_c_d_e_f_g_h.gif"},
        {"tab\there\nnewline.gif", "tab_here_newline.gif"}, {"  .hidden.gif. ", "hidden.gif"},
        {"..", "_"}, {"", "_"},
        {"right\xE2\x80\xAEgif.exe", "right_gif.exe"}, // a right-to-left override
    };
    for (const Case &c : cases)
        EXPECT_EQ(SafeFileName(QString::fromUtf8(c.name)), QString::fromUtf8(c.clean)) << c.name;

    // 304 characters go in and 120 come out, with the extension kept: 116 of the stem plus ".gif".
    const QString longName = QString(300, u'火') + QStringLiteral(".gif");
    const QString cut = SafeFileName(longName);
    EXPECT_EQ(cut.size(), 120);
    EXPECT_TRUE(cut.endsWith(QStringLiteral(".gif")));
}

TEST(VolcanoFiles, PathsStayInTheFolder)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Pictures");
    for (const char *typed :
        {"../outside.gif", "../../x.gif", "/tmp/x.gif", "sub/dir.gif", "..", ""}) {
        const QString path = PathInFolder(folder, QString::fromUtf8(typed));
        ASSERT_FALSE(path.isEmpty()) << typed;
        // Compares the parent folder, which would differ if a "sub/" or "../" had survived in the
        // name.
        EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(folder).absolutePath()) << typed;
    }
    // Without a folder the result is empty, not a bare name that would land in the working
    // directory.
    EXPECT_TRUE(PathInFolder(QString(), QStringLiteral("a.gif")).isEmpty());
    // The slash in the camera name turns into an underscore and so does not open a subfolder.
    EXPECT_EQ(VolcanoPicturePath(
                  folder, QStringLiteral("桜島/牛根"), EncodeDateTime(2026, 8, 21, 15, 10, 1)),
        folder + QStringLiteral("/桜島_牛根_20260821-151001.png"));
}

TEST(VolcanoFiles, SavedPictureIsWholeAndReadsBack)
{
    QTemporaryDir dir;
    // The Pictures folder does not exist yet, so saving has to create it.
    const QString path = dir.path() + QStringLiteral("/Pictures/cam_20260101-000000.png");
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(qRgb(10, 120, 200));
    QString error;
    ASSERT_TRUE(SaveImageFile(image, path, error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    const QImage back(path);
    ASSERT_FALSE(back.isNull());
    // PNG is lossless, so the pixel can be compared exactly.
    EXPECT_EQ(back.pixel(5, 5), image.pixel(5, 5));
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(
        QDir(dir.path() + QStringLiteral("/Pictures")).entryList(QDir::Files | QDir::Hidden).size(),
        1);
}

TEST(VolcanoFiles, FailureSaysWhyAndLeavesTheOldFile)
{
    QTemporaryDir dir;
    QString error;
    // The folder's place is taken by a file.
    test::WriteFile(dir.filePath(QStringLiteral("Pictures")), "not a folder");
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    EXPECT_FALSE(SaveImageFile(image, dir.filePath(QStringLiteral("Pictures/a.png")), error));
    // The message has to name the path, so that the user can tell which place failed.
    EXPECT_TRUE(error.contains(QStringLiteral("Pictures"))) << error.toStdString();

    // The name is taken by a folder: the rename fails, the folder stays.
    QDir(dir.path()).mkpath(QStringLiteral("taken.png"));
    // Cleared before each further attempt; otherwise the previous message would satisfy the check
    // that an error was reported.
    error.clear();
    EXPECT_FALSE(SaveImageFile(image, dir.filePath(QStringLiteral("taken.png")), error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("taken.png"))).isDir());

    // Nothing to save, nowhere to save it.
    error.clear();
    // A null image is turned down before a file appears under the name, as the exists() check
    // below confirms.
    EXPECT_FALSE(SaveImageFile(QImage(), dir.filePath(QStringLiteral("b.png")), error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("b.png"))));
    error.clear();
    // An empty path is reported as an error like the other failures.
    EXPECT_FALSE(SaveBytesFile("x", QString(), error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
} // namespace tavrio
