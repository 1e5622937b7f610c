#include <gtest/gtest.h>

#include <QFile>

#include "e2e_harness.h"
#include "settings/ini_file.h"
#include "test_support.h"

// The settings file of the real program, edited by hand while the program runs.
namespace {

using namespace tavrio::e2e;

class SettingsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        if (!m_program.Prepare(error))
            GTEST_SKIP() << error.toStdString();
    }
    void TearDown() override { m_program.KeepOnFailure(HasFailure()); }

    QString IniValue(const char *section, const char *key) const
    {
        tavrio::TIniFile ini;
        ini.LoadFromFile(m_program.Path(QStringLiteral("Tavrio.ini")));
        return ini.ReadString(QLatin1String(section), QLatin1String(key), QStringLiteral("-"));
    }

    TProgramFolder m_program;
};

} // namespace

// The user changes a value and adds a section of their own while the program runs; the
// close writes what the program has to write (every setting the file lacked) and keeps
// both edits.
TEST_F(SettingsEndToEnd, AFileEditedByHandWhileTheProgramRunsKeepsTheEditsAtClose)
{
    m_program.WriteIni(QStringLiteral("http://127.0.0.1:9/(date)/(datetime).json"),
        QStringLiteral("[NonUI]\r\nIsDebug=1\r\n[KyoshinBasic]\r\nNoBlueSpot=2\r\n"));
    ASSERT_TRUE(m_program.Start(QStringLiteral("offscreen")));
    ASSERT_TRUE(WaitFor(
        [&] {
            return m_program.Text(QStringLiteral("TavrioDebug.log"))
                .contains(QStringLiteral("FormShown"));
        },
        60000))
        << "the window's first-paint step never ran";
    EXPECT_EQ(IniValue("KyoshinBasic", "AccessDelay"), QStringLiteral("-"))
        << "nothing is written before the close";

    const QString path = m_program.Path(QStringLiteral("Tavrio.ini"));
    QString text = m_program.Text(QStringLiteral("Tavrio.ini"));
    ASSERT_TRUE(text.contains(QStringLiteral("NoBlueSpot=2")));
    text.replace(QStringLiteral("NoBlueSpot=2"), QStringLiteral("NoBlueSpot=7"));
    text += QStringLiteral("\r\n[MyNotes]\r\nWhy=spots below 7 are noise here\r\n");
    tavrio::test::WriteFile(path, text.toUtf8());

    ASSERT_TRUE(m_program.Terminate(20000));
    EXPECT_EQ(m_program.Process().exitCode(), 0);
    EXPECT_EQ(IniValue("KyoshinBasic", "NoBlueSpot"), QStringLiteral("7"));
    EXPECT_EQ(IniValue("MyNotes", "Why"), QStringLiteral("spots below 7 are noise here"));
    EXPECT_EQ(IniValue("KyoshinBasic", "AccessDelay"), QStringLiteral("2000"));
    EXPECT_EQ(IniValue("NonUI", "IsDebug"), QStringLiteral("1"));
    EXPECT_NE(IniValue("NonUI", "MainFormLeft"), QStringLiteral("-"));
}
