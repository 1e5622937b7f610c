/*
 * Runs the basic settings page: a menu strip on top, a stack of three tabs and a bottom bar to
 * apply, cancel or restore defaults. Tabs are filled from the options, and an edit is held as
 * pending until it is applied or cancelled. While it is pending, the shared PageLocked flag is set
 * and the menu is disabled, so the tab cannot be changed under it. The location tab also has a map
 * view and a background amplification lookup, which are dropped when the user moves to another
 * tab. An area code lookup is either supplied from outside or created on first use.
 */
#include "location/basic_options_form.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/globals.h"
#include "common/page_bar_widget.h"
#include "location/area_code_location.h"
#include "location/basic_options_form_parts.h"
#include "location/city_code_table.h"
#include "location/edge_gate_script.h"
#include "location/edge_gate_view.h"
#include "location/mesh_info.h"
#include "settings/options.h"

namespace tavrio {

namespace {

// The back button's tag: the page's value among the window's pages.
constexpr int kBasicOptionsTag = 3;
constexpr int kMenuButtonWidth = 80;
constexpr int kMenuScrollStep = 150;

} // namespace

// The bars and tabs are built before the first ShowTab, which touches the stack, the bottom bar
// and the menu group. The first tab is loaded here directly because no menu click has happened
// yet.
TBasicOptionsForm::TBasicOptionsForm(TOptions &options, QWidget *parent)
    : QWidget(parent)
    , m_options(options)
    , m_ampLookup(std::make_unique<TMeshInfoLookup>())
{
    setObjectName(QStringLiteral("BasicOptionsForm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *pageBar = new TPageBarWidget(QStringLiteral("BasicOptionsBar"),
        QStringLiteral("BasicOptionsBackButton"), kBasicOptionsTag, QStringLiteral("基本設定"),
        this);
    BackButton = pageBar->BackButton;
    layout->addWidget(pageBar);
    layout->addWidget(BuildMenuBar());

    TabControl1 = new QStackedWidget(this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    TabItem1 = BuildQuickTab();
    TabItem2 = BuildLocationTab();
    TabItem3 = BuildPushTab();
    // The order matters: CurrentTab casts the stack index straight to TTab, and ShowTab passes a
    // TTab back as the index.
    for (QWidget *tab : {TabItem1, TabItem2, TabItem3})
        TabControl1->addWidget(tab);
    layout->addWidget(TabControl1, 1);
    layout->addWidget(BuildBottomBar());

    // The busy callback drives the optional BusyStart and BusyEnd hooks, each of which is called
    // only if it has been set.
    m_ampLookup->SetOnBusy([this](bool busy) {
        if (busy && BusyStart)
            BusyStart();
        else if (!busy && BusyEnd)
            BusyEnd();
        // Nothing is applied while the amplification is still on its way.
        SpeedButton13->setEnabled(!busy);
        SpeedButton17->setEnabled(!busy);
    });

    ShowTab(tabQuick);
    SpeedButton1->setChecked(true);
    FLastTabItem = TabItem1;
    LoadQuickTab();
}

TBasicOptionsForm::~TBasicOptionsForm()
{
    // The lookup's worker may be handing its answer over; it must be gone before the
    // controls it writes to.
    m_ampLookup.reset();
    delete FWebBrowser;
    FWebBrowser = nullptr;
    // PageLocked is shared with code outside this form, so it is released here only if this form's
    // own edit set it; otherwise a form destroyed with an edit pending would leave the lock on.
    if (m_lockedPage)
        PageLocked = false;
}

QWidget *TBasicOptionsForm::BuildMenuBar()
{
    Layout5 = new QWidget(this);
    Layout5->setObjectName(QStringLiteral("Layout5"));
    Layout5->setAttribute(Qt::WA_StyledBackground);
    Layout5->setStyleSheet(QStringLiteral("#Layout5 { background: #F0F0F0; }"));
    Layout5->setFixedHeight(kBarHeight);
    auto *layout = new QHBoxLayout(Layout5);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto arrow = [this](const char *name, const char *hint, Qt::ArrowType type) {
        auto *button = new QToolButton(Layout5);
        button->setObjectName(QString::fromUtf8(name));
        button->setToolTip(QString::fromUtf8(hint));
        button->setArrowType(type);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(20, kBarHeight);
        return button;
    };
    SpeedButton7 = arrow("SpeedButton7", "左へスクロール", Qt::LeftArrow);
    SpeedButton8 = arrow("SpeedButton8", "右へスクロール", Qt::RightArrow);
    connect(SpeedButton7, &QToolButton::clicked, this, [this] { ScrollMenu(-kMenuScrollStep); });
    connect(SpeedButton8, &QToolButton::clicked, this, [this] { ScrollMenu(kMenuScrollStep); });

    HorzScrollBox1 = new QScrollArea(Layout5);
    HorzScrollBox1->setObjectName(QStringLiteral("HorzScrollBox1"));
    HorzScrollBox1->setFrameShape(QFrame::NoFrame);
    HorzScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    HorzScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *strip = new QWidget(HorzScrollBox1);
    strip->setObjectName(QStringLiteral("BasicMenuStrip"));
    auto *stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->setSpacing(0);
    m_menuGroup = new QButtonGroup(this);
    // Exclusive, so checking one tab button unchecks the previous one.
    m_menuGroup->setExclusive(true);
    auto tabButton = [&](const char *name, const char *caption, int tag) {
        auto *button = new QToolButton(strip);
        button->setObjectName(QString::fromUtf8(name));
        button->setText(QString::fromUtf8(caption));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(kMenuButtonWidth, kBarHeight);
        button->setProperty("tag", tag);
        // The tag doubles as the group id, which lets ShowTab find the button belonging to a tab.
        m_menuGroup->addButton(button, tag);
        stripLayout->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, tag] { MenuButtonsClick(tag); });
        return button;
    };
    SpeedButton1 = tabButton("SpeedButton1", "基本", tabQuick);
    SpeedButton2 = tabButton("SpeedButton2", "現在地", tabLocation);
    SpeedButton6 = tabButton("SpeedButton6", "通知", tabPush);
    // The strip keeps this size inside the scroll area: three buttons of 80 make 240 pixels. In a
    // viewport of 160 that leaves a scroll range of 80.
    strip->adjustSize();
    HorzScrollBox1->setWidget(strip);

    layout->addWidget(SpeedButton7);
    layout->addWidget(HorzScrollBox1, 1);
    layout->addWidget(SpeedButton8);
    return Layout5;
}

QWidget *TBasicOptionsForm::BuildBottomBar()
{
    Layout4 = new QWidget(this);
    Layout4->setObjectName(QStringLiteral("Layout4"));
    Layout4->setFixedHeight(kBarHeight);
    auto *layout = new QHBoxLayout(Layout4);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addStretch(1);
    auto button = [&](const char *name, const char *hint) {
        auto *b = new QToolButton(Layout4);
        b->setObjectName(QString::fromUtf8(name));
        b->setToolTip(QString::fromUtf8(hint));
        b->setAutoRaise(true);
        b->setIconSize(QSize(18, 18));
        b->setFixedSize(32, 28);
        layout->addWidget(b);
        return b;
    };
    SpeedButton13 = button("SpeedButton13", "適用");
    SpeedButton12 = button("SpeedButton12", "取り消し");
    SpeedButton11 = button("SpeedButton11", "デフォルト（初期化）");
    SetButtonImage(SpeedButton11, "Default_18");
    SetButtonImage(SpeedButton13, "Check_Gray_18");
    SetButtonImage(SpeedButton12, "Cancel_Gray_18");
    connect(SpeedButton13, &QToolButton::clicked, this, &TBasicOptionsForm::SpeedButton13Click);
    connect(SpeedButton12, &QToolButton::clicked, this, &TBasicOptionsForm::SpeedButton12Click);
    connect(SpeedButton11, &QToolButton::clicked, this, &TBasicOptionsForm::SpeedButton11Click);
    return Layout4;
}

// Valid only while the stack holds its tabs in TTab order, as the constructor adds them.
TBasicOptionsForm::TTab TBasicOptionsForm::CurrentTab() const
{
    return static_cast<TTab>(TabControl1->currentIndex());
}

void TBasicOptionsForm::ShowTab(TTab tab)
{
    TabControl1->setCurrentIndex(tab);
    // The push tab has no apply, cancel or default buttons; the click handlers for them deal only
    // with the other two tabs.
    Layout4->setVisible(tab != tabPush);
    // setChecked does not emit clicked, so this cannot lead back into MenuButtonsClick.
    if (QAbstractButton *button = m_menuGroup->button(tab))
        button->setChecked(true);
}

void TBasicOptionsForm::ScrollMenu(int dx)
{
    QScrollBar *bar = HorzScrollBox1->horizontalScrollBar();
    // The scroll bar clamps the value to its range, so no end check is needed: with a range of 0
    // to 80, a step of 150 from 0 stops at 80.
    bar->setValue(bar->value() + dx);
}

void TBasicOptionsForm::MenuButtonsClick(int tag)
{
    if (PageLocked.load() || tag < tabQuick || tag > tabPush) {
        // The click checked its button; the tab shown keeps its own.
        ShowTab(CurrentTab());
        return;
    }
    // Must come before the switch, while CurrentTab still names the tab being left. Clicking the
    // location button again keeps the map open.
    if (CurrentTab() == tabLocation && tag != tabLocation)
        FreeBrowser();
    switch (tag) {
    case tabQuick:
        ShowTab(tabQuick);
        LoadQuickTab();
        break;
    case tabLocation:
        ShowTab(tabLocation);
        FillGrid(LocationRowsFromOptions(m_options.Location()));
        break;
    case tabPush:
        // Unlike the other two tabs, which are reloaded on every click, this one is loaded only
        // when it is entered from another tab.
        if (CurrentTab() != tabPush) {
            ShowTab(tabPush);
            LoadPushTab();
        }
        break;
    }
    FLastTabItem = TabControl1->currentWidget();
}

// Pending: something on the shown tab was changed and neither applied nor cancelled.
// The page keeps the window from changing page meanwhile.
void TBasicOptionsForm::SetPending(bool pending)
{
    m_pending = pending;
    SetButtonImage(SpeedButton13, pending ? "Check_Blue_18" : "Check_Gray_18");
    SetButtonImage(SpeedButton12, pending ? "Cancel_18" : "Cancel_Gray_18");
    PageLocked = pending;
    // Remembers that the lock is this form's own, for the destructor.
    m_lockedPage = pending;
    Layout5->setEnabled(!pending);
}

void TBasicOptionsForm::SpeedButton13Click()
{
    // The bottom bar stays clickable with nothing pending, so the check is made here. Applying
    // also waits for the amplification lookup, whose result belongs to the values being applied.
    if (!m_pending || AmpLookupBusy())
        return;
    if (CurrentTab() == tabQuick)
        ApplyQuickTab();
    else if (CurrentTab() == tabLocation)
        ApplyLocationTab();
}

void TBasicOptionsForm::SpeedButton12Click()
{
    if (!m_pending)
        return;
    if (CurrentTab() == tabQuick) {
        LoadQuickTab();
    } else if (CurrentTab() == tabLocation) {
        // Cancelled before the grid is refilled, because the lookup was started for values that
        // are now being discarded.
        m_ampLookup->Cancel();
        FillGrid(LocationRowsFromOptions(m_options.Location()));
        SetPending(false);
    }
}

// Defaults are only put on display and marked as pending. They take effect through the apply
// button, and the cancel button goes back to the stored options.
void TBasicOptionsForm::SpeedButton11Click()
{
    if (CurrentTab() == tabQuick) {
        PutQuickSettings(DefaultQuickSettings(m_options));
        SetPending(true);
    } else if (CurrentTab() == tabLocation) {
        m_ampLookup->Cancel();
        FillGrid(DefaultLocationRows(m_options.Location()));
        // Runs after FillGrid so that the map is sent to the default position, not the one just
        // replaced. Without a loaded map there is nothing to move.
        if (FMapLoaded)
            CallMap(ScriptCall(QStringLiteral("gotoHere"), {Row(lrLatitude), Row(lrLongitude)}));
        SetPending(true);
    }
}

// Returns the location tab to its state without a map. The resets at the end run even if no view
// was open, so calling this twice does no harm.
void TBasicOptionsForm::FreeBrowser()
{
    m_ampLookup->Cancel();
    if (FWebBrowser) {
        // Hidden at once, since deleteLater leaves the view alive until control returns to the
        // event loop.
        FWebBrowser->hide();
        // Later: the release may come from inside one of the view's own events.
        FWebBrowser->deleteLater();
        // Cleared right away so that neither the destructor nor a second call touches a view
        // already due for deletion.
        FWebBrowser = nullptr;
    }
    // A map opened again is centred on the grid's position once it has loaded.
    FMapLoaded = false;
    FScriptGateBusy = false;
    Button1->setEnabled(true);
}

void TBasicOptionsForm::Deselect()
{
    FreeBrowser();
}

void TBasicOptionsForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Done before the pending check, so the columns are fitted even when the tab's contents must
    // be left alone.
    SetColumnWidths();
    // Settings may have been changed on the advanced page meanwhile; a tab with nothing
    // pending shows them as they are now.
    if (m_pending)
        return;
    switch (CurrentTab()) {
    case tabQuick:
        LoadQuickTab();
        break;
    case tabLocation:
        FillGrid(LocationRowsFromOptions(m_options.Location()));
        break;
    case tabPush:
        LoadPushTab();
        break;
    }
}

void TBasicOptionsForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    SetColumnWidths();
}

// Not exec(): the page must not hold a nested event loop open until the user answers.
void TBasicOptionsForm::ShowMessage(const QString &text)
{
    // At most one message is open at a time: a new one closes the old, which WA_DeleteOnClose then
    // deletes.
    if (m_message)
        m_message->close();
    m_message = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("Tavrio"), text, QMessageBox::Ok, this);
    m_message->setObjectName(QStringLiteral("BasicOptionsMessage"));
    m_message->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns immediately, so callers carry on before the user has answered.
    m_message->open();
}

TAreaCodeLocation &TBasicOptionsForm::AreaCodes()
{
    // Loading the tables is put off until a lookup is really needed, and skipped entirely when one
    // has been supplied through SetAreaCodeLocation.
    if (!m_areaCodes) {
        m_ownAreaCodes = std::make_unique<TAreaCodeLocation>();
        m_areaCodes = m_ownAreaCodes.get();
    }
    return *m_areaCodes;
}

void TBasicOptionsForm::SetAreaCodeLocation(TAreaCodeLocation *lookup)
{
    // A supplied lookup is not owned and must outlive its use here. Null falls back to the form's
    // own lookup; if none exists yet, the pointer stays null and the next AreaCodes call creates
    // one.
    m_areaCodes = lookup ? lookup : m_ownAreaCodes.get();
}

bool TBasicOptionsForm::AmpLookupBusy() const
{
    return m_ampLookup->Busy();
}

} // namespace tavrio
