/*
 * Checks how service addresses are looked up: a built-in table answers by key, and entries from a
 * section of the ini file take precedence over it. The overrides are global state, so the fixture
 * clears them after each test, and the ini files are written into a folder of the test's own.
 */
#include <gtest/gtest.h>

#include "common/endpoints.h"
#include "test_support.h"

namespace tavrio {
namespace {

class EndpointsTest : public ::testing::Test {
protected:
    // Without this, the local addresses loaded by one test would still answer in the next.
    void TearDown() override { SetEndpointOverrides({}); }
    test::TScopedAppFolder m_folder;
};

TEST_F(EndpointsTest, BuiltInTableAnswersEveryKey)
{
    for (const QString &key : EndpointKeys())
        EXPECT_EQ(Endpoint(key), DefaultEndpoint(key)) << key.toStdString();
    EXPECT_TRUE(Endpoint(QStringLiteral("JmaQuake")).startsWith(QStringLiteral("https://")));
    // An unknown key gives an empty string, not an error.
    EXPECT_TRUE(Endpoint(QStringLiteral("NoSuchService")).isEmpty());
}

TEST_F(EndpointsTest, IniSectionOverridesEntriesIgnoringCase)
{
    const QString ini = m_folder.Path() + QStringLiteral("/Tavrio.ini");
    // The file is full of traps: the same keys in the sections before and after, a section name
    // and a key in other letter case, a comment line, blanks around the value and a line without
    // an equals sign. Only the pairs inside the endpoints section may count.
    test::WriteFile(ini,
        "[NetAccess]\r\nJmaQuake=http://wrong-section/\r\n"
        "[endpoints]\r\n"
        "; pointed at the local test servers\r\n"
        "jmaquake = http://127.0.0.1:8080/bosai/quake/data/ \r\n"
        "JShis=http://127.0.0.1:8081\r\n"
        "FutureService=http://127.0.0.1:9\r\n"
        "not a pair\r\n"
        "[Other]\r\nJShis=http://wrong-section/\r\n");
    LoadEndpointOverrides(ini);
    EXPECT_EQ(Endpoint(QStringLiteral("JmaQuake")),
        QStringLiteral("http://127.0.0.1:8080/bosai/quake/data/"));
    EXPECT_EQ(Endpoint(QStringLiteral("JSHIS")), QStringLiteral("http://127.0.0.1:8081"));
    EXPECT_EQ(
        Endpoint(QStringLiteral("JmaVolcano")), DefaultEndpoint(QStringLiteral("JmaVolcano")));
    // Unknown keys are kept so nothing in the file is lost.
    EXPECT_EQ(Endpoint(QStringLiteral("FutureService")), QStringLiteral("http://127.0.0.1:9"));
}

TEST_F(EndpointsTest, MissingFileOrSectionMeansNoOverrides)
{
    const QString ini = m_folder.Path() + QStringLiteral("/Tavrio.ini");
    test::WriteFile(ini, "[NetAccess]\r\nTimeOut=20000\r\n");
    // A missing section and a missing file both read as an empty set, so neither is an error to
    // the caller.
    EXPECT_TRUE(ReadEndpointSection(ini).isEmpty());
    EXPECT_TRUE(ReadEndpointSection(m_folder.Path() + QStringLiteral("/absent.ini")).isEmpty());
}

} // namespace
} // namespace tavrio
