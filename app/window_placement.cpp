#include "app/window_placement.h"

#include <algorithm>

namespace tavrio {

QPoint WindowPlaceOnScreens(
    const QRect &stored, int titleHeight, const QList<QRect> &screens, const QRect &primary)
{
    const QRect title(stored.topLeft(), QSize(stored.width(), std::max(1, titleHeight)));
    for (const QRect &screen : screens) {
        const QRect shown = title.intersected(screen);
        if (shown.width() >= std::min(kGrabWidth, title.width())
            && shown.height() >= std::min(kGrabHeight, title.height()))
            return stored.topLeft();
    }
    if (primary.isEmpty())
        return stored.topLeft();
    // The least move into the primary screen; a window larger than it keeps its top-left
    // corner (and so its title bar) on the screen.
    const int x
        = std::max(primary.left(), std::min(stored.left(), primary.right() + 1 - stored.width()));
    const int y
        = std::max(primary.top(), std::min(stored.top(), primary.bottom() + 1 - stored.height()));
    return {x, y};
}

} // namespace tavrio
