#include "window_driver.h"

#include "e2e_harness.h"

namespace tavrio::e2e {

namespace {

// The window's size and the part under its title bar, whose clock ticks every second.
const QRect kWindow(0, 0, 320, 600);
const QRect kPageArea(0, 32, 320, 568);
// A wait is over once the watched part has looked the same on this many grabs in a row
// (the e2e polls are 100 ms apart), so a page's repaints in several steps are over too.
constexpr int kStillGrabs = 4;
// Pixels that must differ from before the press: a few flickering map sites under a
// small box stay below it, a page or a list changing goes far beyond.
constexpr int kChangedPixels = 12;
// Only a broken run comes near this: the program is an address-sanitizer build on a
// shared machine.
constexpr int kShowLimitMs = 30000;

// A box of the window around a control.
QRect Around(const TWindowPoint &point, int halfWidth = 24, int halfHeight = 12)
{
    return QRect(point.X - halfWidth, point.Y - halfHeight, 2 * halfWidth, 2 * halfHeight)
        & kWindow;
}

int DifferingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int differing = 0;
    for (int row = 0; row < a.height(); ++row)
        for (int column = 0; column < a.width(); ++column)
            differing += a.pixel(column, row) != b.pixel(column, row) ? 1 : 0;
    return differing;
}

// More than one colour: the window has been painted there.
bool Painted(const QImage &picture)
{
    for (int row = 0; row < picture.height(); ++row)
        for (int column = 0; column < picture.width(); ++column)
            if (picture.pixel(column, row) != picture.pixel(0, 0))
                return true;
    return false;
}

} // namespace

TWindowPoint EventRowArrow(int row)
{
    // Two-line rows, 35⅔ pixels apart, the first centred at 334.
    return {265, 334 + (row - 1) * 107 / 3, "an event row's arrow"};
}

TWindowDriver::TWindowDriver(TXSession &x, TProgramFolder &program)
    : m_x(x)
    , m_program(program)
{
}

bool TWindowDriver::Attach(QString &error)
{
    m_window = m_x.FindWindow(QStringLiteral("強震モニタ by Yahoo"), 60000);
    if (m_window.isEmpty()) {
        error = QStringLiteral("the main window never appeared on ") + m_x.Display();
        return false;
    }
    const auto debugHas = [this](const char *text) {
        return m_program.Text(QStringLiteral("TavrioDebug.log")).contains(QLatin1String(text));
    };
    if (!WaitFor([&] { return debugHas("FormShown"); }, 60000)) {
        error = QStringLiteral("the window's first-paint step never ran");
        return false;
    }
    // The first activation opens and closes the drawer once; it has to be over before
    // the menu button is pressed, or it would close the drawer the press opened.
    if (!m_x.Focus(m_window) || !WaitFor([&] { return debugHas("Self.ClientHeight: "); }, 30000)) {
        error = QStringLiteral("the window never became active");
        return false;
    }
    // Then the window repaints at its final size: wait until its menu button is drawn.
    const QRect menu = Around(kMenuButton, 14, 14);
    QImage last;
    int still = 0;
    const bool drawn = WaitFor(
        [&] {
            const QImage now = m_x.Grab(m_window, menu);
            still = !now.isNull() && now == last ? still + 1 : 0;
            last = now;
            return still + 1 >= kStillGrabs && Painted(now);
        },
        kShowLimitMs);
    if (!drawn)
        error = last.isNull()
            ? QStringLiteral("the screen of ") + m_x.Display() + QStringLiteral(" cannot be read")
            : QStringLiteral("the window's menu button was never drawn");
    return drawn;
}

bool TWindowDriver::Press(const TWindowPoint &point, QString &error)
{
    if (!m_x.Click(m_window, point.X, point.Y)) {
        error = QStringLiteral("xdotool could not press ") + QString::fromUtf8(point.What);
        return false;
    }
    return true;
}

bool TWindowDriver::Press(const TWindowPoint &point, const TWindowWatch &watch, QString &error)
{
    const QImage before = m_x.Grab(m_window, watch.Box);
    return Press(point, error) && WaitShown(watch, before, error);
}

bool TWindowDriver::Keys(const QStringList &keys, const TWindowWatch &watch, QString &error)
{
    const QImage before = m_x.Grab(m_window, watch.Box);
    if (!m_x.Keys(keys)) {
        error = QStringLiteral("xdotool could not type ") + keys.join(u' ');
        return false;
    }
    return WaitShown(watch, before, error);
}

bool TWindowDriver::WaitShown(const TWindowWatch &watch, const QImage &before, QString &error)
{
    QImage last;
    int still = 0;
    const bool shown = WaitFor(
        [&] {
            const QImage now = m_x.Grab(m_window, watch.Box);
            still = !now.isNull() && now == last ? still + 1 : 0;
            last = now;
            return still + 1 >= kStillGrabs && DifferingPixels(now, before) >= kChangedPixels;
        },
        kShowLimitMs);
    if (!shown) {
        const QString name = QStringLiteral("never-shown.png");
        last.save(m_program.Path(name));
        error = QStringLiteral("the window never showed ") + QString::fromUtf8(watch.Shows)
            + QStringLiteral(" (last picture of that part: ") + name + u')';
    }
    return shown;
}

bool TWindowDriver::StartTrainingRun(int row, QString &error)
{
    const TWindowPoint arrow = EventRowArrow(row);
    // The training page hides the map, so nothing on it changes by itself: the waits on
    // it watch the whole page. The drawer and the map are watched at the control only,
    // as the map beside and under them changes with every frame of the feed.
    const auto page = [](const char *shows) { return TWindowWatch{kPageArea, shows}; };
    if (!Press(kMenuButton, {Around(kDrawerTraining), "the drawer"}, error)
        || !Press(kDrawerTraining, {Around(kTrainingLoad), "the training page"}, error)
        || !Press(kTrainingLoad, page("the recorded events"), error)
        || !Press(kTrainingMagnitude, page("the magnitude box's list"), error))
        return false;
    // The box's list is open on "5.0以上"; one step up is "4.0以上".
    return Keys({QStringLiteral("Up")}, page("4.0以上 picked in the list"), error)
        && Keys({QStringLiteral("Return")}, page("the list closed on 4.0以上"), error)
        && Press(kTrainingSearch, page("the events of M4.0 and more"), error)
        && Press(arrow, page("the event's details"), error)
        && Press(kTrainingStart, {Around(kTrainingStart), "the event list again"}, error)
        && Press(kTrainingBack, {Around(kTrainingBack), "the map"}, error);
}

} // namespace tavrio::e2e
