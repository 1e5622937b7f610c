#pragma once

#include <map>
#include <memory>

#include <QImage>
#include <QWidget>

#include "app/screenshot.h"
#include "common/queues.h"
#include "common/records.h"
#include "common/thread_queue.h"
#include "jma/jma_pages_form.h"
#include "monitor/monitor_view.h"
#include "monitor/page_items.h"

class QAbstractButton;
class QDBusConnection;
class QMenu;
class QStackedWidget;

namespace tavrio {

class TAlertSoundPlayer;
class TBusyWatchdog;
class TDesktopNotifier;
class TScreenWake;
class TTrayIcon;
class TDelayExecute;
class TKyoshinLayer;
class TNTPClient;
class TDrawerWidget;
class TEEWPanelForm;
class TFileViewerPage;
class TMakeSpotListForm;
class TMapLayer;
class TOptions;
class TOptionsForm;
class TBasicOptionsForm;
class TVolcanoCameraForm;
class TPageNavigator;
class TQuitSignals;
class TRealtimeMapWidget;
class TTitleBarWidget;
class TTrainingPage;
class TBusySpinner;

// The narrow frameless main window: its own title bar, the page area with the realtime
// map and the sub-panel under it, the drawer, the busy indicator. It owns the long-lived
// objects and implements the window operations the monitor engine calls. UI thread.
//
// One class, one file per concern: main_window.cpp its life (creation, first showing,
// closing), main_window_layout.cpp building it and hosting the pages,
// main_window_pages.cpp moving between pages (drawer, sub-panel, busy indicator, map
// position), main_window_monitor_view.cpp what the monitor engine sees (map, panels,
// screenshots), main_window_alerts.cpp the alerts the engine asks for (sounds, desktop
// notifications, waking the display, staying on top) and the tray icon.
class TMainForm final : public QWidget, public IMonitorView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMainForm)

public:
    // FormCreate. Uses the global Options when one exists, else loads "Tavrio.ini".
    explicit TMainForm(QWidget *parent = nullptr);
    // FormDestroy.
    ~TMainForm() override;

    // IMonitorView
    void SetSubPanel(TSubPanelItem item) override;
    void GotoPageOf(TPageItems item) override;
    void RedrawMap() override;
    void SetPanelPos() override;
    QImage &DisplayBitmap() override;
    QSizeF InfoPanelSize() const override;
    void RepaintMap() override;
    void RepaintMapRows(const std::vector<std::pair<int, int>> &rows) override;
    void SetKyoshinLabels(const QString &dateTime, const QString &indexName) override;
    QString KyoshinIndexName() const override;
    void SetShindoPanel(const TShindoPanelModel &model) override;
    void SetScaleBitmap(const QImage &scale) override;
    void SetEEWInfoPanel(const TSiteRec *site, const TEEWRec *report) override;
    void SetJmaCurrentLocation(const TSiteRec *site) override;
    void SetFeedHealth(const TFeedHealthState &state) override;
    QImage ScreenShotForm() override;
    void SettingsApplied(const QString &section) override;
    void PlayAlertSound(TAlertSound sound) override;
    void ShowDesktopNotification(const TDesktopNote &note) override;
    void SetEEWAttention(const TEEWAttention &attention) override;

    // Alerts and the tray (main_window_alerts.cpp).
    // Puts the notifications and the screen wake on another session bus and X display
    // (the session's own are used by default).
    void SetDesktopBus(const QDBusConnection &bus, const QString &xDisplay);
    TTrayIcon *Tray() const { return m_tray; }
    TDesktopNotifier *Notifier() const { return m_notifier.get(); }
    TScreenWake *ScreenWake() const { return m_screenWake.get(); }
    TAlertSoundPlayer *SoundPlayer() const { return m_sounds; }
    // The window is hidden in the tray (closed with KyoshinBasic CloseToTray, or 隠す).
    bool InTray() const { return m_inTray; }
    void HideToTray();
    void ShowFromTray();
    // The title bar's close button: to the tray when KyoshinBasic CloseToTray is on and
    // the desktop has a tray, else the program ends.
    void CloseButtonClick();

    // Pages and panels.
    void GotoPage(QObject *sender);
    void BackToHomePage(QObject *sender);
    void SetKyoshinInfoPanel();
    void SetShindoPanelStyle();
    void SetKyoshinDateTimeColor();
    QString GetKyoshinIndexName() const;
    void ComboBox2ClosePopup();
    void ComboBox1ClosePopup();
    void SpeedButton14Click();
    void MapPosItemClick(int tag);
    void AniIndicatorStart();
    void AniIndicatorEnd();
    void ForceAniIndicatorEnd(const QString &message = QString());
    bool AniIndicatorVisible() const;
    // The one way a page comes into the window: its content goes into the page's
    // container, its drawer button is enabled, and its back button (when it has one)
    // takes the user back as BackToHomePage says.
    void HostPage(TPageItems item, QWidget *content, QAbstractButton *backButton = nullptr);
    // The same for what the sub-panel under the map shows (the EEW panel, the JMA list).
    void SetSubPanelContent(TSubPanelItem item, QWidget *content);
    TPageItems CurrentPage() const;
    void OpenDrawer();
    void CloseDrawer();
    bool DrawerOpen() const;

    // Screenshots.
    void ScreenshotNow();
    void SpeedButton18Click();
    QImage ScreenShotMap();
    // The path of the last screenshot saved, empty when none was.
    const QString &LastScreenShot() const { return m_lastScreenShot; }

    // Application life cycle (AppEvent).
    bool AppEvent(Qt::ApplicationState state);

    TEEWPanelForm *EEWPanel() const { return m_eewPanel; }
    TFileViewerPage *FileViewer() const { return m_fileViewer; }
    TMakeSpotListForm *SiteListPage() const { return m_siteListPage; }
    TTrainingPage *TrainingPage() const { return m_trainingPage; }
    TOptionsForm *OptionsPage() const { return m_optionsForm; }
    TBasicOptionsForm *BasicOptionsPage() const { return m_basicOptions; }
    TVolcanoCameraForm *VolcanoPage() const { return m_volcanoPage; }
    const TJmaPages &JmaPages() const { return m_jmaPages; }
    TRealtimeMapWidget *Map() const { return m_map; }
    bool ShownStepDone() const { return !ShownEnabled; }

    // The step run once after the first paint.
    void FormShown(const QString &message = QString());

Q_SIGNALS:
    // The shown step has run: the map and the panels are in place.
    void formShown();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static constexpr int kClientWidth = 320;
    static constexpr int kClientHeight = 600;

    // Building the window (main_window_layout.cpp): the frame and the page containers
    // first, then the pages themselves, each through HostPage.
    void BuildUi();
    void BuildHomePage();
    void AddPage(TPageItems item, const QString &tabName, const QString &baseName);
    void BuildOverlays();
    void ConnectDrawer();
    void ConnectTitleBar();
    void BuildNavigator();
    void BuildBusyIndicator();
    void HostPages();
    void HostJmaPages();
    void HostOptionsPage();
    void HostBasicOptionsPage();
    void ApplyStartAtLogin();
    void HostVolcanoPage();
    void BuildDesktopAlerts();
    bool CloseToTrayWanted() const;
    void SetStaysOnTop(bool on);
    void BringToFront();
    // The settings pages (and the volcano page) hold the settings by reference: they go
    // before the settings do.
    void FreeOptionsPage();

    void FormShow();
    void InitForm();
    void FormActivate();
    void FormPaint();
    void SetAppInfo();
    void StoreWindowPosition();
    void FillCurrentLocation();
    void LayoutOverlays();
    void SetSubPanelPage(QWidget *page);
    // Queues an action on the UI thread; see the .cpp for how it is scheduled.
    bool QueueAction(qint64 delayMs, TExecuteProc proc, const QString &message, int index);
    void WithdrawAction(int index);

    // Owned long-lived objects.
    std::unique_ptr<TOptions> m_ownOptions;
    std::unique_ptr<TMapLayer> FMapLayer;
    std::unique_ptr<TNTPClient> FNTPClient;
    std::unique_ptr<TDelayExecute> FDelayExecute;
    std::unique_ptr<TKyoshinLayer> FKyoshinLayer;
    std::shared_ptr<TThreadQueue<TRequestRec>> m_requestQueue;
    std::shared_ptr<TThreadQueue<TResponseRec>> m_responseQueue;
    std::shared_ptr<TTrainingQueue> m_trainingQueue; // training console -> monitor
    std::unique_ptr<TPageNavigator> m_navigator;
    std::unique_ptr<TBusyWatchdog> m_busy;
    std::unique_ptr<TDesktopNotifier> m_notifier;
    std::unique_ptr<TScreenWake> m_screenWake;

    // Widgets (owned by their parents).
    TTitleBarWidget *m_titleBar = nullptr;
    QWidget *m_body = nullptr;
    QStackedWidget *TabControl1 = nullptr;
    std::map<TPageItems, QWidget *> m_pages; // the tabs of TabControl1
    std::map<TPageItems, QWidget *> m_pageBases; // where each page's content goes
    TRealtimeMapWidget *m_map = nullptr;
    QStackedWidget *TabControl3 = nullptr;
    QWidget *TabItem12 = nullptr;
    QWidget *TabItem13 = nullptr;
    QWidget *TabItem14 = nullptr;
    QWidget *SubPageEEWBase = nullptr;
    QWidget *SubPageJmaListBase = nullptr;
    TEEWPanelForm *m_eewPanel = nullptr;
    TFileViewerPage *m_fileViewer = nullptr;
    TMakeSpotListForm *m_siteListPage = nullptr;
    TTrainingPage *m_trainingPage = nullptr;
    TOptionsForm *m_optionsForm = nullptr;
    TBasicOptionsForm *m_basicOptions = nullptr;
    TVolcanoCameraForm *m_volcanoPage = nullptr;
    TJmaPages m_jmaPages;
    TDrawerWidget *m_drawer = nullptr;
    QWidget *LayoutForPopupBase = nullptr;
    TBusySpinner *AniIndicator1 = nullptr;
    QMenu *Popup1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    TQuitSignals *m_quitSignals = nullptr;
    TAlertSoundPlayer *m_sounds = nullptr;
    TTrayIcon *m_tray = nullptr;

    bool FRepaintReady = false;
    bool ShownEnabled = true;
    bool m_showDone = false;
    bool m_activateDone = false;
    bool m_paintDone = false;
    bool m_closing = false;
    bool m_feedStale = false; // the map's time is greyed out
    bool m_inTray = false;
    // While a warning keeps the window on top: what to put back when it ends.
    bool m_onTopHeld = false;
    bool m_onTopBefore = false;
    bool m_restoreToTray = false;
    bool m_restoreMinimized = false;
    static constexpr quint32 kStaleTimeColor = 0xFF909090;
    Qt::KeyboardModifiers FShift;
    TScreenShotFlag FScreenShotFlag = ssNormal;
    QString m_lastScreenShot;
    QImage m_emptyBitmap;
};

} // namespace tavrio
