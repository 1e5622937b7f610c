/*
 * Builds both pages and the two links between them: a callback that supplies base maps on demand,
 * and a signal that hands an opened report to SetDetails.
 */
#include "jma/jma_pages_form.h"

#include <utility>

#include "jma/jma_details_form.h"
#include "jma/jma_list_form.h"
#include "maps/map_layer.h"

namespace tavrio {

TJmaPages CreateJmaPages(QWidget &owner, TMapLayer &mapLayer)
{
    TJmaPages pages;
    pages.List = new TJmaListForm({}, &owner);
    TMapLayer *layer = &mapLayer;
    pages.Details = new TJmaDetailsForm(
        [layer](TReportType type) {
            if (ShindoMapBitmap.isNull())
                layer->DrawShindoMap();
            // Other report types skip this, so their world map is null unless it has already been
            // drawn.
            if (type == rtTeleseism && WorldMapBitmap.isNull())
                layer->DrawWorldMap();
            return std::pair<QImage, QImage>(ShindoMapBitmap, WorldMapBitmap);
        },
        &owner);
    TJmaDetailsForm *details = pages.Details;
    QObject::connect(pages.List, &TJmaListForm::reportOpened, details,
        [details](TJmaRec *rec) { details->SetDetails(rec); });
    return pages;
}

} // namespace tavrio
