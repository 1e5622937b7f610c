#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace tavrio {

// Outside services that are not settings, by key. Each has a built-in address; the
// optional [Endpoints] section of "Tavrio.ini" replaces any of them, so a whole
// installation (or a test) can be pointed at other hosts, loopback included.
//
//   JmaQuake    JMA earthquake information data folder (list.json and details)
//   JmaVolcano  JMA volcano data site root
//   JShis       J-SHIS web API host
//   ReleasePage the maker's release page (empty: no release check)
//   MapTiles    the tiles of the location settings' map, "{z}", "{x}" and "{y}" standing
//               for zoom, column and row (GSI's standard map)
//   MapAddressSearch   the address search behind the map ("?q=<address>" is added; GSI)
//   MapReverseGeocoder the reverse geocoder behind the map ("?lat=..&lon=.." is added;
//               GSI, answering the municipality code and the rest of the address)
//   FcmV1Send   the host of FCM HTTP v1's send call ("/v1/projects/<project>/messages:send"
//               is added); its token endpoint comes from the service-account key file
// The map page itself is always the one shipped inside the program: a page from elsewhere
// would hold the bridge into the program.
QStringList EndpointKeys();
// The address for a key (keys ignore case); empty for an unknown key. Any thread.
QString Endpoint(const QString &key);
QString DefaultEndpoint(const QString &key);

// Replaces the overrides with the given key/value pairs (keys ignore case; unknown keys
// are kept, so a newer ini file loses nothing). On the UI thread at start-up.
void SetEndpointOverrides(const QMap<QString, QString> &overrides);
QMap<QString, QString> EndpointOverrides();

// Reads the [Endpoints] section of an ini file (key=value lines; ';' and '#' start
// comments; blanks around key and value are dropped). A missing file or section gives
// no overrides.
QMap<QString, QString> ReadEndpointSection(const QString &iniPath);
void LoadEndpointOverrides(const QString &iniPath);

} // namespace tavrio
