/*
 * Reads numbers strictly from text views and yields std::nullopt for anything that is not wholly a
 * number. Both integer readers go through one accumulator that takes the result type's range as
 * bounds. The floating point path checks the grammar by hand first, then lets from_chars compute
 * the value, and the float reader narrows the double reader's result. Nothing here logs or throws;
 * a caller that wants an error line builds it with the two message functions.
 */
#include "monitor/strict_number.h"

#include <cmath>
#include <charconv>
#include <limits>
#include <system_error>

#include <QByteArray>

namespace tavrio {

namespace {

QStringView TrimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}

// ASCII digits only. QChar::isDigit would also pass digits of other scripts, which the subtraction
// of u'0' and the narrowing to char below cannot handle.
bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Accumulates with overflow checks instead of leaning on a library's idea of "strict".
std::optional<qint64> ParseIntegerIn(QStringView text, qint64 min, qint64 max)
{
    text = TrimBlanks(text);
    if (text.isEmpty())
        return std::nullopt;
    bool negative = false;
    qsizetype i = 0;
    if (text[0] == u'+' || text[0] == u'-') {
        negative = text[0] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // Magnitudes are gathered as negatives, which reach one further than positives.
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i]))
            return std::nullopt;
        const int digit = text[i].unicode() - u'0';
        // Tests before multiplying, since signed overflow is undefined. With value
        // -922337203685477580, digit 8 passes and lands exactly on the minimum, while digit 9
        // gives the limit -922337203685477579 and is refused.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so 9223372036854775808 without a minus is
        // refused here instead of overflowing in the negation.
        if (value == std::numeric_limits<qint64>::min())
            return std::nullopt;
        value = -value;
    }
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<int> ParseStrictInt(QStringView text)
{
    const auto value
        = ParseIntegerIn(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (!value)
        return std::nullopt;
    // Lossless, because the bounds passed above are those of int.
    return static_cast<int>(*value);
}

std::optional<qint64> ParseStrictInt64(QStringView text)
{
    return ParseIntegerIn(
        text, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
}

std::optional<double> ParseStrictDouble(QStringView text)
{
    text = TrimBlanks(text);
    // Grammar check by hand; strtod alone would also take "inf", "nan" and "0x1p3".
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    while (i < n && IsDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && IsDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    // Digits on both sides of the point are counted together, so "5." and ".5" pass, while an
    // empty text, a lone sign or "." does not. This also guarantees that text[0] exists further
    // down.
    if (digits == 0)
        return std::nullopt;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        qsizetype expDigits = 0;
        while (i < n && IsDigit(text[i])) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    // The text is pure ASCII now. from_chars ignores the process locale (QApplication
    // sets the user's, where strtod might expect a comma) but takes no leading '+'. The
    // feed's numbers are short: narrowed on the stack, they cost no allocation.
    if (text[0] == u'+')
        text = text.sliced(1);
    constexpr qsizetype kStackChars = 64;
    char stack[kStackChars];
    QByteArray heap;
    char *begin = stack;
    if (text.size() > kStackChars) {
        heap.resize(text.size());
        begin = heap.data();
    }
    for (qsizetype k = 0; k < text.size(); ++k)
        begin[k] = static_cast<char>(text[k].unicode());
    const char *end = begin + text.size();
    double value = 0.0;
    const auto result = std::from_chars(begin, end, value);
    // The grammar does not limit size: "1e999" is well formed but is refused here as out of range.
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<float> ParseStrictFloat(QStringView text)
{
    const auto value = ParseStrictDouble(text);
    // The range is tested while still a double, since converting a value beyond float's range is
    // undefined.
    if (!value || std::fabs(*value) > static_cast<double>(std::numeric_limits<float>::max()))
        return std::nullopt;
    return static_cast<float>(*value);
}

QString NotAnIntegerMessage(QStringView text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

QString NotANumberMessage(QStringView text)
{
    return QStringLiteral("'%1' is not a valid floating point value").arg(text);
}

} // namespace tavrio
