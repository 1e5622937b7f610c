#pragma once

#include "monitor/eew_overlay.h"
#include "monitor/intensity_renderer.h"

namespace tavrio {

class TOptions;

// The KyoshinBasic settings of the spots, icons and intensity panel.
TSpotSettings SpotSettingsFromOptions(TOptions &options);
// The EEW wave-front settings and the Location marker type.
TOverlaySettings OverlaySettingsFromOptions(TOptions &options);

} // namespace tavrio
