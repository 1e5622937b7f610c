#pragma once

class QWidget;

namespace tavrio {

class TJmaDetailsForm;
class TJmaListForm;
class TMapLayer;

// The two JMA pages: the list of reports and the details of one.
struct TJmaPages {
    TJmaListForm *List = nullptr; // owned by its Qt parent
    TJmaDetailsForm *Details = nullptr; // owned by its Qt parent
};

// Creates both pages as children of `owner` and wires them to each other: a chosen report
// opens the details. `mapLayer` draws the intensity and world base maps on first use. The
// window hosts the pages where they belong (the list in the sub-panel under the map, the
// details on their own page) and connects them to itself. UI thread.
TJmaPages CreateJmaPages(QWidget &owner, TMapLayer &mapLayer);

} // namespace tavrio
