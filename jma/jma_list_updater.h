#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include <QObject>
#include <QSet>
#include <QString>

#include "common/date_time.h"
#include "jma/jma_list.h"
#include "jma/jma_list_model.h"

class QTimer;

namespace tavrio {

// The JmaEqInfo settings the list reads.
struct TJmaListSettings {
    bool AutoUpdate = true;
    int Interval = 180; // s
    int GetCount = 1; // 0 "3日分", 1 "1週間分", 2 "1か月分"
};
// From the global Options, or the defaults when there are none. UI thread.
TJmaListSettings JmaListSettingsFromOptions();

// The JMA list's logic without widgets: fetching on a worker thread, taking the result
// in on the UI thread, the automatic timer and the release check. The list page shows
// Model() and forwards clicks. Lives on the UI thread; the destructor stops and joins
// its workers (a worker waiting for the UI thread is released, its result dropped).
class TJmaListUpdater final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TJmaListUpdater)

public:
    using TSettingsSource = std::function<TJmaListSettings()>;

    // Computes the cut-off from GetCount and, with AutoUpdate on, starts Timer1.
    explicit TJmaListUpdater(TSettingsSource settings = {}, QObject *parent = nullptr);
    ~TJmaListUpdater() override;

    // Starts a fetch unless one is running (then false). Also starts the release check
    // when it is due and the update indicator shows its normal picture.
    bool UpdateNow();
    // Timer1's tick (every second): the automatic update when it is due.
    void OnTimer();
    // The JmaEqInfo settings were applied: the automatic update follows AutoUpdate and
    // Interval from now on (GetCount counts for the fetch at start only).
    void ApplySettings();

    bool JmaListBusy() const { return m_busy.load(); }
    TDateTime JmaListCutoff() const { return m_cutoff; }
    // The `json` of the newest report taken in by the last fetch that brought any.
    QString LastJson() const { return FLastJson; }
    // The `json` of every report in the list: the next scan stops at the first of them.
    const QSet<QString> &SeenJson() const { return m_seenJson; }
    TDateTime NextAccessTime() const { return FNextAcessTime; }
    TDateTime NextCheckTime() const { return FNextCheckTime; }
    QString UpdateHint() const { return m_hint; }
    QTimer *Timer1() const { return m_timer; }
    const TJmaListModel &Model() const { return m_model; }
    TJmaListModel &Model() { return m_model; }

    // Hooks for the page, all called on the UI thread.
    std::function<void(int count)> ListChanged; // reports were taken in
    std::function<void(const QString &hint)> HintChanged;
    std::function<bool()> IndicatorIsNormal; // the window's update indicator
    std::function<void()> ShowUpdateAvailable;

private:
    void RunFetch(QSet<QString> seen, TDateTime cutoff);
    void RunCheckVersion();
    void TakeIn(TJmaScanResult &result);
    void SetHint(const QString &hint);

    TSettingsSource m_settings;
    TJmaListModel m_model;
    QString FLastJson;
    QSet<QString> m_seenJson; // UI thread; the fetch gets a copy
    TDateTime FNextAcessTime = 0.0;
    TDateTime FNextCheckTime = 0.0;
    TDateTime m_cutoff = 0.0;
    QString m_hint;
    QTimer *m_timer = nullptr;
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_checking{false};
    std::thread m_fetchThread;
    std::thread m_versionThread;
};

} // namespace tavrio
