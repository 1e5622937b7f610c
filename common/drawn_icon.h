#pragma once

#include <QIcon>
#include <QString>

namespace tavrio {

// A white line icon ("menu", "camera", "map", "minimise", "close", "back", "up",
// "refresh") drawn at whatever size and scale it is shown, for the coloured bars.
QIcon DrawnIcon(const QString &kind);

} // namespace tavrio
