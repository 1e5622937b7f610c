/*
 * Builds the widgets for one option and carries its value between item and control. The
 * constructor takes either the header path, which leaves FControl null, or the control path, which
 * creates, fills and only then connects the control. Values reach the control through ShowValue
 * with signals blocked and return to the item only through SetControlToValue. A user's edit goes
 * to OnChange, which marks the row touched and emits the signal but leaves the item alone.
 * Building and transfer catch standard exceptions and log them, so one bad option does not stop
 * the rest of the editor.
 */
#include "settings/option_row_widget.h"

#include <exception>

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "common/globals.h"
#include "common/image_lists.h"
#include "common/number_format.h"
#include "settings/color_combo_widget.h"
#include "settings/guarded_edit_widget.h"
#include "settings/option_row_rules.h"
#include "settings/options_error_log.h"
#include "settings/options_item.h"

namespace tavrio {

namespace {

// Heights in pixels. An ordinary row may grow beyond 42 when its hint wraps; the caption strip and
// the heading are fixed.
constexpr int kRowHeight = 42;
constexpr int kUpperHeight = 30;
constexpr int kHeaderHeight = 20;

QString ErrorText(const std::exception &error)
{
    // what() returns plain bytes, which are read here in the system's 8-bit encoding.
    return QString::fromLocal8Bit(error.what());
}

// One line, cut with an ellipsis when the row is too narrow.
class TCaptionLabel final : public QLabel {
public:
    TCaptionLabel(const QString &text, QWidget *parent)
        : QLabel(text, parent)
    {
        // With the width ignored, a long caption does not force the row wider. The layout may
        // shrink the label below its text, and paintEvent then shortens what is drawn.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        const QRect area = contentsRect();
        // The text is cut anew at each paint for the current width, so text() keeps the full
        // caption and a wider row shows more of it.
        painter.drawText(area, static_cast<int>(alignment()),
            fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

QIcon ListIcon(const char *name)
{
    return QIcon(QPixmap::fromImage(
        TImageLists::SmallIcon(TImageLists::SmallIconIndex(QString::fromUtf8(name)), 18)));
}

// An eye, for the reveal button of a masked text.
QIcon EyeIcon()
{
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x60, 0x60, 0x60), 1.4));
    QPainterPath outline;
    // Two curves meet at the corners (2,9) and (16,9). Their control points lie at y 2 and 16, but
    // a quadratic curve goes only halfway there, so the lids reach y 5.5 and 12.5 and stay inside
    // the 18-pixel square.
    outline.moveTo(2, 9);
    outline.quadTo(9, 2, 16, 9);
    outline.quadTo(9, 16, 2, 9);
    painter.drawPath(outline);
    painter.setBrush(QColor(0x60, 0x60, 0x60));
    painter.drawEllipse(QPointF(9, 9), 2.2, 2.2);
    return QIcon(pixmap);
}

int RoundedInteger(double value)
{
    return RoundToInt(value);
}

} // namespace

TOptionRowWidget::TOptionRowWidget(TOptionsItem &item, TColorDialogForm *picker, QWidget *parent)
    : QFrame(parent)
    , m_item(item)
{
    // The key name makes the row findable by object name; the parts inside use fixed names such as
    // Caption and Control.
    setObjectName(QStringLiteral("OptionRow_") + item.KeyName());
    // Needed for the Window colours set by CreateHeader and CreateControl to be painted; a child
    // widget otherwise lets its parent's background show through.
    setAutoFillBackground(true);
    if (IsHeader())
        CreateHeader();
    else
        CreateControl(picker);
}

// The child widgets are deleted by their Qt parent. The item is only referenced and stays with its
// owner.
TOptionRowWidget::~TOptionRowWidget() = default;

bool TOptionRowWidget::IsHeader() const
{
    return m_item.ItemType() == itHeader;
}

// Creates just a caption on grey. FControl, FHintLabel and the buttons stay null, and the value
// methods rely on that or on IsHeader to skip the row.
void TOptionRowWidget::CreateHeader()
{
    try {
        setFixedHeight(kHeaderHeight);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
        setPalette(pal);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 0, 8, 0);
        FCaption = new TCaptionLabel(m_item.Caption(), this);
        FCaption->setObjectName(QStringLiteral("Caption"));
        FCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        QFont font = FCaption->font();
        font.setPixelSize(13);
        FCaption->setFont(font);
        layout->addWidget(FCaption);
        SetCaptionColor(kCaptionDefaultColor);
    } catch (const std::exception &error) {
        WriteOptionsError(QStringLiteral("TOptionsItem.CreateHeader"), ErrorText(error));
    }
}

// Builds the row from top to bottom: caption and control side by side, then the hint, then a
// one-pixel line. If a step throws, the error is logged and the row keeps the parts made so far,
// so the members for later parts can be null even in a row that is not a header.
void TOptionRowWidget::CreateControl(TColorDialogForm *picker)
{
    try {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::white);
        setPalette(pal);
        setMinimumHeight(kRowHeight);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);

        auto *upper = new QWidget(this);
        upper->setFixedHeight(kUpperHeight);
        auto *upperLayout = new QHBoxLayout(upper);
        upperLayout->setContentsMargins(8, 0, 8, 0);
        upperLayout->setSpacing(8);
        FCaption = new TCaptionLabel(m_item.Caption(), upper);
        FCaption->setObjectName(QStringLiteral("Caption"));
        FCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        QFont captionFont = FCaption->font();
        captionFont.setPixelSize(13);
        FCaption->setFont(captionFont);
        // A definite starting colour is needed because RefreshCaption leaves the colour untouched
        // for a text whose default is empty.
        SetCaptionColor(kCaptionDefaultColor);
        // Caption and control have the same stretch factor, so they share the width evenly as far
        // as the control's minimum size permits.
        upperLayout->addWidget(FCaption, 1);
        FControl = NewControl(picker);
        FControl->setObjectName(QStringLiteral("Control"));
        upperLayout->addWidget(FControl, 1);
        layout->addWidget(upper);

        FHintLabel = new QLabel(m_item.HintText(), this);
        FHintLabel->setObjectName(QStringLiteral("Hint"));
        FHintLabel->setWordWrap(true);
        FHintLabel->setContentsMargins(8, 0, 8, 2);
        QFont hintFont = FHintLabel->font();
        hintFont.setPixelSize(11);
        FHintLabel->setFont(hintFont);
        QPalette hintPalette = FHintLabel->palette();
        hintPalette.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
        FHintLabel->setPalette(hintPalette);
        // A hidden label takes no room in the layout, so an option without a hint gets no empty
        // text line.
        FHintLabel->setVisible(!m_item.HintText().isEmpty());
        layout->addWidget(FHintLabel);

        FSeparator = new QFrame(this);
        FSeparator->setFixedHeight(1);
        FSeparator->setAutoFillBackground(true);
        QPalette linePalette = FSeparator->palette();
        linePalette.setColor(QPalette::Window, QColor(0xD3, 0xD3, 0xD3));
        FSeparator->setPalette(linePalette);
        layout->addWidget(FSeparator);

        SetValueToControl();
        // Only now, so that building the row raises no change.
        ConnectControl();
    } catch (const std::exception &error) {
        WriteOptionsError(QStringLiteral("TOptionsItem.CreateControl"), ErrorText(error));
    }
}

// Chooses the widget by item type. The types that leave the switch share the line edit at the end,
// which then gets a reveal or chooser button if needed. Headers do not come here, since the
// constructor sends them to CreateHeader. A new widget class also needs a branch in
// ConnectControl, ShowValue and SetControlToValue, which recognise the control by its class.
QWidget *TOptionRowWidget::NewControl(TColorDialogForm *picker)
{
    switch (m_item.ItemType()) {
    case itInteger:
    case itSingle: {
        auto *box = new TNumberBoxEx(this);
        const TNumberBoxSetup setup = NumberBoxSetup(m_item);
        box->setDecimals(setup.Decimals);
        box->setRange(setup.Min, setup.Max);
        box->setSingleStep(setup.Step);
        box->setToolTip(DefaultValueHint(m_item));
        return box;
    }
    case itBoolean:
        return new QCheckBox(this);
    case itStrList: {
        auto *list = new TComboBoxEx(this);
        // The stored value is the position in this list, so the entries must be added in the order
        // of Choices.
        list->addItems(m_item.Choices());
        return list;
    }
    case itColor:
        return new TColorComboEx(picker, this);
    case itString:
        if (IsFontNameItem(m_item)) {
            auto *fonts = new TComboEditEx(this);
            fonts->addItems(QFontDatabase::families());
            return fonts;
        }
        break;
    case itPassword:
    case itFolder:
    case itFile:
    case itHeader:
        break;
    }
    auto *edit = new QLineEdit(this);
    // No tool tip on a text: it would show the value, and a secret must never be shown.
    if (m_item.IsSecret()) {
        edit->setEchoMode(QLineEdit::Password);
        FSubControl = edit->addAction(EyeIcon(), QLineEdit::TrailingPosition);
        FSubControl->setObjectName(QStringLiteral("RevealButton"));
        FSubControl->setToolTip(QStringLiteral("表示／非表示"));
        // The button starts unchecked, which matches the masked mode set above; each toggle then
        // passes the new state to the lambda.
        FSubControl->setCheckable(true);
        // With the edit as context object, the connection ends when the edit is destroyed, so the
        // captured pointer is not used after that.
        connect(FSubControl, &QAction::toggled, edit, [edit](bool shown) {
            edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        });
    } else if (m_item.ItemType() == itFolder || m_item.ItemType() == itFile) {
        FEditButton = edit->addAction(ListIcon("Folder_18"), QLineEdit::TrailingPosition);
        FEditButton->setObjectName(QStringLiteral("EditButton"));
        connect(FEditButton, &QAction::triggered, this, &TOptionRowWidget::ChoosePath);
    }
    return edit;
}

// Connects the one change signal that fits the control's class to OnChange. For a line edit this
// is textEdited, which reports typing but not setText; code that fills the edit on the user's
// behalf must therefore call OnChange itself, as ChoosePath does.
void TOptionRowWidget::ConnectControl()
{
    if (auto *box = qobject_cast<TNumberBoxEx *>(FControl))
        connect(box, &TNumberBoxEx::valueChange, this, &TOptionRowWidget::OnChange);
    else if (auto *check = qobject_cast<QCheckBox *>(FControl))
        connect(check, &QCheckBox::toggled, this, &TOptionRowWidget::OnChange);
    else if (auto *list = qobject_cast<TComboBoxEx *>(FControl))
        connect(list, &TComboBoxEx::valueChange, this, &TOptionRowWidget::OnChange);
    else if (auto *fonts = qobject_cast<TComboEditEx *>(FControl))
        connect(fonts, &TComboEditEx::valueChange, this, &TOptionRowWidget::OnChange);
    else if (auto *color = qobject_cast<TColorComboEx *>(FControl))
        connect(color, &TColorComboEx::changed, this, &TOptionRowWidget::OnChange);
    else if (auto *edit = qobject_cast<QLineEdit *>(FControl))
        connect(edit, &QLineEdit::textEdited, this, &TOptionRowWidget::OnChange);
}

// Puts a value into the control without reporting a change and without touching the item, the
// caption or m_touched; the callers set those to suit a stored value or a default. It does nothing
// while there is no control.
void TOptionRowWidget::ShowValue(const TOptionValue &value)
{
    if (!FControl)
        return;
    // Without this, setChecked would emit toggled, and OnChange would mark the row as touched and
    // announce an edit the user never made.
    const QSignalBlocker block(FControl);
    if (auto *box = qobject_cast<TNumberBoxEx *>(FControl)) {
        box->SetInitValue(ValueToDouble(value));
    } else if (auto *check = qobject_cast<QCheckBox *>(FControl)) {
        check->setChecked(ValueToBoolean(value));
        // OnChange normally updates this text, but it does not run while the signals are blocked.
        check->setText(check->isChecked() ? QStringLiteral("はい") : QStringLiteral("いいえ"));
    } else if (auto *list = qobject_cast<TComboBoxEx *>(FControl)) {
        list->SetInitValue(ValueToInteger(value));
    } else if (auto *fonts = qobject_cast<TComboEditEx *>(FControl)) {
        fonts->SetInitValue(ValueToString(value));
    } else if (auto *color = qobject_cast<TColorComboEx *>(FControl)) {
        // Colours are kept as signed integers with the same bits: 0xFF0000FF is stored as
        // -16776961, and the cast restores the unsigned form.
        color->SetColorQuietly(static_cast<quint32>(ValueToInteger(value)));
    } else if (auto *edit = qobject_cast<QLineEdit *>(FControl)) {
        edit->setText(ValueToString(value));
        // Shows the beginning of a long text; setText leaves the cursor, and so the visible part,
        // at the end.
        edit->setCursorPosition(0);
    }
}

void TOptionRowWidget::SetValueToControl()
{
    try {
        if (IsHeader())
            return;
        ShowValue(m_item.Value());
        // Control and item now agree, so there is nothing left to store. If ShowValue throws, the
        // flag keeps its former state.
        m_touched = false;
        RefreshCaption();
    } catch (const std::exception &error) {
        WriteOptionsError(QStringLiteral("TOptionsItem.SetValueToControl"), ErrorText(error));
    }
}

// Only the control receives the default; the item keeps its old value until SetControlToValue
// runs. The row counts as touched so that the pending default can be noticed, but no changed
// signal is raised.
void TOptionRowWidget::SetDefaultValueToControl()
{
    try {
        if (IsHeader())
            return;
        ShowValue(m_item.DefaultValue());
        m_touched = true;
        // Set directly, because RefreshCaption would judge the item's stored value, which is still
        // the old one.
        SetCaptionColor(kCaptionDefaultColor);
    } catch (const std::exception &error) {
        WriteOptionsError(
            QStringLiteral("TOptionsItem.SetDefaultValueToControl"), ErrorText(error));
    }
}

// Stores the control's content in the item and clears the touched flag. The caption is not
// recoloured here; call RefreshCaption afterwards. A header has no control and is left alone.
void TOptionRowWidget::SetControlToValue()
{
    try {
        if (!FControl)
            return;
        if (auto *box = qobject_cast<TNumberBoxEx *>(FControl)) {
            // The decimal branch compares text, not numbers. A stored 0.301 in a two-decimal box
            // reads 0.30; the unchanged box gives the same text, so 0.301 is kept. After an edit
            // to 0.35 the texts differ and the new number is stored.
            if (m_item.ItemType() == itInteger) {
                m_item.SetValue(RoundedInteger(box->value()));
            } else if (box->cleanText()
                != FormatSingleValue(ValueToDouble(m_item.Value()), box->decimals())) {
                // Going through float limits the number to single precision, the form that
                // ValueToString recognises and prints briefly, as 0.35 rather than a long tail of
                // digits.
                m_item.SetValue(static_cast<double>(static_cast<float>(box->value())));
            }
        } else if (auto *check = qobject_cast<QCheckBox *>(FControl)) {
            m_item.SetValue(check->isChecked());
        } else if (auto *list = qobject_cast<TComboBoxEx *>(FControl)) {
            m_item.SetValue(static_cast<qint32>(list->currentIndex()));
        } else if (auto *fonts = qobject_cast<TComboEditEx *>(FControl)) {
            m_item.SetValue(fonts->currentText());
        } else if (auto *color = qobject_cast<TColorComboEx *>(FControl)) {
            // The reverse of the cast in ShowValue; the bits stay the same and the top alpha bit
            // becomes the sign.
            m_item.SetValue(static_cast<qint32>(color->Color()));
        } else if (auto *edit = qobject_cast<QLineEdit *>(FControl)) {
            m_item.SetValue(edit->text());
        }
        // Not reached when SetValue throws, so a row whose value could not be stored remains
        // touched.
        m_touched = false;
    } catch (const std::exception &error) {
        WriteOptionsError(QStringLiteral("TOptionsItem.SetControlToValue"), ErrorText(error));
    }
}

void TOptionRowWidget::RefreshCaption()
{
    // Judges the item's stored value, not what the control shows, so the colour does not follow an
    // edit before it is stored. An empty result keeps the present colour.
    if (const auto changedFromDefault = CaptionShowsChanged(m_item, m_item.Value()))
        SetCaptionColor(*changedFromDefault ? kCaptionChangedColor : kCaptionDefaultColor);
}

void TOptionRowWidget::SetCaptionColor(quint32 color)
{
    if (!FCaption)
        return;
    QPalette pal = FCaption->palette();
    // fromRgba takes the alpha from the top byte; the QColor constructor for a QRgb would ignore
    // it.
    pal.setColor(QPalette::WindowText, QColor::fromRgba(color));
    FCaption->setPalette(pal);
}

quint32 TOptionRowWidget::CaptionColor() const
{
    // Zero, fully transparent black, means that there is no caption and differs from both caption
    // colours.
    return FCaption ? FCaption->palette().color(QPalette::WindowText).rgba() : 0u;
}

// Lets the user pick a folder or a file, starting in AppFolder, and treats the choice like a typed
// edit.
void TOptionRowWidget::ChoosePath()
{
    auto *edit = qobject_cast<QLineEdit *>(FControl);
    if (!edit)
        return;
    const QString chosen = m_item.ItemType() == itFolder
        ? QFileDialog::getExistingDirectory(this, QStringLiteral("フォルダを選択"), AppFolder)
        : QFileDialog::getOpenFileName(this, QString(), AppFolder);
    // A cancelled dialog returns an empty string. Neither that nor picking the same path again
    // counts as a change.
    if (chosen.isEmpty() || chosen == edit->text())
        return;
    edit->setText(chosen);
    // setText does not emit textEdited, so the change must be reported by hand.
    OnChange();
}

void TOptionRowWidget::OnChange()
{
    try {
        if (auto *check = qobject_cast<QCheckBox *>(FControl))
            check->setText(check->isChecked() ? QStringLiteral("はい") : QStringLiteral("いいえ"));
        // Set before the signal, so that a directly connected slot already sees Touched() as true.
        m_touched = true;
        Q_EMIT changed(m_item);
    } catch (const std::exception &error) {
        WriteOptionsError(QStringLiteral("TOptionsItem.OnChange"), ErrorText(error));
    }
}

} // namespace tavrio
