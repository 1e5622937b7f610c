/*
 * Writes a small ini file, builds the HTTP, NTP and feed snapshots straight from a local TOptions,
 * then refreshes the process-wide settings through the global Options pointer and looks at what
 * they now hold. The HTTP settings, the endpoint overrides and Options itself outlive the test, so
 * it puts them back or clears them before it ends.
 */
#include <gtest/gtest.h>

#include "common/endpoints.h"
#include "common/http_client.h"
#include "monitor/feed_acquisition.h"
#include "test_support.h"
#include "settings/net_settings.h"
#include "settings/options.h"
#include "settings/options_sections.h"

namespace tavrio {
namespace {

TEST(NetSettingsTest, SnapshotsFollowTheIniFile)
{
    test::TScopedAppFolder folder;
    const QString ini = folder.Path() + QStringLiteral("/Tavrio.ini");
    test::WriteFile(ini,
        "[NetAccess]\r\nTimeOut=5000\r\nKyoshinTimeOut=3000\r\nUserAgent=Probe/2\r\n"
        "AcceptEncoding=gzip\r\nNTPServerURL=127.0.0.1\r\nNTPPort=12345\r\n"
        "YahooURL=http://127.0.0.1:1/(date)/(datetime).json\r\n"
        "[NonUI]\r\nUTCEnabled=1\r\n"
        "[Endpoints]\r\nJShis=http://127.0.0.1:2\r\n");
    const THttpSettings savedHttp = CurrentHttpSettings();
    {
        TOptions options(ini);
        const THttpSettings http = HttpSettingsFromOptions(options);
        EXPECT_EQ(http.UserAgent, QStringLiteral("Probe/2"));
        EXPECT_EQ(http.AcceptEncoding, QStringLiteral("gzip"));
        EXPECT_EQ(http.TimeOut, 5000);

        const TNtpSettings ntp = NtpSettingsFromOptions(options);
        EXPECT_EQ(ntp.NTPServerURL, QStringLiteral("127.0.0.1"));
        EXPECT_EQ(ntp.NTPPort, 12345);
        EXPECT_TRUE(ntp.UTCEnabled);

        const TFeedNetSettings feed = FeedNetSettingsFromOptions(options);
        EXPECT_EQ(feed.KyoshinTimeOut, 3000);
        EXPECT_EQ(feed.YahooURL, QStringLiteral("http://127.0.0.1:1/(date)/(datetime).json"));

        // The pointer goes back as soon as the refresh is done, because options dies with this
        // block and Options would be left dangling.
        TOptions *saved = Options;
        Options = &options;
        RefreshNetSettingsFromOptions();
        Options = saved;
        EXPECT_EQ(CurrentHttpSettings().UserAgent, QStringLiteral("Probe/2"));
        EXPECT_EQ(Endpoint(QStringLiteral("JShis")), QStringLiteral("http://127.0.0.1:2"));
    }
    SetCurrentHttpSettings(savedHttp);
    // The overrides are emptied, not restored from a copy as the HTTP settings are.
    SetEndpointOverrides({});
}

} // namespace
} // namespace tavrio
