#pragma once

#include <utility>
#include <vector>

#include <QImage>
#include <QSizeF>
#include <QString>

#include "common/records.h"
#include "monitor/eew_alert_types.h"
#include "monitor/page_items.h"

namespace tavrio {

struct TShindoPanelModel;
struct TFeedHealthState;

// What the monitor engine may do to the main window: exactly the window operations the
// monitor cycle calls. The main window implements it; tests implement it with a
// recorder. All calls come on the UI thread.
class IMonitorView {
public:
    virtual ~IMonitorView() = default;

    virtual void SetSubPanel(TSubPanelItem item) = 0;
    virtual void GotoPageOf(TPageItems item) = 0;
    // Rebuild the base maps after map or label settings were applied.
    virtual void RedrawMap() = 0;
    // Re-lay out the overlay panels after the map position changed.
    virtual void SetPanelPos() = 0;
    // The off-screen picture of the realtime map (the map paint box's size in device
    // pixels); the engine draws the visible part of its layer into it.
    virtual QImage &DisplayBitmap() = 0;
    // Size of the information panel at the top left of the map, in display-bitmap pixels.
    virtual QSizeF InfoPanelSize() const = 0;
    virtual void RepaintMap() = 0;
    // The display rows ([first, last] pairs, display-bitmap pixels) drawn again by the last
    // frame; only they need repainting. A view that cannot tell repaints the whole map.
    virtual void RepaintMapRows(const std::vector<std::pair<int, int>> &rows)
    {
        Q_UNUSED(rows);
        RepaintMap();
    }
    // The data time and the index name shown in the information panel.
    virtual void SetKyoshinLabels(const QString &dateTime, const QString &indexName) = 0;
    // The chosen realtime index name.
    virtual QString KyoshinIndexName() const = 0;
    // The "現在の震度" panel.
    virtual void SetShindoPanel(const TShindoPanelModel &model) = 0;
    // The colour scale under the map.
    virtual void SetScaleBitmap(const QImage &scale) = 0;
    // EEW panel: the user's site and the top report, or nulls to clear it.
    virtual void SetEEWInfoPanel(const TSiteRec *site, const TEEWRec *report) = 0;
    // The JMA list's line for the user's realtime value while no warning is shown.
    virtual void SetJmaCurrentLocation(const TSiteRec *site) = 0;
    // The realtime feed's lag, or the warning that no data arrives; called when it changes.
    virtual void SetFeedHealth(const TFeedHealthState &state) = 0;
    // A picture of the window for the EEW screenshot; a null image when none can be taken.
    virtual QImage ScreenShotForm() = 0;
    // A settings section (its ini name) was applied and the monitor has taken it in; the
    // window brings its own parts up to date (fonts and colours of the map's panels, the
    // home shown on the JMA list). Also while the monitor is switched off. A view with no
    // such parts ignores it.
    virtual void SettingsApplied(const QString &section) { Q_UNUSED(section); }

    // Alerts. The engine decides when (thresholds, training, late reports, the countdown);
    // the window only carries them out. A view without sound, notifications or a window
    // manager ignores them.
    virtual void PlayAlertSound(TAlertSound sound) { Q_UNUSED(sound); }
    virtual void ShowDesktopNotification(const TDesktopNote &note) { Q_UNUSED(note); }
    // Called when a warning starts being shown and when it ends (Active false).
    virtual void SetEEWAttention(const TEEWAttention &attention) { Q_UNUSED(attention); }
};

} // namespace tavrio
