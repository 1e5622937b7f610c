#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

namespace tavrio {

// Where the main window opens. The window has no system frame: it is moved by its own
// title bar only, so a stored place whose title bar lies off every screen (a monitor
// unplugged, another resolution) would leave it out of reach for good.
//
// `stored` is the window at its stored place; `screens` the screens' available areas,
// `primary` the primary screen's. The stored place stays when a piece of the title bar
// (the top `titleHeight` rows) big enough to grab, kGrabWidth x kGrabHeight, shows on one
// screen; otherwise the window moves by the least distance that puts it inside the
// primary screen (its top-left corner, when it is larger than the screen).
inline constexpr int kGrabWidth = 48;
inline constexpr int kGrabHeight = 16;
QPoint WindowPlaceOnScreens(
    const QRect &stored, int titleHeight, const QList<QRect> &screens, const QRect &primary);

} // namespace tavrio
