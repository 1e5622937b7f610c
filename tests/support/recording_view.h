/*
 * Implements the monitor's view interface without any window, so a test can run the engine and
 * then read what it asked for. Calls are counted, appended to a vector in call order, or kept as
 * the last value, depending on the method. The bitmap is real: the engine draws into it through a
 * reference, and the test reads the same pixels.
 */
#pragma once

#include <optional>
#include <vector>

#include <QImage>

#include "monitor/feed_health.h"
#include "monitor/intensity_renderer.h"
#include "monitor/monitor_view.h"

namespace tavrio::test {

// Records what the monitor engine does to its window.
class TRecordingView final : public IMonitorView {
public:
    TRecordingView()
        : display(570, 690, QImage::Format_ARGB32_Premultiplied)
    {
        // QImage leaves new pixels uninitialised, so the fill gives pixel checks a known start.
        display.fill(Qt::black);
    }

    void SetSubPanel(TSubPanelItem item) override { subPanels.push_back(item); }
    void GotoPageOf(TPageItems item) override { pages.push_back(item); }
    void RedrawMap() override { ++redraws; }
    void SetPanelPos() override { ++panelPositions; }
    QImage &DisplayBitmap() override { return display; }
    QSizeF InfoPanelSize() const override { return {160.0, 40.0}; }
    void RepaintMap() override { ++repaints; }
    void SetKyoshinLabels(const QString &dateTime, const QString &indexName) override
    {
        dateLabels.push_back(dateTime);
        indexLabel = indexName;
    }
    QString KyoshinIndexName() const override { return QStringLiteral("地表リアルタイム震度"); }
    void SetShindoPanel(const TShindoPanelModel &model) override { shindoPanel = model; }
    void SetScaleBitmap(const QImage &scale) override { scaleBitmap = scale; }
    void SetEEWInfoPanel(const TSiteRec *, const TEEWRec *report) override
    {
        // A null report is stored as an empty optional, and the counter below tells that apart
        // from no call at all. The record is copied, so it stays valid after the caller's is gone.
        eewPanel = report ? std::optional<TEEWRec>(*report) : std::nullopt;
        ++eewPanelCalls;
    }
    void SetJmaCurrentLocation(const TSiteRec *) override { ++jmaLocationCalls; }
    void SetFeedHealth(const TFeedHealthState &state) override { healthStates.push_back(state); }
    QImage ScreenShotForm() override
    {
        ++screenshots;
        // The copy is detached, so later drawing on the display leaves it unchanged.
        return display.copy(0, 0, 32, 32);
    }
    void SettingsApplied(const QString &section) override { appliedSections.push_back(section); }

    QImage display;
    std::vector<TSubPanelItem> subPanels;
    std::vector<TPageItems> pages;
    int redraws = 0;
    int panelPositions = 0;
    int repaints = 0;
    std::vector<QString> dateLabels;
    QString indexLabel;
    TShindoPanelModel shindoPanel;
    QImage scaleBitmap;
    std::optional<TEEWRec> eewPanel;
    int eewPanelCalls = 0;
    int jmaLocationCalls = 0;
    int screenshots = 0;
    std::vector<TFeedHealthState> healthStates;
    std::vector<QString> appliedSections;
};

} // namespace tavrio::test
