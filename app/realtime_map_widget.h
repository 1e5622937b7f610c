#pragma once

#include <array>

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QWidget>

class QLabel;

namespace tavrio {

struct TShindoPanelModel;

// A paint box that shows an off-screen picture stretched over itself. The picture is
// kept in device pixels, so it is drawn 1:1 on scaled displays and stays sharp.
class TBufferPaintBox final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TBufferPaintBox)

public:
    explicit TBufferPaintBox(QWidget *parent = nullptr);

    QImage &Buffer() { return m_buffer; }
    const QImage &Buffer() const { return m_buffer; }
    void SetRepaintReady(bool ready) { m_ready = ready; }
    bool RepaintReady() const { return m_ready; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_buffer;
    bool m_ready = false;
    // The buffer stretched to the box's device pixels, and the buffer it was made of.
    QImage m_stretched;
    qint64 m_stretchedKey = 0;
};

// A panel over the map filled with one colour, translucent as a rule. It repaints with
// every map row under it; QPainter hands a translucent fill of 96 device rows or more
// to its thread pool and waits for it, so the fill is made in bands of fewer rows,
// which gives the same pixels on this thread.
class TTranslucentPanel final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTranslucentPanel)

public:
    explicit TTranslucentPanel(QWidget *parent = nullptr);

    void SetBackground(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_background = Qt::transparent;
};

// One row of the "現在の震度" panel.
struct TShindoRowWidgets {
    QWidget *Row = nullptr;
    QLabel *Glyph = nullptr;
    QLabel *AreaName = nullptr;
    QLabel *Cities = nullptr;
    // The glyph the row shows, so an unchanged one is not made and laid out again.
    int ShownImageIndex = -1;
    qreal ShownDpr = 0.0;
};

// The realtime map (PaintBox1) with its overlays: the info panel at the top left, the
// intensity list and the colour scale in the corners the map position gives, and the
// drawing of the engine's display picture. Only shows what it is handed.
class TRealtimeMapWidget final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TRealtimeMapWidget)

public:
    explicit TRealtimeMapWidget(QWidget *parent = nullptr);

    TBufferPaintBox *PaintBox1 = nullptr;
    QFrame *KyoshinInfoPanel = nullptr;
    QLabel *KyoshinDateTime = nullptr;
    QLabel *KyoshinIndexStr = nullptr;
    QFrame *ShindoListBase = nullptr;
    QFrame *Rectangle14 = nullptr; // title of the intensity list
    QLabel *ShindoTitle = nullptr;
    TTranslucentPanel *Rectangle16 = nullptr; // rows of the intensity list
    std::array<TShindoRowWidgets, 4> ShindoLabels;
    QWidget *ScalePanel = nullptr;
    TBufferPaintBox *PaintBox2 = nullptr;

    // Fills the intensity list from the engine's model.
    void ShowShindoPanel(const TShindoPanelModel &model);
};

} // namespace tavrio
