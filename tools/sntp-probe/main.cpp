/*
 * Makes one SNTP exchange with the host given on the command line and prints the clock offset and
 * the round trip in seconds. The exit status is 0 for an answer, 1 for a failed exchange and 2 for
 * a missing host.
 */
#include <cstdio>

#include <QCoreApplication>
#include <QStringList>

#include "common/sntp_client.h"

// sntp-probe HOST [PORT [TIMEOUT_MS]]
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: sntp-probe HOST [PORT [TIMEOUT_MS]]\n");
        return 2;
    }
    const int port = args.size() > 2 ? args.at(2).toInt() : 123;
    const int timeOut = args.size() > 3 ? args.at(3).toInt() : 8000;
    const tavrio::TSntpResult result = tavrio::SntpExchange(args.at(1), port, timeOut);
    if (!result.Ok) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(result.Error));
        return 1;
    }
    std::printf(
        "offset %.3f s, round trip %.3f s\n", result.OffsetSeconds, result.RoundTripSeconds);
    return 0;
}
