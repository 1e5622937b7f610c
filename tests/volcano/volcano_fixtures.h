#pragma once

#include <initializer_list>
#include <memory>

#include <QString>

#include "volcano/volcano_fetcher.h"
#include "volcano_server.h"

// The volcano camera site on loopback for the browser's tests, with cameras made to
// order.
namespace tavrio::test {

// A camera whose pictures are ten minutes apart, newest first, of the given kinds.
volserver::TServedCamera ServedCamera(int volNo, const char *name, int region,
    volserver::TPageForm form, std::initializer_list<volserver::TPictureKind> kinds);
// `count` normal pictures.
volserver::TServedCamera ServedCamera(
    int volNo, const char *name, int region, volserver::TPageForm form, int count);

// The newest picture time of every served camera.
TDateTime ServedNewest();

// A started server; throws when it cannot listen.
std::unique_ptr<volserver::TVolcanoServer> StartVolcanoServer(volserver::TVolcanoScenario scenario);

inline TVolCamUrls UrlsOf(const volserver::TVolcanoServer &server)
{
    return {server.MainUrl(), server.ImageUrl()};
}

// "[VolCam]" ini text pointing the browser at the server.
QString VolCamIni(const volserver::TVolcanoServer &server, const QString &infoUrl = {});

} // namespace tavrio::test
