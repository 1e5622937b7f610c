#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <QString>
#include <QStringList>

#include "common/records.h"

class QObject;

namespace tavrio {

using TSiteList = std::vector<std::unique_ptr<TSiteRec>>;

// Builds a site list file for a newer feed site list: the feed gives positions only, the
// built-in station table gives municipality and forecast area. The download may run on a
// worker thread of the builder's own (StartBuild), so the window and the monitor go on while
// a slow or dead server is waited for; the rest runs on the UI thread, matching pumping the
// event loop every 16 sites so that Stop is seen while it runs (it takes well under a second).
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

    // Why the last build wrote nothing.
    enum class TBuildFailure {
        None,
        Download, // no usable site list came: the answer's status, the transport's failure,
                  // or what was wrong with the document
        Save, // the file could not be written
    };

    // The feed's site list as read from the download.
    struct TYahooSiteList {
        std::unique_ptr<TSiteList> Sites; // null when nothing usable came
        qint64 SiteConfigId = 0;
        QString Error; // why not: "HTTP 404", "time-out", "the site list has no sites"
    };

    TSiteListBuilder();
    // Ends a download in progress at once and waits for its thread; its result is dropped.
    ~TSiteListBuilder();
    TSiteListBuilder(const TSiteListBuilder &) = delete;
    TSiteListBuilder &operator=(const TSiteListBuilder &) = delete;

    void SetHooks(THooks hooks);
    // Defaults: the Yahoo SiteListUrl setting, ":/ORGSPOTLIST" and AppFolder.
    void SetSiteListUrl(const QString &url) { m_siteListUrl = url; }
    void SetStationResource(const QString &path) { m_stationResource = path; }
    void SetOutputFolder(const QString &folder) { m_outputFolder = folder; }

    // The whole build on this thread: download, load stations, match, save. The saved
    // file's path, or empty when nothing was written (then LastFailure says why).
    QString Build();
    // The same with the download on the builder's worker thread; the rest, and then `done`
    // with the path, runs on `context`'s thread (the UI thread, the builder's too), and not
    // at all when `context` or the builder is gone by then. False, and nothing started,
    // while a build is running.
    bool StartBuild(QObject *context, std::function<void(const QString &path)> done);
    bool Building() const { return m_building; }
    TBuildFailure LastFailure() const { return m_failure; }
    // The reason in a few words ("HTTP 503"; "<path>: Permission denied").
    QString LastFailureReason() const { return m_failureReason; }
    // What the page tells the user when the last build wrote nothing; empty when it did.
    QString FailureMessage() const;
    // Ends the matching after the current site; saving still follows. Any thread.
    void Cancel() { m_matchingCancelled.store(true); }
    bool MatchingCancelled() const { return m_matchingCancelled.load(); }

    // The feed's site list, in feed order, or nullptr (download failed, not a site list,
    // no usable id, no sites). Sets NewSiteConfigId.
    std::unique_ptr<TSiteList> LoadYahooSiteList();
    // Downloads and reads the feed's site list. Any thread; never throws; a failure is logged
    // as "TMakeSpotListForm.LoadYahooSiteList". The request ends early when `abort` is set.
    static TYahooSiteList DownloadYahooSiteList(
        const QString &url, const std::atomic<bool> *abort = nullptr);
    // The built-in station table, or nullptr when it is missing or empty.
    std::unique_ptr<TSiteList> LoadOrgSpotList();
    // Completes the site from the first station (table order) at the same one-decimal
    // position; false when none is there.
    static bool MatchSite(TSiteRec &site, const TSiteList &stations);
    // Completes every site in order; a site without a station is reported and skipped.
    // Ends early on Stop or on an error. Returns the number of unmatched sites.
    int MatchSiteLists(TSiteList &sites, const TSiteList *stations);
    // Writes "SiteList_<id>.csv" into the output folder; its path, or empty on failure
    // (LastFailure is then Save).
    QString SaveSiteList(const TSiteList &sites);

    // The file's lines (without line ends), as SaveSiteList writes them.
    static QStringList SiteListLines(const TSiteList &sites, qint64 configId);
    // "140.1", as sites and stations are compared and as the file writes positions.
    static QString OneDecimal(float degrees);

    qint64 NewSiteConfigId() const { return m_newSiteConfigId; }
    const TSiteList *YahooList() const { return m_yahooList.get(); }
    const TSiteList *NiedList() const { return m_niedList.get(); }

private:
    // Everything after the download; UI thread.
    QString FinishBuild(TYahooSiteList list);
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
    TBuildFailure m_failure = TBuildFailure::None;
    QString m_failureReason;
    bool m_building = false; // UI thread
    std::atomic<bool> m_abort{false}; // set when the builder goes
    std::thread m_download;
    // Expires with the builder: a delivery queued for a builder that is gone does nothing.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};

} // namespace tavrio
