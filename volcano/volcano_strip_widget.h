#pragma once

#include <vector>

#include <QImage>
#include <QRect>
#include <QWidget>

namespace tavrio {

// One thumbnail box of the strip.
struct TImageBox {
    bool Selected = false;
    int ImageIndex = 0; // list index of its picture (0 = newest)
    QRect Box; // the frame, in strip coordinates
    QImage Image; // the thumbnail, fitted inside the frame
    int Index = 0; // position in the strip, 0 = left
};
using PImageBox = TImageBox *;

// The strip of thumbnails under the viewer: one 66-pixel box per picture, 70 pixels
// apart, oldest at the left. White boxes with a grey frame; the selected one has a red
// frame. A click on a box reports it. Sits in a scroll area without scroll bars.
class TVolcanoStripWidget final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVolcanoStripWidget)

public:
    static constexpr int kBoxPitch = 70;
    static constexpr int kBoxWidth = 66;
    static constexpr int kMarginLeft = 4;
    static constexpr int kMarginTop = 4;
    static constexpr int kMarginBottom = 4;
    static constexpr int kBoxHeight = 50;
    static constexpr int kStripHeight = kMarginTop + kBoxHeight + kMarginBottom;
    static constexpr QRgb kFrameColor = 0xFF808080;
    static constexpr QRgb kSelectedColor = 0xFFFF0000;

    explicit TVolcanoStripWidget(QWidget *parent = nullptr);

    // One box per picture, left to right; `imageIndexes` gives each box's list index.
    void SetBoxes(const std::vector<QImage> &pictures, const std::vector<int> &imageIndexes);
    void Clear();
    // Selects one box (the others lose their selection); -1 selects none.
    void Select(int box);
    int SelectedBox() const { return m_selected; }
    int Count() const { return static_cast<int>(m_boxes.size()); }
    const TImageBox *Box(int box) const;
    // The box under a point of the strip, -1 for none.
    int BoxAt(QPoint pos) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void boxClicked(int box);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::vector<TImageBox> m_boxes;
    int m_selected = -1;
};

} // namespace tavrio
