/*
 * Builds log text from warning records, appends it to a file per report below AppFolder, and saves
 * pictures there. Each writer first makes sure its folder exists, then forms a file name from a
 * cleaned id or name, then writes. The helpers hand a failure up as text, and the public function
 * decides whether it is logged or thrown. No file stays open between calls, so each entry is an
 * open, append and close of its own.
 */
#include "monitor/eew_records.h"

#include <stdexcept>

#include <QDir>
#include <QFile>

#include "common/globals.h"
#include "common/log.h"
#include "common/number_format.h"

namespace tavrio {

namespace {

// Appends UTF-8 text without a byte-order mark; never truncates.
bool AppendText(const QString &path, const QString &text, QString *error)
{
    QFile file(path);
    // Without the Text flag the "\r\n" built by the callers reaches the file unchanged; on Windows
    // the flag would make it "\r\r\n".
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *error = file.errorString();
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    // The size compared is that of the encoded bytes, not of the text: a name of 3 Japanese
    // characters takes 9 bytes. A short write counts as a failure.
    if (file.write(bytes) != bytes.size()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// Report ids come from the feed: keep them to one plain file name inside the folder.
QString SafeFilePart(const QString &id)
{
    QString out;
    out.reserve(id.size());
    for (const QChar c : id)
        out += (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20) ? QChar(u'_') : c;
    // Both names pass the loop unchanged, yet they mean folders, not files.
    if (out == QStringLiteral(".") || out == QStringLiteral(".."))
        out = QStringLiteral("_");
    return out;
}

bool EnsureFolder(const QString &folder, QString *error)
{
    if (QDir(folder).exists() || QDir().mkpath(folder))
        return true;
    *error = QStringLiteral("cannot create folder ") + folder;
    return false;
}

} // namespace

QString EEWLogFolder()
{
    return AppFolder + QStringLiteral("/EEW_Log");
}

QString EEWLogEntry(const TEEWRec &rec)
{
    return QStringLiteral("----\r\n") + EEWRecToText(rec) + QStringLiteral("\r\n");
}

void AddToEEWLog(const TEEWRec &rec)
{
    if (rec.ReportID.isEmpty() || rec.ReportNo <= 0)
        return;
    QString error;
    const QString folder = EEWLogFolder();
    // The || stops at the first failure, so nothing is appended without a folder and `error` holds
    // the message of the step that failed.
    if (!EnsureFolder(folder, &error)
        || !AppendText(folder + u'/' + SafeFilePart(rec.ReportID) + QStringLiteral(".log"),
            EEWLogEntry(rec), &error))
        AddErrorLog(QStringLiteral("TKyoshinLayer.AddToEEWLog"), error);
}

QString EEWDebugLine(const TEEWRec &rec)
{
    const QString isNew = rec.IsNewReport ? QStringLiteral("1") : QStringLiteral("0");
    // The new-report flag is written twice, after its label and again after the report number.
    return QStringLiteral("IsNewReport:") + isNew + u','
        + FormatDateTime(u"yyyy-mm-dd hh:nn:ss-", rec.ReportTime) + u','
        + QString::number(rec.ReportNo) + u',' + isNew + u',' + rec.EpicenterName + u','
        + QString::number(rec.EpicenterXY.X) + u'-' + QString::number(rec.EpicenterXY.Y)
        + QStringLiteral(",PWR:") + FormatFixed(rec.PWaveRadius, 7, 3) + QStringLiteral(",SWR:")
        + FormatFixed(rec.SWaveRadius, 7, 3) + QStringLiteral(",PWRM:")
        + FormatFixed(rec.PWaveRadiusInMap, 7, 1) + QStringLiteral(",SWRM:")
        + FormatFixed(rec.SWaveRadiusInMap, 7, 1) + QStringLiteral("\r\n");
}

void AppendEEWDebugLine(const TEEWRec &rec)
{
    QString error;
    const QString folder = EEWLogFolder();
    // Unlike AddToEEWLog, an empty id is not skipped here: its lines go to "Debug_EEW_.log".
    if (!EnsureFolder(folder, &error)
        || !AppendText(folder + QStringLiteral("/Debug_EEW_") + SafeFilePart(rec.ReportID)
                + QStringLiteral(".log"),
            EEWDebugLine(rec), &error))
        throw std::runtime_error(error.toStdString());
}

bool SaveEEWScreenshot(const QImage &picture, const QString &name)
{
    if (picture.isNull())
        return false;
    const QString folder = AppFolder + QStringLiteral("/Pictures");
    QString error;
    if (!EnsureFolder(folder, &error)) {
        AddErrorLog(QStringLiteral("TKyoshinLayer.SaveEEWScreenshot"), error);
        return false;
    }
    const QString path
        = folder + QStringLiteral("/EEW_") + SafeFilePart(name) + QStringLiteral(".png");
    // The result is ignored because having no older file is normal; the save below decides
    // success.
    QFile::remove(path);
    if (picture.save(path, "PNG"))
        return true;
    AddErrorLog(
        QStringLiteral("TKyoshinLayer.SaveEEWScreenshot"), QStringLiteral("cannot write ") + path);
    return false;
}

QString ReplaceFirstNoCase(const QString &text, const QString &placeholder, const QString &value)
{
    const qsizetype at = text.indexOf(placeholder, 0, Qt::CaseInsensitive);
    if (at < 0)
        return text;
    QString out = text;
    // The match may differ in case but not in length, so the placeholder's size fits: "%t%" in "at
    // %T% now" is found at 3, and 3 characters give way to the value. The inserted value is not
    // searched again.
    out.replace(at, placeholder.size(), value);
    return out;
}

} // namespace tavrio
