#pragma once

#include <QImage>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QProcess>
#include <QRect>
#include <QString>

#include "e2e_harness.h"
#include "window_driver.h"

// The real program on an X server of its own with the basic settings page's outside
// services on loopback: the map-server tool (tiles, address search, reverse geocoder and
// J-SHIS, drawn and answered from the municipality outlines of ../shared/data) and the
// feed replay's scenario. Shared by the location end-to-end test and its pictures.
namespace tavrio::e2e {

// The page's controls in the window (320 x 600; the page below the 32-pixel title bar).
inline constexpr TWindowPoint kLocationTab{140, 76, "the 現在地 tab button"};
inline constexpr TWindowPoint kPushTab{220, 76, "the 通知 tab button"};
inline constexpr TWindowPoint kAddressBox{90, 107, "the address box"};
inline constexpr TWindowPoint kShowMap{250, 107, "the 地図表示 button"};
inline constexpr TWindowPoint kInformation{277, 388, "the 情報取得 button"};
inline constexpr TWindowPoint kApply{224, 584, "the Apply button"};
inline constexpr TWindowPoint kPageBack{16, 46, "the page's back button"};
inline constexpr TWindowPoint kTestMessage{160, 218, "the テスト送信 button"};
inline const QRect kLocationGrid(0, 403, 320, 156);
inline const QRect kWholeWindow(0, 0, 320, 600);

// The map-server tool on a free port.
class TMapServer {
public:
    ~TMapServer();
    bool Start(const QString &ampFactor, QString &error);
    QString Url(const QString &path) const;
    // The [Endpoints] entries that point the page's map and J-SHIS here.
    QList<QPair<QString, QString>> Endpoints() const;
    // Where the address search puts the marker for `address`; null when it finds nothing.
    QPointF Searched(const QString &address) const;

private:
    QProcess m_process;
    int m_port = 0;
};

class TLocationSession {
public:
    // After Program().Prepare: starts the X server, the map services (J-SHIS answering
    // `ampFactor`), the feed's scenario from its first second and the program with
    // `sections` added to its ini.
    bool Start(const QString &ampFactor, const QString &sections, QString &error);
    // Leaves the program; keeps its folder when `failed`.
    void Stop(bool failed);

    // Drawer → 基本設定 → the tab.
    bool OpenBasicOptions(const TWindowPoint &tab, QString &error);
    // "地図表示", until the map has loaded and reported its marker into the grid.
    bool OpenMap(QString &error);
    // Types the address into the box and searches it; waits for the marker's new place
    // in the grid.
    bool Search(const QString &address, QString &error);

    QImage Grab(const QRect &box);
    // A picture of the window into the program folder (kept when the test fails).
    void Snap(const QString &name);
    // Waits until `box` differs from `before` and then holds still.
    bool WaitChanged(const QRect &box, const QImage &before);
    QString IniValue(const char *section, const char *key) const;

    TXSession &X() { return m_x; }
    TMapServer &Maps() { return m_maps; }
    TProgramFolder &Program() { return m_program; }
    TWindowDriver &Window() { return m_window; }

private:
    // The main window. Opening the map gives it a new X window (Qt makes the top level
    // again for the web view's surface), so it is looked up again when a grab fails.
    bool FindWindow();
    // The drawer's 基本設定 button: the second row under the drawer's coloured top block,
    // whose height follows the about lines (the system's name may take two).
    TWindowPoint DrawerBasicOptions();

    TXSession m_x;
    QString m_id;
    TMapServer m_maps;
    TFeedReplay m_feed;
    TProgramFolder m_program;
    TWindowDriver m_window{m_x, m_program};
};

} // namespace tavrio::e2e
