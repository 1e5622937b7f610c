#pragma once

#include <optional>

#include <QString>
#include <QStringView>

// Strict readers for the numbers of the built-in tables and the feed documents: the whole
// text must be the number (blanks around it are tolerated), with a point as decimal
// separator. Anything else is a refusal, never a guess.
namespace tavrio {

// Optional sign and decimal digits only, within the range of the result type.
std::optional<int> ParseStrictInt(QStringView text);
std::optional<qint64> ParseStrictInt64(QStringView text);

// Sign, digits with an optional point and fraction, optional exponent. Infinity, NaN,
// hexadecimal and a comma separator are refused, as is anything beyond a 32-bit float.
std::optional<float> ParseStrictFloat(QStringView text);
// The same grammar in double precision (coordinates of the tables); finite values only.
std::optional<double> ParseStrictDouble(QStringView text);

// The message of a refused field, in the program's usual error-line form.
QString NotAnIntegerMessage(QStringView text);
QString NotANumberMessage(QStringView text);

} // namespace tavrio
