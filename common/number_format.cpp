/*
 * Rounds floating-point values to integers and turns numbers into text, without shared state.
 * FormatFixed first breaks the value into significant digits and an exponent, and from these
 * chooses between direct printing, zero-padded digits and scientific form. Shortest takes the
 * fewest digits that still identify the value and places the point itself.
 */
#include "common/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace tavrio {

int RoundToInt(double value)
{
    // NaN would slip through both range comparisons below, and casting it to an integer is
    // undefined.
    if (!std::isfinite(value))
        return 0;
    const double r = std::nearbyint(value); // default rounding mode: halves to even
    // Tested after rounding: 2147483647.4 is accepted, while 2147483647.5 rounds up to 2147483648
    // and gives 0.
    if (r < std::numeric_limits<int>::min() || r > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(r);
}

qint64 RoundToInt64(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double r = std::nearbyint(value);
    // The largest qint64 has no exact double, and comparing against it would let 2^63 through to
    // an overflowing cast. The limit therefore lies slightly inside the range.
    if (r < -9.2e18 || r > 9.2e18)
        return 0;
    return static_cast<qint64>(r);
}

namespace {

// Mantissa digits (no point) and decimal exponent of |value| rounded to `precision`
// significant digits: value = 0.d1d2d3... x 10^exponent.
struct Decimal {
    std::string digits;
    // 123.45 at precision 5 has digits 12345 and exponent 3; 0.05 has exponent -1.
    int exponent = 0;
    bool negative = false;
};

Decimal ToDecimal(double value, int precision)
{
    Decimal d;
    d.negative = std::signbit(value) && value != 0.0;
    char buf[64];
    // Rounding can carry into a new digit: 9.996 at precision 3 prints as 1.00e+01, so the
    // exponent must be read from this text, not computed from the value.
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(value));
    // buf: d.ddddde+XX
    std::string s(buf);
    const auto e = s.find('e');
    for (size_t i = 0; i < e; ++i)
        if (s[i] != '.')
            d.digits.push_back(s[i]);
    d.exponent = std::stoi(s.substr(e + 1)) + 1;
    if (value == 0.0)
        d.exponent = 0;
    return d;
}

QString Scientific(const Decimal &d)
{
    std::string m = d.digits;
    while (m.size() > 1 && m.back() == '0')
        m.pop_back();
    std::string out = d.negative ? "-" : "";
    out += m[0];
    if (m.size() > 1) {
        out += '.';
        out += m.substr(1);
    }
    out += 'E';
    out += std::to_string(d.exponent - 1);
    return QString::fromStdString(out);
}

} // namespace

QString FormatFixed(double value, int precision, int digits)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // A precision of 0 would hand printf a negative precision, which it treats as none given.
    precision = std::clamp(precision, 1, 18);
    digits = std::clamp(digits, 0, 18);
    const Decimal d = ToDecimal(value, precision);
    if (d.exponent > precision)
        return Scientific(d);
    std::string out;
    // 123.456 at precision 5 with 2 decimals needs 3 + 2 digits and gives 123.46. With 3 decimals
    // it needs 6, so the other branch pads to 123.460.
    if (d.exponent + digits <= precision) {
        // All requested decimals are significant: round at the last decimal.
        char buf[400];
        // Prints the value itself, not the digits already rounded in d, so it is not rounded
        // twice.
        std::snprintf(buf, sizeof buf, "%.*f", digits, std::fabs(value));
        out = buf;
    } else {
        // Integer part; decimals beyond the significant digits are zeros.
        if (d.exponent <= 0) {
            out = "0";
        } else {
            for (int i = 0; i < d.exponent; ++i)
                out += i < static_cast<int>(d.digits.size()) ? d.digits[i] : '0';
        }
        if (digits > 0) {
            out += '.';
            for (int i = 0; i < digits; ++i) {
                // Negative positions are the zeros after the point: 0.00123 at precision 2 with 5
                // decimals has exponent -2 and becomes 0.00120.
                const int pos = d.exponent + i; // index into digits
                out += pos >= 0 && pos < static_cast<int>(d.digits.size()) ? d.digits[pos] : '0';
            }
        }
    }
    // A value that rounds away entirely keeps no minus sign.
    const bool allZero = out.find_first_not_of("0.") == std::string::npos;
    if (d.negative && !allZero)
        out.insert(out.begin(), '-');
    return QString::fromStdString(out);
}

namespace {

// A template so that a float reaches to_chars as a float; widened to double, 2.35f would need many
// more digits.
template <typename F> QString Shortest(F value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0)
        return QStringLiteral("0");
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    if (ec != std::errc())
        return QStringLiteral("0");
    std::string s(buf, end);
    const auto e = s.find('e');
    std::string mant;
    for (size_t i = 0; i < e; ++i)
        if (s[i] != '.' && s[i] != '-')
            mant.push_back(s[i]);
    const int exp10 = std::stoi(s.substr(e + 1));
    const bool neg = value < 0;
    std::string out = neg ? "-" : "";
    // 1e14 is written out in full and 1e15 becomes 1E15; 0.00001 stays plain and 0.000001 becomes
    // 1E-6.
    if (exp10 >= 15 || exp10 < -5) {
        out += mant[0];
        if (mant.size() > 1) {
            out += '.';
            out += mant.substr(1);
        }
        out += 'E';
        out += std::to_string(exp10);
    } else if (exp10 < 0) {
        out += "0.";
        out += std::string(static_cast<size_t>(-exp10 - 1), '0');
        out += mant;
    } else {
        // 1200 has mantissa 12 and intLen 4, so two zeros are appended; 1234.5 has mantissa 12345
        // and is split after four digits.
        const size_t intLen = static_cast<size_t>(exp10) + 1;
        if (mant.size() <= intLen) {
            out += mant + std::string(intLen - mant.size(), '0');
        } else {
            out += mant.substr(0, intLen) + '.' + mant.substr(intLen);
        }
    }
    return QString::fromStdString(out);
}

} // namespace

QString ShortestDecimal(double value)
{
    return Shortest(value);
}

QString ShortestDecimal(float value)
{
    return Shortest(value);
}

QString FormatThousands(qint64 value)
{
    // Negating the smallest qint64 overflows, so the sign is taken off the text instead.
    QString digits = QString::number(value);
    const bool negative = value < 0;
    if (negative)
        digits.remove(0, 1);
    // Working from the right keeps the remaining positions valid: 1234567 gets commas at 4, then
    // 1. Stopping at 0 keeps 123 free of a leading comma.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, u',');
    return negative ? u'-' + digits : digits;
}

} // namespace tavrio
