#pragma once

#include <map>

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusPendingCallWatcher;

namespace tavrio {

// Desktop notifications through the freedesktop notification service on the session
// bus (org.freedesktop.Notifications). Notes with the same key replace each other: the
// server's id of the key's last note goes with the next one as replaces_id, and a note
// that comes while the key's previous one is still on its way waits for that answer
// (only the newest waiting note is sent), so two reports of one warning never stack.
// Calls are asynchronous with a short time-out: a missing or hung server costs one log
// line, never a wait. UI thread.
class TDesktopNotifier final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDesktopNotifier)

public:
    static constexpr int kDefaultTimeoutMs = 3000;

    // On the session bus.
    explicit TDesktopNotifier(QObject *parent = nullptr);
    // On the given bus (a test's own bus daemon).
    explicit TDesktopNotifier(const QDBusConnection &bus, QObject *parent = nullptr);
    ~TDesktopNotifier() override;

    // An urgent note has critical urgency (a warning); others normal (the feed's notices).
    void Show(const QString &key, const QString &title, const QString &body, bool urgent);

    // How long one call may take before it counts as failed.
    void SetTimeout(int ms) { m_timeoutMs = ms; }
    // The server's id of the key's last note; 0 when none was shown.
    quint32 IdOf(const QString &key) const;
    // Calls sent and not yet answered.
    int PendingCalls() const { return m_pending; }

Q_SIGNALS:
    void shown(const QString &key, quint32 id);
    void failed(const QString &key, const QString &error);

private:
    struct TNote {
        QString Title;
        QString Body;
        bool Urgent = false;
    };
    struct TKeyState {
        quint32 Id = 0;
        bool InFlight = false;
        bool HasQueued = false;
        TNote Queued;
    };

    void Send(const QString &key, const TNote &note);
    void OnReply(const QString &key, QDBusPendingCallWatcher *watcher);
    void Fail(const QString &key, const QString &error);

    QDBusConnection m_bus;
    std::map<QString, TKeyState> m_keys;
    int m_timeoutMs = kDefaultTimeoutMs;
    int m_pending = 0;
    bool m_failureLogged = false; // one line per run of failures
};

} // namespace tavrio
