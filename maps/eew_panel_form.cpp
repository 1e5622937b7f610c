/*
 * Presents the EEW panel as a title bar, a row of five boxes and a list of reports, all built in
 * the constructor and later only refilled. SetInfoPanel drives it: it takes the colours from
 * Colors, lets EEWPanelStateFor turn site, report and time into a plain state, and copies that
 * state into labels, glyphs and enabled looks. A report marked as new also adds a row to the list,
 * and rows stay until Init or Clear removes them. InitNow is the call for the start of an episode,
 * because it runs the one-time measuring if needed and then empties the list.
 */
#include "maps/eew_panel_form.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/image_lists.h"
#include "common/log.h"
#include "common/number_format.h"
#include "settings/options.h"

namespace tavrio {

namespace {

// Alpha goes last and as a number from 0 to 255, the order a style sheet expects: 0xFFFFA500
// becomes rgba(255,165,0,255).
QString Css(quint32 argb)
{
    const QColor c = QColor::fromRgba(argb);
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

// The colour goes into the label's palette, and a text colour in a style sheet would win over it.
// Label13 has a sheet of its own, so that sheet must stay limited to background and corners.
void SetTextColor(QLabel *label, quint32 argb)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(argb));
    label->setPalette(palette);
}

// Init adds these three up for the fixed height of EEWBase, 28 + 1 + 63 = 92. The constructor
// sizes the parts from the same constants, so a change belongs here and not at a single widget.
constexpr int kTitleHeight = 28;
constexpr int kTitleBottomMargin = 1;
constexpr int kGridHeight = 63;

} // namespace

TEEWPanelForm::TEEWPanelForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Layout1"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    EEWBase = new QFrame(this);
    EEWBase->setObjectName(QStringLiteral("EEWBase"));
    EEWBase->setStyleSheet(QStringLiteral("#EEWBase { background: #F0F0F0; }"));
    auto *baseLayout = new QVBoxLayout(EEWBase);
    baseLayout->setContentsMargins(0, 0, 0, 0);
    baseLayout->setSpacing(kTitleBottomMargin);

    Rectangle12 = new QFrame(EEWBase);
    Rectangle12->setObjectName(QStringLiteral("Rectangle12"));
    Rectangle12->setFixedHeight(kTitleHeight);
    auto *titleLayout = new QHBoxLayout(Rectangle12);
    titleLayout->setContentsMargins(6, 0, 4, 0);
    titleLayout->setSpacing(6);
    Label8 = new QLabel(Rectangle12);
    Label8->setObjectName(QStringLiteral("Label8"));
    QFont bold = Label8->font();
    bold.setBold(true);
    bold.setPixelSize(13);
    Label8->setFont(bold);
    titleLayout->addWidget(Label8);
    Label9 = new QLabel(Rectangle12);
    Label9->setObjectName(QStringLiteral("Label9"));
    Label9->setWordWrap(false);
    Label9->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    QFont lineFont = Label9->font();
    lineFont.setPixelSize(kReportLinePixels);
    Label9->setFont(lineFont);
    // With an ignored width hint a long report line cannot widen the panel. The label takes
    // whatever the title leaves over, and FitReportLine fits the text to that.
    Label9->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleLayout->addWidget(Label9, 1);
    SpeedButton27 = new QToolButton(Rectangle12);
    SpeedButton27->setObjectName(QStringLiteral("SpeedButton27"));
    SpeedButton27->hide();
    titleLayout->addWidget(SpeedButton27);
    baseLayout->addWidget(Rectangle12);

    auto *grid = new QWidget(EEWBase);
    grid->setObjectName(QStringLiteral("GridPanelLayout1"));
    grid->setFixedHeight(kGridHeight);
    auto *gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(2, 0, 2, 2);
    gridLayout->setSpacing(2);

    // The box comes back with only its caption in the layout, and the content goes below it
    // through layout(). The last argument receives the caption frame.
    Layout3 = MakeBox(QStringLiteral("Layout3"), QStringLiteral("マグニチュード"), &Rectangle2);
    Label13 = new QLabel(Layout3);
    Label13->setObjectName(QStringLiteral("Label13"));
    Label13->setAlignment(Qt::AlignCenter);
    Label13->setStyleSheet(QStringLiteral("background: #F0F0F0; border-radius: 6px;"));
    QFont magnitudeFont(QStringLiteral("Arial"));
    magnitudeFont.setPixelSize(26);
    magnitudeFont.setBold(true);
    Label13->setFont(magnitudeFont);
    Layout3->layout()->addWidget(Label13);

    Layout12 = MakeBox(QStringLiteral("Layout12"), QStringLiteral("最大震度"), &Rectangle9);
    Glyph2 = new QLabel(Layout12);
    Glyph2->setObjectName(QStringLiteral("Glyph2"));
    Glyph2->setAlignment(Qt::AlignCenter);
    Layout12->layout()->addWidget(Glyph2);

    // Built by hand because this box has no caption frame: the two small texts in its corners take
    // that role.
    Layout13 = new QWidget(grid);
    Layout13->setObjectName(QStringLiteral("Layout13"));
    auto *countdown = new QGridLayout(Layout13);
    countdown->setContentsMargins(0, 0, 0, 0);
    countdown->setSpacing(0);
    Label10 = new QLabel(QStringLiteral("あと"), Layout13);
    Label10->setObjectName(QStringLiteral("Label10"));
    Label12 = new QLabel(Layout13);
    Label12->setObjectName(QStringLiteral("Label12"));
    Label12->setAlignment(Qt::AlignCenter);
    QFont secondsFont = Label12->font();
    secondsFont.setPixelSize(24);
    secondsFont.setBold(true);
    Label12->setFont(secondsFont);
    Label11 = new QLabel(QStringLiteral("秒"), Layout13);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    countdown->addWidget(Label10, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    // The number spans both rows and shares them with the two corner texts, so it is centred in
    // the whole box and not in one half.
    countdown->addWidget(Label12, 0, 0, 2, 1);
    countdown->addWidget(Label11, 1, 0, Qt::AlignRight | Qt::AlignBottom);

    Layout14 = MakeBox(QStringLiteral("Layout14"), QStringLiteral("現在震度"), &Rectangle10);
    Glyph3 = new QLabel(Layout14);
    Glyph3->setObjectName(QStringLiteral("Glyph3"));
    Glyph3->setAlignment(Qt::AlignCenter);
    Layout14->layout()->addWidget(Glyph3);

    Layout15 = MakeBox(QStringLiteral("Layout15"), QStringLiteral("予想震度"), &Rectangle11);
    Glyph4 = new QLabel(Layout15);
    Glyph4->setObjectName(QStringLiteral("Glyph4"));
    Glyph4->setAlignment(Qt::AlignCenter);
    Layout15->layout()->addWidget(Glyph4);

    int column = 0;
    // MakeBox parents its boxes to the form, so they move into the grid here. The order of this
    // list is the order on screen, and equal stretch keeps the columns alike.
    for (QWidget *box : {Layout3, Layout12, Layout13, Layout14, Layout15}) {
        box->setParent(grid);
        gridLayout->addWidget(box, 0, column);
        gridLayout->setColumnStretch(column, 1);
        ++column;
    }
    baseLayout->addWidget(grid);
    outer->addWidget(EEWBase);

    // Headers, column samples and row cells are all applied by index, so a change to the four
    // columns must be made in EEWReportHeaders, EEWReportColumnSamples and EEWReportRow as well.
    StringGrid1 = new QTableWidget(0, 4, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setHorizontalHeaderLabels(EEWReportHeaders());
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setShowGrid(true);
    StringGrid1->verticalHeader()->setDefaultSectionSize(20);
    // The last column takes the rest of the width: a cancellation's "取消" and a drill's
    // "［訓練］" follow the magnitude there.
    StringGrid1->horizontalHeader()->setStretchLastSection(true);
    QFont gridFont = StringGrid1->font();
    gridFont.setPixelSize(11);
    StringGrid1->setFont(gridFont);
    outer->addWidget(StringGrid1, 1);

    // Until the first report the panel looks idle. SetInfoPanel never touches the state of
    // Layout14, so enabling it here holds for good, while Layout15 stays dimmed until a state has
    // EstShindoEnabledChanged set.
    for (QWidget *box : {Layout3, Layout12, Layout13, Layout15})
        SetBoxEnabled(box, false);
    SetBoxEnabled(Layout14, true);
    Label9->clear();
}

// Makes a vertical box with a black caption strip on top and hands the strip back through
// captionBox, which must not be null. The caller adds the content to the box's layout.
QWidget *TEEWPanelForm::MakeBox(const QString &name, const QString &caption, QFrame **captionBox)
{
    auto *box = new QWidget(this);
    box->setObjectName(name);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    auto *frame = new QFrame(box);
    frame->setStyleSheet(QStringLiteral("background: black;"));
    auto *frameLayout = new QHBoxLayout(frame);
    frameLayout->setContentsMargins(0, 1, 0, 1);
    auto *label = new QLabel(caption, frame);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: white;"));
    QFont font = label->font();
    font.setPixelSize(9);
    label->setFont(font);
    frameLayout->addWidget(label);
    layout->addWidget(frame);
    *captionBox = frame;
    return box;
}

void TEEWPanelForm::SetBoxEnabled(QWidget *box, bool enabled)
{
    box->setEnabled(enabled);
    // Coloured texts ignore the disabled palette, so dim the whole box instead.
    if (enabled) {
        // Removing the effect also deletes it, since the widget owns it. The next disabling
        // therefore has to create a new one.
        box->setGraphicsEffect(nullptr);
    } else if (!box->graphicsEffect()) {
        // Reached only when the box is not dimmed yet, so repeated updates with the same state
        // keep the one effect instead of replacing it each time.
        auto *effect = new QGraphicsOpacityEffect(box);
        effect->setOpacity(0.35);
        box->setGraphicsEffect(effect);
    }
}

void TEEWPanelForm::SetGlyph(QLabel *glyph, int index)
{
    // Stored before the early return, so the property matches the last index passed even when the
    // glyph is empty.
    glyph->setProperty("iconIndex", index);
    if (index <= 0) {
        glyph->clear();
        return;
    }
    const qreal dpr = devicePixelRatioF();
    // The image is made in device pixels and then marked with the ratio, so it takes up 32 logical
    // pixels on any screen. At a ratio of 1.5 it is 48 pixels wide; without the mark it would also
    // be laid out as 48.
    QImage icon = TImageLists::ShindoGlyph(index, qRound(32 * dpr));
    icon.setDevicePixelRatio(dpr);
    glyph->setPixmap(QPixmap::fromImage(icon));
}

TEEWPanelColors TEEWPanelForm::Colors() const
{
    // Colours given to SetColors win over the settings. Without Options, m_colors still holds the
    // defaults of its struct, so the result is usable either way.
    if (m_colorsSet || !Options)
        return m_colors;
    // Read again on each call, so a changed setting shows at the next SetInfoPanel.
    TEEWPanelColors c;
    auto &p = Options->InfoPanel();
    c.BackColorNormal = p.BackColorNormal();
    c.BackColorEEW = p.BackColorEEW();
    c.BackColorAlert = p.BackColorAlert();
    c.Magnitude = {p.Magnitude0(), p.Magnitude1(), p.Magnitude2(), p.Magnitude3(), p.Magnitude4(),
        p.Magnitude5(), p.Magnitude6(), p.Magnitude7()};
    c.YuyoLongerThan120 = p.YuyoLongerThan120();
    c.YuyoLongerThan10 = p.YuyoLongerThan10();
    c.YuyoShorterThan9 = p.YuyoShorterThan9();
    c.YuyoReached = p.YuyoReached();
    return c;
}

// Measures with the list's current font, so it relies on the font size set in the constructor. It
// also drops all rows, and calling it again simply repeats the work.
void TEEWPanelForm::Init()
{
    const QFontMetrics metrics(StringGrid1->font());
    const int blank = metrics.horizontalAdvance(QLatin1Char(' '));
    const QStringList samples = EEWReportColumnSamples();
    // Each column gets the width of its sample plus four blanks. For the last column the
    // stretching set in the constructor overrules this.
    for (int i = 0; i < samples.size(); ++i)
        StringGrid1->setColumnWidth(i, metrics.horizontalAdvance(samples[i]) + 4 * blank);
    StringGrid1->setRowCount(0);
    const int height = kTitleHeight + kTitleBottomMargin + kGridHeight;
    EEWBase->setFixedHeight(height);
    AddLog(
        ltInfo, QStringLiteral("EEWBase.Height: ") + ShortestDecimal(static_cast<double>(height)));
    FInited = true;
}

void TEEWPanelForm::InitNow()
{
    if (!FInited)
        Init();
    Clear();
}

// Removes only the rows. Title, boxes and the value of PanelVisible stay as the last SetInfoPanel
// left them.
void TEEWPanelForm::Clear()
{
    StringGrid1->setRowCount(0);
}

int TEEWPanelForm::ReportRowCount() const
{
    return StringGrid1->rowCount();
}

void TEEWPanelForm::FitReportLine()
{
    // The bar is as narrow as the window: a long region name, or a drill's wider title,
    // would cut the depth off the end of the line. A smaller type keeps it whole.
    QFont font = Label9->font();
    const int width = Label9->contentsRect().width();
    int pixels = kReportLinePixels;
    // Starts from the largest size every time, so a shorter line grows back. If a text needs 220
    // pixels at size 11 and 200 at size 10, a width of 205 gives size 10. Size 8 is taken without
    // measuring, so a very long line can still be cut there.
    for (; pixels > kReportLineMinPixels; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).horizontalAdvance(Label9->text()) <= width)
            break;
    }
    font.setPixelSize(pixels);
    // Setting a font makes Qt lay out and repaint, which is skipped when the size stays the same.
    if (font != Label9->font())
        Label9->setFont(font);
}

void TEEWPanelForm::SetInfoPanel(const TSiteRec *site, const TEEWRec *report)
{
    try {
        // Computed before any widget changes, so if this throws, the panel keeps its earlier look
        // and the error is only logged.
        const TEEWPanelState s = EEWPanelStateFor(Colors(), site, report, CorrectedNow());
        // The selector by object name limits the background to the bar; a bare rule would pass it
        // on to the labels inside.
        Rectangle12->setStyleSheet(
            QStringLiteral("#Rectangle12 { background: %1; }").arg(Css(s.TitleColor)));
        Label8->setText(s.TitleText);
        // With a report the title shares the colour of the report line, and only the quiet title
        // uses its own.
        SetTextColor(Label8, report ? s.ReportLineColor : s.TitleTextColor);
        if (s.ReportLineChanged)
            Label9->setText(s.ReportLine);
        SetTextColor(Label9, s.ReportLineColor);
        // Label9 starts where Label8 ends. Qt would lay the bar out again only when the
        // event loop next runs, but the first report is painted and its screenshot taken
        // in this same monitor second: the line would still start after the quiet title
        // ("現在地のリアルタイム震度", twice as wide) and lose its end. Lay it out now.
        if (QLayout *titleLayout = Rectangle12->layout())
            titleLayout->activate();
        FitReportLine();
        SpeedButton27->hide();
        if (report) {
            for (QFrame *caption : {Rectangle2, Rectangle9, Rectangle11})
                caption->setEnabled(true);
        }
        SetBoxEnabled(Layout3, s.MagnitudeEnabled);
        Label13->setText(s.MagnitudeText);
        SetTextColor(Label13, s.MagnitudeColor);
        SetBoxEnabled(Layout12, s.MaxShindoEnabled);
        SetGlyph(Glyph2, s.MaxShindoIcon);
        SetBoxEnabled(Layout13, s.CountdownEnabled);
        Label12->setText(s.CountdownText);
        SetTextColor(Label12, s.CountdownColor);
        if (s.EstShindoEnabledChanged)
            SetBoxEnabled(Layout15, s.EstShindoEnabled);
        SetGlyph(Glyph4, s.EstShindoIcon);
        SetGlyph(Glyph3, s.SiteIcon);
        Glyph3->setToolTip(s.SiteHint);

        // The list grows only for a report flagged as new. The report is const and the flag is not
        // cleared here, so passing it again with the flag still set adds a second row.
        if (report && report->IsNewReport) {
            const QStringList cells = EEWReportRow(*report);
            const int row = StringGrid1->rowCount();
            StringGrid1->insertRow(row);
            // The table takes ownership of each item, and emptying the rows deletes them.
            for (int column = 0; column < cells.size(); ++column)
                StringGrid1->setItem(row, column, new QTableWidgetItem(cells[column]));
            StringGrid1->selectRow(row);
            StringGrid1->scrollToItem(StringGrid1->item(row, 0));
        }
        // Records whether a report was shown, for PanelVisible; the widget itself is neither shown
        // nor hidden. After an exception the earlier value remains.
        FPanelVisible = report != nullptr;
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TEEWPanelForm.SetInfoPanel"), QString::fromUtf8(e.what()));
    }
}

void TEEWPanelForm::mousePressEvent(QMouseEvent *event)
{
    // Emitted before the base class runs, which ignores the press so that Qt offers it to the
    // parent widget too.
    Q_EMIT pressed();
    QWidget::mousePressEvent(event);
}

} // namespace tavrio
