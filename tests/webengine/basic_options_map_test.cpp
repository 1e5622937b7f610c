// The basic settings page's location tab with its real map: the shipped page in a web
// view, tiles and geocoders on a local server. The map is centred on the grid's point
// when it loads, marker moves come back into the grid, "住所取得" fills the address box,
// the search finds a typed address, and leaving the tab releases the map.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "common/endpoints.h"
#include "location/basic_options_form.h"
#include "location/edge_gate_view.h"
#include "map_test_server.h"
#include "settings/options.h"
#include "test_support.h"

namespace tavrio {
namespace {

class BasicOptionsMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_server.UseAsEndpoints();
        m_options = std::make_unique<TOptions>(m_folder.IniPath());
        m_options->Location().SetLatitude(38.2682f);
        m_options->Location().SetLongitude(140.8694f);
        m_form = std::make_unique<TBasicOptionsForm>(*m_options, nullptr);
        m_form->resize(320, 640);
        m_form->show();
        m_form->MenuButtonsClick(TBasicOptionsForm::tabLocation);
    }
    void TearDown() override
    {
        m_form.reset();
        m_options.reset();
        SetEndpointOverrides({});
    }

    QString Row(TLocationRow row) const { return m_form->LocationRows()[row]; }

    // Opens the map and waits until it has been centred on the grid's point: the page
    // reports the marker there.
    void OpenMap()
    {
        m_form->Button1->click();
        ASSERT_TRUE(m_form->WebBrowser());
        EXPECT_FALSE(m_form->Button1->isEnabled());
        ASSERT_TRUE(test::PumpUntil([&] { return m_form->WebBrowser()->Loaded(); }))
            << "the map page did not load";
    }

    test::TScopedAppFolder m_folder;
    test::TMapTestServer m_server;
    std::unique_ptr<TOptions> m_options;
    std::unique_ptr<TBasicOptionsForm> m_form;
};

TEST_F(BasicOptionsMapTest, MapDrivesTheGridAndTheAddressBox)
{
    OpenMap();
    // The map loaded and was sent to the grid's point; the page reports it back.
    ASSERT_TRUE(test::PumpUntil([&] { return Row(lrLatitude) == QStringLiteral("38.268200"); }))
        << Row(lrLatitude).toStdString();
    EXPECT_EQ(Row(lrLongitude), QStringLiteral("140.869400"));
    EXPECT_FALSE(m_form->Pending());

    // "住所取得": the marker's address from the reverse geocoder, through the code table.
    m_server.SetReverseAnswer("4101", "本町三丁目");
    m_form->SpeedButton16->click();
    ASSERT_TRUE(test::PumpUntil([&] { return !m_form->Edit1->text().isEmpty(); }));
    EXPECT_EQ(m_form->Edit1->text(), QStringLiteral("宮城県仙台市青葉区本町三丁目"));
    EXPECT_EQ(m_server.ReverseQueries().back(), "38.268200,140.869400");

    // The search box: the marker goes to the place found, and so does the grid.
    m_server.SetSearchAnswer(43.0621, 141.3544, "北海道札幌市中央区北一条西二丁目");
    m_form->Edit1->setText(QStringLiteral("札幌市役所 \"本庁舎\""));
    m_form->SearchEditButton1->trigger();
    ASSERT_TRUE(test::PumpUntil([&] { return Row(lrLatitude) == QStringLiteral("43.062100"); }));
    EXPECT_EQ(Row(lrLongitude), QStringLiteral("141.354400"));
    EXPECT_EQ(QString::fromStdString(m_server.SearchQueries().back()),
        QStringLiteral("札幌市役所 \"本庁舎\""));
}

TEST_F(BasicOptionsMapTest, LeavingTheTabReleasesTheMapAndItOpensAgain)
{
    OpenMap();
    ASSERT_TRUE(test::PumpUntil([&] { return Row(lrLatitude) == QStringLiteral("38.268200"); }));
    m_form->MenuButtonsClick(TBasicOptionsForm::tabQuick);
    EXPECT_EQ(m_form->WebBrowser(), nullptr);
    EXPECT_TRUE(m_form->Button1->isEnabled());

    // Back on the tab, the grid is the settings' again and the new map centres on it.
    m_form->MenuButtonsClick(TBasicOptionsForm::tabLocation);
    EXPECT_EQ(Row(lrLatitude), QStringLiteral("38.2682"));
    const auto queries = m_server.ReverseQueries().size();
    OpenMap();
    ASSERT_TRUE(test::PumpUntil([&] { return Row(lrLatitude) == QStringLiteral("38.268200"); }));
    m_form->SpeedButton16->click();
    ASSERT_TRUE(test::PumpUntil([&] { return m_server.ReverseQueries().size() > queries; }));
    EXPECT_EQ(m_server.ReverseQueries().back(), "38.268200,140.869400");

    // The window leaves the page: the map goes with it.
    m_form->FreeBrowser();
    EXPECT_EQ(m_form->WebBrowser(), nullptr);
}

} // namespace
} // namespace tavrio
