/*
 * Tests TIniFile, which reads INI text, keeps sections and keys in order, finds them without
 * regard to case and writes them back in one fixed form. The IniFileTest cases work in memory
 * through LoadFromBytes and ToBytes, and the IniFileSaveTest cases go through real files in the
 * fixture's folder. LoadFromBytes returns how many lines it had to skip, so 0 means that the whole
 * text was understood. SaveToFile returns an error text that is empty on success.
 */
#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "settings/ini_file.h"
#include "tests/settings/settings_fixture.h"

namespace tavrio {
namespace {

using test::SettingsFolderTest;

// The UTF-8 byte order mark that ToBytes puts in front of its text.
const QByteArray kBom("\xEF\xBB\xBF");

TEST(IniFileTest, WritesSectionsAndKeysInFirstWrittenOrderWithBomAndCrLf)
{
    TIniFile ini;
    ini.WriteString(QStringLiteral("B"), QStringLiteral("x"), QStringLiteral("1"));
    ini.WriteString(QStringLiteral("A"), QStringLiteral("y"), QStringLiteral("東京"));
    // The names match "B" and "x" in another case, so this replaces the value 1 in place. The
    // section and the key keep their first spelling and position.
    ini.WriteString(QStringLiteral("b"), QStringLiteral("X"), QStringLiteral("2"));
    ini.WriteString(QStringLiteral("B"), QStringLiteral("z"), QString());

    EXPECT_EQ(ini.ToBytes(),
        kBom + QStringLiteral("[B]\r\nx=2\r\nz=\r\n\r\n[A]\r\ny=東京\r\n\r\n").toUtf8());
    EXPECT_EQ(ini.ReadString(QStringLiteral("a"), QStringLiteral("Y"), QString()),
        QStringLiteral("東京"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("missing"), QStringLiteral("fb")),
        QStringLiteral("fb"));
}

TEST(IniFileTest, ReadsTheTextFormsUsersAndOtherToolsWrite)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *section;
        const char *key;
        const char *expected;
    };
    // The value is all that follows the first "=", with its blanks, further "=" and ";" kept,
    // while names are trimmed. None of these forms counts as a skipped line, not even the second
    // of two equal keys or a header without its bracket.
    const Case cases[] = {
        {"bom and crlf", kBom + "[S]\r\nk=v\r\n", "S", "k", "v"},
        {"no bom, lf", "[S]\nk=v\n", "S", "k", "v"},
        {"old mac cr", "[S]\rk=v\r", "S", "k", "v"},
        {"no final line end", "[S]\nk=v", "S", "k", "v"},
        {"names in other case", "[nonui]\nMAINFORMLEFT=5\n", "NonUI", "MainFormLeft", "5"},
        {"blanks around names", "  [ S ]  \n  k  =v\n", "S", "k", "v"},
        {"value kept verbatim", "[S]\nk= a=b ;c \n", "S", "k", " a=b ;c "},
        {"empty value", "[S]\nk=\n", "S", "k", ""},
        {"first duplicate wins", "[S]\nk=1\nK=2\n", "S", "k", "1"},
        {"repeated section merges", "[S]\na=1\n[T]\nb=2\n[S]\nk=3\n", "S", "k", "3"},
        {"comment skipped", "[S]\n;k=1\nk=2\n", "S", "k", "2"},
        {"header without ]", "[S\nk=v\n", "S", "k", "v"},
        {"utf-8 text", "[UserLocation]\nAreaName=東京都２３区\n", "UserLocation", "AreaName",
            "東京都２３区"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TIniFile ini;
        EXPECT_EQ(ini.LoadFromBytes(c.bytes), 0);
        // The fallback text tells a missing key from one whose value is empty.
        EXPECT_EQ(ini.ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                      QStringLiteral("<missing>")),
            QString::fromUtf8(c.expected));
    }
}

TEST(IniFileTest, UnknownSectionsRoundTripByteForByte)
{
    // The text already has the form that ToBytes writes, with the mark, CR LF and a blank line
    // after each section, so the output can be compared byte for byte.
    const QByteArray text = kBom
        + QStringLiteral(
            "[NonUI]\r\nMainFormLeft=10\r\n\r\n[Endpoints]\r\nJmaList=http://127.0.0.1:8080/"
            "list.json\r\n"
            "Release=https://example.invalid/x?a=1&b=2\r\n\r\n[Old]\r\nGone=  spaced  \r\n\r\n")
              .toUtf8();
    TIniFile ini;
    ASSERT_EQ(ini.LoadFromBytes(text), 0);
    EXPECT_EQ(ini.ToBytes(), text);
    EXPECT_EQ(ini.Sections(),
        QStringList({QStringLiteral("NonUI"), QStringLiteral("Endpoints"), QStringLiteral("Old")}));
    const auto endpoints = ini.SectionValues(QStringLiteral("endpoints"));
    ASSERT_EQ(endpoints.size(), 2);
    EXPECT_EQ(endpoints[0].first, QStringLiteral("JmaList"));
    EXPECT_EQ(endpoints[1].second, QStringLiteral("https://example.invalid/x?a=1&b=2"));
}

TEST(IniFileTest, DamagedInputLoadsWhatItCanAndSavesCleanText)
{
    QByteArray bytes = "[NonUI]\nMainFormLeft=10\n";
    // The length must be given, because the text begins with a NUL byte and would otherwise be
    // taken as empty.
    bytes += QByteArray("\x00\x01\xFF\xFE garbage=\x80\x81\n", 16); // binary: invalid UTF-8, NULs
    bytes += "no equals sign here\n";
    bytes += "=value without key\n";
    bytes += "[]\nlost=1\n"; // an empty header owns nothing
    bytes += "[KyoshinBasic\nAccessDelay=2500\n"; // a header that lost its "]"
    bytes += "[EEW]\nPWaveCol"; // truncated mid-key at the end of the file

    TIniFile ini;
    // The six skipped lines are the binary one, the one without "=", the one without a key, the
    // empty header, the key under it, and the cut-off last line.
    EXPECT_EQ(ini.LoadFromBytes(bytes), 6);
    EXPECT_EQ(ini.ReadString(QStringLiteral("NonUI"), QStringLiteral("MainFormLeft"), {}),
        QStringLiteral("10"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("KyoshinBasic"), QStringLiteral("AccessDelay"), {}),
        QStringLiteral("2500"));

    // Whatever came in, what goes out reads back as itself with nothing to skip.
    const QByteArray saved = ini.ToBytes();
    TIniFile again;
    EXPECT_EQ(again.LoadFromBytes(saved), 0);
    EXPECT_EQ(again.ToBytes(), saved);
    EXPECT_EQ(QString::fromUtf8(saved).count(QChar(u'\0')), 0);
}

TEST(IniFileTest, LineBreaksInAValueCannotSplitTheFile)
{
    TIniFile ini;
    // On saving, CR and LF each become a blank, so "one" is followed by two blanks and "[Evil]"
    // stays in the middle of a line, where it is no header.
    ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("one\r\n[Evil]\nx=1"));
    TIniFile again;
    EXPECT_EQ(again.LoadFromBytes(ini.ToBytes()), 0);
    EXPECT_EQ(again.Sections(), QStringList{QStringLiteral("S")});
    EXPECT_EQ(again.ReadString(QStringLiteral("S"), QStringLiteral("k"), {}),
        QStringLiteral("one  [Evil] x=1"));
}

TEST(IniFileTest, DeleteAndEraseForgetNamesInAnyCase)
{
    TIniFile ini;
    ini.LoadFromBytes("[A]\na=1\nb=2\n[B]\nc=3\n");
    ini.DeleteKey(QStringLiteral("a"), QStringLiteral("A"));
    // Removes section B but must not touch the key b in section A, which is checked below.
    ini.EraseSection(QStringLiteral("b"));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("A"), QStringLiteral("a")));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("A"), QStringLiteral("b")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("B")));
}

// A suite of its own, because GoogleTest does not allow TEST and TEST_F under one suite name.
class IniFileSaveTest : public SettingsFolderTest { };

// What the program changed since the file was last saved goes over the file as it is now:
// changed and new keys are written, keys the program dropped go, and everything else,
// hand edits included, stays where the file has it.
TEST(IniFileTest, TakesOverOnlyWhatChangedSinceTheBase)
{
    TIniFile base;
    base.LoadFromBytes("[A]\nx=1\ny=2\ngone=3\n[B]\nz=4\n[Dropped]\nk=1\n");
    TIniFile ours;
    ours.CopyFrom(base);
    EXPECT_TRUE(ours.SameContent(base));
    ours.WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("10"));
    ours.DeleteKey(QStringLiteral("A"), QStringLiteral("gone"));
    ours.WriteString(QStringLiteral("A"), QStringLiteral("new"), QStringLiteral("n"));
    ours.WriteString(QStringLiteral("C"), QStringLiteral("c"), QStringLiteral("5"));
    ours.EraseSection(QStringLiteral("Dropped"));
    EXPECT_FALSE(ours.SameContent(base));

    TIniFile disk; // edited by hand meanwhile: other case, values, a key and a section
    disk.LoadFromBytes("[a]\nx=hand\ny=hand\ngone=3\nmine=1\n[Own]\no=1\n[B]\nz=4\n"
                       "[Dropped]\nk=1\n");
    // Here x went from 1 to 10 in ours, so 10 replaces the hand edit. y is the same in ours and
    // base, so the hand edit stays. "gone" and [Dropped] are missing from ours and go, while
    // "mine" and [Own] are unknown to both and stay. New names are added at the end of their
    // section or file, and "[a]" keeps the spelling it has on disk.
    disk.TakeChangesFrom(ours, base);
    EXPECT_EQ(disk.ToBytes(),
        kBom
            + QByteArray("[a]\r\nx=10\r\ny=hand\r\nmine=1\r\nnew=n\r\n\r\n[Own]\r\no=1\r\n"
                         "\r\n[B]\r\nz=4\r\n\r\n[C]\r\nc=5\r\n\r\n"));
}

TEST_F(IniFileSaveTest, MissingFileIsAnEmptyIniNotAnError)
{
    TIniFile ini;
    const auto result = ini.LoadFromFile(IniPath());
    // fileFound is how a caller tells a missing file from an empty one, since neither is an error.
    EXPECT_FALSE(result.fileFound);
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_TRUE(ini.Sections().isEmpty());
}

TEST_F(IniFileSaveTest, NewFileIsReadableByItsOwnerOnly)
{
    TIniFile ini;
    ini.WriteString(
        QStringLiteral("Notification"), QStringLiteral("ServerKey"), QStringLiteral("k"));
    ASSERT_EQ(ini.SaveToFile(IniPath()), QString());
    struct stat info { };
    ASSERT_EQ(::stat(IniPath().toLocal8Bit().constData(), &info), 0);
    // The mask removes the file type bits and leaves the permissions: read and write for the
    // owner, nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    TIniFile loaded;
    const auto result = loaded.LoadFromFile(IniPath());
    EXPECT_TRUE(result.fileFound);
    EXPECT_EQ(loaded.ReadString(QStringLiteral("Notification"), QStringLiteral("ServerKey"), {}),
        QStringLiteral("k"));
}

TEST_F(IniFileSaveTest, SaveIntoAMissingFolderFailsWithAnError)
{
    TIniFile ini;
    ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
    // Saving does not create missing folders; it reports the failure in the returned text.
    EXPECT_FALSE(ini.SaveToFile(Folder() + QStringLiteral("/no/such/Tavrio.ini")).isEmpty());
}

// A disk that fills up mid-write: the file-size limit makes the write fail the same way.
TEST_F(IniFileSaveTest, FailedWriteLeavesThePreviousFileWhole)
{
    const QByteArray previous = "[NonUI]\r\nMainFormLeft=10\r\n";
    test::WriteFile(IniPath(), previous);

    TIniFile ini;
    // About 99,000 bytes, far more than the 4096 allowed below, so the write has to fail partway.
    for (int i = 0; i < 2000; ++i)
        ini.WriteString(QStringLiteral("Big"), QStringLiteral("Key%1").arg(i), QString(40, u'x'));

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. With the signal ignored, the write returns an error
    // instead, which SaveToFile can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered; the hard limit stays, so the old value can be set again.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString error = ini.SaveToFile(IniPath());
    // The limit holds for the whole process, so it is lifted before the checks, and before the
    // signal gets its old handler back.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(test::ReadFile(IniPath()), previous);
    // Hidden files are listed too, so a partly written file left in the folder would show up here.
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files | QDir::Hidden),
        QStringList{QStringLiteral("Tavrio.ini")});
}

} // namespace
} // namespace tavrio
