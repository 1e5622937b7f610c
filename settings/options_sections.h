#pragma once

#include <QString>

#include "common/records.h"
#include "settings/option_accessors.h"
#include "settings/options_item.h"

namespace tavrio {

// The sections of the settings, one class per ini section. Each builds its items from its
// own table of item strings (options_sections.cpp, options_label_sections.cpp); the
// properties below are the items' values by position, headers counted.

// [NonUI] Window positions and flags of the program itself; never shown in the editor.
class TOptionsNonUI final : public TOptionsItemList {
public:
    explicit TOptionsNonUI(TIniFile *ini);

    TAVRIO_OPTION_INTEGER(MainFormLeft, 0)
    TAVRIO_OPTION_INTEGER(MainFormTop, 1)
    TAVRIO_OPTION_INTEGER(TrainingFormLeft, 2)
    TAVRIO_OPTION_INTEGER(TrainingFormTop, 3)
    TAVRIO_OPTION_BOOLEAN(UTCEnabled, 4)
    TAVRIO_OPTION_COLOR(ScaleBlack, 5)
    TAVRIO_OPTION_COLOR(ScaleWhite, 6)
    TAVRIO_OPTION_COLOR(PopupBack, 7)
    TAVRIO_OPTION_BOOLEAN(IsDebug, 8)
    TAVRIO_OPTION_BOOLEAN(DebugInfo, 9)
    TAVRIO_OPTION_BOOLEAN(SubscribedToTopic, 10)
    TAVRIO_OPTION_BOOLEAN(CoarseLocationPermission, 11)
    TAVRIO_OPTION_BOOLEAN(FineLocationPermission, 12)
    TAVRIO_OPTION_BOOLEAN(ExternalStoragePermission, 13)
    TAVRIO_OPTION_BOOLEAN(PostNotificationsPermission, 14)
    TAVRIO_OPTION_INTEGER(LastKyoshinIndexCategory, 15)
    TAVRIO_OPTION_INTEGER(LastKyoshinIndexItem, 16)
};

// [UserLocation] The home location: where the user is, and how the home marker is drawn.
class TOptionsLocation final : public TOptionsItemList {
public:
    explicit TOptionsLocation(TIniFile *ini);

    TAVRIO_OPTION_SINGLE(Longitude, 0)
    TAVRIO_OPTION_SINGLE(Latitude, 1)
    TAVRIO_OPTION_STRING(AreaName, 2)
    TAVRIO_OPTION_INTEGER(AreaCode, 3)
    TAVRIO_OPTION_STRING(Prefecture, 4)
    TAVRIO_OPTION_STRING(City, 5)
    TAVRIO_OPTION_STRING(CityCode, 6)
    TAVRIO_OPTION_SINGLE(AmpFactor, 7)
    TAVRIO_OPTION_BOOLEAN(DrawOnMap, 9)
    TAVRIO_OPTION_INTEGER(MarkerType, 10)
    TAVRIO_OPTION_SINGLE(DrawOpacity, 11)
    TAVRIO_OPTION_BOOLEAN(DeviceLocationEnabled, 13)

    // X = Longitude, Y = Latitude.
    TPointF Point() const;
};

// [Notification] Push messages to phones. ServerKey is secret (never logged, masked in the editor).
class TOptionsNotification final : public TOptionsItemList {
public:
    explicit TOptionsNotification(TIniFile *ini);

    TAVRIO_OPTION_STRING(PackageName, 0)
    TAVRIO_OPTION_STRING(Topic, 1)
    TAVRIO_OPTION_BOOLEAN(ReceiveEnabled, 3)
    TAVRIO_OPTION_STRING(DeviceToken, 4)
    TAVRIO_OPTION_BOOLEAN(SendEnabled, 6)
    TAVRIO_OPTION_BOOLEAN(ToTopic, 7)
    TAVRIO_OPTION_STRING(ToDeviceToken, 8)
    TAVRIO_OPTION_STRING(SendUrl, 9)
    TAVRIO_OPTION_STRING(ServerKey, 10)
    TAVRIO_OPTION_STRING(SenderID, 11)
    TAVRIO_OPTION_STRING(Title, 12)
    TAVRIO_OPTION_STRING(Body, 13)
    TAVRIO_OPTION_INTEGER(Priority, 14)
    TAVRIO_OPTION_INTEGER(TimeToLive, 15)
    TAVRIO_OPTION_INTEGER(Sound, 16)
    TAVRIO_OPTION_INTEGER(Badge, 17)
    // 0 the legacy FCM document, 1 ntfy, 2 a JSON webhook, 3 FCM HTTP v1.
    TAVRIO_OPTION_INTEGER(PushService, 19)
    TAVRIO_OPTION_STRING(NtfyUrl, 20)
    TAVRIO_OPTION_STRING(NtfyToken, 21)
    TAVRIO_OPTION_STRING(WebhookUrl, 22)
    TAVRIO_OPTION_STRING(FcmKeyFile, 23)

    // "normal", "high", or empty for any other Priority.
    QString PriorityStr() const;
    // The Sound choice's file name; "default" for any other Sound.
    QString SoundFile() const;
    // Badge in decimal.
    QString BadgeStr() const;
};

// [KyoshinBasic] The realtime monitor: data source, site drawing, info and intensity panels, access
// delay.
class TOptionsKyoshinBasic final : public TOptionsItemList {
public:
    explicit TOptionsKyoshinBasic(TIniFile *ini);

    TAVRIO_OPTION_INTEGER(DataSource, 1)
    TAVRIO_OPTION_INTEGER(SpotSize, 3)
    TAVRIO_OPTION_INTEGER(NoBlueSpot, 4)
    TAVRIO_OPTION_BOOLEAN(ShindoIcon, 5)
    TAVRIO_OPTION_INTEGER(ShindoIconMin, 6)
    TAVRIO_OPTION_STRING(IndexFontName, 8)
    TAVRIO_OPTION_SINGLE(IndexFontSize, 9)
    TAVRIO_OPTION_COLOR(IndexFontColor, 10)
    TAVRIO_OPTION_COLOR(IndexFontColorEEW, 11)
    TAVRIO_OPTION_COLOR(IndexFontColorEEWInner, 12)
    TAVRIO_OPTION_COLOR(IndexFontColorKyoshin, 13)
    TAVRIO_OPTION_BOOLEAN(IsIndexFontBold, 14)
    TAVRIO_OPTION_STRING(TimeFontName, 15)
    TAVRIO_OPTION_SINGLE(TimeFontSize, 16)
    TAVRIO_OPTION_COLOR(TimeFontColor, 17)
    TAVRIO_OPTION_BOOLEAN(IsTimeFontBold, 18)
    TAVRIO_OPTION_COLOR(KMInfoPanelColor, 19)
    TAVRIO_OPTION_SINGLE(KMInfoPanelOpacity, 20)
    TAVRIO_OPTION_INTEGER(KMInfoPanelMargin, 21)
    TAVRIO_OPTION_BOOLEAN(ShindoPanel, 23)
    TAVRIO_OPTION_INTEGER(ShindoPanelMin, 24)
    TAVRIO_OPTION_COLOR(TitleBackColor, 25)
    TAVRIO_OPTION_COLOR(TitleTextColor, 26)
    TAVRIO_OPTION_COLOR(ItemsBackColor, 27)
    TAVRIO_OPTION_COLOR(ItemsTextColor, 28)
    TAVRIO_OPTION_COLOR(SubItemsTextColor, 29)
    TAVRIO_OPTION_INTEGER(AccessDelay, 31)
    TAVRIO_OPTION_BOOLEAN(StartAtLogin, 33)
    TAVRIO_OPTION_BOOLEAN(CloseToTray, 34)
    // Megabytes a log file may grow to before it is rotated.
    TAVRIO_OPTION_INTEGER(LogMaxSize, 36)
};

// [EEW] Early-warning display: wave fronts and what happens on a warning.
class TOptionsEEW final : public TOptionsItemList {
public:
    explicit TOptionsEEW(TIniFile *ini);

    TAVRIO_OPTION_BOOLEAN(PWaveVisible, 1)
    TAVRIO_OPTION_COLOR(PWaveColor, 2)
    TAVRIO_OPTION_BOOLEAN(PWaveFill, 3)
    TAVRIO_OPTION_INTEGER(PWaveFillStart, 4)
    TAVRIO_OPTION_INTEGER(PWaveFillEnd, 5)
    TAVRIO_OPTION_BOOLEAN(PWaveFillFocusOnOuter, 6)
    TAVRIO_OPTION_BOOLEAN(SWaveVisible, 8)
    TAVRIO_OPTION_COLOR(SWaveColor, 9)
    TAVRIO_OPTION_BOOLEAN(SWaveFill, 10)
    TAVRIO_OPTION_INTEGER(SWaveFillStart, 11)
    TAVRIO_OPTION_INTEGER(SWaveFillEnd, 12)
    TAVRIO_OPTION_BOOLEAN(SWaveFillFocusOnOuter, 13)
    TAVRIO_OPTION_INTEGER(AfterEachReport, 15)
    TAVRIO_OPTION_INTEGER(AfterLastReport, 16)
    TAVRIO_OPTION_INTEGER(AfterSWaveReached, 17)
    TAVRIO_OPTION_INTEGER(AfterLastUpdate, 18)
    TAVRIO_OPTION_INTEGER(AcceptableReportDelay, 19)
    TAVRIO_OPTION_SINGLE(SoundOverInt, 21)
    TAVRIO_OPTION_BOOLEAN(MoveAndZoomMap, 22)
    TAVRIO_OPTION_BOOLEAN(Wakeup, 23)
    TAVRIO_OPTION_BOOLEAN(StayOnTop, 24)
    TAVRIO_OPTION_BOOLEAN(AddToLog, 25)
    TAVRIO_OPTION_BOOLEAN(Screenshot, 26)
    TAVRIO_OPTION_BOOLEAN(CountdownTick, 28)
    TAVRIO_OPTION_BOOLEAN(TrainingSound, 29)
    TAVRIO_OPTION_BOOLEAN(DesktopNotification, 30)
    TAVRIO_OPTION_BOOLEAN(OutageNotification, 31)
};

// [JmaEqInfo] The JMA earthquake list.
class TOptionsJmaEqInfo final : public TOptionsItemList {
public:
    explicit TOptionsJmaEqInfo(TIniFile *ini);

    TAVRIO_OPTION_BOOLEAN(AutoUpdate, 0)
    TAVRIO_OPTION_INTEGER(Interval, 1)
    TAVRIO_OPTION_INTEGER(GetCount, 2)
};

// [VolCam] The volcano camera browser and its GIF builder.
class TOptionsVolCam final : public TOptionsItemList {
public:
    explicit TOptionsVolCam(TIniFile *ini);

    TAVRIO_OPTION_STRING(MainURL, 0)
    TAVRIO_OPTION_STRING(ImageURL, 1)
    TAVRIO_OPTION_STRING(VolCamFolder, 2)
    TAVRIO_OPTION_INTEGER(MaxImages, 3)
    TAVRIO_OPTION_INTEGER(AutoLevelMinRange, 4)
    TAVRIO_OPTION_INTEGER(PlayFrameTime, 5)
    TAVRIO_OPTION_STRING(VolInfoUrl, 6)
    TAVRIO_OPTION_INTEGER(NormalFrameTime, 8)
    TAVRIO_OPTION_INTEGER(LastFrameTime, 9)
    TAVRIO_OPTION_BOOLEAN(Loop, 10)
    TAVRIO_OPTION_STRING(Comment, 11)
};

// [NetAccess] Network access; read by the fetch threads while they run.
class TOptionsNetAccess final : public TOptionsItemList {
public:
    explicit TOptionsNetAccess(TIniFile *ini);

    TAVRIO_OPTION_INTEGER(TimeOut, 0)
    TAVRIO_OPTION_INTEGER(KyoshinTimeOut, 1)
    TAVRIO_OPTION_STRING(UserAgent, 2)
    TAVRIO_OPTION_STRING(AcceptEncoding, 3)
    TAVRIO_OPTION_STRING(NTPServerURL, 4)
    TAVRIO_OPTION_INTEGER(NTPPort, 5)
    TAVRIO_OPTION_STRING(YahooURL, 6)
    TAVRIO_OPTION_INTEGER(HTTPThreadCount, 7)
};

// [Yahoo] Addresses on the realtime feed provider.
class TOptionsYahoo final : public TOptionsItemList {
public:
    explicit TOptionsYahoo(TIniFile *ini);

    TAVRIO_OPTION_STRING(MapUrl, 0)
    TAVRIO_OPTION_STRING(SiteListUrl, 1)
    TAVRIO_OPTION_STRING(ShindoColorUrl, 2)
};

// [InfoPanel] Colours of the EEW information panel.
class TOptionsInfoPanel final : public TOptionsItemList {
public:
    explicit TOptionsInfoPanel(TIniFile *ini);

    TAVRIO_OPTION_COLOR(BackColorNormal, 1)
    TAVRIO_OPTION_COLOR(BackColorEEW, 2)
    TAVRIO_OPTION_COLOR(BackColorAlert, 3)
    TAVRIO_OPTION_COLOR(Magnitude0, 5)
    TAVRIO_OPTION_COLOR(Magnitude1, 6)
    TAVRIO_OPTION_COLOR(Magnitude2, 7)
    TAVRIO_OPTION_COLOR(Magnitude3, 8)
    TAVRIO_OPTION_COLOR(Magnitude4, 9)
    TAVRIO_OPTION_COLOR(Magnitude5, 10)
    TAVRIO_OPTION_COLOR(Magnitude6, 11)
    TAVRIO_OPTION_COLOR(Magnitude7, 12)
    TAVRIO_OPTION_COLOR(Magnitude8, 13)
    TAVRIO_OPTION_COLOR(Magnitude9, 14)
    TAVRIO_OPTION_COLOR(YuyoLongerThan120, 16)
    TAVRIO_OPTION_COLOR(YuyoLongerThan10, 17)
    TAVRIO_OPTION_COLOR(YuyoShorterThan9, 18)
    TAVRIO_OPTION_COLOR(YuyoReached, 19)
    TAVRIO_OPTION_BOOLEAN(CountDownEnabled, 21)
    TAVRIO_OPTION_BOOLEAN(EstShindoEnabled, 22)
};

// [JapanMap] Colours of the Japan base map.
class TOptionsJapanMap final : public TOptionsItemList {
public:
    explicit TOptionsJapanMap(TIniFile *ini);

    TAVRIO_OPTION_BOOLEAN(IsSeaMono, 1)
    TAVRIO_OPTION_COLOR(SeaMonoColor, 2)
    TAVRIO_OPTION_COLOR(SeaGradColor1, 3)
    TAVRIO_OPTION_COLOR(SeaGradColor2, 4)
    TAVRIO_OPTION_BOOLEAN(IsJapanMono, 6)
    TAVRIO_OPTION_COLOR(JapanMonoColor, 7)
    TAVRIO_OPTION_COLOR(JapanGradColor1, 8)
    TAVRIO_OPTION_COLOR(JapanGradColor2, 9)
    TAVRIO_OPTION_BOOLEAN(IsForeignDraw, 11)
    TAVRIO_OPTION_BOOLEAN(IsForeignMono, 12)
    TAVRIO_OPTION_COLOR(ForeignMonoColor, 13)
    TAVRIO_OPTION_COLOR(ForeignGradColor1, 14)
    TAVRIO_OPTION_COLOR(ForeignGradColor2, 15)
    TAVRIO_OPTION_BOOLEAN(IsKenkyoDraw, 17)
    TAVRIO_OPTION_SINGLE(KenkyoBlend, 18)
};
// The three place-label sections share one shape: Enabled, FontColor, FontSize, a header,
// then one Boolean per place whose hint carries the place's position as
// "...［latitude_longitude］...".
class TOptionsLabelSection : public TOptionsItemList {
public:
    TAVRIO_OPTION_BOOLEAN(Enabled, 0)
    TAVRIO_OPTION_COLOR(FontColor, 1)
    TAVRIO_OPTION_SINGLE(FontSize, 2)

    // Places count from 1. An index outside the places gives false, an empty text and the
    // point (0, 0).
    int CityCount() const { return Count() - kFirstCityIndex; }
    bool GetCityEnabled(int index) const;
    QString GetCityLabel(int index) const;
    // X = longitude, Y = latitude, read from the place's hint.
    TPointF GetCityPos(int index) const;

protected:
    // Place n is the item at n + 3.
    static constexpr int kFirstCityIndex = 4;
    TOptionsLabelSection(TIniFile *ini, QString optionsClassName, const char *className);

private:
    bool IsCityIndex(int index) const;
    const char *m_className;
};

// [LabelOnMap] Place names on the monitor map.
class TOptionsLabelOnMap final : public TOptionsLabelSection {
public:
    explicit TOptionsLabelOnMap(TIniFile *ini);
};

// [LabelOnShindoMap] Place names on the intensity map.
class TOptionsLabelOnShindoMap final : public TOptionsLabelSection {
public:
    explicit TOptionsLabelOnShindoMap(TIniFile *ini);
};

// [LabelOnWorldMap] City names on the world map.
class TOptionsLabelOnWorldMap final : public TOptionsLabelSection {
public:
    explicit TOptionsLabelOnWorldMap(TIniFile *ini);
};

} // namespace tavrio
