/*
 * Runs a small state machine behind SetActive. Switching on sends an asynchronous Inhibit and
 * enters Pending; OnInhibitReply then settles on the desktop service, the X server or None, and
 * the timer repeats the activity call that suits the method. Switching off goes through Release,
 * which undoes the current method. m_active holds what the caller wants and m_method what has been
 * reached, and a reply is judged against both.
 */
#include "common/screen_wake.h"

#include <cstdlib>
#include <memory>

#include <xcb/dpms.h>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>

#include "common/log.h"

namespace tavrio {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kLocation = QStringLiteral("TScreenWake.SetActive");

// xcb hands out replies allocated with malloc, so they must go back through free, not delete.
struct TFree {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using TReply = std::unique_ptr<T, TFree>;

} // namespace

TScreenWake::TScreenWake(QObject *parent)
    : TScreenWake(QDBusConnection::sessionBus(), qEnvironmentVariable("DISPLAY"), parent)
{
}

TScreenWake::TScreenWake(const QDBusConnection &bus, const QString &xDisplay, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_xDisplay(xDisplay)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(kActivityIntervalMs);
    // The timer is started only after a method is settled; in Pending or None a tick would do
    // nothing.
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_method == TMethod::ScreenSaverService)
            SimulateActivity();
        else if (m_method == TMethod::XServer)
            KeepXServerAwake();
    });
}

TScreenWake::~TScreenWake()
{
    // The service forgets an inhibition when our bus connection closes, the X server a
    // suspension when our X connection closes; releasing here is the tidy way.
    if (m_active)
        SetActive(false);
    // Does nothing if Release already closed the connection, because m_x is null by then.
    StopXServer();
}

void TScreenWake::SetActive(bool active)
{
    try {
        // Repeating the current state sends nothing, so calls do not nest: one SetActive(false)
        // ends any number of SetActive(true).
        if (active == m_active)
            return;
        m_active = active;
        if (!active) {
            Release();
            return;
        }
        // Must come before the reply handler is called, directly below or later: OnInhibitReply
        // treats a reply in any other state as out of date.
        SetMethod(TMethod::Pending);
        if (!m_bus.isConnected()) {
            OnInhibitReply(0, QStringLiteral("no session bus"));
            return;
        }
        QDBusMessage call
            = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Inhibit"));
        call << QStringLiteral("Tavrio") << QStringLiteral("緊急地震速報の表示中");
        // The watcher is a child of this object, so it goes away with it and no reply reaches a
        // destroyed TScreenWake.
        auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, m_timeoutMs), this);
        connect(
            watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
                // Deleted later because the watcher is still emitting its signal at this point.
                w->deleteLater();
                const QDBusPendingReply<uint> reply = *w;
                if (reply.isError())
                    OnInhibitReply(
                        0, reply.error().name() + QStringLiteral(": ") + reply.error().message());
                else
                    OnInhibitReply(reply.value(), QString());
            });
    } catch (const std::exception &e) {
        AddErrorLog(kLocation, QString::fromUtf8(e.what()));
    }
}

// An empty error means success. The test looks at the state, not at which request is answered:
// after on, off, on in quick succession, a first successful answer is adopted, and the second
// finds the method no longer Pending and has its own cookie returned.
void TScreenWake::OnInhibitReply(quint32 cookie, const QString &error)
{
    // Released (or released and taken again) while the answer was on its way: an
    // inhibition that nobody holds any more is given back at once. A newer request's
    // answer is still to come and decides then.
    if (!m_active || m_method != TMethod::Pending) {
        if (error.isEmpty()) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                kService, kPath, kService, QStringLiteral("UnInhibit"));
            call << cookie;
            m_bus.asyncCall(call, m_timeoutMs);
        }
        return;
    }
    if (error.isEmpty()) {
        m_cookie = cookie;
        SetMethod(TMethod::ScreenSaverService);
        // Acts at once, since the timer's first tick comes only after a full interval of 20
        // seconds.
        SimulateActivity();
        m_timer->start();
        return;
    }
    if (StartXServer()) {
        SetMethod(TMethod::XServer);
        KeepXServerAwake();
        m_timer->start();
        return;
    }
    LogOnce(QStringLiteral("the display cannot be kept awake: ") + error
        + (m_xDisplay.isEmpty()
                ? QStringLiteral("; no X display")
                : QStringLiteral("; X display ") + m_xDisplay + QStringLiteral(" not reachable")));
    // m_active stays true here, so another attempt needs SetActive(false) and then
    // SetActive(true).
    SetMethod(TMethod::None);
}

void TScreenWake::SimulateActivity()
{
    const QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, kService, QStringLiteral("SimulateUserActivity"));
    m_bus.asyncCall(call, m_timeoutMs);
}

void TScreenWake::Release()
{
    // Stopped first, so no later tick reports activity for a display that has been let go.
    m_timer->stop();
    if (m_method == TMethod::ScreenSaverService) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kService, kPath, kService, QStringLiteral("UnInhibit"));
        call << m_cookie;
        m_bus.asyncCall(call, m_timeoutMs);
        m_cookie = 0;
    } else if (m_method == TMethod::XServer) {
        StopXServer();
    }
    // A pending Inhibit is given back when its answer comes (OnInhibitReply).
    SetMethod(TMethod::None);
}

bool TScreenWake::StartXServer()
{
    if (m_xDisplay.isEmpty())
        return false;
    StopXServer();
    const QByteArray name = m_xDisplay.toLocal8Bit();
    xcb_connection_t *x = xcb_connect(name.constData(), nullptr);
    // xcb_connect returns a connection object even on failure, and that object still has to be
    // disconnected.
    if (xcb_connection_has_error(x)) {
        xcb_disconnect(x);
        return false;
    }
    m_x = x;
    // This data belongs to xcb's cache and must not be freed, unlike the reply in
    // KeepXServerAwake.
    const xcb_query_extension_reply_t *saver = xcb_get_extension_data(m_x, &xcb_screensaver_id);
    if (saver && saver->present)
        xcb_screensaver_suspend(m_x, 1);
    return true;
}

void TScreenWake::StopXServer()
{
    if (!m_x)
        return;
    const xcb_query_extension_reply_t *saver = xcb_get_extension_data(m_x, &xcb_screensaver_id);
    if (saver && saver->present)
        xcb_screensaver_suspend(m_x, 0);
    // Requests wait in a buffer, so the resume has to be flushed out before the connection closes.
    xcb_flush(m_x);
    xcb_disconnect(m_x);
    m_x = nullptr;
}

void TScreenWake::KeepXServerAwake()
{
    if (!m_x)
        return;
    // Display power on when power saving is enabled (forcing a level while it is
    // disabled is an error), then the screen saver reset as by user input.
    const xcb_query_extension_reply_t *dpms = xcb_get_extension_data(m_x, &xcb_dpms_id);
    if (dpms && dpms->present) {
        // Waits for the server's answer; a failed request gives null, which the next test covers.
        TReply<xcb_dpms_info_reply_t> info(xcb_dpms_info_reply(m_x, xcb_dpms_info(m_x), nullptr));
        if (info && info->state && info->power_level != XCB_DPMS_DPMS_MODE_ON)
            xcb_dpms_force_level(m_x, XCB_DPMS_DPMS_MODE_ON);
    }
    xcb_force_screen_saver(m_x, XCB_SCREEN_SAVER_RESET);
    xcb_flush(m_x);
    // Nothing of ours listens for events; drop whatever came.
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_x))
        std::free(event);
}

void TScreenWake::SetMethod(TMethod method)
{
    if (method == m_method)
        return;
    // Stored before the signal, so a slot that asks Method() sees the new value.
    m_method = method;
    Q_EMIT methodChanged(method);
}

void TScreenWake::LogOnce(const QString &message)
{
    if (m_logged)
        return;
    m_logged = true;
    AddErrorLog(kLocation, message);
}

} // namespace tavrio
