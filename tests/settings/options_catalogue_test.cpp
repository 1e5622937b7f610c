#include <map>

#include <gtest/gtest.h>

#include <QFile>

#include "common/globals.h"
#include "settings/options.h"
#include "tests/settings/settings_fixture.h"

namespace tavrio {
namespace {

class OptionsCatalogueTest : public test::SettingsFolderTest { };

std::map<QString, TOptionsItemList *> SectionsByProperty(TOptions &options)
{
    return {
        {QStringLiteral("NonUI"), &options.NonUI()},
        {QStringLiteral("Location"), &options.Location()},
        {QStringLiteral("Notification"), &options.Notification()},
        {QStringLiteral("KyoshinBasic"), &options.KyoshinBasic()},
        {QStringLiteral("EEW"), &options.EEW()},
        {QStringLiteral("JmaEqInfo"), &options.JmaEqInfo()},
        {QStringLiteral("VolCam"), &options.VolCam()},
        {QStringLiteral("NetAccess"), &options.NetAccess()},
        {QStringLiteral("Yahoo"), &options.Yahoo()},
        {QStringLiteral("InfoPanel"), &options.InfoPanel()},
        {QStringLiteral("JapanMap"), &options.JapanMap()},
        {QStringLiteral("LabelOnMap"), &options.LabelOnMap()},
        {QStringLiteral("LabelOnShindoMap"), &options.LabelOnShindoMap()},
        {QStringLiteral("LabelOnWorldMap"), &options.LabelOnWorldMap()},
    };
}

TEST_F(OptionsCatalogueTest, SectionsInMenuOrderWithTheirCaptionsAndSizes)
{
    struct Case {
        const char *section;
        const char *menuCaption;
        int items;
    };
    const Case cases[] = {
        {"NonUI", "", 17},
        {"UserLocation", "現在地", 14},
        {"Notification", "通知", 18},
        {"KyoshinBasic", "モニタ基本", 32},
        {"EEW", "EEW", 27},
        {"JmaEqInfo", "地震履歴", 3},
        {"VolCam", "火山カメラ", 12},
        {"NetAccess", "ネットワーク", 8},
        {"Yahoo", "Yahoo", 3},
        {"InfoPanel", "情報パネル", 23},
        {"JapanMap", "モニタ地図", 19},
        {"LabelOnMap", "地図ラベル", 51},
        {"LabelOnShindoMap", "震度ラベル", 51},
        {"LabelOnWorldMap", "世界都市", 25},
    };
    TOptions options(IniPath());
    ASSERT_EQ(options.ClassList().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.section);
        const TOptionsItemList &section = *options.ClassList()[i];
        EXPECT_EQ(section.SectionName(), QString::fromUtf8(c.section));
        EXPECT_EQ(section.OptionsClassName(), QString::fromUtf8(c.menuCaption));
        EXPECT_EQ(section.Count(), c.items);
        for (int index = 0; index < section.Count(); ++index) {
            const TOptionsItem &item = section.Item(index);
            EXPECT_EQ(item.Section(), section.SectionName()) << index;
            EXPECT_FALSE(item.KeyName().isEmpty()) << index;
            EXPECT_FALSE(item.Caption().isEmpty()) << index;
        }
    }
    EXPECT_FALSE(QFile::exists(ErrorLogPath())) << ErrorLog().toStdString();
}

// Every named property reads the item its key names.
TEST_F(OptionsCatalogueTest, PropertiesPointAtTheirKeys)
{
    struct Property {
        const char *section;
        const char *key;
        int index;
    };
#define PROPERTY(Section, Name)                                                                    \
    {                                                                                              \
#Section, #Name, TOptions##Section::k##Name                                                \
    }
    const Property properties[] = {
        PROPERTY(NonUI, MainFormLeft),
        PROPERTY(NonUI, MainFormTop),
        PROPERTY(NonUI, TrainingFormLeft),
        PROPERTY(NonUI, TrainingFormTop),
        PROPERTY(NonUI, UTCEnabled),
        PROPERTY(NonUI, ScaleBlack),
        PROPERTY(NonUI, ScaleWhite),
        PROPERTY(NonUI, PopupBack),
        PROPERTY(NonUI, IsDebug),
        PROPERTY(NonUI, DebugInfo),
        PROPERTY(NonUI, SubscribedToTopic),
        PROPERTY(NonUI, CoarseLocationPermission),
        PROPERTY(NonUI, FineLocationPermission),
        PROPERTY(NonUI, ExternalStoragePermission),
        PROPERTY(NonUI, PostNotificationsPermission),
        PROPERTY(NonUI, LastKyoshinIndexCategory),
        PROPERTY(NonUI, LastKyoshinIndexItem),
        PROPERTY(Location, Longitude),
        PROPERTY(Location, Latitude),
        PROPERTY(Location, AreaName),
        PROPERTY(Location, AreaCode),
        PROPERTY(Location, Prefecture),
        PROPERTY(Location, City),
        PROPERTY(Location, CityCode),
        PROPERTY(Location, AmpFactor),
        PROPERTY(Location, DrawOnMap),
        PROPERTY(Location, MarkerType),
        PROPERTY(Location, DrawOpacity),
        PROPERTY(Location, DeviceLocationEnabled),
        PROPERTY(NetAccess, TimeOut),
        PROPERTY(NetAccess, KyoshinTimeOut),
        PROPERTY(NetAccess, UserAgent),
        PROPERTY(NetAccess, AcceptEncoding),
        PROPERTY(NetAccess, NTPServerURL),
        PROPERTY(NetAccess, NTPPort),
        PROPERTY(NetAccess, YahooURL),
        PROPERTY(NetAccess, HTTPThreadCount),
        PROPERTY(EEW, PWaveVisible),
        PROPERTY(EEW, PWaveColor),
        PROPERTY(EEW, PWaveFill),
        PROPERTY(EEW, PWaveFillStart),
        PROPERTY(EEW, PWaveFillEnd),
        PROPERTY(EEW, PWaveFillFocusOnOuter),
        PROPERTY(EEW, SWaveVisible),
        PROPERTY(EEW, SWaveColor),
        PROPERTY(EEW, SWaveFill),
        PROPERTY(EEW, SWaveFillStart),
        PROPERTY(EEW, SWaveFillEnd),
        PROPERTY(EEW, SWaveFillFocusOnOuter),
        PROPERTY(EEW, AfterEachReport),
        PROPERTY(EEW, AfterLastReport),
        PROPERTY(EEW, AfterSWaveReached),
        PROPERTY(EEW, AfterLastUpdate),
        PROPERTY(EEW, AcceptableReportDelay),
        PROPERTY(EEW, SoundOverInt),
        PROPERTY(EEW, MoveAndZoomMap),
        PROPERTY(EEW, Wakeup),
        PROPERTY(EEW, StayOnTop),
        PROPERTY(EEW, AddToLog),
        PROPERTY(EEW, Screenshot),
        PROPERTY(JapanMap, IsSeaMono),
        PROPERTY(JapanMap, SeaMonoColor),
        PROPERTY(JapanMap, SeaGradColor1),
        PROPERTY(JapanMap, SeaGradColor2),
        PROPERTY(JapanMap, IsJapanMono),
        PROPERTY(JapanMap, JapanMonoColor),
        PROPERTY(JapanMap, JapanGradColor1),
        PROPERTY(JapanMap, JapanGradColor2),
        PROPERTY(JapanMap, IsForeignDraw),
        PROPERTY(JapanMap, IsForeignMono),
        PROPERTY(JapanMap, ForeignMonoColor),
        PROPERTY(JapanMap, ForeignGradColor1),
        {"JapanMap", "ForeignGrad2Color", TOptionsJapanMap::kForeignGradColor2},
        PROPERTY(JapanMap, IsKenkyoDraw),
        PROPERTY(JapanMap, KenkyoBlend),
        PROPERTY(LabelOnMap, Enabled),
        PROPERTY(LabelOnMap, FontColor),
        PROPERTY(LabelOnMap, FontSize),
        PROPERTY(LabelOnShindoMap, Enabled),
        PROPERTY(LabelOnShindoMap, FontColor),
        PROPERTY(LabelOnShindoMap, FontSize),
        PROPERTY(LabelOnWorldMap, Enabled),
        PROPERTY(LabelOnWorldMap, FontColor),
        PROPERTY(LabelOnWorldMap, FontSize),
        PROPERTY(KyoshinBasic, DataSource),
        PROPERTY(KyoshinBasic, SpotSize),
        PROPERTY(KyoshinBasic, NoBlueSpot),
        PROPERTY(KyoshinBasic, ShindoIcon),
        PROPERTY(KyoshinBasic, ShindoIconMin),
        PROPERTY(KyoshinBasic, IndexFontName),
        PROPERTY(KyoshinBasic, IndexFontSize),
        PROPERTY(KyoshinBasic, IndexFontColor),
        PROPERTY(KyoshinBasic, IndexFontColorEEW),
        PROPERTY(KyoshinBasic, IndexFontColorEEWInner),
        PROPERTY(KyoshinBasic, IndexFontColorKyoshin),
        PROPERTY(KyoshinBasic, IsIndexFontBold),
        PROPERTY(KyoshinBasic, TimeFontName),
        PROPERTY(KyoshinBasic, TimeFontSize),
        PROPERTY(KyoshinBasic, TimeFontColor),
        PROPERTY(KyoshinBasic, IsTimeFontBold),
        PROPERTY(KyoshinBasic, KMInfoPanelColor),
        PROPERTY(KyoshinBasic, KMInfoPanelOpacity),
        PROPERTY(KyoshinBasic, KMInfoPanelMargin),
        {"KyoshinBasic", "ShindoPanelEnabled", TOptionsKyoshinBasic::kShindoPanel},
        PROPERTY(KyoshinBasic, ShindoPanelMin),
        PROPERTY(KyoshinBasic, TitleBackColor),
        PROPERTY(KyoshinBasic, TitleTextColor),
        PROPERTY(KyoshinBasic, ItemsBackColor),
        PROPERTY(KyoshinBasic, ItemsTextColor),
        PROPERTY(KyoshinBasic, SubItemsTextColor),
        PROPERTY(KyoshinBasic, AccessDelay),
        PROPERTY(Yahoo, MapUrl),
        PROPERTY(Yahoo, SiteListUrl),
        PROPERTY(Yahoo, ShindoColorUrl),
        PROPERTY(InfoPanel, BackColorNormal),
        PROPERTY(InfoPanel, BackColorEEW),
        PROPERTY(InfoPanel, BackColorAlert),
        PROPERTY(InfoPanel, Magnitude0),
        PROPERTY(InfoPanel, Magnitude1),
        PROPERTY(InfoPanel, Magnitude2),
        PROPERTY(InfoPanel, Magnitude3),
        PROPERTY(InfoPanel, Magnitude4),
        PROPERTY(InfoPanel, Magnitude5),
        PROPERTY(InfoPanel, Magnitude6),
        PROPERTY(InfoPanel, Magnitude7),
        PROPERTY(InfoPanel, Magnitude8),
        PROPERTY(InfoPanel, Magnitude9),
        PROPERTY(InfoPanel, YuyoLongerThan120),
        PROPERTY(InfoPanel, YuyoLongerThan10),
        PROPERTY(InfoPanel, YuyoShorterThan9),
        PROPERTY(InfoPanel, YuyoReached),
        PROPERTY(InfoPanel, CountDownEnabled),
        PROPERTY(InfoPanel, EstShindoEnabled),
        PROPERTY(Notification, PackageName),
        PROPERTY(Notification, Topic),
        PROPERTY(Notification, ReceiveEnabled),
        PROPERTY(Notification, DeviceToken),
        PROPERTY(Notification, SendEnabled),
        PROPERTY(Notification, ToTopic),
        PROPERTY(Notification, ToDeviceToken),
        PROPERTY(Notification, SendUrl),
        PROPERTY(Notification, ServerKey),
        PROPERTY(Notification, SenderID),
        PROPERTY(Notification, Title),
        PROPERTY(Notification, Body),
        PROPERTY(Notification, Priority),
        PROPERTY(Notification, TimeToLive),
        PROPERTY(Notification, Sound),
        PROPERTY(Notification, Badge),
        PROPERTY(JmaEqInfo, AutoUpdate),
        PROPERTY(JmaEqInfo, Interval),
        PROPERTY(JmaEqInfo, GetCount),
        PROPERTY(VolCam, MainURL),
        PROPERTY(VolCam, ImageURL),
        PROPERTY(VolCam, VolCamFolder),
        PROPERTY(VolCam, MaxImages),
        PROPERTY(VolCam, AutoLevelMinRange),
        PROPERTY(VolCam, PlayFrameTime),
        PROPERTY(VolCam, VolInfoUrl),
        {"VolCam", "GifNormalFrameTime", TOptionsVolCam::kNormalFrameTime},
        {"VolCam", "GifLastFrameTime", TOptionsVolCam::kLastFrameTime},
        PROPERTY(VolCam, Loop),
        PROPERTY(VolCam, Comment),
    };
#undef PROPERTY
    TOptions options(IniPath());
    auto sections = SectionsByProperty(options);
    for (const Property &property : properties) {
        SCOPED_TRACE(std::string(property.section) + "." + property.key);
        const TOptionsItemList *section = sections.at(QString::fromUtf8(property.section));
        EXPECT_EQ(section->Item(property.index).KeyName(), QString::fromUtf8(property.key));
    }
}

} // namespace
} // namespace tavrio
