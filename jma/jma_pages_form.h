#pragma once

namespace tavrio {

class TJmaDetailsForm;
class TJmaListForm;
class TMainForm;
class TMapLayer;

// The two JMA pages as the main window hosts them: the list in the home page's
// sub-panel ("SubPageJmaListBase"), the details in their page ("JmaDetailsBase").
struct TJmaPages {
    TJmaListForm *List = nullptr; // owned by the sub-panel container
    TJmaDetailsForm *Details = nullptr; // owned by the details container
};

// Creates both pages inside the window's containers and wires them: a chosen report
// opens the details, the details page is shown when its content is ready, its back
// button (tag 9) goes back as the window's back buttons do, and the list's update
// indicator is the drawer's site button. `mapLayer` draws the intensity and world
// base maps on first use. UI thread; the window must outlive nothing here (the pages
// are its children).
TJmaPages AttachJmaPages(TMainForm &window, TMapLayer &mapLayer);

} // namespace tavrio
