/*
 * Carries a signal's number into the Qt event loop: the handler writes to g_pipe[0], and the
 * notifier on g_pipe[1] wakes OnActivated, which emits quitRequested. The pair is global because
 * the handler receives nothing but the signal number, and so it serves one instance at a time.
 */
#include "app/quit_signals.h"

#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "common/log.h"

namespace tavrio {

namespace {

int g_pipe[2] = {-1, -1};

extern "C" void OnQuitSignal(int signalNumber)
{
    const char byte = static_cast<char>(signalNumber);
    // Only async-signal-safe calls here; a full pipe just drops a repeated request.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[0], &byte, 1);
}

} // namespace

TQuitSignals::TQuitSignals(QObject *parent)
    : QObject(parent)
{
    // A second instance finds the pair in use and stays without a notifier; its destructor then
    // returns early and leaves the first one's handlers alone.
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) {
        AddErrorLog(QStringLiteral("TQuitSignals"), QStringLiteral("no signal pipe"));
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TQuitSignals::OnActivated);

    struct sigaction action = {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

TQuitSignals::~TQuitSignals()
{
    if (!m_notifier)
        return;
    // Default handling comes back before the sockets close, so a later signal isn't written to a
    // closed descriptor.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TQuitSignals::OnActivated()
{
    // One byte is taken per activation; the notifier fires again while more are waiting.
    char byte = 0;
    if (::read(g_pipe[1], &byte, 1) == 1)
        Q_EMIT quitRequested(static_cast<int>(byte));
}

} // namespace tavrio
