/*
 * Turns two CSV tables, the area codes and the observation sites, into records, and keeps the
 * index of the site nearest to the user. Site data comes from the built-in list or from a SiteList
 * file on disk, whichever has the higher id. The strict field readers throw on bad input, and the
 * loader that called them catches that and writes an error line. The loaders append to their
 * lists, so each expects to run once on a fresh object, with the sites loaded before
 * SetUserPosition has anything to search.
 */
#include "monitor/site_tables.h"

#include <stdexcept>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/geodesy.h"
#include "common/globals.h"
#include "common/log.h"
#include "monitor/strict_number.h"

namespace tavrio {

namespace {

// A field that does not parse ends the load; the exception carries the error-line text.
struct TFieldError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

int IntField(const QString &text)
{
    const auto value = ParseStrictInt(text);
    if (!value)
        throw TFieldError(NotAnIntegerMessage(text).toStdString());
    return *value;
}

float FloatField(const QString &text)
{
    const auto value = ParseStrictFloat(text);
    if (!value)
        throw TFieldError(NotANumberMessage(text).toStdString());
    return *value;
}

// Starting value of the nearest-site search. A site at this distance or beyond is not chosen, so
// the search then ends with index 0.
constexpr float kNoSiteNearerKm = 10000.0f;

// The last 14 characters of the base name, all digits; anything else is id 0.
qint64 SiteListIdOfName(const QString &base)
{
    // "SiteList_20240131120000" gives 20240131120000; "SiteList_1" has only 10 characters and
    // gives 0.
    if (base.size() < 14)
        return 0;
    const QStringView tail = QStringView(base).right(14);
    for (const QChar c : tail) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    return ParseStrictInt64(tail).value_or(0);
}

} // namespace

// Returns nullopt only when the file cannot be opened; an empty file gives an empty list.
// "a\r\nb\r\n" splits into "a\r", "b\r" and an empty piece, and comes back as "a" and "b".
std::optional<QStringList> ReadTableLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    // A final line break ends the last line; it does not start another one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return lines;
}

TSiteTables::TSiteTables(TSiteTableSources sources)
    : m_sources(std::move(sources))
{
}

// A bad number stops the load at its line: the areas already added stay, later lines are not read
// and the count is not logged.
void TSiteTables::LoadAreaCodeList()
{
    const QString location = QStringLiteral("TKyoshinLayer.LoadAreaCodeList");
    try {
        const auto lines = ReadTableLines(m_sources.AreaCodeResource);
        if (!lines) {
            AddErrorLog(location, QStringLiteral("cannot read ") + m_sources.AreaCodeResource);
            return;
        }
        // The line number is the area's Index, so empty lines still count.
        for (qsizetype lineNo = 0; lineNo < lines->size(); ++lineNo) {
            const QString &line = lines->at(lineNo);
            if (line.isEmpty())
                continue;
            const QStringList fields = line.split(u',');
            if (fields.size() <= 3)
                continue;
            TAreaCodeRec rec;
            rec.Index = static_cast<int>(lineNo);
            rec.AreaCode = IntField(fields[0]);
            rec.AreaName = fields[1];
            // Latitude comes before longitude here; the site list has them the other way round.
            rec.LatLon.Y = FloatField(fields[2]);
            rec.LatLon.X = FloatField(fields[3]);
            // Only a line of exactly six fields brings its own map position; with four, five or
            // more than six it is calculated from the coordinates.
            if (fields.size() == 6)
                rec.MapXY = TPoint{IntField(fields[4]), IntField(fields[5])};
            else
                rec.MapXY = LatLonToMapXY(rec.LatLon);
            m_areaCodeList.push_back(std::move(rec));
        }
        AddLog(ltInfo, QStringLiteral("AreaCodeList loaded (%1)").arg(m_areaCodeList.size()));
    } catch (const std::exception &e) {
        AddErrorLog(location, QString::fromStdString(e.what()));
    }
}

TSiteListFile TSiteTables::FindNewestSiteListFile() const
{
    TSiteListFile newest;
    try {
        const QString folder
            = m_sources.SiteListFolder.isEmpty() ? AppFolder : m_sources.SiteListFolder;
        if (folder.isEmpty())
            return {};
        const QDir dir(folder);
        // Name order makes "the first listed wins" the same on every platform.
        const QFileInfoList files = dir.entryInfoList(
            {QStringLiteral("SiteList_*.csv")}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QFileInfo &info : files) {
            const QString base = info.completeBaseName();
            const qint64 id = SiteListIdOfName(base);
            // Strictly greater, so of two files with the same id the first in name order stays.
            if (id > newest.Id)
                newest = TSiteListFile{id, info.absoluteFilePath()};
        }
    } catch (const std::exception &) {
        return {};
    }
    return newest;
}

// "SiteConfigId,20240131120000" gives 20240131120000; another first field, a missing second one or
// a value that is no integer gives 0.
qint64 SiteConfigIdOfHeader(const QString &firstLine)
{
    const QStringList fields = firstLine.split(u',');
    if (fields.size() < 2 || fields[0] != u"SiteConfigId")
        return 0;
    return ParseStrictInt64(fields[1]).value_or(0);
}

// A newer file that cannot be read throws to the caller, with no return to the built-in list; a
// missing built-in list is only logged.
void TSiteTables::LoadSiteList(TPointF userPosition)
{
    const auto builtIn = ReadTableLines(m_sources.SiteListResource);
    if (builtIn && !builtIn->isEmpty()) {
        if (const qint64 id = SiteConfigIdOfHeader(builtIn->first()); id > 0)
            m_builtInSiteConfigId = id;
    }
    const TSiteListFile newest = FindNewestSiteListFile();
    // The file's id comes from its name, not from its header line. On equal ids the built-in list
    // is used.
    if (m_builtInSiteConfigId < newest.Id) {
        const auto lines = ReadTableLines(newest.Path);
        if (!lines)
            throw std::runtime_error("cannot read site list file " + newest.Path.toStdString());
        AddDebugLog(
            QStringLiteral("TKyoshinLayer.LoadSiteListFromFile:") + QString::number(newest.Id));
        LoadSiteListLines(*lines, newest.Id, userPosition);
        return;
    }
    if (!builtIn) {
        AddErrorLog(QStringLiteral("TKyoshinLayer.LoadSiteList"),
            QStringLiteral("cannot read ") + m_sources.SiteListResource);
        m_loadedSiteConfigId = m_builtInSiteConfigId;
        return;
    }
    LoadSiteListLines(*builtIn, m_builtInSiteConfigId, userPosition);
}

// The id is set before any row is read, so it holds even when the list is too short or a row
// fails. The first two lines are never read as sites.
void TSiteTables::LoadSiteListLines(const QStringList &lines, qint64 configId, TPointF userPosition)
{
    m_loadedSiteConfigId = configId;
    if (lines.size() <= 2)
        return;
    try {
        float nearestKm = kNoSiteNearerKm;
        int nearestIndex = 0;
        for (qsizetype i = 2; i < lines.size(); ++i) {
            const QString &line = lines[i];
            if (line.isEmpty())
                continue;
            const QStringList fields = line.split(u',');
            if (fields.size() != 9)
                continue;
            auto rec = std::make_unique<TSiteRec>();
            InitSiteRec(*rec, IntField(fields[0]));
            rec->LatLon.X = FloatField(fields[1]);
            rec->LatLon.Y = FloatField(fields[2]);
            rec->MapXY = TPoint{IntField(fields[3]), IntField(fields[4])};
            rec->CityName = fields[5];
            rec->AreaCode = IntField(fields[6]);
            rec->AreaIndex = IntField(fields[7]);
            rec->AreaName = fields[8];
            rec->Distance = GetHubenyDistance(rec->LatLon, userPosition);
            if (rec->Distance < nearestKm) {
                nearestKm = rec->Distance;
                // This is the Index from the first column, not the place in the list; the decoder
                // compares it with each site's Index.
                nearestIndex = rec->Index;
            }
            m_siteList.push_back(std::move(rec));
        }
        // Reached only when every row parsed; after a bad row the user's site index keeps its
        // earlier value.
        m_userSiteIndex.store(nearestIndex);
        AddLog(ltInfo, QStringLiteral("SiteList loaded (%1)").arg(m_siteList.size()));
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TKyoshinLayer.LoadSiteList"), QString::fromStdString(e.what()));
    }
    // Also runs after a bad row, so both lists hold the same rows. File order must be kept,
    // because the decoder matches letters to sites by position.
    m_siteRecords.clear();
    m_siteRecords.reserve(m_siteList.size());
    for (const auto &rec : m_siteList)
        m_siteRecords.push_back(*rec);
}

void TSiteTables::SetUserPosition(TPointF userPosition)
{
    // Only the nearest site matters to the frames; the record's own distance stays the one
    // taken at load, since decoding threads copy the records while this runs.
    float nearestKm = kNoSiteNearerKm;
    int nearestIndex = 0;
    for (const auto &rec : m_siteList) {
        const float km = GetHubenyDistance(rec->LatLon, userPosition);
        // Of equally distant sites the first in the list wins, as at load.
        if (km < nearestKm) {
            nearestKm = km;
            nearestIndex = rec->Index;
        }
    }
    // Stored once, after the search, so a decoding thread sees the old or the new site but no
    // candidate in between. An empty list stores 0.
    m_userSiteIndex.store(nearestIndex);
}

} // namespace tavrio
