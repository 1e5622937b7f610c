#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include <QObject>
#include <QString>

#include "volcano/volcano_records.h"

namespace tavrio {

// The addresses the fetches start from (the VolCam settings), taken on the UI thread.
struct TVolCamUrls {
    QString MainURL; // the camera list page; camera pages add "?VC=<number>"
    QString ImageURL; // the picture root: its host may serve pictures as well
};

// A finished list fetch: the cameras, each with its newest picture when one came.
struct TVolCamListResult {
    std::vector<TVolCam> Cameras;
    bool FromGeoJson = false; // the main page named no camera; the site's GeoJSON did
};

// A finished camera fetch: every picture the page offered, in page position (newest
// first), with its bytes and its decoded picture where they came.
struct TVolCamDetailsResult {
    TVolCam Camera; // the camera as it was asked for, with VolInfoURL from its page
    std::vector<TImageRec> Pictures;
    int Refused = 0; // picture addresses outside the configured hosts, not fetched
};

// Runs the camera browser's downloads: a scrape on a worker thread, then four download
// workers started 50 ms apart, each with its own HTTP client, pausing 10 ms between
// items. One batch at a time: starting a batch, or Stop, tells the running one to stop
// (its transfers are aborted), and its result is never delivered. Results arrive on the
// UI thread, by value, through ListReady and DetailsReady. Lives on the UI thread; the
// destructor stops and joins every worker.
class TVolCamFetcher final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVolCamFetcher)

public:
    static constexpr int kWorkerCount = 4;
    static constexpr int kWorkerStartGapMs = 50;
    static constexpr int kItemPauseMs = 10;
    // No camera picture or page comes near this; a larger answer is refused mid-way.
    static constexpr qint64 kMaxDownloadBytes = 8 * 1024 * 1024;

    explicit TVolCamFetcher(QObject *parent = nullptr);
    ~TVolCamFetcher() override;

    // The camera list: the main page (or, when it names no camera, the site's GeoJSON
    // list), then each camera's page and newest picture.
    void FetchList(const TVolCamUrls &urls);
    // Every picture of one camera's page.
    void FetchDetails(const TVolCam &camera, const TVolCamUrls &urls);
    // The running batch stops; nothing is delivered for it.
    void Stop();
    // A batch has been started and its result has not been delivered (or dropped).
    bool Busy() const { return m_pending; }
    // Worker threads still running, the stopped batches' included.
    int RunningThreads() const;

    std::function<void(TVolCamListResult &)> ListReady;
    std::function<void(TVolCamDetailsResult &)> DetailsReady;

    struct TBatch;

private:
    // Stops the running batch and runs `work` on a new one, numbered `generation`.
    void StartBatch(std::function<void(TBatch &, int generation)> work);
    void Reap();

    std::unique_ptr<TBatch> m_current;
    std::vector<std::unique_ptr<TBatch>> m_stopped; // joined once they have ended
    int m_generation = 0;
    bool m_pending = false;
};

} // namespace tavrio
