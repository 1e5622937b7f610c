#pragma once

#include <memory>
#include <vector>

#include <QImage>
#include <QObject>
#include <QTimer>

#include "common/queues.h"
#include "common/records.h"
#include "common/thread_queue.h"
#include "monitor/map_positions.h"

namespace tavrio {

class IMonitorView;

using TRequestQueue = TThreadQueue<TRequestRec>;
using TResponseQueue = TThreadQueue<TResponseRec>;

// What the monitor works from besides its queues, handed in by the window.
struct TMonitorInputs {
    // The user's home: the marker, the nearest site, the distance and the estimate.
    TCurrentLocation Home;
    // The Japan base map under the realtime layer. Owned by the window's map layer,
    // which rebuilds it in place when the map settings change; must outlive the monitor.
    const QImage *JapanMap = nullptr;
    // Reports of the training console, shown while no real report is present.
    std::shared_ptr<TTrainingQueue> TrainingQueue;
};

// The realtime monitor engine: owns the fetch threads, the site and area tables and the
// realtime layer; every 100 ms on the UI thread it takes the newest decoded frame and
// runs it through drawing, EEW tracking and the window update. The queues are shared
// with the fetch threads, so they live as long as the last thread that uses them.
class TKyoshinLayer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TKyoshinLayer)

public:
    TKyoshinLayer(IMonitorView &view, std::shared_ptr<TRequestQueue> requestQueue,
        std::shared_ptr<TResponseQueue> responseQueue, TMonitorInputs inputs,
        QObject *parent = nullptr);
    ~TKyoshinLayer() override;

    // Sets MonitorRunning and starts the 100 ms timer.
    void Start();
    // Chooses the map position for a point (an epicentre, or the centre of a menu cell).
    void RecalcMapRect(TPointF point);
    // The user moved: marker, nearest site, distance and countdown follow from the next
    // frame on. Also what applying the location settings does.
    void SetHome(const TCurrentLocation &home);
    const TCurrentLocation &Home() const;
    // Fetch threads of the running pool (HTTPThreadCount when it was last applied).
    int FetchThreadCount() const;

    // One timer tick; public so tests can drive the cycle without waiting.
    void OnTimer();

    bool MapPositionChanged = false;

private:
    class Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tavrio
