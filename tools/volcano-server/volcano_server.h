#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QSize>
#include <QString>

#include "common/date_time.h"

namespace httplib {
class Server;
}

// A stand-in for JMA's volcano camera pages: the camera list page, each camera's page
// (in either of the two ways the site writes its picture lines), the site's camera
// GeoJSON, volcano information pages and generated camera pictures, including the bad
// ones a real site serves now and then. Used by the tests as a library and by
// developers (and scripts/run --demo) as the volcano-server program.
namespace tavrio::volserver {

enum class TPictureKind {
    Normal, // a landscape JPEG of the camera size
    Small, // a 200 answer of a few dozen bytes: an error page where a picture should be
    Portrait, // a JPEG higher than wide
    Narrow, // a landscape JPEG 96 pixels wide
    Undecodable, // 2 kB that start like a JPEG and are not one
    Missing, // 404
    Oversize, // a body larger than any picture (9 MiB)
    ForeignHost, // the page names it on another host: must never be asked for
};

enum class TPageForm {
    Indexed, // file_array[n]="../../camera/...jpg";  newest first
    Push, // file_array.push('../camera/...jpg');  in shuffled order
};

struct TServedPicture {
    TDateTime Time = 0.0;
    TPictureKind Kind = TPictureKind::Normal;
};

struct TServedCamera {
    int VolNo = 0;
    QString Name;
    int RegionNo = 0;
    TPageForm Form = TPageForm::Indexed;
    std::vector<TServedPicture> Pictures; // newest first
    bool InfoLink = true; // the page names a volcano information page
};

struct TVolcanoScenario {
    std::vector<TServedCamera> Cameras;
    // Off: the list page names no camera (the site moved its list into the map), so the
    // program has to read the GeoJSON.
    bool MainPageListsCameras = true;
    QSize PictureSize{640, 480};
};

// Cameras in all five regions, `count` pictures each, ten minutes apart up to `newest`;
// the second camera of each region writes the push form.
TVolcanoScenario DemoScenario(TDateTime newest, int count = 20);
// `cameras` cameras spread over the regions, one normal picture each (for measuring).
TVolcanoScenario ManyCamerasScenario(int cameras, TDateTime newest);

// "yyyymmddhhnnss" file stem of a picture time.
QString PictureStem(TDateTime time);

class TVolcanoServer final {
public:
    explicit TVolcanoServer(TVolcanoScenario scenario);
    ~TVolcanoServer();
    TVolcanoServer(const TVolcanoServer &) = delete;
    TVolcanoServer &operator=(const TVolcanoServer &) = delete;

    // Listens on host:port (0: a port the system picks) on a thread of its own; returns
    // the port, or -1 when it cannot bind.
    int Start(const std::string &host = "127.0.0.1", int port = 0);
    // Ends delays in progress, stops listening and joins.
    void Stop();
    int Port() const { return m_port; }

    // The three settings of the VolCam section that point the program here.
    QString MainUrl() const; // .../vois/data/tokyo/volcam/volcam.php
    QString ImageUrl() const; // .../vois/data/
    QString VolInfoUrl() const; // .../vois/data/tokyo/STOCK/activity_info/

    // Every picture answer waits this long first (a slow site, for leaving mid-way).
    void SetPictureDelayMs(int ms) { m_pictureDelayMs = ms; }
    // Renders every picture now, so later answers cost no drawing.
    void RenderAll();

    QByteArray MainPage() const;
    QByteArray CameraPage(int volNo) const;
    QByteArray GeoJson() const;
    // The bytes served for a picture, empty for Missing; rendered on first use.
    QByteArray PictureBytes(int volNo, const QString &stem);

    int PictureRequests() const { return m_pictureRequests.load(); }
    int PageRequests() const { return m_pageRequests.load(); }
    // Paths of every request, in arrival order.
    std::vector<std::string> RequestedPaths() const;

private:
    void InstallHandlers();
    bool WaitOrStop(int ms);
    const TServedCamera *Camera(int volNo) const;
    QString Base() const;

    TVolcanoScenario m_scenario;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = -1;
    std::atomic<int> m_pictureDelayMs{0};
    std::atomic<int> m_pictureRequests{0};
    std::atomic<int> m_pageRequests{0};

    mutable std::mutex m_mutex; // guards everything below
    std::condition_variable m_stopWake;
    bool m_stopping = false;
    std::vector<std::string> m_requested;
    std::map<std::pair<int, QString>, QByteArray> m_rendered;
};

} // namespace tavrio::volserver
