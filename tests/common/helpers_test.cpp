/*
 * Table-driven checks of the text, number, date, font, resource and clipboard helpers. Plain cases
 * sit in local arrays of input and expected result, and many of them pin down the value a parser
 * falls back to on bad input as well as what it accepts. Two fixtures carry state. One compiles a
 * resource bundle once and shares it between its tests; the other points the global AppFolder at a
 * temporary directory for each test, so that the error log can be read back, and then restores it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QProcess>
#include <QResource>
#include <QTemporaryDir>

#include "common/date_time.h"
#include "common/globals.h"
#include "common/helpers.h"
#include "common/log.h"
#include "test_support.h"

using namespace tavrio;

namespace {

// Every ordered comparison with NaN is false, so passing it in shows which way round a helper's
// comparison is written.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Reads up to the terminating null, so the tables can hold bare u"" literals, Japanese text
// included, and need no lengths.
QString Q(const char16_t *text)
{
    return QString::fromUtf16(text);
}

} // namespace

// Each text goes through both widths, so a row shows where they part. 2147483648 is one past the
// 32-bit maximum: the narrow parser gives 0, neither wrapped nor clamped, while the wide one gives
// the number. Rejected text also yields 0, so a caller cannot tell it from a real zero.
TEST(StrToIntZero, DecimalIntegersOnly)
{
    const struct {
        const char16_t *text;
        // Held in 64 bits although the result fits in 32, because -2147483648 is a minus applied
        // to 2147483648, which a 32-bit int cannot hold; hence the LL in the rows.
        qint64 value32; // what StrToIntZero gives
        qint64 value64; // what StrToInt64Zero gives
    } cases[] = {
        {u"12", 12, 12}, {u"-7", -7, -7}, {u"+7", 7, 7}, {u"007", 7, 7},
        {u" 42\r", 42, 42}, // CSV fields may carry their line end
        {u"12a", 0, 0}, {u"", 0, 0}, {u"-", 0, 0}, {u"+-1", 0, 0}, {u"1.0", 0, 0}, {u"0x10", 0, 0},
        {u"1 2", 0, 0}, {u"１２", 0, 0}, // full-width digits
        {u"2147483647", 2147483647, 2147483647}, {u"-2147483648", -2147483648LL, -2147483648LL},
        {u"2147483648", 0, 2147483648LL}, // beyond 32 bits
        {u"20240101161018", 0, 20240101161018LL}, {u"9223372036854775808", 0, 0}, // beyond 64 bits
    };
    for (const auto &c : cases) {
        // Names the row in the failure message of both expectations below, as the loop gives no
        // other hint of which input failed.
        SCOPED_TRACE(Q(c.text).toStdString());
        EXPECT_EQ(StrToIntZero(Q(c.text)), c.value32);
        EXPECT_EQ(StrToInt64Zero(Q(c.text)), c.value64);
    }
}

// Compared exactly, without a tolerance: 140.1 has no exact float, but the parser has to land on
// the same nearest float as the literal 140.1f. A value beyond the range, such as 1e39 against a
// maximum near 3.4e38, becomes 0 and not infinity.
TEST(StrToFloatZero, PointDecimalsOnly)
{
    const struct {
        const char16_t *text;
        float value;
    } cases[] = {
        {u"3.5", 3.5f},
        {u"-0.25", -0.25f},
        {u"+2", 2.0f},
        {u".5", 0.5f},
        {u"5.", 5.0f},
        {u"1e3", 1000.0f},
        {u"2.5E-1", 0.25f},
        {u" 140.1 ", 140.1f},
        {u"abc", 0.0f},
        {u"", 0.0f},
        {u".", 0.0f},
        {u"3,5", 0.0f}, // a comma is no decimal separator here
        {u"1e", 0.0f},
        {u"nan", 0.0f},
        {u"inf", 0.0f},
        {u"1e39", 0.0f}, // beyond float range
        {u"-1e300", 0.0f},
        {u"35.6N", 0.0f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(Q(c.text).toStdString());
        EXPECT_EQ(StrToFloatZero(Q(c.text)), c.value);
    }
}

// Case is ignored but nothing is trimmed: " true" fails here, while the integer parsers accept "
// 42\r".
TEST(IsTrueText, OnlyTheWordTrue)
{
    for (const char16_t *yes : {u"true", u"TRUE", u"True", u"tRuE"})
        EXPECT_TRUE(IsTrueText(Q(yes))) << Q(yes).toStdString();
    for (const char16_t *no : {u"1", u"", u"yes", u"false", u" true", u"truex"})
        EXPECT_FALSE(IsTrueText(Q(no))) << Q(no).toStdString();
}

// Length alone does not decide. "2024-1-1161018" also has 14 characters and is turned down for its
// dashes, and 14 digits still have to name a date and time that exist. A rejected text gives 0.0.
TEST(CompactToDateTime, FourteenDigitsOfARealMoment)
{
    const struct {
        const char16_t *text;
        TDateTime expected;
    } cases[] = {
        {u"20240101161018", EncodeDateTime(2024, 1, 1, 16, 10, 18)},
        {u"20240229235959", EncodeDateTime(2024, 2, 29, 23, 59, 59)},
        {u"19991231000000", EncodeDateTime(1999, 12, 31)}, {u"2024010116101", 0.0}, // 13 characters
        {u"202401011610180", 0.0}, // 15 characters
        {u"", 0.0}, {u"20240230120000", 0.0}, // 30 February
        {u"20230229120000", 0.0}, // not a leap year
        {u"20240101240000", 0.0}, // hour 24
        {u"20240101126000", 0.0}, // minute 60
        {u"2024010116101a", 0.0}, {u"2024-1-1161018", 0.0}, {u"00000101000000", 0.0}, // year 0
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(Q(c.text).toStdString());
        // Exact equality holds only while the parser reaches the same value as EncodeDateTime does
        // for the same fields.
        EXPECT_EQ(CompactToDateTime(Q(c.text)), c.expected);
    }
}

// Fields are found by position, which is why the "-" and "T" row passes. The accepted texts are 19
// characters long, or 18 with a one-digit hour. In "2024/1/01 16:10:18" the length of 18 fits, but
// the two month columns then hold "1/", so the result is 0.0.
TEST(SlashedToDateTime, TwoDigitOrOneDigitHour)
{
    const struct {
        const char16_t *text;
        TDateTime expected;
    } cases[] = {
        {u"2024/01/01 16:10:18", EncodeDateTime(2024, 1, 1, 16, 10, 18)},
        {u"2024/01/01 9:05:07", EncodeDateTime(2024, 1, 1, 9, 5, 7)},
        {u"2024/01/01 9:00:00", EncodeDateTime(2024, 1, 1, 9)},
        {u"2024/01/01 09:00:00", EncodeDateTime(2024, 1, 1, 9)},
        {u"2024-01-01T16:10:18", EncodeDateTime(2024, 1, 1, 16, 10, 18)}, // separators unchecked
        {u"2024/02/30 12:00:00", 0.0},
        {u"2024/01/01 25:00:00", 0.0},
        {u"2024/01/01 1:2:3", 0.0},
        {u"2024/01/01", 0.0},
        {u"2024/01/01 16:10:18.5", 0.0},
        {u"2024/01/01 a:10:18", 0.0},
        {u"2024/1/01 16:10:18", 0.0}, // 18 characters, but the month is not where it belongs
        {u"", 0.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(Q(c.text).toStdString());
        EXPECT_EQ(SlashedToDateTime(Q(c.text)), c.expected);
    }
}

// Both helpers wrap even an empty text, so an empty value still yields a pair of quotes or braces.
// The colon between name and value comes from the caller.
TEST(TextWrapping, QuotedAndBraced)
{
    EXPECT_EQ(DoubleQuoted(QStringLiteral("to")), QStringLiteral("\"to\""));
    EXPECT_EQ(DoubleQuoted(QString()), QStringLiteral("\"\""));
    EXPECT_EQ(Braced(DoubleQuoted(QStringLiteral("a")) + u':' + DoubleQuoted(QStringLiteral("b"))),
        QStringLiteral("{\"a\":\"b\"}"));
    EXPECT_EQ(Braced(QString()), QStringLiteral("{}"));
}

// The text before the first delimiter moves to the head, and the source keeps what follows the
// delimiter. Without a delimiter the whole text moves and the source ends up empty, which is what
// stops a loop on isEmpty(). An empty delimiter leaves the source untouched, so such a loop would
// never finish with one.
TEST(CutToken, SplitsAtTheFirstDelimiter)
{
    const struct {
        const char *name;
        const char16_t *source;
        const char16_t *delimiter;
        const char16_t *head;
        const char16_t *rest;
    } cases[] = {
        {"first of three", u"a,b,c", u",", u"a", u"b,c"},
        {"no delimiter", u"abc", u",", u"abc", u""},
        {"delimiter first", u",b", u",", u"", u"b"},
        {"delimiter last", u"a,", u",", u"a", u""},
        {"long delimiter", u"x</span>y</span>", u"</span>", u"x", u"y</span>"},
        {"empty source", u"", u",", u"", u""},
        {"empty delimiter leaves source", u"a,b", u"", u"", u"a,b"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A leftover value shows that the head is replaced, even by an empty result, and not
        // appended to.
        QString head = QStringLiteral("stale");
        QString source = Q(c.source);
        CutToken(head, source, Q(c.delimiter));
        EXPECT_EQ(head, Q(c.head));
        EXPECT_EQ(source, Q(c.rest));
    }
    // Walking a list the way callers do.
    QString source = QStringLiteral("1,2,,3");
    QStringList parts;
    QString head;
    // The source shrinks from "1,2,,3" to "2,,3", ",3", "3" and then nothing, so the gap between
    // two commas becomes an empty part. A trailing comma would add no part, because cutting "a,"
    // already leaves the source empty.
    while (!source.isEmpty()) {
        CutToken(head, source, u",");
        parts.append(head);
    }
    EXPECT_EQ(parts,
        (QStringList{QStringLiteral("1"), QStringLiteral("2"), QString(), QStringLiteral("3")}));
}

TEST(CommonPrefixLength, LeadingEqualCharacters)
{
    const struct {
        const char16_t *a;
        const char16_t *b;
        int expected;
    } cases[] = {
        {u"abcdef", u"abcxyz", 3},
        {u"abc", u"abcdef", 3},
        {u"abc", u"ABC", 0},
        {u"", u"abc", 0},
        {u"東京都千代田区", u"東京都港区", 3},
        {u"same", u"same", 4},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CommonPrefixLength(Q(c.a), Q(c.b)), c.expected) << Q(c.a).toStdString();
        // The swapped call shows that the answer does not depend on which text is the shorter one.
        EXPECT_EQ(CommonPrefixLength(Q(c.b), Q(c.a)), c.expected) << Q(c.a).toStdString();
    }
}

TEST(StringToStream, Utf8WithoutMarkAtStart)
{
    const QString text = QStringLiteral("震度5弱\r\nline");
    const std::unique_ptr<QBuffer> stream = StringToStream(text);
    ASSERT_TRUE(stream);
    EXPECT_TRUE(stream->isOpen());
    EXPECT_EQ(stream->pos(), 0);
    // Reading moves the position to the end, so the check for position 0 has to come before this
    // line.
    const QByteArray bytes = stream->readAll();
    EXPECT_EQ(bytes, text.toUtf8());
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.startsWith("\xE9\x9C\x87")); // 震

    // A null string still gives a usable stream, one that is at its end from the start.
    const std::unique_ptr<QBuffer> empty = StringToStream(QString());
    EXPECT_EQ(empty->size(), 0);
    EXPECT_TRUE(empty->atEnd());
}

// Equality depends on the rounded text, not on the distance. 140.14 and 140.06 lie 0.08 apart and
// both read 140.1, so they are equal; 140.14 and 140.16 lie 0.02 apart but read 140.1 and 140.2,
// so they are not.
TEST(FloatsEqual, ComparedAsRoundedText)
{
    const struct {
        float a;
        float b;
        int digits;
        bool equal;
    } cases[] = {
        {140.14f, 140.06f, 1, true},
        {140.14f, 140.16f, 1, false},
        {35.3f, 35.299999f, 1, true},
        {35.25f, 35.2f, 1, true}, // an exact half goes to the even neighbour
        {35.35f, 35.3f, 1, true}, // 35.35f is a little below 35.35
        {-0.04f, 0.04f, 1, true}, // both read 0.0
        {1.234f, 1.226f, 2, true},
        {1.234f, 1.236f, 2, false}, // 1.23 against 1.24
        {1.0f, 1.0f, 0, false}, // no decimals: never equal
        {1.0f, 1.0f, -1, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FloatsEqual(c.a, c.b, c.digits), c.equal) << c.a << " " << c.b << " " << c.digits;
}

TEST(NumberHelpers, RangesAndMinimums)
{
    // Both bounds belong to the range, for integers and for floats alike.
    EXPECT_TRUE(IsInRange(5, 5, 10));
    EXPECT_TRUE(IsInRange(10, 5, 10));
    EXPECT_FALSE(IsInRange(4, 5, 10));
    EXPECT_FALSE(IsInRange(11, 5, 10));
    EXPECT_FALSE(IsInRange(7, 10, 5)); // an empty range holds nothing
    EXPECT_TRUE(IsInRange(-3.0f, -3.0f, 7.0f));
    EXPECT_TRUE(IsInRange(7.0f, -3.0f, 7.0f));
    EXPECT_FALSE(IsInRange(7.0001f, -3.0f, 7.0f));
    EXPECT_FALSE(IsInRange(kNaN, -3.0f, 7.0f));

    EXPECT_EQ(MinInt(3, -2), -2);
    EXPECT_EQ(MinInt(-2, 3), -2);
    EXPECT_EQ(MinSingle(2.5f, 1.5f), 1.5f);
    EXPECT_EQ(MinSingle(1.5f, 2.5f), 1.5f);
    EXPECT_TRUE(std::isnan(MinSingle(kNaN, 1.0f))); // a is kept unless a > b
    // Here 1.0 > NaN is false, so a is kept again and the result is a number. Swapping the
    // arguments therefore changes the answer when one of them is NaN.
    EXPECT_EQ(MinSingle(1.0f, kNaN), 1.0f);
}

// Widths are compared with one another and not with fixed numbers, since the exact figures depend
// on the font that is really in use.
TEST(TextMeasure, WidthGrowsWithTextAndSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(12);
    EXPECT_EQ(GetTextWidth(QString(), font), 0.0f);
    const float one = GetTextWidth(QStringLiteral("2023-12-26"), font);
    EXPECT_GT(one, 0.0f);
    EXPECT_NEAR(GetTextWidth(QStringLiteral("2023-12-262023-12-26"), font), 2 * one, 1.0);
    // A word-wrapping space does not wrap: the line is measured whole.
    EXPECT_GT(GetTextWidth(QStringLiteral("2023-12-26 23:12:34"), font), one);
    QFont bigger(font);
    bigger.setPointSizeF(24);
    // Doubling the point size should about double the width. The tolerance is a tenth of the
    // smaller width, or 5% of the expected one, because glyph widths need not scale exactly.
    EXPECT_NEAR(GetTextWidth(QStringLiteral("2023-12-26"), bigger), 2 * one, one * 0.1);
}

// The result lies between 0.5 and 32. It stays at 32 even where a larger font would fit, and at
// 0.5 even where nothing fits, so the smallest size is no promise that the text stays within the
// width.
TEST(TextMeasure, FitFontSizeSteps)
{
    const QFont font(QStringLiteral("DejaVu Sans"));
    const QString sample = QStringLiteral("2023-12-26 23:12:34");
    // Fits at 32 already.
    EXPECT_EQ(FitFontSize(QStringLiteral("1"), font, 10000.0f), 32.0f);
    // Nothing fits: never below 0.5.
    EXPECT_EQ(FitFontSize(sample, font, 0.0f), 0.5f);
    // In between: the largest half step that fits.
    for (float maxWidth : {80.0f, 150.0f, 233.0f}) {
        SCOPED_TRACE(maxWidth);
        const float size = FitFontSize(sample, font, maxWidth);
        EXPECT_LT(size, 32.0f);
        // Multiples of 0.5 are exact in a float, so the remainder can be compared with 0 directly.
        EXPECT_EQ(std::fmod(size, 0.5f), 0.0f);
        QFont at(font);
        at.setPointSizeF(size);
        EXPECT_LE(GetTextWidth(sample, at), maxWidth);
        // One half step more has to overflow, otherwise the size was not the largest that fits. It
        // cannot pass the upper limit, as the size was just found to be below 32.
        at.setPointSizeF(size + 0.5f);
        EXPECT_GT(GetTextWidth(sample, at), maxWidth);
    }
}

namespace {

// Resources made for these tests: the files are compiled with Qt's own resource
// compiler into a binary bundle and registered at ":/".
class ResourceTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. A failure is only noted in s_problem here;
    // SetUp then turns it into a failure of each test, with the reason.
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<QTemporaryDir>();
        const QDir dir(s_dir->path());
        QImage picture(3, 2, QImage::Format_ARGB32);
        picture.fill(QColor(10, 20, 30));
        // The odd pixel sits in the last column of the last row, so swapped axes or a lost row
        // would show. PNG is lossless, which lets LoadBitmap compare colours exactly.
        picture.setPixelColor(2, 1, QColor(200, 100, 50, 255));
        picture.save(dir.filePath(QStringLiteral("picture.png")));
        const struct {
            const char *alias;
            QByteArray bytes;
        } files[] = {
            {"TestLinesBom",
                QByteArray("\xEF\xBB\xBF")
                    + QStringLiteral("北海道,1\r\n東京都,13\n\nlast").toUtf8()},
            {"TestLinesCr", "a\rb\r"},
            {"TestLinesTrailing", "a\n\n"},
            {"TestBomOnly", "\xEF\xBB\xBF"},
            {"TestEmpty", ""},
            {"TestNotAPicture", "not a picture"},
        };
        QString qrc = QStringLiteral("<RCC><qresource prefix=\"/\">\n");
        qrc += QStringLiteral("<file alias=\"TestPicture\">picture.png</file>\n");
        // Each entry is written as alias.bin but listed under its bare alias, the name the loaders
        // are given later. One arg() call fills both %1 places.
        for (const auto &f : files) {
            const QString name = QString::fromLatin1(f.alias);
            test::WriteFile(dir.filePath(name + QStringLiteral(".bin")), f.bytes);
            qrc += QStringLiteral("<file alias=\"%1\">%1.bin</file>\n").arg(name);
        }
        qrc += QStringLiteral("</qresource></RCC>\n");
        test::WriteFile(dir.filePath(QStringLiteral("test.qrc")), qrc.toUtf8());

        // Taken from the directory of the Qt in use and not from the search path, so that the
        // bundle is made by the compiler that belongs to the library reading it.
        const QString rcc
            = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/rcc");
        QProcess process;
        // The file names below are bare, so they resolve against this directory.
        process.setWorkingDirectory(dir.path());
        process.start(rcc,
            {QStringLiteral("--binary"), QStringLiteral("-o"), QStringLiteral("test.rcc"),
                QStringLiteral("test.qrc")});
        // waitForFinished also returns false if rcc could not be started, a case that only
        // errorString() explains, while compile errors arrive on standard error. Returning here
        // leaves s_rcc empty, so the tear-down does not try to unregister a bundle.
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            s_problem = QStringLiteral("rcc failed: ")
                + QString::fromUtf8(process.readAllStandardError()) + process.errorString();
            return;
        }
        s_rcc = dir.filePath(QStringLiteral("test.rcc"));
        if (!QResource::registerResource(s_rcc))
            s_problem = QStringLiteral("could not register ") + s_rcc;
    }
    static void TearDownTestSuite()
    {
        // Unregistered while the file still exists; resetting s_dir afterwards deletes the
        // directory with everything in it.
        if (!s_rcc.isEmpty())
            QResource::unregisterResource(s_rcc);
        s_dir.reset();
    }
    void SetUp() override { ASSERT_TRUE(s_problem.isEmpty()) << s_problem.toStdString(); }

    // Static because the suite's set-up and tear-down run without a fixture object.
    static inline std::unique_ptr<QTemporaryDir> s_dir;
    static inline QString s_rcc;
    static inline QString s_problem;
};

} // namespace

// A line end closes a line and does not open another: "a\rb\r" is two lines, and "a\n\n" is "a"
// and one empty line. A resource holding only the mark gives a list that is present but empty.
TEST_F(ResourceTest, LoadStringsSplitsLinesAndDropsTheMark)
{
    const struct {
        const char *name;
        QStringList lines;
    } cases[] = {
        {"TestLinesBom",
            {QStringLiteral("北海道,1"), QStringLiteral("東京都,13"), QString(),
                QStringLiteral("last")}},
        {"TestLinesCr", {QStringLiteral("a"), QStringLiteral("b")}},
        {"TestLinesTrailing", {QStringLiteral("a"), QString()}},
        {"TestBomOnly", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QStringList> lines
            = LoadStringsFromResource(QString::fromLatin1(c.name));
        ASSERT_TRUE(lines.has_value());
        EXPECT_EQ(*lines, c.lines);
    }
}

// A resource of zero bytes is treated like a missing one: no list at all, unlike the mark-only
// resource above.
TEST_F(ResourceTest, LoadStringsOfMissingOrEmptyIsNone)
{
    EXPECT_FALSE(LoadStringsFromResource(QStringLiteral("TestEmpty")).has_value());
    EXPECT_FALSE(LoadStringsFromResource(QStringLiteral("NoSuchResource")).has_value());
}

TEST_F(ResourceTest, LoadBitmap)
{
    QImage bitmap;
    ASSERT_TRUE(LoadBitmapFromResource(QStringLiteral("TestPicture"), bitmap));
    EXPECT_EQ(bitmap.size(), QSize(3, 2));
    // The result is premultiplied although the file was written from plain ARGB32. Its pixels are
    // opaque, so the conversion leaves their colours unchanged.
    EXPECT_EQ(bitmap.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(bitmap.pixelColor(0, 0), QColor(10, 20, 30));
    EXPECT_EQ(bitmap.pixelColor(2, 1), QColor(200, 100, 50));

    // Missing, empty or undecodable resources leave the bitmap as it was.
    for (const char *name : {"NoSuchResource", "TestEmpty", "TestNotAPicture"}) {
        SCOPED_TRACE(name);
        // Differs from the test picture in both size and colour, so even a partial overwrite would
        // be noticed.
        QImage kept(5, 5, QImage::Format_ARGB32_Premultiplied);
        kept.fill(Qt::red);
        EXPECT_FALSE(LoadBitmapFromResource(QString::fromLatin1(name), kept));
        EXPECT_EQ(kept.size(), QSize(5, 5));
        EXPECT_EQ(kept.pixelColor(4, 4), QColor(Qt::red));
    }
}

namespace {

// Gives each test its own log folder by swapping the global AppFolder. TearDown puts the old value
// back before m_dir is destroyed, so the global does not keep pointing at a deleted directory.
class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedFolder = AppFolder;
        AppFolder = m_dir.path();
    }
    void TearDown() override { AppFolder = m_savedFolder; }
    QString ErrorLog() const
    {
        return QString::fromUtf8(test::ReadFile(m_dir.filePath(LogFileName(ltError))));
    }

    QTemporaryDir m_dir;
    QString m_savedFolder;
};

} // namespace

TEST_F(ClipboardTest, TextAndPictureArrive)
{
    CopyTextToClipboard(QStringLiteral("石川県能登地方 M7.6"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("石川県能登地方 M7.6"));

    QImage picture(4, 3, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(0, 128, 255));
    CopyToClipboard(picture);
    const QImage got = QGuiApplication::clipboard()->image();
    EXPECT_EQ(got.size(), QSize(4, 3));
    EXPECT_EQ(got.pixelColor(3, 2), QColor(0, 128, 255));
    // Neither copy may have logged an error; the log text is empty when nothing was written.
    EXPECT_TRUE(ErrorLog().isEmpty());
}

// The text goes in first so that an untouched clipboard can be recognised: the null picture has to
// be refused before anything is cleared, and the refusal goes to the error log.
TEST_F(ClipboardTest, NullPictureIsAnErrorAndLeavesTheClipboard)
{
    CopyTextToClipboard(QStringLiteral("kept"));
    CopyToClipboard(QImage());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    EXPECT_TRUE(
        ErrorLog().contains(QStringLiteral("-CommonUnit..CopyToClipboard:no picture to copy")))
        << ErrorLog().toStdString();
}
