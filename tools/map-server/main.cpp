// Serves the home location page's outside services on 127.0.0.1, for pictures, tests and
// trying the page without the network:
//   map-server [--data <../shared/data>] [--port N] [--arv 1.50]
// With the data folder, tiles show the municipalities and prefectures of Japan, the
// address search finds municipalities by name (at a point inside them) and the reverse
// geocoder names the municipality at a point; without it tiles are a plain grid and
// nothing is found. J-SHIS always answers the --arv amplification. Point the ini's
// [Endpoints] at it:
//   MapTiles=http://127.0.0.1:N/xyz/std/{z}/{x}/{y}.png
//   MapAddressSearch=http://127.0.0.1:N/address-search/AddressSearch
//   MapReverseGeocoder=http://127.0.0.1:N/reverse-geocoder/LonLatToAddress
//   JShis=http://127.0.0.1:N
// Port 0 (the default) takes a free port; the first line printed names it. Each request
// served prints one line ("served <path>").

#include <cstdio>
#include <exception>
#include <mutex>
#include <string>

#include <httplib.h>

#include <QCoreApplication>
#include <QString>

#include "map_services.h"

namespace {

std::mutex g_printMutex;

void Served(const httplib::Request &request)
{
    std::lock_guard lock(g_printMutex);
    std::printf("served %s\n", request.path.c_str());
    std::fflush(stdout);
}

void AllowAnyOrigin(httplib::Response &response)
{
    // The page is not served from here; the real services allow any origin as well.
    response.set_header("Access-Control-Allow-Origin", "*");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString data;
    int port = 0;
    QString arv = QStringLiteral("1.50");
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QStringLiteral("--data") && hasValue) {
            data = args[++i];
        } else if (arg == QStringLiteral("--port") && hasValue) {
            port = args[++i].toInt();
        } else if (arg == QStringLiteral("--arv") && hasValue) {
            arv = args[++i];
        } else {
            std::fprintf(stderr, "usage: map-server [--data <folder>] [--port N] [--arv text]\n");
            return 2;
        }
    }
    try {
        const tavrio::tools::TMapServices services(data);
        httplib::Server server;
        server.Get(R"(/xyz/std/(\d+)/(\d+)/(\d+)\.png)",
            [&](const httplib::Request &req, httplib::Response &res) {
                const int z = std::stoi(req.matches[1]);
                const int x = std::stoi(req.matches[2]);
                const int y = std::stoi(req.matches[3]);
                AllowAnyOrigin(res);
                if (z < 0 || z > 20 || x < 0 || y < 0 || x >= (1 << z) || y >= (1 << z)) {
                    res.status = 404;
                    return;
                }
                res.set_content(services.Tile(z, x, y).toStdString(), "image/png");
                Served(req);
            });
        server.Get("/address-search/AddressSearch",
            [&](const httplib::Request &req, httplib::Response &res) {
                AllowAnyOrigin(res);
                res.set_content(
                    services.Search(QString::fromStdString(req.get_param_value("q"))).toStdString(),
                    "application/json");
                Served(req);
            });
        server.Get("/reverse-geocoder/LonLatToAddress",
            [&](const httplib::Request &req, httplib::Response &res) {
                AllowAnyOrigin(res);
                const double lat = QString::fromStdString(req.get_param_value("lat")).toDouble();
                const double lon = QString::fromStdString(req.get_param_value("lon")).toDouble();
                res.set_content(services.Reverse(lat, lon).toStdString(), "application/json");
                Served(req);
            });
        server.Get(R"(/map/api/sstrct/V[123]/meshinfo\.gml)",
            [&](const httplib::Request &req, httplib::Response &res) {
                res.set_content(
                    tavrio::tools::TMapServices::MeshInfo(arv).toStdString(), "application/xml");
                Served(req);
            });
        if (port == 0)
            port = server.bind_to_any_port("127.0.0.1");
        else if (!server.bind_to_port("127.0.0.1", port))
            port = -1;
        if (port <= 0) {
            std::fprintf(stderr, "map-server: cannot listen on 127.0.0.1\n");
            return 1;
        }
        std::printf("serving on http://127.0.0.1:%d (%d municipalities)\n", port,
            services.MunicipalityCount());
        std::fflush(stdout);
        return server.listen_after_bind() ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "map-server: %s\n", e.what());
        return 1;
    }
}
