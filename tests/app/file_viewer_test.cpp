/*
 * Works in throwaway folders and on small in-memory pictures to check how the program folder is
 * listed, walked and deleted from, how long text is cut to its end, and how screenshots are put
 * together and saved. The model tests share one path: construct the model on a root, call
 * ResetFileViewer to list it, then pass records from Items to OpenFolder or DeleteFile. Later
 * steps pick records by index, so they lean on the sort order, folders before files. ReadTextFile
 * is tried with tiny limits as well as with its default one, which is also followed into the page.
 * The tests share no state, since each one that needs a folder makes its own.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTemporaryDir>

#include "app/file_viewer.h"
#include "app/file_viewer_page.h"
#include "app/screenshot.h"
#include "common/globals.h"
#include "common/log.h"
#include "test_support.h"

namespace tavrio {
namespace {

// The folder must already exist, and 0 bytes gives an empty file. ASSERT_TRUE leaves just this
// helper, so a failed open is recorded while the calling test carries on. The file is closed on
// return, so its full size is on disk before the caller lists it.
void MakeFile(const QString &path, qint64 bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(bytes, 'x'));
}

TEST(FileViewer, SizesInKilobytesRoundedUp)
{
    // A kilobyte is 1000 bytes here, not 1024: 1000 still gives 1 KB and 1001 already gives 2 KB.
    // The last two cases add the thousands comma and the same step at a larger size, 1,234,000
    // against 1,234,001.
    const struct {
        qint64 bytes;
        const char *text;
    } cases[] = {{0, "0 KB"}, {1, "1 KB"}, {1000, "1 KB"}, {1001, "2 KB"}, {1234000, "1,234 KB"},
        {1234001, "1,235 KB"}};
    for (const auto &c : cases)
        EXPECT_EQ(FileSizeText(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

TEST(FileViewer, ListsFoldersFirstThenTextAndPicturesByNameIgnoringCase)
{
    QTemporaryDir root;
    QDir(root.path()).mkdir(QStringLiteral("pictures"));
    QDir(root.path()).mkdir(QStringLiteral("EEW_Log"));
    // The mixed-case endings check that a kind is recognised whatever its case. The sizes 1001, 0,
    // 1 and 1000 are picked for the rounding checks on Detail further down.
    MakeFile(root.filePath(QStringLiteral("b.LOG")), 1001);
    MakeFile(root.filePath(QStringLiteral("A.txt")), 0);
    MakeFile(root.filePath(QStringLiteral("c.PNG")), 1);
    MakeFile(root.filePath(QStringLiteral("d.Csv")), 1000);
    MakeFile(root.filePath(QStringLiteral("e.jpg")), 5);
    MakeFile(root.filePath(QStringLiteral("Tavrio.ini")), 10); // not a listed kind
    // A name with no ending at all is left out of the list too.
    MakeFile(root.filePath(QStringLiteral("tavrio")), 10);

    TFileViewerModel model(root.path());
    model.ResetFileViewer();
    QStringList names;
    for (const auto &item : model.Items())
        names << item.Filename;
    // The indexes below come from this order: 0 is a folder, 2 is A.txt with 0 bytes, 3 is b.LOG
    // with 1001, 4 is c.PNG with 1 and 5 is d.Csv with 1000.
    EXPECT_EQ(names,
        QStringList({QStringLiteral("EEW_Log"), QStringLiteral("pictures"), QStringLiteral("A.txt"),
            QStringLiteral("b.LOG"), QStringLiteral("c.PNG"), QStringLiteral("d.Csv"),
            QStringLiteral("e.jpg")}));
    const auto &items = model.Items();
    EXPECT_TRUE(items[0].IsFolder);
    EXPECT_EQ(items[0].ImageIndex, kFolderIcon);
    EXPECT_EQ(items[0].Detail.size(), 19); // "yyyy-mm-dd hh:nn:ss", no size for folders
    EXPECT_EQ(items[2].FileKind, fkTextFile);
    EXPECT_EQ(items[2].ImageIndex, kTextFileIcon);
    EXPECT_TRUE(items[2].Detail.endsWith(QStringLiteral("   0 KB")))
        << items[2].Detail.toStdString();
    EXPECT_TRUE(items[3].Detail.endsWith(QStringLiteral("   2 KB")));
    EXPECT_EQ(items[4].FileKind, fkImageFile);
    EXPECT_EQ(items[4].ImageIndex, kImageFileIcon);
    EXPECT_TRUE(items[4].Detail.endsWith(QStringLiteral("   1 KB")));
    EXPECT_TRUE(items[5].Detail.endsWith(QStringLiteral("   1 KB")));
}

TEST(FileViewer, BrowsingNeverLeavesTheProgramFolder)
{
    QTemporaryDir outside;
    MakeFile(outside.filePath(QStringLiteral("secret.txt")), 3);
    QTemporaryDir root;
    // Every level holds a single listed entry, so the walk further down can take Items()[0] each
    // time: first Pictures, then sub.
    QDir(root.path()).mkpath(QStringLiteral("Pictures/sub"));
    MakeFile(root.filePath(QStringLiteral("Pictures/sub/x.png")), 3);
    // A link that points out of the program folder is not offered as a folder.
    QFile::link(outside.path(), root.filePath(QStringLiteral("escape")));

    TFileViewerModel model(root.path());
    // Asked before the first listing, so the refusal at the root must not depend on
    // ResetFileViewer having run.
    EXPECT_FALSE(model.FolderUp()) << "going up from the program folder does nothing";
    model.ResetFileViewer();
    for (const auto &item : model.Items())
        EXPECT_NE(item.Filename, QStringLiteral("escape"));

    // These records are built by hand instead of being taken from Items, so OpenFolder has to
    // check the name itself. A test for mere existence would not do: ".." names a real folder and
    // "escape" is a real link.
    TFileListRec crafted;
    crafted.IsFolder = true;
    crafted.Filename = QStringLiteral("..");
    EXPECT_FALSE(model.OpenFolder(crafted));
    crafted.Filename = QStringLiteral("escape");
    EXPECT_FALSE(model.OpenFolder(crafted));
    // A refused open must leave the position where it was; an empty relative path means the root.
    EXPECT_TRUE(model.RelativeFolder().isEmpty());

    ASSERT_EQ(model.Items().size(), 1u);
    ASSERT_TRUE(model.OpenFolder(model.Items()[0]));
    ASSERT_TRUE(model.OpenFolder(model.Items()[0]));
    EXPECT_EQ(model.RelativeFolder(), QStringLiteral("Pictures/sub"));
    ASSERT_EQ(model.Items().size(), 1u);
    EXPECT_EQ(model.Items()[0].Filename, QStringLiteral("x.png"));
    EXPECT_TRUE(model.FolderUp());
    EXPECT_EQ(model.RelativeFolder(), QStringLiteral("Pictures"));
    EXPECT_TRUE(model.FolderUp());
    EXPECT_TRUE(model.RelativeFolder().isEmpty());
    EXPECT_FALSE(model.FolderUp());

    // The path names a real file, so the refusal cannot come from the file being absent. The check
    // on disk afterwards shows that the false result also means nothing was removed.
    TFileListRec outsideFile;
    outsideFile.FilePath = outside.filePath(QStringLiteral("secret.txt"));
    outsideFile.Filename = QStringLiteral("secret.txt");
    EXPECT_FALSE(model.DeleteFile(outsideFile));
    EXPECT_TRUE(QFile::exists(outsideFile.FilePath));
}

TEST(FileViewer, DeletesFilesButNotFolders)
{
    QTemporaryDir root;
    QDir(root.path()).mkdir(QStringLiteral("keep"));
    MakeFile(root.filePath(QStringLiteral("old.log")), 3);
    TFileViewerModel model(root.path());
    model.ResetFileViewer();
    ASSERT_EQ(model.Items().size(), 2u);
    EXPECT_FALSE(model.DeleteFile(model.Items()[0]));
    EXPECT_TRUE(model.DeleteFile(model.Items()[1]));
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("old.log"))));
    // There is no ResetFileViewer call in between, so DeleteFile has to bring Items up to date
    // itself.
    ASSERT_EQ(model.Items().size(), 1u);
    EXPECT_EQ(TFileViewerModel::DeleteQuestion(QStringLiteral("old.log")),
        QStringLiteral("ファイル「old.log」 を削除しますか？"));
}

TEST(FileViewer, TextIsReadAsUtf8)
{
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("a.txt"));
    tavrio::test::WriteFile(path, QStringLiteral("震度3\n二行目").toUtf8());
    EXPECT_EQ(TFileViewerModel::ReadText(path), QStringLiteral("震度3\n二行目"));
}

// A log of months: 5 MiB of numbered lines. The viewer reads only its last 4 MiB, starting
// at a whole line, under a note that says so and gives the whole size; the page shows it.
TEST(FileViewer, LargeTextFileShowsOnlyItsEndUnderANote)
{
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("TavrioDebug.log"));
    // Each line takes 33 bytes: 24 for this prefix, where 行 alone takes three, 7 digits and the
    // two line-end bytes. The loop therefore overshoots 5 MiB by at most 32 bytes, which fits in
    // the 64 spare ones reserved.
    const QByteArray prefix = QStringLiteral("2024/05/01 12:00:03-行 ").toUtf8();
    QByteArray content;
    content.reserve(5 * 1024 * 1024 + 64);
    int lines = 0;
    while (content.size() < 5 * 1024 * 1024)
        content += prefix + QByteArray::number(lines++).rightJustified(7, '0') + "\r\n";
    tavrio::test::WriteFile(path, content);

    const TTextFileView view = ReadTextFile(path);
    EXPECT_TRUE(view.Truncated);
    EXPECT_EQ(view.FileSize, content.size());
    // The lines of the log end in "\r\n", so two line feeds in a row can come from nothing but the
    // end of the note.
    const qsizetype noteEnd = view.Text.indexOf(QStringLiteral("\n\n"));
    ASSERT_GT(noteEnd, 0);
    const QString note = view.Text.left(noteEnd);
    EXPECT_TRUE(note.contains(QStringLiteral("末尾"))) << note.toStdString();
    EXPECT_TRUE(note.contains(FileSizeText(content.size()))) << note.toStdString();
    const QString shown = view.Text.mid(noteEnd + 2);
    // The limit counts UTF-8 bytes of the file's text, without the note. Dropping a partial first
    // line costs less than one 33-byte line, so the margin of 100 below is ample.
    EXPECT_LE(shown.toUtf8().size(), kMaxShownTextBytes);
    EXPECT_GT(shown.toUtf8().size(), kMaxShownTextBytes - 100);
    // Whole lines only, ending with the file's last one.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("2024/05/01 12:00:03-行 ")))
        << shown.left(40).toStdString();
    // The counter was raised after the last line was written, so that line carries lines - 1,
    // padded to seven digits as in the loop.
    EXPECT_TRUE(
        shown.endsWith(QStringLiteral("行 %1\r\n").arg(lines - 1, 7, 10, QLatin1Char('0'))));
    // An exact byte match with the end of the file: the "\r\n" line ends must come through
    // ReadTextFile unchanged.
    EXPECT_TRUE(content.endsWith(shown.toUtf8()));

    TFileViewerPage page(root.path());
    page.InitFileViewer();
    ASSERT_EQ(page.Model().Items().size(), 1u);
    page.OpenEntry(0);
    EXPECT_EQ(page.TabControl2->currentWidget(), page.Memo1);
    EXPECT_TRUE(page.Memo1->toPlainText().startsWith(note));
}

TEST(FileViewer, TailCutsOnlyBetweenLinesOrCharacters)
{
    QTemporaryDir root;
    struct Case {
        const char *name;
        QString content;
        qint64 maxBytes;
        QString shown; // what follows the note; empty: the whole file with no note
    };
    // The cut falls at size minus limit. 15 bytes with limit 12 cut at byte 3, inside "aaaa", so
    // the text starts at the next line, byte 5. 10 bytes with limit 5 cut exactly where "bbbb"
    // starts, and that line must not be dropped. 震度 three times is 18 bytes; limit 8 cuts at byte
    // 10, inside the fourth character, and as there is no line end the text starts at byte 12,
    // leaving 6 bytes.
    const Case cases[] = {
        {"small file, whole", QStringLiteral("一\n二\n"), 100, QString()},
        {"exactly the limit, whole", QStringLiteral("abc\ndef\n"), 8, QString()},
        {"from the first whole line", QStringLiteral("aaaa\nbbbb\ncccc\n"), 12,
            QStringLiteral("bbbb\ncccc\n")},
        {"a line starting right at the cut is kept", QStringLiteral("aaaa\nbbbb\n"), 5,
            QStringLiteral("bbbb\n")},
        {"one long line: from a whole character", QStringLiteral("震度震度震度"), 8,
            QStringLiteral("震度")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = root.filePath(QStringLiteral("a.txt"));
        tavrio::test::WriteFile(path, c.content.toUtf8());
        const TTextFileView view = ReadTextFile(path, c.maxBytes);
        EXPECT_EQ(view.Truncated, !c.shown.isEmpty());
        // An uncut file must come back exactly, with no note. For a cut one the blank line is part
        // of the compared ending, so any extra text between note and tail fails.
        if (c.shown.isEmpty())
            EXPECT_EQ(view.Text, c.content);
        else
            EXPECT_TRUE(view.Text.endsWith(QStringLiteral("\n\n") + c.shown))
                << view.Text.toStdString();
    }
}

TEST(ScreenShot, FileNameHoldsTheCorrectedTimeAsFourteenDigits)
{
    // The 789 milliseconds are dropped, not rounded: the name ends in 56, not 57.
    const TDateTime t = EncodeDateTime(2024, 5, 1, 12, 34, 56, 789);
    EXPECT_EQ(ScreenShotFileName(QStringLiteral("/p"), t),
        QStringLiteral("/p/ScreenShot_20240501123456.png"));
}

TEST(ScreenShot, WindowPictureStacksTitleBarOverPage)
{
    QImage title(320, 32, QImage::Format_ARGB32_Premultiplied);
    title.fill(QColor(0x20, 0xB2, 0xAA));
    QImage page(320, 568, QImage::Format_ARGB32_Premultiplied);
    page.fill(QColor(0, 0, 255, 128)); // half transparent: the shot must be opaque
    const QImage shot = ComposeFormShot(title, page);
    ASSERT_EQ(shot.size(), QSize(320, 600));
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(0x20, 0xB2, 0xAA));
    // Row 40 lies in the page part, as the title bar covers rows 0 to 31.
    EXPECT_EQ(shot.pixelColor(5, 40).alpha(), 255);
    EXPECT_TRUE(ComposeFormShot(QImage(), page).isNull());
}

TEST(ScreenShot, MapPictureCarriesTheInfoPanelAtHalfWidth)
{
    // The panel grows to half the map's width, 160, and its height in proportion, 30 x 1.6 = 48.
    // The point (150, 40) lies outside the unscaled 100 x 30 panel, so it is red only if the
    // scaling happened; the other two points lie just right of and below the scaled panel.
    QImage map(320, 380, QImage::Format_ARGB32_Premultiplied);
    map.fill(Qt::blue);
    QImage info(100, 30, QImage::Format_ARGB32_Premultiplied);
    info.fill(Qt::red);
    const QImage shot = ComposeMapShot(map, info);
    ASSERT_EQ(shot.size(), map.size());
    EXPECT_EQ(shot.pixelColor(150, 40), QColor(Qt::red)); // 160 x 48 after scaling
    EXPECT_EQ(shot.pixelColor(170, 10), QColor(Qt::blue));
    EXPECT_EQ(shot.pixelColor(10, 60), QColor(Qt::blue));
}

TEST(ScreenShot, SavesPngAndLeavesNoFileOnFailure)
{
    QTemporaryDir root;
    QImage picture(4, 4, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::green);
    // The Pictures folder does not exist yet, so SaveScreenShot has to create it.
    const QString name = root.filePath(QStringLiteral("Pictures/ScreenShot_20240501123456.png"));
    ASSERT_TRUE(SaveScreenShot(picture, name));
    EXPECT_EQ(QImage(name).pixelColor(1, 1), QColor(Qt::green));

    const QString empty = root.filePath(QStringLiteral("Pictures/none.png"));
    EXPECT_FALSE(SaveScreenShot(QImage(), empty));
    EXPECT_FALSE(QFile::exists(empty));
    // A folder in the way of the file: the write fails, nothing is left behind.
    QDir(root.path()).mkpath(QStringLiteral("Pictures/taken.png"));
    EXPECT_FALSE(SaveScreenShot(picture, root.filePath(QStringLiteral("Pictures/taken.png"))));
}

} // namespace
} // namespace tavrio
