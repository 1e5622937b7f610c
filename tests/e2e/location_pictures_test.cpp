#include <gtest/gtest.h>

#include <QFile>

#include "local_servers.h"
#include "location_session.h"
#include "test_support.h"

// The pictures of the basic settings page in docs/, taken from the screen of the X server
// the program runs on (the map is a web view, drawn by Chromium): the location tab with
// its map on the map-server tool's tiles, an address searched and its information looked
// up; the push tab after a test message to a push stand-in. Run by hand:
//   build/<you>/tests/tavrio_e2e_tests --gtest_also_run_disabled_tests
//       --gtest_filter='LocationPictures.*'
// They need ../shared/data (the tiles and places come from its municipality outlines),
// write into the source tree's docs/ folder and check only that a picture came out.
namespace {

using namespace tavrio::e2e;

bool Publish(const QImage &picture, const QString &name)
{
    const QString path = SourcePath(QStringLiteral("docs/") + name);
    QFile::remove(path);
    return !picture.isNull() && picture.save(path);
}

class LocationPictures : public ::testing::Test {
protected:
    void Run(const QString &sections)
    {
        TAVRIO_REQUIRE_SHARED_DATA();
        QString error;
        ASSERT_TRUE(m_session.Program().Prepare(error)) << error.toStdString();
        ASSERT_TRUE(m_session.Start(QStringLiteral("1.87"), sections, error))
            << error.toStdString();
    }
    void TearDown() override { m_session.Stop(HasFailure()); }

    TLocationSession m_session;
};

} // namespace

TEST_F(LocationPictures, DISABLED_LocationTabWithTheMap)
{
    Run({});
    QString error;
    ASSERT_TRUE(m_session.OpenBasicOptions(kLocationTab, error)) << error.toStdString();
    ASSERT_TRUE(m_session.OpenMap(error)) << error.toStdString();
    ASSERT_TRUE(m_session.Search(QStringLiteral("神奈川県横浜市中区日本大通"), error))
        << error.toStdString();
    ASSERT_TRUE(m_session.Window().Press(
        kInformation, {kLocationGrid, "the area and amplification"}, error))
        << error.toStdString();
    // Two steps out with the map's own zoom button, so the wards and the coast show.
    const TWindowPoint zoomOut{27, 180, "the map's zoom-out button"};
    ASSERT_TRUE(m_session.Window().Press(zoomOut, error)) << error.toStdString();
    WaitFor([] { return false; }, 500);
    ASSERT_TRUE(m_session.Window().Press(zoomOut, error)) << error.toStdString();
    // The tiles around the new place have come in once the map holds still.
    const QRect map(0, 124, 320, 250);
    QImage last;
    int still = 0;
    WaitFor(
        [&] {
            const QImage now = m_session.Grab(map);
            still = now == last ? still + 1 : 0;
            last = now;
            return still >= 10;
        },
        30000);
    EXPECT_TRUE(Publish(m_session.Grab(kWholeWindow), QStringLiteral("location-tab-map.png")));
}

TEST_F(LocationPictures, DISABLED_PushTabAfterATestMessage)
{
    tavrio::test::TPushServer push(200, R"({"multicast_id":7,"success":1,"failure":0})");
    Run(QStringLiteral("[Notification]\r\nSendUrl=%1\r\nServerKey=picture-server-key\r\n")
            .arg(push.Url()));
    QString error;
    ASSERT_TRUE(m_session.OpenBasicOptions(kPushTab, error)) << error.toStdString();
    ASSERT_TRUE(m_session.Window().Press(
        kTestMessage, {QRect(0, 380, 320, 200), "the answer in the history"}, error))
        << error.toStdString();
    EXPECT_EQ(push.RequestCount(), 1);
    EXPECT_TRUE(Publish(m_session.Grab(kWholeWindow), QStringLiteral("location-push-tab.png")));
}
