/*
 * Fills the spot and overlay settings from an options object the caller passes in. As they take a
 * reference, these overloads have no fallback to defaults; the object must exist for the length of
 * the call.
 */
#include "monitor/render_settings.h"

#include "settings/options.h"

namespace tavrio {

TSpotSettings SpotSettingsFromOptions(TOptions &options)
{
    const TOptionsKyoshinBasic &basic = options.KyoshinBasic();
    TSpotSettings settings;
    settings.SpotSize = basic.SpotSize();
    settings.NoBlueSpot = basic.NoBlueSpot();
    settings.ShindoIcon = basic.ShindoIcon();
    settings.ShindoIconMin = basic.ShindoIconMin();
    settings.ShindoPanelEnabled = basic.ShindoPanel();
    settings.ShindoPanelMin = basic.ShindoPanelMin();
    return settings;
}

TOverlaySettings OverlaySettingsFromOptions(TOptions &options)
{
    const TOptionsEEW &eew = options.EEW();
    TOverlaySettings settings;
    // Position alone ties each value to its field; SWave below relies on the same order.
    settings.PWave = {eew.PWaveVisible(), eew.PWaveColor(), eew.PWaveFill(), eew.PWaveFillStart(),
        eew.PWaveFillEnd(), eew.PWaveFillFocusOnOuter()};
    settings.SWave = {eew.SWaveVisible(), eew.SWaveColor(), eew.SWaveFill(), eew.SWaveFillStart(),
        eew.SWaveFillEnd(), eew.SWaveFillFocusOnOuter()};
    settings.MarkerType = options.Location().MarkerType();
    return settings;
}

} // namespace tavrio
