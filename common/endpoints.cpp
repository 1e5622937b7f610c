/*
 * Resolves a service key to an address from two layers, a fixed table and a replaceable map of
 * overrides. LoadEndpointOverrides reads the ini section and swaps the map in; Endpoint looks
 * there first and falls back to the table. The mutex guards the map alone, as the table is
 * constant.
 */
#include "common/endpoints.h"

#include <array>
#include <mutex>

#include <QFile>
#include <QStringDecoder>

namespace tavrio {

namespace {

struct TEndpointDefault {
    const char *key;
    const char *address;
};

// The row order is the order EndpointKeys returns. The count must follow the rows: one too high
// leaves a row of null pointers.
constexpr std::array<TEndpointDefault, 8> kDefaults{{
    {"JmaQuake", "https://www.jma.go.jp/bosai/quake/data/"},
    {"JmaVolcano", "https://www.data.jma.go.jp/vois/data/"},
    {"JShis", "https://www.j-shis.bosai.go.jp"},
    {"ReleasePage", ""},
    {"MapTiles", "https://cyberjapandata.gsi.go.jp/xyz/std/{z}/{x}/{y}.png"},
    {"MapAddressSearch", "https://msearch.gsi.go.jp/address-search/AddressSearch"},
    {"MapReverseGeocoder", "https://mreversegeocoder.gsi.go.jp/reverse-geocoder/LonLatToAddress"},
    {"FcmV1Send", "https://fcm.googleapis.com"},
}};

std::mutex g_mutex;
QMap<QString, QString> g_overrides; // keys in lower case

} // namespace

QStringList EndpointKeys()
{
    QStringList keys;
    for (const TEndpointDefault &d : kDefaults)
        keys << QString::fromLatin1(d.key);
    return keys;
}

QString DefaultEndpoint(const QString &key)
{
    for (const TEndpointDefault &d : kDefaults) {
        if (key.compare(QLatin1StringView(d.key), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(d.address);
    }
    return {};
}

QString Endpoint(const QString &key)
{
    {
        std::lock_guard lock(g_mutex);
        const auto it = g_overrides.constFind(key.toLower());
        // A present but empty override still wins, so a line "JShis=" yields an empty address, not
        // the default.
        if (it != g_overrides.cend())
            return it.value();
    }
    return DefaultEndpoint(key);
}

void SetEndpointOverrides(const QMap<QString, QString> &overrides)
{
    // Built before locking to keep the lock short. Keys differing only in case merge, the last in
    // map order winning.
    QMap<QString, QString> lowered;
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
        lowered.insert(it.key().toLower(), it.value());
    std::lock_guard lock(g_mutex);
    g_overrides = lowered;
}

QMap<QString, QString> EndpointOverrides()
{
    // Returns a copy taken under the lock, with its keys in lower case.
    std::lock_guard lock(g_mutex);
    return g_overrides;
}

QMap<QString, QString> ReadEndpointSection(const QString &iniPath)
{
    QMap<QString, QString> found;
    QFile file(iniPath);
    if (!file.open(QIODevice::ReadOnly))
        return found;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(file.readAll());
    bool inSection = false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        // Trimming also removes the carriage return of Windows line ends.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // Any other header ends the section; a second [Endpoints] header resumes it.
            inSection = line.compare(u"[Endpoints]", Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        // Splits at the first '=', so "MapTiles=host?a=b" keeps "host?a=b" as its value. Lines
        // without '=' or without a key are skipped.
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        found.insert(line.left(eq).trimmed().toString(), line.mid(eq + 1).trimmed().toString());
    }
    return found;
}

void LoadEndpointOverrides(const QString &iniPath)
{
    // Replaces the whole map, so a missing file also clears earlier overrides.
    SetEndpointOverrides(ReadEndpointSection(iniPath));
}

} // namespace tavrio
