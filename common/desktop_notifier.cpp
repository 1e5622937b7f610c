/*
 * Sends desktop notes as asynchronous Notify calls and keeps a small state record for each key.
 * Show either parks a note behind the key's unanswered call or passes it to Send, whose watcher
 * brings the answer to OnReply. OnReply stores the server's id for the next replacement and then
 * sends the parked note, whether the call succeeded or not. Failures from Send and OnReply meet in
 * Fail, which logs the first of a run and signals each one.
 */
#include "common/desktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include "common/log.h"

namespace tavrio {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kAppName = QStringLiteral("Tavrio");
const QString kAppId = QStringLiteral("jp.tavrio.Tavrio");

// The urgency hint is a byte: 1 normal, 2 critical (stays until dismissed on most
// servers).
constexpr uchar kUrgencyNormal = 1;
constexpr uchar kUrgencyCritical = 2;

} // namespace

TDesktopNotifier::TDesktopNotifier(QObject *parent)
    : TDesktopNotifier(QDBusConnection::sessionBus(), parent)
{
}

TDesktopNotifier::TDesktopNotifier(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
}

TDesktopNotifier::~TDesktopNotifier() = default;

quint32 TDesktopNotifier::IdOf(const QString &key) const
{
    const auto it = m_keys.find(key);
    return it == m_keys.end() ? 0 : it->second.Id;
}

void TDesktopNotifier::Show(
    const QString &key, const QString &title, const QString &body, bool urgent)
{
    try {
        TKeyState &state = m_keys[key];
        const TNote note{title, body, urgent};
        // A newer note overwrites the parked one: of A, B and C shown in quick succession, A and
        // then C are sent.
        if (state.InFlight) {
            state.Queued = note;
            state.HasQueued = true;
            return;
        }
        Send(key, note);
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TDesktopNotifier.Show"), QString::fromUtf8(e.what()));
    }
}

void TDesktopNotifier::Send(const QString &key, const TNote &note)
{
    // Failing here leaves InFlight and m_pending untouched, since no reply will come to reset
    // them.
    if (!m_bus.isConnected()) {
        Fail(key, QStringLiteral("no session bus"));
        return;
    }
    TKeyState &state = m_keys[key];
    QDBusMessage call
        = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    QVariantMap hints;
    // Both choices are uchar, so the variant travels as a D-Bus byte; an int would go out as a
    // 32-bit integer.
    hints.insert(QStringLiteral("urgency"),
        QVariant::fromValue(note.Urgent ? kUrgencyCritical : kUrgencyNormal));
    hints.insert(QStringLiteral("desktop-entry"), kAppId);
    // Order and types must match Notify's signature. An id of 0 asks for a new note, and the final
    // -1 leaves the display time to the server.
    call << kAppName << state.Id << kAppId << note.Title << note.Body << QStringList() << hints
         << qint32(-1);
    state.InFlight = true;
    ++m_pending;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, m_timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, key](QDBusPendingCallWatcher *w) { OnReply(key, w); });
}

void TDesktopNotifier::OnReply(const QString &key, QDBusPendingCallWatcher *watcher)
{
    // The watcher is still emitting its signal, so it may not be deleted directly.
    watcher->deleteLater();
    --m_pending;
    TKeyState &state = m_keys[key];
    state.InFlight = false;
    const QDBusPendingReply<uint> reply = *watcher;
    // An error keeps the old Id, so the next note still replaces the last one shown.
    if (reply.isError()) {
        Fail(key, reply.error().name() + QStringLiteral(": ") + reply.error().message());
    } else {
        state.Id = reply.value();
        m_failureLogged = false;
        Q_EMIT shown(key, state.Id);
    }
    if (state.HasQueued) {
        state.HasQueued = false;
        const TNote next = state.Queued;
        Send(key, next);
    }
}

void TDesktopNotifier::Fail(const QString &key, const QString &error)
{
    // The flag is shared by all keys: a success for any key lets the next failure be logged again.
    if (!m_failureLogged) {
        m_failureLogged = true;
        AddErrorLog(QStringLiteral("TDesktopNotifier.Show"),
            QStringLiteral("the notification service did not take the note: ") + error);
    }
    Q_EMIT failed(key, error);
}

} // namespace tavrio
