/*
 * Builds made-to-order cameras and starts the loopback server that serves them. Picture times
 * count back from one fixed newest time in steps of 600 seconds, so tests can work out the
 * expected times themselves. A test puts cameras into a scenario, starts the server with it, and
 * then takes the addresses or the ini text from the running server.
 */
#include "volcano_fixtures.h"

#include <stdexcept>

namespace tavrio::test {

using namespace volserver;

TDateTime ServedNewest()
{
    return EncodeDateTime(2026, 8, 21, 15, 10);
}

TServedCamera ServedCamera(int volNo, const char *name, int region, TPageForm form,
    std::initializer_list<TPictureKind> kinds)
{
    TServedCamera cam;
    cam.VolNo = volNo;
    cam.Name = QString::fromUtf8(name);
    cam.RegionNo = region;
    cam.Form = form;
    int i = 0;
    for (const TPictureKind kind : kinds)
        cam.Pictures.push_back({IncSecond(ServedNewest(), -600.0 * i++), kind});
    return cam;
}

TServedCamera ServedCamera(int volNo, const char *name, int region, TPageForm form, int count)
{
    // The empty list picks the overload above, which fills in the camera's fields and adds no
    // pictures.
    TServedCamera cam = ServedCamera(volNo, name, region, form, {});
    for (int i = 0; i < count; ++i)
        cam.Pictures.push_back({IncSecond(ServedNewest(), -600.0 * i), TPictureKind::Normal});
    return cam;
}

std::unique_ptr<TVolcanoServer> StartVolcanoServer(TVolcanoScenario scenario)
{
    auto server = std::make_unique<TVolcanoServer>(std::move(scenario));
    // A negative result means the server is not listening; throwing here spares each test its own
    // check.
    if (server->Start() < 0)
        throw std::runtime_error("the volcano test server cannot listen on 127.0.0.1");
    return server;
}

QString VolCamIni(const TVolcanoServer &server, const QString &infoUrl)
{
    return QStringLiteral("[VolCam]\nMainURL=%1\nImageURL=%2\nVolInfoUrl=%3\n")
        .arg(
            server.MainUrl(), server.ImageUrl(), infoUrl.isEmpty() ? server.VolInfoUrl() : infoUrl);
}

} // namespace tavrio::test
