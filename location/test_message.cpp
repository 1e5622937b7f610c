/*
 * Builds the texts of a push test by filling marks in templates, and formats the answer for the
 * history.
 */
#include "location/test_message.h"

namespace tavrio {

QString ReplaceFirstMark(const QString &text, const QString &mark, const QString &value)
{
    const qsizetype at = text.indexOf(mark, 0, Qt::CaseInsensitive);
    // indexOf finds an empty mark at 0, so without this test the value would be inserted in front
    // of the text.
    if (mark.isEmpty() || at < 0)
        return text;
    QString result = text;
    result.replace(at, mark.size(), value);
    return result;
}

QString TestMessageTitle(const QString &titleTemplate, TDateTime now)
{
    return ReplaceFirstMark(
        titleTemplate, QStringLiteral("%Time%"), FormatDateTime(u"yyyy-mm-dd hh:nn:ss", now));
}

QString TestMessageBody(const QString &bodyTemplate)
{
    // Each step searches the result of the one before; a mark the template lacks is simply
    // skipped.
    QString body = ReplaceFirstMark(
        bodyTemplate, QStringLiteral("%Epicenter%"), QStringLiteral("千葉県北西部"));
    body = ReplaceFirstMark(body, QStringLiteral("%Magnitude%"), QStringLiteral("5.6"));
    return ReplaceFirstMark(body, QStringLiteral("%Depth%"), QStringLiteral("10km"));
}

QString TestMessageHistory(const QString &answer, int statusCode)
{
    return QStringLiteral("---- ") + QString::number(statusCode) + QStringLiteral(" ----\n")
        + answer + QStringLiteral("\n");
}

} // namespace tavrio
