/*
 * Turns outside text into a path inside one folder and writes bytes or pictures to it. A name is
 * cleaned, joined to the folder and the result compared with that folder; a refusal comes back as
 * an empty path, which the byte writer reports as an error. Pictures are encoded in memory first
 * and then take the same write route as raw bytes.
 */
#include "volcano/volcano_files.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace tavrio {

namespace {

constexpr qsizetype kMaxNameLength = 120;

bool IsRefused(QChar c)
{
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    return c.unicode() < 0x20 || c.unicode() == 0x7F || refused.contains(c)
        || c.category() == QChar::Other_Format || c.category() == QChar::Separator_Line
        || c.category() == QChar::Separator_Paragraph;
}

bool IsTrimmed(QChar c)
{
    return c.isSpace() || c == u'.';
}

} // namespace

QString SafeFileName(const QString &name)
{
    QString clean;
    clean.reserve(name.size());
    // One character replaces one character, before the trimming: "a/b" becomes "a_b", and a
    // leading tab becomes a '_' that stays.
    for (const QChar c : name)
        clean += IsRefused(c) ? QChar(u'_') : c;
    qsizetype from = 0;
    while (from < clean.size() && IsTrimmed(clean.at(from)))
        ++from;
    qsizetype to = clean.size();
    while (to > from && IsTrimmed(clean.at(to - 1)))
        --to;
    clean = clean.mid(from, to - from);
    if (clean.size() > kMaxNameLength) {
        // Keep the extension: the type of the file is in it.
        const qsizetype dot = clean.lastIndexOf(u'.');
        // The extension counts its dot and may have at most 8 characters. A 130-character name
        // ending in ".png" keeps its first 116 characters plus ".png"; a longer tail is cut like
        // the rest.
        const QString ext = dot > 0 && clean.size() - dot <= 8 ? clean.mid(dot) : QString();
        clean = clean.left(kMaxNameLength - ext.size()) + ext;
    }
    return clean.isEmpty() ? QStringLiteral("_") : clean;
}

QString PathInFolder(const QString &folder, const QString &fileName)
{
    if (folder.isEmpty())
        return {};
    const QString path = QDir(folder).filePath(SafeFileName(fileName));
    const QString parent = QFileInfo(path).absolutePath();
    // Both sides are made absolute and cleaned, so a relative folder or one with a trailing slash
    // still compares equal.
    if (QDir::cleanPath(parent) != QDir::cleanPath(QDir(folder).absolutePath()))
        return {};
    return path;
}

QString VolcanoPicturePath(const QString &folder, const QString &cameraName, TDateTime time)
{
    return PathInFolder(folder,
        cameraName + u'_' + FormatDateTime(u"yyyymmdd-hhnnss", time) + QStringLiteral(".png"));
}

bool SaveBytesFile(const QByteArray &bytes, const QString &path, QString &error)
{
    if (path.isEmpty()) {
        error = QStringLiteral("No file name to save to.");
        return false;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("Cannot create the folder \"%1\".").arg(folder);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        error = QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    // Buffered write errors can show up only here, so success is not reported before the commit.
    if (!file.commit()) {
        error = QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool SaveImageFile(const QImage &image, const QString &path, QString &error)
{
    if (image.isNull()) {
        error = QStringLiteral("There is no picture to save.");
        return false;
    }
    // Encoding into memory means a failed encoding touches neither the folder nor an earlier file.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        error = QStringLiteral("The picture could not be encoded as PNG.");
        return false;
    }
    return SaveBytesFile(png, path, error);
}

} // namespace tavrio
