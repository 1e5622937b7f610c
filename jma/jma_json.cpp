/*
 * Looks up values in a JSON document by path and turns number text into checked values. JsonPath
 * walks the path and JsonText gives what it finds as text. ReadDecimal, ReadFloat and ReadInteger
 * take such text, test its form by hand and leave the conversion to std::from_chars, which ignores
 * the locale. They report the outcome as a state, and Value stays 0 unless that state is Ok.
 */
#include "jma/jma_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include <QJsonArray>
#include <QJsonObject>

#include "common/number_format.h"

namespace tavrio {

// Each round of the loop consumes one dot, one bracketed index or one name, and narrows current to
// the value found. "int[0].code" takes the member int, then element 0, steps over the dot and
// takes the member code.
std::optional<QJsonValue> JsonPath(const QJsonValue &root, QStringView path)
{
    QJsonValue current = root;
    qsizetype pos = 0;
    const qsizetype size = path.size();
    while (pos < size) {
        if (path[pos] == u'.') {
            // A dot separates names; a leading, doubled or trailing dot is malformed.
            if (pos == 0 || pos + 1 >= size || path[pos + 1] == u'.' || path[pos + 1] == u'[')
                return std::nullopt;
            ++pos;
            continue;
        }
        if (path[pos] == u'[') {
            const qsizetype close = path.indexOf(u']', pos);
            // An unclosed bracket and an empty pair both make the path malformed.
            if (close < 0 || close == pos + 1)
                return std::nullopt;
            bool ok = false;
            const int index = path.sliced(pos + 1, close - pos - 1).toInt(&ok);
            if (!ok || index < 0 || !current.isArray())
                return std::nullopt;
            const QJsonArray array = current.toArray();
            if (index >= array.size())
                return std::nullopt;
            current = array.at(index);
            pos = close + 1;
            continue;
        }
        qsizetype end = pos;
        while (end < size && path[end] != u'.' && path[end] != u'[')
            ++end;
        if (!current.isObject())
            return std::nullopt;
        const QJsonObject object = current.toObject();
        const auto it = object.constFind(path.sliced(pos, end - pos));
        if (it == object.constEnd())
            return std::nullopt;
        current = it.value();
        pos = end;
    }
    return current;
}

std::optional<QString> JsonText(const QJsonValue &root, QStringView path)
{
    const std::optional<QJsonValue> value = JsonPath(root, path);
    if (!value)
        return std::nullopt;
    switch (value->type()) {
    case QJsonValue::String:
        return value->toString();
    case QJsonValue::Double: {
        // A whole number is written without a fraction, so 4.0 becomes "4", which ReadInteger
        // accepts; 4.5 goes through ShortestDecimal.
        const double number = value->toDouble();
        // Only a value known to fit is converted; 1e300 goes out in its shortest form.
        if (number > -1e15 && number < 1e15 && std::trunc(number) == number)
            return QString::number(static_cast<qint64>(number));
        return ShortestDecimal(number);
    }
    case QJsonValue::Bool:
        return value->toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return std::nullopt;
    }
}

namespace {

// ASCII text without surrounding blanks, or empty when anything else is in it.
std::string AsciiTrimmed(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    std::string out;
    out.reserve(static_cast<size_t>(trimmed.size()));
    for (const QChar c : trimmed) {
        if (c.unicode() > 0x7F)
            return {};
        out.push_back(static_cast<char>(c.unicode()));
    }
    return out;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// sign? digits+ ('.' digits*)? | sign? '.' digits+, then an optional exponent.
bool IsDecimalText(const std::string &s)
{
    size_t i = 0;
    const size_t n = s.size();
    const auto digits = [&] {
        const size_t start = i;
        while (i < n && IsDigit(s[i]))
            ++i;
        return i - start;
    };
    if (i < n && (s[i] == '+' || s[i] == '-'))
        ++i;
    // Digits on both sides of the point count together, so "5." and ".5" pass while "." and a lone
    // sign fail.
    size_t mantissa = digits();
    if (i < n && s[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    // Anything left over, as in "4.5km", makes the whole text no number.
    return i == n;
}

// Whether decimal text that from_chars finds out of range is too large rather than too
// small: the decimal order of its first significant digit plus its exponent.
bool Overflows(const std::string &s)
{
    size_t i = !s.empty() && (s.front() == '+' || s.front() == '-') ? 1 : 0;
    const size_t n = s.size();
    // The order is the power of ten just above the digits: "123" gives 3 and "0.00123" gives -2.
    // With the exponent added, "1e400" ends at 1 + 400 and is too large, while "0.001e-400" ends
    // at -2 - 400 and is too small.
    long order = 0;
    bool significant = false;
    for (; i < n && IsDigit(s[i]); ++i) {
        significant = significant || s[i] != '0';
        order += significant ? 1 : 0;
    }
    if (i < n && s[i] == '.') {
        for (++i; i < n && IsDigit(s[i]); ++i) {
            if (significant)
                continue;
            if (s[i] == '0')
                --order;
            else
                significant = true;
        }
    }
    long exponent = 0;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        const bool negative = i < n && s[i] == '-';
        if (i < n && (s[i] == '+' || s[i] == '-'))
            ++i;
        // The cap keeps an exponent of many digits from overflowing long.
        for (; i < n && IsDigit(s[i]); ++i)
            exponent = std::min(exponent * 10 + (s[i] - '0'), 1000000L);
        exponent = negative ? -exponent : exponent;
    }
    return order + exponent > 0;
}

// The decimal text as a double: infinity when too large, 0 when too small. Only called on
// IsDecimalText.
double DecimalValue(const std::string &s)
{
    // from_chars reads a minus sign but not a plus, so the plus is stepped over.
    const char *begin = s.data() + (s.front() == '+' ? 1 : 0);
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(begin, s.data() + s.size(), value);
    // from_chars does not say here which end of the range was passed, so Overflows decides. Too
    // small becomes 0, which is a valid reading; too large becomes an infinity, which ReadDecimal
    // reports as OutOfRange.
    if (ec == std::errc::result_out_of_range) {
        if (!Overflows(s))
            return 0.0;
        return s.front() == '-' ? -std::numeric_limits<double>::infinity()
                                : std::numeric_limits<double>::infinity();
    }
    return value;
}

} // namespace

TReadDouble ReadDecimal(QStringView text, double lo, double hi)
{
    TReadDouble read;
    if (text.trimmed().isEmpty())
        return read;
    // Blank text has already left as Missing, so an empty string here means a character outside
    // ASCII; IsDecimalText finds no digits in it and the result is NotANumber.
    const std::string s = AsciiTrimmed(text);
    // IsDecimalText would refuse these spellings, so they are caught before it to give OutOfRange
    // instead of NotANumber.
    if (s == "nan" || s == "NaN" || s == "inf" || s == "-inf" || s == "+inf" || s == "Infinity"
        || s == "-Infinity") {
        read.State = TNumberRead::OutOfRange;
        return read;
    }
    if (!IsDecimalText(s)) {
        read.State = TNumberRead::NotANumber;
        return read;
    }
    const double value = DecimalValue(s);
    if (!std::isfinite(value) || value < lo || value > hi) {
        read.State = TNumberRead::OutOfRange;
        return read;
    }
    read.State = TNumberRead::Ok;
    read.Value = value;
    return read;
}

// A value read as Ok can be cast to float without leaving float's range, though the cast may round
// it.
TReadDouble ReadFloat(QStringView text)
{
    constexpr double kMax = std::numeric_limits<float>::max();
    return ReadDecimal(text, -kMax, kMax);
}

TReadInt ReadInteger(QStringView text)
{
    TReadInt read;
    if (text.trimmed().isEmpty())
        return read;
    const std::string s = AsciiTrimmed(text);
    const size_t digitsAt = !s.empty() && (s.front() == '+' || s.front() == '-') ? 1 : 0;
    // A lone sign, or text emptied by AsciiTrimmed, has no digits and is no integer.
    bool integer = s.size() > digitsAt;
    for (size_t i = digitsAt; integer && i < s.size(); ++i)
        integer = IsDigit(s[i]);
    if (!integer) {
        // "1e300" is no integer, but a value that no int holds is worth a word either way.
        const TReadDouble asDecimal
            = ReadDecimal(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        read.State = asDecimal.State == TNumberRead::OutOfRange ? TNumberRead::OutOfRange
                                                                : TNumberRead::NotANumber;
        return read;
    }
    // Only digits after an optional sign get this far, so "3000000000" fails for its size alone
    // and gives OutOfRange.
    int value = 0;
    const char *begin = s.data() + (s.front() == '+' ? 1 : 0);
    const auto [ptr, ec] = std::from_chars(begin, s.data() + s.size(), value, 10);
    if (ec == std::errc::result_out_of_range) {
        read.State = TNumberRead::OutOfRange;
        return read;
    }
    if (ec != std::errc() || ptr != s.data() + s.size()) {
        read.State = TNumberRead::NotANumber;
        return read;
    }
    read.State = TNumberRead::Ok;
    read.Value = value;
    return read;
}

// With 12 problems the text holds the first ten, then "; and 2 more".
QString JoinProblems(const QStringList &problems)
{
    constexpr qsizetype kShown = 10;
    QString text = problems.mid(0, kShown).join(QStringLiteral("; "));
    if (problems.size() > kShown)
        text += QStringLiteral("; and %1 more").arg(problems.size() - kShown);
    return text;
}

} // namespace tavrio
