#pragma once

namespace tavrio {

// The pages of the main window's body; the value of a page is the tag of its drawer
// button and of its back button.
enum TPageItems {
    piClose = 0,
    piHome = 1,
    piAdvancedOptions = 2,
    piBasicOptions = 3,
    piFileViewer = 4,
    piPushPC = 5,
    piPushMobile = 6,
    piTraining = 7,
    piJmaList = 8,
    piJmaDetails = 9,
    piMakeSiteList = 10,
    piVolCam = 11
};

// What the sub-panel under the realtime map shows.
enum TSubPanelItem { spNone, spEEW, spJmaList };

} // namespace tavrio
