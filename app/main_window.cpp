#include "app/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "app/busy_spinner_widget.h"
#include "app/busy_watchdog.h"
#include "app/drawer_widget.h"
#include "app/file_viewer_page.h"
#include "app/kyoshin_index.h"
#include "app/page_navigator.h"
#include "app/panel_layout.h"
#include "app/platform.h"
#include "app/quit_signals.h"
#include "app/realtime_map_widget.h"
#include "app/title_bar_widget.h"
#include "common/delay_execute.h"
#include "common/geodesy.h"
#include "common/globals.h"
#include "common/helpers.h"
#include "common/log.h"
#include "common/net_settings.h"
#include "common/ntp_client.h"
#include "common/number_format.h"
#include "jma/jma_list_form.h"
#include "maps/eew_panel_form.h"
#include "maps/map_layer.h"
#include "maps/map_layer_settings.h"
#include "monitor/feed_health.h"
#include "monitor/intensity_renderer.h"
#include "monitor/kyoshin_layer.h"
#include "monitor/map_positions.h"
#include "settings/options.h"
#include "sitelist/make_site_list_page.h"
#include "tavrio_version.h"
#include "training/training_page.h"
#include "training/training_queue.h"

namespace tavrio {

namespace {

constexpr int kClientWidth = 320;
constexpr int kClientHeight = 600;

QString Fixed71(double value)
{
    return FormatFixed(value, 7, 1);
}

QColor Argb(quint32 value)
{
    return QColor::fromRgba(value);
}

QString CssColor(quint32 argb)
{
    const QColor c = Argb(argb);
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

QWidget *NewPage(QStackedWidget *stack, const QString &tabName, const QString &baseName)
{
    auto *page = new QWidget(stack);
    page->setObjectName(tabName);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!baseName.isEmpty()) {
        auto *base = new QWidget(page);
        base->setObjectName(baseName);
        auto *baseLayout = new QVBoxLayout(base);
        baseLayout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(base);
    }
    stack->addWidget(page);
    return page;
}

} // namespace

TMainForm::TMainForm(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("強震モニタ by Yahoo"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    try {
        if (!Options) {
            m_ownOptions = std::make_unique<TOptions>();
            Options = m_ownOptions.get();
        }
        // The web client's headers and time-out and the [Endpoints] overrides come from
        // the same file, so every outside service can be pointed elsewhere before the
        // first request.
        RefreshNetSettingsFromOptions();
        FRepaintReady = false;
        ShownEnabled = true;
        FScreenShotFlag = ssNormal;
        PageLocked = false;
        FMapLayer = std::make_unique<TMapLayer>(
            [] { return Options ? MapLayerSettingsFromOptions(*Options) : TMapLayerSettings{}; });
        m_requestQueue = std::make_shared<TThreadQueue<TRequestRec>>();
        m_responseQueue = std::make_shared<TThreadQueue<TResponseRec>>();
        BuildUi();
        m_jmaPages = AttachJmaPages(*this, *FMapLayer);
        TabControl1->setCurrentWidget(m_pages[piHome]);
        connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { AppEvent(state); });
        FNTPClient = std::make_unique<TNTPClient>(
            [] { return Options ? NtpSettingsFromOptions(*Options) : TNtpSettings{}; },
            [this](const QString &text, bool bold) {
                m_titleBar->ClockLabel->setText(text);
                QFont font = m_titleBar->ClockLabel->font();
                font.setBold(bold);
                m_titleBar->ClockLabel->setFont(font);
            });
        FNTPClient->Start();
        m_quitSignals = new TQuitSignals(this);
        // SIGTERM and SIGINT close the window as its close button does.
        connect(m_quitSignals, &TQuitSignals::quitRequested, this, [this](int) {
            AppClosing = true;
            close();
        });
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TMainForm.FormCreate"), QString::fromUtf8(e.what()));
    }
}

void TMainForm::BuildUi()
{
    QFont base(QStringLiteral("Noto Sans CJK JP"));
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
    root->addWidget(m_body, 1);
    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    TabControl1 = new QStackedWidget(m_body);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    bodyLayout->addWidget(TabControl1);

    // Home page: the map and the sub-panel under it.
    QWidget *home = NewPage(TabControl1, QStringLiteral("TabItem1"), QString());
    home->installEventFilter(this);
    m_pages[piHome] = home;
    m_map = new TRealtimeMapWidget(home);
    home->layout()->addWidget(m_map);
    TabControl3 = new QStackedWidget(home);
    TabControl3->setObjectName(QStringLiteral("TabControl3"));
    home->layout()->addWidget(TabControl3);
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
    TabItem13 = new QWidget(TabControl3);
    TabItem13->setObjectName(QStringLiteral("TabItem13"));
    {
        auto *layout = new QVBoxLayout(TabItem13);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *eewBase = new QWidget(TabItem13);
        eewBase->setObjectName(QStringLiteral("SubPageEEWBase"));
        auto *eewLayout = new QVBoxLayout(eewBase);
        eewLayout->setContentsMargins(0, 0, 0, 0);
        m_eewPanel = new TEEWPanelForm(eewBase);
        eewLayout->addWidget(m_eewPanel);
        layout->addWidget(eewBase);
        connect(m_eewPanel, &TEEWPanelForm::pressed, this, &TMainForm::CloseDrawer);
    }
    TabItem14 = new QWidget(TabControl3);
    TabItem14->setObjectName(QStringLiteral("TabItem14"));
    {
        auto *layout = new QVBoxLayout(TabItem14);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *jmaBase = new QWidget(TabItem14);
        jmaBase->setObjectName(QStringLiteral("SubPageJmaListBase"));
        auto *jmaLayout = new QVBoxLayout(jmaBase);
        jmaLayout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(jmaBase);
    }
    for (QWidget *page : {TabItem12, TabItem13, TabItem14})
        TabControl3->addWidget(page);
    TabControl3->setCurrentWidget(TabItem12);

    // The other pages keep their containers; their content arrives with their windows.
    m_pages[piAdvancedOptions]
        = NewPage(TabControl1, QStringLiteral("TabItem2"), QStringLiteral("VertScrollBox1"));
    m_pages[piBasicOptions]
        = NewPage(TabControl1, QStringLiteral("TabItem3"), QStringLiteral("BasicOptionsBase"));
    QWidget *files = NewPage(TabControl1, QStringLiteral("TabItem4"), QString());
    m_fileViewer = new TFileViewerPage(AppFolder, files);
    files->layout()->addWidget(m_fileViewer);
    m_pages[piFileViewer] = files;
    m_pages[piTraining]
        = NewPage(TabControl1, QStringLiteral("TabItem7"), QStringLiteral("TrainingBase"));
    m_pages[piJmaList] = NewPage(TabControl1, QStringLiteral("TabItem8"), QString());
    m_pages[piJmaDetails]
        = NewPage(TabControl1, QStringLiteral("TabItem11"), QStringLiteral("JmaDetailsBase"));
    m_pages[piMakeSiteList]
        = NewPage(TabControl1, QStringLiteral("TabItem15"), QStringLiteral("SiteListBase"));
    m_pages[piVolCam]
        = NewPage(TabControl1, QStringLiteral("TabItem5"), QStringLiteral("VolCamBase"));

    // Overlays over the page area.
    m_drawer = new TDrawerWidget(m_body);
    m_drawer->hide();
    LayoutForPopupBase = new QWidget(m_body);
    LayoutForPopupBase->setObjectName(QStringLiteral("LayoutForPopupBase"));
    LayoutForPopupBase->setStyleSheet(
        QStringLiteral("#LayoutForPopupBase { background: rgba(0,0,0,100); }"));
    LayoutForPopupBase->installEventFilter(this);
    LayoutForPopupBase->hide();
    AniIndicator1 = new TBusySpinner(this);

    // Drawer buttons: the pages that are not built yet stay disabled until they are.
    for (QPushButton *button : m_drawer->PageButtons()) {
        const int tag = button->property("tag").toInt();
        button->setEnabled(tag == piClose || tag == piFileViewer);
        connect(button, &QPushButton::clicked, this, [this, button] { GotoPage(button); });
    }
    connect(m_drawer, &TDrawerWidget::pagePressed, this,
        [this](QPushButton *button, Qt::KeyboardModifiers modifiers) {
            if (button == m_drawer->MenuButton4)
                FShift = modifiers;
        });
    connect(m_drawer->Switch1, &QCheckBox::toggled, this, [this](bool on) {
        MonitorRunning = on;
        CloseDrawer();
    });
    connect(m_drawer->Switch2, &QCheckBox::toggled, this, [this](bool) { CloseDrawer(); });
    connect(m_drawer->ComboBox2, qOverload<int>(&QComboBox::activated), this,
        [this](int) { ComboBox2ClosePopup(); });
    connect(m_drawer->ComboBox1, qOverload<int>(&QComboBox::activated), this,
        [this](int) { ComboBox1ClosePopup(); });
    connect(m_drawer->SpeedButton37, &QPushButton::clicked, this, [] {
        const QString site = QStringLiteral(TAVRIO_SITE_TEXT);
        if (!site.isEmpty())
            ExecuteFile(
                site.startsWith(QStringLiteral("http")) ? site : QStringLiteral("https://") + site);
    });

    connect(m_fileViewer->BackButton, &QToolButton::clicked, this,
        [this] { BackToHomePage(m_fileViewer->BackButton); });

    // The site list builder's page; the monitor sends the user here when the feed moves
    // to a newer site list, and Shift + the File button opens it by hand.
    m_siteListPage = new TMakeSpotListForm;
    SetPageContent(piMakeSiteList, m_siteListPage);
    connect(m_siteListPage->BackButton, &QToolButton::clicked, this,
        [this] { BackToHomePage(m_siteListPage->BackButton); });

    // The training console's page; its runs reach the monitor through the training queue.
    m_trainingPage = new TTrainingPage;
    SetPageContent(piTraining, m_trainingPage);
    connect(m_trainingPage->BackButton, &QToolButton::clicked, this,
        [this] { BackToHomePage(m_trainingPage->BackButton); });

    // Title bar.
    connect(m_titleBar->SpeedButton1, &QToolButton::clicked, this, [this] {
        AppClosing = true;
        close();
    });
    connect(m_titleBar->SpeedButton2, &QToolButton::clicked, this, [this] { showMinimized(); });
    connect(m_titleBar->SpeedButton6, &QToolButton::clicked, this,
        [this] { DrawerOpen() ? CloseDrawer() : OpenDrawer(); });
    connect(m_titleBar, &TTitleBarWidget::released, this, [this] {
        StoreWindowPosition();
        CloseDrawer();
    });
    connect(m_titleBar->SpeedButton18, &QToolButton::clicked, this, [this] {
        FScreenShotFlag = ssNormal;
        SpeedButton18Click();
    });
    Popup1 = new QMenu(this);
    Popup1->setObjectName(QStringLiteral("Popup1"));
    const QStringList shotNames = {QStringLiteral("メインウィンドウ"),
        QStringLiteral("フルスクリーン"), QStringLiteral("地図のみ")};
    for (int tag = 0; tag < shotNames.size(); ++tag) {
        QAction *action = Popup1->addAction(shotNames[tag]);
        action->setData(tag);
        connect(action, &QAction::triggered, this, [this, tag] {
            FShift = {};
            FScreenShotFlag = static_cast<TScreenShotFlag>(tag);
            SpeedButton18Click();
        });
    }
    connect(m_titleBar, &TTitleBarWidget::screenshotRightPressed, this, [this] {
        FScreenShotFlag = ssNormal;
        Popup1->popup(
            m_titleBar->SpeedButton18->mapToGlobal(QPoint(0, m_titleBar->SpeedButton18->height())));
    });
    connect(m_titleBar->SpeedButton14, &QToolButton::clicked, this, &TMainForm::SpeedButton14Click);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    for (int tag = 0; tag < kMapPosCount; ++tag) {
        QAction *action = PopupMenu1->addAction(MapPosName(tag));
        connect(action, &QAction::triggered, this, [this, tag] { MapPosItemClick(tag); });
        if (tag == 2 || tag == 5)
            PopupMenu1->addSeparator();
    }
    m_titleBar->SpeedButton14->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_titleBar->SpeedButton14, &QWidget::customContextMenuRequested, this, [this](QPoint) {
        PopupMenu1->popup(
            m_titleBar->SpeedButton14->mapToGlobal(QPoint(0, m_titleBar->SpeedButton14->height())));
    });

    // Page rules.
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
    hooks.EnableCloseButton = [this] { m_titleBar->SpeedButton1->setEnabled(true); };
    hooks.EEWModeOn = [] { return EEWMode; };
    hooks.TrainingResetFreeTimer = [this] { m_trainingPage->ResetFreeTimer(); };
    hooks.TrainingSetFreeTimer = [this] { m_trainingPage->SetFreeTimer(); };
    hooks.TrainingOnFirstTab = [this] { return m_trainingPage->OnFirstTab(); };
    hooks.TrainingGotoFirstTab = [this] { m_trainingPage->GotoFirstTab(); };
    m_navigator = std::make_unique<TPageNavigator>(std::move(hooks));

    m_busy = std::make_unique<TBusyWatchdog>(
        [this](bool visible) {
            AniIndicator1->setVisible(visible);
            AniIndicator1->setEnabled(visible);
            if (visible) {
                AniIndicator1->raise();
                LayoutOverlays();
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            }
        },
        [this](qint64 delayMs, TExecuteProc proc, const QString &message, int index) {
            return QueueAction(delayMs, std::move(proc), message, index);
        },
        [this](int index) { WithdrawAction(index); });
}

TMainForm::~TMainForm()
{
    // FormDestroy. The monitor's threads are the only users of the queues; they stop
    // before the queues are drained, so no thread can touch a freed queue.
    try {
        AppClosing = true;
        // The clock and delayed-action threads wait on the UI thread; they see AppClosing
        // and are joined before anything they touch goes away.
        FNTPClient.reset();
        FDelayExecute.reset();
        FKyoshinLayer.reset();
        while (m_requestQueue && m_requestQueue->Count() > 0)
            m_requestQueue->Pop();
        while (m_responseQueue && m_responseQueue->Count() > 0) {
            auto response = m_responseQueue->Pop();
            if (response)
                FreeResponseRecData(*response);
        }
        if (m_fileViewer)
            m_fileViewer->ClearListview2();
        if (m_ownOptions) {
            Options = nullptr;
            m_ownOptions.reset();
        }
        FMapLayer.reset();
    } catch (...) {
        // Shut-down always completes.
    }
}

// ---- life cycle -------------------------------------------------------------------

void TMainForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_showDone) {
        m_showDone = true;
        FormShow();
    }
}

void TMainForm::FormShow()
{
    try {
        WindowShown = true;
        if (!IsDebugMode && Options)
            IsDebugMode = Options->NonUI().IsDebug();
        FDelayExecute = std::make_unique<TDelayExecute>();
        FDelayExecute->Start();
        resize(kClientWidth, kClientHeight);
        JmaListInSubPanel = true;
        TabControl3->setCurrentWidget(TabItem14);
        LayoutForPopupBase->hide();
        FormScale = 1.0;
        m_drawer->Rectangle22->hide();
        if (IsDebugMode) {
            AddDebugLog(QStringLiteral("FormScale: ") + Fixed71(FormScale.load()));
            AddDebugLog(QStringLiteral("FormWidth: ") + Fixed71(width()));
        }
        InitForm();
        const qreal dpr = devicePixelRatioF();
        const QSize bufferSize(
            qRound(m_map->PaintBox1->width() * dpr), qRound(m_map->PaintBox1->height() * dpr));
        m_map->PaintBox1->Buffer() = QImage(bufferSize, QImage::Format_ARGB32_Premultiplied);
        m_map->PaintBox1->Buffer().fill(Qt::black);
        m_map->PaintBox2->Buffer() = QImage();
        FillCurrentLocation();
        FKyoshinLayer = std::make_unique<TKyoshinLayer>(*this, m_requestQueue, m_responseQueue,
            TMonitorInputs{CurrentLocation, &JapanMapBitmap, EnsureTrainingQueue()});
        FKyoshinLayer->Start();
        m_drawer->Switch1->setChecked(true);
        MonitorRunning = true;
        MapPosIndex = kMapPosMiddle;
        MapRect = MapPosRects[kMapPosMiddle];
        {
            QPainter painter(&m_map->PaintBox1->Buffer());
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            if (!JapanMapBitmap.isNull())
                painter.drawImage(QRectF(QPointF(0, 0), QSizeF(bufferSize)), JapanMapBitmap,
                    QRectF(MapRect.ToQRect()));
        }
        FRepaintReady = true;
        m_map->PaintBox1->SetRepaintReady(true);
        m_map->PaintBox2->SetRepaintReady(true);
        m_map->PaintBox1->update();
        SetSubPanel(JmaListInSubPanel ? spJmaList : spNone);
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TMainForm.FormShow"), QString::fromUtf8(e.what()));
    }
}

void TMainForm::InitForm()
{
    try {
        if (Options)
            move(Options->NonUI().MainFormLeft(), Options->NonUI().MainFormTop());
        m_drawer->Rectangle22->hide();
        if (auto *fullScreen = Popup1->actions().value(1))
            fullScreen->setEnabled(false);
        const THomeLayout layout = HomeLayoutFor(kClientWidth, kClientWidth);
        m_map->setFixedHeight(qRound(layout.Map.height()));
        m_map->ScalePanel->resize(layout.ScalePanel.toSize());
        m_map->ShindoListBase->resize(
            qRound(layout.ShindoListWidth), m_map->ShindoListBase->height());
        m_drawer->setFixedWidth(qRound(layout.DrawerWidth));
        m_fileViewer->SetHitTest(false);
        m_map->resize(kClientWidth, qRound(layout.Map.height()));
        m_map->PaintBox1->resize(kClientWidth, qRound(layout.Map.height()));
        SetKyoshinInfoPanel();
        SetShindoPanelStyle();
        SetPanelPos();

        const int dataSource = Options ? Options->KyoshinBasic().DataSource() : 1;
        const int storedCategory = Options ? Options->NonUI().LastKyoshinIndexCategory() : 0;
        const int storedItem = Options ? Options->NonUI().LastKyoshinIndexItem() : 0;
        const TKyoshinIndexChoice choice
            = StartupKyoshinIndex(dataSource, storedCategory, storedItem);
        m_drawer->ComboBox2->setCurrentIndex(choice.Category);
        ComboBox2ClosePopup();
        m_drawer->ComboBox1->setCurrentIndex(choice.Item);
        ComboBox1ClosePopup();

        if (IsDebugMode) {
            const TPointF screen = GetScreenSize();
            AddDebugLog(QStringLiteral("FullScreenSize: ") + Fixed71(screen.X)
                + QStringLiteral(" * ") + Fixed71(screen.Y));
            AddDebugLog(QStringLiteral("ScreenScale: ") + Fixed71(GetScreenScale()));
            AddDebugLog(QStringLiteral("ScreenSize: ") + QString::number(width())
                + QStringLiteral(" * ") + QString::number(height()));
        }
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TMainForm.InitForm"), QString::fromUtf8(e.what()));
    }
}

void TMainForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_activateDone) {
        m_activateDone = true;
        FormActivate();
    }
}

void TMainForm::FormActivate()
{
    try {
        if (IsDebugMode) {
            AddDebugLog(
                QStringLiteral("PaintBox1.Height: ") + QString::number(m_map->PaintBox1->height()));
            AddDebugLog(
                QStringLiteral("TabControl1.Height: ") + QString::number(TabControl1->height()));
        }
        resize(kClientWidth, kClientHeight);
        if (IsDebugMode) {
            AddDebugLog(QStringLiteral("Self.ClientHeight: ") + QString::number(height()));
            AddDebugLog(QStringLiteral("SubPanelHeight: ") + Fixed71(TabControl3->height()));
        }
        OpenDrawer();
        CloseDrawer();
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TMainForm.FormActivate"), QString::fromUtf8(e.what()));
    }
}

void TMainForm::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!m_paintDone) {
        m_paintDone = true;
        FormPaint();
    }
}

void TMainForm::FormPaint()
{
    QueueAction(
        0, [this](const QString &message) { FormShown(message); }, QString(), 0);
}

void TMainForm::FormShown(const QString &)
{
    if (!ShownEnabled)
        return;
    ShownEnabled = false;
    AddDebugLog(QStringLiteral("FormShown"));
    m_eewPanel->SetInfoPanel(nullptr, nullptr);
    // The address resolver (TAreaCodeLocation) joins this step when it is in the tree.
    SetAppInfo();
    if (m_jmaPages.List)
        m_jmaPages.List->UpdateNow();
    PicturesFolder = AppFolder + QStringLiteral("/Pictures");
    QDir().mkpath(PicturesFolder);
    QStringList types;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        if (QImageWriter::supportedImageFormats().contains(format))
            types << QString::fromLatin1(format);
    AddDebugLog(QStringLiteral("Supported image types=") + types.join(QLatin1Char(',')));
    Q_EMIT formShown();
}

void TMainForm::SetAppInfo()
{
    try {
        m_drawer->AppNameLabel->setText(QStringLiteral("Tavrio"));
        m_drawer->SiteLabel->setText(QStringLiteral(TAVRIO_SITE_TEXT) + QLatin1Char(' ')
            + FormatDateTime(u"yyyy", CorrectedNow()));
        QString version;
        GetVersionInfo(version);
        if (version.isEmpty())
            version = QStringLiteral(TAVRIO_VERSION_TEXT);
        AppVersion = version;
        m_drawer->VersionLabel->setText(QStringLiteral("version ") + version);
        QString os
            = QStringLiteral("OS: ") + QStringLiteral("Linux") + QLatin1Char(' ') + GetOSVersion();
        os.remove(QStringLiteral("バージョン"));
        m_drawer->OSNameLabel->setText(os);
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TMainForm.SetAppInfo"), QString::fromUtf8(e.what()));
    }
}

bool TMainForm::AppEvent(Qt::ApplicationState state)
{
    bool visible = FormVisible.load();
    switch (state) {
    case Qt::ApplicationActive:
        visible = true;
        break;
    case Qt::ApplicationInactive:
        // A desktop window loses focus all the time and stays on screen; only hiding
        // counts there, so an unfocused window keeps fetching.
        break;
    case Qt::ApplicationHidden:
    case Qt::ApplicationSuspended:
        visible = false;
        break;
    }
    if (visible != FormVisible.load()) {
        FormVisible = visible;
        if (IsDebugMode)
            AddDebugLog(QStringLiteral("FormVisible := ")
                + (visible ? QStringLiteral("true") : QStringLiteral("false")));
    }
    return true;
}

void TMainForm::StoreWindowPosition()
{
    if (Options) {
        Options->NonUI().SetMainFormLeft(x());
        Options->NonUI().SetMainFormTop(y());
    }
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // FormCloseQuery: closing is always allowed.
    if (!m_closing) {
        m_closing = true;
        try {
            AppClosing = true;
            StoreWindowPosition();
            AddLog(ltInfo, QStringLiteral("Tavrio end"));
            if (Options)
                Options->WriteAll();
            if (m_ownOptions) {
                Options = nullptr;
                m_ownOptions.reset();
            }
        } catch (...) {
        }
    }
    event->accept();
}

void TMainForm::FillCurrentLocation()
{
    if (!Options)
        return;
    auto &loc = Options->Location();
    CurrentLocation.PointF = loc.Point();
    CurrentLocation.PointXY = LatLonToMapXY(CurrentLocation.PointF);
    CurrentLocation.City = loc.City();
    CurrentLocation.AreaName = loc.AreaName();
    CurrentLocation.AreaCode = loc.AreaCode();
    CurrentLocation.Prefecture = loc.Prefecture();
    CurrentLocation.AmpFactor = loc.AmpFactor();
}

// ---- delayed actions --------------------------------------------------------------

bool TMainForm::QueueAction(qint64 delayMs, TExecuteProc proc, const QString &message, int index)
{
    return QueueDelayedAction(delayMs, std::move(proc), message, index);
}

void TMainForm::WithdrawAction(int index)
{
    if (FDelayExecute)
        FDelayExecute->DeleteIndex = index;
}

// ---- pages and panels ---------------------------------------------------------------

void TMainForm::GotoPageOf(TPageItems item)
{
    m_navigator->GotoPageOf(item);
}

void TMainForm::GotoPage(QObject *sender)
{
    auto *button = qobject_cast<QAbstractButton *>(sender);
    m_navigator->GotoPage(button ? button->property("tag").toInt() : -1, button != nullptr,
        FShift.testFlag(Qt::ShiftModifier));
}

void TMainForm::BackToHomePage(QObject *sender)
{
    auto *button = qobject_cast<QAbstractButton *>(sender);
    m_navigator->BackToHomePage(button ? button->property("tag").toInt() : 0, button != nullptr);
}

TPageItems TMainForm::CurrentPage() const
{
    return m_navigator->CurrentPage();
}

void TMainForm::SetPageContent(TPageItems item, QWidget *content)
{
    auto it = m_pages.find(item);
    if (it == m_pages.end() || !content)
        return;
    QWidget *page = it->second;
    QWidget *container = page->layout()->count() > 0 ? page->layout()->itemAt(0)->widget() : page;
    if (!container || !container->layout())
        container = page;
    content->setParent(container);
    container->layout()->addWidget(content);
    for (QPushButton *button : m_drawer->PageButtons())
        if (button->property("tag").toInt() == item)
            button->setEnabled(true);
}

void TMainForm::OpenDrawer()
{
    m_drawer->Switch1->blockSignals(true);
    m_drawer->Switch1->setChecked(MonitorRunning.load());
    m_drawer->Switch1->blockSignals(false);
    LayoutOverlays();
    m_drawer->show();
    m_drawer->raise();
}

void TMainForm::CloseDrawer()
{
    if (m_drawer)
        m_drawer->hide();
}

bool TMainForm::DrawerOpen() const
{
    return m_drawer && m_drawer->isVisible();
}

void TMainForm::SetSubPanelPage(QWidget *page)
{
    TabControl3->setCurrentWidget(page);
}

void TMainForm::SetSubPanel(TSubPanelItem item)
{
    switch (item) {
    case spEEW:
        SetSubPanelPage(TabItem13);
        m_eewPanel->InitNow();
        break;
    case spJmaList:
        SetSubPanelPage(TabItem14);
        break;
    case spNone:
        SetSubPanelPage(TabItem12);
        break;
    }
}

void TMainForm::SetPanelPos()
{
    const QSizeF mapSize = m_map->PaintBox1->size();
    const double infoHeight = m_map->KyoshinInfoPanel->height();
    const TPanelCorners corners = PanelCornersOf(MapPosIndex);
    m_map->KyoshinInfoPanel->move(0, 0);
    m_map->ShindoListBase->move(
        CornerPosition(corners.ShindoList, mapSize, m_map->ShindoListBase->size(), infoHeight)
            .toPoint());
    m_map->ScalePanel->move(
        CornerPosition(corners.Scale, mapSize, m_map->ScalePanel->size(), infoHeight).toPoint());
}

void TMainForm::SetKyoshinInfoPanel()
{
    QFrame *panel = m_map->KyoshinInfoPanel;
    const int width = m_map->PaintBox1->width() / 2;
    const int margin = Options ? Options->KyoshinBasic().KMInfoPanelMargin() : 4;
    const QString timeFontName
        = Options ? Options->KyoshinBasic().TimeFontName() : QStringLiteral("Arial");
    const float timeFontSize = Options ? Options->KyoshinBasic().TimeFontSize() : 15.5f;
    QFont timeFont(timeFontName);
    timeFont.setBold(Options ? Options->KyoshinBasic().IsTimeFontBold() : true);
    const float dateSize = FitFontSize(
        QStringLiteral("2023-12-26 23:12:34"), timeFont, static_cast<float>(width - 2 * margin));
    timeFont.setPointSizeF(dateSize);
    m_map->KyoshinDateTime->setFont(timeFont);
    SetKyoshinDateTimeColor();

    QFont indexFont(Options ? Options->KyoshinBasic().IndexFontName() : QStringLiteral("メイリオ"));
    // Fonts named in the settings may be missing here; the Japanese UI font stands in.
    indexFont.setFamilies({indexFont.family(), QStringLiteral("Noto Sans CJK JP")});
    const float indexSize = Options ? Options->KyoshinBasic().IndexFontSize() : 15.0f;
    indexFont.setPointSizeF(
        std::max(1.0, static_cast<double>(indexSize) * dateSize / timeFontSize));
    indexFont.setBold(Options ? Options->KyoshinBasic().IsIndexFontBold() : true);
    m_map->KyoshinIndexStr->setFont(indexFont);
    m_map->KyoshinIndexStr->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg(CssColor(Options ? Options->KyoshinBasic().IndexFontColor() : 0xFFFFFFFF)));

    m_map->KyoshinDateTime->setText(FormatDateTime(u"yyyy-mm-dd hh:nn:ss", CorrectedNow()));
    const int indexHeight = QFontMetrics(indexFont).height();
    const int dateHeight = QFontMetrics(timeFont).height();
    const int height = 3 * margin + indexHeight + dateHeight;
    panel->setGeometry(0, 0, width, height);
    m_map->KyoshinIndexStr->setGeometry(margin, margin, width - margin, indexHeight);
    m_map->KyoshinDateTime->setGeometry(
        margin, 2 * margin + indexHeight, width - margin, height - 2 * margin - indexHeight);
}

void TMainForm::SetShindoPanelStyle()
{
    const quint32 titleBack = Options ? Options->KyoshinBasic().TitleBackColor() : 0x40FFFFFF;
    const quint32 titleText = Options ? Options->KyoshinBasic().TitleTextColor() : 0xFF0000FF;
    const quint32 itemsBack = Options ? Options->KyoshinBasic().ItemsBackColor() : 0x80FFFFFF;
    const quint32 itemsText = Options ? Options->KyoshinBasic().ItemsTextColor() : 0xFF000000;
    const quint32 subText = Options ? Options->KyoshinBasic().SubItemsTextColor() : 0xFF404040;
    m_map->Rectangle14->setStyleSheet(
        QStringLiteral("#Rectangle14 { background: %1; }").arg(CssColor(titleBack)));
    m_map->ShindoTitle->setStyleSheet(QStringLiteral("color: %1;").arg(CssColor(titleText)));
    m_map->Rectangle16->setStyleSheet(
        QStringLiteral("#Rectangle16 { background: %1; }").arg(CssColor(itemsBack)));
    for (auto &row : m_map->ShindoLabels) {
        row.AreaName->setStyleSheet(QStringLiteral("color: %1;").arg(CssColor(itemsText)));
        row.Cities->setStyleSheet(QStringLiteral("color: %1;").arg(CssColor(subText)));
    }
    m_map->ShindoListBase->hide();
}

QString TMainForm::GetKyoshinIndexName() const
{
    if (!Options)
        return {};
    return tavrio::KyoshinIndexName(
        Options->NonUI().LastKyoshinIndexCategory(), Options->NonUI().LastKyoshinIndexItem());
}

void TMainForm::ComboBox2ClosePopup()
{
    const int category = m_drawer->ComboBox2->currentIndex();
    m_drawer->ComboBox1->clear();
    m_drawer->ComboBox1->addItems(KyoshinIndexDisplayNames(category));
    m_drawer->ComboBox1->setCurrentIndex(0);
    ComboBox1ClosePopup();
}

void TMainForm::ComboBox1ClosePopup()
{
    if (!Options)
        return;
    Options->NonUI().SetLastKyoshinIndexCategory(m_drawer->ComboBox2->currentIndex());
    Options->NonUI().SetLastKyoshinIndexItem(m_drawer->ComboBox1->currentIndex());
}

void TMainForm::SpeedButton14Click()
{
    MapPosIndex = MapPosIndex == kMapPosMiddle ? 6 : kMapPosMiddle;
    MapRect = MapPosRects[static_cast<size_t>(MapPosIndex)];
    // The engine redraws the section on its next frame; the panels move at once so the
    // press shows even while the monitor is switched off.
    if (FKyoshinLayer)
        FKyoshinLayer->MapPositionChanged = true;
    SetPanelPos();
}

void TMainForm::MapPosItemClick(int tag)
{
    if (tag < 0 || tag >= kMapPosCount)
        return;
    if (FKyoshinLayer)
        FKyoshinLayer->RecalcMapRect(MapPosCellCentre(tag));
    SetPanelPos();
}

void TMainForm::AniIndicatorStart()
{
    m_busy->AniIndicatorStart();
}

void TMainForm::AniIndicatorEnd()
{
    m_busy->AniIndicatorEnd();
}

void TMainForm::ForceAniIndicatorEnd(const QString &message)
{
    m_busy->ForceAniIndicatorEnd(message);
}

bool TMainForm::AniIndicatorVisible() const
{
    return m_busy->Visible();
}

void TMainForm::LayoutOverlays()
{
    if (!m_body)
        return;
    m_drawer->setGeometry(0, 0, m_drawer->width(), m_body->height());
    LayoutForPopupBase->setGeometry(m_body->rect());
    AniIndicator1->move(
        (width() - AniIndicator1->width()) / 2, (height() - AniIndicator1->height()) / 2);
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutOverlays();
}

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

// ---- the monitor's view --------------------------------------------------------------

void TMainForm::RedrawMap()
{
    if (FMapLayer)
        FMapLayer->DrawMap();
}

QImage &TMainForm::DisplayBitmap()
{
    return m_map ? m_map->PaintBox1->Buffer() : m_emptyBitmap;
}

QSizeF TMainForm::InfoPanelSize() const
{
    const qreal dpr = devicePixelRatioF();
    return QSizeF(m_map->KyoshinInfoPanel->width() * dpr, m_map->KyoshinInfoPanel->height() * dpr);
}

void TMainForm::RepaintMap()
{
    m_map->PaintBox1->update();
}

void TMainForm::SetKyoshinLabels(const QString &dateTime, const QString &indexName)
{
    m_map->KyoshinDateTime->setText(dateTime);
    m_map->KyoshinIndexStr->setText(indexName);
}

QString TMainForm::KyoshinIndexName() const
{
    return GetKyoshinIndexName();
}

void TMainForm::SetShindoPanel(const TShindoPanelModel &model)
{
    m_map->ShowShindoPanel(model);
    SetPanelPos();
}

void TMainForm::SetScaleBitmap(const QImage &scale)
{
    m_map->PaintBox2->Buffer() = scale;
    m_map->PaintBox2->update();
}

void TMainForm::SetEEWInfoPanel(const TSiteRec *site, const TEEWRec *report)
{
    m_eewPanel->SetInfoPanel(site, report);
}

void TMainForm::SetFeedHealth(const TFeedHealthState &state)
{
    m_titleBar->SetFeedHealth(state);
    if (state.Stale != m_feedStale) {
        m_feedStale = state.Stale;
        SetKyoshinDateTimeColor();
    }
}

void TMainForm::SetKyoshinDateTimeColor()
{
    // While no data arrives the time of the last picture greys out: a frozen map must not
    // look like a quiet one.
    const quint32 color = m_feedStale
        ? kStaleTimeColor
        : (Options ? Options->KyoshinBasic().TimeFontColor() : 0xFFFFFFFF);
    m_map->KyoshinDateTime->setStyleSheet(QStringLiteral("color: %1;").arg(CssColor(color)));
}

void TMainForm::SetJmaCurrentLocation(const TSiteRec *site)
{
    if (m_jmaPages.List)
        m_jmaPages.List->SetCurrentLocation(site);
}

// ---- screenshots ----------------------------------------------------------------------

QImage TMainForm::ScreenShotForm()
{
    try {
        return ComposeFormShot(m_titleBar->grab().toImage(), TabControl1->grab().toImage());
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TMainForm.ScreenShotForm"), QString::fromUtf8(e.what()));
        return {};
    }
}

QImage TMainForm::ScreenShotMap()
{
    try {
        QImage map = m_map->PaintBox1->grab().toImage();
        QImage info = m_map->KyoshinInfoPanel->grab().toImage();
        return ComposeMapShot(map, info);
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TMainForm.ScreenShotMap"), QString::fromUtf8(e.what()));
        return {};
    }
}

void TMainForm::ScreenshotNow()
{
    FScreenShotFlag = ssNormal;
    SpeedButton18Click();
}

void TMainForm::SpeedButton18Click()
{
    try {
        const QString name = ScreenShotFileName(PicturesFolder, CorrectedNow());
        const QImage picture = FScreenShotFlag == ssMapOnly ? ScreenShotMap() : ScreenShotForm();
        if (SaveScreenShot(picture, name))
            m_lastScreenShot = name;
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TMainForm.SpeedButton18Click(ScreenShot)"),
            QString::fromUtf8(e.what()));
    }
}

} // namespace tavrio
