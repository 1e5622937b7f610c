#pragma once

#include <functional>

namespace tavrio {

// Delivers one event through `deliver`. An exception that would otherwise leave the event
// loop (and end the program) is written as one "ApplicationOnError" error line; the
// event then counts as not handled and the program goes on. UI thread.
bool GuardedNotify(const std::function<bool()> &deliver);

} // namespace tavrio
