#include "app/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStackedWidget>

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
#include "app/window_placement.h"
#include "common/delay_execute.h"
#include "common/desktop_notifier.h"
#include "common/globals.h"
#include "common/log.h"
#include "common/ntp_client.h"
#include "common/number_format.h"
#include "common/push_sender.h"
#include "common/screen_wake.h"
#include "jma/jma_list_form.h"
#include "location/basic_options_form.h"
#include "maps/eew_panel_form.h"
#include "maps/map_layer.h"
#include "maps/map_layer_settings.h"
#include "monitor/kyoshin_layer.h"
#include "monitor/map_positions.h"
#include "settings/net_settings.h"
#include "settings/location_settings.h"
#include "settings/options.h"
#include "settings/options_form.h"
#include "tavrio_version.h"
#include "volcano/volcano_camera_form.h"

// The window's life: creation, the steps when it is first shown, activated and painted,
// closing and destruction.
namespace tavrio {

namespace {

QString Fixed71(double value)
{
    return FormatFixed(value, 7, 1);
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
        m_trainingQueue = std::make_shared<TTrainingQueue>();
        BuildUi();
        HostPages();
        BuildDesktopAlerts();
        TabControl1->setCurrentWidget(m_pages[piHome]);
        connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { AppEvent(state); });
        FNTPClient = std::make_unique<TNTPClient>(
            [] { return Options ? NtpSettingsFromOptions(*Options) : TNtpSettings{}; },
            [this](const QString &text, bool bold) {
                // Four times a second; the text changes once a second and the weight once
                // a run, and only a change is laid out and drawn again.
                QLabel *clock = m_titleBar->ClockLabel;
                if (clock->text() != text)
                    clock->setText(text);
                if (clock->font().bold() != bold) {
                    QFont font = clock->font();
                    font.setBold(bold);
                    clock->setFont(font);
                }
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
        // Push messages still being posted end now (their threads are joined), so none
        // writes a log line after the log is gone.
        AbortPushPosts();
        // The display is no longer held.
        m_screenWake.reset();
        m_notifier.reset();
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
            FreeOptionsPage();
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
            TMonitorInputs{CurrentLocation, &JapanMapBitmap, m_trainingQueue});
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
        if (Options) {
            QList<QRect> screens;
            for (const QScreen *screen : QGuiApplication::screens())
                screens.append(screen->availableGeometry());
            const QScreen *primary = QGuiApplication::primaryScreen();
            move(WindowPlaceOnScreens(
                QRect(QPoint(Options->NonUI().MainFormLeft(), Options->NonUI().MainFormTop()),
                    QSize(kClientWidth, kClientHeight)),
                m_titleBar->sizeHint().height(), screens,
                primary ? primary->availableGeometry() : QRect()));
        }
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
        m_map->KyoshinDateTime->setText(FormatDateTime(u"yyyy-mm-dd hh:nn:ss", CorrectedNow()));
        SetShindoPanelStyle();
        m_map->ShindoListBase->hide();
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
        const QString site = QStringLiteral(TAVRIO_SITE_TEXT);
        const QString year = FormatDateTime(u"yyyy", CorrectedNow());
        m_drawer->SiteLabel->setText(site.isEmpty() ? year : site + QLatin1Char(' ') + year);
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
        // Hidden in the tray the program goes on watching: fetching and alerts go on.
        if (!m_inTray)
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
    // FormCloseQuery: closing is always allowed. Closed by the window manager (not by the
    // tray's or the drawer's 終了, nor a termination signal) with KyoshinBasic
    // CloseToTray on and a tray on the desktop, the window goes to the tray instead.
    if (!m_closing && !AppClosing && CloseToTrayWanted()) {
        HideToTray();
        event->ignore();
        return;
    }
    if (!m_closing) {
        m_closing = true;
        try {
            AppClosing = true;
            StoreWindowPosition();
            AddLog(ltInfo, QStringLiteral("Tavrio end"));
            if (Options)
                Options->WriteAll();
            if (m_ownOptions) {
                FreeOptionsPage();
                Options = nullptr;
                m_ownOptions.reset();
            }
        } catch (...) {
        }
        // Hidden in the tray (ended from the tray's menu or by a signal) the window's
        // close is no visible window closing, which is what ends the event loop: end it.
        if (!isVisible())
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
    event->accept();
}

void TMainForm::FreeOptionsPage()
{
    delete m_optionsForm;
    m_optionsForm = nullptr;
    delete m_basicOptions;
    m_basicOptions = nullptr;
    delete m_volcanoPage;
    m_volcanoPage = nullptr;
}

void TMainForm::FillCurrentLocation()
{
    if (!Options)
        return;
    // Whether the home is the device's own sensor is not a setting: it stays.
    const bool sensor = CurrentLocation.IsSensor;
    CurrentLocation = CurrentLocationFromOptions(*Options);
    CurrentLocation.IsSensor = sensor;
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

} // namespace tavrio
