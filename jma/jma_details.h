#pragma once

#include <array>
#include <atomic>
#include <vector>

#include <QByteArray>
#include <QString>

#include "common/records.h"

// Reading a JMA detail document: comments, the observed intensities as a tree and the
// texts of the details page. Pure functions except FetchDetails; any thread.
namespace tavrio {

// Fills Comments, Intensity and DetailedName of `rec` from a detail document. False,
// with the reason in `error`, when the text is not a JSON object; `rec` is then as it
// was.
bool GetDetailsFromText(TJmaRec &rec, const QByteArray &body, QString *error = nullptr);
// GETs "<base><rec.Json>" and reads it. Failures are logged as
// "TJmaDetailsForm.GetDetails"; an empty answer is a failure too. Worker thread.
bool FetchDetails(TJmaRec &rec, const QString &baseUrl, const std::atomic<bool> *abort = nullptr);

// One item of the intensity tree: prefecture (level 1), area (2), city (3), station (4).
struct TJmaTreeItem {
    int Level = 1;
    QString Text;
    int ImageIndex = -1; // shared intensity image list; -1 for prefectures
    int Tag = 0; // areas: the forecast area code
    QString TagString; // stations: "lat,lon" when known
    std::vector<TJmaTreeItem> Children;
};

struct TJmaTreeCounts {
    int Prefectures = 0;
    int Areas = 0;
    int Cities = 0;
    int Stations = 0;
};

// The tree of `Intensity` (the JSON text of Body.Intensity.Observation.Pref). Elements
// without a Name are skipped with everything below them. Text that is not an array
// gives no tree; a failure part-way keeps the items read so far. Logged as
// "TJmaDetailsForm.JsonToTreeview".
std::vector<TJmaTreeItem> JsonToTreeview(const QString &intensity);
TJmaTreeCounts CountTree(const std::vector<TJmaTreeItem> &tree);
// The area marks of the intensity map, in tree order.
std::vector<TShindListRec> ShindoListFromTree(const std::vector<TJmaTreeItem> &tree);

// The second column of the summary grid.
std::array<QString, 4> DetailsGridValues(const TJmaRec &rec);
// The column headings.
std::array<QString, 4> DetailsGridCaptions();
// The text page's content for the report's type (empty for types that show the tree).
QString DetailsMemoText(const TJmaRec &rec);
// Comments 3, 1 and 2, each non-empty one on its own, separated by an empty line.
QString JoinComments(const TJmaRec &rec);
// The overlay box's two lines; both empty when the box stays hidden.
struct TJmaOverlayText {
    bool Visible = false;
    QString Time;
    QString Place;
};
TJmaOverlayText DetailsOverlayText(const TJmaRec &rec);

} // namespace tavrio
