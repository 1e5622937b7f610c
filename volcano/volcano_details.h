#pragma once

#include <vector>

#include <QImage>
#include <QString>

#include "volcano/volcano_fetcher.h"
#include "volcano/volcano_records.h"

namespace tavrio {

// The pictures of the open camera as the details page shows them, without widgets:
// which pictures are kept, their numbering, the texts of the position and time labels,
// the picture to show for each, stepping and playback positions. Positions are list
// indexes: 0 is the newest picture (the right end of the strip). UI thread.
class TVolCamDetails final {
public:
    // Takes a fetched camera over. Pictures without data, under 300 bytes (the site's
    // error pages) or that do not decode are left out, each undecodable one logged; the
    // rest are numbered 0..n-1 again, so the labels count only what is shown.
    void Take(TVolCamDetailsResult &result);
    void Clear();

    const TVolCam &Camera() const { return m_camera; }
    int Count() const { return static_cast<int>(m_pictures.size()); }
    bool Empty() const { return m_pictures.empty(); }
    // Null for a bad index.
    TImageRec *Picture(int index);
    const TImageRec *Picture(int index) const;
    // How many pictures were left out at the last Take, and why.
    int DroppedSmall() const { return m_droppedSmall; }
    int DroppedUndecodable() const { return m_droppedUndecodable; }

    // "3/20": the index + 1 over the count.
    QString PositionText(int index) const;
    // "[hh:nn:ss]" of the picture's time.
    QString TimeText(int index) const;
    // The time of the newest picture, 0 when there is none.
    TDateTime LastDetailsDateTime() const;

    // The picture to show at an index: the level-corrected copy when `autoLevel` is on
    // (made once and kept), else the plain one. Null when the picture is too narrow
    // (99 pixels or less) or not wider than high: the page shows its no-image picture.
    QImage PictureToShow(int index, bool autoLevel, int minRange);
    static bool IsShowable(const QImage &picture);
    // The level-corrected copy of any picture (made once and kept); null for a bad index.
    QImage CorrectedPicture(int index, int minRange);

    // Strip boxes run from the oldest (box 0, left) to the newest (right).
    int BoxOfIndex(int index) const { return Count() - 1 - index; }
    int IndexOfBox(int box) const { return Count() - 1 - box; }

private:
    TVolCam m_camera;
    std::vector<TImageRec> m_pictures;
    int m_droppedSmall = 0;
    int m_droppedUndecodable = 0;
};

} // namespace tavrio
