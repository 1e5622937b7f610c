#pragma once

#include <memory>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QString>

#include "common/date_time.h"

namespace tavrio {

// The five regions of the camera list, in the order of their buttons.
inline constexpr int kVolCamRegionCount = 5;
// "北海道", "東北地方", "関東中部", "伊豆諸島", "九州地方"; empty for a bad number.
QString VolCamRegionName(int regionNo);

// Pictures below this size are the site's error pages, not pictures.
inline constexpr qsizetype kMinPictureBytes = 300;

// One picture of a camera.
struct TImageRec {
    QString URL; // full address
    QByteArray Stream; // the downloaded bytes; empty until downloaded or when it failed
    QImage
        Bitmap; // decoded from Stream on the worker that downloaded it; null when it did not decode
    QImage Corrected; // the level-corrected copy, made on first use
    TDateTime DateTime = 0.0; // from the file name (yyyymmddhhnnss); 0 when it has none
    int Index = 0; // position in the camera's picture list, 0 = the newest
};
using PImageRec = TImageRec *;

// One camera of the list.
struct TVolCam {
    QString URL; // the camera's page: the main address + "?VC=" + VolNo
    QString Name;
    int RegionNo = 0; // 0..4
    int VolNo = 0;
    std::unique_ptr<TImageRec> Thumbnail; // the newest picture; none until fetched
    std::vector<TImageRec> ImageList; // the pictures of the open camera
    QString VolInfoURL; // tail of the volcano information link, empty when none

    TVolCam() = default;
    TVolCam(TVolCam &&) = default;
    TVolCam &operator=(TVolCam &&) = default;
    // A copy without the pictures: what a worker needs to fetch the camera's pages.
    TVolCam Header() const;
};
using PVolCam = TVolCam *;

} // namespace tavrio
