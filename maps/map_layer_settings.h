#pragma once

#include "maps/map_layer.h"

namespace tavrio {

class TOptions;

// The map and label settings as they stand now; TMapLayer asks for them at every draw.
TMapLayerSettings MapLayerSettingsFromOptions(TOptions &options);

} // namespace tavrio
