/*
 * Turns the feed's JSON site list into a CSV file in which sites are completed with the names and
 * area numbers of the station found at the same one-decimal position. Data passes through four
 * steps: download, station table, matching, saving. Build runs them in a row on the calling
 * thread, while StartBuild puts only the download on a worker thread and posts the result back,
 * where FinishBuild does the rest. The download step is static and hands its list, id and error
 * back in one struct, so the worker changes no member. The builder's members, such as the config
 * id and the failure, are filled in afterwards, and the id has to be set before saving because it
 * names the file.
 */
#include "sitelist/site_list_builder.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSaveFile>

#include "common/geodesy.h"
#include "common/globals.h"
#include "common/helpers.h"
#include "common/http_client.h"
#include "common/log.h"
#include "common/number_format.h"
#include "common/ui_thread.h"
#include "monitor/site_tables.h"
#include "settings/options.h"

namespace tavrio {

namespace {

// Fields of a station line that the builder reads, counted from 0.
constexpr int kStationSpotName = 4;
constexpr int kStationAreaCode = 6;
constexpr int kStationAreaIndex = 7;
constexpr int kStationPrefecture = 8;
constexpr int kStationLatitude = 11;
// The highest column read. LoadOrgSpotList checks the field count against this one alone, which
// covers the lower indexes above too; a column added beyond it must take its place in that check.
constexpr int kStationLongitude = 12;

// Positions are written as the site list reads them back: fixed, 7 significant, 1 decimal.
constexpr int kPositionPrecision = 7;

// The nine columns stand in the order in which SiteListLines joins its values; change both
// together. X is the longitude and Y the latitude.
const QString kHeaderLine = QStringLiteral(
    "Index,LatLon.X,LatLon.Y,MapXY.X,MapXY.Y,CityName,AreaCode,AreaIndex,Prefecture");

// A feed coordinate: a JSON number, or text of one (0 when the text is no number). A value
// no float holds is refused, not converted.
float FeedCoordinate(const QJsonValue &value, qsizetype index)
{
    double number = 0.0;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        // Text that is no number becomes 0 and the site stays in the list, unlike a value of
        // another JSON type, which throws and ends the reading of the list.
        bool ok = false;
        number = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return 0.0f;
    } else {
        throw std::runtime_error("site " + std::to_string(index) + " position is not a number");
    }
    // Text such as "nan" parses successfully, so finiteness is tested here as well. Casting a
    // double beyond float's range, say 1e39, is undefined behaviour, hence the test before the
    // cast.
    if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max())
        throw std::runtime_error("site " + std::to_string(index) + " position is out of range");
    return static_cast<float>(number);
}

// Why a download brought nothing, in a few words for the page and the log.
QString DownloadFailure(const THttpResponse &response)
{
    // DownloadYahooSiteList comes here for a completed request only when its status is not 200, so
    // the number itself is the reason.
    if (response.Completed)
        return QStringLiteral("HTTP %1").arg(response.StatusCode);
    switch (response.Failure) {
    case THttpFailure::TimeOut:
        return QStringLiteral("time-out");
    case THttpFailure::ConnectionRefused:
        return QStringLiteral("connection refused");
    case THttpFailure::Aborted:
        return QStringLiteral("cancelled");
    case THttpFailure::None:
    case THttpFailure::Network:
        break;
    }
    // None and Network leave the switch and end here with the transport's own text, if it has one.
    return response.Error.isEmpty() ? QStringLiteral("network error") : response.Error;
}

const QString kLoadLocation = QStringLiteral("TMakeSpotListForm.LoadYahooSiteList");

// The position key under which sites and stations meet. FloatsEqual compares exactly
// these texts; building them once per record keeps the whole match linear.
QString PositionKey(const TSiteRec &rec)
{
    // Longitude comes first: a site at longitude 139.72 and latitude 35.61 gets the key
    // "139.7,35.6".
    return TSiteListBuilder::OneDecimal(rec.LatLon.X) + u','
        + TSiteListBuilder::OneDecimal(rec.LatLon.Y);
}

// The map position is worked out from the site's own coordinates, not the station's, since the two
// agree only to one decimal. Index and LatLon stay as the feed gave them.
void CompleteFromStation(TSiteRec &site, const TSiteRec &station)
{
    site.MapXY = LatLonToMapXY(site.LatLon);
    site.CityName = station.CityName;
    site.AreaCode = station.AreaCode;
    site.AreaIndex = station.AreaIndex;
    site.AreaName = station.AreaName;
}

} // namespace

TSiteListBuilder::TSiteListBuilder()
{
    m_hooks.ProcessEvents = [] { QCoreApplication::processEvents(); };
}

void TSiteListBuilder::SetHooks(THooks hooks)
{
    // MatchSiteLists calls ProcessEvents without testing it, so it must never be empty. The other
    // hooks may be left out; they are tested before each call.
    if (!hooks.ProcessEvents)
        hooks.ProcessEvents = [] { QCoreApplication::processEvents(); };
    m_hooks = std::move(hooks);
}

void TSiteListBuilder::Memo(const QString &line) const
{
    if (m_hooks.AddMemoLine)
        m_hooks.AddMemoLine(line);
}

QString TSiteListBuilder::SiteListUrl() const
{
    // An address set by SetSiteListUrl wins over the setting. Without one and without Options the
    // result is empty.
    if (!m_siteListUrl.isEmpty() || !Options)
        return m_siteListUrl;
    return Options->Yahoo().SiteListUrl();
}

QString TSiteListBuilder::OneDecimal(float degrees)
{
    return FormatFixed(degrees, kPositionPrecision, kMatchDigits);
}

TSiteListBuilder::~TSiteListBuilder()
{
    // A download in progress ends at once; its result is never delivered.
    m_abort.store(true);
    // The worker reads m_abort through this object, so the members must not go before the thread
    // has ended. The thread is not joinable when StartBuild never ran.
    if (m_download.joinable())
        m_download.join();
}

// Blocks the caller for the whole download, and no abort flag is passed, so the destructor's flag
// does not reach this request.
QString TSiteListBuilder::Build()
{
    Memo(QStringLiteral("loading YahooSiteList ..."));
    return FinishBuild(DownloadYahooSiteList(SiteListUrl()));
}

bool TSiteListBuilder::StartBuild(QObject *context, std::function<void(const QString &)> done)
{
    // Still true while FinishBuild runs, so a second Start that arrives through the event pump
    // during matching is refused.
    if (m_building)
        return false;
    m_building = true;
    // Assigning a new thread to a std::thread that is still joinable would terminate the program,
    // so the finished one is joined first.
    if (m_download.joinable())
        m_download.join(); // the last one has delivered and is leaving
    Memo(QStringLiteral("loading YahooSiteList ..."));
    const std::weak_ptr<char> alive = m_alive;
    // The address is resolved in the capture, on the calling thread, so the worker does not touch
    // Options or m_siteListUrl.
    m_download = std::thread([this, alive, url = SiteListUrl(), context, done = std::move(done)] {
        // The list holds a unique_ptr and cannot be copied; behind a shared pointer the lambda
        // that delivers it stays copyable.
        auto list = std::make_shared<TYahooSiteList>(DownloadYahooSiteList(url, &m_abort));
        if (m_abort.load())
            return;
        // Queued to the context's (UI) thread: dropped there if the context is gone first,
        // and done nothing with if the builder is.
        PostToThreadOf(context, [this, alive, list, done] {
            if (alive.expired())
                return;
            const QString path = FinishBuild(std::move(*list));
            // Cleared after FinishBuild, whose matching pumps events, and before done, so that
            // done may start the next build.
            m_building = false;
            if (done)
                done(path);
        });
    });
    return true;
}

QString TSiteListBuilder::FinishBuild(TYahooSiteList list)
{
    m_failure = TBuildFailure::None;
    m_failureReason.clear();
    // Replaces the list of the build before even when the download failed, and is then null. The
    // station list and the config id keep their earlier values in that case.
    m_yahooList = std::move(list.Sites);
    if (!m_yahooList) {
        // Nothing to build from: say why and stop here, so the memo does not walk on to
        // "Saving ..." as though something were saved.
        m_failure = TBuildFailure::Download;
        m_failureReason = list.Error;
        Memo(QStringLiteral("YahooSiteList not loaded: ") + list.Error);
        return {};
    }
    m_newSiteConfigId = list.SiteConfigId;
    Memo(QStringLiteral("SiteConfigId ") + QString::number(m_newSiteConfigId));
    Memo(QStringLiteral("YahooSiteList.Count= ") + QString::number(m_yahooList->size()));
    Memo(QStringLiteral("loading KyoshinSiteList ..."));
    // A missing table does not stop the build: MatchSiteLists gets null, completes no site, and
    // the list is still saved.
    m_niedList = LoadOrgSpotList();
    if (m_niedList)
        Memo(QStringLiteral("KyoshinSiteList.Count= ") + QString::number(m_niedList->size()));
    Memo(QStringLiteral("Creating a new YahooSiteList ..."));
    MatchSiteLists(*m_yahooList, m_niedList.get());
    Memo(QStringLiteral("Saving a new YahooSiteList ..."));
    const QString path = SaveSiteList(*m_yahooList);
    if (!path.isEmpty())
        Memo(QStringLiteral("Saved as ") + path);
    else
        Memo(QStringLiteral("Not saved: ") + m_failureReason);
    return path;
}

// Puts the short reason in brackets between what failed and the advice to try again, so a Download
// failure with "HTTP 503" shows that text inside the sentence.
QString TSiteListBuilder::FailureMessage() const
{
    const QString retry
        = QStringLiteral("サイトリストは更新されていません。時間をおいてもう一度［スタート］を"
                         "押してください。");
    switch (m_failure) {
    case TBuildFailure::Download:
        return QStringLiteral("新しいサイトリストを取得できませんでした（") + m_failureReason
            + QStringLiteral("）。") + retry;
    case TBuildFailure::Save:
        return QStringLiteral("新しいサイトリストを保存できませんでした（") + m_failureReason
            + QStringLiteral("）。") + retry;
    case TBuildFailure::None:
        break;
    }
    return {};
}

std::unique_ptr<TSiteList> TSiteListBuilder::LoadYahooSiteList()
{
    TYahooSiteList list = DownloadYahooSiteList(SiteListUrl());
    // The id changes only on success, so a failed load leaves the earlier one. The list goes to
    // the caller; YahooList and LastFailure are not touched.
    if (list.Sites)
        m_newSiteConfigId = list.SiteConfigId;
    // A member of a local is not moved implicitly on return, and a unique_ptr cannot be copied, so
    // the move must be written out.
    return std::move(list.Sites);
}

TSiteListBuilder::TYahooSiteList TSiteListBuilder::DownloadYahooSiteList(
    const QString &url, const std::atomic<bool> *abort)
{
    TYahooSiteList list;
    try {
        std::unique_ptr<THttpClient> client = CreateHTTPClient(THttpKind::SiteList);
        client->SetAbortFlag(abort);
        const THttpResponse response = client->Get(url);
        if (!response.Completed || response.StatusCode != 200) {
            list.Error = DownloadFailure(response);
            AddErrorLog(kLoadLocation, QStringLiteral("download failed: ") + list.Error);
            return list;
        }
        // The byte order mark goes before the test for an empty answer, because trimmed() does not
        // count it as white space; an answer of the mark alone is thus empty.
        QByteArray body = response.Body;
        if (body.startsWith("\xEF\xBB\xBF"))
            body.remove(0, 3);
        if (body.trimmed().isEmpty())
            throw std::runtime_error("the answer is empty");
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError)
            throw std::runtime_error(
                "the answer is not JSON: " + error.errorString().toStdString());
        if (!doc.isObject())
            throw std::runtime_error("the site list is not a JSON object");
        const QJsonObject root = doc.object();
        // The id may come as text or as a number. A missing key, another type or a number with a
        // fraction ends as 0 and is refused below.
        const QJsonValue idValue = root.value(QStringLiteral("siteConfigId"));
        // The id names the file and decides whether the monitor ever picks it: without
        // a positive one the file would be written and then silently never used.
        const qint64 id = idValue.isString() ? StrToInt64Zero(idValue.toString())
                                             : (idValue.isDouble() ? idValue.toInteger() : 0);
        if (id <= 0)
            throw std::runtime_error("the site list has no usable siteConfigId");

        auto sites = std::make_unique<TSiteList>();
        // A missing "items", or one that is not an array, gives an empty array and ends in the "no
        // sites" error below.
        const QJsonArray items = root.value(QStringLiteral("items")).toArray();
        try {
            for (qsizetype i = 0; i < items.size(); ++i) {
                const QJsonValue item = items.at(i);
                // Elements after the first two are ignored. If entry 5 of 10 is bad, sites 0 to 4
                // are kept, 5 to 9 are not read, and the download still counts as a success.
                if (!item.isArray() || item.toArray().size() < 2)
                    throw std::runtime_error(
                        "site " + std::to_string(i) + " is not a latitude-longitude pair");
                const QJsonArray pair = item.toArray();
                auto site = std::make_unique<TSiteRec>();
                InitSiteRec(*site, static_cast<int>(i));
                // The feed gives latitude first: [35.6, 139.7] becomes Y = 35.6 and X = 139.7.
                site->LatLon.Y = FeedCoordinate(pair.at(0), i);
                site->LatLon.X = FeedCoordinate(pair.at(1), i);
                sites->push_back(std::move(site));
            }
        } catch (const std::exception &e) {
            // The sites before the bad entry are kept.
            AddErrorLog(kLoadLocation, QString::fromUtf8(e.what()));
        }
        // A list without sites would replace the working one with an empty table.
        if (sites->empty())
            throw std::runtime_error("the site list has no sites");
        list.Sites = std::move(sites);
        list.SiteConfigId = id;
    } catch (const std::exception &e) {
        list.Sites.reset();
        list.Error = QString::fromUtf8(e.what());
        AddErrorLog(kLoadLocation, list.Error);
    }
    return list;
}

std::unique_ptr<TSiteList> TSiteListBuilder::LoadOrgSpotList()
{
    const std::optional<QStringList> lines = ReadTableLines(m_stationResource);
    if (!lines || lines->isEmpty())
        return nullptr;
    auto stations = std::make_unique<TSiteList>();
    try {
        // Stations are read from the third line on. A table of one or two lines therefore gives an
        // empty list, not null.
        for (qsizetype i = 2; i < lines->size(); ++i) {
            const QString &line = lines->at(i);
            if (line.isEmpty())
                continue;
            const QStringList fields = line.split(u',');
            // Index 12 needs at least 13 fields; shorter lines are skipped without a log entry.
            if (fields.size() <= kStationLongitude)
                continue;
            auto station = std::make_unique<TSiteRec>();
            station->LatLon.X = StrToFloatZero(fields[kStationLongitude]);
            station->LatLon.Y = StrToFloatZero(fields[kStationLatitude]);
            station->CityName = fields[kStationSpotName];
            station->AreaCode = StrToIntZero(fields[kStationAreaCode]);
            station->AreaIndex = StrToIntZero(fields[kStationAreaIndex]);
            station->AreaName = fields[kStationPrefecture];
            stations->push_back(std::move(station));
        }
    } catch (const std::exception &e) {
        AddErrorLog(
            QStringLiteral("TMakeSpotListForm.LoadOrgSpotList"), QString::fromUtf8(e.what()));
    }
    return stations;
}

// Walks the table for a single site. MatchSiteLists does not call it but looks positions up by
// key, so a change to the comparison here must be made in PositionKey too.
bool TSiteListBuilder::MatchSite(TSiteRec &site, const TSiteList &stations)
{
    for (const auto &station : stations) {
        if (FloatsEqual(station->LatLon.X, site.LatLon.X, kMatchDigits)
            && FloatsEqual(station->LatLon.Y, site.LatLon.Y, kMatchDigits)) {
            CompleteFromStation(site, *station);
            return true;
        }
    }
    return false;
}

int TSiteListBuilder::MatchSiteLists(TSiteList &sites, const TSiteList *stations)
{
    // Every match starts uncancelled, so a Cancel that came earlier, for instance during the
    // download, does not carry over.
    m_matchingCancelled.store(false);
    if (sites.empty())
        return 0;
    const int count = static_cast<int>(sites.size());
    // The loop reports the zero-based index, so 100 sites run from 0 to 99.
    if (m_hooks.SetProgressRange)
        m_hooks.SetProgressRange(count - 1);
    if (m_hooks.SetProgress)
        m_hooks.SetProgress(0);
    int misses = 0;
    // Returns 0 although no site was completed: without a table, 0 does not mean that every site
    // found a station.
    if (!stations)
        return misses;
    try {
        // First station of each position, so the result is MatchSite's (first in table
        // order) without walking the whole table per site.
        std::unordered_map<QString, const TSiteRec *> firstAt;
        firstAt.reserve(stations->size());
        // try_emplace leaves an existing entry alone, which is what makes the first station win.
        // The pointers are borrowed, so the station list must not change during the loop,
        // including in what ProcessEvents runs.
        for (const auto &station : *stations)
            firstAt.try_emplace(PositionKey(*station), station.get());

        for (int i = 0; i < count; ++i) {
            TSiteRec &site = *sites[static_cast<size_t>(i)];
            const auto found = firstAt.find(PositionKey(site));
            if (found != firstAt.end()) {
                CompleteFromStation(site, *found->second);
            } else {
                ++misses;
                if (m_hooks.SetMissCount)
                    m_hooks.SetMissCount(misses);
                Memo(QString::number(i) + u':' + OneDecimal(site.LatLon.X) + u','
                    + OneDecimal(site.LatLon.Y));
            }
            if (m_hooks.SetProgress)
                m_hooks.SetProgress(i);
            // With 40 sites the pump runs after indexes 15 and 31. A Stop clicked on this same
            // thread is seen only there, so up to 16 sites may pass first.
            if ((i + 1) % kEventPumpInterval == 0)
                m_hooks.ProcessEvents();
            // A site without a station is not an error: the rest still need their names.
            if (m_matchingCancelled.load())
                break;
        }
    } catch (const std::exception &e) {
        AddErrorLog(
            QStringLiteral("TMakeSpotListForm.MatchSiteLists"), QString::fromUtf8(e.what()));
    }
    // After a cancel or an error this counts only the misses up to that point.
    return misses;
}

QStringList TSiteListBuilder::SiteListLines(const TSiteList &sites, qint64 configId)
{
    QStringList lines;
    // Two more than the sites, for the id line and the header.
    lines.reserve(static_cast<qsizetype>(sites.size()) + 2);
    lines.append(QStringLiteral("SiteConfigId,") + QString::number(configId));
    lines.append(kHeaderLine);
    for (const auto &site : sites) {
        // Values are joined without quoting. Names taken from a station hold no comma, because the
        // station line was itself split at commas.
        lines.append(QStringList{QString::number(site->Index), OneDecimal(site->LatLon.X),
            OneDecimal(site->LatLon.Y), QString::number(site->MapXY.X),
            QString::number(site->MapXY.Y), site->CityName, QString::number(site->AreaCode),
            QString::number(site->AreaIndex), site->AreaName}
                         .join(u','));
    }
    return lines;
}

QString TSiteListBuilder::SaveSiteList(const TSiteList &sites)
{
    // Declared outside the try so that the failure text can name the file.
    QString path;
    try {
        const QString folder = m_outputFolder.isEmpty() ? AppFolder : m_outputFolder;
        // Id 7 gives "SiteList_7.csv"; a file already there for the same id is replaced.
        path = QDir(folder).filePath(QStringLiteral("SiteList_")
            + QString::number(m_newSiteConfigId) + QStringLiteral(".csv"));
        // The file is UTF-8 with a byte order mark and CRLF line ends, the last line included.
        QByteArray bytes("\xEF\xBB\xBF");
        for (const QString &line : SiteListLines(sites, m_newSiteConfigId)) {
            bytes += line.toUtf8();
            bytes += "\r\n";
        }
        // Written beside and renamed over, so a failed write never leaves a half file
        // that the monitor would pick at its next start.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error(file.errorString().toStdString());
        // After a short write commit is not called, and QSaveFile then discards its temporary file
        // when it is destroyed, leaving an existing list as it was.
        if (file.write(bytes) != bytes.size() || !file.commit())
            throw std::runtime_error(file.errorString().toStdString());
        return QDir::toNativeSeparators(path);
    } catch (const std::exception &e) {
        // FinishBuild reads the reason for its "Not saved" line and resets both members when the
        // next build gets there.
        m_failure = TBuildFailure::Save;
        m_failureReason
            = QDir::toNativeSeparators(path) + QStringLiteral(": ") + QString::fromUtf8(e.what());
        AddErrorLog(QStringLiteral("TMakeSpotListForm.SaveSiteList"), m_failureReason);
        return {};
    }
}

} // namespace tavrio
