#pragma once

#include <QImage>
#include <QWidget>

#include "jma/jma_details.h"

namespace tavrio {

// The details page's map image: the picture fitted into the box keeping its
// proportions (the no-image picture centred unscaled), and the overlay box with the
// origin time and place at the top-left. UI thread.
class TJmaMapImage final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TJmaMapImage)

public:
    explicit TJmaMapImage(QWidget *parent = nullptr);

    void SetBitmap(const QImage &bitmap, bool centredUnscaled);
    void Clear();
    const QImage &Bitmap() const { return m_bitmap; }
    void SetOverlay(const TJmaOverlayText &overlay);
    const TJmaOverlayText &Overlay() const { return m_overlay; }
    // The overlay box: (4, 4) and 108 x 44, times the display scale.
    void SetOverlayScale(double scale) { m_scale = scale; }
    QRectF OverlayRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_bitmap;
    bool m_centred = false;
    TJmaOverlayText m_overlay;
    double m_scale = 1.0;
};

} // namespace tavrio
