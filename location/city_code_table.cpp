/*
 * Turns a geocoder's reply into address text, using a code table read once at construction. The
 * constructor fills a map from code to names, Find looks a code up, and AddressFromGeocoderReply
 * puts the names it finds in front of the rest of the reply.
 */
#include "location/city_code_table.h"

#include <stdexcept>

#include <QFile>
#include <QStringList>

#include "common/http_client.h"
#include "common/log.h"

namespace tavrio {

namespace {

bool IsMunicipalityCode(QStringView text)
{
    if (text.size() != 5)
        return false;
    // Compared with ASCII digits on purpose: QChar::isDigit would also accept full-width ones.
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

TCityCodeTable::TCityCodeTable(const QString &file)
{
    try {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + file.toStdString());
        QByteArray bytes = f.readAll();
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        for (const QString &line : SplitLines(QString::fromUtf8(bytes))) {
            if (line.isEmpty())
                continue;
            const QStringList fields = line.split(u',');
            // One bad line ends the reading, since the exception leaves the loop. A code that
            // occurs twice keeps the names of its later line.
            if (fields.size() != 3 || !IsMunicipalityCode(fields[0]) || fields[1].isEmpty()
                || fields[2].isEmpty())
                throw std::runtime_error("bad line: " + line.toStdString());
            m_names[fields[0]] = TNames{fields[1], fields[2]};
        }
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TCityCodeTable.Load"), QString::fromUtf8(e.what()));
    }
}

std::optional<TCityCodeTable::TNames> TCityCodeTable::Find(const QString &code) const
{
    const auto it = m_names.find(code);
    if (it == m_names.end())
        return std::nullopt;
    return it->second;
}

QString AddressFromGeocoderReply(const QString &reply, const TCityCodeTable *codes)
{
    const qsizetype blank = reply.indexOf(u' ');
    // Without a blank the whole reply is the first word, so a bare "13104" gives just "東京都新宿区"
    // when the table knows it.
    const QString first = blank < 0 ? reply : reply.left(blank);
    QString rest = blank < 0 ? QString() : reply.mid(blank + 1);
    rest.remove(QStringLiteral("日本、"));
    if (codes && IsMunicipalityCode(first)) {
        if (const auto names = codes->Find(first))
            return names->Prefecture + names->Municipality + rest;
    }
    return rest;
}

} // namespace tavrio
