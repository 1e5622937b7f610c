// libFuzzer target for the program's text tables: any bytes read as a site list, an area
// table, a municipality table, a municipality code table or a station table must give
// records or a logged refusal, without a crash, a leak or undefined behaviour. The first
// byte picks the table, the rest is the table's text. The tables are read from a file,
// as the program reads the built-in ones and a builder's site list. Built by
// fuzz/build_readers.sh.

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QString>

#include "common/globals.h"
#include "location/area_code_location.h"
#include "location/city_code_table.h"
#include "monitor/site_tables.h"
#include "sitelist/site_list_builder.h"

using namespace tavrio;

namespace {

QString g_tablePath;
QString g_emptyPath;

bool WriteTable(const QByteArray &bytes)
{
    QFile file(g_tablePath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

// The site list of a builder's file, or the built-in one (the header lines first).
void SiteList()
{
    const auto lines = ReadTableLines(g_tablePath);
    if (!lines)
        return;
    TSiteTables tables;
    tables.LoadSiteListLines(*lines, SiteConfigIdOfHeader(lines->value(0)), TPointF{139.7f, 35.7f});
    QSet<int> indexes;
    for (const auto &site : tables.SiteList())
        indexes.insert(site->Index);
    // The user's site is one of the list, or 0 when no site is nearer than the limit.
    indexes.insert(0);
    if (!indexes.contains(tables.UserSiteIndex()))
        __builtin_trap();
    tables.SetUserPosition(TPointF{-200.0f, 1e30f});
    tables.SetUserPosition(TPointF{135.5f, 34.7f});
    if (!indexes.contains(tables.UserSiteIndex()))
        __builtin_trap();
}

// The area table, as the monitor and the address lookup each read it.
void AreaCodes()
{
    TSiteTables tables(TSiteTableSources{g_emptyPath, g_tablePath, g_emptyPath});
    tables.LoadAreaCodeList();
    int previous = -1;
    for (const TAreaCodeRec &rec : tables.AreaCodeList()) {
        // The line number is the index: strictly rising.
        if (rec.Index <= previous)
            __builtin_trap();
        previous = rec.Index;
    }
    const TAreaCodeLocation location(TAreaCodeLocationSources{g_emptyPath, g_tablePath});
    previous = -1;
    for (const TAreaCodeRec &rec : location.AreaCodeList()) {
        if (rec.Index <= previous)
            __builtin_trap();
        previous = rec.Index;
    }
}

// The municipality table: any address gives one of the table's codes or 0, and the
// lookup's prefecture and municipality come from a line of the table.
void CityNames()
{
    TAreaCodeLocation location(TAreaCodeLocationSources{g_tablePath, g_emptyPath});
    QSet<int> codes{0};
    QSet<QString> splits; // prefecture and municipality of each line, as the lookup splits
    for (const TAreaCodeLocation::TCityRec &rec : location.CityList()) {
        codes.insert(rec.Code);
        QString prefecture;
        QString municipality;
        SplitPrefecture(rec.City, prefecture, municipality);
        splits.insert(prefecture + u'\n' + municipality);
    }
    int checked = 0;
    for (const TAreaCodeLocation::TCityRec &rec : location.CityList()) {
        if (++checked > 64)
            break;
        int code = -1;
        (void)location.AddressToAreaCode(rec.City + QStringLiteral("1-2-3"), code);
        if (!codes.contains(code))
            __builtin_trap();
        location.SetAddress(rec.City.left(rec.City.size() / 2 + 1));
        const QString matched = location.PrefName() + u'\n' + location.CityName();
        if (matched != u"\n" && !splits.contains(matched))
            __builtin_trap();
    }
    location.SetAddress(QStringLiteral("東京都千代田区"));
    location.SetAddress(QString());
}

// The municipality code table: a code found turns a geocoder's answer into its names.
void CityCodes()
{
    const TCityCodeTable table(g_tablePath);
    const auto lines = ReadTableLines(g_tablePath);
    if (!lines)
        return;
    int checked = 0;
    for (const QString &line : *lines) {
        if (++checked > 64)
            break;
        const QString code = line.section(u',', 0, 0);
        const auto names = table.Find(code);
        if (!names)
            continue;
        const QString address
            = AddressFromGeocoderReply(code + QStringLiteral(" 丸の内一丁目"), &table);
        if (address != names->Prefecture + names->Municipality + QStringLiteral("丸の内一丁目"))
            __builtin_trap();
    }
    (void)AddressFromGeocoderReply(lines->value(0), &table);
}

// The station table the site list builder completes sites from: a site at a station's
// own position always finds a station there.
void Stations()
{
    TSiteListBuilder builder;
    builder.SetStationResource(g_tablePath);
    const std::unique_ptr<TSiteList> stations = builder.LoadOrgSpotList();
    if (!stations)
        return;
    TSiteList sites;
    int checked = 0;
    for (const auto &station : *stations) {
        if (++checked > 64)
            break;
        auto site = std::make_unique<TSiteRec>();
        InitSiteRec(*site, checked);
        site->LatLon = station->LatLon;
        if (!TSiteListBuilder::MatchSite(*site, *stations))
            __builtin_trap();
        sites.push_back(std::move(site));
    }
    TSiteListBuilder::THooks hooks;
    hooks.ProcessEvents = [] {};
    builder.SetHooks(std::move(hooks));
    if (builder.MatchSiteLists(sites, stations.get()) != 0)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    AppFolder = QDir::tempPath() + QStringLiteral("/tavrio-tables-fuzz");
    QDir().mkpath(AppFolder);
    g_tablePath = AppFolder + QStringLiteral("/table.csv");
    g_emptyPath = AppFolder + QStringLiteral("/missing.csv");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    if (!WriteTable(
            QByteArray(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1))))
        return 0;
    switch (data[0] % 5) {
    case 0:
        SiteList();
        break;
    case 1:
        AreaCodes();
        break;
    case 2:
        CityNames();
        break;
    case 3:
        CityCodes();
        break;
    default:
        Stations();
        break;
    }
    return 0;
}
