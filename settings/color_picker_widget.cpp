/*
 * Paints the controls of a colour picker panel and ties them to one TColorPickerModel. A mouse,
 * key or box edit goes to the model, and ShowModel then writes the model's state back to the
 * controls through setters that emit nothing, so the round ends there. The caller gives the
 * starting colour with SetOrgColor, may set a background layer with SetPopupLayer, and then calls
 * ShowFormBase. Apply hands the colour to ColorEvent, while Cancel just closes. m_open tells the
 * layer's event filter whether the panel is up.
 */
#include "settings/color_picker_widget.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/image_lists.h"
#include "settings/options_error_log.h"

namespace tavrio {

namespace {

// The picture takes 11 of these 19 pixels: TrackRect leaves 4 above and 4 below, and
// TrackImageSize subtracts the same 8.
constexpr int kTrackHeight = 19;
// Half of this is kept free at each end of the track, so the handle still fits inside the widget
// at the minimum and the maximum.
constexpr int kHandleWidth = 6;

QString ErrorText(const std::exception &error)
{
    return QString::fromLocal8Bit(error.what());
}

// fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb would drop; the
// swatches need it to let the chequer show through.
QColor ToQColor(quint32 color)
{
    return QColor::fromRgba(color);
}

// The name is also stored as a property, because a QIcon does not tell which picture it was made
// from.
void SetImage(QToolButton *button, const char *name)
{
    button->setIcon(QIcon(QPixmap::fromImage(
        TImageLists::SmallIcon(TImageLists::SmallIconIndex(QString::fromUtf8(name)), 18))));
    button->setProperty("imageName", QString::fromUtf8(name));
}

// Cells are counted from the corner of `rect`, so the pattern moves with it: the cell at offset
// (4, 0) gives 1 + 0, odd, and is grey, while (4, 4) gives 1 + 1, even, and is white.
void PaintChequer(QPainter &painter, const QRect &rect)
{
    constexpr int kCell = 4;
    painter.save();
    // The last column and row of cells may reach past `rect`, and the clip cuts them off. The save
    // and restore around it matter because callers go on painting outside `rect`, for example the
    // slider's handle.
    painter.setClipRect(rect);
    for (int y = rect.top(); y <= rect.bottom(); y += kCell)
        for (int x = rect.left(); x <= rect.right(); x += kCell)
            painter.fillRect(x, y, kCell, kCell,
                (((x - rect.left()) / kCell + (y - rect.top()) / kCell) % 2) != 0
                    ? QColor(0xC0, 0xC0, 0xC0)
                    : QColor(Qt::white));
    painter.restore();
}

// The picture inside a slider's track.
QSize TrackImageSize(const QWidget *track)
{
    // Has to agree with TrackRect: a 100 pixel wide slider gives a 94 by 11 picture. The lower
    // bound of 1 keeps the width valid for a widget that has no real size yet.
    return QSize(std::max(1, track->width() - kHandleWidth), kTrackHeight - 8);
}

QString TwoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

// ---------------------------------------------------------------------------------------

TTrackBarWidget::TTrackBarWidget(double min, double max, double start, QWidget *parent)
    : QWidget(parent)
    , m_min(min)
    , m_max(max)
    , m_value(start)
{
    setFixedHeight(kTrackHeight);
    setMinimumWidth(40);
    setFocusPolicy(Qt::StrongFocus);
}

// The silent setter, for the form. It emits nothing, unlike UserSet; if it did, ShowModel would
// set off the edit handlers, which call ShowModel again.
void TTrackBarWidget::SetValue(double value)
{
    value = std::clamp(value, m_min, m_max);
    if (value == m_value)
        return;
    m_value = value;
    update();
}

void TTrackBarWidget::SetTrackImage(const QImage &image)
{
    m_track = image;
    update();
}

// The area of the picture and also the scale of the mouse: painting and mouseMoveEvent both map
// values over this rectangle, so a change here moves both together.
QRect TTrackBarWidget::TrackRect() const
{
    return rect().adjusted(kHandleWidth / 2, 4, -kHandleWidth / 2, -4);
}

void TTrackBarWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The picture is made for one track size, so a new size calls for a new one.
    FillBitmap();
}

void TTrackBarWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect track = TrackRect();
    PaintChequer(painter, track);
    // The image is stretched to the track, so one made for another width still fills it. Without
    // an image the chequer stays visible.
    if (!m_track.isNull())
        painter.drawImage(track, m_track);
    painter.setPen(QColor(0x79, 0x79, 0x79));
    painter.drawRect(track.adjusted(0, 0, -1, -1));
    const double span = m_max - m_min;
    // An empty range puts the handle at the left instead of dividing by zero.
    const double t = span > 0.0 ? (m_value - m_min) / span : 0.0;
    // Width minus one, because the last pixel stands for the maximum. On a track 101 pixels wide,
    // 127 of 0..255 gives t = 0.498 and an offset of 50 pixels.
    const int x = track.left() + static_cast<int>(std::lround(t * (track.width() - 1)));
    const QRect handle(x - kHandleWidth / 2, 1, kHandleWidth, height() - 2);
    painter.setPen(hasFocus() ? QColor(0x00, 0x78, 0xD7) : QColor(0x40, 0x40, 0x40));
    painter.setBrush(Qt::white);
    painter.drawRect(handle.adjusted(0, 0, -1, -1));
}

void TTrackBarWidget::mousePressEvent(QMouseEvent *event)
{
    // A press is handled as a drag of no length, so a click on the track moves the handle there at
    // once. The button test in mouseMoveEvent holds here too, as buttons() already includes the
    // button just pressed.
    mouseMoveEvent(event);
}

void TTrackBarWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QRect track = TrackRect();
    // The widget keeps receiving moves while the button is held, even outside its bounds, so the
    // position is clamped to the ends. The division is in floating point because position()
    // returns doubles.
    const double t = std::clamp(
        (event->position().x() - track.left()) / std::max(1, track.width() - 1), 0.0, 1.0);
    UserSet(m_min + t * (m_max - m_min));
}

void TTrackBarWidget::keyPressEvent(QKeyEvent *event)
{
    // Whole steps for the components, hundredths for the 0..1 runs.
    const double step = m_max - m_min > 2.0 ? 1.0 : 0.01;
    // Steps may run past either end, since UserSet clamps them; a key pressed at the limit changes
    // nothing and emits nothing.
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        UserSet(m_value - step);
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        UserSet(m_value + step);
        break;
    case Qt::Key_Home:
        UserSet(m_min);
        break;
    case Qt::Key_End:
        UserSet(m_max);
        break;
    default:
        // Unhandled keys go to the base class, which ignores them so that the parent can have
        // them, for example Escape or Return.
        QWidget::keyPressEvent(event);
    }
}

// The path for user edits by mouse and key. The value is stored before the signal goes out,
// because the connected handler ends in SetValue on this same slider and may replace it, for
// instance with a rounded component.
void TTrackBarWidget::UserSet(double value)
{
    value = std::clamp(value, m_min, m_max);
    if (value == m_value)
        return;
    m_value = value;
    update();
    Q_EMIT valueChanged(value);
}

// ---------------------------------------------------------------------------------------

TColorTrackBar::TColorTrackBar(TBitmapType bitmapType, QWidget *parent)
    : TTrackBarWidget(
        0.0, bitmapType <= btBlue ? 255.0 : 1.0, bitmapType <= btBlue ? 127.0 : 0.5, parent)
    , FBitmapType(bitmapType)
{
}

// Lightness slider only: its run depends on hue and saturation, so those two are stored and the
// picture is rebuilt. Its own lightness only places the handle and comes through SetValue. On a
// slider of another type the call does nothing.
void TColorTrackBar::UpdateLum(double h, double s)
{
    try {
        if (FBitmapType != btLuminance)
            return;
        FHue = h;
        FSat = s;
        FillBitmap();
    } catch (const std::exception &error) {
        WriteOptionsError(QStringLiteral("TColorTrackBar.UpdateLum"), ErrorText(error));
    }
}

// The counterpart of UpdateLum for the saturation slider, whose run depends on hue and lightness.
void TColorTrackBar::UpdateSat(double h, double l)
{
    try {
        if (FBitmapType != btSaturation)
            return;
        FHue = h;
        FLum = l;
        FillBitmap();
    } catch (const std::exception &error) {
        WriteOptionsError(QStringLiteral("TColorTrackBar.UpdateSat"), ErrorText(error));
    }
}

// Builds the picture at the present track size from the stored hue, saturation and lightness. A
// track without area is skipped, and the next resize tries again.
void TColorTrackBar::FillBitmap()
{
    try {
        const QRect track = TrackRect();
        if (track.width() <= 0 || track.height() <= 0)
            return;
        SetTrackImage(ColorTrackImage(FBitmapType, {FHue, FSat, FLum}, track.size()));
    } catch (const std::exception &error) {
        WriteOptionsError(QStringLiteral("TColorTrackBar.FillBitmap"), ErrorText(error));
    }
}

// ---------------------------------------------------------------------------------------

TColorQuadWidget::TColorQuadWidget(QWidget *parent)
    : QWidget(parent)
{
    // HslAt and paintEvent derive their scale from the widget's size, so these numbers can change
    // without touching the mapping.
    setFixedSize(113, 88);
    setCursor(Qt::CrossCursor);
}

// Only takes the state for painting and emits nothing; the form calls it from ShowModel.
void TColorQuadWidget::SetHsl(THsl hsl)
{
    m_hsl = hsl;
    update();
}

// Turns a pixel into saturation and lightness and keeps the current hue. In the 113 by 88 square,
// x = 56 gives S = 56 / 112 = 0.5, y = 0 gives L = 1 and y = 87 gives L = 0. Points outside,
// reached by dragging, are clamped to the edge.
THsl TColorQuadWidget::HslAt(QPoint pos) const
{
    THsl hsl = m_hsl;
    hsl.S = std::clamp(static_cast<double>(pos.x()) / std::max(1, width() - 1), 0.0, 1.0);
    hsl.L = std::clamp(1.0 - static_cast<double>(pos.y()) / std::max(1, height() - 1), 0.0, 1.0);
    return hsl;
}

void TColorQuadWidget::paintEvent(QPaintEvent *)
{
    // The picture depends on hue and size alone, so it is kept between paints; dragging the marker
    // at one hue does not rebuild it.
    if (m_image.size() != size() || m_imageHue != m_hsl.H) {
        m_image = SaturationLightnessImage(m_hsl.H, size());
        m_imageHue = m_hsl.H;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, m_image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inverse of HslAt: S = 0.5 and L = 0.25 put the marker at x = 56 and y = 0.75 * 87 =
    // 65.25.
    const QPointF at(m_hsl.S * (width() - 1), (1.0 - m_hsl.L) * (height() - 1));
    painter.setBrush(Qt::NoBrush);
    // The same 0.45 limit as LabelColorFor, so the ring stands out from the lightness under it.
    painter.setPen(QPen(m_hsl.L > 0.45 ? Qt::black : Qt::white, 1.5));
    painter.drawEllipse(at, 4.0, 4.0);
}

void TColorQuadWidget::mousePressEvent(QMouseEvent *event)
{
    mouseMoveEvent(event);
}

void TColorQuadWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const THsl hsl = HslAt(event->position().toPoint());
    // The square does not store the new values itself. The marker moves when the form has put them
    // through the model and calls SetHsl.
    Q_EMIT changed(hsl.S, hsl.L);
}

// ---------------------------------------------------------------------------------------

THueStripWidget::THueStripWidget(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(16, 88);
}

void THueStripWidget::SetHue(double hue)
{
    m_hue = std::clamp(hue, 0.0, 1.0);
    update();
}

void THueStripWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, HueTrackImage(size(), true));
    // Hue 0 is at the top and hue 1 at the bottom row.
    const int y = static_cast<int>(std::lround(m_hue * (height() - 1)));
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    // With its one pixel pen the marker covers 5 rows, hence the limit of height minus 5: at hue
    // 1, y is 87 and the clamp gives 83, so rows 83 to 87 are drawn and nothing falls off the
    // strip.
    painter.drawRect(0, std::clamp(y - 2, 0, height() - 5), width() - 1, 4);
}

void THueStripWidget::mousePressEvent(QMouseEvent *event)
{
    mouseMoveEvent(event);
}

void THueStripWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const double hue = std::clamp(event->position().y() / std::max(1, height() - 1), 0.0, 1.0);
    // The marker is moved first; the form's handler then calls SetHue again with the hue the model
    // holds, which is the one that stays.
    SetHue(hue);
    Q_EMIT changed(hue);
}

// ---------------------------------------------------------------------------------------

TColorSwatchWidget::TColorSwatchWidget(const QString &caption, QWidget *parent)
    : QWidget(parent)
    , m_caption(caption)
{
    setMinimumSize(60, 28);
}

void TColorSwatchWidget::SetColor(quint32 color)
{
    m_color = color;
    // Worked out once here, so repaints need no colour conversion.
    m_labelColor = LabelColorFor(color);
    update();
}

void TColorSwatchWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The colour is blended over the chequer by its alpha, so a half transparent colour shows the
    // pattern and an opaque one hides it. The chequer therefore has to be painted first.
    PaintChequer(painter, rect());
    painter.fillRect(rect(), ToQColor(m_color));
    painter.setPen(ToQColor(m_labelColor));
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    painter.drawText(rect(), Qt::AlignCenter, m_caption);
    painter.setPen(QColor(0x79, 0x79, 0x79));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TColorSwatchWidget::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press keeps it from going on to the parent widgets. The signal is emitted on
    // the press, not the release, and for whichever button was used.
    event->accept();
    Q_EMIT clicked();
}

// ---------------------------------------------------------------------------------------

TColorDialogForm::TColorDialogForm(QWidget *parent)
    : QFrame(parent)
{
    try {
        setObjectName(QStringLiteral("FormBase"));
        setFixedSize(kWidth, kHeight);
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("#FormBase { background: #F0F0F0; border: 1px solid silver; }"
                                     "QLabel { font-size: 11px; }"
                                     "QLineEdit { font-size: 11px; padding: 0px; }"));
        // The layout must exist before the Build methods run, because they fetch it with layout()
        // and append to it. The order of the calls is the order from top to bottom.
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(4);
        BuildTopBar();
        BuildColorRow();
        BuildPages();
        BuildBottom();
        layout->addStretch(1);
        // These two calls need the finished controls: the first writes to BtnApply and BtnCancel,
        // the second to the base labels and the four entry boxes.
        SetDirtyLook(false);
        SetIsHex(false);
        // An explicit hide keeps the panel from appearing along with its parent; ShowFormBase is
        // what shows it.
        hide();
    } catch (const std::exception &error) {
        WriteOptionsError(QStringLiteral("TColorDialogForm.FormCreate"), ErrorText(error));
    }
}

TColorDialogForm::~TColorDialogForm()
{
    if (m_layer)
        m_layer->removeEventFilter(this);
}

void TColorDialogForm::BuildTopBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ColorDialogTopBar"));
    bar->setFixedHeight(32);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#ColorDialogTopBar { background: #C8C8C8; }"));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    auto pageButton = [bar, layout](const char *text) {
        auto *button = new QToolButton(bar);
        button->setObjectName(QStringLiteral("Btn") + QString::fromUtf8(text));
        button->setText(QString::fromUtf8(text));
        button->setCheckable(true);
        button->setFixedSize(48, 24);
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(button);
        return button;
    };
    BtnRGB = pageButton("RGB");
    BtnHSL = pageButton("HSL");
    auto *group = new QButtonGroup(bar);
    group->addButton(BtnRGB);
    group->addButton(BtnHSL);
    // Exclusive, so checking one page button, by click or from code, unchecks the other.
    group->setExclusive(true);
    layout->addStretch(1);
    auto imageButton = [bar, layout](const char *name, const char *hint) {
        auto *button = new QToolButton(bar);
        button->setObjectName(QString::fromUtf8(name));
        button->setToolTip(QString::fromUtf8(hint));
        button->setAutoRaise(true);
        button->setIconSize(QSize(18, 18));
        button->setFixedSize(26, 26);
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(button);
        return button;
    };
    BtnApply = imageButton("BtnApply", "適用");
    BtnCancel = imageButton("BtnCancel", "取り消し");
    connect(BtnRGB, &QToolButton::clicked, this, &TColorDialogForm::BtnRGBClick);
    connect(BtnHSL, &QToolButton::clicked, this, &TColorDialogForm::BtnHSLClick);
    connect(BtnApply, &QToolButton::clicked, this, &TColorDialogForm::BtnApplyClick);
    connect(BtnCancel, &QToolButton::clicked, this, &TColorDialogForm::BtnCancelClick);
    static_cast<QVBoxLayout *>(this->layout())->addWidget(bar);
}

void TColorDialogForm::BuildColorRow()
{
    auto *row = new QWidget(this);
    row->setFixedHeight(96);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(4);
    ColorQuad = new TColorQuadWidget(row);
    ColorQuad->setObjectName(QStringLiteral("ColorQuad"));
    ColorPicker1 = new THueStripWidget(row);
    ColorPicker1->setObjectName(QStringLiteral("ColorPicker1"));
    layout->addWidget(ColorQuad);
    layout->addWidget(ColorPicker1);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    ColorBox1 = new TColorSwatchWidget(QStringLiteral("Original"), row);
    ColorBox1->setObjectName(QStringLiteral("ColorBox1"));
    ColorBox1->setCursor(Qt::PointingHandCursor);
    ColorBox1->setToolTip(QStringLiteral("元の色に戻す"));
    ColorBox = new TColorSwatchWidget(QStringLiteral("New"), row);
    ColorBox->setObjectName(QStringLiteral("ColorBox"));
    column->addWidget(ColorBox1, 1);
    column->addWidget(ColorBox, 1);
    auto *codeRow = new QHBoxLayout;
    codeRow->setSpacing(1);
    codeRow->addWidget(new QLabel(QStringLiteral("#"), row));
    ColorCodeBox = new QLineEdit(row);
    ColorCodeBox->setObjectName(QStringLiteral("ColorCodeBox"));
    // Output only, as ShowModel writes the code. A read-only line edit still lets the text be
    // selected and copied, which is why it can take focus by click.
    ColorCodeBox->setReadOnly(true);
    ColorCodeBox->setFocusPolicy(Qt::ClickFocus);
    codeRow->addWidget(ColorCodeBox, 1);
    column->addLayout(codeRow);
    layout->addLayout(column, 1);
    connect(ColorQuad, &TColorQuadWidget::changed, this, [this](double s, double l) {
        try {
            m_model.SetSaturationLightness(s, l);
            ShowModel();
        } catch (const std::exception &error) {
            WriteOptionsError(QStringLiteral("TColorDialogForm.ColorQuadChange"), ErrorText(error));
        }
    });
    // ShowModel runs even if the model reports no change, so the strip goes back to the hue the
    // model really holds.
    connect(ColorPicker1, &THueStripWidget::changed, this, [this](double hue) {
        m_model.SetHue(hue);
        ShowModel();
    });
    connect(ColorBox1, &TColorSwatchWidget::clicked, this, &TColorDialogForm::ResetClick);
    static_cast<QVBoxLayout *>(this->layout())->addWidget(row);
}

void TColorDialogForm::BuildPages()
{
    Pages = new QStackedWidget(this);
    Pages->setObjectName(QStringLiteral("ColorPages"));
    auto addRow = [](QWidget *page, QVBoxLayout *pageLayout, const char *caption,
                      TTrackBarWidget *track, QLineEdit *box) {
        auto *row = new QHBoxLayout;
        row->setSpacing(4);
        auto *label = new QLabel(QString::fromUtf8(caption), page);
        label->setFixedWidth(40);
        row->addWidget(label);
        // The sliders are created without a parent and the boxes with the form as parent; here
        // both move to the page, so they are shown, hidden and destroyed with it.
        track->setParent(page);
        row->addWidget(track, 1);
        box->setParent(page);
        box->setFixedWidth(40);
        row->addWidget(box);
        pageLayout->addLayout(row);
    };
    auto entryBox = [this](const char *name, int tag) {
        auto *box = new QLineEdit(this);
        box->setObjectName(QString::fromUtf8(name));
        // The tag picks the component in SetComponent and the bit shift in NormalizeColorBox: 0
        // red, 1 green, 2 blue, 3 alpha.
        box->setProperty("tag", tag);
        box->setAlignment(Qt::AlignRight);
        // editingFinished comes on Return or on losing focus, not per keystroke, and setText does
        // not raise it, so ShowModel can rewrite the box freely.
        connect(box, &QLineEdit::editingFinished, this, [this, box] { ColorBoxChange(box); });
        return box;
    };
    auto readOnlyBox = [this](const char *name) {
        auto *box = new QLineEdit(this);
        box->setObjectName(QString::fromUtf8(name));
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        box->setAlignment(Qt::AlignRight);
        return box;
    };

    auto *rgbPage = new QWidget(Pages);
    auto *rgbLayout = new QVBoxLayout(rgbPage);
    rgbLayout->setContentsMargins(0, 0, 0, 0);
    rgbLayout->setSpacing(2);
    RedTrack = new TColorTrackBar(btRed);
    GreenTrack = new TColorTrackBar(btGreen);
    BlueTrack = new TColorTrackBar(btBlue);
    RedBox = entryBox("RedBox", 0);
    GreenBox = entryBox("GreenBox", 1);
    BlueBox = entryBox("BlueBox", 2);
    addRow(rgbPage, rgbLayout, "Red", RedTrack, RedBox);
    addRow(rgbPage, rgbLayout, "Green", GreenTrack, GreenBox);
    addRow(rgbPage, rgbLayout, "Blue", BlueTrack, BlueBox);
    int tag = 0;
    for (TColorTrackBar *track : {RedTrack, GreenTrack, BlueTrack}) {
        track->setObjectName(QStringList{QStringLiteral("RedTrack"), QStringLiteral("GreenTrack"),
            QStringLiteral("BlueTrack")}[tag]);
        // `tag` is captured by value, so each handler keeps its own number while the loop counts
        // on. Dragging gives fractions, which are rounded: 100.4 sets component 100, and ShowModel
        // then puts the handle on exactly 100, even when the colour did not change.
        connect(track, &TTrackBarWidget::valueChanged, this, [this, tag](double value) {
            m_model.SetComponent(tag, static_cast<int>(std::nearbyint(value)));
            ShowModel();
        });
        ++tag;
    }

    auto *hslPage = new QWidget(Pages);
    auto *hslLayout = new QVBoxLayout(hslPage);
    hslLayout->setContentsMargins(0, 0, 0, 0);
    hslLayout->setSpacing(2);
    HueTrack = new TTrackBarWidget(0.0, 1.0, 0.0);
    HueTrack->setObjectName(QStringLiteral("HueTrack"));
    SatTrack = new TColorTrackBar(btSaturation);
    SatTrack->setObjectName(QStringLiteral("SatTrack"));
    LumTrack = new TColorTrackBar(btLuminance);
    LumTrack->setObjectName(QStringLiteral("LumTrack"));
    HueBox = readOnlyBox("HueBox");
    SatBox = readOnlyBox("SatBox");
    LumBox = readOnlyBox("LumBox");
    addRow(hslPage, hslLayout, "Hue", HueTrack, HueBox);
    addRow(hslPage, hslLayout, "Sat", SatTrack, SatBox);
    addRow(hslPage, hslLayout, "Lum", LumTrack, LumBox);
    connect(HueTrack, &TTrackBarWidget::valueChanged, this, [this](double hue) {
        m_model.SetHue(hue);
        ShowModel();
    });
    connect(SatTrack, &TTrackBarWidget::valueChanged, this, [this](double s) {
        m_model.SetSaturation(s);
        ShowModel();
    });
    connect(LumTrack, &TTrackBarWidget::valueChanged, this, [this](double l) {
        m_model.SetLightness(l);
        ShowModel();
    });

    // The order fixes the page numbers used by BtnRGBClick (0) and BtnHSLClick (1).
    Pages->addWidget(rgbPage);
    Pages->addWidget(hslPage);
    // Three slider rows plus spacing and slack: 57 + 6 + 8 = 71 pixels. The height is the same for
    // both pages, so switching does not shift the rows below.
    Pages->setFixedHeight(3 * kTrackHeight + 3 * 2 + 8);
    static_cast<QVBoxLayout *>(layout())->addWidget(Pages);

    // Alpha belongs to both colour forms, so its row stands outside the stacked pages and stays
    // visible on either.
    auto *alphaRow = new QWidget(this);
    auto *alphaLayout = new QVBoxLayout(alphaRow);
    alphaLayout->setContentsMargins(0, 0, 0, 0);
    AlphaTrack = new TTrackBarWidget(0.0, 1.0, 1.0);
    AlphaTrack->setObjectName(QStringLiteral("AlphaTrack"));
    AlphaBox = entryBox("AlphaBox", 3);
    addRow(alphaRow, alphaLayout, "Alpha", AlphaTrack, AlphaBox);
    connect(AlphaTrack, &TTrackBarWidget::valueChanged, this, [this](double alpha) {
        m_model.SetAlpha(alpha);
        ShowModel();
    });
    static_cast<QVBoxLayout *>(layout())->addWidget(alphaRow);
}

void TColorDialogForm::BuildBottom()
{
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    row->addStretch(1);
    auto baseBox = [this, row](const char *name, const char *text) {
        auto *box = new QLabel(QString::fromUtf8(text), this);
        box->setObjectName(QString::fromUtf8(name));
        box->setFixedSize(32, 16);
        box->setAlignment(Qt::AlignCenter);
        box->setCursor(Qt::PointingHandCursor);
        // A QLabel has no click signal, so presses on the two base labels are picked up in
        // eventFilter.
        box->installEventFilter(this);
        row->addWidget(box);
        return box;
    };
    Rectangle4 = baseBox("Rectangle4", "10");
    Rectangle5 = baseBox("Rectangle5", "16");
    static_cast<QVBoxLayout *>(layout())->addLayout(row);
}

// Moves the panel onto `layer` and watches that layer's events. The filter is taken off the former
// layer first, otherwise a press there would still reach this form. With a null `layer` the panel
// keeps its present parent.
void TColorDialogForm::SetPopupLayer(QWidget *layer)
{
    if (m_layer == layer)
        return;
    if (m_layer)
        m_layer->removeEventFilter(this);
    m_layer = layer;
    if (m_layer) {
        setParent(m_layer);
        // Changing the parent must not bring the panel up; opening is left to ShowFormBase.
        hide();
        m_layer->installEventFilter(this);
    }
}

// Starts a new edit. ColorBox1 is written here and nowhere else, so it goes on showing the
// original colour while ColorBox follows the edits.
void TColorDialogForm::SetOrgColor(quint32 color)
{
    try {
        m_model.SetOrgColor(color);
        ColorBox1->SetColor(color);
        ShowModel();
    } catch (const std::exception &error) {
        WriteOptionsError(QStringLiteral("TColorDialogForm.SetOrgColor"), ErrorText(error));
    }
}

// Unlike SetOrgColor this counts as an edit: a colour other than the one last set marks the picker
// changed, and the original stays available to ResetClick.
void TColorDialogForm::SetColor(quint32 color)
{
    m_model.SetColor(color);
    ShowModel();
}

// Every control from the model, without raising their handlers (the sliders and the
// boxes raise nothing when set from here).
void TColorDialogForm::ShowModel()
{
    try {
        // The colour given by the stored HSL, the same one BtnApplyClick hands out, so what is
        // shown is what gets applied.
        const quint32 color = m_model.Color();
        const THsl hsl = m_model.Hsl();
        ColorQuad->SetHsl(hsl);
        ColorPicker1->SetHue(hsl.H);
        HueTrack->SetValue(hsl.H);
        HueBox->setText(TwoDecimals(hsl.H));
        // The runs of the two sliders follow the other two values, so they are redrawn on
        // every change, not only when their own value moved.
        LumTrack->UpdateLum(hsl.H, hsl.S);
        LumTrack->SetValue(hsl.L);
        LumBox->setText(TwoDecimals(hsl.L));
        SatTrack->UpdateSat(hsl.H, hsl.L);
        SatTrack->SetValue(hsl.S);
        SatBox->setText(TwoDecimals(hsl.S));
        AlphaTrack->SetValue(m_model.Alpha());
        // The run is drawn in the current colour, so it is rebuilt here with the rest.
        AlphaTrack->SetTrackImage(AlphaTrackImage(color, TrackImageSize(AlphaTrack)));
        // In the order of the box tags: 0x80FF4020 gives 255, 64, 32 and 128 for red, green, blue
        // and alpha.
        const int components[4]
            = {static_cast<int>((color >> 16) & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>(color & 0xFF), static_cast<int>(color >> 24)};
        RedTrack->SetValue(components[0]);
        GreenTrack->SetValue(components[1]);
        BlueTrack->SetValue(components[2]);
        QLineEdit *boxes[4] = {RedBox, GreenBox, BlueBox, AlphaBox};
        for (int i = 0; i < 4; ++i)
            boxes[i]->setText(FormatColorEntry(components[i], FIsHex));
        ColorBox->SetColor(color);
        ColorCodeBox->setText(ColorCode(color));
        SetDirtyLook(m_model.Dirty());
    } catch (const std::exception &error) {
        WriteOptionsError(QStringLiteral("TColorDialogForm.GetColor"), ErrorText(error));
    }
}

// ShowModel calls this on each change, so the icons are loaded again only when the state flips.
// For the constructor's call with false to load the grey pictures, m_dirtyLook must start with a
// value other than 0.
void TColorDialogForm::SetDirtyLook(bool dirty)
{
    if (m_dirtyLook == static_cast<int>(dirty))
        return;
    m_dirtyLook = dirty;
    SetImage(BtnApply, dirty ? "Check_Blue_18" : "Check_Gray_18");
    SetImage(BtnCancel, dirty ? "Cancel_18" : "Cancel_Gray_18");
}

// Commits a typed component. The validator checks characters, not range, so 999 gets this far in
// decimal and is refused by ParseColorEntry; the box then returns to the model's value.
void TColorDialogForm::ColorBoxChange(QLineEdit *box)
{
    try {
        const int tag = box->property("tag").toInt();
        const auto value = ParseColorEntry(box->text(), FIsHex);
        if (!value) {
            NormalizeColorBox(box);
            return;
        }
        // False means the colour stayed the same. The text may still differ in form, such as 7f
        // for 7F, so the box is rewritten alone.
        if (m_model.SetComponent(tag, *value))
            ShowModel();
        else
            NormalizeColorBox(box);
    } catch (const std::exception &error) {
        WriteOptionsError(QStringLiteral("TColorDialogForm.ColorBoxChange"), ErrorText(error));
    }
}

void TColorDialogForm::NormalizeColorBox(QLineEdit *box)
{
    try {
        const quint32 color = m_model.Color();
        const int tag = box->property("tag").toInt();
        // Red, green and blue lie at bits 16, 8 and 0, alpha at 24. For tag 1 the shift is 16 - 8
        // = 8, so 0x80FF4020 gives 0x40, shown as 64 in decimal or 40 in hexadecimal.
        const int shift = tag == 3 ? 24 : 16 - 8 * tag;
        box->setText(FormatColorEntry(static_cast<int>((color >> shift) & 0xFF), FIsHex));
    } catch (const std::exception &error) {
        WriteOptionsError(QStringLiteral("TColorDialogForm.NormalizeColorBox"), ErrorText(error));
    }
}

void TColorDialogForm::SetIsHex(bool hex)
{
    try {
        // The labels have no style until the first call, which must therefore run in full even if
        // FIsHex already equals `hex`; otherwise the boxes would get no validator.
        const bool first = Rectangle4->styleSheet().isEmpty();
        if (!first && hex == FIsHex)
            return;
        // Set before the loop, since NormalizeColorBox formats by it. The texts are made afresh
        // from the model's colour, so 127 becomes 7F, and an entry not yet committed is replaced.
        FIsHex = hex;
        const QString chosen = QStringLiteral("background: #404040; color: white;");
        const QString other = QStringLiteral("background: transparent; color: black;"
                                             " border: 1px solid #808080;");
        Rectangle4->setStyleSheet(hex ? other : chosen);
        Rectangle5->setStyleSheet(hex ? chosen : other);
        // The star also admits empty text, so a box can be cleared while typing; hexadecimal takes
        // letters of either case.
        const QRegularExpression accepted(
            hex ? QStringLiteral("[0-9a-fA-F]*") : QStringLiteral("[0-9]*"));
        for (QLineEdit *box : {RedBox, GreenBox, BlueBox, AlphaBox}) {
            // A new validator first, so the rewritten text is never judged by the old one.
            box->setValidator(new QRegularExpressionValidator(accepted, box));
            NormalizeColorBox(box);
        }
    } catch (const std::exception &error) {
        WriteOptionsError(QStringLiteral("TColorDialogForm.SetIsHex"), ErrorText(error));
    }
}

void TColorDialogForm::Rectangle4Click()
{
    SetIsHex(false);
}

void TColorDialogForm::Rectangle5Click()
{
    SetIsHex(true);
}

void TColorDialogForm::BtnRGBClick()
{
    // ShowFormBase calls this too, without a click, so the button has to be checked here
    // explicitly.
    BtnRGB->setChecked(true);
    Pages->setCurrentIndex(0);
}

void TColorDialogForm::BtnHSLClick()
{
    BtnHSL->setChecked(true);
    Pages->setCurrentIndex(1);
}

void TColorDialogForm::ResetClick()
{
    m_model.Reset();
    ShowModel();
}

void TColorDialogForm::BtnApplyClick()
{
    // Colour and receiver are both copied before closing, so what the receiver does to this form,
    // even setting another ColorEvent, does not disturb the call under way. It is called whether
    // or not the colour was changed.
    const quint32 color = m_model.Color();
    // Closed first: the receiver may open the picker again or rebuild its row.
    auto receiver = ColorEvent;
    Close();
    if (receiver)
        receiver(color);
}

// The receiver is not told. The model keeps the abandoned edit until SetOrgColor or Reset, so call
// SetOrgColor before opening again.
void TColorDialogForm::BtnCancelClick()
{
    Close();
}

// Opens on the popup layer if there is one, else inside the parent's top-level window. The RGB
// page comes first on each opening, while the number base and the model's colour stay as they
// were.
void TColorDialogForm::ShowFormBase()
{
    QWidget *host
        = m_layer ? m_layer.data() : (parentWidget() ? parentWidget()->window() : nullptr);
    if (host && parentWidget() != host)
        setParent(host);
    // Set before the layer is shown, so that a resize caused by showing it already reaches Place
    // through the filter.
    m_open = true;
    if (m_layer && !m_layer->isVisible()) {
        m_layer->show();
        m_layer->raise();
    }
    BtnRGBClick();
    Place();
    show();
    raise();
    // The hue run does not depend on the colour, so it is set once per opening rather than in
    // ShowModel; paintEvent stretches it to the track.
    HueTrack->SetTrackImage(HueTrackImage(TrackImageSize(HueTrack), false));
    ShowModel();
}

void TColorDialogForm::Place()
{
    if (QWidget *host = parentWidget())
        move((host->width() - kWidth) / 2, (host->height() - kHeight) / 2);
}

void TColorDialogForm::Close()
{
    const bool wasOpen = m_open;
    // Cleared before the layer is hidden, so eventFilter does not take the resulting Hide event
    // for one caused by the layer's owner.
    m_open = false;
    hide();
    // A call while the panel is not open leaves the layer as it is, since something else may have
    // shown it.
    if (wasOpen && m_layer && m_layer->isVisible())
        m_layer->hide();
}

bool TColorDialogForm::eventFilter(QObject *watched, QEvent *event)
{
    // While the panel is closed, the layer's events pass through untouched.
    if (watched == m_layer && m_open) {
        // A press on the dimmed background around the panel is Cancel; so is the layer
        // being hidden by its owner.
        if (event->type() == QEvent::MouseButtonPress) {
            BtnCancelClick();
            // The press is consumed here, whereas Hide and Resize go on to the layer, which still
            // has to handle them itself.
            return true;
        }
        if (event->type() == QEvent::Hide) {
            m_open = false;
            hide();
        }
        if (event->type() == QEvent::Resize)
            Place();
    }
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == Rectangle4) {
            Rectangle4Click();
            return true;
        }
        if (watched == Rectangle5) {
            Rectangle5Click();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// Presses inside the panel stay here: they must not reach the layer behind it, whose press
// closes the picker.
void TColorDialogForm::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

// An unaccepted release would travel on to the parent in the same way as a press.
void TColorDialogForm::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

} // namespace tavrio
