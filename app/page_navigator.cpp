/*
 * Decides which page follows a drawer or back button and runs the hooks that each change needs.
 * GotoPage turns a button tag into a page and hands it to GotoPageOf, while BackToHomePage has its
 * own rules for the way back. Pages change through Show alone, which records what CurrentPage
 * reports. The lock is read before a switch starts, so a hook that sets it doesn't stop the steps
 * after it.
 */
#include "app/page_navigator.h"

#include "common/globals.h"

namespace tavrio {

TPageNavigator::TPageNavigator(TPageHooks hooks)
    : m_hooks(std::move(hooks))
{
}

void TPageNavigator::Run(const std::function<void()> &step)
{
    if (step)
        step();
}

void TPageNavigator::Show(TPageItems item)
{
    // Set before the hook runs, so code called from ShowPage already sees the new page in
    // CurrentPage.
    m_current = item;
    if (m_hooks.ShowPage)
        m_hooks.ShowPage(item);
}

void TPageNavigator::GotoPageOf(TPageItems item)
{
    if (PageLocked.load())
        return;
    switch (item) {
    case piClose:
        AppClosing.store(true);
        Run(m_hooks.CloseWindow);
        break;
    case piHome:
    case piBasicOptions:
    case piJmaDetails:
    case piMakeSiteList:
        Show(item);
        break;
    case piAdvancedOptions:
        Show(item);
        Run(m_hooks.BasicOptionsDeselect);
        break;
    case piFileViewer:
        if (!m_fileViewerInited) {
            // Set before the hook, so a nested call can't start the setup twice.
            m_fileViewerInited = true;
            Run(m_hooks.InitFileViewer);
        }
        if (m_hooks.SetFileViewerHitTest)
            m_hooks.SetFileViewerHitTest(true);
        Show(item);
        break;
    case piTraining:
        Show(item);
        Run(m_hooks.TrainingResetFreeTimer);
        break;
    case piJmaList:
        if (!JmaListInSubPanel.load())
            Show(item);
        break;
    case piVolCam:
        Show(item);
        Run(m_hooks.VolCamToListPage);
        break;
    case piPushPC:
    case piPushMobile:
        break;
    }
    Run(m_hooks.CloseDrawer);
}

void TPageNavigator::GotoPage(int senderTag, bool senderIsButton, bool shift)
{
    // Shift wins over the tag and the button check; the lock still holds, as GotoPageOf tests it.
    if (shift) {
        GotoPageOf(piMakeSiteList);
        return;
    }
    if (!senderIsButton || senderTag < 0 || senderTag > piVolCam || PageLocked.load())
        return;
    GotoPageOf(static_cast<TPageItems>(senderTag));
}

void TPageNavigator::BackToHomePage(int senderTag, bool senderIsButton)
{
    if (!senderIsButton || PageLocked.load() || senderTag < 1 || senderTag > piVolCam)
        return;
    switch (senderTag) {
    case piAdvancedOptions:
    case piPushPC:
    case piPushMobile:
    case piJmaList:
    case piMakeSiteList:
        Show(piHome);
        break;
    case piBasicOptions:
        Run(m_hooks.BasicOptionsFreeBrowser);
        Show(piHome);
        Run(m_hooks.EnableCloseButton);
        break;
    case piFileViewer:
        if (m_hooks.SetFileViewerHitTest)
            m_hooks.SetFileViewerHitTest(false);
        Show(piHome);
        break;
    case piTraining:
        // Back works in stages: off the first tab it only returns there and m_current stays
        // piTraining. A missing TrainingOnFirstTab counts as being on the first tab.
        if (m_hooks.TrainingOnFirstTab && !m_hooks.TrainingOnFirstTab()) {
            Run(m_hooks.TrainingGotoFirstTab);
            break;
        }
        Run(m_hooks.TrainingSetFreeTimer);
        Show(piHome);
        break;
    case piJmaDetails:
        // The list is the way back only when it is a page of its own and no warning is showing; a
        // missing EEWModeOn counts as no warning.
        if (!(m_hooks.EEWModeOn && m_hooks.EEWModeOn()) && !JmaListInSubPanel.load())
            Show(piJmaList);
        else
            Show(piHome);
        break;
    case piVolCam:
        if (m_hooks.VolCamOnListPage && !m_hooks.VolCamOnListPage()) {
            Run(m_hooks.VolCamToListPage);
            break;
        }
        Show(piHome);
        Run(m_hooks.VolCamClearAll);
        break;
    default: // piHome: nothing
        break;
    }
}

} // namespace tavrio
