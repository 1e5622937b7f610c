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

// The file edited by hand while the program runs: an Apply and the close write only what
// the program changed, so the user's edits stay, down to a section of their own.
TEST_F(OptionsFileTest, HandEditsMadeWhileRunningSurviveApplyAndClose)
{
    WriteIni(QStringLiteral("[Endpoints]\nJmaList=http://127.0.0.1:1/a\n"
                            "[KyoshinBasic]\nSpotSize=3\nNoBlueSpot=2\n[EEW]\nAddToLog=0\n"));
    TOptions options(IniPath());
    options.WriteAll(); // a first save writes every value, as the first close would

    // The user edits the file in an editor: a value in a section the program is about to
    // apply, one in another section, an endpoint and a section of their own.
    QString edited = QString::fromUtf8(test::ReadFile(IniPath()));
    edited.replace(QStringLiteral("NoBlueSpot=2"), QStringLiteral("NoBlueSpot=7"));
    edited.replace(QStringLiteral("AddToLog=0"), QStringLiteral("AddToLog=1"));
    edited.replace(QStringLiteral("JmaList=http://127.0.0.1:1/a"),
        QStringLiteral("JmaList=http://127.0.0.1:1/b\r\nJmaDetails=http://127.0.0.1:1/d"));
    edited += QStringLiteral("[MyNotes]\r\nRemember=the spot size\r\n");
    WriteIni(edited);

    // Apply of the KyoshinBasic page: its WriteIni, then the file.
    options.KyoshinBasic().SetSpotSize(5);
    options.KyoshinBasic().WriteIni();
    ASSERT_TRUE(options.SaveIni());
    TIniFile file;
    file.LoadFromFile(IniPath());
    auto value = [&file](const char *section, const char *key) {
        return file.ReadString(QLatin1String(section), QLatin1String(key), QStringLiteral("-"));
    };
    EXPECT_EQ(value("KyoshinBasic", "SpotSize"), QStringLiteral("5"));
    EXPECT_EQ(value("KyoshinBasic", "NoBlueSpot"), QStringLiteral("7"));
    EXPECT_EQ(value("EEW", "AddToLog"), QStringLiteral("1"));
    EXPECT_EQ(value("Endpoints", "JmaList"), QStringLiteral("http://127.0.0.1:1/b"));
    EXPECT_EQ(value("Endpoints", "JmaDetails"), QStringLiteral("http://127.0.0.1:1/d"));
    EXPECT_EQ(value("MyNotes", "Remember"), QStringLiteral("the spot size"));

    // Edited again, then the close: the program's own change of the same key wins, the
    // rest of the hand edits stay.
    edited = QString::fromUtf8(test::ReadFile(IniPath()));
    edited.replace(QStringLiteral("MainFormLeft=100"), QStringLiteral("MainFormLeft=1"));
    edited.replace(QStringLiteral("MainFormTop=100"), QStringLiteral("MainFormTop=2"));
    WriteIni(edited);
    options.NonUI().SetMainFormLeft(640);
    options.WriteAll();
    file.LoadFromFile(IniPath());
    EXPECT_EQ(value("NonUI", "MainFormLeft"), QStringLiteral("640"));
    EXPECT_EQ(value("NonUI", "MainFormTop"), QStringLiteral("2"));
    EXPECT_EQ(value("KyoshinBasic", "NoBlueSpot"), QStringLiteral("7"));
    EXPECT_EQ(value("MyNotes", "Remember"), QStringLiteral("the spot size"));
    EXPECT_TRUE(MainErrorLog().isEmpty()) << MainErrorLog().toStdString();
}

// Nothing changed in the program: the close leaves the file as the user wrote it, comments
// and line ends included. A file removed while the program ran comes back whole.
TEST_F(OptionsFileTest, AnUnchangedFileIsLeftAloneAndARemovedOneIsWrittenWhole)
{
    {
        TOptions options(IniPath());
        options.WriteAll();
        const QByteArray handWritten
            = test::ReadFile(IniPath()).replace("\r\n", "\n") + "; a note of the user's\n";
        test::WriteFile(IniPath(), handWritten);
        options.WriteAll();
        EXPECT_EQ(test::ReadFile(IniPath()), handWritten);

        QFile::remove(IniPath());
        options.WriteAll();
    }
    TIniFile file;
    file.LoadFromFile(IniPath());
    EXPECT_EQ(file.ReadString(QStringLiteral("NetAccess"), QStringLiteral("NTPServerURL"), {}),
        QStringLiteral("ntp.nict.jp"));
    EXPECT_EQ(file.Sections().size(), 14);
}

} // namespace
} // namespace tavrio
