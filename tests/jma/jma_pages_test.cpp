// The JMA pages as widgets: the list fills from a local server and opens reports, the
// details page shows the largest real document, and both sit in the main window. With
// TAVRIO_JMA_PICTURES set to a folder, the window pictures of the list in the
// sub-panel and of the details page are saved there (docs/ holds the committed ones).

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include "app/main_window.h"
#include "common/date_time.h"
#include "common/globals.h"
#include "jma/jma_details_form.h"
#include "jma/jma_list_form.h"
#include "jma/jma_map_image_widget.h"
#include "jma/jma_pages_form.h"
#include "jma_fixtures.h"
#include "maps/map_layer.h"
#include "monitor/kyoshin_layer.h"
#include "settings/options.h"
#include "test_support.h"

namespace tavrio {
namespace {

// The one name serves as the sample file's name, as the end of the path the server answers and as
// the record's Json, so the page's request finds the body that the test put there.
const char kLargest[] = "20260728163528_20260728162718_VXSE5k_2.json";

void SavePicture(const QImage &picture, const QString &name)
{
    const QString folder = qEnvironmentVariable("TAVRIO_JMA_PICTURES");
    if (folder.isEmpty())
        return;
    // QImage::save does not create folders, so the folder is made first.
    QDir().mkpath(folder);
    picture.save(folder + u'/' + name);
}

// Fills in by hand what a list entry would supply, so the details page can be tested without
// loading a list. The checks depend on these values: magnitude 7.1 and intensity 7 come back as
// "M7.1   最大 7" in the grid, and the epicenter name as the map overlay's place.
TJmaRec LargestRecord()
{
    TJmaRec rec;
    rec.ReportType = rtNormal;
    rec.Title = QStringLiteral("震源・震度情報");
    rec.Json = QString::fromLatin1(kLargest);
    rec.OriginTime = EncodeDateTime(2026, 7, 28, 16, 27);
    rec.ReportTime = EncodeDateTime(2026, 7, 28, 16, 35);
    rec.EpicenterName = QStringLiteral("熊本県熊本地方");
    rec.EpicenterCode = 741;
    // Longitude comes first, then latitude.
    rec.Epicenter = {130.7f, 32.6f};
    rec.Depth = QStringLiteral("10km");
    rec.Magnitude = 7.1f;
    rec.MaxIntesity = QStringLiteral("7");
    return rec;
}

// Gives each test its own server with no bodies set, a clock that stands still and endpoints that
// lead to that server. A path without a body answers 404, so a test sets its bodies before it
// starts a fetch.
class JmaPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Noon on 5 January 2024 lies shortly after the report times that the list test serves.
        UseManualClock(EncodeDateTime(2024, 1, 5, 12));
        m_endpoints = std::make_unique<test::TScopedEndpoints>(m_server.QuakeBase(), QString());
    }
    void TearDown() override
    {
        // The overrides go while the server still exists; as a member of the fixture it is
        // destroyed only after TearDown.
        m_endpoints.reset();
        UseSystemClock();
    }
    test::TJmaTestServer m_server;
    std::unique_ptr<test::TScopedEndpoints> m_endpoints;
};

TEST_F(JmaPages, ListShowsRowsAndOpensOnlyReports)
{
    // The two reports fall on different days, so each gets a date header and the list has four
    // rows: header, 2.json, header, 1.json. That is why row 1 is the newest report and row 3 the
    // older one.
    m_server.SetBody("/bosai/quake/data/list.json",
        test::ListJson({{QStringLiteral("2.json"), QStringLiteral("2024-01-04T10:00:00+09:00")},
            {QStringLiteral("1.json"), QStringLiteral("2024-01-03T10:00:00+09:00")}}));
    TJmaListForm form([] { return TJmaListSettings{false, 180, 1}; });
    form.resize(320, 300);
    std::vector<TJmaRec *> opened;
    QObject::connect(
        &form, &TJmaListForm::reportOpened, [&opened](TJmaRec *rec) { opened.push_back(rec); });
    ASSERT_TRUE(form.UpdateNow());
    // The fetch ends through events of this thread, so the test has to pump them instead of just
    // waiting.
    ASSERT_TRUE(test::PumpUntil([&] { return !form.Updater().JmaListBusy(); }));
    ASSERT_EQ(form.ListView1->count(), 4);
    EXPECT_EQ(form.ListView1->currentRow(), 1) << "the newest report is selected";
    EXPECT_EQ(form.ListView1->item(0)->text(), QStringLiteral("2024/01/04（木）"));
    EXPECT_EQ(form.UpdateButton->toolTip(), QStringLiteral("今すぐ更新"));

    Q_EMIT form.ListView1->itemClicked(form.ListView1->item(0)); // a header
    EXPECT_TRUE(opened.empty());
    Q_EMIT form.ListView1->itemClicked(form.ListView1->item(3));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->Json, QStringLiteral("1.json"));

    // While a fetch runs, clicks are ignored.
    ASSERT_TRUE(form.UpdateNow());
    // Row 1 holds the report 2.json, so without the running fetch this click would raise the count
    // to 2.
    Q_EMIT form.ListView1->itemClicked(form.ListView1->item(1));
    EXPECT_EQ(opened.size(), 1u);
    ASSERT_TRUE(test::PumpUntil([&] { return !form.Updater().JmaListBusy(); }));
}

TEST_F(JmaPages, CurrentLocationLine)
{
    // CurrentLocation is a global, so it is copied here and put back on the last line. The checks
    // in between are EXPECT, which carry on after a failure, so that line is still reached.
    const TCurrentLocation saved = CurrentLocation;
    CurrentLocation.City = QStringLiteral("千代田区");
    CurrentLocation.AreaName = QStringLiteral("東京都２３区");
    CurrentLocation.IsSensor = true;
    TJmaListForm form([] { return TJmaListSettings{false, 180, 1}; });
    // isVisible() is false for every child of a window that is not shown, so the button checks
    // need the form on screen.
    form.show();
    TSiteRec site;
    site.CityName = QStringLiteral("千代田区");
    site.Shindo = 1.5f;
    form.SetCurrentLocation(&site);
    EXPECT_EQ(form.LocationLabel->text(), QStringLiteral("千代田区(東京都２３区)"));
    EXPECT_EQ(form.Glyph1->toolTip(), QStringLiteral("千代田区の震度: 1.5"));
    EXPECT_TRUE(form.MinimizeButton->isVisible());
    CurrentLocation.IsSensor = false;
    // The sensor flag and the site are taken away together, so the two checks below hold for the
    // pair, not for either one alone.
    form.SetCurrentLocation(nullptr);
    EXPECT_TRUE(form.Glyph1->toolTip().isEmpty());
    EXPECT_FALSE(form.MinimizeButton->isVisible());
    CurrentLocation = saved;
}

TEST_F(JmaPages, DetailsOfTheLargestDocument)
{
    TAVRIO_REQUIRE_SHARED_DATA();
    m_server.SetBody(std::string("/bosai/quake/data/") + kLargest,
        test::ReadFile(test::JmaSampleDir() + u'/' + QString::fromLatin1(kLargest)));
    TMapLayer layer;
    // The page asks this callback for its pictures. ShindoMapBitmap is a global that outlives the
    // form, so the map is drawn only when nothing has filled it yet.
    TJmaDetailsForm form([&layer](TReportType) {
        if (ShindoMapBitmap.isNull())
            layer.DrawShindoMap();
        return std::pair<QImage, QImage>(ShindoMapBitmap, QImage());
    });
    form.resize(320, 560);
    form.show();
    int shown = 0;
    // Connected before SetDetails so that no signal is missed; the count must then be exactly 1.
    QObject::connect(&form, &TJmaDetailsForm::detailsShown, [&shown] { ++shown; });
    TJmaRec rec = LargestRecord();
    ASSERT_TRUE(form.SetDetails(&rec));
    ASSERT_TRUE(test::PumpUntil([&] { return !form.Busy(); }));
    ASSERT_EQ(shown, 1);
    EXPECT_EQ(form.Label3->text(), QStringLiteral("震源・震度情報"));
    EXPECT_EQ(form.StringGrid1->item(0, 0)->text(), QStringLiteral("発生日時"));
    EXPECT_EQ(form.StringGrid1->item(3, 1)->text(), QStringLiteral("M7.1   最大 7"));
    EXPECT_FALSE(form.TrainingLabel->isVisible());
    EXPECT_EQ(form.Pages->currentWidget(), form.TreeView1);
    EXPECT_EQ(form.TreeView1->topLevelItemCount(), 26);
    int stations = 0;
    // The tree is four levels deep: prefecture, area, municipality, station. Only the last level
    // is counted, by adding up the children of each third-level item.
    for (int p = 0; p < form.TreeView1->topLevelItemCount(); ++p) {
        QTreeWidgetItem *pref = form.TreeView1->topLevelItem(p);
        EXPECT_TRUE(pref->isExpanded());
        for (int a = 0; a < pref->childCount(); ++a)
            for (int c = 0; c < pref->child(a)->childCount(); ++c)
                stations += pref->child(a)->child(c)->childCount();
    }
    EXPECT_EQ(stations, 1248);
    // The first area carries the same number as the record's EpicenterCode.
    EXPECT_EQ(form.TreeView1->topLevelItem(0)->child(0)->data(0, Qt::UserRole).toInt(), 741);
    EXPECT_FALSE(form.Image1->Bitmap().isNull());
    EXPECT_TRUE(form.Image1->Overlay().Visible);
    EXPECT_EQ(form.Image1->Overlay().Place, QStringLiteral("熊本県熊本地方"));
    EXPECT_TRUE(form.Label5->text().startsWith(QStringLiteral("津波警報等")));
}

TEST_F(JmaPages, OthersShowTheirTextAndTheNoImagePicture)
{
    m_server.SetBody("/bosai/quake/data/nankai.json",
        R"({"Head":{"Headline":{"Text":"見出し"}},"Body":{"EarthquakeInfo":{"InfoKind":"種別","Text":"本文","Appendix":"付記"}}})");
    // Both pictures are null, so the bitmap found below, white in its corner, has to come from the
    // page itself.
    TJmaDetailsForm form([](TReportType) { return std::pair<QImage, QImage>(); });
    form.resize(320, 560);
    TJmaRec rec;
    rec.ReportType = rtOthers;
    rec.IsTraining = true;
    rec.Title = QStringLiteral("南海トラフ地震関連解説情報");
    rec.Json = QStringLiteral("nankai.json");
    rec.ReportTime = EncodeDateTime(2025, 1, 10, 17, 0);
    // The page writes the comments into the caller's record, so rec has to outlive the wait for
    // Busy() to end.
    ASSERT_TRUE(form.SetDetails(&rec));
    ASSERT_TRUE(test::PumpUntil([&] { return !form.Busy(); }));
    EXPECT_EQ(form.StringGrid1->item(0, 1)->text(), QStringLiteral("2025/01/10 17:00"));
    // Headline, text and appendix are joined with a blank line between them; InfoKind is left out.
    EXPECT_EQ(form.Memo1->toPlainText(), QStringLiteral("見出し\n\n本文\n\n付記"));
    EXPECT_EQ(form.Pages->currentWidget(), form.Memo1);
    // This form is never shown, so isVisible() would be false either way. isHidden() looks at the
    // label's own flag and works without a window.
    EXPECT_FALSE(form.TrainingLabel->isHidden());
    ASSERT_FALSE(form.Image1->Bitmap().isNull());
    EXPECT_EQ(form.Image1->Bitmap().pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_FALSE(form.Image1->Overlay().Visible);
    EXPECT_EQ(rec.Comments[1], QStringLiteral("本文")) << "the list's record gets the comments";
}

// In the main window: the list fills the home page's sub-panel, a report opens the
// details page, and its back button returns home.
TEST_F(JmaPages, HostedInTheMainWindow)
{
    TAVRIO_REQUIRE_SHARED_DATA();
    // The ini text contains the server's port, so it can be put together only once the server
    // runs, and it is in place before the window is built.
    const test::TScopedAppFolder folder(test::LoopbackIni(
        QStringLiteral("[JmaEqInfo]\nAutoUpdate=false\nGetCount=2\n[Endpoints]\nJmaQuake=")
        + m_server.QuakeBase()));
    // Moves the clock back from the fixture's 5 January to the evening of the day the sample list
    // is from.
    SetManualClock(EncodeDateTime(2024, 1, 3, 19));
    m_server.SetBody("/bosai/quake/data/list.json",
        test::ReadFile(test::JmaSampleDir() + QStringLiteral("/list.2024-01-03.json")));
    m_server.SetBody(std::string("/bosai/quake/data/") + kLargest,
        test::ReadFile(test::JmaSampleDir() + u'/' + QString::fromLatin1(kLargest)));
    {
        // The window has a block of its own, so it is destroyed before AppClosing is reset and
        // before the program folder goes away.
        TMainForm window;
        const TJmaPages pages = window.JmaPages();
        ASSERT_NE(pages.List, nullptr);
        ASSERT_NE(pages.Details, nullptr);
        EXPECT_EQ(pages.List->parentWidget()->objectName(), QStringLiteral("SubPageJmaListBase"));
        window.show();
        // The sub-panel shows the list once the window has been shown, and the step after
        // the first paint fetches it without being asked. That step is a delayed action,
        // due strictly after the moment it was queued, so the test clock has to move.
        ASSERT_TRUE(test::PumpUntil([&] { return pages.List->isVisible(); }));
        ASSERT_TRUE(test::PumpUntil([&] {
            AdvanceManualClock(0.01);
            // An idle updater is not proof enough, because it is also idle before the fetch
            // starts; the report count shows that the list has arrived.
            return window.ShownStepDone() && !pages.List->Updater().JmaListBusy()
                && pages.List->Updater().Model().ReportCount() > 0;
        }));
        EXPECT_EQ(pages.List->Updater().Model().ReportCount(), 629);
        // The condition never holds, so this simply runs events for 300 ms and lets the window
        // finish painting before the grab. The false result is expected.
        test::PumpUntil([] { return false; }, 300);
        SavePicture(window.grab().toImage(), QStringLiteral("jma-list-subpanel.png"));

        TJmaRec rec = LargestRecord();
        ASSERT_TRUE(pages.Details->SetDetails(&rec));
        ASSERT_TRUE(test::PumpUntil([&] { return !pages.Details->Busy(); }));
        // The test does not switch pages itself; setting the details is what brings the main
        // window to this page.
        EXPECT_EQ(window.CurrentPage(), piJmaDetails);
        test::PumpUntil([] { return false; }, 300);
        SavePicture(window.grab().toImage(), QStringLiteral("jma-details-largest.png"));
        pages.Details->BackButton->click();
        EXPECT_EQ(window.CurrentPage(), piHome);
        window.close();
    }
    // AppClosing is a global and outlives the window, so it is put back for the tests that run
    // later in this process.
    AppClosing = false;
}

} // namespace
} // namespace tavrio
