#include "jma/jma_pages_form.h"

#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include "common/image_lists.h"
#include "app/main_window.h"
#include "app/page_items.h"
#include "jma/jma_details_form.h"
#include "jma/jma_list_form.h"
#include "maps/map_layer.h"

namespace tavrio {

TJmaPages AttachJmaPages(TMainForm &window, TMapLayer &mapLayer)
{
    TJmaPages pages;
    QWidget *listBase = window.findChild<QWidget *>(QStringLiteral("SubPageJmaListBase"));
    QWidget *detailsBase = window.findChild<QWidget *>(QStringLiteral("JmaDetailsBase"));
    if (!listBase || !detailsBase)
        return pages;

    pages.List = new TJmaListForm({}, listBase);
    if (listBase->layout())
        listBase->layout()->addWidget(pages.List);

    TMapLayer *layer = &mapLayer;
    pages.Details = new TJmaDetailsForm(
        [layer](TReportType type) {
            if (ShindoMapBitmap.isNull())
                layer->DrawShindoMap();
            if (type == rtTeleseism && WorldMapBitmap.isNull())
                layer->DrawWorldMap();
            return std::pair<QImage, QImage>(ShindoMapBitmap, WorldMapBitmap);
        },
        detailsBase);
    if (detailsBase->layout())
        detailsBase->layout()->addWidget(pages.Details);

    TJmaDetailsForm *details = pages.Details;
    TMainForm *main = &window;
    QObject::connect(pages.List, &TJmaListForm::reportOpened, details,
        [details](TJmaRec *rec) { details->SetDetails(rec); });
    QObject::connect(
        details, &TJmaDetailsForm::detailsShown, main, [main] { main->GotoPageOf(piJmaDetails); });
    QObject::connect(details, &TJmaDetailsForm::backRequested, main,
        [main, details] { main->BackToHomePage(details->BackButton); });
    // The drawer's site button is the update indicator: its normal picture until a
    // newer release is found.
    if (auto *indicator = window.findChild<QPushButton *>(QStringLiteral("SpeedButton37"))) {
        QPointer<QPushButton> guarded(indicator);
        pages.List->Updater().IndicatorIsNormal
            = [guarded] { return guarded && !guarded->property("updateAvailable").toBool(); };
        pages.List->Updater().ShowUpdateAvailable = [guarded] {
            if (!guarded)
                return;
            guarded->setProperty("updateAvailable", true);
            guarded->setIcon(QIcon(QPixmap::fromImage(TImageLists::SmallIcon(
                TImageLists::SmallIconIndex(QStringLiteral("Notifications_Red_18")), 18))));
        };
    }
    QObject::connect(
        pages.List, &TJmaListForm::minimizeRequested, main, [main] { main->showMinimized(); });
    return pages;
}

} // namespace tavrio
