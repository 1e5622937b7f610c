#pragma once

#include <optional>

#include <QJsonValue>
#include <QString>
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

} // namespace tavrio
