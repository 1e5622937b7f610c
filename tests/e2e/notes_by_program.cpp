/*
 * Poses as the desktop's notification service so that a test can tell which process sent each
 * note. Register exports the slots, Notify records the caller's process id and hands the call to
 * m_server, and Of and FromOthers later read that record.
 */
#include "notes_by_program.h"

#include <QDBusConnectionInterface>

namespace tavrio::e2e {

bool TNotesByProgram::Register(QDBusConnection bus)
{
    // The object goes first, so a client that sees the name finds the slots; if this fails, the
    // name is not requested.
    return bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
               QDBusConnection::ExportAllSlots)
        && bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

QList<test::TReceivedNote> TNotesByProgram::Of(qint64 pid) const
{
    QList<test::TReceivedNote> notes;
    // Index i must mean the same call in both lists.
    for (qsizetype i = 0; i < m_senders.size(); ++i)
        if (m_senders[i] == pid)
            notes << m_server.Notes[i];
    return notes;
}

int TNotesByProgram::FromOthers(const QList<qint64> &pids) const
{
    int others = 0;
    for (qint64 sender : m_senders)
        others += pids.contains(sender) ? 0 : 1;
    return others;
}

uint TNotesByProgram::Notify(const QString &app_name, uint replaces_id, const QString &app_icon,
    const QString &summary, const QString &body, const QStringList &actions,
    const QVariantMap &hints, int expire_timeout)
{
    // Asked while the caller waits for its answer, so its connection is still there.
    const QDBusReply<uint> pid = connection().interface()->servicePid(message().service());
    // An unanswered lookup is kept as -1, which FromOthers counts unless `pids` holds -1.
    m_senders << (pid.isValid() ? qint64{pid.value()} : qint64{-1});
    return m_server.Notify(
        app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout);
}

// Closing changes nothing, so closed notes still count.
void TNotesByProgram::CloseNotification(uint)
{
}

QStringList TNotesByProgram::GetCapabilities()
{
    return m_server.GetCapabilities();
}

QString TNotesByProgram::GetServerInformation(
    QString &vendor, QString &version, QString &spec_version)
{
    return m_server.GetServerInformation(vendor, version, spec_version);
}

} // namespace tavrio::e2e
