/*
 * Names, assembles and saves screenshots. A picture from ComposeFormShot or ComposeMapShot and a
 * path from ScreenShotFileName are what SaveScreenShot takes. A missing title bar, page or map
 * travels on as a null image, which the composers don't log and SaveScreenShot reports.
 */
#include "app/screenshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>

#include "common/log.h"

namespace tavrio {

QString ScreenShotFileName(const QString &picturesFolder, TDateTime now)
{
    // The stamp stops at whole seconds, so two shots in the same second share a name and the later
    // one replaces the earlier when saved.
    return picturesFolder + QStringLiteral("/ScreenShot_") + FormatDateTime(u"yyyymmddhhnnss", now)
        + QStringLiteral(".png");
}

QImage ComposeFormShot(const QImage &titleBar, const QImage &page)
{
    if (titleBar.isNull() || page.isNull())
        return {};
    // Both parts come from the same window, so they share one device pixel ratio; the
    // picture keeps it and stays sharp on scaled displays.
    QImage shot(titleBar.width(), titleBar.height() + page.height(), QImage::Format_RGB32);
    shot.fill(Qt::white);
    QPainter painter(&shot);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, titleBar);
    painter.drawImage(0, titleBar.height(), page);
    painter.end();
    shot.setDevicePixelRatio(titleBar.devicePixelRatio());
    return shot;
}

QImage ComposeMapShot(const QImage &map, const QImage &infoPanel)
{
    if (map.isNull())
        return {};
    // The ratio is set to 1 so that the coordinates below count the map's own pixels; the caller's
    // image isn't touched, as QImage copies on write.
    QImage shot = map.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    shot.setDevicePixelRatio(1.0);
    if (!infoPanel.isNull() && infoPanel.width() > 0) {
        // A map 640 pixels wide and a 400 x 50 panel give a factor of 0.8 and a target of 320 x
        // 40.
        const double factor = (shot.width() / 2.0) / infoPanel.width();
        const QRectF target(0, 0, shot.width() / 2.0, infoPanel.height() * factor);
        QPainter painter(&shot);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QImage panel = infoPanel;
        panel.setDevicePixelRatio(1.0);
        painter.drawImage(target, panel);
    }
    // Put back only after the painter is gone, as a painter takes its scale from the image's
    // ratio.
    shot.setDevicePixelRatio(map.devicePixelRatio());
    return shot;
}

bool SaveScreenShot(const QImage &picture, const QString &fileName)
{
    const QString location = QStringLiteral("TMainForm.SpeedButton18Click(ScreenShot)");
    if (picture.isNull()) {
        AddErrorLog(location, QStringLiteral("no picture"));
        return false;
    }
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QDir().mkpath(folder)) {
        AddErrorLog(location, QStringLiteral("cannot create ") + folder);
        return false;
    }
    // Written to a temporary file and renamed, so a failure never leaves half a picture.
    QSaveFile file(fileName);
    // The chain stops at the first failure, and without commit() the temporary file is dropped and
    // an existing picture of that name stays as it was.
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit()) {
        AddErrorLog(location, QStringLiteral("cannot write ") + fileName);
        return false;
    }
    return true;
}

} // namespace tavrio
