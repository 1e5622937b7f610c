/*
 * Answers HTTP requests for volcano camera pages, a camera GeoJSON, information pages and drawn
 * pictures, all built from one TVolcanoScenario. Start binds the port, installs the handlers and
 * runs the accept loop on its own thread; Stop wakes delayed answers, joins that thread and drops
 * the server. Pages are composed anew for each request, while picture bytes are made on first use
 * and kept by camera number and time stem. The mutex guards that store, the request log and the
 * stopping flag, since handlers run on the HTTP library's worker threads.
 */
#include "volcano_server.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <httplib.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tavrio::volserver {

namespace {

// Links in the pages are relative to this path, so its depth matters: from
// /vois/data/tokyo/volcam/, ../camera/ leads to /vois/data/tokyo/camera/ and ../../camera/ to
// /vois/data/camera/.
const char kMainPath[] = "/vois/data/tokyo/volcam/volcam.php";
const char kGeoJsonPath[] = "/vois/data/tokyo/volcam/param/geojson/camicon.geojson";
const char kInfoFolder[] = "/vois/data/tokyo/STOCK/activity_info/";
// Both picture-line forms resolve against the camera page into one of these folders.
const char kPicturePattern[] = R"(/vois/data/(?:tokyo/)?camera/(\d+)/(\d{14})\.jpg)";

constexpr qsizetype kOversizeBytes = 9 * 1024 * 1024;

const char *RegionLabel(int region)
{
    static const char *const labels[]
        = {"北海道", "東北地方", "関東・中部地方", "伊豆・小笠原諸島", "中国・九州地方"};
    return region >= 0 && region < 5 ? labels[region] : "";
}

// A camera's view: a cone under a sky that follows the time of day, with a plume whose
// height and lean change from picture to picture, and the time written in a corner.
QImage RenderScene(QSize size, int volNo, TDateTime time)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = size.width();
    const int h = size.height();
    const DateTimeParts parts = DecodeDateTime(time);
    const double hour = parts.hour + parts.minute / 60.0;
    // 0 at 6:00 and 18:00, 1 at noon, about 0.71 at 9:00. The sine is negative at night, which the
    // clamp turns into 0, so all night pictures share the darkest colours.
    const double daylight = std::clamp(std::sin((hour - 6.0) / 12.0 * M_PI), 0.0, 1.0);
    QLinearGradient sky(0, 0, 0, h * 0.7);
    sky.setColorAt(
        0, QColor::fromRgbF(0.10 + 0.25 * daylight, 0.14 + 0.45 * daylight, 0.25 + 0.6 * daylight));
    sky.setColorAt(
        1, QColor::fromRgbF(0.25 + 0.55 * daylight, 0.25 + 0.55 * daylight, 0.30 + 0.6 * daylight));
    p.fillRect(image.rect(), sky);

    // The mountain's shape stays with the camera; its flanks differ from volcano to volcano.
    const double peak = 0.30 + 0.1 * ((volNo / 100) % 5) / 4.0;
    // Half the crater's width as a share of the picture's width: 0.04, 0.07 or 0.10, by the
    // remainder of the number divided by 3.
    const double crater = 0.04 + 0.03 * (volNo % 3);
    QPainterPath mountain;
    mountain.moveTo(0, h * 0.85);
    mountain.cubicTo(
        w * 0.25, h * 0.80, w * 0.38, h * peak + h * 0.05, w * (0.5 - crater), h * peak);
    mountain.lineTo(w * (0.5 + crater), h * peak);
    mountain.cubicTo(w * 0.62, h * peak + h * 0.05, w * 0.78, h * 0.78, w, h * 0.82);
    mountain.lineTo(w, h);
    mountain.lineTo(0, h);
    mountain.closeSubpath();
    const double shade = 0.25 + 0.35 * daylight;
    p.fillPath(mountain, QColor::fromRgbF(shade * 0.8, shade * 0.7, shade * 0.65));
    p.fillRect(QRectF(0, h * 0.9, w, h * 0.1), QColor::fromRgbF(0.1, 0.2 + 0.2 * daylight, 0.1));

    // The plume: a column of puffs, taller and leaning differently every ten minutes.
    const double phase = std::fmod(time * 144.0, 7.0); // one step per ten minutes
    // The phase starts over after 7 steps, so the plume's shapes repeat every 70 minutes. The
    // height stays between 0.12 and 0.22 of the picture's height; adding volNo keeps cameras from
    // moving in step.
    const double height = 0.12 + 0.10 * (0.5 + 0.5 * std::sin(phase * 1.7 + volNo));
    const double lean = 0.06 * std::sin(phase * 0.9 + volNo * 0.3);
    // Nine puffs from the crater (f = 0) to the top (f = 1). On the way up the radius grows from
    // 0.02 to 0.055 of the width and the opacity falls from 0.85 to 0.45.
    for (int i = 0; i < 9; ++i) {
        const double f = i / 8.0;
        const double cx = w * (0.5 + lean * f * 2.0);
        const double cy = h * (peak - height * f);
        const double r = w * (0.02 + 0.035 * f);
        const double grey = 0.55 + 0.35 * daylight + 0.05 * f;
        QColor colour = QColor::fromRgbF(grey, grey, grey);
        colour.setAlphaF(0.85 - 0.4 * f);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QPointF(cx, cy), r, r * 0.8);
    }

    // Text needs fonts, which need a GUI application.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) && w >= 200) {
        QFont font = p.font();
        // Text scales with the picture but stays at 10 pixels or more: a height of 480 gives 20, a
        // height of 200 gives 10.
        font.setPixelSize(std::max(10, h / 24));
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRect(8, h - font.pixelSize() - 10, w - 16, font.pixelSize() + 6),
            Qt::AlignLeft | Qt::AlignVCenter,
            FormatDateTime(u"yyyy/mm/dd hh:nn", time) + QStringLiteral("  VC=")
                + QString::number(volNo));
    }
    // Painting has to end before the image is handed back, so that no painter is still active on
    // it.
    p.end();
    return image;
}

// Encodes in memory at quality 80. If nothing could be written the result is empty, which the
// picture handler answers with 404.
QByteArray Jpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 80);
    return bytes;
}

// Makes the body for one picture according to its kind; an empty result means there is no such
// picture. A ForeignHost picture has the same bytes as a normal one, as only its address in
// CameraPage differs.
QByteArray RenderPicture(const TServedPicture &picture, int volNo, QSize size)
{
    switch (picture.Kind) {
    case TPictureKind::Normal:
    case TPictureKind::ForeignHost:
        return Jpeg(RenderScene(size, volNo, picture.Time));
    // A short HTML text that the picture handler still sends with status 200 as image/jpeg, so
    // neither the status nor the type shows that it is no picture.
    case TPictureKind::Small:
        return QByteArrayLiteral("<html><body>Not Found</body></html>\n");
    case TPictureKind::Portrait:
        return Jpeg(RenderScene(QSize(size.height() * 3 / 4, size.height()), volNo, picture.Time));
    case TPictureKind::Narrow:
        return Jpeg(RenderScene(QSize(96, 72), volNo, picture.Time));
    case TPictureKind::Undecodable: {
        // A start of image marker, then a frame header that lies about everything.
        QByteArray bytes("\xFF\xD8\xFF\xC0\x00\x11\x08", 7);
        // Filler up to 2048 bytes. The mask keeps each value below 0x80, so no further 0xFF marker
        // byte appears; the first one, at size 7, is 259 & 0x7F = 3.
        while (bytes.size() < 2048)
            bytes.append(static_cast<char>((bytes.size() * 37) & 0x7F));
        return bytes;
    }
    case TPictureKind::Oversize: {
        QByteArray bytes("\xFF\xD8\xFF\xE0", 4);
        bytes.append(QByteArray(kOversizeBytes, 'x'));
        return bytes;
    }
    case TPictureKind::Missing:
        break;
    }
    return {};
}

// Lists the pictures newest first, 600 seconds apart: with newest at 12:20 and a count of 3 they
// are 12:20, 12:10 and 12:00.
TServedCamera MakeCamera(
    int volNo, const char *name, int region, TPageForm form, TDateTime newest, int count)
{
    TServedCamera cam;
    cam.VolNo = volNo;
    cam.Name = QString::fromUtf8(name);
    cam.RegionNo = region;
    cam.Form = form;
    for (int i = 0; i < count; ++i)
        cam.Pictures.push_back({IncSecond(newest, -600.0 * i), TPictureKind::Normal});
    return cam;
}

} // namespace

// The 14 digits that name a picture in the page links, in the request path and in the store of
// rendered bytes. All three must agree, or a listed picture cannot be found.
QString PictureStem(TDateTime time)
{
    return FormatDateTime(u"yyyymmddhhnnss", time);
}

TVolcanoScenario DemoScenario(TDateTime newest, int count)
{
    // Whole ten minutes, as the site takes its pictures.
    const DateTimeParts parts = DecodeDateTime(newest);
    // Integer division drops the odd minutes, and the seconds are left out: 12:37:45 becomes
    // 12:30:00.
    newest = EncodeDateTime(parts.year, parts.month, parts.day, parts.hour, parts.minute / 10 * 10);
    struct Entry {
        int volNo;
        const char *name;
        int region;
    };
    // Entries of one region must stay next to each other, because the loop below counts the
    // position within a run of equal regions.
    static const Entry entries[] = {
        {10901, "雌阿寒岳 中徹別", 0},
        {11201, "十勝岳 望岳台", 0},
        {11801, "有珠山 洞爺湖温泉", 0},
        {12001, "北海道駒ヶ岳 鹿部", 0},
        {20801, "岩手山 柏台", 1},
        {21301, "吾妻山 浄土平", 1},
        {21501, "磐梯山 剣ヶ峯", 1},
        {30501, "草津白根山 青葉山西", 2},
        {30601, "浅間山 鬼押", 2},
        {31201, "御嶽山 田の原", 2},
        {31401, "富士山 萩原", 2},
        {31701, "伊豆大島 三原山", 3},
        {32101, "三宅島 坪田", 3},
        {50301, "阿蘇山 草千里", 4},
        {50501, "霧島山 韓国岳", 4},
        {50601, "桜島 牛根", 4},
        {51001, "口永良部島 本村西", 4},
    };
    TVolcanoScenario scenario;
    int previousRegion = -1;
    int inRegion = 0;
    for (const Entry &e : entries) {
        // Position within the region, from 0. The second camera of each region gets the Push form,
        // 11201 in region 0 for example, so both page forms occur in every region.
        inRegion = e.region == previousRegion ? inRegion + 1 : 0;
        previousRegion = e.region;
        scenario.Cameras.push_back(MakeCamera(e.volNo, e.name, e.region,
            inRegion == 1 ? TPageForm::Push : TPageForm::Indexed, newest, count));
    }
    return scenario;
}

TVolcanoScenario ManyCamerasScenario(int cameras, TDateTime newest)
{
    static const int firstVolcano[] = {101, 201, 301, 317, 501};
    TVolcanoScenario scenario;
    for (int i = 0; i < cameras; ++i) {
        const int region = i % 5;
        // Camera i = 7 falls in region 2 and gets 301 * 100 + 1 + 1 = 30102. Numbers are unique
        // for up to 495 cameras (5 regions of 99); after that they repeat, and Camera finds only
        // the first holder.
        const int volNo = firstVolcano[region] * 100 + i / 5 % 99 + 1;
        const QByteArray name = QStringLiteral("カメラ %1").arg(i + 1).toUtf8();
        scenario.Cameras.push_back(
            MakeCamera(volNo, name.constData(), region, TPageForm::Indexed, newest, 1));
    }
    return scenario;
}

TVolcanoServer::TVolcanoServer(TVolcanoScenario scenario)
    : m_scenario(std::move(scenario))
{
}

// The accept thread must be joined before its std::thread member is destroyed, or the program
// would be terminated.
TVolcanoServer::~TVolcanoServer()
{
    Stop();
}

// The port is known only after Start has succeeded, and is -1 again after Stop, so the addresses
// have to be asked for while the server runs.
QString TVolcanoServer::Base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString TVolcanoServer::MainUrl() const
{
    return Base() + QString::fromLatin1(kMainPath);
}

QString TVolcanoServer::ImageUrl() const
{
    return Base() + QStringLiteral("/vois/data/");
}

QString TVolcanoServer::VolInfoUrl() const
{
    return Base() + QString::fromLatin1(kInfoFolder);
}

// The first camera with this number, or null. The pointer leads into m_scenario, so it holds only
// as long as the camera list is left unchanged.
const TServedCamera *TVolcanoServer::Camera(int volNo) const
{
    for (const TServedCamera &cam : m_scenario.Cameras)
        if (cam.VolNo == volNo)
            return &cam;
    return nullptr;
}

QByteArray TVolcanoServer::MainPage() const
{
    QByteArray html = "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
                      "<title>火山カメラ画像</title>\n</head>\n<body>\n"
                      "<h1>火山カメラ画像</h1>\n<div id=\"map\"></div>\n<div id=\"list\">\n";
    for (int region = 0; region < 5; ++region) {
        html += "<input type='radio' name='region' id='REGION" + QByteArray::number(region)
            + "'>\n<label for='REGION" + QByteArray::number(region) + "'>" + RegionLabel(region)
            + "</label>\n<ul>\n";
        // Without this flag the five region headings keep empty lists, and the camera numbers are
        // found only through GeoJson.
        if (m_scenario.MainPageListsCameras) {
            for (const TServedCamera &cam : m_scenario.Cameras) {
                if (cam.RegionNo != region)
                    continue;
                html += "  <li><a href='./volcam.php?VC=" + QByteArray::number(cam.VolNo) + "'>"
                    + cam.Name.toUtf8() + "</a></li>\n";
            }
        }
        html += "</ul>\n";
    }
    html += "</div>\n<form><input type='hidden' name='VC' value=''></form>\n</body>\n</html>\n";
    return html;
}

// Empty for an unknown camera, which the handler turns into a 404. The pictures are listed as
// script lines that fill file_array, in one of two forms.
QByteArray TVolcanoServer::CameraPage(int volNo) const
{
    const TServedCamera *cam = Camera(volNo);
    if (!cam)
        return {};
    QByteArray html = "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
                      "<title>"
        + cam->Name.toUtf8() + "</title>\n<script>\nvar file_array = new Array();\n";
    // Indexes are shuffled rather than the pictures, which stay newest first in the scenario.
    std::vector<size_t> order(cam->Pictures.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    if (cam->Form == TPageForm::Push && order.size() > 2) {
        // Not newest first: the program has to sort by the times in the names.
        std::swap(order[0], order[order.size() / 2]);
        // With five pictures the swap gives 2 1 0 3 4 and this reversal 2 4 3 0 1, so the newest,
        // index 0, is neither first nor last.
        std::reverse(order.begin() + 1, order.end());
    }
    const QByteArray stem = QByteArray::number(cam->VolNo);
    int n = 0;
    for (size_t i : order) {
        const TServedPicture &picture = cam->Pictures[i];
        const QByteArray name = stem + '/' + PictureStem(picture.Time).toLatin1() + ".jpg";
        QByteArray path;
        if (picture.Kind == TPictureKind::ForeignHost)
            path = "http://localhost:" + QByteArray::number(m_port) + "/vois/data/camera/" + name;
        else if (cam->Form == TPageForm::Push)
            path = "../camera/" + name;
        else
            path = "../../camera/" + name;
        if (cam->Form == TPageForm::Push)
            html += "file_array.push('" + path + "');\n";
        else
            html += "file_array[" + QByteArray::number(n) + "]=\"" + path + "\";\n";
        ++n;
    }
    html += "</script>\n</head>\n<body>\n<h1>" + cam->Name.toUtf8()
        + "</h1>\n<img id=\"view\" src=\"\">\n";
    // The page is named after the volcano, the camera number without its last two digits: 50601
    // links to 506.html.
    if (cam->InfoLink)
        html += "火山登山者向けの情報提供ページ：<a href='../../tokyo/STOCK/activity_info/"
            + QByteArray::number(cam->VolNo / 100) + ".html'>こちら</a>\n";
    html += "<input type=\"hidden\" id=\"count\" value=\"" + QByteArray::number(n)
        + "\">\n</body>\n</html>\n";
    return html;
}

QByteArray TVolcanoServer::GeoJson() const
{
    QJsonArray features;
    for (const TServedCamera &cam : m_scenario.Cameras) {
        QJsonObject props;
        props.insert(QStringLiteral("name"), cam.Name);
        // The camera number is given twice, in the VC link of this markup and as the plain code
        // property.
        props.insert(QStringLiteral("_html"),
            QStringLiteral("<a href=./volcam.php?VC=%1 target=\"_parent\">"
                           "<img src=\"./icon/camera.png\"></a>")
                .arg(cam.VolNo));
        props.insert(QStringLiteral("code"), QString::number(cam.VolNo));
        QJsonObject geometry;
        geometry.insert(QStringLiteral("type"), QStringLiteral("Point"));
        geometry.insert(QStringLiteral("coordinates"), QJsonArray{140.0, 38.0});
        QJsonObject feature;
        feature.insert(QStringLiteral("type"), QStringLiteral("Feature"));
        feature.insert(QStringLiteral("properties"), props);
        feature.insert(QStringLiteral("geometry"), geometry);
        features.append(feature);
    }
    QJsonObject doc;
    doc.insert(QStringLiteral("type"), QStringLiteral("FeatureCollection"));
    doc.insert(QStringLiteral("features"), features);
    return QJsonDocument(doc).toJson(QJsonDocument::Compact);
}

// Finds the picture by number and stem and renders it at the first request; later ones get the
// stored bytes. Unknown pictures, and those of kind Missing, come back empty.
QByteArray TVolcanoServer::PictureBytes(int volNo, const QString &stem)
{
    const TServedCamera *cam = Camera(volNo);
    if (!cam)
        return {};
    for (const TServedPicture &picture : cam->Pictures) {
        if (PictureStem(picture.Time) != stem)
            continue;
        // Held while rendering too, so two requests for the same picture never draw it twice; the
        // price is that pictures are rendered one at a time.
        std::lock_guard lock(m_mutex);
        auto it = m_rendered.find({volNo, stem});
        if (it == m_rendered.end())
            it = m_rendered
                     .emplace(std::make_pair(volNo, stem),
                         RenderPicture(picture, volNo, m_scenario.PictureSize))
                     .first;
        return it->second;
    }
    return {};
}

// Fills the store ahead of time, so that later requests do not wait for drawing; the returned
// bytes are dropped.
void TVolcanoServer::RenderAll()
{
    for (const TServedCamera &cam : m_scenario.Cameras)
        for (const TServedPicture &picture : cam.Pictures)
            PictureBytes(cam.VolNo, PictureStem(picture.Time));
}

std::vector<std::string> TVolcanoServer::RequestedPaths() const
{
    std::lock_guard lock(m_mutex);
    return m_requested;
}

// True when the full time has passed, false as soon as Stop has set the flag. The condition is
// checked before sleeping as well, so a stop that came earlier is not missed.
bool TVolcanoServer::WaitOrStop(int ms)
{
    std::unique_lock lock(m_mutex);
    return !m_stopWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
}

// Needs a fresh m_server and has to run before listening starts. The handlers capture this and run
// on worker threads, so Stop must end them before the object goes away.
void TVolcanoServer::InstallHandlers()
{
    m_server->set_logger([this](const httplib::Request &request, const httplib::Response &) {
        std::lock_guard lock(m_mutex);
        // Only the VC parameter is kept with the path; any other query parameter is left out of
        // the log.
        m_requested.push_back(request.path
            + (request.has_param("VC") ? "?VC=" + request.get_param_value("VC") : std::string()));
    });
    m_server->Get(kMainPath, [this](const httplib::Request &request, httplib::Response &response) {
        ++m_pageRequests;
        if (!request.has_param("VC")) {
            const QByteArray page = MainPage();
            response.set_content(
                page.constData(), static_cast<size_t>(page.size()), "text/html; charset=utf-8");
            return;
        }
        // Text that is not a number becomes 0 in atoi and, like any number no camera has, ends in
        // the 404 below.
        const QByteArray page = CameraPage(std::atoi(request.get_param_value("VC").c_str()));
        if (page.isEmpty()) {
            response.status = 404;
            return;
        }
        response.set_content(
            page.constData(), static_cast<size_t>(page.size()), "text/html; charset=utf-8");
    });
    m_server->Get(kGeoJsonPath, [this](const httplib::Request &, httplib::Response &response) {
        ++m_pageRequests;
        const QByteArray json = GeoJson();
        response.set_content(
            json.constData(), static_cast<size_t>(json.size()), "application/geo+json");
    });
    // Answers for any number, whether or not the scenario has a camera on that volcano.
    m_server->Get(std::string(kInfoFolder) + R"((\d+)\.html)",
        [](const httplib::Request &request, httplib::Response &response) {
            response.set_content("<html><body><h1>火山の状況に関する解説情報 "
                    + std::string(request.matches[1]) + "</h1></body></html>\n",
                "text/html; charset=utf-8");
        });
    m_server->Get(
        kPicturePattern, [this](const httplib::Request &request, httplib::Response &response) {
            ++m_pictureRequests;
            const int delay = m_pictureDelayMs.load();
            // Stop cuts the delay short, and the request is then answered with 503 instead of a
            // picture.
            if (delay > 0 && !WaitOrStop(delay)) {
                response.status = 503;
                return;
            }
            const QByteArray bytes
                = PictureBytes(std::atoi(std::string(request.matches[1]).c_str()),
                    QString::fromStdString(request.matches[2]));
            if (bytes.isEmpty()) {
                response.status = 404;
                return;
            }
            response.set_content(
                bytes.constData(), static_cast<size_t>(bytes.size()), "image/jpeg");
        });
}

// Returns the bound port, or -1 if the address cannot be bound. A running server is stopped first,
// so a second call restarts it.
int TVolcanoServer::Start(const std::string &host, int port)
{
    Stop();
    {
        std::lock_guard lock(m_mutex);
        // Stop leaves the flag set; without this reset a restarted server would answer each
        // delayed picture with 503.
        m_stopping = false;
    }
    m_server = std::make_unique<httplib::Server>();
    // An idle kept-alive connection holds a worker; keep that short so Stop is prompt.
    m_server->set_keep_alive_timeout(1);
    // Headers and body go out as two writes; without this, each answer on a kept-alive
    // connection waits for the client's delayed acknowledgement (about 40 ms).
    m_server->set_tcp_nodelay(true);
    InstallHandlers();
    // Binding happens here, before the thread starts, so that a failure can be returned and a port
    // chosen by the system is known to the caller.
    if (port == 0)
        m_port = m_server->bind_to_any_port(host);
    else
        m_port = m_server->bind_to_port(host, port) ? port : -1;
    if (m_port < 0) {
        m_server.reset();
        return -1;
    }
    m_thread = std::thread([server = m_server.get()] { server->listen_after_bind(); });
    // stop() is a no-op until the accept loop runs, so Stop must not come before it.
    for (int i = 0; i < 5000 && !m_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return m_port;
}

// Does nothing when no server exists, so Start and the destructor can call it at any time. The
// order matters: delayed handlers are woken first, then the accept loop is ended and its thread
// joined, and only then is the server destroyed, since that thread uses it through a plain
// pointer.
void TVolcanoServer::Stop()
{
    if (!m_server)
        return;
    {
        // Set under the mutex so that a handler about to wait cannot miss the change between its
        // check and its sleep.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stopWake.notify_all();
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
    m_server.reset();
    m_port = -1;
}

} // namespace tavrio::volserver
