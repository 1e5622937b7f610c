#pragma once

#include <memory>
#include <vector>

#include <QObject>
#include <QTimer>

#include "common/records.h"
#include "common/thread_queue.h"
#include "monitor/map_positions.h"

namespace tavrio {

class IMonitorView;

using TRequestQueue = TThreadQueue<TRequestRec>;
using TResponseQueue = TThreadQueue<TResponseRec>;

// The realtime monitor engine: owns the fetch threads, the site and area tables and the
// realtime layer; every 100 ms on the UI thread it takes the newest decoded frame and
// runs it through drawing, EEW tracking and the window update. The queues are shared
// with the fetch threads, so they live as long as the last thread that uses them.
class TKyoshinLayer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TKyoshinLayer)

public:
    TKyoshinLayer(IMonitorView &view, std::shared_ptr<TRequestQueue> requestQueue,
        std::shared_ptr<TResponseQueue> responseQueue, QObject *parent = nullptr);
    ~TKyoshinLayer() override;

    // Sets MonitorRunning and starts the 100 ms timer.
    void Start();
    // Chooses the map position for a point (an epicentre, or the centre of a menu cell).
    void RecalcMapRect(TPointF point);

    // One timer tick; public so tests can drive the cycle without waiting.
    void OnTimer();

    bool MapPositionChanged = false;

private:
    class Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tavrio
