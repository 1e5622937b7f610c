#pragma once

#include <QString>

namespace tavrio {

// The ini section name of the settings page applied last, or empty. Set by the
// settings editor's Apply, read and cleared by the monitor's next tick; both on the UI
// thread.
inline QString LastAppliedOptions;

} // namespace tavrio
