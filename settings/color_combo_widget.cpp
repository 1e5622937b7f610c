/*
 * Shows one colour as a swatch and a hex code, and opens a picker shared with other choosers to
 * change it. A click lends the picker a callback and the current colour; the picker's answer comes
 * back through ColorEvent to SetColor, which redraws and raises changed. FColor is the single
 * stored value, and the swatch reads it by reference.
 */
#include "settings/color_combo_widget.h"

#include <exception>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include "common/image_lists.h"
#include "settings/color_model.h"
#include "settings/color_picker_widget.h"
#include "settings/options_error_log.h"

namespace tavrio {

namespace {

QString ErrorText(const std::exception &error)
{
    return QString::fromLocal8Bit(error.what());
}

// The swatch: the colour over a chequer pattern, so a see-through colour shows as one.
class TSwatch final : public QWidget {
public:
    TSwatch(const quint32 &color, QWidget *parent)
        : QWidget(parent)
        , m_color(color)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        constexpr int kCell = 4;
        // Neighbouring cells alternate by the parity of column plus row: the cell at x 4, y 0 sums
        // to 1 and is grey, the one at x 4, y 4 sums to 2 and is white.
        for (int y = 0; y < height(); y += kCell)
            for (int x = 0; x < width(); x += kCell)
                painter.fillRect(x, y, kCell, kCell,
                    ((x / kCell + y / kCell) % 2) != 0 ? QColor(0xC0, 0xC0, 0xC0)
                                                       : QColor(Qt::white));
        painter.fillRect(rect(), QColor::fromRgba(m_color));
        painter.setPen(QColor(0x79, 0x79, 0x79));
        // A one pixel outline extends one pixel past the rectangle's width and height, so it is
        // shrunk to keep the right and bottom edges visible.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    // A reference, not a copy: update() is enough to show a new colour, but the referred value has
    // to outlive every paint.
    const quint32 &m_color;
};

} // namespace

TColorComboEx::TColorComboEx(TColorDialogForm *picker, QWidget *parent)
    : QWidget(parent)
    , m_picker(picker)
{
    setObjectName(QStringLiteral("ColorComboEx"));
    setFixedHeight(22);
    setMinimumWidth(100);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 1, 4);
    layout->setSpacing(2);
    FColorBox = new TSwatch(FColor, this);
    FColorBox->setFixedWidth(14);
    layout->addWidget(FColorBox);
    FLabel = new QLabel(this);
    FLabel->setObjectName(QStringLiteral("ColorCode"));
    QFont font = FLabel->font();
    font.setPixelSize(11);
    FLabel->setFont(font);
    layout->addWidget(FLabel, 1);
    FGlyph = new QToolButton(this);
    FGlyph->setObjectName(QStringLiteral("ColorGlyph"));
    FGlyph->setAutoRaise(true);
    FGlyph->setFixedSize(18, 16);
    FGlyph->setIconSize(QSize(16, 16));
    FGlyph->setIcon(QIcon(QPixmap::fromImage(
        TImageLists::SmallIcon(TImageLists::SmallIconIndex(QStringLiteral("Expand_18")), 18))));
    FGlyph->setToolTip(QStringLiteral("色を選択"));
    layout->addWidget(FGlyph);
    connect(FGlyph, &QToolButton::clicked, this, &TColorComboEx::GlyphOnClick);
    // Fills the label and swatch from the default colour without raising changed.
    Show(FColor);
}

void TColorComboEx::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor(0x79, 0x79, 0x79));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TColorComboEx::Show(quint32 color)
{
    // Stored first, because the swatch reads FColor when the scheduled repaint runs.
    FColor = color;
    FLabel->setText(u'#' + ColorCode(color));
    FColorBox->update();
}

void TColorComboEx::SetColor(quint32 color)
{
    // Setting the same colour again still raises changed. If something throws after Show, the new
    // colour stays in place.
    try {
        Show(color);
        Q_EMIT changed();
    } catch (const std::exception &error) {
        WriteOptionsError(QStringLiteral("TColorComboEx.SetColor"), ErrorText(error));
    }
}

void TColorComboEx::SetColorQuietly(quint32 color)
{
    Show(color);
}

void TColorComboEx::ColorEvent(quint32 color)
{
    SetColor(color);
}

void TColorComboEx::GlyphOnClick()
{
    try {
        // An open picker may be serving another chooser; replacing its callback now would send
        // that chooser's result here.
        if (!m_picker || m_picker->IsOpen())
            return;
        // The callback stays in the picker after this click and may outlast the chooser, so it
        // holds a guarded pointer and does nothing once the chooser is gone.
        QPointer<TColorComboEx> self(this);
        m_picker->ColorEvent = [self](quint32 color) {
            if (self)
                self->ColorEvent(color);
        };
        // The callback and starting colour are in place before the picker is shown.
        m_picker->SetOrgColor(FColor);
        m_picker->ShowFormBase();
    } catch (const std::exception &error) {
        WriteOptionsError(QStringLiteral("TColorComboEx.GlyphOnClick"), ErrorText(error));
    }
}

} // namespace tavrio
