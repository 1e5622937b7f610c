/*
 * Copies values from the global Options into the setting structs the monitor works with, one
 * function per struct. Each starts from a default-constructed struct and returns it unchanged
 * while Options is null, so callers need no check of their own.
 */
#include "monitor/monitor_settings.h"

#include "settings/options.h"

namespace tavrio {

TSpotSettings SpotSettingsFromOptions()
{
    TSpotSettings s;
    if (!Options)
        return s;
    auto &k = Options->KyoshinBasic();
    s.SpotSize = k.SpotSize();
    s.NoBlueSpot = k.NoBlueSpot();
    s.ShindoIcon = k.ShindoIcon();
    s.ShindoIconMin = k.ShindoIconMin();
    s.ShindoPanelEnabled = k.ShindoPanel();
    s.ShindoPanelMin = k.ShindoPanelMin();
    return s;
}

TOverlaySettings OverlaySettingsFromOptions()
{
    TOverlaySettings s;
    if (!Options)
        return s;
    auto &e = Options->EEW();
    // The values are matched by position, not by name, so their order must follow the fields of
    // PWave.
    s.PWave = {e.PWaveVisible(), e.PWaveColor(), e.PWaveFill(), e.PWaveFillStart(),
        e.PWaveFillEnd(), e.PWaveFillFocusOnOuter()};
    s.SWave = {e.SWaveVisible(), e.SWaveColor(), e.SWaveFill(), e.SWaveFillStart(),
        e.SWaveFillEnd(), e.SWaveFillFocusOnOuter()};
    s.MarkerType = Options->Location().MarkerType();
    return s;
}

TFeedNetSettings FeedNetSettingsFromOptions()
{
    TFeedNetSettings s;
    if (!Options)
        return s;
    auto &n = Options->NetAccess();
    s.UserAgent = n.UserAgent();
    s.AcceptEncoding = n.AcceptEncoding();
    s.KyoshinTimeOut = n.KyoshinTimeOut();
    s.YahooURL = n.YahooURL();
    return s;
}

} // namespace tavrio
