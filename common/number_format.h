#pragma once

#include <QString>

namespace tavrio {

// Round to the nearest integer, halves to the even neighbour; NaN and out-of-range
// values give 0.
int RoundToInt(double value);
qint64 RoundToInt64(double value);

// Fixed notation: the value rounded to `precision` significant digits (halves to
// even), written with exactly `digits` decimals after a point. When the integer part
// needs more than `precision` digits the value is written in scientific form instead
// ("1.23E6", "-4.5E-7").
QString FormatFixed(double value, int precision, int digits);

// The shortest text that reads back as the same value ("2.35" for 2.35f, "0.1", "1E20"
// for very large or small magnitudes). A float argument is shortest as a float.
QString ShortestDecimal(double value);
QString ShortestDecimal(float value);

// Thousands-grouped integer, "1,234,567".
QString FormatThousands(qint64 value);

} // namespace tavrio
