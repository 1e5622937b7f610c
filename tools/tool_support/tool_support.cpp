/*
 * Reads CSV files into records, turns field text into numbers and writes finished bytes out.
 * ReadCsv gets a file's bytes from ReadAll, cuts them at line feeds and passes each non-empty line
 * to SplitCsvLine. Failures to open, parse or write in full leave as a ToolError whose message
 * names the path, the line or the value.
 */
#include "tool_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tavrio::tools {

QStringList SplitCsvLine(const QString &line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // Inside quotes a comma is plain text and a doubled quote stands for one, so "a,""b""",c
        // gives the two fields a,"b" and c.
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < line.size() && line.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // A quoted field has to close on its own line: ReadCsv cuts at line feeds first, so a line
    // break inside quotes ends up here.
    if (quoted)
        throw ToolError("unterminated quote in: " + line.toStdString());
    fields << field;
    return fields;
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ToolError("cannot read " + path.toStdString() + ": " + f.errorString().toStdString());
    return f.readAll();
}

void WriteAll(const QString &path, const QByteArray &bytes)
{
    // The result of mkpath is not looked at; if the folder is missing, the open below fails and
    // reports it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw ToolError(
            "cannot write " + path.toStdString() + ": " + f.errorString().toStdString());
}

std::vector<QStringList> ReadCsv(const QString &path, bool hasHeader)
{
    QByteArray bytes = ReadAll(path);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    std::vector<QStringList> records;
    for (qsizetype i = hasHeader ? 1 : 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!line.isEmpty())
            records.push_back(SplitCsvLine(line));
    }
    return records;
}

QByteArray CrLfText(const QStringList &lines, bool bom)
{
    QByteArray out;
    if (bom)
        out += "\xEF\xBB\xBF";
    for (const QString &line : lines) {
        out += line.toUtf8();
        out += "\r\n";
    }
    return out;
}

int ToInt(const QString &text, const QString &what)
{
    // toInt returns 0 for bad text as well, so only ok tells a real 0 from a failure.
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok)
        throw ToolError(QStringLiteral("%1: not an integer: '%2'").arg(what, text).toStdString());
    return v;
}

double ToDouble(const QString &text, const QString &what)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok)
        throw ToolError(QStringLiteral("%1: not a number: '%2'").arg(what, text).toStdString());
    return v;
}

} // namespace tavrio::tools
