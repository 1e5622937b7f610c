#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QFile>

#include "settings/options.h"
#include "tests/settings/settings_fixture.h"

namespace tavrio {
namespace {

class OptionsFileTest : public test::SettingsFolderTest { };

TEST_F(OptionsFileTest, MissingFileGivesDefaultsAndIsCreatedAtClose)
{
    ASSERT_FALSE(QFile::exists(IniPath()));
    {
        TOptions options(IniPath());
        EXPECT_EQ(options.KyoshinBasic().AccessDelay(), 2000);
        EXPECT_EQ(options.NetAccess().NTPServerURL(), QStringLiteral("ntp.nict.jp"));
        EXPECT_FALSE(QFile::exists(IniPath()));
    }
    EXPECT_TRUE(QFile::exists(IniPath()));
    EXPECT_TRUE(MainErrorLog().isEmpty()) << MainErrorLog().toStdString();
}

TEST_F(OptionsFileTest, SetterValuesReachTheFileAtClose)
{
    {
        TOptions options(IniPath());
        options.NonUI().SetMainFormLeft(640);
        options.Location().SetAreaName(QStringLiteral("大阪府南部"));
        options.EEW().SetPWaveFill(true);
        options.JapanMap().SetForeignGradColor2(0x80102030u);
    }
    TOptions reloaded(IniPath());
    EXPECT_EQ(reloaded.NonUI().MainFormLeft(), 640);
    EXPECT_EQ(reloaded.Location().AreaName(), QStringLiteral("大阪府南部"));
    EXPECT_TRUE(reloaded.EEW().PWaveFill());
    EXPECT_EQ(reloaded.JapanMap().ForeignGradColor2(), 0x80102030u);
    EXPECT_EQ(reloaded.IniValue(QStringLiteral("JapanMap"), QStringLiteral("ForeignGrad2Color")),
        QStringLiteral("$80102030"));
}

TEST_F(OptionsFileTest, EndpointsAndOtherForeignKeysSurviveAndCanBeRead)
{
    WriteIni(QStringLiteral("[Endpoints]\nJmaList=http://127.0.0.1:8123/list.json\n"
                            "VolcanoPage=http://127.0.0.1:8124/\n"
                            "[KyoshinBasic]\nAccessDelay=2500\nRetiredKey=kept\n"));
    {
        TOptions options(IniPath());
        EXPECT_EQ(options.IniValue(QStringLiteral("endpoints"), QStringLiteral("jmalist")),
            QStringLiteral("http://127.0.0.1:8123/list.json"));
        EXPECT_EQ(options.IniValue(QStringLiteral("Endpoints"), QStringLiteral("Nothing"),
                      QStringLiteral("fallback")),
            QStringLiteral("fallback"));
        const auto endpoints = options.IniSection(QStringLiteral("Endpoints"));
        ASSERT_EQ(endpoints.size(), 2);
        EXPECT_EQ(endpoints[1].first, QStringLiteral("VolcanoPage"));
        options.WriteAll();
    }
    const QByteArray bytes = test::ReadFile(IniPath());
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF[Endpoints]\r\nJmaList=http://127.0.0.1:8123/"
                                 "list.json\r\nVolcanoPage=http://127.0.0.1:8124/\r\n\r\n"
                                 "[KyoshinBasic]\r\nAccessDelay=2500\r\nRetiredKey=kept\r\n"))
        << bytes.left(300).toStdString();
    EXPECT_TRUE(bytes.contains("\r\n\r\n[NonUI]\r\nMainFormLeft=100\r\n"));
}

TEST_F(OptionsFileTest, CleanAllKeepsOnlyTheItemsAndClearAllResetsValues)
{
    WriteIni(QStringLiteral("[Endpoints]\nJmaList=x\n[NonUI]\nMainFormLeft=5\nOld=1\n"));
    TOptions options(IniPath());
    options.NonUI().SetMainFormTop(77);

    options.CleanAll();
    TIniFile cleaned;
    cleaned.LoadFromFile(IniPath());
    EXPECT_FALSE(cleaned.SectionExists(QStringLiteral("Endpoints")));
    EXPECT_FALSE(cleaned.ValueExists(QStringLiteral("NonUI"), QStringLiteral("Old")));
    EXPECT_EQ(cleaned.Sections().front(), QStringLiteral("NonUI"));
    EXPECT_EQ(cleaned.ReadString(QStringLiteral("NonUI"), QStringLiteral("MainFormLeft"), {}),
        QStringLiteral("5"));
    EXPECT_EQ(cleaned.ReadString(QStringLiteral("NonUI"), QStringLiteral("MainFormTop"), {}),
        QStringLiteral("77"));

    // ClearAll puts the defaults into memory; the file keeps what the ini held until the
    // next WriteAll writes the defaults.
    options.ClearAll();
    EXPECT_EQ(options.NonUI().MainFormTop(), 100);
    TIniFile cleared;
    cleared.LoadFromFile(IniPath());
    EXPECT_EQ(cleared.ReadString(QStringLiteral("NonUI"), QStringLiteral("MainFormTop"), {}),
        QStringLiteral("77"));
    options.WriteAll();
    cleared.LoadFromFile(IniPath());
    EXPECT_EQ(cleared.ReadString(QStringLiteral("NonUI"), QStringLiteral("MainFormTop"), {}),
        QStringLiteral("100"));
}

TEST_F(OptionsFileTest, DamagedFileLoadsWhatItCanAndTheNextSaveIsClean)
{
    QByteArray bytes = "\xEF\xBB\xBF[NonUI]\r\nMainFormLeft=321\r\n";
    bytes += QByteArray("\x7F\x45\x4C\x46\x02\x01\x01\x00\x00\x00\xFF\xD8", 12);
    bytes += "\r\n[UserLocation\r\nAreaCode=270\r\nLatitude=34.68";
    bytes += QByteArray("\x00\x00\x00", 3); // the rest of a sector that never got written
    test::WriteFile(IniPath(), bytes);
    {
        TOptions options(IniPath());
        EXPECT_EQ(options.NonUI().MainFormLeft(), 321);
        EXPECT_EQ(options.Location().AreaCode(), 270);
        EXPECT_EQ(options.Location().Latitude(), 35.6896f); // its line was damaged
        EXPECT_TRUE(MainErrorLog().contains(
            QStringLiteral("TOptions.Create:Tavrio.ini: 2 damaged line(s) skipped")))
            << MainErrorLog().toStdString();
    }
    const QByteArray saved = test::ReadFile(IniPath());
    TIniFile again;
    EXPECT_EQ(again.LoadFromBytes(saved), 0);
    EXPECT_EQ(again.ReadString(QStringLiteral("UserLocation"), QStringLiteral("AreaCode"), {}),
        QStringLiteral("270"));
    TOptions reloaded(IniPath());
    EXPECT_EQ(reloaded.NonUI().MainFormLeft(), 321);
}

TEST_F(OptionsFileTest, ServerKeyIsSecretKeptOwnerOnlyAndNeverLogged)
{
    const QString key = QStringLiteral("AAAA-server-key-3f9c1e77b0d2");
    WriteIni(QStringLiteral("[Notification]\nServerKey=") + key
        + QStringLiteral("\nPriority=zz\n[NonUI]\nScaleBlack=$GG\n"));
    ::chmod(IniPath().toLocal8Bit().constData(), 0644);
    {
        TOptions options(IniPath());
        EXPECT_EQ(options.Notification().ServerKey(), key);
        EXPECT_TRUE(options.Notification().Item(TOptionsNotification::kServerKey).IsSecret());
        EXPECT_FALSE(options.Notification().Item(TOptionsNotification::kSenderID).IsSecret());
        // A save that fails still names no value.
        TOptions elsewhere(Folder() + QStringLiteral("/missing/Tavrio.ini"));
        elsewhere.Notification().SetServerKey(key);
        elsewhere.WriteAll();
    }
    EXPECT_FALSE(ErrorLog().isEmpty()); // the bad colour was reported
    EXPECT_FALSE(MainErrorLog().isEmpty()); // so was the failed save
    EXPECT_FALSE(ErrorLog().contains(key));
    EXPECT_FALSE(MainErrorLog().contains(key));

    // A file the program creates is private to its owner; one the user made keeps its mode.
    struct stat info { };
    ASSERT_EQ(::stat(IniPath().toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    QFile::remove(IniPath());
    {
        TOptions options(IniPath());
        options.Notification().SetServerKey(key);
    }
    ASSERT_EQ(::stat(IniPath().toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

} // namespace
} // namespace tavrio
