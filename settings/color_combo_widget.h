#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace tavrio {

class TColorDialogForm;

// The settings editor's colour chooser: a swatch, the colour as "#AARRGGBB" and a button
// that opens the colour picker for this chooser. Apply in the picker sets the colour here.
class TColorComboEx final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TColorComboEx)

public:
    // `picker` is the one picker of the page; null leaves the button without effect.
    TColorComboEx(TColorDialogForm *picker, QWidget *parent = nullptr);

    quint32 Color() const { return FColor; }
    // Shows the colour, then raises changed.
    void SetColor(quint32 color);
    // Shows the colour without raising changed (a value put into the row).
    void SetColorQuietly(quint32 color);
    // The picker's Apply lands here.
    void ColorEvent(quint32 color);
    // The button's action: the picker opens on this chooser's colour, unless it is open.
    void GlyphOnClick();

    QToolButton *Glyph() const { return FGlyph; }
    QLabel *CodeLabel() const { return FLabel; }

Q_SIGNALS:
    void changed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void Show(quint32 color);

    quint32 FColor = 0xFFFFFFFFu;
    QPointer<TColorDialogForm> m_picker;
    QWidget *FColorBox = nullptr;
    QLabel *FLabel = nullptr;
    QToolButton *FGlyph = nullptr;
};

} // namespace tavrio
