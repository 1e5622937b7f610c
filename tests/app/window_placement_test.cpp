#include <gtest/gtest.h>

#include "app/window_placement.h"

namespace tavrio {
namespace {

// The window has no system frame: only its own title bar moves it, so the place it opens
// at must leave a piece of that bar on some screen.
TEST(WindowPlacement, AStoredPlaceStaysOnlyWhileItsTitleBarCanBeGrabbed)
{
    const QRect primary(0, 0, 1920, 1040); // a task bar below
    const QRect right(1920, 0, 1280, 1024); // a second screen to its right
    const QSize window(320, 600);
    const int title = 32;
    struct Case {
        const char *name;
        QPoint stored;
        QList<QRect> screens;
        QPoint expected;
    };
    const Case cases[] = {
        {"inside the primary screen", {100, 100}, {primary}, {100, 100}},
        {"on the second screen", {2500, 300}, {primary, right}, {2500, 300}},
        {"second screen unplugged: nearest place on the primary", {2500, 300}, {primary},
            {1600, 300}},
        {"far off to the upper left", {-5000, -5000}, {primary, right}, {0, 0}},
        {"below every screen", {400, 3000}, {primary}, {400, 440}},
        {"only the lower part showing: the bar is above the screen", {100, -200}, {primary},
            {100, 0}},
        {"a sliver of the bar at the left edge is too little", {-300, 100}, {primary}, {0, 100}},
        {"enough of the bar at the right edge stays", {1920 - 60, 100}, {primary},
            {1920 - 60, 100}},
        {"across two screens stays", {1800, 100}, {primary, right}, {1800, 100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            WindowPlaceOnScreens(QRect(c.stored, window), title, c.screens, primary), c.expected);
    }
    // A window larger than the screen keeps its top-left corner, and so its bar, on it.
    EXPECT_EQ(
        WindowPlaceOnScreens(QRect(QPoint(-50, -50), window), title, {}, QRect(0, 0, 200, 300)),
        QPoint(0, 0));
}

} // namespace
} // namespace tavrio
