#pragma once

#include <atomic>

#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "common/records.h"

namespace tavrio {

// Where the tables come from. The defaults are the built-in resources and the program
// folder; tests point them at files of their own.
struct TSiteTableSources {
    QString SiteListResource = QStringLiteral(":/SITELIST");
    QString AreaCodeResource = QStringLiteral(":/AREACODE");
    QString SiteListFolder; // empty: AppFolder at the time of loading
};

struct TSiteListFile {
    qint64 Id = 0; // version id from the name, yyyymmddhhnnss
    QString Path;
};

// The site and area tables of one run: loaded once on the UI thread before any fetch
// thread starts, read without locks afterwards. Area records are rewritten by the
// monitor cycle (intensity and cities per second), the site list never changes.
class TSiteTables final {
public:
    // Version of a built-in table whose first line does not name one.
    static constexpr qint64 kDefaultBuiltInSiteConfigId = 20220301000000;

    explicit TSiteTables(TSiteTableSources sources = {});
    TSiteTables(const TSiteTables &) = delete;
    TSiteTables &operator=(const TSiteTables &) = delete;

    // Call first: site lines refer to areas by position.
    void LoadAreaCodeList();
    // Picks the newest usable site list (a builder's file when it is newer than the
    // built-in table), fills SiteList and finds the site nearest to the user. A chosen
    // file that cannot be read throws std::runtime_error: the monitor cannot run on a
    // list that disagrees with the feed, so its creation fails and is logged there.
    void LoadSiteList(TPointF userPosition);
    // The site list file with the greatest id in the folder, or 0 and an empty path.
    TSiteListFile FindNewestSiteListFile() const;
    // Fills SiteList from the lines of a site list table (first two lines are headers).
    // Public so that other tables of the same layout can be loaded the same way.
    void LoadSiteListLines(const QStringList &lines, qint64 configId, TPointF userPosition);

    const std::vector<std::unique_ptr<TSiteRec>> &SiteList() const { return m_siteList; }
    // The same records side by side, in the same order: the decoder copies one per
    // valid letter every second, and reads them in a row far faster than through a
    // pointer each.
    const std::vector<TSiteRec> &SiteRecords() const { return m_siteRecords; }
    const std::vector<TAreaCodeRec> &AreaCodeList() const { return m_areaCodeList; }
    std::vector<TAreaCodeRec> &AreaCodeList() { return m_areaCodeList; }
    qint64 LoadedSiteConfigId() const { return m_loadedSiteConfigId; }
    // Version of the built-in table, from its first line ("SiteConfigId,<id>"), so that
    // the constant can never disagree with the table that was compiled in; valid after
    // LoadSiteList.
    qint64 BuiltInSiteConfigId() const { return m_builtInSiteConfigId; }
    int UserSiteIndex() const { return m_userSiteIndex.load(std::memory_order_relaxed); }
    // UI thread: the user moved; the nearest site is looked up again. Fetch threads read
    // the index while decoding, hence the atomic.
    void SetUserPosition(TPointF userPosition);

private:
    TSiteTableSources m_sources;
    std::vector<std::unique_ptr<TSiteRec>> m_siteList;
    std::vector<TSiteRec> m_siteRecords;
    std::vector<TAreaCodeRec> m_areaCodeList;
    qint64 m_loadedSiteConfigId = 0;
    qint64 m_builtInSiteConfigId = kDefaultBuiltInSiteConfigId;
    std::atomic<int> m_userSiteIndex{0};
};

// The id named on the first line of a site list table, or 0.
qint64 SiteConfigIdOfHeader(const QString &firstLine);

// Reads a text table as UTF-8 lines: byte-order mark skipped, CR LF or LF accepted, a
// last line without line break kept. std::nullopt when the file cannot be opened.
std::optional<QStringList> ReadTableLines(const QString &path);

} // namespace tavrio
