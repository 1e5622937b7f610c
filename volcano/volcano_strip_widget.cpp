/*
 * Lays out, paints and hit-tests a row of thumbnails held in one vector, where a box's Index is
 * its place. SetBoxes rebuilds that vector and drops the selection, so Select has to come after
 * it. A left click emits boxClicked and leaves the selection alone until Select is called.
 */
#include "volcano/volcano_strip_widget.h"

#include <QMouseEvent>
#include <QPainter>

namespace tavrio {

TVolcanoStripWidget::TVolcanoStripWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ImageBoxStrip"));
    setFixedHeight(kStripHeight);
    setFixedWidth(0);
}

void TVolcanoStripWidget::SetBoxes(
    const std::vector<QImage> &pictures, const std::vector<int> &imageIndexes)
{
    m_boxes.clear();
    m_selected = -1;
    m_boxes.reserve(pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        TImageBox box;
        box.Index = static_cast<int>(i);
        // A picture without an entry in imageIndexes falls back to 0.
        box.ImageIndex = i < imageIndexes.size() ? imageIndexes[i] : 0;
        // Box 2 starts at 2 * 70 + 4 = 144 and covers x 144 to 209.
        box.Box = QRect(box.Index * kBoxPitch + kMarginLeft, kMarginTop, kBoxWidth, kBoxHeight);
        // Fitted inside the frame with a pixel to spare at the sides.
        if (!pictures[i].isNull())
            box.Image = pictures[i].scaled(QSize(kBoxWidth - 2, kBoxHeight - 2),
                Qt::KeepAspectRatio, Qt::SmoothTransformation);
        m_boxes.push_back(std::move(box));
    }
    setFixedWidth(static_cast<int>(m_boxes.size()) * kBoxPitch);
    update();
}

void TVolcanoStripWidget::Clear()
{
    m_boxes.clear();
    m_selected = -1;
    setFixedWidth(0);
    update();
}

void TVolcanoStripWidget::Select(int box)
{
    for (TImageBox &b : m_boxes)
        b.Selected = b.Index == box;
    // A number outside the strip has cleared every flag above and is stored as -1.
    m_selected = box >= 0 && box < Count() ? box : -1;
    update();
}

const TImageBox *TVolcanoStripWidget::Box(int box) const
{
    if (box < 0 || box >= Count())
        return nullptr;
    return &m_boxes[static_cast<size_t>(box)];
}

int TVolcanoStripWidget::BoxAt(QPoint pos) const
{
    for (const TImageBox &b : m_boxes)
        if (b.Box.contains(pos))
            return b.Index;
    // The 4-pixel gaps between frames belong to no box.
    return -1;
}

QSize TVolcanoStripWidget::sizeHint() const
{
    return QSize(Count() * kBoxPitch, kStripHeight);
}

void TVolcanoStripWidget::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QRect dirty = event->rect();
    for (const TImageBox &b : m_boxes) {
        // Widened by a pixel because the 2-pixel selected pen also paints just outside the frame.
        if (!b.Box.adjusted(-1, -1, 1, 1).intersects(dirty))
            continue;
        p.fillRect(b.Box, Qt::white);
        if (!b.Image.isNull()) {
            const QPoint at(b.Box.x() + (b.Box.width() - b.Image.width()) / 2,
                b.Box.y() + (b.Box.height() - b.Image.height()) / 2);
            p.drawImage(at, b.Image);
        }
        p.setPen(
            QPen(QColor::fromRgba(b.Selected ? kSelectedColor : kFrameColor), b.Selected ? 2 : 1));
        p.setBrush(Qt::NoBrush);
        // A 1-pixel outline covers one pixel more than the rectangle's size, hence the -1.
        p.drawRect(b.Box.adjusted(0, 0, -1, -1));
    }
}

void TVolcanoStripWidget::mousePressEvent(QMouseEvent *event)
{
    const int box = BoxAt(event->position().toPoint());
    if (box >= 0 && event->button() == Qt::LeftButton)
        Q_EMIT boxClicked(box);
    QWidget::mousePressEvent(event);
}

} // namespace tavrio
