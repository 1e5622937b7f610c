/*
 * These tests cover three units: the page navigator, the index names with their startup choice,
 * and the geometry of the home panels. The navigator reaches the outside through hooks, which the
 * fixture fills with lambdas that append to two lists, so a test acts on the navigator and then
 * reads what was asked for and in which order. The page lock, the closing flag and the place of
 * the list are process-wide globals, set to known values around each navigator test. The index and
 * layout tests call plain functions and need no fixture.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/kyoshin_index.h"
#include "app/page_navigator.h"
#include "app/panel_layout.h"
#include "common/globals.h"

namespace tavrio {
namespace {

// Records the steps the navigator asks for, with a training console and camera browser
// whose sub-page can be set by the test.
struct NavigatorFixture : ::testing::Test {
    // Holds the pages passed to ShowPage; the other action hooks write to steps. The three query
    // hooks record nothing, so an empty steps list means no action was asked for, not that no
    // question was.
    std::vector<TPageItems> shown;
    QStringList steps;
    bool trainingOnFirstTab = true;
    bool volCamOnList = true;
    bool eewMode = false;
    // Declared last, so the lists and flags its hooks reach through this are built before it and
    // destroyed after it.
    TPageNavigator nav{Hooks()};

    // The lambdas read the flags when called, not when built, so a test can change a flag after
    // nav exists and the next call sees it.
    TPageHooks Hooks()
    {
        TPageHooks h;
        h.ShowPage = [this](TPageItems p) { shown.push_back(p); };
        h.CloseWindow = [this] { steps << QStringLiteral("close"); };
        h.CloseDrawer = [this] { steps << QStringLiteral("drawer"); };
        h.InitFileViewer = [this] { steps << QStringLiteral("initFileViewer"); };
        h.SetFileViewerHitTest = [this](bool on) {
            steps << (on ? QStringLiteral("hit on") : QStringLiteral("hit off"));
        };
        h.TrainingOnFirstTab = [this] { return trainingOnFirstTab; };
        h.TrainingGotoFirstTab = [this] { steps << QStringLiteral("trainingFirstTab"); };
        h.TrainingSetFreeTimer = [this] { steps << QStringLiteral("setFreeTimer"); };
        h.TrainingResetFreeTimer = [this] { steps << QStringLiteral("resetFreeTimer"); };
        h.VolCamOnListPage = [this] { return volCamOnList; };
        h.VolCamToListPage = [this] { steps << QStringLiteral("volCamList"); };
        h.VolCamClearAll = [this] { steps << QStringLiteral("volCamClear"); };
        h.BasicOptionsFreeBrowser = [this] { steps << QStringLiteral("freeBrowser"); };
        h.EnableCloseButton = [this] { steps << QStringLiteral("enableClose"); };
        h.EEWModeOn = [this] { return eewMode; };
        return h;
    }

    // The globals outlive the fixture object. Pressing Exit leaves AppClosing set, for example,
    // and without the reset a later test would start with it.
    void SetUp() override
    {
        PageLocked = false;
        AppClosing = false;
        JmaListInSubPanel = true;
    }
    void TearDown() override
    {
        PageLocked = false;
        AppClosing = false;
        JmaListInSubPanel = true;
    }
};

TEST_F(NavigatorFixture, PageLockedBlocksEveryPageChange)
{
    // Leaves the home page first: a back button that ignored the lock would then change the
    // current page and be noticed.
    nav.GotoPageOf(piFileViewer);
    ASSERT_EQ(nav.CurrentPage(), piFileViewer);
    // Drops what the unlocked visit recorded, so whatever turns up below happened under the lock.
    shown.clear();
    steps.clear();
    PageLocked = true;
    // Each number serves as page, drawer tag and back tag in turn. Starting at 0 includes the Exit
    // button, which is why AppClosing is checked below.
    for (int tag = 0; tag <= piVolCam; ++tag) {
        nav.GotoPageOf(static_cast<TPageItems>(tag));
        nav.GotoPage(tag, true, false);
        nav.BackToHomePage(tag, true);
    }
    nav.GotoPage(4, true, true); // Shift on the File button
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(steps.empty()) << steps.join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(AppClosing.load()) << "the Exit button must not close a locked window";
    EXPECT_EQ(nav.CurrentPage(), piFileViewer);
}

TEST_F(NavigatorFixture, BackButtonsWithoutAPageTagDoNothing)
{
    nav.GotoPageOf(piBasicOptions);
    shown.clear();
    steps.clear();
    for (int tag : {0, 1, 12, -1}) {
        nav.BackToHomePage(tag, true);
    }
    // Tag 3 is the right one for leaving this page, so only the false second argument can stop the
    // change.
    nav.BackToHomePage(3, false); // not a button
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(nav.CurrentPage(), piBasicOptions);
}

TEST_F(NavigatorFixture, DrawerButtonsGoToTheirPagesAndCloseTheDrawer)
{
    struct Case {
        int tag;
        TPageItems page;
    } cases[] = {{2, piAdvancedOptions}, {3, piBasicOptions}, {11, piVolCam}, {7, piTraining},
        {4, piFileViewer}};
    for (const auto &c : cases) {
        // Cleared for each case, so a "drawer" left by the previous tag cannot satisfy the check.
        // It must be the last step, after whatever opening the page records.
        steps.clear();
        nav.GotoPage(c.tag, true, false);
        EXPECT_EQ(nav.CurrentPage(), c.page) << c.tag;
        EXPECT_EQ(steps.last(), QStringLiteral("drawer")) << c.tag;
    }
    shown.clear();
    // Tag 12 has no page, and tag 2 has one but comes with a false second argument; neither may
    // show anything.
    nav.GotoPage(12, true, false);
    nav.GotoPage(2, false, false);
    EXPECT_TRUE(shown.empty());
}

TEST_F(NavigatorFixture, ShiftOnFileOpensTheSiteListBuilder)
{
    // The third argument alone makes the difference: tag 4 without it opens piFileViewer.
    nav.GotoPage(4, true, true);
    EXPECT_EQ(nav.CurrentPage(), piMakeSiteList);
}

TEST_F(NavigatorFixture, ExitClosesTheWindow)
{
    nav.GotoPage(0, true, false);
    EXPECT_TRUE(AppClosing.load());
    EXPECT_TRUE(steps.contains(QStringLiteral("close")));
}

TEST_F(NavigatorFixture, FileViewerIsSetUpOnceAndHitTestFollowsThePage)
{
    nav.GotoPageOf(piFileViewer);
    nav.BackToHomePage(4, true);
    nav.GotoPageOf(piFileViewer);
    // The viewer is entered twice but set up once, while the hit test is switched on at each entry
    // and off on leaving, giving on, off, on.
    EXPECT_EQ(steps.count(QStringLiteral("initFileViewer")), 1);
    EXPECT_EQ(steps.filter(QStringLiteral("hit")),
        QStringList(
            {QStringLiteral("hit on"), QStringLiteral("hit off"), QStringLiteral("hit on")}));
}

TEST_F(NavigatorFixture, BackFromSubPagesFirstReturnsToTheirFirstPage)
{
    nav.GotoPageOf(piTraining);
    // The stub only records the request to change tab, so the test flips the flag itself to play
    // the console's part. The first press stays on the page and the second goes home.
    trainingOnFirstTab = false;
    nav.BackToHomePage(7, true);
    EXPECT_EQ(nav.CurrentPage(), piTraining);
    EXPECT_TRUE(steps.contains(QStringLiteral("trainingFirstTab")));
    trainingOnFirstTab = true;
    nav.BackToHomePage(7, true);
    EXPECT_EQ(nav.CurrentPage(), piHome);
    EXPECT_TRUE(steps.contains(QStringLiteral("setFreeTimer")));

    nav.GotoPageOf(piVolCam);
    volCamOnList = false;
    nav.BackToHomePage(11, true);
    EXPECT_EQ(nav.CurrentPage(), piVolCam);
    volCamOnList = true;
    nav.BackToHomePage(11, true);
    EXPECT_EQ(nav.CurrentPage(), piHome);
    EXPECT_TRUE(steps.contains(QStringLiteral("volCamClear")));
}

TEST_F(NavigatorFixture, JmaListPageOnlyWhenTheListIsNotInTheSubPanel)
{
    // With the list in the sub-panel, a request for its page is ignored and the navigator stays at
    // home, where it started.
    nav.GotoPageOf(piJmaList);
    EXPECT_EQ(nav.CurrentPage(), piHome);
    nav.GotoPageOf(piJmaDetails);
    nav.BackToHomePage(9, true);
    EXPECT_EQ(nav.CurrentPage(), piHome);

    // Back from the details now leads to the list page, unless EEWModeOn answers true, which sends
    // the same button home.
    JmaListInSubPanel = false;
    nav.GotoPageOf(piJmaDetails);
    nav.BackToHomePage(9, true);
    EXPECT_EQ(nav.CurrentPage(), piJmaList);
    eewMode = true;
    nav.GotoPageOf(piJmaDetails);
    nav.BackToHomePage(9, true);
    EXPECT_EQ(nav.CurrentPage(), piHome) << "during a warning the map comes first";
}

TEST_F(NavigatorFixture, BackFromLocationReleasesTheBrowserAndTheCloseButton)
{
    nav.GotoPageOf(piBasicOptions);
    steps.clear();
    nav.BackToHomePage(3, true);
    // Compares the whole list, so both the order and the absence of further steps are checked.
    EXPECT_EQ(steps, QStringList({QStringLiteral("freeBrowser"), QStringLiteral("enableClose")}));
    EXPECT_EQ(nav.CurrentPage(), piHome);
}

TEST_F(NavigatorFixture, PagesThatAreNotBuiltYetAreSkippedSafely)
{
    // No hook is set here, so the navigator has to cope with absent ones on each page change and
    // back press.
    TPageNavigator bare{TPageHooks{}};
    for (int tag = 1; tag <= piVolCam; ++tag) {
        bare.GotoPageOf(static_cast<TPageItems>(tag));
        bare.BackToHomePage(tag, true);
    }
    EXPECT_EQ(bare.CurrentPage(), piHome);
}

TEST(KyoshinIndex, NamesShortenedPerCategory)
{
    const QStringList surface = KyoshinIndexDisplayNames(0);
    ASSERT_EQ(surface.size(), 8);
    EXPECT_EQ(surface[1], QStringLiteral("リアルタイム震度"));
    EXPECT_EQ(KyoshinIndexDisplayNames(1)[0], QStringLiteral("最大加速度"));
    const QStringList longPeriod = KyoshinIndexDisplayNames(2);
    // The display name is a shortened form of the full name that KyoshinIndexName gives for the
    // same category and item, checked on the next line.
    EXPECT_EQ(longPeriod[3], QStringLiteral("長周期・周期3秒台"));
    EXPECT_EQ(KyoshinIndexName(2, 3), QStringLiteral("長周期地震動周期3秒台"));
    EXPECT_TRUE(KyoshinIndexDisplayNames(3).isEmpty());
}

TEST(KyoshinIndex, OutOfRangeGivesAnEmptyName)
{
    // Categories run from 0 to 2. Item 8 is the first one past the end, as item 7 is still valid
    // below.
    const struct {
        int category, item;
    } cases[] = {{-1, 0}, {3, 0}, {0, -1}, {0, 8}, {2, 8}};
    for (const auto &c : cases)
        EXPECT_TRUE(KyoshinIndexName(c.category, c.item).isEmpty()) << c.category << "," << c.item;
    EXPECT_EQ(KyoshinIndexName(0, 7), QStringLiteral("地表0.25Hz速度応答"));
}

TEST(KyoshinIndex, StartupChoice)
{
    // A first argument of 1 ignores the stored pair and gives {0, 1}. With 0 the pair is used: a
    // bad item falls back to 0 within its category, while a bad category resets both.
    EXPECT_EQ(StartupKyoshinIndex(1, 2, 3), (TKyoshinIndexChoice{0, 1}));
    EXPECT_EQ(StartupKyoshinIndex(0, 2, 3), (TKyoshinIndexChoice{2, 3}));
    EXPECT_EQ(StartupKyoshinIndex(0, 2, 9), (TKyoshinIndexChoice{2, 0}));
    EXPECT_EQ(StartupKyoshinIndex(0, 7, 3), (TKyoshinIndexChoice{0, 0}));
}

TEST(PanelLayout, CornerTableAndPositions)
{
    // Right-aligned panels start at x = 320 - 128 = 192. At the bottom, y is 380 - 152 = 228 for
    // the list and 380 - 40 = 340 for the scale; at the top, both start below the info panel at
    // 50.
    const QSizeF map(320, 380);
    const QSizeF list(128, 152);
    const QSizeF scale(128, 40);
    const double info = 50;

    // Middle: list top-left under the info panel, scale bottom-right.
    auto c = PanelCornersOf(4);
    EXPECT_EQ(CornerPosition(c.ShindoList, map, list, info), QPointF(0, 50));
    EXPECT_EQ(CornerPosition(c.Scale, map, scale, info), QPointF(192, 340));
    // LeftBottom: list bottom-right, scale top-left.
    c = PanelCornersOf(6);
    EXPECT_EQ(CornerPosition(c.ShindoList, map, list, info), QPointF(192, 228));
    EXPECT_EQ(CornerPosition(c.Scale, map, scale, info), QPointF(0, 50));
    // RightBottom: list top-right.
    c = PanelCornersOf(8);
    EXPECT_EQ(CornerPosition(c.ShindoList, map, list, info), QPointF(192, 50));
    EXPECT_EQ(CornerPosition(c.Scale, map, scale, info), QPointF(0, 340));
    // An unknown position lays out like Middle.
    EXPECT_EQ(PanelCornersOf(9).ShindoList, 0);
    EXPECT_EQ(PanelCornersOf(-1).Scale, 3);
}

TEST(PanelLayout, HomeSizesOfTheNarrowWindow)
{
    // The three widths are two fifths of 320, that is 128. The map height and scale size match
    // those fed to the corner test above.
    const THomeLayout layout = HomeLayoutFor(320, 320);
    EXPECT_DOUBLE_EQ(layout.Map.height(), 380);
    EXPECT_DOUBLE_EQ(layout.ScalePanel.width(), 128);
    EXPECT_DOUBLE_EQ(layout.ScalePanel.height(), 40);
    EXPECT_DOUBLE_EQ(layout.ShindoListWidth, 128);
    EXPECT_DOUBLE_EQ(layout.DrawerWidth, 128);
}

} // namespace
} // namespace tavrio
