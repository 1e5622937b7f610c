// volcano-server: serves made-up volcano camera pages and pictures in the layout of JMA's
// volcano camera site, for trying the camera browser offline (scripts/run --demo starts
// it) and for reproducing the site's bad answers by hand.
//   volcano-server [--port 8090] [--pictures 20] [--geojson-only] [--delay ms]
// then set, in the [VolCam] section of Tavrio.ini, the three addresses it prints.

#include <csignal>

#include <pthread.h>
#include <cstdio>

#include <QCommandLineParser>
#include <QGuiApplication>

#include "volcano_server.h"

using namespace tavrio;
using namespace tavrio::volserver;

int main(int argc, char **argv)
{
    // Ctrl+C and SIGTERM end the program through sigwait below; blocked before any
    // thread starts so that every thread inherits the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // The pictures carry their time as text, which needs fonts; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("volcano-server"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Serves a volcano camera list page, camera pages in both picture-line forms, the "
        "camera GeoJSON, volcano information pages and generated camera pictures."));
    parser.addHelpOption();
    const QCommandLineOption hostOption(QStringLiteral("host"),
        QStringLiteral("address to listen on"), QStringLiteral("host"),
        QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOption(QStringLiteral("port"),
        QStringLiteral("port to listen on (0: any free)"), QStringLiteral("port"),
        QStringLiteral("8090"));
    const QCommandLineOption picturesOption(QStringLiteral("pictures"),
        QStringLiteral("pictures per camera, ten minutes apart up to now (1..60)"),
        QStringLiteral("count"), QStringLiteral("20"));
    const QCommandLineOption geoJsonOption(QStringLiteral("geojson-only"),
        QStringLiteral("the list page names no camera; the cameras are only in the GeoJSON"));
    const QCommandLineOption delayOption(QStringLiteral("delay"),
        QStringLiteral("wait this many milliseconds before each picture"), QStringLiteral("ms"),
        QStringLiteral("0"));
    parser.addOptions({hostOption, portOption, picturesOption, geoJsonOption, delayOption});
    parser.process(app);

    bool ok = false;
    const int port = parser.value(portOption).toInt(&ok);
    if (!ok || port < 0 || port > 65535) {
        std::fprintf(stderr, "volcano-server: bad --port\n");
        return 2;
    }
    const int count = parser.value(picturesOption).toInt(&ok);
    if (!ok || count < 1 || count > 60) {
        std::fprintf(stderr, "volcano-server: --pictures needs 1..60\n");
        return 2;
    }
    const int delay = parser.value(delayOption).toInt(&ok);
    if (!ok || delay < 0) {
        std::fprintf(stderr, "volcano-server: bad --delay\n");
        return 2;
    }

    TVolcanoScenario scenario = DemoScenario(SystemNow(), count);
    scenario.MainPageListsCameras = !parser.isSet(geoJsonOption);
    TVolcanoServer server(std::move(scenario));
    server.SetPictureDelayMs(delay);
    const int bound = server.Start(parser.value(hostOption).toStdString(), port);
    if (bound < 0) {
        std::fprintf(stderr, "volcano-server: cannot listen on %s:%d\n",
            qPrintable(parser.value(hostOption)), port);
        return 1;
    }
    std::printf("volcano-server: listening on 127.0.0.1:%d\n", bound);
    std::printf("[VolCam]\nMainURL=%s\nImageURL=%s\nVolInfoUrl=%s\n", qPrintable(server.MainUrl()),
        qPrintable(server.ImageUrl()), qPrintable(server.VolInfoUrl()));
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    server.Stop();
    return 0;
}
