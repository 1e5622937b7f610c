/*
 * Fetches built-in resources by name, as raw bytes, decoded lines or an image. The line reader
 * works on the result of the byte reader, so a resource that cannot be opened comes out as an
 * empty list.
 */
#include "resource_reader.h"

#include <QFile>

namespace tavrio::test {

QByteArray ResourceBytes(const QString &name)
{
    QFile f(QStringLiteral(":/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QStringList ResourceLines(const QString &name, bool *hadBom, bool *bareLf)
{
    QByteArray bytes = ResourceBytes(name);
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    if (bom)
        bytes.remove(0, 3);
    if (hadBom)
        *hadBom = bom;
    if (bareLf) {
        *bareLf = false;
        for (qsizetype i = 0; i < bytes.size(); ++i)
            if (bytes.at(i) == '\n' && (i == 0 || bytes.at(i - 1) != '\r'))
                *bareLf = true;
    }
    QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    // Text ending in CR LF leaves one empty piece: "a\r\nb\r\n" splits into "a", "b" and "".
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QImage ResourceImage(const QString &name)
{
    return QImage(QStringLiteral(":/") + name);
}

} // namespace tavrio::test
