/*
 * Builds a collapsible form for the settings of an animation and keeps the values in its widgets:
 * the getters read label texts and check boxes back, with no second copy to hold in step. Buttons
 * change those texts directly, while a press on the file name or comment label opens an input
 * dialog that writes to the label. Opening copies the stored defaults into the form, so they must
 * be set beforehand. Closing rejects an open dialog and hides the form, but the values stay
 * readable until the next opening.
 */
#include "volcano/volcano_gif_panel_widget.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/image_lists.h"
#include "volcano/volcano_gif_range.h"

namespace tavrio {

namespace {

QIcon SmallIcon(const char *name)
{
    return QIcon(QPixmap::fromImage(
        TImageLists::SmallIcon(TImageLists::SmallIconIndex(QString::fromLatin1(name)), 18)));
}

QToolButton *IconButton(
    QWidget *parent, const QString &objectName, const char *icon, const QString &hint = QString())
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(SmallIcon(icon));
    button->setIconSize(QSize(18, 18));
    button->setAutoRaise(true);
    button->setToolTip(hint);
    return button;
}

// `clickable` changes only the look, the cursor and the width rule; the presses themselves reach
// the panel through the event filter the constructor installs.
QLabel *ValueLabel(QWidget *parent, const QString &objectName, bool clickable = false)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    // The minimum height keeps the row from shrinking when the value is empty, as after a clear
    // button.
    label->setMinimumHeight(22);
    label->setStyleSheet(clickable
            ? QStringLiteral(
                "QLabel { background: white; border: 1px solid #B0B0B0; padding: 1px 3px; }")
            : QStringLiteral("QLabel { padding: 1px 3px; }"));
    if (clickable) {
        label->setCursor(Qt::PointingHandCursor);
        // A long name is cut at the window's edge instead of widening the page.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    return label;
}

} // namespace

TVolcanoGifPanel::TVolcanoGifPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("GifPanel"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("GifPanelHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    // The selector names this one widget, so the buttons inside the header do not take over the
    // background; it must match the object name set above.
    header->setStyleSheet(QStringLiteral("#GifPanelHeader { background: #E3E7EA; }"));
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(2, 1, 4, 1);
    ExpanderButton = new QToolButton(header);
    ExpanderButton->setObjectName(QStringLiteral("Expander1"));
    ExpanderButton->setText(QStringLiteral("Gif アニメ作成"));
    ExpanderButton->setCheckable(true);
    ExpanderButton->setAutoRaise(true);
    ExpanderButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ExpanderButton->setArrowType(Qt::RightArrow);
    headerLayout->addWidget(ExpanderButton, 1);
    LevelCheckBox = new QCheckBox(QStringLiteral("レベル補正"), header);
    LevelCheckBox->setObjectName(QStringLiteral("GifLevelCheckBox"));
    headerLayout->addWidget(LevelCheckBox);
    MakeGifButton = new QPushButton(SmallIcon("GIF_18"), QStringLiteral("Gif作成"), header);
    MakeGifButton->setObjectName(QStringLiteral("SpeedButton9"));
    headerLayout->addWidget(MakeGifButton);
    root->addWidget(header);

    Content = new QWidget(this);
    Content->setObjectName(QStringLiteral("GifPanelContent"));
    auto *grid = new QGridLayout(Content);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(3);
    // Shared by all the rows below, including those the `stepper` lambda adds. The last widget of
    // a row advances it, so the order of these statements is the order on the screen.
    int row = 0;
    // The captions are narrow literals read as UTF-8, so they must be compiled as UTF-8 to show
    // correctly.
    auto caption
        = [this](const char *text) { return new QLabel(QString::fromUtf8(text), Content); };

    grid->addWidget(caption("ファイル名"), row, 0);
    Label14 = ValueLabel(Content, QStringLiteral("Label14"), true);
    grid->addWidget(Label14, row, 1, 1, 2);
    FileNameClearButton = IconButton(
        Content, QStringLiteral("FileNameClear"), "clean_18", QStringLiteral("ファイル名をクリア"));
    grid->addWidget(FileNameClearButton, row++, 3);

    // The frame buttons' texts are long for the narrow window: each has a row of its own
    // under its frame.
    grid->addWidget(caption("開始フレーム"), row, 0);
    Label15 = ValueLabel(Content, QStringLiteral("Label15"));
    grid->addWidget(Label15, row++, 1, 1, 3);
    StartFrameButton = new QPushButton(QStringLiteral("このフレームを開始フレームに指定"), Content);
    StartFrameButton->setObjectName(QStringLiteral("StartFrameButton"));
    grid->addWidget(StartFrameButton, row++, 0, 1, 4);

    grid->addWidget(caption("終了フレーム"), row, 0);
    Label16 = ValueLabel(Content, QStringLiteral("Label16"));
    grid->addWidget(Label16, row++, 1, 1, 3);
    EndFrameButton = new QPushButton(QStringLiteral("このフレームを終了フレームに指定"), Content);
    EndFrameButton->setObjectName(QStringLiteral("EndFrameButton"));
    grid->addWidget(EndFrameButton, row++, 0, 1, 4);

    // Adds one row for a time value. The label and button parameters are references to the member
    // pointers, so the call fills the members; the object names follow from `name`, such as
    // "Label17Minus" and "Label17Plus".
    auto stepper = [&](const char *text, QLabel *&label, const QString &name, QToolButton *&minus,
                       QToolButton *&plus) {
        grid->addWidget(caption(text), row, 0);
        label = ValueLabel(Content, name);
        grid->addWidget(label, row, 1);
        auto *buttons = new QWidget(Content);
        auto *layout = new QHBoxLayout(buttons);
        layout->setContentsMargins(0, 0, 0, 0);
        minus = IconButton(buttons, name + QStringLiteral("Minus"), "minus_18");
        plus = new QToolButton(buttons);
        plus->setObjectName(name + QStringLiteral("Plus"));
        plus->setText(QStringLiteral("+"));
        plus->setAutoRaise(true);
        // The unit has a label of its own because the value label must hold digits alone: its text
        // is converted back with toInt().
        layout->addWidget(new QLabel(QStringLiteral("ms"), buttons));
        layout->addWidget(minus);
        layout->addWidget(plus);
        layout->addStretch(1);
        grid->addWidget(buttons, row++, 2, 1, 2);
    };
    stepper("フレーム時間", Label17, QStringLiteral("Label17"), FrameTimeMinus, FrameTimePlus);
    stepper("最終フレーム時間", Label18, QStringLiteral("Label18"), LastFrameTimeMinus,
        LastFrameTimePlus);

    grid->addWidget(caption("ループ"), row, 0);
    LoopCheckBox = new QCheckBox(Content);
    LoopCheckBox->setObjectName(QStringLiteral("LoopCheckBox"));
    grid->addWidget(LoopCheckBox, row++, 1);

    grid->addWidget(caption("コメント"), row, 0);
    Label19 = ValueLabel(Content, QStringLiteral("Label19"), true);
    grid->addWidget(Label19, row, 1, 1, 2);
    CommentClearButton = IconButton(
        Content, QStringLiteral("CommentClear"), "clean_18", QStringLiteral("コメントをクリア"));
    grid->addWidget(CommentClearButton, row++, 3);
    grid->setColumnStretch(1, 1);
    root->addWidget(Content);

    // QLabel has no clicked signal, so presses on these two labels are caught in eventFilter().
    Label14->installEventFilter(this);
    Label19->installEventFilter(this);
    connect(ExpanderButton, &QToolButton::toggled, this, [this](bool on) { SetExpanded(on); });
    connect(MakeGifButton, &QPushButton::clicked, this, &TVolcanoGifPanel::makeGifRequested);
    connect(FileNameClearButton, &QToolButton::clicked, Label14, &QLabel::clear);
    connect(CommentClearButton, &QToolButton::clicked, Label19, &QLabel::clear);
    // CurrentPosition is optional, and calling an empty std::function throws, hence the test. The
    // text is copied at the click, so moving to another picture later does not change the chosen
    // frame.
    connect(StartFrameButton, &QPushButton::clicked, this, [this] {
        if (CurrentPosition)
            Label15->setText(CurrentPosition());
    });
    connect(EndFrameButton, &QPushButton::clicked, this, [this] {
        if (CurrentPosition)
            Label16->setText(CurrentPosition());
    });
    // The label text is both input and output: "300" goes through LowerFrameTime and comes back as
    // "200", while "100" stays. The connections below copy this lambda because the clicks come
    // after the constructor has ended.
    auto step = [](QLabel *label, int (*change)(int)) {
        label->setText(QString::number(change(label->text().toInt())));
    };
    connect(FrameTimeMinus, &QToolButton::clicked, this,
        [this, step] { step(Label17, LowerFrameTime); });
    connect(FrameTimePlus, &QToolButton::clicked, this,
        [this, step] { step(Label17, RaiseFrameTime); });
    connect(LastFrameTimeMinus, &QToolButton::clicked, this,
        [this, step] { step(Label18, LowerLastFrameTime); });
    connect(LastFrameTimePlus, &QToolButton::clicked, this,
        [this, step] { step(Label18, RaiseLastFrameTime); });
    connect(LoopCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        LoopCheckBox->setText(on ? QStringLiteral("はい") : QStringLiteral("いいえ"));
    });
    // toggled is emitted only on a change, so the text for the initial unchecked state is set by
    // hand.
    LoopCheckBox->setText(QStringLiteral("いいえ"));
    // The button already starts unchecked; this call is needed to hide the content and the two
    // header controls.
    SetExpanded(false);
}

void TVolcanoGifPanel::SetExpanded(bool expanded)
{
    // This runs on each call with true, even when the panel is already open, and then discards
    // what the user entered. The level check box has no default and keeps its state.
    if (expanded) {
        Label14->setText(m_defaults.FileName);
        Label15->clear();
        Label16->clear();
        Label17->setText(QString::number(m_defaults.FrameTime));
        Label18->setText(QString::number(m_defaults.LastFrameTime));
        LoopCheckBox->setChecked(m_defaults.Loop);
        // Set directly as well, since setChecked() emits nothing when the box already has the
        // default state.
        LoopCheckBox->setText(m_defaults.Loop ? QStringLiteral("はい") : QStringLiteral("いいえ"));
        Label19->setText(m_defaults.Comment);
    } else if (m_input) {
        // Rejecting does not emit textValueSelected, so a half-typed text never lands in the label
        // of a closed panel.
        m_input->reject();
    }
    {
        // setChecked() would emit toggled, which is connected to this very function. Without the
        // blocker, a call from code would enter it a second time and fill the values twice.
        const QSignalBlocker blocker(ExpanderButton);
        ExpanderButton->setChecked(expanded);
    }
    ExpanderButton->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    Content->setVisible(expanded);
    LevelCheckBox->setVisible(expanded);
    MakeGifButton->setVisible(expanded);
}

bool TVolcanoGifPanel::IsExpanded() const
{
    // The button's checked state is the only record of whether the panel is open.
    return ExpanderButton->isChecked();
}

QString TVolcanoGifPanel::FileName() const
{
    return Label14->text();
}

QString TVolcanoGifPanel::StartFrame() const
{
    // This is the raw position text, such as "3/20", and is empty until a frame is chosen.
    // FrameLabelToIndex() turns that form into a list index, here 2.
    return Label15->text();
}

QString TVolcanoGifPanel::EndFrame() const
{
    return Label16->text();
}

int TVolcanoGifPanel::FrameTime() const
{
    // Gives 0 while the label is empty, which is the case until the panel is first opened.
    return Label17->text().toInt();
}

int TVolcanoGifPanel::LastFrameTime() const
{
    return Label18->text().toInt();
}

bool TVolcanoGifPanel::Loop() const
{
    return LoopCheckBox->isChecked();
}

QString TVolcanoGifPanel::Comment() const
{
    return Label19->text();
}

bool TVolcanoGifPanel::LevelCorrection() const
{
    return LevelCheckBox->isChecked();
}

bool TVolcanoGifPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == Label14)
            AskText(Label14, QStringLiteral(" ファイル名の入力"), QStringLiteral("ファイル名"));
        else if (watched == Label19)
            AskText(Label19, QStringLiteral("コメントの入力"), QStringLiteral("コメント"));
    }
    // The base class does not consume the event, so the label still gets its press.
    return QWidget::eventFilter(watched, event);
}

// Not a blocking dialog: the page keeps running (playback, downloads) while it is open.
void TVolcanoGifPanel::AskText(QLabel *label, const QString &title, const QString &prompt)
{
    // At most one dialog is open: starting on the comment drops an unfinished file name.
    if (m_input)
        m_input->reject();
    auto *dialog = new QInputDialog(this);
    // The dialog deletes itself when closed, and the QPointer in `m_input` then turns null without
    // further work here.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("GifInputDialog"));
    dialog->setWindowTitle(title);
    dialog->setLabelText(prompt);
    dialog->setTextValue(label->text());
    dialog->setInputMode(QInputDialog::TextInput);
    // Emitted only when the user accepts; cancelling leaves the old text. The text goes into the
    // label as typed, including an empty one.
    connect(dialog, &QInputDialog::textValueSelected, label, &QLabel::setText);
    m_input = dialog;
    dialog->open();
}

} // namespace tavrio
