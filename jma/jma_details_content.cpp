/*
 * Gathers the page's texts, tree and map picture from one record into a single value. The texts
 * are filled first, then the report type decides which map is drawn and whether the tree is built.
 */
#include "jma/jma_details_content.h"

#include "common/log.h"

namespace tavrio {

TJmaDetailsContent BuildDetailsContent(
    const TJmaRec &rec, const TJmaDrawAssets &assets, QSize imageSize)
{
    TJmaDetailsContent content;
    // An exception ends the filling but not the call: what was set before it is still returned,
    // and Map stays null if the drawing failed.
    try {
        content.Title = rec.Title;
        content.Grid = DetailsGridValues(rec);
        content.IsTraining = rec.IsTraining;
        content.Memo = DetailsMemoText(rec);
        content.Overlay = DetailsOverlayText(rec);
        // For rtOthers slot 0 holds the InfoKind text, so the caption stays empty.
        if (rec.ReportType != rtOthers)
            content.Caption = rec.Comments[0];
        switch (rec.ReportType) {
        case rtOthers:
            content.Map = NoImagePicture(assets, imageSize);
            content.MapIsNoImage = true;
            break;
        case rtEpicenterOnly:
        case rtEpicenterChanged:
            content.Map = DrawEpicenterMap(assets, rec.Epicenter, imageSize);
            break;
        case rtTeleseism:
            content.Map = DrawWorldMap(assets, rec.Epicenter, imageSize);
            break;
        case rtNormal:
        case rtIntensityOnly:
            content.ShowTree = true;
            // The tree has to come before the map, because the area marks are taken from it; the
            // JSON is thus parsed once for both.
            content.Tree = JsonToTreeview(rec.Intensity);
            content.Map
                = DrawShindo(assets, ShindoListFromTree(content.Tree), rec.Epicenter, imageSize);
            break;
        }
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TJmaDetailsForm.ShowDetails"), QString::fromUtf8(e.what()));
    }
    return content;
}

} // namespace tavrio
