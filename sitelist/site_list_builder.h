#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "common/records.h"

namespace tavrio {

using TSiteList = std::vector<std::unique_ptr<TSiteRec>>;

// Builds a site list file for a newer feed site list: the feed gives positions only, the
// built-in station table gives municipality and forecast area. Runs on the UI thread;
// matching pumps the event loop every 16 sites so that Stop is seen while it runs (a
// whole build takes well under a second, so no worker thread is worth its hand-over).
class TSiteListBuilder final {
public:
    // What the page shows while a build runs.
    struct THooks {
        std::function<void(const QString &)> AddMemoLine;
        std::function<void(int misses)> SetMissCount;
        std::function<void(int max)> SetProgressRange; // 0 .. max
        std::function<void(int value)> SetProgress;
        // Called every 16 sites; the default lets Qt deliver pending events.
        std::function<void()> ProcessEvents;
    };

    // Sites are completed from a station whose one-decimal longitude and latitude equal
    // the site's.
    static constexpr int kMatchDigits = 1;
    static constexpr int kEventPumpInterval = 16;

    TSiteListBuilder();
    TSiteListBuilder(const TSiteListBuilder &) = delete;
    TSiteListBuilder &operator=(const TSiteListBuilder &) = delete;

    void SetHooks(THooks hooks);
    // Defaults: the Yahoo SiteListUrl setting, ":/ORGSPOTLIST" and AppFolder.
    void SetSiteListUrl(const QString &url) { m_siteListUrl = url; }
    void SetStationResource(const QString &path) { m_stationResource = path; }
    void SetOutputFolder(const QString &folder) { m_outputFolder = folder; }

    // The whole build: download, load stations, match, save. The saved file's path, or
    // empty when nothing was written.
    QString Build();
    // Ends the matching after the current site; saving still follows. Any thread.
    void Cancel() { m_matchingCancelled.store(true); }
    bool MatchingCancelled() const { return m_matchingCancelled.load(); }

    // The feed's site list, in feed order, or nullptr (download failed, not a site list,
    // no usable id, no sites). Sets NewSiteConfigId.
    std::unique_ptr<TSiteList> LoadYahooSiteList();
    // The built-in station table, or nullptr when it is missing or empty.
    std::unique_ptr<TSiteList> LoadOrgSpotList();
    // Completes the site from the first station (table order) at the same one-decimal
    // position; false when none is there.
    static bool MatchSite(TSiteRec &site, const TSiteList &stations);
    // Completes every site in order; a site without a station is reported and skipped.
    // Ends early on Stop or on an error. Returns the number of unmatched sites.
    int MatchSiteLists(TSiteList &sites, const TSiteList *stations);
    // Writes "SiteList_<id>.csv" into the output folder; its path, or empty on failure.
    QString SaveSiteList(const TSiteList &sites);

    // The file's lines (without line ends), as SaveSiteList writes them.
    static QStringList SiteListLines(const TSiteList &sites, qint64 configId);
    // "140.1", as sites and stations are compared and as the file writes positions.
    static QString OneDecimal(float degrees);

    qint64 NewSiteConfigId() const { return m_newSiteConfigId; }
    const TSiteList *YahooList() const { return m_yahooList.get(); }
    const TSiteList *NiedList() const { return m_niedList.get(); }

private:
    void Memo(const QString &line) const;
    QString SiteListUrl() const;

    THooks m_hooks;
    QString m_siteListUrl;
    QString m_stationResource = QStringLiteral(":/ORGSPOTLIST");
    QString m_outputFolder;
    std::unique_ptr<TSiteList> m_yahooList; // FYahooList
    std::unique_ptr<TSiteList> m_niedList; // FNiedList
    qint64 m_newSiteConfigId = 0;
    std::atomic<bool> m_matchingCancelled{false};
};

} // namespace tavrio
