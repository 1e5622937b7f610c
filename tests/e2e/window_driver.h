#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

namespace tavrio::e2e {

class TXSession;
class TProgramFolder;

// A place in the main window, in its own pixels. The window is 320 x 600 with a fixed
// layout and the Noto CJK font, so its controls sit at the same places on every run.
struct TWindowPoint {
    int X;
    int Y;
    const char *What;
};

inline constexpr TWindowPoint kMenuButton{16, 16, "the title bar's menu button"};
inline constexpr TWindowPoint kScreenshotButton{213, 16, "the title bar's screenshot button"};
inline constexpr TWindowPoint kDrawerAdvancedOptions{40, 145, "the drawer's 詳細設定 button"};
inline constexpr TWindowPoint kDrawerTraining{40, 236, "the drawer's 訓練 button"};
inline constexpr TWindowPoint kTrainingBack{16, 45, "the training page's back button"};
inline constexpr TWindowPoint kTrainingLoad{28, 231, "the training page's load button"};
inline constexpr TWindowPoint kTrainingMagnitude{200, 138, "the magnitude box"};
inline constexpr TWindowPoint kTrainingSearch{291, 231, "the search button"};
inline constexpr TWindowPoint kTrainingStart{275, 74, "the 発報開始 button"};

// The advanced settings page: its back button, two buttons of its section menu, two rows
// (the second of 現在地, the second of モニタ基本) and Apply.
inline constexpr TWindowPoint kOptionsBack{16, 45, "the settings page's back button"};
inline constexpr TWindowPoint kOptionsLocation{55, 75, "the section button 現在地"};
inline constexpr TWindowPoint kOptionsMonitor{199, 75, "the section button モニタ基本"};
inline constexpr TWindowPoint kOptionsLatitude{227, 155, "the latitude box"};
inline constexpr TWindowPoint kOptionsSpotSize{227, 195, "the spot size list"};
inline constexpr TWindowPoint kOptionsApply{223, 583, "the Apply button"};

// The accessory arrow of an event row (1 = top) while the list has its scroll bar.
TWindowPoint EventRowArrow(int row);

// A part of the window to watch after a press, and what it shows once the press has
// taken effect (for the message when it never does).
struct TWindowWatch {
    QRect Box;
    const char *Shows;
};

// Drives the running program's main window through xdotool. Every press waits until the
// window shows its effect, read from the screen: the watched part looks different from
// before the press and then holds still, so the next press finds its control in place
// however slowly the program runs.
class TWindowDriver {
public:
    TWindowDriver(TXSession &x, TProgramFolder &program);

    // Finds the window, gives it the focus and waits until its one-time steps have run
    // (the program writes debug lines for them with [NonUI] IsDebug=1) and its title bar
    // is painted, so that no press lands before the window is ready. False with `error`
    // otherwise.
    bool Attach(QString &error);
    // Presses a control; the caller waits for what the press does (a file, say).
    bool Press(const TWindowPoint &point, QString &error);
    // Presses a control and waits until `watch` shows the press's effect.
    bool Press(const TWindowPoint &point, const TWindowWatch &watch, QString &error);
    // Types keys into the focused control and waits until `watch` shows their effect.
    bool Keys(const QStringList &keys, const TWindowWatch &watch, QString &error);
    // Drawer → 訓練 → load → magnitude "4.0以上" → search → the row's details → 発報開始 →
    // back to the map. The list then holds the events of M4.0 and more, oldest first.
    bool StartTrainingRun(int row, QString &error);

private:
    // Waits until the watched part differs from `before` and holds still; on failure the
    // last picture of it is kept in the program folder for a look.
    bool WaitShown(const TWindowWatch &watch, const QImage &before, QString &error);

    TXSession &m_x;
    TProgramFolder &m_program;
    QString m_window;
};

} // namespace tavrio::e2e
