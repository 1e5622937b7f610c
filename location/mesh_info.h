#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <QString>

namespace tavrio {

// The J-SHIS mesh information request for a point: the service's host (endpoint
// "JShis"), "/map/api/sstrct/V<version>/meshinfo.gml?position=<lon>,<lat>&epsg=4326",
// each coordinate the float widened to double with up to 15 significant digits.
QString MeshInfoUrl(float latitude, float longitude, int version);

// The surface ground amplification factor at a point, as the text J-SHIS sends between
// the first <jshis:ARV> and the first </jshis:ARV> of its answer, or "1" when there is
// none: a point outside latitude 20..46 or longitude 122..154, a version other than 1..3
// (both without a request), an answer without the two marks, or a failed request (logged
// as "CommonUnit.GetMeshInfo"). Blocks until answered; any thread but the UI thread in
// the program. `abort` cuts a transfer short (giving "1", not logged).
QString GetMeshInfo(
    float latitude, float longitude, int version, const std::atomic<bool> *abort = nullptr);

// Looks the amplification up on a worker thread and hands the answer to the UI thread.
// One lookup counts at a time: starting another, or Cancel, drops the answer of the one
// before, so a late answer never reaches a page that was left. Lives on the UI thread;
// destruction cancels and joins every worker.
class TMeshInfoLookup final {
public:
    using TAnswer = std::function<void(const QString &ampFactor)>;
    using TBusy = std::function<void(bool busy)>;

    TMeshInfoLookup();
    ~TMeshInfoLookup();
    TMeshInfoLookup(const TMeshInfoLookup &) = delete;
    TMeshInfoLookup &operator=(const TMeshInfoLookup &) = delete;

    // Called with true when a lookup starts and false when the current one has answered
    // or was dropped (UI thread).
    void SetOnBusy(TBusy onBusy) { m_onBusy = std::move(onBusy); }

    // UI thread. `answer` runs on the UI thread unless the lookup is dropped first.
    void Start(float latitude, float longitude, int version, TAnswer answer);
    // UI thread. Drops the current lookup's answer and aborts its transfer.
    void Cancel();
    bool Busy() const { return m_current != nullptr; }

private:
    struct TJob;
    void Finish(TJob *job);
    void Reap();
    void SetBusy(bool busy);

    std::vector<std::unique_ptr<TJob>> m_jobs; // running or finished, not yet joined
    TJob *m_current = nullptr;
    TBusy m_onBusy;
};

} // namespace tavrio
