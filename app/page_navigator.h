#pragma once

#include <functional>

#include "monitor/page_items.h"

namespace tavrio {

// The steps of the pages that page changes trigger. A page that is not built yet leaves
// its steps empty; an empty step is skipped.
struct TPageHooks {
    std::function<void(TPageItems)> ShowPage; // brings the page's container to the front
    std::function<void()> CloseWindow; // the program's close button
    std::function<void()> CloseDrawer;

    std::function<void()> InitFileViewer; // first opening of the file viewer
    std::function<void(bool)> SetFileViewerHitTest;

    std::function<void()> TrainingResetFreeTimer;
    std::function<void()> TrainingSetFreeTimer;
    std::function<bool()> TrainingOnFirstTab;
    std::function<void()> TrainingGotoFirstTab;

    std::function<void()> BasicOptionsFreeBrowser;
    std::function<void()> BasicOptionsDeselect; // the location page's tab control loses its page
    std::function<void()> EnableCloseButton;

    std::function<void()> VolCamToListPage;
    std::function<bool()> VolCamOnListPage;
    std::function<void()> VolCamClearAll;

    std::function<bool()> EEWModeOn; // an early warning is being shown
};

// The navigation rules of the main window's body: which page a drawer or back button
// shows, and what each page needs on the way. UI thread only. Nothing changes while
// PageLocked is set.
class TPageNavigator final {
public:
    explicit TPageNavigator(TPageHooks hooks);

    void GotoPageOf(TPageItems item);
    // A drawer button: `shift` is the shift state recorded by the File button's press,
    // which opens the site list builder instead. Tags above 11 and non-buttons do nothing.
    void GotoPage(int senderTag, bool senderIsButton, bool shift);
    // A back button: tags 1..11 only.
    void BackToHomePage(int senderTag, bool senderIsButton);

    TPageItems CurrentPage() const { return m_current; }
    bool FileViewerInited() const { return m_fileViewerInited; }

private:
    void Show(TPageItems item);
    static void Run(const std::function<void()> &step);

    TPageHooks m_hooks;
    TPageItems m_current = piHome;
    bool m_fileViewerInited = false;
};

} // namespace tavrio
