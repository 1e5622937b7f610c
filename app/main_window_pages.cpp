/*
 * Handles what the user does once the window is built: page changes, the drawer, the sub-panel,
 * the index choice and the map position. Page buttons are reduced to their tag and passed to the
 * navigator, which holds the rules. The index choice is stored in Options, while the map position
 * is kept in globals that the panel placement reads too. The navigator, the drawer and the busy
 * watchdog come from BuildUi, which must run first.
 */
#include "app/main_window.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QStackedWidget>

#include "app/busy_watchdog.h"
#include "app/drawer_widget.h"
#include "app/kyoshin_index.h"
#include "app/page_navigator.h"
#include "common/globals.h"
#include "maps/eew_panel_form.h"
#include "monitor/kyoshin_layer.h"
#include "monitor/map_positions.h"
#include "settings/options.h"

// Moving between pages, the drawer, the sub-panel, the realtime index choice, the map
// position buttons and the busy indicator.
namespace tavrio {

void TMainForm::GotoPageOf(TPageItems item)
{
    m_navigator->GotoPageOf(item);
}

void TMainForm::GotoPage(QObject *sender)
{
    auto *button = qobject_cast<QAbstractButton *>(sender);
    // The second argument tells the navigator whether a button was the sender; for a null or other
    // sender the tag is -1 and the flag false. FShift was stored when the drawer button was
    // pressed.
    m_navigator->GotoPage(button ? button->property("tag").toInt() : -1, button != nullptr,
        FShift.testFlag(Qt::ShiftModifier));
}

void TMainForm::BackToHomePage(QObject *sender)
{
    auto *button = qobject_cast<QAbstractButton *>(sender);
    m_navigator->BackToHomePage(button ? button->property("tag").toInt() : 0, button != nullptr);
}

TPageItems TMainForm::CurrentPage() const
{
    return m_navigator->CurrentPage();
}

void TMainForm::OpenDrawer()
{
    // Without the block, a changed check mark would emit toggled, whose handler writes
    // MonitorRunning and closes the drawer that is just being opened.
    m_drawer->Switch1->blockSignals(true);
    m_drawer->Switch1->setChecked(MonitorRunning.load());
    m_drawer->Switch1->blockSignals(false);
    LayoutOverlays();
    m_drawer->show();
    // The pop-up background was created after the drawer and so lies above it until the drawer is
    // raised.
    m_drawer->raise();
}

void TMainForm::CloseDrawer()
{
    if (m_drawer)
        m_drawer->hide();
}

bool TMainForm::DrawerOpen() const
{
    return m_drawer && m_drawer->isVisible();
}

void TMainForm::SetSubPanelPage(QWidget *page)
{
    TabControl3->setCurrentWidget(page);
}

void TMainForm::SetSubPanel(TSubPanelItem item)
{
    switch (item) {
    case spEEW:
        SetSubPanelPage(TabItem13);
        m_eewPanel->InitNow();
        break;
    case spJmaList:
        SetSubPanelPage(TabItem14);
        break;
    case spNone:
        SetSubPanelPage(TabItem12);
        break;
    }
}

QString TMainForm::GetKyoshinIndexName() const
{
    if (!Options)
        return {};
    // The namespace is spelled out because the class has a member of the same name, which would
    // hide the free function.
    return tavrio::KyoshinIndexName(
        Options->NonUI().LastKyoshinIndexCategory(), Options->NonUI().LastKyoshinIndexItem());
}

// A new category refills the item list and starts at its first entry. Setting that entry in code
// does not emit activated, so the save is called directly and stores category and item together.
void TMainForm::ComboBox2ClosePopup()
{
    const int category = m_drawer->ComboBox2->currentIndex();
    m_drawer->ComboBox1->clear();
    m_drawer->ComboBox1->addItems(KyoshinIndexDisplayNames(category));
    m_drawer->ComboBox1->setCurrentIndex(0);
    ComboBox1ClosePopup();
}

void TMainForm::ComboBox1ClosePopup()
{
    if (!Options)
        return;
    Options->NonUI().SetLastKyoshinIndexCategory(m_drawer->ComboBox2->currentIndex());
    Options->NonUI().SetLastKyoshinIndexItem(m_drawer->ComboBox1->currentIndex());
}

void TMainForm::SpeedButton14Click()
{
    // Switches between two positions: from the middle to 6, and from any other back to the middle.
    // MapRect has to follow the index at once, since the two describe the same section.
    MapPosIndex = MapPosIndex == kMapPosMiddle ? 6 : kMapPosMiddle;
    MapRect = MapPosRects[static_cast<size_t>(MapPosIndex)];
    // The engine redraws the section on its next frame; the panels move at once so the
    // press shows even while the monitor is switched off.
    if (FKyoshinLayer)
        FKyoshinLayer->MapPositionChanged = true;
    SetPanelPos();
}

void TMainForm::MapPosItemClick(int tag)
{
    if (tag < 0 || tag >= kMapPosCount)
        return;
    // The new position is left to the map layer, which gets the centre of the chosen cell;
    // SetPanelPos comes after it so the panels are placed last.
    if (FKyoshinLayer)
        FKyoshinLayer->RecalcMapRect(MapPosCellCentre(tag));
    SetPanelPos();
}

// Forwards to the watchdog, whose show callback handles pending events other than user input, so
// other queued work may run before this returns.
void TMainForm::AniIndicatorStart()
{
    m_busy->AniIndicatorStart();
}

void TMainForm::AniIndicatorEnd()
{
    m_busy->AniIndicatorEnd();
}

void TMainForm::ForceAniIndicatorEnd(const QString &message)
{
    m_busy->ForceAniIndicatorEnd(message);
}

bool TMainForm::AniIndicatorVisible() const
{
    return m_busy->Visible();
}

} // namespace tavrio
