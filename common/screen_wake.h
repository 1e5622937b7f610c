#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QTimer;
struct xcb_connection_t;

namespace tavrio {

// Keeps the display awake while an early warning is shown: wakes it now and holds off
// the screen saver and display power saving until released.
//
// The desktop's screen saver service on the session bus comes first
// (org.freedesktop.ScreenSaver: Inhibit, with SimulateUserActivity now and every
// kActivityIntervalMs, then UnInhibit with the cookie). Where that service is missing
// or refuses, the X server is asked directly: display power forced on (DPMS), the
// screen saver reset and suspended (MIT-SCREEN-SAVER Suspend, which the server undoes
// by itself should the program die), with a reset every interval. Neither waits on a
// missing service. UI thread.
class TScreenWake final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TScreenWake)

public:
    enum class TMethod { None, Pending, ScreenSaverService, XServer };
    static constexpr int kActivityIntervalMs = 20000;

    // The session bus and the X display of $DISPLAY.
    explicit TScreenWake(QObject *parent = nullptr);
    // A given bus and X display name (empty: none).
    TScreenWake(const QDBusConnection &bus, const QString &xDisplay, QObject *parent = nullptr);
    ~TScreenWake() override;

    void SetActive(bool active);
    bool Active() const { return m_active; }
    // How the display is held now.
    TMethod Method() const { return m_method; }
    // The screen saver service's cookie while it holds the display, else 0.
    quint32 Cookie() const { return m_cookie; }
    void SetTimeout(int ms) { m_timeoutMs = ms; }

Q_SIGNALS:
    // The way of holding the display changed (None once released).
    void methodChanged(TScreenWake::TMethod method);

private:
    void OnInhibitReply(quint32 cookie, const QString &error);
    void SimulateActivity();
    void Release();
    bool StartXServer();
    void StopXServer();
    void KeepXServerAwake();
    void SetMethod(TMethod method);
    void LogOnce(const QString &message);

    QDBusConnection m_bus;
    QString m_xDisplay;
    QTimer *m_timer = nullptr;
    xcb_connection_t *m_x = nullptr;
    bool m_active = false;
    TMethod m_method = TMethod::None;
    quint32 m_cookie = 0;
    int m_timeoutMs = 3000;
    bool m_logged = false;
};

} // namespace tavrio
