/*
 * Turns item strings, seven comma-separated fields, into typed options and checks what they hold,
 * what they read from an ini store and what they write back. Most tests build a TOptionsItem on
 * the fixture's m_ini, then compare its fields, the store or the error log. A few go through a
 * list, where items are reached by index. Reading happens as an item is built, so a test puts the
 * stored text into m_ini first; writing waits for WriteIni. AppFolder and the clock are global
 * state, which is why tests that change them put them back.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include <QDir>

#include "common/date_time.h"
#include "common/globals.h"
#include "settings/ini_file.h"
#include "settings/options_item.h"
#include "tests/settings/settings_fixture.h"

namespace tavrio {
namespace {

// Fills the list with the strings a test passes. Indexes follow their order, so the first string
// is Item(0).
class TestItemList final : public TOptionsItemList {
public:
    TestItemList(TIniFile *ini, const QStringList &itemStrings)
        : TOptionsItemList(ini, QStringLiteral("テスト"))
    {
        AddItems("TTestItemList", itemStrings);
    }
};

// Log lines begin with the time, so the clock is held at 2024/05/01 12:00:03 and a test can
// compare the log's whole text.
class OptionsItemTest : public test::SettingsFolderTest {
protected:
    void SetUp() override
    {
        // The base comes first because it makes the temporary folder the program and working
        // folder, which is where the error log is looked for.
        SettingsFolderTest::SetUp();
        UseManualClock(EncodeDateTime(2024, 5, 1, 12, 0, 3));
    }
    void TearDown() override
    {
        // The clock is shared by the whole process, so later tests would otherwise keep running at
        // the held time.
        UseSystemClock();
        SettingsFolderTest::TearDown();
    }
    // GoogleTest builds a new fixture for each test, so the store starts empty. Items are handed
    // its address and must not outlive it; as locals of a test body they go first.
    TIniFile m_ini;
};

TEST_F(OptionsItemTest, SplitsAtEveryCommaWithoutTrimming)
{
    // The fields are section, key, type, default, caption, hint and sub-values. The default, hint
    // and sub-values are empty here but their commas still count, and the caption keeps its
    // leading space.
    TOptionsItem header(QStringLiteral("EEW,Caption,itHeader,, P波（初期微動）,,"), &m_ini);
    EXPECT_EQ(header.ItemType(), itHeader);
    EXPECT_EQ(header.Caption(), QStringLiteral(" P波（初期微動）"));
    EXPECT_TRUE(ValueIsEmpty(header.Value()));

    // The seventh field separates its sub-values with a backslash and an n, two characters and not
    // a line break, since a comma would start a new field. ArrayStr() gives them back joined by
    // commas.
    TOptionsItem list(
        QStringLiteral("Notification,Sound,itStrList,0,通知音,通知音（Sound）を指定します,"
                       "default\\nnotification.mp3\\nnotification2.mp3"),
        &m_ini);
    EXPECT_EQ(list.Section(), QStringLiteral("Notification"));
    EXPECT_EQ(list.KeyName(), QStringLiteral("Sound"));
    EXPECT_EQ(list.HintText(), QStringLiteral("通知音（Sound）を指定します"));
    EXPECT_EQ(list.ArrayStr(), QStringLiteral("default,notification.mp3,notification2.mp3"));
    EXPECT_EQ(list.Choices(),
        QStringList({QStringLiteral("default"), QStringLiteral("notification.mp3"),
            QStringLiteral("notification2.mp3")}));

    // A text default cannot hold a comma in the item string; "\t" stands for it.
    TOptionsItem text(
        QStringLiteral("NetAccess,AcceptEncoding,itString,gzip\\tdeflate,A,B,"), &m_ini);
    EXPECT_EQ(ValueToString(text.DefaultValue()), QStringLiteral("gzip,deflate"));
}

TEST_F(OptionsItemTest, ItemStringWithoutSevenFieldsStoresNothing)
{
    // Seven fields need exactly six commas. The first string has five and the second has seven,
    // because its caption was written with commas in it.
    const char *const cases[] = {
        "NonUI,MainFormLeft,itInteger,100,MainFormLeft,MainFormLeft", // one comma short
        "NonUI,MainFormLeft,itInteger,100,Main,Form,Left,", // one comma too many
        "",
    };
    for (const char *itemString : cases) {
        SCOPED_TRACE(itemString);
        m_ini.Clear();
        // If the item took its section and key from a malformed string, it would find this 7 and
        // Value() would not be empty.
        m_ini.WriteString(
            QStringLiteral("NonUI"), QStringLiteral("MainFormLeft"), QStringLiteral("7"));
        {
            TOptionsItem item(QString::fromUtf8(itemString), &m_ini);
            EXPECT_EQ(item.ItemType(), itString);
            EXPECT_TRUE(item.Section().isEmpty());
            EXPECT_TRUE(item.KeyName().isEmpty());
            EXPECT_TRUE(item.Caption().isEmpty());
            EXPECT_TRUE(ValueIsEmpty(item.Value()));
            EXPECT_TRUE(ValueIsEmpty(item.DefaultValue()));
            item.WriteIni();
        }
        // The item is destroyed by now, so this covers its destruction as well as WriteIni():
        // neither may add a section or a key, not even one with an empty name.
        EXPECT_EQ(m_ini.Sections(), QStringList{QStringLiteral("NonUI")});
        EXPECT_EQ(m_ini.SectionValues(QStringLiteral("NonUI")).size(), 1);
    }
}

TEST_F(OptionsItemTest, TypeNamesInAnyCaseAndUnknownNamesMakeText)
{
    m_ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("5"));
    // The stored 5 reads as true, because a nonzero number counts as true.
    TOptionsItem upper(QStringLiteral("S,k,ITBOOLEAN,0,c,h,"), &m_ini);
    EXPECT_EQ(upper.ItemType(), itBoolean);
    EXPECT_EQ(upper.Value(), TOptionValue(true));

    // An unknown type name falls back to text, so the stored 5 stays the string "5" and is not
    // turned into a number.
    TOptionsItem unknown(QStringLiteral("S,k,itDouble,1.5,c,h,"), &m_ini);
    EXPECT_EQ(unknown.ItemType(), itString);
    EXPECT_EQ(unknown.Value(), TOptionValue(QStringLiteral("5")));
}

TEST_F(OptionsItemTest, RangeAndDigitsFromTheSubValues)
{
    struct Case {
        const char *itemString;
        bool hasRange;
        // EXPECT_EQ compares exactly, so a step of 0.05 must be held with float precision to equal
        // 0.05f.
        float min, max, step;
        int digits;
    };
    // The sub-values are minimum, maximum, step and digits, in that order. Two are enough for a
    // range: "1\n8" gives 1 to 8 with step 0 and the usual 4 digits. A single one, as in "5",
    // gives no range and leaves minimum and maximum at 0.
    const Case cases[] = {
        {"S,k,itInteger,350,c,h,0\\n999\\n1", true, 0, 999, 1, 4},
        {"S,k,itSingle,16,c,h,8\\n20\\n0.5\\n1", true, 8, 20, 0.5f, 1},
        {"S,k,itSingle,0.30,c,h,0\\n1.0\\n0.05\\n2", true, 0, 1, 0.05f, 2},
        {"S,k,itInteger,1,c,h,1\\n8", true, 1, 8, 0, 4},
        {"S,k,itInteger,0,c,h,", false, 0, 0, 0, 4}, // no range: any value loads
        {"S,k,itInteger,0,c,h,5", false, 0, 0, 0, 4},
        {"S,k,itStrList,1,c,h,0\\n5", false, 0, 0, 0, 4}, // choices, not a range
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.itemString);
        TOptionsItem item(QString::fromUtf8(c.itemString), &m_ini);
        EXPECT_EQ(item.HasRange(), c.hasRange);
        EXPECT_EQ(item.Min(), c.min);
        EXPECT_EQ(item.Max(), c.max);
        EXPECT_EQ(item.Step(), c.step);
        EXPECT_EQ(item.Digits(), c.digits);
    }
}

TEST_F(OptionsItemTest, ValuesReadFromTheFileByType)
{
    struct Case {
        const char *itemString;
        const char *stored; // nullptr: key missing
        TOptionValue expected;
    };
    // A number that is missing, unparsable or out of range gives the default: 1200 against 0 to
    // 999 reads as 350. Hexadecimal is accepted after 0x or $, so $0B is 11. An empty stored text
    // counts as a value for itString but not for numbers. Singles pass through a float, hence
    // double(35.6896f), which is not the same number as 35.6896. Colours are signed 32-bit values,
    // so -16777216 and $FF000000 are the same bits.
    const Case cases[] = {
        {"S,k,itInteger,350,c,h,0\\n999\\n1", nullptr, qint32(350)},
        {"S,k,itInteger,350,c,h,0\\n999\\n1", "999", qint32(999)},
        {"S,k,itInteger,350,c,h,0\\n999\\n1", "1200", qint32(350)}, // out of range
        {"S,k,itInteger,350,c,h,0\\n999\\n1", "-1", qint32(350)},
        {"S,k,itInteger,7,c,h,0\\n20\\n1", "0x0A", qint32(10)},
        {"S,k,itInteger,7,c,h,0\\n20\\n1", "$0B", qint32(11)},
        {"S,k,itInteger,7,c,h,0\\n20\\n1", "abc", qint32(7)},
        {"S,k,itInteger,7,c,h,0\\n20\\n1", "", qint32(7)},
        {"S,k,itInteger,0,c,h,", "123456", qint32(123456)}, // no range
        {"S,k,itStrList,1,c,h,a\\nb", "5", qint32(5)}, // choices are not checked
        {"S,k,itSingle,35.6896,c,h,20\\n50\\n0.01\\n4", "abc", double(35.6896f)},
        {"S,k,itSingle,35.6896,c,h,20\\n50\\n0.01\\n4", "", double(35.6896f)},
        {"S,k,itSingle,35.6896,c,h,20\\n50\\n0.01\\n4", "36.5", double(36.5f)},
        {"S,k,itSingle,1.44,c,h,0\\n3\\n0.1\\n2", "3.5", double(1.44f)},
        {"S,k,itSingle,1.44,c,h,0\\n3\\n0.1\\n2", "2.3456", double(2.3456f)},
        {"S,k,itBoolean,0,c,h,", "1", true},
        {"S,k,itBoolean,0,c,h,", "-1", true},
        {"S,k,itBoolean,0,c,h,", "5", true},
        {"S,k,itBoolean,1,c,h,", "0", false},
        {"S,k,itBoolean,1,c,h,", "yes", true}, // unparsable: the default
        {"S,k,itBoolean,-1,c,h,", nullptr, true},
        {"S,k,itColor,$FF303030,c,h,", nullptr, qint32(0xFF303030u)},
        {"S,k,itColor,$FF303030,c,h,", "$80FFFFFF", qint32(0x80FFFFFFu)},
        {"S,k,itColor,$FF303030,c,h,", "-16777216", qint32(0xFF000000u)},
        {"S,k,itString,既定,c,h,", nullptr, QStringLiteral("既定")},
        {"S,k,itString,既定,c,h,", "", QString()},
        {"S,k,itPassword,,c,h,", "  secret ", QStringLiteral("  secret ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.itemString) + " <- " + (c.stored ? c.stored : "(missing)"));
        // The rows share one key, so a value left by the row before would hide what a missing key
        // does.
        m_ini.Clear();
        if (c.stored)
            m_ini.WriteString(
                QStringLiteral("S"), QStringLiteral("k"), QString::fromUtf8(c.stored));
        TOptionsItem item(QString::fromUtf8(c.itemString), &m_ini);
        EXPECT_EQ(item.Value(), c.expected);
    }
    // Falling back to the default is silent for these types: not one row may create the log.
    EXPECT_FALSE(QFile::exists(ErrorLogPath())) << ErrorLog().toStdString();
}

TEST_F(OptionsItemTest, UnparsableColourIsReportedAndReadsAsZero)
{
    m_ini.WriteString(
        QStringLiteral("LabelOnMap"), QStringLiteral("FontColor"), QStringLiteral("$80FFFFFG"));
    // The G is no hexadecimal digit. Unlike a bad integer, a bad colour does not take the default:
    // the value stays empty, GetColorValue() gives 0, and the default is still there to ask for.
    TestItemList list(&m_ini, {QStringLiteral("LabelOnMap,FontColor,itColor,$80FFFFFF,c,h,")});
    EXPECT_TRUE(ValueIsEmpty(list.Item(0).Value()));
    EXPECT_EQ(list.GetColorValue(0), 0u);
    EXPECT_EQ(list.GetColorDefault(0), 0x80FFFFFFu);
    EXPECT_EQ(ErrorLog(),
        QStringLiteral(
            "2024/05/01 12:00:03-TOptionsItem.ReadIni:'$80FFFFFG' is not a valid integer "
            "value\r\n"));

    // Until edited it is stored as the 0 it reads as.
    list.WriteIni();
    EXPECT_EQ(m_ini.ReadString(QStringLiteral("LabelOnMap"), QStringLiteral("FontColor"), {}),
        QStringLiteral("$00000000"));
}

TEST_F(OptionsItemTest, UnparsableDefaultIsReportedAndLeftEmpty)
{
    // The default is parsed while the item is built, so the log line names SetDefaultValue
    // although nothing is stored under the key.
    TOptionsItem item(QStringLiteral("S,k,itInteger,abc,c,h,"), &m_ini);
    EXPECT_TRUE(ValueIsEmpty(item.DefaultValue()));
    EXPECT_EQ(ErrorLog(),
        QStringLiteral("2024/05/01 12:00:03-TOptionsItem.SetDefaultValue:'abc' is not a valid "
                       "integer value\r\n"));
}

TEST_F(OptionsItemTest, ValuesWrittenByType)
{
    struct Case {
        const char *itemString;
        TOptionValue value;
        const char *written;
    };
    // The fourth sub-value sets the decimals of a single: 2.3456 with 2 is written as 2.35, and 16
    // with 1 as 16.0. Colours are written as $ and eight upper-case hexadecimal digits, padded
    // with zeros, so 0x0000ab01 becomes $0000AB01.
    const Case cases[] = {
        {"S,k,itSingle,1.44,c,h,0\\n3\\n0.1\\n2", double(2.3456f), "2.35"},
        {"S,k,itSingle,35.6896,c,h,20\\n50\\n0.01\\n4", double(35.6896f), "35.6896"},
        {"S,k,itSingle,0.30,c,h,0\\n1.0\\n0.05\\n2", double(0.3f), "0.30"},
        {"S,k,itSingle,16,c,h,8\\n20\\n0.5\\n1", double(16.0f), "16.0"},
        {"S,k,itSingle,1,c,h,", double(1.0f), "1.0000"}, // four decimals without a count
        {"S,k,itInteger,0,c,h,", double(2.5), "2"}, // halves to even
        {"S,k,itInteger,0,c,h,", qint32(-12), "-12"},
        {"S,k,itStrList,0,c,h,a\\nb", qint32(1), "1"},
        {"S,k,itBoolean,0,c,h,", true, "1"},
        {"S,k,itBoolean,1,c,h,", false, "0"},
        {"S,k,itColor,0,c,h,", qint32(0x80FFFFFFu), "$80FFFFFF"},
        {"S,k,itColor,0,c,h,", qint32(0xFF0000FFu), "$FF0000FF"},
        {"S,k,itColor,0,c,h,", qint32(0x0000ab01), "$0000AB01"},
        {"S,k,itString,,c,h,", QStringLiteral(" a,b "), " a,b "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.written);
        m_ini.Clear();
        TOptionsItem item(QString::fromUtf8(c.itemString), &m_ini);
        item.SetValue(c.value);
        item.WriteIni();
        // The fallback text tells a key that was never written from one written as an empty
        // string.
        EXPECT_EQ(
            m_ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("<none>")),
            QString::fromUtf8(c.written));
    }
}

TEST_F(OptionsItemTest, FoldersUnderTheProgramFolderFollowTheProgramWhenItMoves)
{
    const QString itemString
        = QStringLiteral("VolCam,VolCamFolder,itFolder,$(AppDir)\\VolCam,c,h,");
    {
        // The marker is expanded on reading and the backslash after it becomes a slash, so the
        // value is a full path. WriteIni() does the reverse and stores the marker again.
        TOptionsItem item(itemString, &m_ini);
        EXPECT_EQ(item.Value(), TOptionValue(AppFolder + QStringLiteral("/VolCam")));
        item.SetValue(AppFolder + QStringLiteral("/VolCam/日本"));
        item.WriteIni();
    }
    EXPECT_EQ(m_ini.ReadString(QStringLiteral("VolCam"), QStringLiteral("VolCamFolder"), {}),
        QStringLiteral("$(AppDir)/VolCam/日本"));

    const QString oldFolder = AppFolder;
    // Stands for the program being moved. The ini text is unchanged, yet the new item resolves it
    // against the new folder.
    AppFolder = QStringLiteral("/opt/moved/Tavrio");
    TOptionsItem moved(itemString, &m_ini);
    EXPECT_EQ(moved.Value(), TOptionValue(QStringLiteral("/opt/moved/Tavrio/VolCam/日本")));
    AppFolder = oldFolder;
}

TEST_F(OptionsItemTest, ProgramFolderIsReplacedOnlyAsAWholePathPart)
{
    const QString oldFolder = AppFolder;
    AppFolder = QStringLiteral("/opt/Tavrio");
    struct Case {
        const char *path;
        const char *collapsed;
    };
    // /opt/TavrioData begins with the letters of /opt/Tavrio, but no separator follows them, so it
    // stays as it is. Where the folder matches in another case, the marker replaces it and the
    // rest of the path keeps its spelling.
    const Case cases[] = {
        {"/opt/Tavrio", "$(AppDir)"},
        {"/opt/Tavrio/VolCam", "$(AppDir)/VolCam"},
        {"/OPT/tavrio/VolCam", "$(AppDir)/VolCam"}, // matched without regard to case
        {"/opt/TavrioData/x", "/opt/TavrioData/x"},
        {"/home/u/pics", "/home/u/pics"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CollapseAppDir(QString::fromUtf8(c.path)), QString::fromUtf8(c.collapsed));
    }
    EXPECT_EQ(
        ExpandAppDir(QStringLiteral("$(appdir)\\VolCam")), QStringLiteral("/opt/Tavrio/VolCam"));
    AppFolder = oldFolder;
}

TEST_F(OptionsItemTest, SettersChangeMemoryOnlyAndBadIndexesThrow)
{
    m_ini.WriteString(QStringLiteral("S"), QStringLiteral("a"), QStringLiteral("3"));
    // The header takes index 0 like any other item, so the integer is at 1 and the first index
    // past the end is 2.
    TestItemList list(&m_ini,
        {QStringLiteral("S,Caption,itHeader,,見出し,,"),
            QStringLiteral("S,a,itInteger,1,c,h,0\\n9\\n1")});
    list.SetIntegerValue(1, 42); // setters do no range check
    EXPECT_EQ(list.GetIntegerValue(1), 42);
    EXPECT_EQ(m_ini.ReadString(QStringLiteral("S"), QStringLiteral("a"), {}), QStringLiteral("3"));

    // Reset() goes back to the default 1 and not to the 3 in the file, which it leaves alone.
    list.Reset();
    EXPECT_EQ(list.GetIntegerValue(1), 1);
    EXPECT_EQ(m_ini.ReadString(QStringLiteral("S"), QStringLiteral("a"), {}), QStringLiteral("3"));

    EXPECT_THROW(list.GetIntegerValue(2), std::out_of_range);
    EXPECT_THROW(list.SetStringValue(-1, QString()), std::out_of_range);
    EXPECT_EQ(list.SectionName(), QStringLiteral("S"));
    EXPECT_EQ(list.OptionsClassName(), QStringLiteral("テスト"));
}

TEST_F(OptionsItemTest, ChangeEventReachesTheSection)
{
    TestItemList list(&m_ini, {QStringLiteral("S,a,itBoolean,1,c,h,")});
    QString changed;
    // The callback is set on the list after its items were made, yet a notice sent through a
    // single item has to reach it.
    list.SetOnChange([&changed](TOptionsItem &item) { changed = item.KeyName(); });
    list.Item(0).NotifyChange();
    EXPECT_EQ(changed, QStringLiteral("a"));
}

TEST_F(OptionsItemTest, ErrorLogFallsBackToTheProgramFolderWhenTheWorkingFolderIsGone)
{
    QTemporaryDir gone;
    ASSERT_TRUE(gone.isValid());
    ASSERT_TRUE(QDir::setCurrent(gone.path()));
    // Unix-like systems let a process delete its own working folder. After that nothing can be
    // created there, so a log named relative to it cannot be written.
    ASSERT_TRUE(gone.remove());

    TOptionsItem item(QStringLiteral("S,k,itSingle,x,c,h,"), &m_ini);
    // The item has already logged its bad default while being built, so the working folder can be
    // put back before the checks. ErrorLog() reads from Folder(), which is also AppFolder here.
    QDir::setCurrent(Folder());
    EXPECT_EQ(ErrorLog(),
        QStringLiteral(
            "2024/05/01 12:00:03-TOptionsItem.SetDefaultValue:'x' is not a valid floating "
            "point value\r\n"));
}

} // namespace
} // namespace tavrio
