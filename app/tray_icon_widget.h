#pragma once

#include <QObject>

class QAction;
class QIcon;
class QMenu;
class QSystemTrayIcon;

namespace tavrio {

// The program's icon in the desktop's system tray, with its menu "表示" / "隠す" / "終了".
// It only reports what the user chose; the main window shows, hides or closes itself.
// A click on the icon asks for the window to be shown, or hidden when it is shown.
// Named *_widget for the widget library: the tray icon and its menu are Qt Widgets.
// UI thread.
class TTrayIcon final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTrayIcon)

public:
    explicit TTrayIcon(const QIcon &icon, QObject *parent = nullptr);
    ~TTrayIcon() override;

    // The desktop shows tray icons now (a panel with a tray, or a status notifier host).
    static bool Available();

    // Shows the icon in the tray (when there is one) or takes it away.
    void SetVisible(bool visible);
    bool Visible() const;
    // Enables "表示" or "隠す" to match the window.
    void SetWindowShown(bool shown);

    QMenu *Menu() const { return m_menu; }
    QAction *ShowAction() const { return m_show; }
    QAction *HideAction() const { return m_hide; }
    QAction *QuitAction() const { return m_quit; }

Q_SIGNALS:
    void showRequested();
    void hideRequested();
    void quitRequested();

private:
    QSystemTrayIcon *m_icon = nullptr;
    QMenu *m_menu = nullptr; // the tray icon does not own its menu: deleted with this
    QAction *m_show = nullptr;
    QAction *m_hide = nullptr;
    QAction *m_quit = nullptr;
    bool m_windowShown = true;
};

} // namespace tavrio
