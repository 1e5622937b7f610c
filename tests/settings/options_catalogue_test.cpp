/*
 * Checks the whole option catalogue: its sections and items, the index constants behind the named
 * properties, the defaults, and the way values pass through the ini file. The tests build a
 * TOptions on the fixture's ini path, and many then walk ClassList() and the items of its
 * sections, so a newly added item is covered without a new test. Where a test writes and reads
 * back, the first TOptions calls WriteAll() and is destroyed before a second reader opens the
 * file. Two tests compare generated text with golden copies in the source tree, which ExpectGolden
 * can also rewrite.
 */
#include <map>

#include <gtest/gtest.h>

#include <QFile>

#include "common/globals.h"
#include "settings/options.h"
#include "tests/settings/settings_fixture.h"

namespace tavrio {
namespace {

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class OptionsCatalogueTest : public test::SettingsFolderTest { };

// Maps accessor names to sections. These are not always the names in the ini file: the Location()
// section is called UserLocation there, so a lookup by SectionName() would miss it. The pointers
// refer into options and are valid only while it lives.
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
    // The rows stand in the order of ClassList(), which is compared by position, so a section that
    // moves fails here even if its contents are unchanged. Adding or removing an item means
    // changing the count in its row.
    const Case cases[] = {
        {"NonUI", "", 17},
        {"UserLocation", "現在地", 14},
        {"Notification", "通知", 24},
        {"KyoshinBasic", "モニタ基本", 37},
        {"EEW", "EEW", 32},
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
    // Fatal, because the loop below indexes ClassList() by the table's length and would run past
    // the end of a shorter list.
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
            // A line break in one of these texts would split the item's line in DescribeCatalogue,
            // which relies on one line per item.
            for (const QString &field : {item.Caption(), item.HintText(), item.ArrayStr()}) {
                EXPECT_FALSE(field.contains(u'\n')) << index;
            }
            // For numeric items ArrayStr holds the range. A range text that is present but was not
            // understood shows up here as a non-empty ArrayStr without a range.
            if (item.ItemType() == itSingle || item.ItemType() == itInteger) {
                EXPECT_EQ(item.HasRange(), !item.ArrayStr().isEmpty()) << index;
            }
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
// Turns one pair of names into the section, the key text and the index constant: PROPERTY(EEW,
// PWaveFill) becomes "EEW", "PWaveFill", TOptionsEEW::kPWaveFill. It therefore fits only where the
// key in the file and the constant after its k are spelled alike.
#define PROPERTY(Section, Name)                                                                    \
    {                                                                                              \
#Section, #Name, TOptions##Section::k##Name                                                \
    }
    // Four rows are written out by hand because key and constant differ, for example
    // ForeignGrad2Color against kForeignGradColor2. The first column is the accessor name used by
    // SectionsByProperty, not the section name in the file. The table is kept by hand, so a new
    // constant is checked only once it has a row here.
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
        // at() throws for a name that is not in the map, so a misspelt section fails the test
        // instead of passing unnoticed.
        const TOptionsItemList *section = sections.at(QString::fromUtf8(property.section));
        // The constants are positions in the section. Inserting an item without moving the
        // constants after it makes a property read its neighbour, and this comparison catches
        // that.
        EXPECT_EQ(section->Item(property.index).KeyName(), QString::fromUtf8(property.key));
    }
}

// How the catalogue's items describe themselves: one line per item. A change of a caption,
// hint, default or range shows up against the committed copy.
QString DescribeCatalogue(TOptions &options)
{
    // The fields are section, index, key, type, default, ArrayStr, caption and hint, separated by
    // a bar. Since the index is part of the line, inserting an item also changes the lines of the
    // items after it in that section.
    QString text;
    for (const TOptionsItemList *section : options.ClassList()) {
        for (int index = 0; index < section->Count(); ++index) {
            const TOptionsItem &item = section->Item(index);
            QString defaultText;
            switch (item.ItemType()) {
            case itColor:
                // Colours are written as eight upper-case hexadecimal digits, padded with zeros:
                // 0x80FFFFFF gives $80FFFFFF and 0 gives $00000000.
                defaultText = u'$'
                    + QStringLiteral("%1")
                          .arg(section->GetColorDefault(index), 8, 16, QChar(u'0'))
                          .toUpper();
                break;
            case itFolder:
            case itFile:
                // Default paths may lie under the application folder, which need not be the same
                // from run to run. They are collapsed first so that the golden text stays
                // comparable.
                defaultText = CollapseAppDir(section->GetStringDefault(index));
                break;
            case itHeader:
                // Headers carry no default, so their field stays empty.
                break;
            default:
                defaultText = section->GetStringDefault(index);
                break;
            }
            text += QStringList({item.Section(), QString::number(index), item.KeyName(),
                                    ItemTypeName(item.ItemType()), defaultText, item.ArrayStr(),
                                    item.Caption(), item.HintText()})
                        .join(u'|')
                + u'\n';
        }
    }
    return text;
}

QString GoldenPath(const char *name)
{
    // TAVRIO_SOURCE_DIR has to be a string literal, as it is joined to the path at compile time.
    // The golden files are thus read and rewritten in the source tree, not in a copy beside the
    // test program.
    return QStringLiteral(TAVRIO_SOURCE_DIR "/tests/settings/golden/") + QString::fromUtf8(name);
}

// Regenerate after a deliberate change with TAVRIO_UPDATE_GOLDEN=1 set for one run of this
// test program, then review the diff of tests/settings/golden/ before committing it.
void ExpectGolden(const char *name, const QByteArray &actual)
{
    const QString path = GoldenPath(name);
    // Only the presence of the variable counts, so setting it to 0 or to nothing also rewrites the
    // file. Such a run returns without comparing and says nothing about whether the output is
    // right.
    if (qEnvironmentVariableIsSet("TAVRIO_UPDATE_GOLDEN")) {
        test::WriteFile(path, actual);
        return;
    }
    // A fatal check leaves only this helper; the calling test goes on after it. This form also
    // requires the function to return void.
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    EXPECT_EQ(QString::fromUtf8(actual), QString::fromUtf8(test::ReadFile(path)));
}

TEST_F(OptionsCatalogueTest, FreshStartWritesEveryDefaultInCatalogueOrder)
{
    {
        TOptions options(IniPath());
        // No value was changed before this call, so the bytes read below also prove that untouched
        // defaults are written out.
        options.WriteAll();
    }
    const QByteArray bytes = test::ReadFile(IniPath());
    // Looks at the raw bytes for the UTF-8 byte order mark, the CRLF line ends and the first key.
    // Being fatal, it also stops an update run from storing a golden file with a broken beginning.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF[NonUI]\r\nMainFormLeft=100\r\n"));
    ExpectGolden("fresh_start.ini", bytes);

    // The world map's label colour is its own key, apart from the monitor map's.
    TIniFile ini;
    ini.LoadFromBytes(bytes);
    EXPECT_EQ(ini.ReadString(QStringLiteral("LabelOnWorldMap"), QStringLiteral("FontColor"), {}),
        QStringLiteral("$80FFFFFF"));
    EXPECT_EQ(ini.Sections().size(), 14);
}

TEST_F(OptionsCatalogueTest, CatalogueTextsMatchTheCommittedDescription)
{
    TOptions options(IniPath());
    // Captions, hints and ranges are not part of the ini file, so fresh_start.ini cannot show a
    // change in them; this second golden file does.
    ExpectGolden("catalogue.txt", DescribeCatalogue(options).toUtf8());
}

// A value unlike the default that the item's range and type allow.
TOptionValue OtherValue(const TOptionsItemList &section, int index)
{
    const TOptionsItem &item = section.Item(index);
    switch (item.ItemType()) {
    // For a ranged number one end of the range is taken: with 1 to 10 and a default of 4 the
    // result is 1, and with a default of 1 it is 10. Both ends are values the item has to accept,
    // so the round trip tests the limits as well.
    case itInteger: {
        const qint32 value = section.GetIntegerDefault(index);
        if (!item.HasRange())
            return value + 7;
        const auto min = static_cast<qint32>(item.Min());
        return value != min ? min : static_cast<qint32>(item.Max());
    }
    case itSingle: {
        const float value = section.GetSingleDefault(index);
        // The sum is made in single precision and only then widened, since the value read back
        // from the file is a widened single too. A sum made in double could hold digits that a
        // single loses, and the later comparison would fail.
        if (!item.HasRange())
            return double(value + 1.5f);
        return double(value != item.Min() ? item.Min() : item.Max());
    }
    case itBoolean:
        return !section.GetBooleanDefault(index);
    case itStrList:
        // The value of a list item is the position of the choice. The next one is taken, wrapping
        // at the end: with three choices, 2 becomes 0. The list must not be empty, and with a
        // single choice the result would equal the default, which the caller's ASSERT_NE reports.
        return qint32((section.GetIntegerDefault(index) + 1) % item.Choices().size());
    case itColor:
        // The mask flips bits in all four bytes, so the result differs from any default:
        // 0x80FFFFFF becomes 0xDAA5A5A5.
        return static_cast<qint32>(section.GetColorDefault(index) ^ 0x5A5A5A5Au);
    case itString:
    case itPassword:
        // The tail holds characters that have a meaning in ini files, such as the equals sign, the
        // semicolon and brackets, together with blanks and non-ASCII text. They have to come back
        // unchanged.
        return section.GetStringDefault(index) + QStringLiteral(" 値, =;[x]");
    case itFolder:
    case itFile:
        // Lies under AppFolder and has a non-ASCII part, so that both survive being written and
        // read.
        return AppFolder + QStringLiteral("/sub/フォルダ");
    case itHeader:
        break;
    }
    return {};
}

TEST_F(OptionsCatalogueTest, EveryItemDefaultsThenRoundTripsThroughTheFile)
{
    // Filled while the values are set and read again after the reload, keyed by section and key as
    // in the file.
    std::map<QString, TOptionValue> expected;
    {
        TOptions options(IniPath());
        for (TOptionsItemList *section : options.ClassList()) {
            for (int index = 0; index < section->Count(); ++index) {
                TOptionsItem &item = section->Item(index);
                SCOPED_TRACE((item.Section() + u'.' + item.KeyName()).toStdString());
                EXPECT_EQ(item.Value(), item.DefaultValue());
                // Headers hold no value to change, and OtherValue would return an empty one for
                // them.
                if (item.ItemType() == itHeader)
                    continue;
                EXPECT_FALSE(ValueIsEmpty(item.DefaultValue()));
                const TOptionValue other = OtherValue(*section, index);
                // If both were equal, the reload could pass just by falling back to the default,
                // and the round trip would prove nothing.
                ASSERT_NE(other, item.DefaultValue());
                item.SetValue(other);
                expected[item.Section() + u'/' + item.KeyName()] = other;
            }
        }
        options.WriteAll();
    }
    TOptions reloaded(IniPath());
    std::size_t checked = 0;
    for (TOptionsItemList *section : reloaded.ClassList()) {
        for (int index = 0; index < section->Count(); ++index) {
            const TOptionsItem &item = section->Item(index);
            if (item.ItemType() == itHeader)
                continue;
            SCOPED_TRACE((item.Section() + u'.' + item.KeyName()).toStdString());
            EXPECT_EQ(item.Value(), expected.at(item.Section() + u'/' + item.KeyName()));
            ++checked;
        }
    }
    // Counts items against distinct keys. Two items sharing a key in one section would fill one
    // map entry but be counted twice, so this also shows that the keys are unique.
    EXPECT_EQ(checked, expected.size());
    EXPECT_FALSE(QFile::exists(ErrorLogPath())) << ErrorLog().toStdString();
}

// Values in the file that an item must not take: above its range, below it, and text
// that is no number. Numbers fall back to their defaults; colours are reported and read 0.
TEST_F(OptionsCatalogueTest, EveryItemRejectsBadValuesInTheFile)
{
    // One round for each kind of bad value: above the maximum, below the minimum, and the text
    // abc.
    enum Kind { kAbove, kBelow, kText };
    for (const Kind kind : {kAbove, kBelow, kText}) {
        SCOPED_TRACE(int(kind));
        QString text;
        {
            // A second TOptions on a file of its own serves only to list the sections, keys and
            // ranges from which the bad file is put together.
            TOptions layout(Folder() + QStringLiteral("/layout.ini"));
            for (const TOptionsItemList *section : layout.ClassList()) {
                text += u'[' + section->SectionName() + QStringLiteral("]\n");
                for (int index = 0; index < section->Count(); ++index) {
                    const TOptionsItem &item = section->Item(index);
                    QString bad = QStringLiteral("abc");
                    if (kind != kText) {
                        // Without a range no number is too large or too small, so the key is left
                        // out of the file in these two rounds.
                        if (!item.HasRange())
                            continue;
                        // One step outside the limits: a range of 1 to 10 yields 11 in the first
                        // round and 0 in the second.
                        bad = QString::number(
                            kind == kAbove ? double(item.Max()) + 1.0 : double(item.Min()) - 1.0);
                    }
                    text += item.KeyName() + u'=' + bad + u'\n';
                }
            }
        }
        WriteIni(text);
        // The log is counted after loading, so entries from earlier steps must not be left in it.
        QFile::remove(ErrorLogPath());

        TOptions options(IniPath());
        int colours = 0;
        for (const TOptionsItemList *section : options.ClassList()) {
            for (int index = 0; index < section->Count(); ++index) {
                const TOptionsItem &item = section->Item(index);
                SCOPED_TRACE((item.Section() + u'.' + item.KeyName()).toStdString());
                switch (item.ItemType()) {
                case itInteger:
                case itSingle:
                case itBoolean:
                case itStrList:
                    // Items without a range were not written in the first two rounds, so there is
                    // nothing to check for them there.
                    if (kind == kText || item.HasRange()) {
                        EXPECT_EQ(item.Value(), item.DefaultValue());
                    }
                    break;
                case itColor:
                    if (kind == kText) {
                        // Unlike the other numeric kinds, a colour does not return to its default
                        // but reads as 0. Each one is counted for the comparison with the log
                        // below.
                        EXPECT_EQ(section->GetColorValue(index), 0u);
                        ++colours;
                    }
                    break;
                case itString:
                case itPassword:
                    // Any text is a valid string, so abc is taken as it stands.
                    if (kind == kText) {
                        EXPECT_EQ(item.Value(), TOptionValue(QStringLiteral("abc")));
                    }
                    break;
                default:
                    break;
                }
            }
        }
        // Expects exactly one entry per colour item in the text round and none in the other two.
        // Numbers, booleans and lists must therefore fall back without writing this message.
        EXPECT_EQ(ErrorLog().count(QStringLiteral(
                      "-TOptionsItem.ReadIni:'abc' is not a valid integer value\r\n")),
            colours);
        options.CleanAll(); // leaves a valid file for the next round
    }
}

TEST_F(OptionsCatalogueTest, ValuesFromAHandEditedFile)
{
    // Mixes section names in another case, numbers outside their range, hexadecimal input and text
    // in a numeric key, as a user might leave them. AreaCode=1200 and HTTPThreadCount=9 are
    // refused and read as 350 and 4, while TimeToLive=2419200 is accepted.
    WriteIni(QStringLiteral("[userlocation]\nAreaCode=1200\nLatitude=abc\nAmpFactor=2.3456\n"
                            "[KyoshinBasic]\nNoBlueSpot=0x0A\n[NetAccess]\nHTTPThreadCount=9\n"
                            "[Notification]\nTimeToLive=2419200\nPriority=5\nSound=7\nBadge=2\n"
                            "[EEW]\nPWaveVisible=-1\nSWaveVisible=5\n"
                            "[LabelOnMap]\nFontColor=$80FFFFFF\n"));
    TOptions options(IniPath());
    EXPECT_EQ(options.Location().AreaCode(), 350);
    EXPECT_EQ(options.Location().Latitude(), 35.6896f);
    // Loading keeps all the digits; rounding to 2.35 happens only when the value is written, as
    // the check after WriteAll() shows.
    EXPECT_EQ(options.Location().AmpFactor(), 2.3456f);
    EXPECT_EQ(options.KyoshinBasic().NoBlueSpot(), 10);
    EXPECT_EQ(options.NetAccess().HTTPThreadCount(), 4);
    EXPECT_EQ(options.Notification().TimeToLive(), 2419200);
    // The three settings treat an unlisted number differently: priority 5 gives an empty text,
    // sound 7 gives "default", and the badge is passed on as the number itself.
    EXPECT_EQ(options.Notification().PriorityStr(), QString());
    EXPECT_EQ(options.Notification().SoundFile(), QStringLiteral("default"));
    EXPECT_EQ(options.Notification().BadgeStr(), QStringLiteral("2"));
    EXPECT_TRUE(options.EEW().PWaveVisible());
    EXPECT_TRUE(options.EEW().SWaveVisible());
    EXPECT_EQ(options.LabelOnMap().FontColor(), 0x80FFFFFFu);

    options.WriteAll();
    // A separate TIniFile reads the result, so the checks below see the text in the file and not
    // values already parsed by TOptions.
    TIniFile written;
    written.LoadFromFile(IniPath());
    // A missing key yields an empty string, which matches none of the expected texts. Asking for
    // UserLocation finds the section written as userlocation.
    auto read = [&written](const char *section, const char *key) {
        return written.ReadString(QString::fromUtf8(section), QString::fromUtf8(key), {});
    };
    EXPECT_EQ(read("UserLocation", "AmpFactor"), QStringLiteral("2.35"));
    // Saving replaces refused input with the default in use: 1200 becomes 350 and the latitude abc
    // becomes 35.6896.
    EXPECT_EQ(read("UserLocation", "AreaCode"), QStringLiteral("350"));
    EXPECT_EQ(read("UserLocation", "Latitude"), QStringLiteral("35.6896"));
    // Accepted values are written in one form whatever the user typed: 0x0A becomes 10, and the
    // boolean -1 becomes 1.
    EXPECT_EQ(read("KyoshinBasic", "NoBlueSpot"), QStringLiteral("10"));
    EXPECT_EQ(read("EEW", "PWaveVisible"), QStringLiteral("1"));
    EXPECT_EQ(read("LabelOnMap", "FontColor"), QStringLiteral("$80FFFFFF"));
    // The file keeps the section name as the user wrote it.
    EXPECT_EQ(written.Sections().front(), QStringLiteral("userlocation"));
}

TEST_F(OptionsCatalogueTest, NotificationChoicesAsTheyAreSent)
{
    TOptions options(IniPath());
    TOptionsNotification &n = options.Notification();
    struct Case {
        int value;
        const char *priority;
        const char *sound;
        const char *badge;
    };
    // The setters take numbers without a choice of their own, as the rows 2 and -1 show. Priority
    // has texts for 0 and 1, sound has files for 1 and 2, and anything else tried here gives an
    // empty priority and the default sound.
    const Case cases[] = {
        {0, "normal", "default", "0"},
        {1, "high", "notification.mp3", "1"},
        {2, "", "notification2.mp3", "2"},
        {-1, "", "default", "-1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        n.SetPriority(c.value);
        n.SetSound(c.value);
        n.SetBadge(c.value);
        EXPECT_EQ(n.PriorityStr(), QString::fromUtf8(c.priority));
        EXPECT_EQ(n.SoundFile(), QString::fromUtf8(c.sound));
        EXPECT_EQ(n.BadgeStr(), QString::fromUtf8(c.badge));
    }
}

TEST_F(OptionsCatalogueTest, PlacesOfTheLabelSections)
{
    TOptions options(IniPath());
    struct Case {
        const char *name;
        // A reference into options, which therefore has to outlive the table.
        const TOptionsLabelSection &section;
        int index;
        bool enabled;
        const char *label;
        TPointF pos;
    };
    // Places are numbered from 1. Index 0 and the first index past the end, 48 or 22, give a
    // disabled place with no label at the origin instead of failing. Positions hold longitude
    // first, then latitude, with west and south negative. Place 15 appears twice because its
    // position is the same on both maps while its default visibility differs.
    const Case cases[] = {
        {"first place", options.LabelOnMap(), 1, true, "札幌", {141.3543f, 43.0620f}},
        {"Tokyo", options.LabelOnMap(), 13, true, "東京", {139.6916f, 35.6895f}},
        {"last place", options.LabelOnMap(), 47, true, "那覇", {127.6809f, 26.2124f}},
        {"index 0", options.LabelOnMap(), 0, false, "", {0, 0}},
        {"index 48", options.LabelOnMap(), 48, false, "", {0, 0}},
        {"differs by default", options.LabelOnShindoMap(), 15, true, "新潟", {139.0232f, 37.9024f}},
        {"off on the monitor map", options.LabelOnMap(), 15, false, "新潟", {139.0232f, 37.9024f}},
        {"west and south", options.LabelOnWorldMap(), 3, true, "リマ", {-92.311968f, -13.2429507f}},
        {"off by default", options.LabelOnWorldMap(), 9, false, "アムステルダム",
            {4.8483506f, 52.3546528f}},
        {"last city", options.LabelOnWorldMap(), 21, true, "メルボルン",
            {144.7729664f, -37.9716929f}},
        {"index 22", options.LabelOnWorldMap(), 22, false, "", {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.section.GetCityEnabled(c.index), c.enabled);
        EXPECT_EQ(c.section.GetCityLabel(c.index), QString::fromUtf8(c.label));
        EXPECT_EQ(c.section.GetCityPos(c.index), c.pos);
    }
    // The monitor map section has 51 items but 47 places: four other items come first, so place 1
    // is Item(4) and place 47 is Item(50).
    EXPECT_EQ(options.LabelOnMap().CityCount(), 47);
    EXPECT_EQ(options.LabelOnWorldMap().CityCount(), 21);
    // The hint names latitude before longitude, the reverse of the order in GetCityPos().
    EXPECT_EQ(options.LabelOnMap().Item(4).HintText(),
        QStringLiteral("札幌市（北海道）［43.0620_141.3543］の表示を指定します"));
}

TEST_F(OptionsCatalogueTest, HomePointIsLongitudeThenLatitude)
{
    TOptions options(IniPath());
    // The extra parentheses are needed because the preprocessor would take the comma inside the
    // braces as a separator between macro arguments.
    EXPECT_EQ(options.Location().Point(), (TPointF{139.6922f, 35.6896f}));
    // The two numbers differ and are exact in single precision, so swapped coordinates would fail
    // and rounding cannot.
    options.Location().SetLongitude(135.5f);
    options.Location().SetLatitude(34.75f);
    EXPECT_EQ(options.Location().Point(), (TPointF{135.5f, 34.75f}));
}

} // namespace
} // namespace tavrio
