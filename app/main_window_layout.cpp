/*
 * Builds the main window's widget tree and wires its controls. BuildUi first makes the title bar,
 * empty page containers, overlays, navigator and busy indicator; HostPages later creates the
 * contents and puts them into those containers, so it must run second. Hosting a page also enables
 * its drawer button. Page changes go through the navigator, which acts back on the window through
 * the callbacks set in BuildNavigator. The drawer, the pop-up background and the spinner belong to
 * no layout, so LayoutOverlays places them by hand.
 */
#include "app/main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/busy_spinner_widget.h"
#include "app/busy_watchdog.h"
#include "app/drawer_widget.h"
#include "app/file_viewer_page.h"
#include "app/page_navigator.h"
#include "app/platform.h"
#include "app/realtime_map_widget.h"
#include "app/title_bar_widget.h"
#include "common/globals.h"
#include "common/image_lists.h"
#include "jma/jma_details_form.h"
#include "jma/jma_list_form.h"
#include "location/basic_options_form.h"
#include "maps/eew_panel_form.h"
#include "monitor/map_positions.h"
#include "settings/options.h"
#include "settings/options_form.h"
#include "sitelist/make_site_list_page.h"
#include "tavrio_version.h"
#include "training/training_page.h"
#include "volcano/volcano_camera_form.h"

namespace tavrio {

namespace {

// A container with a vertical layout and no margins, for content that arrives later.
QWidget *NewContainer(QWidget *parent, const QString &objectName)
{
    auto *container = new QWidget(parent);
    container->setObjectName(objectName);
    // Constructed on the container, the layout is installed at once; PutInto and AddPage rely on
    // layout() not being null.
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    return container;
}

// Reparenting hands the content to the container, which then deletes it with itself; the parent
// passed to the content's constructor holds only until here. The container must already have a
// layout, as those from NewContainer do.
void PutInto(QWidget *container, QWidget *content)
{
    content->setParent(container);
    container->layout()->addWidget(content);
}

} // namespace

// The order counts: AddPage needs TabControl1, and ConnectDrawer and ConnectTitleBar use widgets
// made just before them. The home page is added first because a stacked widget shows the first
// page it receives until told otherwise.
void TMainForm::BuildUi()
{
    QFont base(QStringLiteral("Noto Sans CJK JP"));
    // A size in pixels rather than points keeps the text from growing with the font DPI of the
    // desktop, so it stays in step with the window's size, which is also given in pixels.
    base.setPixelSize(12);
    setFont(base);
    resize(kClientWidth, kClientHeight);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    m_titleBar = new TTitleBarWidget(this);
    root->addWidget(m_titleBar);
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("Body"));
    // With the only stretch factor in this layout, the body takes the height that the title bar
    // leaves.
    root->addWidget(m_body, 1);
    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    TabControl1 = new QStackedWidget(m_body);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    bodyLayout->addWidget(TabControl1);

    BuildHomePage();

    // The other pages keep their containers (the designer's names, which tests and
    // screenshots find); their content arrives through HostPage.
    AddPage(piAdvancedOptions, QStringLiteral("TabItem2"), QString());
    AddPage(piBasicOptions, QStringLiteral("TabItem3"), QStringLiteral("BasicOptionsBase"));
    AddPage(piFileViewer, QStringLiteral("TabItem4"), QString());
    AddPage(piTraining, QStringLiteral("TabItem7"), QStringLiteral("TrainingBase"));
    AddPage(piJmaList, QStringLiteral("TabItem8"), QString());
    AddPage(piJmaDetails, QStringLiteral("TabItem11"), QStringLiteral("JmaDetailsBase"));
    AddPage(piMakeSiteList, QStringLiteral("TabItem15"), QStringLiteral("SiteListBase"));
    AddPage(piVolCam, QStringLiteral("TabItem5"), QStringLiteral("VolCamBase"));

    // ConnectDrawer reads m_drawer, so the overlays come first. The navigator's and the busy
    // indicator's callbacks only capture the window here and look up its members when they are
    // called.
    BuildOverlays();
    ConnectDrawer();
    ConnectTitleBar();
    BuildNavigator();
    BuildBusyIndicator();
}

// Registers one page under two maps: m_pages holds the widget the stack shows, m_pageBases the one
// that receives the content. Without a base name both are the same widget, as for TabItem2;
// TabItem3 instead gets an inner BasicOptionsBase, and only that goes into m_pageBases. Both maps
// need the entry, since ShowPage looks in the first and HostPage in the second.
void TMainForm::AddPage(TPageItems item, const QString &tabName, const QString &baseName)
{
    QWidget *tab = NewContainer(TabControl1, tabName);
    QWidget *base = tab;
    if (!baseName.isEmpty()) {
        base = NewContainer(tab, baseName);
        tab->layout()->addWidget(base);
    }
    TabControl1->addWidget(tab);
    m_pages[item] = tab;
    m_pageBases[item] = base;
}

// The home page: the realtime map and the sub-panel under it.
void TMainForm::BuildHomePage()
{
    AddPage(piHome, QStringLiteral("TabItem1"), QString());
    QWidget *home = m_pages[piHome];
    // Mouse presses that the child widgets leave unhandled travel up to the home page, where
    // eventFilter sees them and closes the drawer.
    home->installEventFilter(this);
    m_map = new TRealtimeMapWidget(home);
    home->layout()->addWidget(m_map);
    TabControl3 = new QStackedWidget(home);
    TabControl3->setObjectName(QStringLiteral("TabControl3"));
    home->layout()->addWidget(TabControl3);
    // Index 1 is the sub-panel stack, added after the map at index 0, so spare height goes to the
    // sub-panel and not to the map. The cast holds because NewContainer makes a QVBoxLayout.
    static_cast<QVBoxLayout *>(home->layout())->setStretch(1, 1);
    TabItem12 = new QWidget(TabControl3);
    TabItem12->setObjectName(QStringLiteral("TabItem12"));
    {
        auto *layout = new QVBoxLayout(TabItem12);
        auto *name = new QLabel(QStringLiteral("Tavrio"), TabItem12);
        name->setObjectName(QStringLiteral("SubPageNoneBase"));
        name->setAlignment(Qt::AlignCenter);
        QFont font = name->font();
        font.setPointSizeF(15);
        name->setFont(font);
        name->setStyleSheet(QStringLiteral("color: lightgrey;"));
        layout->addWidget(name);
    }
    // Both content sub-pages are a tab with a base inside; SetSubPanelContent fills the base and
    // SetSubPanel switches between the tabs.
    TabItem13 = NewContainer(TabControl3, QStringLiteral("TabItem13"));
    SubPageEEWBase = NewContainer(TabItem13, QStringLiteral("SubPageEEWBase"));
    TabItem13->layout()->addWidget(SubPageEEWBase);
    TabItem14 = NewContainer(TabControl3, QStringLiteral("TabItem14"));
    SubPageJmaListBase = NewContainer(TabItem14, QStringLiteral("SubPageJmaListBase"));
    TabItem14->layout()->addWidget(SubPageJmaListBase);
    for (QWidget *page : {TabItem12, TabItem13, TabItem14})
        TabControl3->addWidget(page);
    // The window starts with the plain name page, the same one SetSubPanel shows for spNone.
    TabControl3->setCurrentWidget(TabItem12);
}

// Over the page area: the drawer, the dimmed pop-up background and the busy spinner.
void TMainForm::BuildOverlays()
{
    // The drawer and the pop-up background are children of the body but not in its layout, so they
    // float over the pages and have no useful geometry until LayoutOverlays runs.
    m_drawer = new TDrawerWidget(m_body);
    m_drawer->hide();
    LayoutForPopupBase = new QWidget(m_body);
    LayoutForPopupBase->setObjectName(QStringLiteral("LayoutForPopupBase"));
    // The selector with the object name keeps the dim colour on this widget; a bare background
    // rule would also reach the widgets placed inside it.
    LayoutForPopupBase->setStyleSheet(
        QStringLiteral("#LayoutForPopupBase { background: rgba(0,0,0,100); }"));
    LayoutForPopupBase->installEventFilter(this);
    LayoutForPopupBase->hide();
    // The spinner's parent is the window and not the body, so it is centred over the title bar and
    // the page together.
    AniIndicator1 = new TBusySpinner(this);
}

// Connects the drawer's controls to the window. It needs the drawer from BuildOverlays but no
// hosted page, because the page buttons are only enabled later.
void TMainForm::ConnectDrawer()
{
    // A page's drawer button stays disabled until the page is hosted (HostPage).
    for (QPushButton *button : m_drawer->PageButtons()) {
        // The button's tag property holds its TPageItems value. The close button has no page to
        // wait for, so it alone works from the start.
        const int tag = button->property("tag").toInt();
        button->setEnabled(tag == piClose);
        connect(button, &QPushButton::clicked, this, [this, button] { GotoPage(button); });
    }
    // Each press brings its own Shift state: Shift with any page button opens the site
    // list builder, and a plain press after it goes where the button says.
    connect(m_drawer, &TDrawerWidget::pagePressed, this,
        [this](QPushButton *, Qt::KeyboardModifiers modifiers) { FShift = modifiers; });
    // Passes the switch on to the shared MonitorRunning flag. OpenDrawer copies the flag back the
    // other way and blocks this signal while it does.
    connect(m_drawer->Switch1, &QCheckBox::toggled, this, [this](bool on) {
        MonitorRunning = on;
        CloseDrawer();
    });
    connect(m_drawer->Switch2, &QCheckBox::toggled, this, [this](bool) { CloseDrawer(); });
    // The activated signal comes only from a choice by the user, not from setCurrentIndex.
    // Refilling ComboBox1 in ComboBox2ClosePopup therefore does not come back through these
    // connections.
    connect(m_drawer->ComboBox2, qOverload<int>(&QComboBox::activated), this,
        [this](int) { ComboBox2ClosePopup(); });
    connect(m_drawer->ComboBox1, qOverload<int>(&QComboBox::activated), this,
        [this](int) { ComboBox1ClosePopup(); });
    // A build without a site address has no site button to press.
    const QString site = QStringLiteral(TAVRIO_SITE_TEXT);
    if (site.isEmpty())
        m_drawer->SpeedButton37->hide();
    connect(m_drawer->SpeedButton37, &QPushButton::clicked, this, [site] {
        if (!site.isEmpty())
            ExecuteFile(
                site.startsWith(QStringLiteral("http")) ? site : QStringLiteral("https://") + site);
    });
}

void TMainForm::ConnectTitleBar()
{
    connect(m_titleBar->SpeedButton1, &QToolButton::clicked, this, &TMainForm::CloseButtonClick);
    connect(m_titleBar->SpeedButton2, &QToolButton::clicked, this, [this] { showMinimized(); });
    // One button both opens and closes: the drawer's visibility is the only state, so a drawer
    // closed by any other path needs no extra bookkeeping here.
    connect(m_titleBar->SpeedButton6, &QToolButton::clicked, this,
        [this] { DrawerOpen() ? CloseDrawer() : OpenDrawer(); });
    connect(m_titleBar, &TTitleBarWidget::released, this, [this] {
        StoreWindowPosition();
        CloseDrawer();
    });
    connect(m_titleBar->SpeedButton18, &QToolButton::clicked, this, [this] {
        // The flag keeps the last choice from the menu, so a plain click has to set it back;
        // otherwise a click after a map-only shot would take the map again.
        FScreenShotFlag = ssNormal;
        SpeedButton18Click();
    });
    Popup1 = new QMenu(this);
    Popup1->setObjectName(QStringLiteral("Popup1"));
    const QStringList shotNames = {QStringLiteral("メインウィンドウ"),
        QStringLiteral("フルスクリーン"), QStringLiteral("地図のみ")};
    // The position in shotNames is cast straight to TScreenShotFlag, so the names must stay in the
    // order of that enum; a name inserted in the middle would shift the meaning of those after it.
    for (int tag = 0; tag < shotNames.size(); ++tag) {
        QAction *action = Popup1->addAction(shotNames[tag]);
        action->setData(tag);
        connect(action, &QAction::triggered, this, [this, tag] {
            FShift = {};
            FScreenShotFlag = static_cast<TScreenShotFlag>(tag);
            SpeedButton18Click();
        });
    }
    // The right press only opens the menu, and the shot is taken by the chosen action. The point
    // (0, height) is the button's lower left corner, so the menu hangs below the button.
    connect(m_titleBar, &TTitleBarWidget::screenshotRightPressed, this, [this] {
        FScreenShotFlag = ssNormal;
        Popup1->popup(
            m_titleBar->SpeedButton18->mapToGlobal(QPoint(0, m_titleBar->SpeedButton18->height())));
    });
    connect(m_titleBar->SpeedButton14, &QToolButton::clicked, this, &TMainForm::SpeedButton14Click);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The tag is the index of the map position that MapPosItemClick receives. Separators after
    // tags 2 and 5 split the menu into 0 to 2, 3 to 5 and the rest.
    for (int tag = 0; tag < kMapPosCount; ++tag) {
        QAction *action = PopupMenu1->addAction(MapPosName(tag));
        connect(action, &QAction::triggered, this, [this, tag] { MapPosItemClick(tag); });
        if (tag == 2 || tag == 5)
            PopupMenu1->addSeparator();
    }
    // Qt emits customContextMenuRequested only under this policy. A left click still goes to
    // SpeedButton14Click.
    m_titleBar->SpeedButton14->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_titleBar->SpeedButton14, &QWidget::customContextMenuRequested, this, [this](QPoint) {
        PopupMenu1->popup(
            m_titleBar->SpeedButton14->mapToGlobal(QPoint(0, m_titleBar->SpeedButton14->height())));
    });
}

// The page rules, with the steps each page needs on the way in and out.
void TMainForm::BuildNavigator()
{
    // The navigator reaches the window through these callbacks alone. The settings and volcano
    // pages are tested for null because they are not created when Options is missing. The file
    // viewer and training page are used without a test, so navigation to them must wait until
    // HostPages has made them.
    TPageHooks hooks;
    hooks.ShowPage = [this](TPageItems item) {
        auto it = m_pages.find(item);
        if (it != m_pages.end())
            TabControl1->setCurrentWidget(it->second);
    };
    hooks.CloseWindow = [this] { close(); };
    hooks.CloseDrawer = [this] { CloseDrawer(); };
    hooks.InitFileViewer = [this] { m_fileViewer->InitFileViewer(); };
    hooks.SetFileViewerHitTest = [this](bool on) { m_fileViewer->SetHitTest(on); };
    hooks.BasicOptionsFreeBrowser = [this] {
        if (m_basicOptions)
            m_basicOptions->FreeBrowser();
    };
    hooks.BasicOptionsDeselect = [this] {
        if (m_basicOptions)
            m_basicOptions->Deselect();
    };
    hooks.VolCamToListPage = [this] {
        if (m_volcanoPage)
            m_volcanoPage->ToListPage();
    };
    // Without a volcano page the answer is true, as if its list were showing.
    hooks.VolCamOnListPage = [this] { return !m_volcanoPage || m_volcanoPage->OnListPage(); };
    hooks.VolCamClearAll = [this] {
        if (m_volcanoPage)
            m_volcanoPage->ClearAll();
    };
    hooks.EnableCloseButton = [this] { m_titleBar->SpeedButton1->setEnabled(true); };
    // EEWMode is a global read at each call, so the navigator gets its current value and not the
    // one from when the window was built.
    hooks.EEWModeOn = [] { return EEWMode; };
    hooks.TrainingResetFreeTimer = [this] { m_trainingPage->ResetFreeTimer(); };
    hooks.TrainingSetFreeTimer = [this] { m_trainingPage->SetFreeTimer(); };
    hooks.TrainingOnFirstTab = [this] { return m_trainingPage->OnFirstTab(); };
    hooks.TrainingGotoFirstTab = [this] { m_trainingPage->GotoFirstTab(); };
    m_navigator = std::make_unique<TPageNavigator>(std::move(hooks));
}

// Gives the watchdog three callbacks: one shows or hides the spinner, one queues a delayed action
// on the window, and one withdraws an action by its index. The watchdog itself needs no access to
// the widgets.
void TMainForm::BuildBusyIndicator()
{
    m_busy = std::make_unique<TBusyWatchdog>(
        [this](bool visible) {
            AniIndicator1->setVisible(visible);
            AniIndicator1->setEnabled(visible);
            if (visible) {
                AniIndicator1->raise();
                LayoutOverlays();
                // The work that follows may hold up the event loop, so pending events are handled
                // now to get the spinner painted. User input is left out, so a click cannot start
                // something else in the middle of this call.
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            }
        },
        [this](qint64 delayMs, TExecuteProc proc, const QString &message, int index) {
            return QueueAction(delayMs, std::move(proc), message, index);
        },
        [this](int index) { WithdrawAction(index); });
}

// Every page and sub-panel content comes in here, through HostPage and
// SetSubPanelContent; nothing finds its container by itself.
void TMainForm::HostPages()
{
    m_eewPanel = new TEEWPanelForm(this);
    SetSubPanelContent(spEEW, m_eewPanel);
    connect(m_eewPanel, &TEEWPanelForm::pressed, this, &TMainForm::CloseDrawer);

    m_fileViewer = new TFileViewerPage(AppFolder, this);
    HostPage(piFileViewer, m_fileViewer, m_fileViewer->BackButton);

    // The site list builder's page; the monitor sends the user here when the feed moves
    // to a newer site list, and Shift + the File button opens it by hand.
    m_siteListPage = new TMakeSpotListForm(this);
    HostPage(piMakeSiteList, m_siteListPage, m_siteListPage->BackButton);

    // The training console's page; its runs reach the monitor through the training queue.
    m_trainingPage = new TTrainingPage(m_trainingQueue, this);
    HostPage(piTraining, m_trainingPage, m_trainingPage->BackButton);

    HostJmaPages();
    HostOptionsPage();
    HostBasicOptionsPage();
    HostVolcanoPage();
}

// The advanced settings page: every section's rows, generated from the catalogue. Its
// Apply saves the section and leaves its name for the monitor's next tick; the colour
// picker opens over the window's pop-up layer.
void TMainForm::HostOptionsPage()
{
    // Without settings HostPage is not reached, so the page stays empty and its drawer button
    // stays disabled. The basic settings and volcano pages do the same.
    if (!Options)
        return;
    m_optionsForm = new TOptionsForm(*Options, this);
    // The layer comes from BuildOverlays; a press on its dimmed area hides it again in
    // eventFilter.
    m_optionsForm->SetPopupLayer(LayoutForPopupBase);
    m_optionsForm->BusyStart = [this] { AniIndicatorStart(); };
    m_optionsForm->BusyEnd = [this] { AniIndicatorEnd(); };
    HostPage(piAdvancedOptions, m_optionsForm, m_optionsForm->BackButton);
}

// The JMA list in the sub-panel, the details on their page: a chosen report opens the
// details, which the window shows once their content is ready.
void TMainForm::HostJmaPages()
{
    // FMapLayer is dereferenced here, so the map layer must exist before HostPages is called.
    m_jmaPages = CreateJmaPages(*this, *FMapLayer);
    SetSubPanelContent(spJmaList, m_jmaPages.List);
    HostPage(piJmaDetails, m_jmaPages.Details, m_jmaPages.Details->BackButton);
    connect(m_jmaPages.Details, &TJmaDetailsForm::detailsShown, this,
        [this] { GotoPageOf(piJmaDetails); });
    connect(m_jmaPages.List, &TJmaListForm::minimizeRequested, this, [this] { showMinimized(); });
    // The drawer's site button is the update indicator: its normal picture until a newer
    // release is found.
    QPointer<QPushButton> indicator(m_drawer->SpeedButton37);
    // The update check may call these lambdas after the drawer is gone; the QPointer then reads as
    // null, the first answers false and the second does nothing. A button without the
    // updateAvailable property counts as normal, because an unset property converts to false.
    m_jmaPages.List->Updater().IndicatorIsNormal
        = [indicator] { return indicator && !indicator->property("updateAvailable").toBool(); };
    m_jmaPages.List->Updater().ShowUpdateAvailable = [indicator] {
        if (!indicator)
            return;
        // Setting the property makes IndicatorIsNormal answer false from now on; nothing here sets
        // it back.
        indicator->setProperty("updateAvailable", true);
        indicator->setIcon(QIcon(QPixmap::fromImage(TImageLists::SmallIcon(
            TImageLists::SmallIconIndex(QStringLiteral("Notifications_Red_18")), 18))));
    };
}

// Puts the content into the page's base, wires its back button and enables the drawer buttons with
// the page's tag. An item that AddPage never registered, or null content, changes nothing. Without
// a back button the page is still hosted.
void TMainForm::HostPage(TPageItems item, QWidget *content, QAbstractButton *backButton)
{
    auto it = m_pageBases.find(item);
    if (it == m_pageBases.end() || !content)
        return;
    PutInto(it->second, content);
    if (backButton)
        connect(backButton, &QAbstractButton::clicked, this,
            [this, backButton] { BackToHomePage(backButton); });
    for (QPushButton *button : m_drawer->PageButtons())
        if (button->property("tag").toInt() == item)
            button->setEnabled(true);
}

// Only the EEW panel and the JMA list have a base to fill; for another item, such as spNone, the
// base is null and the call does nothing.
void TMainForm::SetSubPanelContent(TSubPanelItem item, QWidget *content)
{
    QWidget *base = item == spEEW ? SubPageEEWBase
        : item == spJmaList       ? SubPageJmaListBase
                                  : nullptr;
    if (base && content)
        PutInto(base, content);
}

// Called on each resize, when the drawer opens and when the spinner appears. The early return
// covers calls before the body exists; after it, all three overlays must have been made.
void TMainForm::LayoutOverlays()
{
    if (!m_body)
        return;
    m_drawer->setGeometry(0, 0, m_drawer->width(), m_body->height());
    LayoutForPopupBase->setGeometry(m_body->rect());
    // Centres the spinner in window coordinates: in a window 400 wide, a spinner of 50 starts at x
    // = 175.
    AniIndicator1->move(
        (width() - AniIndicator1->width()) / 2, (height() - AniIndicator1->height()) / 2);
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutOverlays();
}

// A press on the pop-up background hides it and is consumed, so it goes no further. A press on the
// home page closes the drawer and is then passed on as usual.
bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == LayoutForPopupBase) {
            LayoutForPopupBase->hide();
            return true;
        }
        if (watched == m_pages[piHome])
            CloseDrawer();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tavrio
