#include "jma/jma_json.h"

#include <QJsonArray>
#include <QJsonObject>

#include "common/number_format.h"

namespace tavrio {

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
        const double number = value->toDouble();
        const qint64 whole = static_cast<qint64>(number);
        if (static_cast<double>(whole) == number && number > -1e15 && number < 1e15)
            return QString::number(whole);
        return ShortestDecimal(number);
    }
    case QJsonValue::Bool:
        return value->toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return std::nullopt;
    }
}

} // namespace tavrio
