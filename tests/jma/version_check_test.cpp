// The release check: build numbers, the page marker, and the request rules against a
// local server.

#include <gtest/gtest.h>

#include "common/date_time.h"
#include "common/globals.h"
#include "jma/jma_list_updater.h"
#include "jma/version_check.h"
#include "jma_fixtures.h"

namespace tavrio {
namespace {

TEST(VersionCheck, BuildNumberNeedsExactlyFourParts)
{
    EXPECT_EQ(ReleaseBuildNumber(QStringLiteral("1.0.0.12")), 12);
    EXPECT_EQ(ReleaseBuildNumber(QStringLiteral("1.0.12")), 0);
    EXPECT_EQ(ReleaseBuildNumber(QStringLiteral("1.0.0.12.5")), 0);
    EXPECT_EQ(ReleaseBuildNumber(QStringLiteral("1.0.0.x")), 0);
    EXPECT_EQ(ReleaseBuildNumber(QString()), 0);
}

// Only the build numbers decide. 8 against 7 is newer, 7 against 7 is not, and "9.9.9" counts as 0
// on either side, however high its parts are.
TEST(VersionCheck, NewerRules)
{
    struct TCase {
        QString Site;
        QString Own;
        bool Newer;
    };
    const TCase cases[] = {
        {QStringLiteral("1.2.0.8"), QStringLiteral("1.2.0.7"), true},
        {QStringLiteral("1.2.0.7"), QStringLiteral("1.2.0.7"), false},
        {QStringLiteral("1.2.0.6"), QStringLiteral("1.2.0.7"), false},
        // Own version of three parts: any site build above 0 is newer.
        {QStringLiteral("0.0.0.1"), QStringLiteral("9.9.9"), true},
        // Site version of three parts: never newer.
        {QStringLiteral("9.9.9"), QStringLiteral("1.0.0.1"), false},
        {QStringLiteral("9.9.9"), QStringLiteral("1.0.0"), false},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(IsNewerRelease(c.Site, c.Own), c.Newer)
            << c.Site.toStdString() << " vs " << c.Own.toStdString();
}

// The version is the text from the marker span up to the next tag, or up to the end of the page
// when the span is not closed. A span with another id gives an empty text.
TEST(VersionCheck, MarkerOnThePage)
{
    EXPECT_EQ(SiteVersionFromPage(QStringLiteral(
                  "<p>最新版 <span id=\"lastversion\">1.4.0.21</span></p><span>x</span>")),
        QStringLiteral("1.4.0.21"));
    EXPECT_EQ(
        SiteVersionFromPage(QStringLiteral("<span id=\"version\">1.4.0.21</span>")), QString());
    EXPECT_EQ(SiteVersionFromPage(QStringLiteral("<span id=\"lastversion\">1.4.0.21")),
        QStringLiteral("1.4.0.21"));
}

TEST(VersionCheck, AgainstALocalPage)
{
    test::TJmaTestServer server;
    server.SetBody("/tavrio/index.html", "<html><span id=\"lastversion\">1.0.0.9</span></html>");
    const QString page = server.Url(QStringLiteral("/tavrio/index.html"));
    // CheckVersion returns its answer directly, so no events are pumped; the server replies from
    // its own thread while this one waits.
    EXPECT_TRUE(CheckVersion(page, QStringLiteral("1.0.0.8")));
    EXPECT_FALSE(CheckVersion(page, QStringLiteral("1.0.0.9")));
    // Each call asks the page again; the first answer is not kept.
    EXPECT_EQ(server.Requests("/tavrio/index.html"), 2);
    EXPECT_FALSE(
        CheckVersion(server.Url(QStringLiteral("/missing.html")), QStringLiteral("1.0.0.1")));
}

// The list's update starts the check; with no release page configured (the default)
// nothing is requested at all.
TEST(VersionCheck, ListUpdateChecksOnlyWithAReleasePage)
{
    test::TJmaTestServer server;
    server.SetBody("/bosai/quake/data/list.json", "[]");
    server.SetBody("/tavrio/index.html", "<span id=\"lastversion\">1.0.0.9</span>");
    // AppVersion is a global that the updater compares with the page, so it is saved and put back
    // at the end. Build 1 against the page's 9 makes an update due for showing.
    const QString savedVersion = AppVersion;
    AppVersion = QStringLiteral("1.0.0.1");
    UseManualClock(EncodeDateTime(2024, 1, 5, 12));
    // Both passes use the same server and its counts add up, so the pass without a page has to
    // come first: it expects 0 requests, and the second pass then expects 1.
    for (const bool withPage : {false, true}) {
        SCOPED_TRACE(withPage);
        test::TScopedEndpoints endpoints(server.QuakeBase(),
            withPage ? server.Url(QStringLiteral("/tavrio/index.html")) : QString());
        int shown = 0;
        {
            TJmaListUpdater updater([] { return TJmaListSettings{false, 180, 1}; });
            updater.ShowUpdateAvailable = [&shown] { ++shown; };
            ASSERT_TRUE(updater.UpdateNow());
            // Noon plus two hours. The time is set in both passes, even when there is no page to
            // ask.
            EXPECT_DOUBLE_EQ(updater.NextCheckTime(), EncodeDateTime(2024, 1, 5, 14));
            // The list and the release check finish independently, so with a page the wait also
            // covers the notice.
            ASSERT_TRUE(test::PumpUntil(
                [&] { return !updater.JmaListBusy() && (!withPage || shown > 0); }));
            // Not due again for two hours.
            ASSERT_TRUE(updater.UpdateNow());
            ASSERT_TRUE(test::PumpUntil([&] { return !updater.JmaListBusy(); }));
        }
        // Two updates ran in this pass, yet the page was requested at most once, because the clock
        // stood still between them.
        EXPECT_EQ(server.Requests("/tavrio/index.html"), withPage ? 1 : 0);
        EXPECT_EQ(shown, withPage ? 1 : 0);
    }
    UseSystemClock();
    AppVersion = savedVersion;
}

TEST(VersionCheck, NoCheckWhileTheIndicatorShowsAnUpdate)
{
    test::TJmaTestServer server;
    server.SetBody("/tavrio/index.html", "<span id=\"lastversion\">1.0.0.9</span>");
    test::TScopedEndpoints endpoints(
        server.QuakeBase(), server.Url(QStringLiteral("/tavrio/index.html")));
    {
        TJmaListUpdater updater([] { return TJmaListSettings{false, 180, 1}; });
        // Stands for an indicator that already shows an update. The check is then not even
        // scheduled, so the next check time stays at 0.
        updater.IndicatorIsNormal = [] { return false; };
        ASSERT_TRUE(updater.UpdateNow());
        EXPECT_EQ(updater.NextCheckTime(), 0.0);
        // No list body is set here, so the fetch gets a 404; the updater has to become idle after
        // a failure as well.
        ASSERT_TRUE(test::PumpUntil([&] { return !updater.JmaListBusy(); }));
    }
    // The page is served, so the zero comes from the check being held back and not from a missing
    // address.
    EXPECT_EQ(server.Requests("/tavrio/index.html"), 0);
}

} // namespace
} // namespace tavrio
