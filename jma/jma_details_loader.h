#pragma once

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

#include <QImage>
#include <QSize>

#include "jma/jma_details_content.h"

namespace tavrio {

// Opens one report: fetches its detail document and builds the page's content on a
// worker thread, then hands the finished content to the UI thread. Lives on the UI
// thread; the destructor stops and joins the worker.
class TJmaDetailsLoader final {
public:
    // Gives the intensity and world base maps (UI thread; drawn on first use).
    using TBaseMapSource = std::function<std::pair<QImage, QImage>(TReportType type)>;
    // Receives the content on the UI thread; the record has been updated by then.
    using TShowContent = std::function<void(const TJmaRec &rec, const TJmaDetailsContent &)>;

    TJmaDetailsLoader(TBaseMapSource baseMaps, TShowContent show);
    ~TJmaDetailsLoader();
    TJmaDetailsLoader(const TJmaDetailsLoader &) = delete;
    TJmaDetailsLoader &operator=(const TJmaDetailsLoader &) = delete;

    // Starts the worker for `rec` (which must outlive it: list rows are never removed).
    // False without a record or while another report is still being opened. A failed
    // fetch shows nothing.
    bool SetDetails(TJmaRec *rec, QSize imageSize);
    bool Busy() const { return m_busy.load(); }

private:
    void Run(TJmaRec *target, TJmaRec copy, TJmaDrawAssets assets, QSize imageSize);

    TBaseMapSource m_baseMaps;
    TShowContent m_show;
    TJmaDrawAssets m_assets; // icons made once; base maps refreshed per opening
    bool m_assetsMade = false;
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace tavrio
