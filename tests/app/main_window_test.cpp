/*
 * Runs the real main window in a private program folder for each fixture test, finding widgets by
 * object name and driving them with clicks, sent mouse events, direct calls and once a process
 * signal. A test builds TMainForm, calls ShowAndSettle so the start-up step after the first paint
 * is over, acts, and then reads widgets, options or the files on disk. Waiting goes through
 * PumpUntil, because ticks and signals take effect while the event loop runs. The program-wide
 * flags, Options and the clock outlive a single window, so what a test changes there has to be put
 * back. The last two tests need no window: they drive the busy watchdog on a manual clock and the
 * error guard around event delivery.
 */
#include <gtest/gtest.h>

#include <csignal>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QEventLoop>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include "app/application_on_error.h"
#include "app/busy_watchdog.h"
#include "app/drawer_widget.h"
#include "app/main_window.h"
#include "app/realtime_map_widget.h"
#include "app/title_bar_widget.h"
#include "common/globals.h"
#include "common/log.h"
#include "location/basic_options_form.h"
#include "maps/eew_panel_form.h"
#include "maps/map_layer.h"
#include "volcano/volcano_camera_form.h"
#include "monitor/intensity_renderer.h"
#include "monitor/map_positions.h"
#include "settings/last_applied_options.h"
#include "settings/options.h"
#include "settings/options_form.h"
#include "settings/options_sections.h"
#include "jma/jma_list_form.h"
#include "tavrio_version.h"
#include "test_support.h"

namespace tavrio {
namespace {

// Each test gets its own program folder, so "Tavrio.ini" and the logs start empty, and
// the program-wide flags are put back afterwards.
class MainWindowTest : public ::testing::Test {
protected:
    // Reset on both sides of a test: closing a window leaves AppClosing set, and a window in the
    // next test would otherwise start in that state.
    void SetUp() override { ResetFlags(); }
    void TearDown() override { ResetFlags(); }
    static void ResetFlags()
    {
        AppClosing = false;
        PageLocked = false;
        EEWMode = false;
        // The index and the rectangle belong together: MapRect must be the table entry at
        // MapPosIndex, so they are set as a pair.
        MapPosIndex = kMapPosMiddle;
        MapRect = MapPosRects[kMapPosMiddle];
    }

    // Shows a window and waits for its one-time step after the first paint.
    static void ShowAndSettle(TMainForm &window)
    {
        window.show();
        // ASSERT_TRUE returns from this helper alone. If the start-up step does not finish, the
        // failure is recorded and the calling test still runs on.
        ASSERT_TRUE(test::PumpUntil([&] { return window.ShownStepDone(); }));
    }

    // Reads any file of the test's program folder by name, "Tavrio.ini" as well as the logs.
    QString ReadLog(const QString &name) const
    {
        return QString::fromUtf8(test::ReadFile(m_folder.FilePath(name)));
    }

    // Every outside service on a loopback port where nothing answers.
    test::TScopedAppFolder m_folder;
};

TEST_F(MainWindowTest, FirstRunOpensAtDefaultPlaceAndRemembersAMove)
{
    {
        // The inner block destroys the first window before the files are read and before a second
        // window is built on the same folder.
        TMainForm window;
        ShowAndSettle(window);
        EXPECT_EQ(window.pos(), QPoint(100, 100));
        EXPECT_EQ(window.size(), QSize(320, 600));
        EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
        window.move(240, 180);
        window.close();
        EXPECT_TRUE(AppClosing.load());
    }
    const QString ini = ReadLog(QStringLiteral("Tavrio.ini"));
    EXPECT_TRUE(ini.contains(QStringLiteral("MainFormLeft=240"))) << ini.toStdString();
    EXPECT_TRUE(ReadLog(QStringLiteral("TavrioInfo.log")).contains(QStringLiteral("Tavrio end")));

    // The close above set AppClosing. It is cleared so that the second window starts as in a fresh
    // run, with just the files on disk carrying over.
    ResetFlags();
    TMainForm again;
    ShowAndSettle(again);
    EXPECT_EQ(again.pos(), QPoint(240, 180));
}

TEST_F(MainWindowTest, TerminationSignalClosesLikeTheCloseButton)
{
    TMainForm window;
    ShowAndSettle(window);
    window.move(150, 120);
    // By default SIGTERM ends the whole process, so a handler has to be in place by now. The
    // window is then expected to close from the event loop, hence the wait below instead of a
    // check right away.
    std::raise(SIGTERM);
    ASSERT_TRUE(test::PumpUntil([&] { return !window.isVisible(); }));
    EXPECT_TRUE(AppClosing.load());
    EXPECT_TRUE(ReadLog(QStringLiteral("TavrioInfo.log")).contains(QStringLiteral("Tavrio end")));
    EXPECT_TRUE(ReadLog(QStringLiteral("Tavrio.ini")).contains(QStringLiteral("MainFormTop=120")));
}

// The title bar's clock: the corrected time each second, bold once the clock has tried
// its time server (which fails at once here).
TEST_F(MainWindowTest, TitleBarClockTicksAndTurnsBold)
{
    TMainForm window;
    ShowAndSettle(window);
    const auto *bar = window.findChild<TTitleBarWidget *>();
    ASSERT_NE(bar, nullptr);
    const QLabel *clock = bar->ClockLabel;
    const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    // Both conditions are waited for together, since the time text may appear before the bold font
    // does.
    ASSERT_TRUE(test::PumpUntil(
        [&] { return time.match(clock->text()).hasMatch() && clock->font().bold(); }))
        << clock->text().toStdString();
    // Any later text counts as a tick. The exact time is not compared, because the test cannot
    // know how many seconds passed while it waited.
    const QString first = clock->text();
    EXPECT_TRUE(test::PumpUntil([&] { return clock->text() != first; }));
    EXPECT_TRUE(time.match(clock->text()).hasMatch()) << clock->text().toStdString();
    EXPECT_TRUE(clock->font().bold());
}

TEST_F(MainWindowTest, OneTimeStepsRunOnce)
{
    TMainForm window;
    ShowAndSettle(window);
    auto *version = window.findChild<QLabel *>(QStringLiteral("VersionLabel"));
    ASSERT_NE(version, nullptr);
    EXPECT_TRUE(version->text().startsWith(QStringLiteral("version ")));
    auto *os = window.findChild<QLabel *>(QStringLiteral("OSNameLabel"));
    EXPECT_TRUE(os->text().startsWith(QStringLiteral("OS: Linux ")));
    EXPECT_TRUE(QDir(PicturesFolder).exists());
    // A second show and paint do not run the start-up again.
    window.hide();
    window.show();
    // repaint() paints at once, so a start-up step wrongly tied to each paint would already be
    // queued when processEvents runs.
    window.repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.pos(), QPoint(100, 100));
}

TEST_F(MainWindowTest, PageLockedKeepsThePageWhateverIsPressed)
{
    TMainForm window;
    ShowAndSettle(window);
    auto *drawer = window.findChild<TDrawerWidget *>(QStringLiteral("MultiView1"));
    ASSERT_NE(drawer, nullptr);
    // A page other than home is opened before locking, so that a jump to home would show up as a
    // change as well.
    drawer->MenuButton4->click();
    ASSERT_EQ(window.CurrentPage(), piFileViewer);
    PageLocked = true;
    for (QPushButton *button : drawer->PageButtons()) {
        // click() does nothing on a disabled button. Enabling each one first makes sure that the
        // lock, and not a greyed button, is what keeps the page.
        button->setEnabled(true);
        button->click();
    }
    window.BackToHomePage(window.findChild<QToolButton *>(QStringLiteral("SpeedButton29")));
    EXPECT_EQ(window.CurrentPage(), piFileViewer);
    EXPECT_TRUE(window.isVisible()) << "the Exit button is locked too";
    EXPECT_FALSE(AppClosing.load());
    PageLocked = false;
    // The same call as under the lock, now with a different result, which shows that PageLocked
    // alone made the difference.
    window.BackToHomePage(window.findChild<QToolButton *>(QStringLiteral("SpeedButton29")));
    EXPECT_EQ(window.CurrentPage(), piHome);
}

TEST_F(MainWindowTest, EveryDrawerPageIsHostedAndItsButtonEnabled)
{
    TMainForm window;
    ShowAndSettle(window);
    auto *drawer = window.findChild<TDrawerWidget *>(QStringLiteral("MultiView1"));
    for (QPushButton *button : drawer->PageButtons())
        EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    // Hosting means that the page becomes a child of the base widget its drawer page provides, so
    // the parent's object name tells where it landed.
    ASSERT_NE(window.BasicOptionsPage(), nullptr);
    ASSERT_NE(window.VolcanoPage(), nullptr);
    EXPECT_EQ(window.BasicOptionsPage()->parentWidget()->objectName(),
        QStringLiteral("BasicOptionsBase"));
    EXPECT_EQ(window.VolcanoPage()->parentWidget()->objectName(), QStringLiteral("VolCamBase"));
    // A page hosted later enables its button the same way.
    auto *content = new QLabel(QStringLiteral("cameras"));
    // The button was enabled during start-up, so it is switched off by hand to give HostPage
    // something to change.
    drawer->MenuButton3->setEnabled(false);
    window.HostPage(piVolCam, content);
    EXPECT_TRUE(drawer->MenuButton3->isEnabled());
}

TEST_F(MainWindowTest, LongPeriodItemThreeIsShortenedAndStored)
{
    TMainForm window;
    ShowAndSettle(window);
    // Pages keep their own designer names too (the training page has a ComboBox1), so
    // the drawer's boxes are looked up in the drawer.
    auto *drawer = window.findChild<TDrawerWidget *>(QStringLiteral("MultiView1"));
    auto *category = drawer->findChild<QComboBox *>(QStringLiteral("ComboBox2"));
    auto *item = drawer->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    // The Yahoo source starts on the surface realtime intensity.
    EXPECT_EQ(category->currentIndex(), 0);
    EXPECT_EQ(item->currentIndex(), 1);
    // Setting an index from code opens no list, so the handler for a closing list is called by
    // hand. The category must come first: its handler refills the item box, and index 3 below
    // refers to the new eight entries.
    category->setCurrentIndex(2);
    window.ComboBox2ClosePopup();
    EXPECT_EQ(item->count(), 8);
    item->setCurrentIndex(3);
    window.ComboBox1ClosePopup();
    EXPECT_EQ(item->currentText(), QStringLiteral("長周期・周期3秒台"));
    EXPECT_EQ(Options->NonUI().LastKyoshinIndexCategory(), 2);
    EXPECT_EQ(Options->NonUI().LastKyoshinIndexItem(), 3);
    // The box shows a shortened text, while KyoshinIndexName keeps the full wording for the same
    // item.
    EXPECT_EQ(window.KyoshinIndexName(), QStringLiteral("長周期地震動周期3秒台"));
}

TEST_F(MainWindowTest, MapButtonMovesThePanelsToTheOtherCorners)
{
    TMainForm window;
    ShowAndSettle(window);
    TRealtimeMapWidget *map = window.Map();
    ASSERT_EQ(map->PaintBox1->size(), QSize(320, 380));
    EXPECT_EQ(map->ScalePanel->size(), QSize(128, 40));
    EXPECT_EQ(map->ShindoListBase->width(), 128);
    EXPECT_EQ(map->KyoshinInfoPanel->pos(), QPoint(0, 0));
    EXPECT_EQ(map->KyoshinInfoPanel->width(), 160);
    // These heights are read from the running widgets instead of being fixed here, and the
    // expected positions are worked out from them.
    const int info = map->KyoshinInfoPanel->height();
    const int listHeight = map->ShindoListBase->height();

    EXPECT_EQ(map->ShindoListBase->pos(), QPoint(0, info));
    // The lower right corner of the 320 x 380 map: 320 - 128 = 192 and 380 - 40 = 340.
    EXPECT_EQ(map->ScalePanel->pos(), QPoint(192, 340));

    // The list and the scale swap sides: the list goes to the lower right at 380 minus its height,
    // and the scale takes its place under the info panel, which stays at the top left. A second
    // press returns to index 4.
    window.findChild<QToolButton *>(QStringLiteral("SpeedButton14"))->click();
    EXPECT_EQ(MapPosIndex, 6);
    EXPECT_EQ(MapRect, MapPosRects[6]);
    EXPECT_EQ(map->ShindoListBase->pos(), QPoint(192, 380 - listHeight));
    EXPECT_EQ(map->ScalePanel->pos(), QPoint(0, info));
    window.findChild<QToolButton *>(QStringLiteral("SpeedButton14"))->click();
    EXPECT_EQ(MapPosIndex, 4);
}

TEST_F(MainWindowTest, ScreenshotButtonSavesTheWindow)
{
    TMainForm window;
    ShowAndSettle(window);
    // click() returns after the button's handler has run, so the picture must already be saved
    // when its name is read on the next line.
    window.findChild<QToolButton *>(QStringLiteral("SpeedButton18"))->click();
    const QString saved = window.LastScreenShot();
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_TRUE(QFileInfo(saved).fileName().startsWith(QStringLiteral("ScreenShot_")));
    const QImage picture(saved);
    // The picture is in device pixels: with a ratio of 2, the 320 x 600 window gives 640 x 1200.
    EXPECT_EQ(picture.width(), 320 * qRound(window.devicePixelRatioF()));
    EXPECT_EQ(picture.height(), 600 * qRound(window.devicePixelRatioF()));
    // The title bar's light sea green is the top of the picture.
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, 2), QColor(0x20, 0xB2, 0xAA));
}

TEST_F(MainWindowTest, EEWPanelFollowsTheReports)
{
    TMainForm window;
    ShowAndSettle(window);
    window.SetSubPanel(spEEW);
    auto *panel = window.EEWPanel();
    auto *tabs = window.findChild<QStackedWidget *>(QStringLiteral("TabControl3"));
    EXPECT_EQ(tabs->currentWidget()->objectName(), QStringLiteral("TabItem13"));

    TEEWRec report;
    report.ReportID = QStringLiteral("20240501120000");
    report.ReportNo = 1;
    report.Magnitude = 6.0f;
    report.EpicenterName = QStringLiteral("千葉県北西部");
    report.Epicenter = {140.1f, 35.6f};
    report.Depth = QStringLiteral("150km");
    report.DepthInt = 150;
    report.MaxShindo = QStringLiteral("3");
    // The arrival lies 30 seconds ahead, so the "-" expected in the seconds label cannot be
    // explained by an arrival that has already passed.
    report.ArrivalTime = IncSecond(CorrectedNow(), 30);
    // The same report in 30 processed seconds adds one row; the next report another.
    for (int second = 0; second < 30; ++second) {
        // Only the first of the 30 calls carries the new-report mark, as when one report is
        // processed again each second.
        report.IsNewReport = second == 0;
        panel->SetInfoPanel(nullptr, &report);
    }
    EXPECT_EQ(panel->ReportRowCount(), 1);
    report.ReportNo = 2;
    report.IsFinal = true;
    report.IsNewReport = true;
    panel->SetInfoPanel(nullptr, &report);
    // The count is asserted because item() returns null for a row that does not exist. Row 1 is
    // the second report, and its text ends in two spaces that belong to the expected value.
    ASSERT_EQ(panel->ReportRowCount(), 2);
    auto *grid = panel->findChild<QTableWidget *>(QStringLiteral("StringGrid1"));
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("2(終)  "));

    auto *title = panel->findChild<QFrame *>(QStringLiteral("Rectangle12"));
    // The colour is checked as text in the style sheet, written as red, green, blue and alpha,
    // each from 0 to 255.
    EXPECT_TRUE(title->styleSheet().contains(QStringLiteral("rgba(255,0,0,255)")));
    auto *seconds = panel->findChild<QLabel *>(QStringLiteral("Label12"));
    EXPECT_EQ(seconds->text(), QStringLiteral("-")); // 150 km deep
    EXPECT_FALSE(panel->findChild<QWidget *>(QStringLiteral("Layout13"))->isEnabled());
    auto *magnitude = panel->findChild<QLabel *>(QStringLiteral("Label13"));
    EXPECT_EQ(magnitude->palette().color(QPalette::WindowText), QColor(0xFF, 0x00, 0x00));

    // A new episode starts with an empty list; the quiet title comes back without a report.
    window.SetSubPanel(spEEW);
    EXPECT_EQ(panel->ReportRowCount(), 0);
    panel->SetInfoPanel(nullptr, nullptr);
    EXPECT_EQ(panel->findChild<QLabel *>(QStringLiteral("Label8"))->text(),
        QStringLiteral("現在地のリアルタイム震度"));
    EXPECT_FALSE(panel->findChild<QWidget *>(QStringLiteral("Layout3"))->isEnabled());
    EXPECT_TRUE(panel->findChild<QWidget *>(QStringLiteral("Layout14"))->isEnabled());
}

TEST_F(MainWindowTest, ShindoPanelShowsTheEngineModel)
{
    TMainForm window;
    ShowAndSettle(window);
    TShindoPanelModel model;
    model.Visible = true;
    // The panel takes its height from the model: two rows and the header must add up to the 88
    // checked below.
    model.Height = 2 * TShindoPanelModel::RowHeight + TShindoPanelModel::HeaderHeight;
    model.Rows[0] = {true, 6, QStringLiteral("茨城県南部"), QStringLiteral("土浦市 つくば市")};
    model.Rows[1] = {true, 5, QStringLiteral("千葉県北西部"), QStringLiteral("千葉中央区")};
    window.SetShindoPanel(model);
    TRealtimeMapWidget *map = window.Map();
    EXPECT_TRUE(map->ShindoListBase->isVisible());
    EXPECT_EQ(map->ShindoListBase->height(), 88);
    EXPECT_EQ(map->ShindoLabels[0].AreaName->text(), QStringLiteral("茨城県南部"));
    // Rows[2] was left as constructed, so its label row must be hidden. The panel itself is
    // visible at this point, so the row is not hidden merely through its parent.
    EXPECT_FALSE(map->ShindoLabels[2].Row->isVisible());
    model.Visible = false;
    window.SetShindoPanel(model);
    EXPECT_FALSE(map->ShindoListBase->isVisible());
}

// Between warnings the engine hands the user's site to the JMA list in the sub-panel,
// which shows that site's realtime intensity; no site means the blank icon again.
TEST_F(MainWindowTest, JmaListShowsTheUsersRealtimeValue)
{
    TMainForm window;
    ShowAndSettle(window);
    TJmaListForm *list = window.JmaPages().List;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->parentWidget()->objectName(), QStringLiteral("SubPageJmaListBase"));
    TSiteRec site;
    site.CityName = QStringLiteral("つくば市");
    site.Shindo = 3.4f;
    // A pointer to the test's own record, where null stands for "no site". The tip shows the value
    // with one decimal.
    window.SetJmaCurrentLocation(&site);
    EXPECT_EQ(list->Glyph1->toolTip(), QStringLiteral("つくば市の震度: 3.4"));
    window.SetJmaCurrentLocation(nullptr);
    EXPECT_TRUE(list->Glyph1->toolTip().isEmpty());
}

// A place stored on a screen that is gone: the frameless window opens on the primary screen
// instead, where its title bar can be grabbed.
TEST_F(MainWindowTest, AStoredPlaceOffEveryScreenOpensOnThePrimaryScreen)
{
    // Written before the window is built, because the stored place is looked up during start-up.
    test::WriteFile(m_folder.IniPath(),
        test::LoopbackIni(QStringLiteral("[NonUI]\nMainFormLeft=-4000\nMainFormTop=5000\n")));
    TMainForm window;
    ShowAndSettle(window);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Just the top left corner has to be on the screen, so a screen lower than the 600-pixel
    // window still passes. Horizontally the window must start exactly at the screen's left edge.
    EXPECT_TRUE(screen.contains(window.geometry().topLeft()))
        << window.pos().x() << "," << window.pos().y();
    EXPECT_EQ(window.pos().x(), screen.left());
}

// Each press on a drawer button brings its own Shift state: Shift with the File button
// opens the site list builder, a plain press on 訓練 afterwards opens the training page.
TEST_F(MainWindowTest, TheShiftStateIsTakenAtEveryDrawerPress)
{
    TMainForm window;
    ShowAndSettle(window);
    auto *drawer = window.findChild<TDrawerWidget *>(QStringLiteral("MultiView1"));
    // click() cannot carry a modifier, so a press and a release are sent by hand at the centre of
    // the button. Both are needed, as a button counts as clicked on release inside it. sendEvent
    // delivers at once and does not take ownership, so events on the stack are fine.
    auto press = [&](QPushButton *button, Qt::KeyboardModifiers modifiers) {
        const QPointF at(button->width() / 2.0, button->height() / 2.0);
        QMouseEvent down(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton,
            Qt::LeftButton, modifiers);
        QApplication::sendEvent(button, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton,
            Qt::NoButton, modifiers);
        QApplication::sendEvent(button, &up);
    };
    auto back = [&] {
        window.BackToHomePage(window.findChild<QToolButton *>(QStringLiteral("SpeedButton29")));
    };
    press(drawer->MenuButton4, Qt::ShiftModifier);
    EXPECT_EQ(window.CurrentPage(), piMakeSiteList);
    // Going home between presses keeps a page left over from the press before from satisfying the
    // next check.
    window.GotoPageOf(piHome);
    press(drawer->MenuButton5, Qt::NoModifier);
    EXPECT_EQ(window.CurrentPage(), piTraining);
    window.GotoPageOf(piHome);
    // Shift leads to the site list builder from this button as well, while the plain press before
    // it opened the training page. A remembered state from either press would fail one of the
    // checks.
    press(drawer->MenuButton5, Qt::ShiftModifier);
    EXPECT_EQ(window.CurrentPage(), piMakeSiteList);
    window.GotoPageOf(piHome);
    press(drawer->MenuButton4, Qt::NoModifier);
    EXPECT_EQ(window.CurrentPage(), piFileViewer);
    back();
}

// A build without a site address has no site button, and its about line is the year alone.
TEST_F(MainWindowTest, WithoutASiteAddressTheSiteButtonIsHidden)
{
    // The text is fixed when the program is built, so a build that names a site has nothing to
    // test here and is skipped.
    if (!QStringLiteral(TAVRIO_SITE_TEXT).isEmpty())
        GTEST_SKIP() << "this build names a site";
    TMainForm window;
    ShowAndSettle(window);
    auto *drawer = window.findChild<TDrawerWidget *>(QStringLiteral("MultiView1"));
    // The drawer is opened first because a widget inside a hidden parent also reports that it is
    // not visible, which would make the check below meaningless.
    window.OpenDrawer();
    EXPECT_FALSE(drawer->SpeedButton37->isVisible());
    EXPECT_EQ(drawer->SiteLabel->text(), FormatDateTime(u"yyyy", CorrectedNow()));
    window.CloseDrawer();
}

// Sections applied while the program runs reach the window through the monitor's next
// tick: the base map, the map panel's fonts and colours, the home on the JMA list and in
// CurrentLocation, and the JMA list's automatic update. Also while the monitor is
// switched off.
TEST_F(MainWindowTest, AppliedSectionsReachTheWindowWithoutARestart)
{
    TMainForm window;
    ShowAndSettle(window);
    ASSERT_NE(Options, nullptr);
    TRealtimeMapWidget *map = window.Map();
    TJmaListForm *list = window.JmaPages().List;
    auto *drawer = window.findChild<TDrawerWidget *>(QStringLiteral("MultiView1"));
    // The switch stops the monitor, and MonitorRunning confirms it, so everything below also has
    // to work with the monitor off.
    drawer->Switch1->setChecked(false);
    ASSERT_FALSE(MonitorRunning.load());

    // Both old values are taken before any change. The later checks are relative to them: the text
    // moves in by the new margin, and the larger margin makes the panel taller.
    const int infoHeight = map->KyoshinInfoPanel->height();
    const int margin = Options->KyoshinBasic().KMInfoPanelMargin();
    Options->KyoshinBasic().SetKMInfoPanelMargin(margin + 6);
    // Colours are alpha, red, green, blue from the high byte down, so this is opaque green and
    // appears in the style sheet as rgba(0,255,0,255).
    Options->KyoshinBasic().SetTimeFontColor(0xFF00FF00u);
    Options->Location().SetLongitude(135.5023f);
    Options->Location().SetLatitude(34.6937f);
    Options->Location().SetCity(QStringLiteral("大阪市"));
    Options->Location().SetAreaName(QStringLiteral("大阪府北部"));
    Options->JmaEqInfo().SetAutoUpdate(false);
    Options->JapanMap().SetIsSeaMono(true);
    Options->JapanMap().SetSeaMonoColor(0xFF123456u);
    const QPoint pacific(940, 940); // far south-east of the base map: open sea
    // The sea must not have the new colour yet, or the final pixel check would prove nothing about
    // a rebuild.
    ASSERT_NE(JapanMapBitmap.pixel(pacific), 0xFF123456u);
    // The setters above change the stored values; naming each section here announces it to the
    // running program. The names are the section names, so the location goes under "UserLocation".
    NoteAppliedSection(QStringLiteral("JapanMap"));
    NoteAppliedSection(QStringLiteral("KyoshinBasic"));
    NoteAppliedSection(QStringLiteral("UserLocation"));
    NoteAppliedSection(QStringLiteral("JmaEqInfo"));
    // Waits for the effect of the section announced last. The checks that follow do not wait
    // again, so the other three sections must have arrived by then.
    ASSERT_TRUE(test::PumpUntil([&] { return !list->Updater().Timer1()->isActive(); }));

    EXPECT_EQ(map->KyoshinIndexStr->pos(), QPoint(margin + 6, margin + 6));
    EXPECT_GT(map->KyoshinInfoPanel->height(), infoHeight);
    EXPECT_TRUE(map->KyoshinDateTime->styleSheet().contains(QStringLiteral("rgba(0,255,0,255)")))
        << map->KyoshinDateTime->styleSheet().toStdString();
    EXPECT_EQ(list->LocationLabel->text(), QStringLiteral("大阪市(大阪府北部)"));
    EXPECT_NEAR(CurrentLocation.PointF.Y, 34.6937f, 1e-4);
    EXPECT_TRUE(list->Updater().UpdateHint().startsWith(QStringLiteral("今すぐ更新")));
    EXPECT_EQ(JapanMapBitmap.pixel(pacific), 0xFF123456u) << "the base map was rebuilt";

    Options->JmaEqInfo().SetAutoUpdate(true);
    // The second way of announcing a section: assigning the name directly instead of calling
    // NoteAppliedSection. The same tick has to pick it up.
    LastAppliedOptions = QStringLiteral("JmaEqInfo"); // as the settings editor's Apply
    ASSERT_TRUE(test::PumpUntil([&] { return list->Updater().Timer1()->isActive(); }));
    // The monitor goes back on because MonitorRunning is not among the flags that ResetFlags
    // restores.
    drawer->Switch1->setChecked(true);
}

// The advanced settings page is hosted: its drawer button works, the page holds the
// generated editor, and its back button leads home.
TEST_F(MainWindowTest, TheAdvancedSettingsPageIsHosted)
{
    TMainForm window;
    ShowAndSettle(window);
    auto *drawer = window.findChild<TDrawerWidget *>(QStringLiteral("MultiView1"));
    EXPECT_TRUE(drawer->MenuButton1->isEnabled());
    TOptionsForm *page = window.OptionsPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->parentWidget()->objectName(), QStringLiteral("TabItem2"));
    drawer->MenuButton1->click();
    EXPECT_EQ(window.CurrentPage(), piAdvancedOptions);
    EXPECT_TRUE(page->isVisible());
    // Asserted before the click because the button is reached through a plain pointer.
    ASSERT_NE(page->BackButton, nullptr);
    page->BackButton->click();
    EXPECT_EQ(window.CurrentPage(), piHome);
}

TEST_F(MainWindowTest, BusySpinnerShowsAndEnds)
{
    TMainForm window;
    ShowAndSettle(window);
    window.AniIndicatorStart();
    // The window's own answer and the widget's visibility are both checked, so the state kept by
    // the window cannot drift from what is on screen.
    EXPECT_TRUE(window.AniIndicatorVisible());
    EXPECT_TRUE(window.findChild<QWidget *>(QStringLiteral("AniIndicator1"))->isVisible());
    window.AniIndicatorEnd();
    EXPECT_FALSE(window.findChild<QWidget *>(QStringLiteral("AniIndicator1"))->isVisible());
}

// The watchdog on a manual clock: actions are due at CorrectedNow + delay and run when
// the clock has passed that moment, as the delayed-action thread runs them.
struct ManualDelayQueue {
    // One waiting action. Due is an absolute moment fixed when the action is queued, so advancing
    // the clock later brings it closer. Index is the caller's number, used to withdraw it.
    struct Entry {
        TDateTime Due;
        TExecuteProc Proc;
        int Index;
    };
    std::vector<Entry> entries;

    bool Queue(qint64 delayMs, TExecuteProc proc, int index)
    {
        entries.push_back({IncMilliSecond(CorrectedNow(), delayMs), std::move(proc), index});
        return true;
    }
    // Removes the newest entry with this index and leaves older ones alone. An index that is not
    // queued changes nothing.
    void Withdraw(int index)
    {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (it->Index == index) {
                // A reverse iterator's base() points one place behind its element, so the next
                // one's base() is the element itself: with three entries, rbegin() refers to entry
                // 2 and std::next(rbegin()).base() is position 2. The return must follow, since
                // erase makes the loop's iterators invalid.
                entries.erase(std::next(it).base());
                return;
            }
    }
    void RunDue()
    {
        for (auto it = entries.begin(); it != entries.end();) {
            // Strictly earlier: an action due exactly now waits until the clock has moved on.
            if (it->Due < CorrectedNow()) {
                // The action is moved out and its entry erased before the call, so the action runs
                // when it is no longer in the queue. The loop goes on with the iterator from
                // erase, which holds as long as the action itself leaves entries alone.
                auto proc = std::move(it->Proc);
                it = entries.erase(it);
                proc(QString());
            } else {
                ++it;
            }
        }
    }
};

TEST(BusyWatchdog, AForgottenSpinnerIsHiddenAfterThirtySeconds)
{
    // Set before anything is queued, because Queue works out Due from CorrectedNow.
    UseManualClock(EncodeDateTime(2024, 5, 1, 12, 0, 0));
    ManualDelayQueue queue;
    bool shown = false;
    // The watchdog gets all its surroundings as functions: show or hide, queue an action, withdraw
    // one. They capture shown and queue by reference, so both are declared before busy and outlive
    // it.
    TBusyWatchdog busy([&](bool visible) { shown = visible; },
        [&](qint64 delay, TExecuteProc proc, const QString &, int index) {
            return queue.Queue(delay, std::move(proc), index);
        },
        [&](int index) { queue.Withdraw(index); });

    busy.AniIndicatorStart();
    EXPECT_TRUE(shown);
    // The number of a running watchdog lies between 1 and 100000. That leaves 0 free to mean that
    // none is running, as checked after it fires.
    EXPECT_GE(busy.AniIndicatorIndex(), 1);
    EXPECT_LE(busy.AniIndicatorIndex(), 100000);
    // At 29.9 seconds the action is not yet due. Another 0.2 brings the clock to 30.1, past the
    // 30-second mark by more than the strict comparison in RunDue needs.
    AdvanceManualClock(29.9);
    queue.RunDue();
    EXPECT_TRUE(shown);
    AdvanceManualClock(0.2);
    queue.RunDue();
    EXPECT_FALSE(shown);
    EXPECT_EQ(busy.AniIndicatorIndex(), 0);

    // Ended in time: the watchdog is withdrawn and never runs.
    busy.AniIndicatorStart();
    busy.AniIndicatorEnd();
    EXPECT_TRUE(queue.entries.empty());

    // A second start remembers only its own watchdog; the first still fires at 30 s.
    busy.AniIndicatorStart();
    AdvanceManualClock(10);
    busy.AniIndicatorStart();
    const int second = busy.AniIndicatorIndex();
    // The first start was at 0 s and the second at 10 s, so the clock now stands at 30.1 s. The
    // first action, due at 30 s, runs and hides the spinner, while the second, due at 40 s, is
    // still queued.
    AdvanceManualClock(20.1);
    queue.RunDue();
    EXPECT_FALSE(shown) << "the first watchdog hides the spinner";
    EXPECT_EQ(busy.AniIndicatorIndex(), 0);
    EXPECT_EQ(queue.entries.size(), 1u);
    EXPECT_EQ(queue.entries[0].Index, second);
    // The clock is shared by the whole process, and other tests wait for it to tick by itself.
    UseSystemClock();
}

TEST(ApplicationOnError, AnErrorReachingTheEventLoopIsLoggedAndTheProgramGoesOn)
{
    QTemporaryDir folder;
    // This test has no fixture, so it saves the global folder and restores it by hand. The error
    // log is written under AppFolder, which is why that has to point to the temporary folder
    // before the throw.
    const QString saved = AppFolder;
    AppFolder = folder.path();
    // The lambda needs its return type written out, since it has no return statement to deduce
    // bool from. An exception turns into false, while a call that ends normally passes its own
    // result through, as the next check shows.
    const bool handled = GuardedNotify([]() -> bool { throw std::runtime_error("boom"); });
    EXPECT_FALSE(handled);
    EXPECT_TRUE(GuardedNotify([] { return true; }));
    // Read straight after the call, so the entry must be on disk by the time GuardedNotify
    // returns.
    const QString log = QString::fromUtf8(test::ReadFile(folder.filePath(LogFileName(ltError))));
    EXPECT_TRUE(log.contains(QStringLiteral("ApplicationOnError"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("boom")));
    AppFolder = saved;
}

} // namespace
} // namespace tavrio
