#pragma once

#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "volcano/volcano_records.h"

// Readers of JMA's volcano camera pages. The pages are HTML made for people; the readers
// look for a few fixed text markers line by line and take nothing else from them. Pure
// functions: any thread, any input; a page they cannot read gives an empty result.
namespace tavrio {

// Which picture addresses may be downloaded: http or https on the host (and port) of
// one of the configured addresses (the main page's and the picture root's). A page can
// name any address; only these are fetched.
class TPictureUrlPolicy final {
public:
    TPictureUrlPolicy() = default;
    explicit TPictureUrlPolicy(const QStringList &configuredUrls);
    bool Accepts(const QUrl &url) const;

private:
    struct THost {
        QString Name; // lower case
        int Port = 0;
    };
    std::vector<THost> m_hosts;
};

// The camera list from the main page: from the first line naming "北海道", a line
// starting "<li><a href=" is a camera ("?VC=<number>'>name</a>"), a line containing
// "for='REGION" starts the next region, a line containing "hidden" ends the list.
// Each camera's page is mainUrl + "?VC=" + its number.
std::vector<TVolCam> ScanMainPage(const QStringList &lines, const QString &mainUrl);

// Where the site keeps its camera list as GeoJSON, beside the main page:
// "param/geojson/camicon.geojson" relative to it.
QString CameraGeoJsonUrl(const QString &mainUrl);
// The camera list from that GeoJSON: each feature's properties "name" and "code" (the
// camera number). The region follows from the number's volcano part; features without a
// usable number or region are left out. Cameras come region by region, in file order
// within a region.
std::vector<TVolCam> ScanCameraGeoJson(const QByteArray &json, const QString &mainUrl);
// Region 0..4 of a camera number (volcano number * 100 + camera), -1 when none fits.
int RegionOfCameraNumber(int volNo);

// What a camera's page offers.
struct TCameraPageScan {
    std::vector<TImageRec> Pictures; // URL, DateTime and Index set; newest first
    QString VolInfoURL; // tail of the volcano information link, empty when none
    int Refused = 0; // picture lines naming an address the policy refuses
};

// The pictures of a camera's page. A picture line is `file_array[n]="path";` or
// `file_array.push('path');` (either quote) with a path ending in ".jpg"; the path is
// resolved against the page's own address. Pictures are sorted by the time in their
// file name, newest first; pictures without one keep their page order after the others.
// A line starting "火山登山者向けの情報提供ページ" gives VolInfoURL (the text after
// "/activity_info/" up to the next quote) and ends the page.
TCameraPageScan ScanCameraPage(
    const QStringList &lines, const QString &pageUrl, const TPictureUrlPolicy &policy);

// The volcano information page of a camera: infoRoot + tail, when that is an https
// address with a host; otherwise an empty (invalid) address.
QUrl VolInfoAddress(const QString &infoRoot, const QString &tail);

} // namespace tavrio
