/*
 * Answers the map page's tile, search and reverse geocoding requests with prepared data and
 * records what was asked. The handlers run on the server's threads while the test reads and
 * changes the answers on its own, so both sides take the same mutex. Answers can be changed
 * between requests; the next request gets the new one.
 */
#include "map_test_server.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "common/endpoints.h"

namespace tavrio::test {

namespace {

void AllowAnyOrigin(httplib::Response &res)
{
    res.set_header("Access-Control-Allow-Origin", "*");
}

} // namespace

// The tile, the default answers and the routes are all ready before listening starts, so no
// request can meet a half-built server.
TMapTestServer::TMapTestServer()
{
    QImage tile(256, 256, QImage::Format_RGB32);
    tile.fill(QColor(0xdd, 0xe8, 0xd0));
    // The buffer writes straight into the member, which holds the finished PNG after the save.
    QBuffer buffer(&m_tile);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "PNG");

    SetSearchAnswer(35.689634, 139.691707, "東京都新宿区西新宿二丁目");
    SetReverseAnswer("13104", "西新宿二丁目");

    httplib::Server &s = m_http.Server();
    // Any zoom, column and row match; the numbers are not used.
    s.Get(R"(/xyz/std/(\d+)/(\d+)/(\d+)\.png)",
        [this](const httplib::Request &, httplib::Response &res) {
            std::lock_guard lock(m_mutex);
            ++m_tiles;
            AllowAnyOrigin(res);
            res.set_content(m_tile.toStdString(), "image/png");
        });
    s.Get("/search", [this](const httplib::Request &req, httplib::Response &res) {
        std::lock_guard lock(m_mutex);
        m_searches.push_back(req.get_param_value("q"));
        AllowAnyOrigin(res);
        res.set_content(m_searchAnswer, "application/json");
    });
    s.Get("/reverse", [this](const httplib::Request &req, httplib::Response &res) {
        std::lock_guard lock(m_mutex);
        // Joined as received, for example "35.689600,139.692200", so tests can check the decimals
        // too.
        m_reverses.push_back(req.get_param_value("lat") + ',' + req.get_param_value("lon"));
        AllowAnyOrigin(res);
        res.set_content(m_reverseAnswer, "application/json");
    });
    // Called for error answers, so a path without a route ends up here with its 404.
    s.set_error_handler([this](const httplib::Request &req, httplib::Response &) {
        std::lock_guard lock(m_mutex);
        m_others.push_back(req.path);
    });
    m_http.Listen();
}

void TMapTestServer::UseAsEndpoints() const
{
    // Starts from the overrides already set, so those for other services stay.
    QMap<QString, QString> overrides = EndpointOverrides();
    overrides.insert(
        QStringLiteral("MapTiles"), m_http.Url(QStringLiteral("/xyz/std/{z}/{x}/{y}.png")));
    overrides.insert(QStringLiteral("MapAddressSearch"), m_http.Url(QStringLiteral("/search")));
    overrides.insert(QStringLiteral("MapReverseGeocoder"), m_http.Url(QStringLiteral("/reverse")));
    SetEndpointOverrides(overrides);
}

void TMapTestServer::SetSearchAnswer(double lat, double lon, const std::string &title)
{
    // GeoJSON puts longitude first: latitude 26.2124 and longitude 127.6809 become
    // [127.6809,26.2124].
    const QJsonObject feature{
        {QStringLiteral("type"), QStringLiteral("Feature")},
        {QStringLiteral("geometry"),
            QJsonObject{{QStringLiteral("type"), QStringLiteral("Point")},
                {QStringLiteral("coordinates"), QJsonArray{lon, lat}}}},
        {QStringLiteral("properties"),
            QJsonObject{{QStringLiteral("addressCode"), QString()},
                {QStringLiteral("title"), QString::fromStdString(title)}}},
    };
    std::lock_guard lock(m_mutex);
    m_searchAnswer
        = QJsonDocument(QJsonArray{feature}).toJson(QJsonDocument::Compact).toStdString();
}

void TMapTestServer::SetReverseAnswer(const std::string &muniCd, const std::string &lv01Nm)
{
    // Empty arguments still give a results object, with two empty texts in it.
    const QJsonObject results{{QStringLiteral("muniCd"), QString::fromStdString(muniCd)},
        {QStringLiteral("lv01Nm"), QString::fromStdString(lv01Nm)}};
    std::lock_guard lock(m_mutex);
    m_reverseAnswer = QJsonDocument(QJsonObject{{QStringLiteral("results"), results}})
                          .toJson(QJsonDocument::Compact)
                          .toStdString();
}

int TMapTestServer::TileRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_tiles;
}

std::vector<std::string> TMapTestServer::SearchQueries() const
{
    // The copy is made under the lock, so the caller can look through it while further requests
    // arrive.
    std::lock_guard lock(m_mutex);
    return m_searches;
}

std::vector<std::string> TMapTestServer::ReverseQueries() const
{
    std::lock_guard lock(m_mutex);
    return m_reverses;
}

std::vector<std::string> TMapTestServer::OtherRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_others;
}

} // namespace tavrio::test
