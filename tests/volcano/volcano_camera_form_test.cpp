// The camera browser page against the volcano site stand-in: the list, a camera's
// details with its bad pictures, stepping and playback, saving, the information link,
// the GIF panel, and leaving or switching cameras while pictures are still coming. With
// TAVRIO_VOLCANO_PICTURES set to a folder, pictures of the page are saved there.

#include <gtest/gtest.h>

#include <cmath>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include "common/globals.h"
#include "gif_test_pictures.h"
#include "settings/options.h"
#include "test_support.h"
#include "volcano/volcano_camera_form.h"
#include "volcano/volcano_gif_panel_widget.h"
#include "volcano/volcano_strip_widget.h"
#include "volcano_fixtures.h"

namespace tavrio {
namespace {

using namespace volserver;
using test::ServedCamera;

// Does nothing unless the environment variable names a folder, so ordinary runs leave no pictures
// behind. The folder is created when it is not there yet.
void SavePicture(QWidget &widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("TAVRIO_VOLCANO_PICTURES");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    widget.grab().save(folder + u'/' + name);
}

// The mean difference of the colour channels of two pictures of one size; 256 when the
// sizes differ.
double MeanChannelDifference(const QImage &a, const QImage &b)
{
    // Two null pictures have equal sizes, so they are caught here before the division by their
    // area.
    if (a.size() != b.size() || a.isNull())
        return 256;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q))
                + std::abs(qBlue(p) - qBlue(q));
        }
    // There are three channels per pixel: pictures that differ by 6 in red alone, everywhere, give
    // 2.
    return sum / (3.0 * a.width() * a.height());
}

// The closing slash is needed, because the expected page address is this text with the page name
// put directly behind it.
const QString kHttpsInfo
    = QStringLiteral("https://www.data.jma.go.jp/vois/data/tokyo/STOCK/activity_info/");

// Three cameras are in region 0 and one each in regions 1 and 2. The first camera's kinds run from
// newest to oldest, so its last Normal is the picture the tests meet at 14:00:00. Camera 12001 has
// no pictures; the tests use it for the row that cannot be opened.
TVolcanoScenario BrowserScenario()
{
    TVolcanoScenario scenario;
    // Wide enough for the pictures to carry their time.
    scenario.PictureSize = QSize(200, 150);
    scenario.Cameras = {
        ServedCamera(11201, "十勝岳 望岳台", 0, TPageForm::Indexed,
            {TPictureKind::Normal, TPictureKind::Normal, TPictureKind::Small,
                TPictureKind::Portrait, TPictureKind::Undecodable, TPictureKind::Narrow,
                TPictureKind::Missing, TPictureKind::Normal}),
        ServedCamera(11801, "有珠山 洞爺湖温泉", 0, TPageForm::Push, 4),
        ServedCamera(12001, "北海道駒ヶ岳 鹿部", 0, TPageForm::Indexed, 0),
        ServedCamera(21301, "吾妻山 浄土平", 1, TPageForm::Indexed, 8),
        ServedCamera(31401, "富士山 萩原", 2, TPageForm::Push, 3),
    };
    return scenario;
}

// A shown page on its own settings, pointed at a fresh server.
class VolcanoPage : public ::testing::Test {
protected:
    // The order matters: the server comes first because its address goes into the settings file,
    // the options read that file, and the page is built on the options. Tests that change an
    // option do so after this call and before the click or page that uses it.
    void Start(TVolcanoScenario scenario, const QString &infoUrl = kHttpsInfo)
    {
        m_server = test::StartVolcanoServer(std::move(scenario));
        m_folder = std::make_unique<test::TScopedAppFolder>(
            test::LoopbackIni(test::VolCamIni(*m_server, infoUrl)));
        m_options = std::make_unique<TOptions>(m_folder->IniPath());
        m_form = std::make_unique<TVolcanoCameraForm>(*m_options, nullptr);
        // These hooks stand in for the program around the page. The first two record whether the
        // busy indicator should be running, and OpenUrl notes the address and reports success, so
        // no browser is started.
        m_form->AniIndicatorStart = [this] {
            ++m_busyStarts;
            m_busy = true;
        };
        m_form->AniIndicatorEnd = [this] { m_busy = false; };
        m_form->OpenUrl = [this](const QUrl &url) {
            m_opened.push_back(url);
            return true;
        };
        m_form->resize(320, 560);
        // The page has to be really shown: isVisible() of its buttons would otherwise be false,
        // and the playback test depends on hiding it later.
        m_form->show();
    }

    // Releases in the reverse order of Start, so the page goes before the options and the server
    // it works with. A test may already have destroyed the page, since resetting an empty pointer
    // does nothing.
    void TearDown() override
    {
        m_form.reset();
        m_options.reset();
        m_folder.reset();
        m_server.reset();
    }

    // ToListPage only starts the fetch, so the indicator has to be on at once and the arrival is
    // waited for. No events are handled between the end of the wait and the last check, so the
    // page must have ended the indicator by the time its fetcher is idle.
    void LoadList()
    {
        m_form->ToListPage();
        ASSERT_TRUE(m_busy);
        ASSERT_TRUE(test::PumpUntil([this] { return !m_form->Fetcher().Busy(); }));
        EXPECT_FALSE(m_busy);
    }

    // Gives the position among all cameras of the page, as OpenCamera takes it, and not the row in
    // the list, which holds one region only. The result is -1 for a number that is not there.
    int CameraIndex(int volNo) const
    {
        const auto &cams = m_form->Cameras();
        for (size_t i = 0; i < cams.size(); ++i)
            if (cams[i].VolNo == volNo)
                return static_cast<int>(i);
        return -1;
    }

    // Opening returns before the pictures are in, so this waits until the details are on show and
    // the indicator is off. The settling afterwards matters to tests that read widget sizes, such
    // as the best-fit zoom.
    void Open(int volNo)
    {
        ASSERT_TRUE(m_form->OpenCamera(CameraIndex(volNo)));
        ASSERT_TRUE(test::PumpUntil([this] { return m_form->DetailsShown() && !m_busy; }));
        Settle();
    }

    // Lets the layout catch up with the page that was just shown.
    static void Settle()
    {
        // The condition never holds, so the pump keeps handling events until its limit runs out.
        test::PumpUntil([] { return false; }, 50);
    }

    // Finds a label in a row's widget by its object name. A missing widget or label gives an empty
    // text, so the comparison in the test fails instead of the test crashing.
    QString RowText(int row, const char *child) const
    {
        QWidget *widget = m_form->ListView1->itemWidget(m_form->ListView1->item(row));
        auto *label = widget ? widget->findChild<QLabel *>(QString::fromLatin1(child)) : nullptr;
        return label ? label->text() : QString();
    }

    std::unique_ptr<TVolcanoServer> m_server;
    std::unique_ptr<test::TScopedAppFolder> m_folder;
    std::unique_ptr<TOptions> m_options;
    std::unique_ptr<TVolcanoCameraForm> m_form;
    // Counts starts over the whole test. Comparing it before and after a call shows whether that
    // call began a new fetch, which m_busy alone could not tell once the fetch had ended.
    int m_busyStarts = 0;
    bool m_busy = false;
    std::vector<QUrl> m_opened;
};

TEST_F(VolcanoPage, ListShowsARegionAtATime)
{
    Start(BrowserScenario());
    LoadList();
    EXPECT_TRUE(m_form->OnListPage());
    EXPECT_EQ(m_form->Edit1->text(), m_server->MainUrl());
    // Region 0 is selected without a click, and its three rows are cameras 11201, 11801 and 12001
    // in the scenario's order.
    EXPECT_TRUE(m_form->RegionButtons[0]->isChecked());
    ASSERT_EQ(m_form->ListView1->count(), 3);
    EXPECT_EQ(RowText(0, "RowName"), QStringLiteral("十勝岳 望岳台"));
    EXPECT_EQ(RowText(0, "RowNumber"), QStringLiteral("11201"));
    EXPECT_EQ(m_form->ListView1->item(0)->sizeHint().height(), 40);
    // The camera whose page offers no picture has the no-image picture and cannot open.
    QWidget *row = m_form->ListView1->itemWidget(m_form->ListView1->item(2));
    EXPECT_FALSE(row->findChild<QToolButton *>(QStringLiteral("RowAccessory"))->isEnabled());
    EXPECT_FALSE(row->findChild<QLabel *>(QStringLiteral("RowPicture"))->pixmap().isNull());
    EXPECT_FALSE(m_form->OpenCamera(CameraIndex(12001)));

    SavePicture(*m_form, QStringLiteral("volcano-form-list.png"));
    m_form->RegionButtons[2]->click();
    EXPECT_EQ(m_form->CurrentRegionNo(), 2);
    ASSERT_EQ(m_form->ListView1->count(), 1);
    EXPECT_EQ(RowText(0, "RowName"), QStringLiteral("富士山 萩原"));
    m_form->RegionButtons[1]->click();
    EXPECT_EQ(m_form->ListView1->count(), 1);

    // Entering the page again with a list does not fetch it again.
    const int starts = m_busyStarts;
    m_form->ToListPage();
    EXPECT_EQ(m_busyStarts, starts);
}

// With no cameras listed on the main page, the list has to come from the other source and still
// match the first test: three rows for region 0 and one for region 2.
TEST_F(VolcanoPage, ListFromTheGeoJson)
{
    TVolcanoScenario scenario = BrowserScenario();
    scenario.MainPageListsCameras = false;
    Start(std::move(scenario));
    LoadList();
    ASSERT_EQ(m_form->ListView1->count(), 3);
    EXPECT_EQ(RowText(1, "RowName"), QStringLiteral("有珠山 洞爺湖温泉"));
    m_form->RegionButtons[2]->click();
    EXPECT_EQ(m_form->ListView1->count(), 1);
}

TEST_F(VolcanoPage, DetailsCountOnlyTheShownPicturesAndStepPastBadOnes)
{
    Start(BrowserScenario());
    LoadList();
    // Eight picture lines; the small one, the undecodable one and the missing one are
    // left out, the portrait and the narrow one stay.
    Open(11201);
    EXPECT_FALSE(m_form->OnListPage());
    EXPECT_EQ(m_form->Label1->text(), QStringLiteral("詳細 - 十勝岳 望岳台"));
    EXPECT_EQ(m_form->Edit1->text(), m_server->MainUrl() + QStringLiteral("?VC=11201"));
    ASSERT_EQ(m_form->Strip->Count(), 5);
    // Newest selected, at the right end.
    EXPECT_EQ(m_form->CurrentBoxIndex(), 4);
    EXPECT_EQ(m_form->Label5->text(), QStringLiteral("1/5"));
    EXPECT_EQ(m_form->Label3->text(), QStringLiteral("[15:10:00]"));
    EXPECT_EQ(m_form->ImageViewer1->toolTip(), QStringLiteral("(200x150)"));
    EXPECT_EQ(m_form->CurrentPicture().size(), QSize(200, 150));
    EXPECT_EQ(m_form->Strip->Box(4)->Selected, true);
    SavePicture(*m_form, QStringLiteral("volcano-form-details.png"));

    // Oldest first: the page kept picture 8 of 8 as 5/5.
    m_form->FirstClick();
    EXPECT_EQ(m_form->Label5->text(), QStringLiteral("5/5"));
    // Leaving pictures out changes the count but not the times: this is still the eighth picture
    // of the page, 70 minutes before the newest, although the label puts only four steps between
    // them.
    EXPECT_EQ(m_form->Label3->text(), QStringLiteral("[14:00:00]"));
    // Then the narrow and the portrait pictures: the no-image picture, and stepping goes on.
    m_form->NextClick();
    EXPECT_EQ(m_form->Label5->text(), QStringLiteral("4/5"));
    EXPECT_EQ(m_form->ImageViewer1->toolTip(), QStringLiteral("NoIname"));
    // A picture that is kept but not shown still takes a place in the count; it only gives a null
    // image here.
    EXPECT_TRUE(m_form->CurrentPicture().isNull());
    m_form->NextClick();
    EXPECT_EQ(m_form->Label5->text(), QStringLiteral("3/5"));
    EXPECT_EQ(m_form->ImageViewer1->toolTip(), QStringLiteral("NoIname"));
    m_form->NextClick();
    EXPECT_EQ(m_form->Label5->text(), QStringLiteral("2/5"));
    EXPECT_EQ(m_form->ImageViewer1->toolTip(), QStringLiteral("(200x150)"));
    m_form->PrevClick();
    EXPECT_EQ(m_form->Label5->text(), QStringLiteral("3/5"));
    m_form->LastClick();
    EXPECT_EQ(m_form->Label5->text(), QStringLiteral("1/5"));
    m_form->NextClick(); // nothing right of the newest
    EXPECT_EQ(m_form->CurrentBoxIndex(), 4);

    // The undecodable picture was logged and left out.
    EXPECT_TRUE(test::ErrorLogText().contains(QStringLiteral("does not decode")));
}

// Playback moves towards the newest picture and stops there by itself, so it can only start from
// an older one. Here that is checked with four pictures, from 4/4 to 1/4.
TEST_F(VolcanoPage, PlaybackRunsFromAnOlderPictureToTheNewest)
{
    Start(BrowserScenario());
    m_options->VolCam().SetPlayFrameTime(700);
    LoadList();
    Open(11801);
    ASSERT_EQ(m_form->Strip->Count(), 4);
    m_form->PlayClick(); // on the newest: does not start
    EXPECT_FALSE(m_form->Playing());
    EXPECT_FALSE(m_form->Timer1->isActive());

    m_form->FirstClick();
    m_form->PlayClick();
    EXPECT_TRUE(m_form->Playing());
    EXPECT_TRUE(m_form->PlayButton->isChecked());
    EXPECT_EQ(m_form->Timer1->interval(), 700);
    // The timer's ticks, one by one.
    m_form->OnTimer();
    EXPECT_EQ(m_form->Label5->text(), QStringLiteral("3/4"));
    m_form->OnTimer();
    m_form->OnTimer();
    // Three ticks lead from 4/4 to 1/4, and the tick that reaches the newest also ends playback;
    // no fourth one is needed.
    EXPECT_EQ(m_form->Label5->text(), QStringLiteral("1/4"));
    EXPECT_FALSE(m_form->Playing());
    EXPECT_FALSE(m_form->Timer1->isActive());

    // Stepping stops playback; so does leaving the page.
    m_form->FirstClick();
    m_form->PlayClick();
    m_form->NextClick();
    EXPECT_FALSE(m_form->Playing());
    // The step left the page on 3/4, short of the newest, so playback can start again from there.
    m_form->PlayClick();
    ASSERT_TRUE(m_form->Playing());
    m_form->hide();
    EXPECT_FALSE(m_form->Playing());
}

TEST_F(VolcanoPage, ZoomLevelCorrectionCopyAndSave)
{
    Start(BrowserScenario());
    LoadList();
    Open(31401);
    // Best fit: the viewer's width over the picture's.
    const double fit = static_cast<double>(m_form->ImageViewer1->width()) / 200.0;
    EXPECT_EQ(m_form->Label2->text(), QString::number(fit, 'f', 2));
    // The viewer keeps the picture's 4:3 shape: a width of 300 would give a height of 300 * 150 /
    // 200 = 225. The whole-number division rounds down, as the page has to.
    EXPECT_EQ(m_form->ImageViewer1->height(), m_form->ImageViewer1->width() * 150 / 200);
    // The slider counts in percent: 200 reads as 2.00 and makes 400x300 of a 200x150 picture.
    m_form->TrackBar1->setValue(200);
    EXPECT_EQ(m_form->Label2->text(), QStringLiteral("2.00"));
    EXPECT_EQ(m_form->ViewerImage->size(), QSize(400, 300));

    // A copied QImage shares its data and its cache key with the source, so a different key after
    // the click means the page now hands out another image, the corrected one.
    const QImage plain = m_form->CurrentPicture();
    m_form->BtnIsAutoLevel->click();
    EXPECT_NE(m_form->CurrentPicture().cacheKey(), plain.cacheKey());
    EXPECT_EQ(m_form->CurrentPicture().size(), plain.size());
    m_form->CopyClick();

    m_form->SaveClick();
    // The name is made of the camera's name and the time of the selected picture, here the newest
    // at 15:10:00.
    const QString path = PicturesFolder + QStringLiteral("/富士山 萩原_20260821-151000.png");
    ASSERT_TRUE(QFileInfo::exists(path));
    // The file has the picture's own size, not the 400x300 that the zoom shows at this point.
    EXPECT_EQ(QImage(path).size(), QSize(200, 150));
    ASSERT_TRUE(m_form->LastMessage());
    EXPECT_EQ(m_form->LastMessage()->text(), QStringLiteral("File saved as \"%1\"").arg(path));
}

TEST_F(VolcanoPage, SaveFailureSaysSoAndWritesNothing)
{
    Start(BrowserScenario());
    LoadList();
    Open(31401);
    // The folder's place is taken by a file.
    test::WriteFile(PicturesFolder, "not a folder");
    m_form->SaveClick();
    ASSERT_TRUE(m_form->LastMessage());
    EXPECT_TRUE(
        m_form->LastMessage()->text().startsWith(QStringLiteral("画像を保存できませんでした。")));
    EXPECT_FALSE(m_form->LastMessage()->text().contains(QStringLiteral("File saved as")));
    // The log entry carries this fixed text, which differs from the name of the page's class, so
    // renaming the class must not change it.
    EXPECT_TRUE(test::ErrorLogText().contains(QStringLiteral("TVolCamForm.SaveClick")));
}

TEST_F(VolcanoPage, InformationPageOpensOnlyOverHttps)
{
    Start(BrowserScenario());
    LoadList();
    Open(31401);
    m_form->VolInfoButton->click();
    ASSERT_EQ(m_opened.size(), 1u);
    // The page is named by the camera number without its last two digits: 31401 gives 314.
    EXPECT_EQ(m_opened[0].toString(), kHttpsInfo + QStringLiteral("314.html"));

    // The option is read at the time of the click, so each root takes effect without reopening the
    // page. Plain http and a local file are among those refused, and the unchanged size of
    // m_opened shows that none got as far as OpenUrl.
    for (const char *root : {"http://www.data.jma.go.jp/activity_info/", "file:///tmp/", ""}) {
        m_options->VolCam().SetVolInfoUrl(QString::fromLatin1(root));
        m_form->VolInfoClick();
    }
    EXPECT_EQ(m_opened.size(), 1u);
    EXPECT_TRUE(test::ErrorLogText().contains(QStringLiteral("TVolCamForm.VolInfoClick")));
}

TEST_F(VolcanoPage, GifOfAChosenRange)
{
    Start(BrowserScenario());
    m_options->VolCam().SetComment(QStringLiteral("by Tavrio"));
    LoadList();
    Open(21301);
    ASSERT_EQ(m_form->Strip->Count(), 8);
    TVolcanoGifPanel *panel = m_form->GifPanel;
    EXPECT_FALSE(panel->IsExpanded());
    EXPECT_FALSE(panel->MakeGifButton->isVisible());
    panel->ExpanderButton->click();
    ASSERT_TRUE(panel->IsExpanded());
    EXPECT_TRUE(panel->MakeGifButton->isVisible());
    // The proposed name follows the same pattern as a saved picture: the camera's name and the
    // time of the newest picture, which is selected after opening.
    EXPECT_EQ(panel->FileName(), QStringLiteral("吾妻山 浄土平_20260821-151000.gif"));
    EXPECT_EQ(panel->FrameTime(), 300);
    EXPECT_EQ(panel->LastFrameTime(), 2000);
    EXPECT_TRUE(panel->Loop());
    EXPECT_EQ(panel->LoopCheckBox->text(), QStringLiteral("はい"));
    EXPECT_EQ(panel->Comment(), QStringLiteral("by Tavrio"));

    // 8/8 .. 1/8: every picture, oldest first, the last shown longer.
    m_form->FirstClick();
    // The frame buttons take over the position selected at that moment, so each has to be clicked
    // after moving to its picture.
    panel->StartFrameButton->click();
    m_form->LastClick();
    panel->EndFrameButton->click();
    Settle();
    SavePicture(*m_form, QStringLiteral("volcano-form-gif.png"));
    EXPECT_EQ(panel->StartFrame(), QStringLiteral("8/8"));
    EXPECT_EQ(panel->EndFrame(), QStringLiteral("1/8"));
    panel->LastFrameTimeMinus->click();
    // One click takes off 100 ms, from 2000 to 1900; the last delay in the file is checked against
    // this below.
    EXPECT_EQ(panel->LastFrameTime(), 1900);
    // A typed name is kept inside the pictures folder.
    panel->Label14->setText(QStringLiteral("../../azuma"));
    panel->MakeGifButton->click();
    ASSERT_TRUE(test::PumpUntil([this] { return !m_form->GifBusy() && m_form->LastMessage(); }));
    // From ../../azuma the slashes have become underscores, the leading dots are gone and the
    // ending is added, so no part of the name can lead out of the folder.
    const QString path = PicturesFolder + QStringLiteral("/_.._azuma.gif");
    EXPECT_EQ(m_form->LastMessage()->text(), QStringLiteral("File saved as \"%1\"").arg(path))
        << m_form->LastMessage()->text().toStdString();
    const QByteArray bytes = test::ReadFile(path);
    const test::TGiflibReading gif = test::ReadWithGiflib(bytes);
    ASSERT_TRUE(gif.Error.isEmpty()) << gif.Error.toStdString();
    // Eight pictures give seven delays of the normal frame time and the longer one for the last.
    EXPECT_EQ(gif.DelaysMs, (std::vector<int>{300, 300, 300, 300, 300, 300, 300, 1900}));
    EXPECT_EQ(gif.LoopCount, 99);
    EXPECT_EQ(gif.Comment, QByteArray("by Tavrio"));
    EXPECT_EQ(QSize(gif.Width, gif.Height), QSize(200, 150));
    // Each frame as a viewer shows it is its picture, oldest first, but for the colours
    // lost to the 256 of a GIF.
    ASSERT_EQ(gif.Composed.size(), 8u);
    // The details count from the newest and the file from the oldest, so frame 0 belongs to
    // picture 7 and frame 7 to picture 0.
    for (int i = 0; i < 8; ++i)
        EXPECT_LE(MeanChannelDifference(gif.Composed[static_cast<size_t>(i)],
                      m_form->Details().Picture(7 - i)->Bitmap),
            3.0)
            << i;
    const QString published = qEnvironmentVariable("TAVRIO_VOLCANO_PICTURES");
    if (!published.isEmpty())
        test::WriteFile(published + QStringLiteral("/volcano-gif-example.gif"), bytes);

    // Loop off: no loop block, the animation plays once.
    panel->LoopCheckBox->setChecked(false);
    EXPECT_EQ(panel->LoopCheckBox->text(), QStringLiteral("いいえ"));
    panel->Label14->setText(QStringLiteral("once.gif"));
    panel->MakeGifButton->click();
    // LastMessage() is still set from the first file, so only the end of the work can be waited
    // for. This needs GifBusy() to be true as soon as the click returns.
    ASSERT_TRUE(test::PumpUntil([this] { return !m_form->GifBusy(); }));
    EXPECT_FALSE(test::ReadWithGiflib(test::ReadFile(PicturesFolder + QStringLiteral("/once.gif")))
                     .LoopCount.has_value());

    // The start must be older than the end; the page says so and writes nothing.
    const int files = QDir(PicturesFolder).entryList(QDir::Files).size();
    panel->StartFrameButton->click(); // 1/8, the newest
    panel->MakeGifButton->click();
    // The refusal comes within the click itself, so there is nothing to wait for. Start and end
    // are both 1/8 now, which shows that equal positions are refused too.
    EXPECT_FALSE(m_form->GifBusy());
    EXPECT_TRUE(m_form->LastMessage()->text().contains(QStringLiteral("開始フレーム")));
    // The range is still 1/8 to 1/8, yet the message has to be about the file name, so the name
    // must be reported even when the range is wrong as well.
    panel->FileNameClearButton->click();
    panel->MakeGifButton->click();
    EXPECT_TRUE(m_form->LastMessage()->text().contains(QStringLiteral("ファイル名")));
    EXPECT_EQ(QDir(PicturesFolder).entryList(QDir::Files).size(), files);

    // Opening the camera again closes the panel.
    m_form->UpdateData();
    ASSERT_TRUE(test::PumpUntil([this] { return !m_busy; }));
    EXPECT_FALSE(panel->IsExpanded());
}

TEST_F(VolcanoPage, LeavingWhilePicturesAreComing)
{
    Start(BrowserScenario());
    LoadList();
    // Set only after the list is loaded, because loading the list fetches pictures too and would
    // be slowed down just the same.
    m_server->SetPictureDelayMs(5000);

    // Back to the list: the camera's downloads stop and its page never pops up.
    ASSERT_TRUE(m_form->OpenCamera(CameraIndex(11801)));
    ASSERT_TRUE(test::PumpUntil([this] { return m_server->PictureRequests() > 0; }));
    EXPECT_TRUE(m_form->BackToList());
    EXPECT_FALSE(m_busy);
    EXPECT_FALSE(m_form->Fetcher().Busy());
    // The limit of 4000 is below the server's delay of 5000, so the threads can only be finished
    // in time if their downloads were broken off, not by waiting for the answers.
    ASSERT_TRUE(test::PumpUntil([this] { return m_form->Fetcher().RunningThreads() == 0; }, 4000));
    // Gives results that may still be queued a chance to arrive; they must not bring the details
    // page up.
    test::PumpUntil([] { return false; }, 100);
    EXPECT_TRUE(m_form->OnListPage());
    EXPECT_FALSE(m_form->DetailsShown());

    // Leaving the page altogether from the list.
    const int first = m_server->PictureRequests();
    ASSERT_TRUE(m_form->OpenCamera(CameraIndex(11201)));
    ASSERT_TRUE(test::PumpUntil([&] { return m_server->PictureRequests() > first; }));
    m_form->ClearAll();
    EXPECT_FALSE(m_busy);
    EXPECT_TRUE(m_form->Cameras().empty());
    EXPECT_EQ(m_form->ListView1->count(), 0);
    EXPECT_TRUE(m_form->RegionButtons[0]->isChecked());

    // And the page going away while its list is loading.
    const int before = m_server->PictureRequests();
    // ClearAll emptied the list, so entering the page fetches again, unlike in the first test,
    // where the list was still there.
    m_form->ToListPage();
    ASSERT_TRUE(test::PumpUntil([&] { return m_server->PictureRequests() > before; }));
    // Destroys the page while the server still holds back its answers. Nothing is checked
    // afterwards: the test passes when this neither crashes nor hangs.
    m_form.reset();
}

TEST_F(VolcanoPage, SecondCameraOpenedWhileTheFirstIsLoading)
{
    Start(BrowserScenario());
    LoadList();
    // Long enough for the second camera to be opened while the first is still loading, and short
    // enough for both to come to an end within the test.
    m_server->SetPictureDelayMs(300);
    ASSERT_TRUE(m_form->OpenCamera(CameraIndex(11201)));
    ASSERT_TRUE(test::PumpUntil([this] { return m_server->PictureRequests() > 0; }));
    ASSERT_TRUE(m_form->OpenCamera(CameraIndex(31401)));
    ASSERT_TRUE(test::PumpUntil([this] { return m_form->DetailsShown() && !m_busy; }));
    // Waiting for every thread, those of the first camera included, and then pumping a little
    // longer makes sure that late results would have done their harm before the checks.
    ASSERT_TRUE(test::PumpUntil([this] { return m_form->Fetcher().RunningThreads() == 0; }));
    test::PumpUntil([] { return false; }, 100);
    EXPECT_EQ(m_form->Label1->text(), QStringLiteral("詳細 - 富士山 萩原"));
    // Camera 31401 has three pictures, while 11201 would show five, so a mix-up of the two shows
    // in the count as well.
    EXPECT_EQ(m_form->Strip->Count(), 3);
    EXPECT_EQ(m_form->Details().Camera().VolNo, 31401);
}

} // namespace
} // namespace tavrio
