#pragma once

#include <optional>

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QStringView>

// Dotted-path look-ups into JMA's JSON documents ("Body.Comments.VarComment.Text",
// "int[0].code"). Pure; any thread.
namespace tavrio {

// The value at the path, or std::nullopt when any step is missing, is of the wrong
// kind, or the path is malformed. An empty path gives the value itself.
std::optional<QJsonValue> JsonPath(const QJsonValue &root, QStringView path);

// The value at the path as text: strings as they are, numbers in their shortest decimal
// form, booleans as "true"/"false"; std::nullopt when missing, null, or an object/array.
// JMA writes the same key as a string in one document and a number in another ("ser"),
// so readers must not care which.
std::optional<QString> JsonText(const QJsonValue &root, QStringView path);

// How reading a number from a document's text ended. A number that does not fit the type it
// goes into (or is NaN or infinite) is a malformed value: callers leave the field empty and
// say so in their log line, and never convert it.
enum class TNumberRead { Missing, NotANumber, OutOfRange, Ok };

struct TReadDouble {
    TNumberRead State = TNumberRead::Missing;
    double Value = 0.0; // 0 unless Ok
};
struct TReadInt {
    TNumberRead State = TNumberRead::Missing;
    int Value = 0; // 0 unless Ok
};

// Decimal text ("4.5", "-0.3", also the exponent form "1e+300" JsonText gives for large
// JSON numbers) as a finite value in [lo, hi]. Empty text is Missing.
TReadDouble ReadDecimal(QStringView text, double lo, double hi);
// The same within the range of float, the type of the records' decimal fields.
TReadDouble ReadFloat(QStringView text);
// Integer text ("13", "+390", "-10000") within the range of int. A number written any other
// way ("1.5") is NotANumber unless it lies outside int's range anyway (then OutOfRange).
TReadInt ReadInteger(QStringView text);

// Problems found in one document, for one log line: the first ten joined by "; ", then how
// many more there were.
QString JoinProblems(const QStringList &problems);

} // namespace tavrio
