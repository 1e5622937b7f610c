#pragma once

#include <QImage>
#include <QString>

#include "common/date_time.h"

namespace tavrio {

enum TScreenShotFlag { ssNormal, ssFullScreen, ssMapOnly };

// folder + "/ScreenShot_" + yyyymmddhhnnss + ".png".
QString ScreenShotFileName(const QString &picturesFolder, TDateTime now);

// The window picture: the title bar on top of the page area, both unscaled and opaque.
// A null image when either part is missing.
QImage ComposeFormShot(const QImage &titleBar, const QImage &page);
// The map picture with the info panel drawn at its top-left, scaled to half the map's
// width and kept in proportion. A null image when the map is missing.
QImage ComposeMapShot(const QImage &map, const QImage &infoPanel);

// Saves the picture as PNG, creating the folder when missing. A null picture or a failed
// write leaves no file, logs "TMainForm.SpeedButton18Click(ScreenShot)" and gives false.
bool SaveScreenShot(const QImage &picture, const QString &fileName);

} // namespace tavrio
