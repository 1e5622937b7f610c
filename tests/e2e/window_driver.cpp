#include "window_driver.h"

#include <QThread>

#include "e2e_harness.h"

namespace tavrio::e2e {

namespace {

// The program runs under the address sanitizer on a shared machine; a page change or a
// list fill takes a moment before the next press can find its control.
constexpr int kSettleMs = 800;
// Loading the recordings and filling the event list take longer.
constexpr int kListSettleMs = 2000;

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
    QThread::msleep(kSettleMs);
    return true;
}

bool TWindowDriver::Press(const TWindowPoint &point, QString &error)
{
    if (!m_x.Click(m_window, point.X, point.Y)) {
        error = QStringLiteral("xdotool could not press ") + QString::fromUtf8(point.What);
        return false;
    }
    QThread::msleep(kSettleMs);
    return true;
}

bool TWindowDriver::StartTrainingRun(int row, QString &error)
{
    if (!Press(kMenuButton, error) || !Press(kDrawerTraining, error) || !Press(kTrainingLoad, error)
        || !Press(kTrainingMagnitude, error))
        return false;
    // The box's list is open on "5.0以上"; one step up is "4.0以上".
    if (!m_x.Keys({QStringLiteral("Up"), QStringLiteral("Return")})) {
        error = QStringLiteral("xdotool could not choose in the magnitude box");
        return false;
    }
    QThread::msleep(kSettleMs);
    if (!Press(kTrainingSearch, error))
        return false;
    QThread::msleep(kListSettleMs);
    return Press(EventRowArrow(row), error) && Press(kTrainingStart, error)
        && Press(kTrainingBack, error);
}

} // namespace tavrio::e2e
