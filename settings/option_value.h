#pragma once

#include <optional>
#include <variant>

#include <QString>
#include <QStringView>

namespace tavrio {

// The kinds of setting; the ordinals are stable (the editor and the item strings rely on
// the names, nothing stores the numbers).
enum TItemType {
    itString,
    itPassword,
    itFolder,
    itFile,
    itInteger,
    itSingle,
    itBoolean,
    itStrList,
    itColor,
    itHeader,
};

// "itString" ... "itHeader".
QString ItemTypeName(TItemType type);
// Case-insensitive; std::nullopt for a name that is none of the ten.
std::optional<TItemType> ItemTypeFromName(QStringView name);

// A setting's value: empty, text, 32-bit integer, double or Boolean. Single-precision
// settings hold the float widened to double, so they compare and print as the float.
using TOptionValue = std::variant<std::monostate, QString, qint32, double, bool>;

// Integers as the ini file may hold them: optional sign, decimal, or hexadecimal after
// "$" or "0x". Hexadecimal takes up to 32 bits and wraps into the signed range
// ("$FF303030" is negative); decimal must fit a signed 32-bit integer. Blanks around the
// number are ignored.
std::optional<qint32> ParseIniInteger(QStringView text);
// A finite single-precision number with a decimal point; blanks around it are ignored.
std::optional<float> ParseIniSingle(QStringView text);
// Default texts of Boolean items: "0" is false, any other number is true, and
// "True"/"False" in any case.
std::optional<bool> ParseIniBooleanText(QStringView text);

// Conversions between the kinds, as the typed accessors apply them. Empty converts to
// 0, false and the empty text; a text that is no number converts to 0.
QString ValueToString(const TOptionValue &value);
qint32 ValueToInteger(const TOptionValue &value);
double ValueToDouble(const TOptionValue &value);
bool ValueToBoolean(const TOptionValue &value);
inline bool ValueIsEmpty(const TOptionValue &value)
{
    return std::holds_alternative<std::monostate>(value);
}

} // namespace tavrio
