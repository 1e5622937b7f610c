/*
 * Builds one UTF-8 line and appends it to the error file, trying the current folder first and
 * AppFolder second, and gives up silently if neither opens.
 */
#include "settings/options_error_log.h"

#include <mutex>

#include <QDir>
#include <QFile>

#include "common/date_time.h"
#include "common/globals.h"

namespace tavrio {

namespace {

std::mutex g_errorLogMutex;

bool OpenForAppend(QFile &file, const QString &folder)
{
    if (folder.isEmpty())
        return false;
    file.setFileName(folder + u'/' + QString::fromUtf16(kOptionsErrorLogName));
    return file.open(QIODevice::WriteOnly | QIODevice::Append);
}

} // namespace

void WriteOptionsError(const QString &place, const QString &message)
{
    QString line = FormatDateTime(u"yyyy/mm/dd hh:nn:ss-", SystemNow()) + place;
    if (!message.isEmpty())
        line += u':' + message;
    line += QStringLiteral("\r\n");
    const QByteArray bytes = line.toUtf8();

    // Held until the file is closed, since file is destroyed before lock, so lines from several
    // threads do not mix.
    std::lock_guard lock(g_errorLogMutex);
    QFile file;
    if (!OpenForAppend(file, QDir::currentPath()) && !OpenForAppend(file, AppFolder))
        return;
    file.write(bytes);
}

} // namespace tavrio
