#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include "common/date_time.h"

// The files the camera browser writes into the pictures folder. Names come from outside
// text (camera names from the site, names the user types), so they are cleaned to one
// plain file name that stays inside the folder.
namespace tavrio {

// One file name: path separators, characters Windows refuses and control characters
// become '_', leading and trailing blanks and dots go, at most 120 characters; "_" when
// nothing is left.
QString SafeFileName(const QString &name);

// folder + "/" + the cleaned `fileName`, or empty when the result would not lie directly
// inside `folder`.
QString PathInFolder(const QString &folder, const QString &fileName);

// "<camera name>_yyyymmdd-hhnnss.png" in the folder.
QString VolcanoPicturePath(const QString &folder, const QString &cameraName, TDateTime time);

// Writes through a temporary file in the same folder and renames it into place, so the
// name only ever holds a whole file. Creates the folder. On failure returns false with a
// sentence for the user in `error`; an earlier file of the name stays as it was.
bool SaveImageFile(const QImage &image, const QString &path, QString &error);
bool SaveBytesFile(const QByteArray &bytes, const QString &path, QString &error);

} // namespace tavrio
