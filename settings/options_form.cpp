/*
 * Builds the advanced settings page and runs its edit cycle. A menu button leads through
 * MenuButtonClick to ShowSection, which deletes the old rows and creates one row widget per item
 * of the chosen section. An edit in a row arrives at SectionChange, which enables Apply and Cancel
 * and disables the menu. Apply moves data from controls to values, from values to the in-memory
 * ini and from there to the file; Cancel refills the controls from the values. The enabled state
 * of the Apply button doubles as the record of unsaved edits.
 */
#include "settings/options_form.h"

#include <algorithm>
#include <exception>

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "common/globals.h"
#include "common/image_lists.h"
#include "common/page_bar_widget.h"
#include "settings/color_picker_widget.h"
#include "settings/last_applied_options.h"
#include "settings/option_row_widget.h"
#include "settings/options.h"
#include "settings/options_error_log.h"

namespace tavrio {

namespace {

// The back button's tag: the page's value among the window's pages.
constexpr int kAdvancedOptionsTag = 2;
constexpr int kMenuBarHeight = 32;
constexpr int kMenuButtonWidth = 72;

QIcon SmallIcon(const char *name)
{
    return QIcon(QPixmap::fromImage(
        TImageLists::SmallIcon(TImageLists::SmallIconIndex(QString::fromUtf8(name)), 18)));
}

// The picture a button shows; kept as a property as well, so the state can be read back.
void SetImage(QToolButton *button, const char *name)
{
    button->setIcon(SmallIcon(name));
    button->setProperty("imageName", QString::fromUtf8(name));
}

void AddOptionsFormError(const QString &place, const std::exception &error)
{
    WriteOptionsError(place, QString::fromLocal8Bit(error.what()));
}

} // namespace

TOptionsForm::TOptionsForm(TOptions &options, QWidget *parent)
    : QWidget(parent)
    , m_options(options)
{
    setObjectName(QStringLiteral("AdvancedOptionsBase"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *pageBar = new TPageBarWidget(QStringLiteral("AdvancedOptionsBar"),
        QStringLiteral("SpeedButton2"), kAdvancedOptionsTag, QStringLiteral("詳細設定"), this);
    BackButton = pageBar->BackButton;
    layout->addWidget(pageBar);

    m_menuBar = new QWidget(this);
    m_menuBar->setObjectName(QStringLiteral("AdvancedMenuBar"));
    m_menuBar->setFixedHeight(kMenuBarHeight);
    BuildMenu(m_menuBar);
    layout->addWidget(m_menuBar);

    VertScrollBox1 = new QScrollArea(this);
    VertScrollBox1->setObjectName(QStringLiteral("VertScrollBox1"));
    VertScrollBox1->setWidgetResizable(true);
    VertScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    VertScrollBox1->setFrameShape(QFrame::NoFrame);
    m_rowsBase = new QWidget(VertScrollBox1);
    m_rowsBase->setObjectName(QStringLiteral("OptionRowsBase"));
    m_rowsLayout = new QVBoxLayout(m_rowsBase);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    m_rowsLayout->addStretch(1);
    VertScrollBox1->setWidget(m_rowsBase);
    layout->addWidget(VertScrollBox1, 1);

    auto *buttonBar = new QWidget(this);
    buttonBar->setObjectName(QStringLiteral("AdvancedButtonBar"));
    BuildButtons(buttonBar);
    layout->addWidget(buttonBar);

    m_colorDialog = new TColorDialogForm(this);
    m_colorDialogGuard = m_colorDialog;
}

// A picker still inside this form is deleted by Qt with the other children. One that moved
// elsewhere has to be deleted here, unless its new parent went first and the guard is null.
TOptionsForm::~TOptionsForm()
{
    // The picker lives on the pop-up layer (or the window) once it was shown there.
    if (m_colorDialogGuard && !isAncestorOf(m_colorDialogGuard))
        delete m_colorDialogGuard.data();
}

void TOptionsForm::BuildMenu(QWidget *bar)
{
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto arrow = [bar](const char *name, const char *hint, Qt::ArrowType type) {
        auto *button = new QToolButton(bar);
        button->setObjectName(QString::fromUtf8(name));
        button->setToolTip(QString::fromUtf8(hint));
        button->setArrowType(type);
        button->setAutoRaise(true);
        button->setFixedSize(20, kMenuBarHeight);
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    SpeedButton7 = arrow("SpeedButton7", "左へスクロール", Qt::LeftArrow);
    SpeedButton8 = arrow("SpeedButton8", "右へスクロール", Qt::RightArrow);
    connect(SpeedButton7, &QToolButton::clicked, this, [this] { ScrollMenu(-150); });
    connect(SpeedButton8, &QToolButton::clicked, this, [this] { ScrollMenu(150); });

    HorzScrollBox1 = new QScrollArea(bar);
    HorzScrollBox1->setObjectName(QStringLiteral("HorzScrollBox1"));
    HorzScrollBox1->setFrameShape(QFrame::NoFrame);
    HorzScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    HorzScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    HorzScrollBox1->setWidgetResizable(false);
    // Wheel events go to the viewport or to the button under the pointer, so the filter is
    // installed on both.
    HorzScrollBox1->viewport()->installEventFilter(this);
    auto *strip = new QWidget(HorzScrollBox1);
    strip->setObjectName(QStringLiteral("AdvancedMenuStrip"));
    auto *stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->setSpacing(0);
    m_menuGroup = new QButtonGroup(this);
    m_menuGroup->setObjectName(QStringLiteral("AdvancedMenuButtons"));
    m_menuGroup->setExclusive(true);
    const auto &sections = m_options.ClassList();
    // The tag is the position in ClassList(), not in MenuButtons. Sections without a caption are
    // skipped: if only section 0 has none, MenuButtons[0] carries tag 1, so go from a button to
    // its section through the tag.
    for (int tag = 0; tag < static_cast<int>(sections.size()); ++tag) {
        const QString caption = sections[static_cast<std::size_t>(tag)]->OptionsClassName();
        if (caption.isEmpty())
            continue;
        auto *button = new QToolButton(strip);
        button->setObjectName(QStringLiteral("AdvancedMenuButton%1").arg(tag));
        button->setText(caption);
        button->setToolTip(QStringLiteral("マウスホイールで左右にスクロール"));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(kMenuButtonWidth, kMenuBarHeight);
        button->setProperty("tag", tag);
        button->installEventFilter(this);
        QFont font = button->font();
        font.setPixelSize(11);
        button->setFont(font);
        m_menuGroup->addButton(button, tag);
        stripLayout->addWidget(button);
        MenuButtons.push_back(button);
        connect(button, &QToolButton::clicked, this, [this, tag] { MenuButtonClick(tag); });
    }
    // With setWidgetResizable(false) the scroll area keeps the strip's own size, so the strip is
    // sized once the buttons are in.
    strip->adjustSize();
    HorzScrollBox1->setWidget(strip);

    layout->addWidget(SpeedButton7);
    layout->addWidget(HorzScrollBox1, 1);
    layout->addWidget(SpeedButton8);
}

void TOptionsForm::BuildButtons(QWidget *bar)
{
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addStretch(1);
    auto button = [bar, layout](const char *name, const char *hint) {
        auto *b = new QToolButton(bar);
        b->setObjectName(QString::fromUtf8(name));
        b->setToolTip(QString::fromUtf8(hint));
        b->setAutoRaise(true);
        b->setIconSize(QSize(18, 18));
        b->setFixedSize(32, 28);
        layout->addWidget(b);
        return b;
    };
    SpeedButton3 = button("SpeedButton3", "適用");
    SpeedButton4 = button("SpeedButton4", "取り消し");
    SpeedButton5 = button("SpeedButton5", "デフォルト（初期化）");
    SetImage(SpeedButton5, "Default_18");
    connect(SpeedButton3, &QToolButton::clicked, this, &TOptionsForm::SpeedButton3Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TOptionsForm::SpeedButton4Click);
    connect(SpeedButton5, &QToolButton::clicked, this, &TOptionsForm::SpeedButton5Click);
    // Apply and Cancel start disabled and get their grey pictures here; SpeedButton5 keeps one
    // picture because it is not switched.
    SetButtonStates(false);
}

void TOptionsForm::SetPopupLayer(QWidget *layer)
{
    m_colorDialog->SetPopupLayer(layer);
}

bool TOptionsForm::HasPendingChanges() const
{
    // The button bar is separate from m_menuBar, so disabling the menu does not affect this
    // answer.
    return SpeedButton3->isEnabled();
}

// Back on the page: rows the user has not changed show the values as they are now, so a
// value another page set is never written back from a stale row.
void TOptionsForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    for (TOptionRowWidget *row : m_rows)
        if (!row->Touched())
            row->SetValueToControl();
}

bool TOptionsForm::eventFilter(QObject *watched, QEvent *event)
{
    // The menu bar scrolls sideways with the wheel, over the bar and over its buttons.
    if (event->type() == QEvent::Wheel
        && (watched == HorzScrollBox1->viewport()
            || MenuButtons.end() != std::find(MenuButtons.begin(), MenuButtons.end(), watched))) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint delta = wheel->angleDelta();
        // A wheel that reports only sideways movement is used as well. One notch is 120: a delta
        // of 120 gives -120 / 120 * 72 = -72, one button to the left, and -240 gives 144 to the
        // right.
        const int steps = delta.y() != 0 ? delta.y() : delta.x();
        ScrollMenu(-steps / 120 * kMenuButtonWidth);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TOptionsForm::ScrollMenu(int dx)
{
    QScrollBar *bar = HorzScrollBox1->horizontalScrollBar();
    // setValue clamps to the bar's range, so scrolling past either end simply stops there. The bar
    // works although it is hidden.
    bar->setValue(bar->value() + dx);
}

void TOptionsForm::MenuButtonClick(int tag)
{
    // The exclusive group has already moved the check mark when clicked arrives, so refusing the
    // change includes putting the mark back on the shown section.
    if (PageLocked.load()) {
        // The pressed button stays the one of the section shown.
        for (QToolButton *button : MenuButtons)
            button->setChecked(m_currentItemList
                && m_options.ClassList()[static_cast<std::size_t>(button->property("tag").toInt())]
                    == m_currentItemList);
        return;
    }
    if (BusyStart)
        BusyStart();
    // Caught here so that BusyEnd still runs when building the section throws.
    try {
        ShowSection(tag);
    } catch (const std::exception &error) {
        AddOptionsFormError(QStringLiteral("TOptions.MenuButtonClick"), error);
    }
    if (BusyEnd)
        BusyEnd();
}

void TOptionsForm::ShowSection(int tag)
{
    const auto &sections = m_options.ClassList();
    if (tag < 0 || tag >= static_cast<int>(sections.size()))
        return;
    // The old rows go before m_currentItemList changes, so m_rows does not mix two sections. This
    // method does not apply pending edits first.
    FreeControls();
    m_currentItemList = sections[static_cast<std::size_t>(tag)];
    // Needed for direct calls, where no click has checked the button.
    for (QToolButton *button : MenuButtons)
        button->setChecked(button->property("tag").toInt() == tag);
    CreateControls();
    // A new section starts with nothing pending.
    SetButtonStates(false);
    VertScrollBox1->verticalScrollBar()->setValue(0);
    VertScrollBox1->horizontalScrollBar()->setValue(0);
}

void TOptionsForm::FreeControls()
{
    try {
        // Deleting a widget also takes it out of its layout, which leaves only the stretch;
        // clearing m_rows then drops the dangling pointers.
        for (TOptionRowWidget *row : m_rows)
            delete row;
        m_rows.clear();
    } catch (const std::exception &error) {
        AddOptionsFormError(QStringLiteral("TOptionsItemList.FreeControls"), error);
    }
}

void TOptionsForm::CreateControls()
{
    if (!m_currentItemList)
        return;
    try {
        // Painting is held back while the rows go in. It is switched on again after the catch, so
        // a failed row does not leave the area frozen.
        m_rowsBase->setUpdatesEnabled(false);
        // Inserting at count() - 1 keeps the item order: with only the stretch the count is 1 and
        // the first row goes to 0, the next sees 2 and goes to 1.
        for (int index = 0; index < m_currentItemList->Count(); ++index) {
            auto *row
                = new TOptionRowWidget(m_currentItemList->Item(index), m_colorDialog, m_rowsBase);
            // Above the stretch that keeps the rows at the top.
            m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, row);
            // At once, not at the layout's next turn: the rows take the focus and the
            // keyboard as soon as they are there.
            row->show();
            connect(row, &TOptionRowWidget::changed, this, &TOptionsForm::SectionChange);
            m_rows.push_back(row);
        }
    } catch (const std::exception &error) {
        AddOptionsFormError(QStringLiteral("TOptionsItemList.CreateControls"), error);
    }
    m_rowsBase->setUpdatesEnabled(true);
}

void TOptionsForm::SectionChange(TOptionsItem &)
{
    // Which item changed is not looked at, because Apply takes over each row of the section.
    SetButtonStates(true);
    // The section cannot be left with changes that were neither applied nor cancelled;
    // the window's other pages stay reachable.
    SetMenuEnabled(false);
    PageLocked = false;
}

// Apply: the shown section's controls into its values, the section into the file, and
// its name for the monitor's next tick.
void TOptionsForm::SpeedButton3Click()
{
    if (!m_currentItemList || !SpeedButton3->isEnabled())
        return;
    LastAppliedOptions = m_currentItemList->SectionName();
    try {
        // Values come first: WriteIni below copies the items' values into the ini, and SaveIni
        // writes that ini to the file.
        for (TOptionRowWidget *row : m_rows)
            row->SetControlToValue();
    } catch (const std::exception &error) {
        AddOptionsFormError(QStringLiteral("TOptionsItemList.SetControlToValue"), error);
    }
    SetButtonStates(false);
    SetMenuEnabled(true);
    PageLocked = false;
    m_currentItemList->WriteIni();
    // The result is not used here: SaveIni logs a failure, and the difference stays in memory for
    // the next save.
    m_options.SaveIni();
    for (TOptionRowWidget *row : m_rows)
        row->RefreshCaption();
}

// Cancel: the stored values back into the controls.
void TOptionsForm::SpeedButton4Click()
{
    if (!m_currentItemList || !SpeedButton4->isEnabled())
        return;
    // If refilling a control emits changed, SectionChange runs and marks the section as edited;
    // the resets after the loop undo that.
    for (TOptionRowWidget *row : m_rows)
        row->SetValueToControl();
    SetButtonStates(false);
    SetMenuEnabled(true);
    PageLocked = false;
}

// Default: the defaults into the controls; the values change only with Apply.
void TOptionsForm::SpeedButton5Click()
{
    if (!m_currentItemList)
        return;
    // Only the controls are filled, so Cancel can still bring the stored values back.
    for (TOptionRowWidget *row : m_rows)
        row->SetDefaultValueToControl();
    SetButtonStates(true);
    SetMenuEnabled(true);
    PageLocked = false;
}

void TOptionsForm::SetButtonStates(bool changed)
{
    // These two flags are what HasPendingChanges and the click handlers check, so state and
    // pictures are changed together.
    SpeedButton3->setEnabled(changed);
    SpeedButton4->setEnabled(changed);
    SetImage(SpeedButton3, changed ? "Check_Blue_18" : "Check_Gray_18");
    SetImage(SpeedButton4, changed ? "Cancel_18" : "Cancel_Gray_18");
}

void TOptionsForm::SetMenuEnabled(bool enabled)
{
    // Disabling the bar covers its section buttons and arrows; the back button sits in the page
    // bar and stays usable.
    m_menuBar->setEnabled(enabled);
}

} // namespace tavrio
