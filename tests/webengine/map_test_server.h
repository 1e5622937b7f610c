#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

#include "local_servers.h"

namespace tavrio::test {

// The map's outside services on loopback: GSI-style tiles at /xyz/std/{z}/{x}/{y}.png (one
// plain 256-pixel picture for every tile), the address search at /search?q= (answers one
// place for every query, GSI's JSON form) and the reverse geocoder at /reverse?lat=&lon=
// (answers `muniCd` and `lv01Nm`). It keeps every query it receives. Answers allow any
// origin, as GSI's do, since the map page is not served from here.
class TMapTestServer {
public:
    TMapTestServer();
    TMapTestServer(const TMapTestServer &) = delete;
    TMapTestServer &operator=(const TMapTestServer &) = delete;

    QString Url(const QString &path) const { return m_http.Url(path); }
    // Points the MapTiles, MapAddressSearch and MapReverseGeocoder endpoints here.
    void UseAsEndpoints() const;

    void SetSearchAnswer(double lat, double lon, const std::string &title);
    void SetReverseAnswer(const std::string &muniCd, const std::string &lv01Nm);

    int TileRequests() const;
    std::vector<std::string> SearchQueries() const;
    // "lat,lon" as received.
    std::vector<std::string> ReverseQueries() const;
    // Paths of requests that are none of the above.
    std::vector<std::string> OtherRequests() const;

private:
    mutable std::mutex m_mutex;
    QByteArray m_tile;
    std::string m_searchAnswer;
    std::string m_reverseAnswer;
    int m_tiles = 0;
    std::vector<std::string> m_searches;
    std::vector<std::string> m_reverses;
    std::vector<std::string> m_others;
    TLocalHttpServer m_http; // last: its handlers use the members above
};

} // namespace tavrio::test
