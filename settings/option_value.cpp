/*
 * Translates option values between ini text and the variant that holds a string, integer, double
 * or Boolean. The parsers are strict: they trim the text, accept it only as a whole and return no
 * value for anything else. The ValueTo functions are forgiving: they convert from any of the four
 * kinds, use the parsers for text, and fall back to zero, false or an empty string.
 */
#include "settings/option_value.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "common/number_format.h"

namespace tavrio {

namespace {

// The position in this table is the numeric value of TItemType. Both lookups cast between the two,
// so the names must stay in the order of the enum.
constexpr std::array<const char16_t *, 10> kItemTypeNames
    = {u"itString", u"itPassword", u"itFolder", u"itFile", u"itInteger", u"itSingle", u"itBoolean",
        u"itStrList", u"itColor", u"itHeader"};

// Returns 0 to 15, or -1 for any other character. Decimal parsing uses it too, so the caller must
// also reject digits not below its base.
int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

QString ItemTypeName(TItemType type)
{
    const auto index = static_cast<std::size_t>(type);
    // A number outside the table is named like the first type instead of reading past the end.
    if (index >= kItemTypeNames.size())
        return QString::fromUtf16(kItemTypeNames[0]);
    return QString::fromUtf16(kItemTypeNames[index]);
}

std::optional<TItemType> ItemTypeFromName(QStringView name)
{
    for (std::size_t i = 0; i < kItemTypeNames.size(); ++i) {
        if (name.compare(QStringView(kItemTypeNames[i]), Qt::CaseInsensitive) == 0)
            return static_cast<TItemType>(i);
    }
    return std::nullopt;
}

// Accepts an optional sign, then decimal digits or hexadecimal ones after $ or 0x. The sign comes
// before the prefix, so "-$10" gives -16. A sign or prefix without digits is rejected.
std::optional<qint32> ParseIniInteger(QStringView text)
{
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;

    int base = 10;
    if (text.front() == u'$') {
        base = 16;
        text = text.mid(1);
    } else if (text.size() > 1 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        base = 16;
        text = text.mid(2);
    }
    if (text.isEmpty())
        return std::nullopt;

    // Hexadecimal is a bit pattern (colours are written that way), decimal a signed value.
    const quint64 limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    quint64 magnitude = 0;
    for (const QChar c : text) {
        const int digit = HexDigit(c);
        if (digit < 0 || digit >= base)
            return std::nullopt;
        magnitude = magnitude * static_cast<quint64>(base) + static_cast<quint64>(digit);
        // Checking after each digit keeps the magnitude within 32 bits before the next
        // multiplication, so even a very long digit string cannot overflow the 64-bit variable.
        if (magnitude > limit)
            return std::nullopt;
    }
    auto bits = static_cast<quint32>(magnitude);
    // Negating as unsigned avoids signed overflow for the lowest value: for -2147483648 the bits
    // 0x80000000 negate to themselves, which is that number as a qint32.
    if (negative)
        bits = 0u - bits;
    return static_cast<qint32>(bits);
}

std::optional<float> ParseIniSingle(QStringView text)
{
    text = text.trimmed();
    // from_chars accepts a leading minus but no leading plus, so the plus is removed first.
    if (!text.isEmpty() && text.front() == u'+')
        text = text.mid(1);
    // The limit matches the buffer, which has room for 64 characters and a closing zero.
    if (text.isEmpty() || text.size() > 64)
        return std::nullopt;
    std::array<char, 65> buffer{};
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // Only the characters of a plain decimal number; from_chars would also take "inf".
        const bool allowed = (u >= u'0' && u <= u'9') || u == u'.' || u == u'-' || u == u'e'
            || u == u'E' || u == u'+';
        if (!allowed)
            return std::nullopt;
        buffer[static_cast<std::size_t>(i)] = static_cast<char>(u);
    }
    const char *first = buffer.data();
    const char *last = first + text.size();
    float value = 0.0f;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    // Stopping before the end means trailing characters, as in "1.5-2"; such text is rejected
    // rather than read as 1.5.
    if (error != std::errc() || end != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Tries the words first, then an integer, then a decimal number, where any nonzero value is true.
// "0.5" fails as an integer at the point and becomes true through the last step.
std::optional<bool> ParseIniBooleanText(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(u"False", Qt::CaseInsensitive) == 0)
        return false;
    if (const auto integer = ParseIniInteger(trimmed))
        return *integer != 0;
    if (const auto number = ParseIniSingle(trimmed))
        return *number != 0.0f;
    return std::nullopt;
}

QString ValueToString(const TOptionValue &value)
{
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    if (const auto *integer = std::get_if<qint32>(&value))
        return QString::number(*integer);
    if (const auto *number = std::get_if<double>(&value)) {
        // A widened single prints as the single ("2.35", not "2.34999990463257").
        const auto narrow = static_cast<float>(*number);
        // Equality means that the double carries no more than single precision, so the shorter
        // text loses nothing. Other doubles are printed at their own precision.
        if (static_cast<double>(narrow) == *number)
            return ShortestDecimal(narrow);
        return ShortestDecimal(*number);
    }
    if (const auto *flag = std::get_if<bool>(&value))
        return *flag ? QStringLiteral("True") : QStringLiteral("False");
    return QString();
}

qint32 ValueToInteger(const TOptionValue &value)
{
    if (const auto *integer = std::get_if<qint32>(&value))
        return *integer;
    if (const auto *number = std::get_if<double>(&value))
        return RoundToInt(*number);
    if (const auto *flag = std::get_if<bool>(&value))
        return *flag ? 1 : 0;
    if (const auto *text = std::get_if<QString>(&value)) {
        // The integer parser goes first because it reads hexadecimal and keeps all 32 bits, while
        // a float holds only 24 significant bits. "2.5" fails there and is rounded from the
        // decimal parser's result.
        if (const auto integer = ParseIniInteger(*text))
            return *integer;
        if (const auto number = ParseIniSingle(*text))
            return RoundToInt(*number);
    }
    return 0;
}

double ValueToDouble(const TOptionValue &value)
{
    if (const auto *number = std::get_if<double>(&value))
        return *number;
    if (const auto *integer = std::get_if<qint32>(&value))
        return *integer;
    if (const auto *flag = std::get_if<bool>(&value))
        return *flag ? 1.0 : 0.0;
    if (const auto *text = std::get_if<QString>(&value)) {
        // Here the decimal parser goes first; the integer parser then serves forms it refuses,
        // such as "$10", which gives 16.
        if (const auto number = ParseIniSingle(*text))
            return *number;
        if (const auto integer = ParseIniInteger(*text))
            return *integer;
    }
    return 0.0;
}

bool ValueToBoolean(const TOptionValue &value)
{
    if (const auto *flag = std::get_if<bool>(&value))
        return *flag;
    if (const auto *integer = std::get_if<qint32>(&value))
        return *integer != 0;
    if (const auto *number = std::get_if<double>(&value))
        return *number != 0.0;
    if (const auto *text = std::get_if<QString>(&value))
        return ParseIniBooleanText(*text).value_or(false);
    return false;
}

} // namespace tavrio
