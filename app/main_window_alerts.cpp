#include "app/main_window.h"

#include <QCloseEvent>
#include <QIcon>
#include <QWindow>

#include "app/tray_icon_widget.h"
#include "common/alert_sound_player.h"
#include "common/desktop_notifier.h"
#include "common/globals.h"
#include "common/log.h"
#include "common/screen_wake.h"
#include "settings/options.h"

// What the window does for an early warning besides showing it: the sounds, the desktop
// notification, a display kept awake and the window kept above the others while the
// warning is shown. The engine decides when; these only carry it out. Also the tray icon
// and closing to the tray: hidden in the tray, the monitor goes on fetching and alerting
// (FormVisible stays as it is).
namespace tavrio {

namespace {

QIcon ProgramIcon()
{
    QIcon builtIn;
    for (int size : {16, 24, 32, 48, 64, 128})
        builtIn.addFile(QStringLiteral(":/icons/tavrio-%1.png").arg(size), QSize(size, size));
    return QIcon::fromTheme(QStringLiteral("jp.tavrio.Tavrio"), builtIn);
}

TAlertSoundPlayer::TSound SoundOf(TAlertSound sound)
{
    switch (sound) {
    case TAlertSound::NewWarning:
        return TAlertSoundPlayer::TSound::Warning;
    case TAlertSound::SWaveArrived:
        return TAlertSoundPlayer::TSound::Arrival;
    case TAlertSound::CountdownTick:
        break;
    }
    return TAlertSoundPlayer::TSound::Tick;
}

} // namespace

void TMainForm::BuildDesktopAlerts()
{
    const QIcon icon = ProgramIcon();
    setWindowIcon(icon);
    m_sounds = new TAlertSoundPlayer(this);
    m_notifier = std::make_unique<TDesktopNotifier>();
    m_screenWake = std::make_unique<TScreenWake>();
    // The tray's menu works whether or not the desktop shows the icon; it is shown where
    // there is a tray.
    m_tray = new TTrayIcon(icon, this);
    connect(m_tray, &TTrayIcon::showRequested, this, &TMainForm::ShowFromTray);
    connect(m_tray, &TTrayIcon::hideRequested, this, &TMainForm::HideToTray);
    connect(m_tray, &TTrayIcon::quitRequested, this, [this] {
        AppClosing = true;
        close();
    });
    if (TTrayIcon::Available())
        m_tray->SetVisible(true);
}

void TMainForm::SetDesktopBus(const QDBusConnection &bus, const QString &xDisplay)
{
    const bool awake = m_screenWake && m_screenWake->Active();
    m_screenWake.reset();
    m_notifier = std::make_unique<TDesktopNotifier>(bus);
    m_screenWake = std::make_unique<TScreenWake>(bus, xDisplay);
    if (awake)
        m_screenWake->SetActive(true);
}

void TMainForm::PlayAlertSound(TAlertSound sound)
{
    if (m_sounds)
        m_sounds->Play(SoundOf(sound));
}

void TMainForm::ShowDesktopNotification(const TDesktopNote &note)
{
    if (m_notifier)
        m_notifier->Show(note.Key, note.Title, note.Body, note.Urgent);
}

void TMainForm::SetEEWAttention(const TEEWAttention &attention)
{
    try {
        // Held for the whole warning, released when it ends.
        if (m_screenWake)
            m_screenWake->SetActive(attention.Active && attention.Wake);
        if (attention.Active && attention.StayOnTop) {
            if (!m_onTopHeld) {
                m_onTopHeld = true;
                m_onTopBefore = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                m_restoreToTray = m_inTray;
                m_restoreMinimized = !m_inTray && isMinimized();
                SetStaysOnTop(true);
            }
            // Every start of a warning brings the window up again.
            BringToFront();
        } else if (m_onTopHeld) {
            m_onTopHeld = false;
            SetStaysOnTop(m_onTopBefore);
            if (m_restoreToTray && !AppClosing)
                HideToTray();
            else if (m_restoreMinimized)
                showMinimized();
        }
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TMainForm.SetEEWAttention"), QString::fromUtf8(e.what()));
    }
}

void TMainForm::SetStaysOnTop(bool on)
{
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    if (flags == windowFlags())
        return;
    // setWindowFlags would hide the window and set it up again (a flash, and the map's
    // and the web view's native parts go through it). The widget's record is changed
    // alone and the platform window told directly, which a shown window takes as it is
    // (on X11 a _NET_WM_STATE_ABOVE request to the window manager).
    overrideWindowFlags(flags);
    if (QWindow *window = windowHandle())
        window->setFlags(flags);
}

void TMainForm::BringToFront()
{
    if (m_inTray || !isVisible()) {
        m_inTray = false;
        show();
    }
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
    if (m_tray)
        m_tray->SetWindowShown(true);
}

void TMainForm::HideToTray()
{
    if (!m_tray)
        return;
    if (TTrayIcon::Available())
        m_tray->SetVisible(true);
    StoreWindowPosition();
    m_inTray = true;
    m_tray->SetWindowShown(false);
    hide();
}

void TMainForm::ShowFromTray()
{
    BringToFront();
}

bool TMainForm::CloseToTrayWanted() const
{
    return m_tray && Options && Options->KyoshinBasic().CloseToTray() && TTrayIcon::Available();
}

void TMainForm::CloseButtonClick()
{
    if (CloseToTrayWanted()) {
        HideToTray();
        return;
    }
    AppClosing = true;
    close();
}

} // namespace tavrio
