// The basic settings page without its map: the quick settings and their pending state,
// the home grid, the lookups behind "情報取得" against a J-SHIS stand-in, Apply of the
// home whole or not at all, and the push tab's test message against a push stand-in.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include "common/endpoints.h"
#include "common/globals.h"
#include "common/push_sender.h"
#include "location/area_code_location.h"
#include "location/basic_options_form.h"
#include "location/edge_gate_view.h"
#include "local_servers.h"
#include "settings/last_applied_options.h"
#include "settings/options.h"
#include "test_support.h"

using namespace tavrio;

namespace {

// A J-SHIS stand-in that counts its requests; answers can be held back.
class JShisServer {
public:
    // The route is registered before Listen, so no request can arrive without a handler. The
    // handler runs on a thread of the HTTP server while the tests read from their own, hence the
    // atomic counters and the mutex around the position text.
    JShisServer()
    {
        m_http.Server().Get(R"(/map/api/sstrct/V3/meshinfo\.gml)",
            [this](const httplib::Request &req, httplib::Response &res) {
                // Counted before the hold, so a test can wait for Requests() == 1 and know that
                // the answer is still outstanding.
                ++m_requests;
                {
                    // The lock covers just the copy and is released before the sleep. Otherwise
                    // LastPosition() would block the test for the whole hold.
                    std::lock_guard lock(m_mutex);
                    m_lastPosition = req.get_param_value("position");
                }
                // Read anew for each request, so a test has to set the hold before the click that
                // starts the lookup.
                if (m_holdMs > 0)
                    m_http.Sleep(m_holdMs);
                // 1.87 differs from the default 1.44, so the amplification row tells whether this
                // answer was used.
                res.set_content("<jshis:ARV>1.87</jshis:ARV>", "application/xml");
            });
        m_http.Listen();
    }
    QString Url() const { return m_http.Url(QString()); }
    int Requests() const { return m_requests.load(); }
    std::string LastPosition()
    {
        std::lock_guard lock(m_mutex);
        return m_lastPosition;
    }
    std::atomic<int> m_holdMs{0};

private:
    std::atomic<int> m_requests{0};
    std::mutex m_mutex;
    std::string m_lastPosition;
    test::TLocalHttpServer m_http; // last: its handler uses the members above
};

class BasicOptionsFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The overrides are global to the process. They are kept here and put back in TearDown, or
        // later tests would send their lookups to a port that no longer answers.
        m_savedEndpoints = EndpointOverrides();
        SetEndpointOverrides({{QStringLiteral("JShis"), m_jshis.Url()}});
        // Drops section names noted by an earlier test, so that the next call returns just what
        // this test has applied.
        TakeAppliedSections();
        m_options = std::make_unique<TOptions>(m_folder.IniPath());
        m_form = std::make_unique<TBasicOptionsForm>(*m_options, nullptr);
        m_form->SetAreaCodeLocation(&m_areaCodes);
        m_form->BusyStart = [this] { ++m_busyStarts; };
        m_form->BusyEnd = [this] { ++m_busyEnds; };
        // The width matters: the grid test expects a column of 40 % of these 320 pixels.
        m_form->resize(320, 640);
        m_form->show();
    }
    void TearDown() override
    {
        // The form goes first because it was built on a reference to the options. Checking the
        // lock after this also covers what the form's destructor does to it.
        m_form.reset();
        EXPECT_FALSE(PageLocked.load()) << "the page left the window locked";
        // EXPECT does not stop the function, so the flag is cleared even after a failure and the
        // next test starts unlocked.
        PageLocked = false;
        m_options.reset();
        // Posts still under way are given time to end before the endpoints change back and the
        // fixture's servers are destroyed.
        test::PumpUntil([] { return PendingFcmPosts() == 0; });
        SetEndpointOverrides(m_savedEndpoints);
        TakeAppliedSections();
    }
    // Column 0 holds the captions and column 1 the values. Writing through the item counts as
    // typing, so this makes the page pending.
    void SetRow(TLocationRow row, const QString &text)
    {
        m_form->StringGrid2->item(row, 1)->setText(text);
    }
    // Reads through the form's own LocationRows, indexed by the same row numbers that SetRow uses.
    QString Row(TLocationRow row) const { return m_form->LocationRows()[row]; }
    // The settings as a fresh start would read them from the file.
    std::unique_ptr<TOptions> Reloaded() const
    {
        return std::make_unique<TOptions>(m_folder.IniPath());
    }

    test::TScopedAppFolder m_folder;
    JShisServer m_jshis;
    QMap<QString, QString> m_savedEndpoints;
    TAreaCodeLocation m_areaCodes;
    std::unique_ptr<TOptions> m_options;
    std::unique_ptr<TBasicOptionsForm> m_form;
    int m_busyStarts = 0;
    int m_busyEnds = 0;
};

TEST_F(BasicOptionsFormTest, LocationGridShowsTheDefaultsInTheirFormats)
{
    // Selecting the tab copies the options into the grid. Nothing is changed by that, so the page
    // must not be pending afterwards.
    m_form->MenuButtonsClick(TBasicOptionsForm::tabLocation);
    EXPECT_EQ(m_form->CurrentTab(), TBasicOptionsForm::tabLocation);
    const TLocationRowTexts expected = {QStringLiteral("35.6896"), QStringLiteral("139.6922"),
        QStringLiteral("東京都２３区"), QStringLiteral("350"), QStringLiteral("東京都"),
        QStringLiteral("新宿区"), QStringLiteral("1.44")};
    // Compares all seven rows at once, in the order of TLocationRow: four decimals for the
    // coordinates, two for the amplification, none for the area code.
    EXPECT_EQ(m_form->LocationRows(), expected);
    EXPECT_EQ(m_form->StringGrid2->item(0, 0)->text(), QStringLiteral("緯度"));
    EXPECT_EQ(m_form->StringGrid2->item(6, 0)->text(), QStringLiteral("地盤増幅率"));
    EXPECT_FALSE(m_form->Pending());
    // Each column is 40 % of the window's width.
    EXPECT_EQ(m_form->StringGrid2->columnWidth(1), 128);

    // Values far from the defaults keep their formats, with a point in any locale.
    QLocale::setDefault(QLocale(QLocale::German));
    // With the German default locale a locale-aware conversion would write "24,0500". The expected
    // texts also show the padding: 24.05 becomes "24.0500" and 0.5 becomes "0.50".
    m_options->Location().SetLatitude(24.05f);
    m_options->Location().SetLongitude(123.7654f);
    m_options->Location().SetAmpFactor(0.5f);
    // The grid does not follow the setters by itself; selecting the tab again reads the options
    // anew, here while the German locale is in force.
    m_form->MenuButtonsClick(TBasicOptionsForm::tabLocation);
    // The default locale is global to the process, so it is changed back as soon as the grid is
    // filled and before anything is compared.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(Row(lrLatitude), QStringLiteral("24.0500"));
    EXPECT_EQ(Row(lrLongitude), QStringLiteral("123.7654"));
    EXPECT_EQ(Row(lrAmpFactor), QStringLiteral("0.50"));
}

TEST_F(BasicOptionsFormTest, ReverseGeocodingReplyBecomesTheAddress)
{
    m_form->MenuButtonsClick(TBasicOptionsForm::tabLocation);
    struct Case {
        const char *reply, *address;
    } cases[] = {
        {"日本、〒160-0023 東京都新宿区西新宿", "東京都新宿区西新宿"},
        {"13104 西新宿二丁目", "東京都新宿区西新宿二丁目"},
        {"14321 宮山", "神奈川県高座郡寒川町宮山"},
        {"東京都新宿区", ""},
    };
    // The box gets an old address before each reply. That way the last case, a reply of a single
    // word with nothing left after it, proves that the box is emptied and not just left as it was.
    for (const Case &c : cases) {
        m_form->Edit1->setText(QStringLiteral("前の住所"));
        m_form->AddressReplied(QString::fromUtf8(c.reply));
        EXPECT_EQ(m_form->Edit1->text(), QString::fromUtf8(c.address)) << c.reply;
    }
    // An empty reply leaves the box alone.
    m_form->Edit1->setText(QStringLiteral("前の住所"));
    // An empty reply differs from a reply that leaves no address: "東京都新宿区" clears the box above,
    // while this one must keep the old text.
    m_form->AddressReplied(QString());
    EXPECT_EQ(m_form->Edit1->text(), QStringLiteral("前の住所"));
    EXPECT_FALSE(m_form->Pending());
}

TEST_F(BasicOptionsFormTest, InformationWithAnEmptyAddressDoesNothing)
{
    m_form->MenuButtonsClick(TBasicOptionsForm::tabLocation);
    const TLocationRowTexts before = m_form->LocationRows();
    m_form->Edit1->clear();
    m_form->SpeedButton17->click();
    // Lets queued work run, so a lookup that was merely postponed would show up in the checks
    // below.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_form->LocationRows(), before);
    EXPECT_FALSE(m_form->Pending());
    EXPECT_EQ(m_jshis.Requests(), 0);
}

TEST_F(BasicOptionsFormTest, InformationLooksUpAreaAndAmplification)
{
    m_form->MenuButtonsClick(TBasicOptionsForm::tabLocation);
    // Gives the lookup its position. The address box is filled separately, because the area comes
    // from the address and the amplification from the coordinates.
    m_form->PosChanged(QStringLiteral("38.2682"), QStringLiteral("140.8694"));
    EXPECT_FALSE(m_form->Pending()) << "a marker move alone changes nothing to apply";
    m_form->Edit1->setText(QStringLiteral("宮城県仙台市青葉区本町３丁目８−１"));
    m_form->SpeedButton17->click();
    // Area, prefecture and municipality at once, the page pending, the window busy.
    EXPECT_EQ(Row(lrAreaName), QStringLiteral("宮城県中部"));
    // Checked before any events are pumped, so the four area rows must have been filled inside the
    // click itself. The amplification arrives later through the event loop.
    EXPECT_EQ(Row(lrAreaCode), QStringLiteral("222"));
    EXPECT_EQ(Row(lrPrefecture), QStringLiteral("宮城県"));
    EXPECT_EQ(Row(lrCity), QStringLiteral("仙台市"));
    EXPECT_TRUE(m_form->Pending());
    EXPECT_TRUE(PageLocked.load());
    EXPECT_EQ(m_busyStarts, 1);
    // The lookup ends in the event loop, so the test has to pump events here; a plain wait would
    // never see the answer arrive.
    ASSERT_TRUE(test::PumpUntil([&] { return !m_form->AmpLookupBusy(); }));
    EXPECT_EQ(Row(lrAmpFactor), QStringLiteral("1.87"));
    // Longitude comes first. The digits are those of a float written with fifteen significant
    // digits: 38.2682 has no exact float and comes out as 38.2681999206543.
    EXPECT_EQ(m_jshis.LastPosition(), "140.869400024414,38.2681999206543");
    EXPECT_EQ(m_busyEnds, 1);

    // An address that matches nothing clears the area and still asks for the
    // amplification.
    m_form->Edit1->setText(QStringLiteral("Springfield"));
    m_form->SpeedButton17->click();
    // The rows still held the values of Sendai, so empty texts and code 0 show that a failed match
    // overwrites the earlier area.
    EXPECT_EQ(Row(lrAreaName), QString());
    EXPECT_EQ(Row(lrAreaCode), QStringLiteral("0"));
    EXPECT_EQ(Row(lrPrefecture), QString());
    EXPECT_EQ(Row(lrCity), QString());
    ASSERT_TRUE(test::PumpUntil([&] { return !m_form->AmpLookupBusy(); }));
    // The count went from 1 to 2, which proves that the amplification was requested although no
    // area was found.
    EXPECT_EQ(m_jshis.Requests(), 2);

    // Outside J-SHIS's area the amplification is 1, without a request.
    m_form->PosChanged(QStringLiteral("19.5"), QStringLiteral("139.0"));
    SetRow(lrAmpFactor, QStringLiteral("2.00"));
    m_form->SpeedButton17->click();
    ASSERT_TRUE(test::PumpUntil([&] { return !m_form->AmpLookupBusy(); }));
    // The lookup writes a bare "1". The form with two decimals appears when the grid is filled
    // from stored options, as after Apply.
    EXPECT_EQ(Row(lrAmpFactor), QStringLiteral("1"));
    EXPECT_EQ(m_jshis.Requests(), 2);
    // Cancels, because the lookups left the page pending and TearDown expects the window unlocked.
    m_form->SpeedButton12Click();
}

// The tab is cancelled while J-SHIS still answers: the late answer changes nothing, and
// the busy indicator ends with the lookup.
TEST_F(BasicOptionsFormTest, LateAmplificationAnswerIsIgnored)
{
    // Long enough for the cancel below to fall between the request and its answer.
    m_jshis.m_holdMs = 400;
    m_form->MenuButtonsClick(TBasicOptionsForm::tabLocation);
    m_form->Edit1->setText(QStringLiteral("東京都新宿区"));
    m_form->SpeedButton17->click();
    ASSERT_TRUE(test::PumpUntil([&] { return m_jshis.Requests() == 1; }));
    m_form->SpeedButton12Click(); // Cancel
    EXPECT_FALSE(m_form->Pending());
    // Already 1 while the answer is still held back, so it is the cancel that ends the busy
    // indicator and not the reply.
    EXPECT_EQ(m_busyEnds, 1);
    m_form->FreeBrowser(); // and the page is left
    const TLocationRowTexts after = m_form->LocationRows();
    // The condition is never true, so this pumps events for the full 800 ms, twice the hold. The
    // false result is expected and not checked.
    test::PumpUntil([] { return false; }, 800); // past the time the answer was due
    EXPECT_EQ(m_form->LocationRows(), after);
    // Still the default; 1.87 here would mean that the late answer had been written into the grid.
    EXPECT_EQ(Row(lrAmpFactor), QStringLiteral("1.44"));
    EXPECT_EQ(m_busyStarts, 1);
    // Still 1, so the answer did not end the busy indicator a second time. Starts and ends have to
    // stay paired.
    EXPECT_EQ(m_busyEnds, 1);
}

TEST_F(BasicOptionsFormTest, BadLatitudeIsReportedAndTheAreaStillFilled)
{
    m_form->MenuButtonsClick(TBasicOptionsForm::tabLocation);
    // A text that is not a number. The area depends on the address alone and is therefore still
    // found, while the amplification needs the position and has to be given up.
    SetRow(lrLatitude, QStringLiteral("north"));
    m_form->Edit1->setText(QStringLiteral("北海道札幌市中央区"));
    m_form->SpeedButton17->click();
    EXPECT_EQ(Row(lrAreaCode), QStringLiteral("101"));
    EXPECT_EQ(Row(lrAmpFactor), QStringLiteral("1.44"));
    EXPECT_EQ(m_jshis.Requests(), 0);
    ASSERT_TRUE(m_form->Message());
    EXPECT_TRUE(m_form->Message()->text().contains(QStringLiteral("north")));
    EXPECT_TRUE(
        test::ErrorLogText().contains(QStringLiteral("TBasicOptionsForm.SpeedButton17Click")));
    m_form->SpeedButton12Click();
}

// The map's web view is a plugin; where it cannot be loaded the map stays closed with a
// message saying why, and the button can be pressed again.
TEST_F(BasicOptionsFormTest, MapWithoutItsPluginSaysSoAndCanBeTriedAgain)
{
    // An empty folder in place of the build folder, so the plugin cannot be found there.
    QTemporaryDir empty;
    TEdgeGateView::SetPluginFolder(empty.path());
    m_form->MenuButtonsClick(TBasicOptionsForm::tabLocation);
    m_form->Button1->click();
    // The plugin folder is a static setting shared by all views. It is put back right after the
    // click, since an ASSERT below may leave the function early.
    TEdgeGateView::SetPluginFolder(QStringLiteral(TAVRIO_BINARY_DIR));
    EXPECT_EQ(m_form->WebBrowser(), nullptr);
    // The button must be usable again after the failure, or the user could not retry.
    EXPECT_TRUE(m_form->Button1->isEnabled());
    ASSERT_TRUE(m_form->Message());
    EXPECT_TRUE(m_form->Message()->text().contains(QStringLiteral("tavrio-mapview.so not found")))
        << m_form->Message()->text().toStdString();
    EXPECT_TRUE(test::ErrorLogText().contains(
        QStringLiteral("TBasicOptionsForm.Button1Click(WebBrowser init)")));
    // The rest of the tab goes on without the map.
    EXPECT_EQ(Row(lrLatitude), QStringLiteral("35.6896"));
    m_form->SpeedButton12Click();
}

// Apply reads all seven rows first: with any row wrong nothing is stored and the message
// names every wrong row; with all right the home is stored, saved and noted as applied.
TEST_F(BasicOptionsFormTest, ApplyStoresTheHomeWholeOrNotAtAll)
{
    m_form->MenuButtonsClick(TBasicOptionsForm::tabLocation);
    // The bytes of the file are kept to show later that a refused Apply has not written to it.
    const QByteArray iniBefore = test::ReadFile(m_folder.IniPath());
    SetRow(lrLatitude, QStringLiteral("38.2682"));
    SetRow(lrLongitude, QStringLiteral("140.8694"));
    SetRow(lrAreaName, QStringLiteral("宮城県中部"));
    // Two rows are wrong on purpose: "22x" has a letter after its digits, and "1,5" further down
    // uses a comma where a point is required. The other five are valid.
    SetRow(lrAreaCode, QStringLiteral("22x"));
    SetRow(lrPrefecture, QStringLiteral("宮城県"));
    SetRow(lrCity, QStringLiteral("仙台市"));
    SetRow(lrAmpFactor, QStringLiteral("1,5"));
    EXPECT_TRUE(m_form->Pending()) << "typing into the grid is a change";
    m_form->SpeedButton13->click();
    ASSERT_TRUE(m_form->Message());
    const QString message = m_form->Message()->text();
    EXPECT_TRUE(message.contains(QStringLiteral("エリアコード"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("地盤増幅率"))) << message.toStdString();
    // The latitude is valid, and the message must name just the rows that have to be corrected.
    EXPECT_FALSE(message.contains(QStringLiteral("緯度"))) << message.toStdString();
    EXPECT_TRUE(m_form->Pending());
    // The valid rows must not have reached the options either. Storing them one by one would have
    // left a home with a new latitude and an old area.
    EXPECT_FLOAT_EQ(m_options->Location().Latitude(), 35.6896f);
    EXPECT_EQ(m_options->Location().AreaName(), QStringLiteral("東京都２３区"));
    EXPECT_EQ(test::ReadFile(m_folder.IniPath()), iniBefore);
    // No section may be noted as applied when nothing was stored.
    EXPECT_TRUE(TakeAppliedSections().isEmpty());

    // A latitude outside the setting's range is refused as well.
    SetRow(lrAreaCode, QStringLiteral("222"));
    SetRow(lrAmpFactor, QStringLiteral("1.5"));
    // Reads as a number, unlike the earlier errors, so this refusal comes from the range check and
    // not from parsing.
    SetRow(lrLatitude, QStringLiteral("55.0"));
    m_form->SpeedButton13->click();
    ASSERT_TRUE(m_form->Message());
    EXPECT_TRUE(m_form->Message()->text().contains(QStringLiteral("緯度")));
    EXPECT_FLOAT_EQ(m_options->Location().Latitude(), 35.6896f);

    // Spaces around a number are accepted. All seven rows are valid now, so this Apply goes
    // through.
    SetRow(lrLatitude, QStringLiteral(" 38.2682 "));
    m_form->SpeedButton13->click();
    EXPECT_FALSE(m_form->Pending());
    EXPECT_FALSE(PageLocked.load());
    EXPECT_EQ(TakeAppliedSections(), QStringList{QStringLiteral("UserLocation")});
    // A second options object reads the file again, so the values below were really written and do
    // not just sit in m_options.
    const auto reloaded = Reloaded();
    EXPECT_FLOAT_EQ(reloaded->Location().Latitude(), 38.2682f);
    EXPECT_FLOAT_EQ(reloaded->Location().Longitude(), 140.8694f);
    EXPECT_EQ(reloaded->Location().AreaName(), QStringLiteral("宮城県中部"));
    EXPECT_EQ(reloaded->Location().AreaCode(), 222);
    EXPECT_EQ(reloaded->Location().Prefecture(), QStringLiteral("宮城県"));
    EXPECT_EQ(reloaded->Location().City(), QStringLiteral("仙台市"));
    EXPECT_FLOAT_EQ(reloaded->Location().AmpFactor(), 1.5f);
    // The grid shows the stored values in their formats.
    EXPECT_EQ(Row(lrLatitude), QStringLiteral("38.2682"));
    // The row held "1.5" when Apply was pressed; "1.50" shows that the grid was filled again from
    // the stored value.
    EXPECT_EQ(Row(lrAmpFactor), QStringLiteral("1.50"));
}

TEST_F(BasicOptionsFormTest, LocationDefaultAndCancel)
{
    // Values other than the defaults, so that Default and Cancel lead to different rows: 35.6896
    // and 350 after the one, 43.0000 after the other.
    m_options->Location().SetLatitude(43.0f);
    m_options->Location().SetAreaCode(101);
    m_form->MenuButtonsClick(TBasicOptionsForm::tabLocation);
    EXPECT_EQ(Row(lrLatitude), QStringLiteral("43.0000"));
    // Default writes into the grid but not into the options. That is why Cancel can still bring
    // 43.0000 back further down.
    m_form->SpeedButton11->click(); // Default
    EXPECT_EQ(Row(lrLatitude), QStringLiteral("35.6896"));
    EXPECT_EQ(Row(lrAreaCode), QStringLiteral("350"));
    EXPECT_TRUE(m_form->Pending());
    // The buttons show the pending state by their images: blue while there is something to apply,
    // gray once there is not.
    EXPECT_EQ(
        m_form->SpeedButton13->property("imageName").toString(), QStringLiteral("Check_Blue_18"));
    m_form->SpeedButton12->click(); // Cancel
    EXPECT_EQ(Row(lrLatitude), QStringLiteral("43.0000"));
    EXPECT_FALSE(m_form->Pending());
    EXPECT_EQ(
        m_form->SpeedButton12->property("imageName").toString(), QStringLiteral("Cancel_Gray_18"));
}

TEST_F(BasicOptionsFormTest, QuickSettingsChangeLocksThePageUntilApplyOrCancel)
{
    // Set before the tab is opened, and different from the defaults 2 and 180, so the controls
    // show whether they were filled from the options.
    m_options->KyoshinBasic().SetSpotSize(0);
    m_options->JmaEqInfo().SetInterval(120);
    m_form->MenuButtonsClick(TBasicOptionsForm::tabQuick);
    EXPECT_EQ(m_form->ComboBox1->currentIndex(), 0);
    EXPECT_EQ(m_form->ComboBox3->currentIndex(), 1);
    EXPECT_FALSE(m_form->ComboBox3->isEnabled());
    EXPECT_EQ(m_form->SpinBox1->value(), 120);
    // The box's caption follows its state: "いいえ" when off, "はい" when on, as CheckBox2 shows
    // further down.
    EXPECT_EQ(m_form->CheckBox1->text(), QStringLiteral("いいえ"));
    EXPECT_FALSE(m_form->Pending());

    // One changed control is enough to make the page pending, which locks the window and disables
    // Layout5 until Apply or Cancel.
    m_form->ComboBox1->setCurrentIndex(1);
    EXPECT_TRUE(m_form->Pending());
    EXPECT_TRUE(PageLocked.load());
    EXPECT_FALSE(m_form->Layout5->isEnabled());
    // The tabs stay where they are while pending.
    m_form->MenuButtonsClick(TBasicOptionsForm::tabLocation);
    EXPECT_EQ(m_form->CurrentTab(), TBasicOptionsForm::tabQuick);
    // The refused switch must also leave the button of the current tab checked, or the buttons and
    // the page shown would disagree.
    EXPECT_TRUE(m_form->SpeedButton1->isChecked());

    m_form->SpeedButton12->click(); // Cancel
    // Cancel reads the options again, which still hold 0 because the change never went further
    // than the control.
    EXPECT_EQ(m_form->ComboBox1->currentIndex(), 0);
    EXPECT_FALSE(m_form->Pending());
    EXPECT_FALSE(PageLocked.load());
    EXPECT_TRUE(m_form->Layout5->isEnabled());

    // Default shows the defaults ("大" for the spots) and waits for Apply.
    m_form->SpeedButton11->click();
    EXPECT_EQ(m_form->ComboBox1->currentText(), QStringLiteral("大"));
    EXPECT_EQ(m_form->SpinBox1->value(), 180);
    EXPECT_TRUE(m_form->Pending());
    // The controls show the default, yet the option keeps 0 until Apply.
    EXPECT_EQ(m_options->KyoshinBasic().SpotSize(), 0);
    m_form->CheckBox2->setChecked(true);
    EXPECT_EQ(m_form->CheckBox2->text(), QStringLiteral("はい"));
    m_form->SpeedButton13->click(); // Apply
    EXPECT_FALSE(m_form->Pending());
    const QStringList applied = TakeAppliedSections();
    // Apply on this tab notes three sections, in this order. The spot size belongs to the first
    // and the interval to the last.
    EXPECT_EQ(applied,
        (QStringList{
            QStringLiteral("KyoshinBasic"), QStringLiteral("EEW"), QStringLiteral("JmaEqInfo")}));
    const auto reloaded = Reloaded();
    EXPECT_EQ(reloaded->KyoshinBasic().SpotSize(), 2);
    EXPECT_EQ(reloaded->JmaEqInfo().Interval(), 180);
    EXPECT_TRUE(reloaded->EEW().SWaveFill());
    EXPECT_TRUE(reloaded->EEW().SWaveFillFocusOnOuter());
    EXPECT_FALSE(reloaded->EEW().PWaveFill());
}

TEST_F(BasicOptionsFormTest, ApplyAndCancelDoNothingWithoutChanges)
{
    const QByteArray iniBefore = test::ReadFile(m_folder.IniPath());
    // Both buttons are pressed on both tabs with nothing pending. The file must keep its bytes,
    // and no section may be noted.
    for (int tab : {TBasicOptionsForm::tabQuick, TBasicOptionsForm::tabLocation}) {
        m_form->MenuButtonsClick(tab);
        m_form->SpeedButton13->click();
        m_form->SpeedButton12->click();
    }
    EXPECT_TRUE(TakeAppliedSections().isEmpty());
    EXPECT_EQ(test::ReadFile(m_folder.IniPath()), iniBefore);
    // The loop ends on the location tab, where Layout4 is shown; the push tab opened next hides
    // it.
    EXPECT_FALSE(m_form->Layout4->isHidden());
    m_form->MenuButtonsClick(TBasicOptionsForm::tabPush);
    EXPECT_TRUE(m_form->Layout4->isHidden());
}

class PushTabTest : public BasicOptionsFormTest {
protected:
    // The settings are written before the tab is selected, because the memo takes its token from
    // the options at that moment.
    void SetUp() override
    {
        BasicOptionsFormTest::SetUp();
        TOptionsNotification &n = m_options->Notification();
        n.SetSendUrl(m_push.Url());
        n.SetServerKey(QStringLiteral("TEST-SERVER-KEY"));
        n.SetToDeviceToken(QStringLiteral("token-in-settings"));
        n.SetToTopic(true);
        n.SetTitle(QStringLiteral("緊急地震速報 %time%"));
        // "%Depth%" stands here twice so that the test can show what happens to a repeated
        // placeholder: the first becomes "10km" and the second stays as text.
        n.SetBody(QStringLiteral("M%Magnitude% %Epicenter% %Depth% %Depth%"));
        m_form->MenuButtonsClick(TBasicOptionsForm::tabPush);
    }
    // Parses the body of the request with this index as JSON. The index must be below
    // RequestCount(), so the tests wait for the answer first.
    QJsonObject Sent(int i) const
    {
        return QJsonDocument::fromJson(QByteArray::fromStdString(m_push.Requests()[i].Body))
            .object();
    }
    // Answers with this status and body, which then appear in the history as "---- 200 ----"
    // followed by the JSON text.
    test::TPushServer m_push{200, "{\"message_id\":42}"};
};

TEST_F(PushTabTest, TestMessageGoesToTheChosenTargetAndItsAnswerIntoTheHistory)
{
    // A fixed clock gives %time% a text that can be compared; the single digits of this moment
    // also show the zero padding.
    UseManualClock(EncodeDateTime(2024, 3, 5, 7, 8, 9, 0));
    EXPECT_TRUE(m_form->RadioButton1->isChecked());
    EXPECT_EQ(m_form->Memo4->toPlainText(), QStringLiteral("token-in-settings"));
    // All devices: the topic, although the memo holds a token.
    m_form->Button2->click();
    // An answer takes three blocks in the history: the status line, the body, and an empty one
    // after the last line break. One answer therefore gives 3 blocks and two give 6.
    ASSERT_TRUE(test::PumpUntil([&] { return m_form->Memo2->blockCount() >= 3; }));
    ASSERT_EQ(m_push.RequestCount(), 1);
    QJsonObject sent = Sent(0);
    EXPECT_EQ(sent.value(QStringLiteral("condition")).toString(),
        QStringLiteral("'TavrioEEW' in topics"));
    // A message names either a topic condition or one device. Both together would leave its target
    // unclear, so each half of the test checks that the other key is absent.
    EXPECT_FALSE(sent.contains(QStringLiteral("to")));
    const QJsonObject note = sent.value(QStringLiteral("notification")).toObject();
    EXPECT_EQ(note.value(QStringLiteral("title")).toString(),
        QStringLiteral("緊急地震速報 2024-03-05 07:08:09"));
    EXPECT_EQ(note.value(QStringLiteral("body")).toString(),
        QStringLiteral("M5.6 千葉県北西部 10km %Depth%"));
    EXPECT_EQ(m_push.Requests()[0].Authorization, "key=TEST-SERVER-KEY");
    EXPECT_EQ(m_form->Memo2->toPlainText(), QStringLiteral("---- 200 ----\n{\"message_id\":42}\n"));

    // One device: the memo's token.
    m_form->RadioButton2->setChecked(true);
    m_form->Memo4->setPlainText(QStringLiteral("device-token-7"));
    m_form->Button2->click();
    ASSERT_TRUE(test::PumpUntil([&] { return m_form->Memo2->blockCount() >= 6; }));
    sent = Sent(1);
    EXPECT_EQ(sent.value(QStringLiteral("to")).toString(), QStringLiteral("device-token-7"));
    EXPECT_FALSE(sent.contains(QStringLiteral("condition")));
    UseSystemClock();
}

TEST_F(PushTabTest, WithoutServerKeyNothingIsSentAndTheHistorySaysWhy)
{
    m_options->Notification().SetServerKey(QString());
    m_form->Button2->click();
    // Gives a postponed post the chance to start, so that the zero below means that none was made.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_push.RequestCount(), 0);
    EXPECT_TRUE(m_form->Memo2->toPlainText().contains(QStringLiteral("ServerKey")));
}

// The test message goes through the chosen service; the history shows the service's
// answer, or its status and error text, or why nothing was sent.
TEST_F(PushTabTest, TestMessageThroughTheChosenServiceShowsEveryOutcome)
{
    struct Answer {
        int status;
        std::string body;
    };
    // Guards the answer and the recorded headers, which the server's thread and the test both use.
    // They are declared before the server, so they outlive the handler that refers to them.
    std::mutex mutex;
    Answer answer{200, R"({"id":"n1"})"};
    std::vector<httplib::Headers> posts;
    test::TLocalHttpServer ntfy;
    ntfy.Server().Post("/eew", [&](const httplib::Request &req, httplib::Response &res) {
        std::lock_guard lock(mutex);
        posts.push_back(req.headers);
        res.status = answer.status;
        res.set_content(answer.body, "application/json");
    });
    ntfy.Listen();
    TOptionsNotification &n = m_options->Notification();
    // Service 1 sends to the ntfy address. The legacy settings from SetUp stay in place, which
    // lets the test show that they are not used.
    n.SetPushService(1);
    n.SetNtfyUrl(ntfy.Url(QStringLiteral("/eew")));
    n.SetNtfyToken(QStringLiteral("tk_SECRET_NTFY"));

    m_form->Button2->click();
    ASSERT_TRUE(test::PumpUntil([&] { return m_form->Memo2->blockCount() >= 3; }));
    EXPECT_EQ(m_form->Memo2->toPlainText(), QStringLiteral("---- 200 ----\n{\"id\":\"n1\"}\n"));
    {
        // The braces release the lock before the next click; held any longer, it would block the
        // handler and no answer would come.
        std::lock_guard lock(mutex);
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].find("Priority")->second, "3");
        EXPECT_EQ(posts[0].find("Tags")->second, "test");
        EXPECT_EQ(posts[0].find("Authorization")->second, "Bearer tk_SECRET_NTFY");
        answer = {401, R"({"code":40101,"http":401,"error":"unauthorized"})"};
    }
    EXPECT_EQ(m_push.RequestCount(), 0) << "the legacy service is not chosen";

    // Empties the history first. With the three blocks of the previous answer still there, the
    // wait below would end at once.
    m_form->Memo2->clear();
    m_form->Button2->click();
    ASSERT_TRUE(test::PumpUntil([&] { return m_form->Memo2->blockCount() >= 3; }));
    // For an error status the history shows the "error" field of the JSON body after the service's
    // name, not the whole body.
    EXPECT_EQ(m_form->Memo2->toPlainText(), QStringLiteral("---- 401 ----\nntfy: unauthorized\n"));

    // Nobody listening: no status, the reason instead.
    ntfy.Stop();
    m_form->Memo2->clear();
    m_form->Button2->click();
    ASSERT_TRUE(test::PumpUntil([&] { return m_form->Memo2->blockCount() >= 3; }));
    // Just the start is compared, since the rest is the reason for the failed connection and may
    // differ between systems.
    EXPECT_TRUE(
        m_form->Memo2->toPlainText().startsWith(QStringLiteral("---- 送信失敗 ----\nntfy: ")))
        << m_form->Memo2->toPlainText().toStdString();

    // The chosen service's setting missing: nothing sent, the history names it.
    n.SetPushService(2);
    // Service 2 needs the webhook address, so an empty one must stop the message before any post
    // is started.
    n.SetWebhookUrl(QString());
    m_form->Memo2->clear();
    m_form->Button2->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(PendingPushPosts(), 0);
    EXPECT_TRUE(m_form->Memo2->toPlainText().contains(QStringLiteral("WebhookUrl")));

    // The log carries the status and the error text, but the access token must not appear in it.
    const QString errors = m_folder.LogText(QStringLiteral("TavrioError.log"));
    EXPECT_TRUE(errors.contains(QStringLiteral("ntfy: HTTP 401: unauthorized")));
    EXPECT_FALSE(errors.contains(QStringLiteral("tk_SECRET_NTFY")));
}

TEST_F(PushTabTest, SwitchAndTokenAreSavedAtOnce)
{
    EXPECT_FALSE(m_form->Switch3->isChecked());
    m_form->Switch3->click();
    // The blanks and line breaks around the token are removed before it is stored; the reloaded
    // settings hold just "new-token".
    m_form->Memo4->setPlainText(QStringLiteral("  \n new-token \n"));
    m_form->Button3->click();
    // These two controls are saved directly and do not go through Apply, so the page never becomes
    // pending.
    EXPECT_FALSE(m_form->Pending());
    EXPECT_EQ(TakeAppliedSections(), QStringList{QStringLiteral("Notification")});
    const auto reloaded = Reloaded();
    EXPECT_TRUE(reloaded->Notification().SendEnabled());
    EXPECT_EQ(reloaded->Notification().ToDeviceToken(), QStringLiteral("new-token"));
    // The test target is not a setting.
    m_form->RadioButton2->setChecked(true);
    // The radio button now points at one device, yet the file still says topic: the choice affects
    // test messages alone.
    EXPECT_TRUE(Reloaded()->Notification().ToTopic());
}

} // namespace
