/*
 * Pins down how text from the ini file turns into integers, singles, booleans and item types, and
 * how a TOptionValue of one kind reads as another. The parsers return an optional, so a refused
 * text is told apart from a valid 0 or false. Most tests walk a table and put the row's text or
 * name in the trace, which tells which row failed.
 */
#include <gtest/gtest.h>

#include "settings/option_value.h"

namespace tavrio {
namespace {

TEST(OptionValueTest, IntegersInDecimalAndBothHexadecimalForms)
{
    struct Case {
        const char *text;
        std::optional<qint32> expected;
    };
    // Hexadecimal may fill all 32 bits and is then taken as a signed pattern, so $FFFFFFFF gives
    // -1 and a colour such as $FF303030 comes out negative. Decimal must fit the signed range, so
    // 2147483648 is refused although $80FFFFFF, a larger number, is not.
    const Case cases[] = {
        {"350", 350},
        {"-7", -7},
        {"+7", 7},
        {" 42 ", 42},
        {"0x0A", 10},
        {"0X0a", 10},
        {"$10", 16},
        {"$FF303030", static_cast<qint32>(0xFF303030u)},
        {"$80FFFFFF", static_cast<qint32>(0x80FFFFFFu)},
        {"$FFFFFFFF", -1},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", static_cast<qint32>(0x80000000u)},
        {"2147483648", std::nullopt}, // decimal beyond 32 bits
        {"$100000000", std::nullopt}, // hexadecimal beyond 32 bits
        {"$80FFFFFG", std::nullopt},
        {"abc", std::nullopt},
        {"1.5", std::nullopt},
        {"", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"1 2", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseIniInteger(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(OptionValueTest, SinglesWithADecimalPointOnly)
{
    struct Case {
        const char *text;
        std::optional<float> expected;
    };
    const Case cases[] = {
        {"35.6896", 35.6896f},
        {"-158.6260453", -158.6260453f},
        {"0.30", 0.3f},
        {"16", 16.0f},
        {" 2.3456 ", 2.3456f},
        {".5", 0.5f},
        {"1e2", 100.0f},
        {"abc", std::nullopt},
        {"1,5", std::nullopt}, // a comma is no decimal separator in the file
        {"", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e50", std::nullopt}, // beyond single precision
        {"0x10", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseIniSingle(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(OptionValueTest, BooleanDefaultTexts)
{
    struct Case {
        const char *text;
        std::optional<bool> expected;
    };
    // Numbers other than 0 count as true here, including -1 and 5. The words are matched without
    // regard to case, and an empty text is refused, not read as false.
    const Case cases[] = {
        {"1", true},
        {"-1", true},
        {"5", true},
        {"0", false},
        {"True", true},
        {"FALSE", false},
        {"yes", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseIniBooleanText(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(OptionValueTest, ItemTypeNamesIgnoreCase)
{
    EXPECT_EQ(ItemTypeFromName(u"ITBOOLEAN"), itBoolean);
    EXPECT_EQ(ItemTypeFromName(u"itstrlist"), itStrList);
    EXPECT_EQ(ItemTypeFromName(u"itHeader"), itHeader);
    EXPECT_EQ(ItemTypeFromName(u"itDouble"), std::nullopt);
    // Case is ignored but blanks are not trimmed, unlike in the number parsers, which accept " 42
    // " and " 2.3456 ".
    EXPECT_EQ(ItemTypeFromName(u" itString"), std::nullopt);
    EXPECT_EQ(ItemTypeName(itColor), QStringLiteral("itColor"));
}

TEST(OptionValueTest, ConversionsBetweenKinds)
{
    struct Case {
        const char *name;
        TOptionValue value;
        QString text;
        qint32 integer;
        double number;
        bool flag;
    };
    // The integer column shows that halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    // A single is held widened to double, yet its text is the short "2.35". Text is parsed when a
    // number is wanted, so "$10" gives 16 and true, while text that is no number gives 0 and
    // false.
    const Case cases[] = {
        {"empty", TOptionValue(), QString(), 0, 0.0, false},
        {"integer", TOptionValue(qint32(-3)), QStringLiteral("-3"), -3, -3.0, true},
        {"single", TOptionValue(double(2.35f)), QStringLiteral("2.35"), 2, double(2.35f), true},
        {"half rounds to even", TOptionValue(2.5), QStringLiteral("2.5"), 2, 2.5, true},
        {"odd half rounds up", TOptionValue(3.5), QStringLiteral("3.5"), 4, 3.5, true},
        {"true", TOptionValue(true), QStringLiteral("True"), 1, 1.0, true},
        {"false", TOptionValue(false), QStringLiteral("False"), 0, 0.0, false},
        {"numeric text", TOptionValue(QStringLiteral("$10")), QStringLiteral("$10"), 16, 16.0,
            true},
        {"plain text", TOptionValue(QStringLiteral("東京")), QStringLiteral("東京"), 0, 0.0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ValueToString(c.value), c.text);
        EXPECT_EQ(ValueToInteger(c.value), c.integer);
        EXPECT_EQ(ValueToDouble(c.value), c.number);
        EXPECT_EQ(ValueToBoolean(c.value), c.flag);
    }
}

} // namespace
} // namespace tavrio
