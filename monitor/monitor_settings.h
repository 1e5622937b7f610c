#pragma once

#include "monitor/eew_overlay.h"
#include "monitor/http_thread.h"
#include "monitor/intensity_renderer.h"

// The settings the monitor cycle reads, taken from Options on the UI thread; the
// defaults when there are no settings (tools, some tests).
namespace tavrio {

TSpotSettings SpotSettingsFromOptions();
TOverlaySettings OverlaySettingsFromOptions();
TFeedNetSettings FeedNetSettingsFromOptions();

} // namespace tavrio
