#pragma once

#include "common/records.h"

namespace tavrio {

class TOptions;

// The user's home as the [UserLocation] settings give it, with its place on the Japan
// map. UI thread.
TCurrentLocation CurrentLocationFromOptions(TOptions &options);

} // namespace tavrio
