/*
 * Turns menu choices and icon clicks into show, hide and quit requests. Whoever acts on them must
 * report the result through SetWindowShown, since that stored state decides both which menu entry
 * is enabled and what the next click asks for.
 */
#include "app/tray_icon_widget.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

namespace tavrio {

TTrayIcon::TTrayIcon(const QIcon &icon, QObject *parent)
    : QObject(parent)
    , m_icon(new QSystemTrayIcon(icon, this))
    , m_menu(new QMenu())
{
    m_menu->setObjectName(QStringLiteral("TrayMenu"));
    m_show = m_menu->addAction(QStringLiteral("表示"));
    m_hide = m_menu->addAction(QStringLiteral("隠す"));
    m_menu->addSeparator();
    m_quit = m_menu->addAction(QStringLiteral("終了"));
    m_icon->setContextMenu(m_menu);
    m_icon->setToolTip(QStringLiteral("Tavrio"));
    connect(m_show, &QAction::triggered, this, &TTrayIcon::showRequested);
    connect(m_hide, &QAction::triggered, this, &TTrayIcon::hideRequested);
    connect(m_quit, &QAction::triggered, this, &TTrayIcon::quitRequested);
    connect(m_icon, &QSystemTrayIcon::activated, this,
        [this](QSystemTrayIcon::ActivationReason reason) {
            // Other reasons, such as the right click that opens the menu, request nothing.
            if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick)
                return;
            if (m_windowShown)
                Q_EMIT hideRequested();
            else
                Q_EMIT showRequested();
        });
    // Runs last because it dereferences m_show and m_hide; leaves 表示 disabled and 隠す enabled.
    SetWindowShown(true);
}

TTrayIcon::~TTrayIcon()
{
    // The icon, a child object, outlives this body, so it leaves the tray before its menu is
    // deleted.
    m_icon->hide();
    delete m_menu;
}

bool TTrayIcon::Available()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TTrayIcon::SetVisible(bool visible)
{
    m_icon->setVisible(visible);
}

bool TTrayIcon::Visible() const
{
    return m_icon->isVisible();
}

void TTrayIcon::SetWindowShown(bool shown)
{
    m_windowShown = shown;
    m_show->setEnabled(!shown);
    m_hide->setEnabled(shown);
}

} // namespace tavrio
