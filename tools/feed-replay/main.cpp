// feed-replay: serves a recorded scenario as the realtime feed, for watching the
// program offline and for reproducing network faults by hand.

#include <csignal>
#include <optional>

#include <pthread.h>
#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>

#include "feed_replay.h"

using namespace tavrio;
using namespace tavrio::replay;

namespace {

// Splits the text at its colons and leaves the TFault defaults in place for fields that are not
// given. "stale:4:1500" becomes Stale, Every 4, DelayMs 1500; plain "404" keeps Every 1 and so
// hits every document request. The checks are collected in known and ok and judged together at the
// end, and main turns nullopt into exit code 2.
std::optional<TFault> ParseFault(const QString &text)
{
    // kind[:every[:delayMs]], e.g. "404:5", "delay:1:3000" or "stale:4:1500"
    const QStringList parts = text.split(u':');
    // The names match exactly, case included. The --fault help text in main repeats this list by
    // hand, so a new kind has to be added in both places.
    static const std::pair<const char *, TFaultKind> kinds[] = {{"404", TFaultKind::NotFound},
        {"500", TFaultKind::ServerError}, {"delay", TFaultKind::Delay},
        {"truncate", TFaultKind::Truncate}, {"cut", TFaultKind::CutConnection},
        {"gzip", TFaultKind::Gzip}, {"deflate", TFaultKind::Deflate},
        {"redirect-loop", TFaultKind::RedirectLoop}, {"stale", TFaultKind::Stale}};
    TFault fault;
    bool known = false;
    for (const auto &[name, kind] : kinds) {
        // parts[0] exists even for an empty text, because split then returns one empty part; that
        // matches no name and is refused as unknown.
        if (parts[0] == QLatin1StringView(name)) {
            fault.Kind = kind;
            known = true;
        }
    }
    bool ok = true;
    // toInt clears ok for an empty field as well, so "delay::3000" is refused and does not fall
    // back to the default.
    if (parts.size() > 1)
        fault.Every = parts[1].toInt(&ok);
    // Skipped once the second field has failed: a valid third field would set ok back to true, and
    // "404:x:5" would pass with Every 0 from the failed parse.
    if (ok && parts.size() > 2)
        fault.DelayMs = parts[2].toInt(&ok);
    if (!known || !ok || fault.Every < 1 || fault.DelayMs < 0 || parts.size() > 3)
        return std::nullopt;
    return fault;
}

} // namespace

// Reads the options, loads the recording, applies anchor, loop length, log and faults, and only
// then starts the server, which runs on its own thread while this one waits for a signal. Exit
// code 2 means a bad command line, 1 a folder that cannot be loaded or an address that cannot be
// bound.
int main(int argc, char **argv)
{
    // Ctrl+C and SIGTERM end the program through sigwait below; blocked before any
    // thread starts so that every thread inherits the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("feed-replay"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Serves recorded realtime feed documents under /RealTimeData/(date)/(datetime).json, "
        "looping the recording, and /SiteList/sitelist.json."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("folder"),
        QStringLiteral("folder of yyyymmddhhnnss.json documents (and sitelist.json)"));
    const QCommandLineOption hostOption(QStringLiteral("host"),
        QStringLiteral("address to listen on"), QStringLiteral("host"),
        QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOption(QStringLiteral("port"),
        QStringLiteral("port to listen on (0: any free)"), QStringLiteral("port"),
        QStringLiteral("8080"));
    const QCommandLineOption startOption(QStringLiteral("start"),
        QStringLiteral("data second (yyyymmddhhnnss, Japan time) that plays the recording's "
                       "first second; default: a few seconds after now"),
        QStringLiteral("stamp"));
    const QCommandLineOption rawOption(
        QStringLiteral("no-retime"), QStringLiteral("serve the documents unchanged"));
    const QCommandLineOption faultOption(QStringLiteral("fault"),
        QStringLiteral("inject a fault: kind[:every[:delayMs]], kind one of 404, 500, delay, "
                       "truncate, cut, gzip, deflate, redirect-loop, stale (the previous second's "
                       "document, after delayMs); may repeat"),
        QStringLiteral("fault"));
    const QCommandLineOption logOption(QStringLiteral("log"),
        QStringLiteral("append a line per request to this file: the arrival in ms since "
                       "1970-01-01 UTC and the path"),
        QStringLiteral("file"));
    const QCommandLineOption everyOption(QStringLiteral("eew-every"),
        QStringLiteral("stretch the loop to this many minutes, the recording's quiet lead "
                       "repeating after it, so its warning recurs once every N minutes"),
        QStringLiteral("minutes"));
    parser.addOptions(
        {hostOption, portOption, startOption, rawOption, faultOption, logOption, everyOption});
    // Handles --help and unknown options by ending the program itself. showHelp below does not
    // return either, so positionalArguments().at(0) is valid further down.
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    TFeedReplay replay;
    QString error;
    // Comes before SetLoopLength, which measures the wanted length against the documents already
    // loaded.
    if (!replay.LoadFolder(parser.positionalArguments().at(0), &error)) {
        std::fprintf(stderr, "feed-replay: %s\n", qPrintable(error));
        return 1;
    }
    if (parser.isSet(startOption)) {
        const auto start = ParseStamp(parser.value(startOption));
        if (!start) {
            std::fprintf(stderr, "feed-replay: --start needs yyyymmddhhnnss\n");
            return 2;
        }
        replay.SetAnchor(*start);
    } else {
        // The program asks for a second or more in the past; start the recording a
        // little ahead so its first (quiet) seconds are seen too.
        replay.SetAnchor(TruncToSecond(SystemNow()) - 5 * kOneSecond);
    }
    replay.SetRetime(!parser.isSet(rawOption));
    if (parser.isSet(everyOption)) {
        bool ok = false;
        const int minutes = parser.value(everyOption).toInt(&ok);
        // The test for minutes below 1 has to come first: SetLoopLength takes 0 as a request for
        // the recording's own length and would not refuse it. Widening to qint64 before the
        // multiplication keeps large minute counts from overflowing; 10 minutes become 600 s.
        // After a refusal the length is unchanged, so LoopSeconds in the message still gives the
        // recording's own.
        if (!ok || minutes < 1 || !replay.SetLoopLength(qint64{minutes} * 60)) {
            std::fprintf(stderr,
                "feed-replay: --eew-every needs whole minutes no shorter than the %lld s "
                "recording, and a recording that starts quiet\n",
                static_cast<long long>(replay.LoopSeconds()));
            return 2;
        }
    }
    if (parser.isSet(logOption))
        replay.SetRequestLog(parser.value(logOption));
    for (const QString &text : parser.values(faultOption)) {
        const auto fault = ParseFault(text);
        if (!fault) {
            std::fprintf(stderr, "feed-replay: bad --fault %s\n", qPrintable(text));
            return 2;
        }
        replay.AddFault(*fault);
    }
    bool portOk = false;
    const int port = parser.value(portOption).toInt(&portOk);
    // 0 is let through and leaves the choice of port to the system.
    if (!portOk || port < 0 || port > 65535) {
        std::fprintf(stderr, "feed-replay: bad --port\n");
        return 2;
    }
    const int bound = replay.Start(parser.value(hostOption).toStdString(), port);
    if (bound < 0) {
        std::fprintf(stderr, "feed-replay: cannot listen on %s:%d\n",
            qPrintable(parser.value(hostOption)), port);
        return 1;
    }
    // Prints bound, not port: with --port 0 this line is where the caller learns the real number.
    std::printf("feed-replay: %lld s loop on http://%s:%d/RealTimeData/(date)/(datetime).json "
                "(POST /control/pause, /control/resume)\n",
        static_cast<long long>(replay.LoopSeconds()), qPrintable(parser.value(hostOption)), bound);
    // Output to a pipe or file is buffered in full, and the program blocks next, so without the
    // flush a script waiting for the port would see nothing.
    std::fflush(stdout);

    int received = 0;
    // A signal that arrived during start-up has stayed pending because of the mask and is taken
    // here at once. Which of the two it was makes no difference.
    sigwait(&signals, &received);
    replay.Stop();
    return 0;
}
