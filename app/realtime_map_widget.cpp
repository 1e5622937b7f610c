/*
 * Builds the realtime map view and paints its layers. The constructor makes one paint box for the
 * map and lays the info panel, the intensity list and the colour scale over it as its children, so
 * a repaint of the map runs through the overlays as well. The paint events therefore work only on
 * the exposed rectangles and keep their drawing on the calling thread. Pictures come in through
 * each paint box's buffer, which paints nothing until it is marked ready, while the list's
 * contents come in through ShowShindoPanel. Everything here belongs to the UI thread.
 */
#include "app/realtime_map_widget.h"

#include <algorithm>
#include <cmath>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "common/image_lists.h"
#include "monitor/intensity_renderer.h"

namespace tavrio {

TBufferPaintBox::TBufferPaintBox(QWidget *parent)
    : QWidget(parent)
{
    // Qt has to go on painting what lies beneath first, as paintEvent may draw nothing or draw
    // translucent pixels.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TBufferPaintBox::paintEvent(QPaintEvent *event)
{
    if (!m_ready || m_buffer.isNull())
        return;
    QPainter painter(this);
    const qreal dpr = devicePixelRatioF();
    // At a fractional ratio an exposed rectangle has no whole source pixels: at 1.5, x = 1 would
    // start at pixel 1.5. The whole buffer is then drawn smoothed over the box.
    if (dpr != std::floor(dpr)) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, width(), height()), m_buffer);
        return;
    }
    // Each exposed rectangle is copied plainly from a picture of the box's device pixels:
    // the map's own buffer, or a picture of another size (the colour scale) stretched once
    // to them. The box repaints with every map row under it, and drawing with smoothing
    // takes QPainter's span path, which hands the rows to its thread pool and waits for
    // it. The stretch stores exactly the pixels it would blend, so the screen is the same.
    const int scale = static_cast<int>(dpr);
    // From here on source coordinates are logical ones times scale: at ratio 2 the rectangle (10,
    // 5, 20 x 8) is read from (20, 10, 40 x 16).
    const QSize deviceSize = size() * scale;
    const bool oneToOne
        = qFuzzyCompare(m_buffer.devicePixelRatio(), 1.0) && m_buffer.size() == deviceSize;
    // cacheKey changes when the buffer is altered, so new contents of the same size are stretched
    // again, while a mere repaint reuses the stored picture.
    if (!oneToOne
        && (m_stretched.size() != deviceSize || m_stretchedKey != m_buffer.cacheKey())) {
        m_stretched = QImage(deviceSize, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised memory, so it is cleared before anything is drawn into
        // it.
        m_stretched.fill(Qt::transparent);
        QPainter stretch(&m_stretched);
        stretch.setCompositionMode(QPainter::CompositionMode_Source);
        stretch.setRenderHint(QPainter::SmoothPixmapTransform);
        stretch.drawImage(QRectF(QPointF(0, 0), deviceSize), m_buffer);
        m_stretchedKey = m_buffer.cacheKey();
    }
    const QImage &picture = oneToOne ? m_buffer : m_stretched;
    for (const QRect &rect : event->region())
        painter.drawImage(rect, picture, QRect(rect.topLeft() * scale, rect.size() * scale));
}

TTranslucentPanel::TTranslucentPanel(QWidget *parent)
    : QFrame(parent)
{
}

void TTranslucentPanel::SetBackground(const QColor &color)
{
    if (color == m_background)
        return;
    m_background = color;
    update();
}

void TTranslucentPanel::paintEvent(QPaintEvent *event)
{
    if (m_background.alpha() == 0)
        return;
    // Rounding the ratio up keeps the limit at fractional scaling: 1.5 gives 64 / 2 = 32 logical
    // rows, which are 48 device rows.
    QPainter painter(this);
    // 64 device rows a band at most, whatever the scaling.
    const int band = std::max(1, 64 / static_cast<int>(std::ceil(devicePixelRatioF())));
    for (const QRect &rect : event->region()) {
        // Bands must meet without overlapping, or the translucent colour would be laid on twice.
        // QRect::bottom() is the last row inside, hence the + 1: a rectangle of 100 rows from y =
        // 10 gives 64 rows at 10 and 36 at 74.
        for (int y = rect.top(); y <= rect.bottom(); y += band) {
            painter.fillRect(QRect(rect.left(), y, rect.width(), std::min(band, rect.bottom() + 1 - y)),
                m_background);
        }
    }
}

TRealtimeMapWidget::TRealtimeMapWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("RealtimeMap"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PaintBox1 = new TBufferPaintBox(this);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    layout->addWidget(PaintBox1);

    // The overlays are children of PaintBox1 but in no layout of it, so they float over the map
    // and their geometry has to be set explicitly.
    KyoshinInfoPanel = new QFrame(PaintBox1);
    KyoshinInfoPanel->setObjectName(QStringLiteral("KyoshinInfoPanel"));
    // The id selector keeps the background to the panel itself; without it the labels inside would
    // inherit the rule and darken the map twice.
    KyoshinInfoPanel->setStyleSheet(
        QStringLiteral("#KyoshinInfoPanel { background: rgba(0, 0, 0, 128); }"));
    KyoshinDateTime = new QLabel(KyoshinInfoPanel);
    KyoshinDateTime->setObjectName(QStringLiteral("KyoshinDateTime"));
    KyoshinIndexStr = new QLabel(KyoshinInfoPanel);
    KyoshinIndexStr->setObjectName(QStringLiteral("KyoshinIndexStr"));

    ShindoListBase = new QFrame(PaintBox1);
    ShindoListBase->setObjectName(QStringLiteral("ShindoListBase"));
    auto *listLayout = new QVBoxLayout(ShindoListBase);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    Rectangle14 = new QFrame(ShindoListBase);
    Rectangle14->setObjectName(QStringLiteral("Rectangle14"));
    Rectangle14->setFixedHeight(TShindoPanelModel::HeaderHeight);
    auto *titleLayout = new QHBoxLayout(Rectangle14);
    titleLayout->setContentsMargins(4, 0, 4, 0);
    ShindoTitle = new QLabel(QStringLiteral("現在の震度"), Rectangle14);
    ShindoTitle->setObjectName(QStringLiteral("ShindoTitle"));
    QFont titleFont = ShindoTitle->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(13);
    ShindoTitle->setFont(titleFont);
    titleLayout->addWidget(ShindoTitle);
    listLayout->addWidget(Rectangle14);
    Rectangle16 = new TTranslucentPanel(ShindoListBase);
    Rectangle16->setObjectName(QStringLiteral("Rectangle16"));
    auto *rowsLayout = new QVBoxLayout(Rectangle16);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    // The count must match the size of ShindoLabels. Object names count from 1, so index 0 is
    // ShindoLabel1.
    for (int i = 0; i < 4; ++i) {
        TShindoRowWidgets &row = ShindoLabels[static_cast<size_t>(i)];
        row.Row = new QWidget(Rectangle16);
        row.Row->setObjectName(QStringLiteral("ShindoLabel%1").arg(i + 1));
        row.Row->setFixedHeight(TShindoPanelModel::RowHeight);
        auto *rowLayout = new QHBoxLayout(row.Row);
        rowLayout->setContentsMargins(2, 1, 2, 1);
        rowLayout->setSpacing(3);
        row.Glyph = new QLabel(row.Row);
        row.Glyph->setFixedSize(28, 28);
        row.Glyph->setScaledContents(true);
        rowLayout->addWidget(row.Glyph);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        row.AreaName = new QLabel(row.Row);
        QFont areaFont = row.AreaName->font();
        areaFont.setPixelSize(12);
        areaFont.setBold(true);
        row.AreaName->setFont(areaFont);
        row.Cities = new QLabel(row.Row);
        QFont cityFont = row.Cities->font();
        cityFont.setPixelSize(10);
        row.Cities->setFont(cityFont);
        texts->addWidget(row.AreaName);
        texts->addWidget(row.Cities);
        rowLayout->addLayout(texts, 1);
        rowsLayout->addWidget(row.Row);
    }
    // Takes up the spare height, so the fixed-height rows stay packed at the top.
    rowsLayout->addStretch(1);
    listLayout->addWidget(Rectangle16, 1);
    ShindoListBase->hide();

    ScalePanel = new QWidget(PaintBox1);
    ScalePanel->setObjectName(QStringLiteral("ScalePanel"));
    auto *scaleLayout = new QVBoxLayout(ScalePanel);
    scaleLayout->setContentsMargins(0, 0, 0, 0);
    PaintBox2 = new TBufferPaintBox(ScalePanel);
    PaintBox2->setObjectName(QStringLiteral("PaintBox2"));
    scaleLayout->addWidget(PaintBox2);
}

void TRealtimeMapWidget::ShowShindoPanel(const TShindoPanelModel &model)
{
    if (!model.Visible) {
        // The rows keep their old texts and glyphs while hidden; the next visible model overwrites
        // the rows it shows.
        ShindoListBase->hide();
        return;
    }
    const qreal dpr = devicePixelRatioF();
    for (size_t i = 0; i < ShindoLabels.size(); ++i) {
        const TShindoPanelRow &source = model.Rows[i];
        TShindoRowWidgets &row = ShindoLabels[i];
        // A hidden row gives up its place in the layout, so the rows below it move up.
        row.Row->setVisible(source.Visible);
        if (!source.Visible)
            continue;
        // ShownDpr starts at 0, which no real ratio equals, so the first showing makes the glyph
        // whatever its index.
        if (source.ImageIndex != row.ShownImageIndex || dpr != row.ShownDpr) {
            // Drawn in device pixels and then tagged with the ratio: at 1.5 it is 42 pixels wide
            // and still takes 28 logical ones, which keeps it sharp.
            QImage icon = TImageLists::ShindoGlyph(source.ImageIndex, qRound(28 * dpr));
            icon.setDevicePixelRatio(dpr);
            row.Glyph->setPixmap(QPixmap::fromImage(icon));
            row.ShownImageIndex = source.ImageIndex;
            row.ShownDpr = dpr;
        }
        row.AreaName->setText(source.AreaName);
        row.Cities->setText(source.Cities);
    }
    // Only the height follows the model; the width stays as it was set before.
    ShindoListBase->resize(ShindoListBase->width(), model.Height);
    ShindoListBase->show();
    // ScalePanel is created later and so stacks above the list until this call.
    ShindoListBase->raise();
}

} // namespace tavrio
