#pragma once

#include <array>
#include <vector>

#include <QImage>
#include <QSize>
#include <QString>

#include "common/records.h"
#include "jma/jma_details.h"
#include "jma/jma_map_renderer.h"

// Everything the details page shows for one report, built away from the UI thread so
// that the page only has to put it in place.
namespace tavrio {

struct TJmaDetailsContent {
    QString Title;
    std::array<QString, 4> Grid;
    bool IsTraining = false; // the "［訓練］" mark
    QString Caption;
    QString Memo;
    bool ShowTree = false; // the tree page, else the text page
    std::vector<TJmaTreeItem> Tree;
    QImage Map; // null: the map image stays empty
    bool MapIsNoImage = false; // shown centred without scaling
    TJmaOverlayText Overlay;
};

// `imageSize` is the map image's box; only its proportions and, on the world map, its
// size in map pixels matter. Any thread.
TJmaDetailsContent BuildDetailsContent(
    const TJmaRec &rec, const TJmaDrawAssets &assets, QSize imageSize);

} // namespace tavrio
