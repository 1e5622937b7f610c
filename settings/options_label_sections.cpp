/*
 * Builds the label settings of the three maps from place tables and reads the places' positions
 * back out of the finished items. Each constructor passes AddItems four head items followed by one
 * boolean item per place. An item carries its latitude and longitude only inside its hint text, so
 * PlaceHint, which writes the hint, and GetCityPos, which cuts it apart, must change together.
 * Callers number the places from 1; the lookups check that number with IsCityIndex before turning
 * it into an item index.
 */
#include "settings/options_sections.h"

#include <array>

#include "common/log.h"

namespace tavrio {

namespace {

// One row of the table behind both Japan maps, whose place items differ in section and in the
// default flag they take. The texts end up in a comma-separated item string, so none of them may
// contain a comma.
struct TJapanPlace {
    // Becomes the item's caption, which GetCityLabel returns as the label.
    const char *caption;
    const char *name; // the full name shown in the hint
    const char *prefecture;
    const char *latitude; // as written into the hint, trailing zeros kept
    const char *longitude;
    bool onMap; // default on the monitor map
    bool onShindoMap; // default on the intensity map
};

// The prefectural capitals, "Pref01" to "Pref47" in JIS prefecture order.
constexpr std::array<TJapanPlace, 47> kJapanPlaces = {{
    {"札幌", "札幌市", "北海道", "43.0620", "141.3543", true, true},
    {"青森", "青森市", "青森県", "40.8245", "140.7401", false, false},
    {"盛岡", "盛岡市", "岩手県", "39.7035", "141.1526", false, false},
    {"仙台", "仙台市", "宮城県", "38.2688", "140.8720", true, true},
    {"秋田", "秋田市", "秋田県", "39.7186", "140.1023", false, false},
    {"山形", "山形県", "山形県", "38.2404", "140.3635", false, false},
    {"福島", "福島市", "福島県", "37.7503", "140.4674", false, false},
    {"水戸", "水戸市", "茨城県", "36.3418", "140.4467", false, false},
    {"宇都宮", "宇都宮市", "栃木県", "36.5657", "139.8834", false, false},
    {"前橋", "前橋市", "群馬県", "36.3912", "139.0608", false, false},
    {"さいたま", "さいたま市", "埼玉県", "35.8574", "139.6489", false, false},
    {"千葉", "千葉市", "千葉県", "35.6050", "140.1232", false, false},
    {"東京", "東京", "東京都", "35.6895", "139.6916", true, true},
    {"横浜", "横浜市", "神奈川県", "35.4475", "139.6423", false, false},
    {"新潟", "新潟市", "新潟県", "37.9024", "139.0232", false, true},
    {"富山", "富山市", "富山県", "36.6952", "137.2113", false, false},
    {"金沢", "金沢市", "石川県", "36.5947", "136.6255", false, false},
    {"福井", "福井市", "福井県", "36.0652", "136.2216", false, false},
    {"甲府", "甲府市", "山梨県", "35.6641", "138.5684", false, false},
    {"長野", "長野市", "長野県", "36.6513", "138.1811", false, false},
    {"岐阜", "岐阜市", "岐阜県", "35.3912", "136.7222", false, false},
    {"静岡", "静岡市", "静岡県", "34.9769", "138.3830", false, false},
    {"名古屋", "名古屋市", "愛知県", "35.1801", "136.9065", false, true},
    {"津", "津市", "三重県", "34.7303", "136.5085", false, false},
    {"大津", "大津市", "滋賀県", "35.0045", "135.8685", false, false},
    {"京都", "京都市", "京都府", "35.0213", "135.7554", false, false},
    {"大阪", "大阪市", "大阪府", "34.6865", "135.5194", true, true},
    {"神戸", "神戸市", "兵庫県", "34.6912", "135.1830", false, false},
    {"奈良", "奈良市", "奈良県", "34.6853", "135.8327", false, false},
    {"和歌山", "和歌山市", "和歌山県", "34.2260", "135.1674", false, false},
    {"鳥取", "鳥取市", "鳥取県", "35.5038", "134.2376", false, false},
    {"松江", "松江市", "島根県", "35.4723", "133.0504", false, false},
    {"岡山", "岡山市", "岡山県", "34.6617", "133.9343", false, false},
    {"広島", "広島市", "広島県", "34.3965", "132.4595", false, true},
    {"山口", "山口市", "山口県", "34.1861", "131.4704", false, false},
    {"徳島", "徳島市", "徳島県", "34.0657", "134.5592", false, false},
    {"高松", "高松市", "香川県", "34.3401", "134.0434", false, false},
    {"松山", "松山市", "愛媛県", "33.8416", "132.7653", false, false},
    {"高知", "高知市", "高知県", "33.5597", "133.5310", false, true},
    {"福岡", "福岡市", "福岡県", "33.6067", "130.4182", true, true},
    {"佐賀", "佐賀市", "佐賀県", "33.2493", "130.2988", false, false},
    {"長崎", "長崎市", "長崎県", "32.7448", "129.8737", false, false},
    {"熊本", "熊本市", "熊本県", "32.7898", "130.7416", false, false},
    {"大分", "大分市", "大分県", "33.2382", "131.6125", false, false},
    {"宮崎", "宮崎市", "宮崎県", "31.9111", "131.4238", false, false},
    {"鹿児島", "鹿児島市", "鹿児島県", "31.5601", "130.5579", false, true},
    {"那覇", "那覇市", "沖縄県", "26.2124", "127.6809", true, true},
}};

// One row of the world table. The caption also serves as the name in the hint, and one flag is
// enough because only one map uses the table. South and west are negative, as in "-13.2429507";
// the coordinates are joined with an underscore, so the minus sign cannot be taken for the
// separator.
struct TWorldCity {
    const char *caption;
    const char *country;
    const char *latitude;
    const char *longitude;
    bool enabled;
};

// "City01" to "City21".
constexpr std::array<TWorldCity, 21> kWorldCities = {{
    {"ハワイ", "アメリカ", "20.4589825", "-158.6260453", true},
    {"ロサンゼルス", "アメリカ", "34.0206842", "-118.5518139", true},
    {"リマ", "ペルー", "-13.2429507", "-92.311968", true},
    {"ニューヨーク", "アメリカ", "42.7287918", "-78.0123575", true},
    {"ブエノスアイレス", "アルゼンチン", "-34.6157481", "-58.4683177", true},
    {"サンパウロ", "ブラジル", "-23.682035", "-46.7353804", true},
    {"ロンドン", "イギリス", "51.5287718", "-0.2416788", true},
    {"パリ", "フランス", "48.8589466", "2.276996", true},
    {"アムステルダム", "オランダ", "52.3546528", "4.8483506", false},
    {"ベルリン", "ドイツ", "52.5069704", "13.2846517", true},
    {"ストックホルム", "スウェーデン", "59.3262107", "17.9120137", true},
    {"ヨハネスブルク", "南アフリカ", "-26.1714402", "28.0050053", true},
    {"イスタンブール", "トルコ", "41.0054958", "28.8720985", true},
    {"カイロ", "エジプト", "29.9991371", "31.4199156", true},
    {"モスクワ", "ロシア", "55.5820947", "37.1053564", true},
    {"デリー", "インド", "28.6440824", "76.8061649", true},
    {"シンガポール", "シンガポール", "1.3143394", "103.7041679", true},
    {"上海", "中国", "31.2246325", "121.1965781", true},
    {"ソウル", "韓国", "37.5639715", "126.9040471", true},
    {"東京", "日本", "35.5090628", "139.2094201", true},
    {"メルボルン", "オーストラリア", "-37.9716929", "144.7729664", true},
}};

// Items 0 to 3 of the section, so Pref01 lands at index 4 and Pref47 at 50. The size range is 8 to
// 20 in steps of 0.5 with one decimal: a stored 24 loads as the default 16. The colour's alpha $80
// is 128 of 255, about half opaque.
constexpr const char *kLabelOnMapHead[] = {
    "LabelOnMap,Enabled,itBoolean,1,地名ラベルを表示（要再起動）,"
    "地図上に地名ラベルを表示するかどうか指定します,",
    "LabelOnMap,FontColor,itColor,$80FFFFFF,地名ラベルのフォント色,"
    "地名ラベルのフォント色を指定します,",
    "LabelOnMap,FontSize,itSingle,16,地名ラベルのフォントサイズ,"
    "地名ラベルのフォントサイズを指定します,8\\n20\\n0.5\\n1",
    "LabelOnMap,Caption,itHeader,,表示する地名,,",
};

// Must keep as many entries as kLabelOnMapHead, because JapanItems takes exactly four and the city
// lookups use one first index for every map. The default size is 12 here instead of 16, within the
// same range.
constexpr const char *kLabelOnShindoMapHead[] = {
    "LabelOnShindoMap,Enabled,itBoolean,1,震度地図ラベルを表示（要再起動）,"
    "震度地図上に地名ラベルを表示するかどうか指定します,",
    "LabelOnShindoMap,FontColor,itColor,$80FFFFFF,地名ラベルのフォント色,"
    "地名ラベルのフォント色を指定します,",
    "LabelOnShindoMap,FontSize,itSingle,12,地名ラベルのフォントサイズ,"
    "地名ラベルのフォントサイズを指定します,8\\n20\\n0.5\\n1",
    "LabelOnShindoMap,Caption,itHeader,,表示する地名,,",
};

// Also four entries, for the same first index; the 21 cities then take items 4 to 24.
constexpr const char *kLabelOnWorldMapHead[] = {
    "LabelOnWorldMap,Enabled,itBoolean,1,世界都市ラベルを表示（要再起動）,"
    "震度地図上に地名ラベルを表示するかどうか指定します,",
    "LabelOnWorldMap,FontColor,itColor,$80FFFFFF,世界都市ラベルのフォント色,"
    "地名ラベルのフォント色を指定します,",
    "LabelOnWorldMap,FontSize,itSingle,12,世界都市ラベルのフォントサイズ,"
    "地名ラベルのフォントサイズを指定します,8\\n20\\n0.5\\n1",
    "LabelOnWorldMap,Caption,itHeader,,表示する都市名,,",
};

// Gives "札幌市（北海道）［43.0620_141.3543］の表示を指定します" for the first prefecture. The full-width brackets
// and the underscore are the marks GetCityPos searches for, so neither name nor region may contain
// "［".
QString PlaceHint(const char *name, const char *region, const char *latitude, const char *longitude)
{
    return QString::fromUtf8(name) + u'（' + QString::fromUtf8(region) + QStringLiteral("）［")
        + QString::fromUtf8(latitude) + u'_' + QString::fromUtf8(longitude)
        + QStringLiteral("］の表示を指定します");
}

// Assembles the seven fields of a boolean item. The last comma is needed although nothing follows
// it: it makes the empty ArrayStr field.
QString PlaceItem(const QString &section, const QString &key, bool enabled, const char *caption,
    const QString &hint)
{
    return section + u',' + key + QStringLiteral(",itBoolean,") + (enabled ? u'1' : u'0') + u','
        + QString::fromUtf8(caption) + u',' + hint + u',';
}

// The reference to an array of four makes the compiler reject a head of another length, which
// would shift every place away from the index the city lookups expect.
QStringList JapanItems(const char *const (&head)[4], bool shindoMap)
{
    QStringList strings;
    for (const char *itemString : head)
        strings.append(QString::fromUtf8(itemString));
    // Taken from the head's first field, "LabelOnMap" or "LabelOnShindoMap", so that head and
    // places cannot end up in different ini sections.
    const QString section = strings.front().section(u',', 0, 0);
    for (std::size_t i = 0; i < kJapanPlaces.size(); ++i) {
        const TJapanPlace &place = kJapanPlaces[i];
        // Padded to two digits: i = 0 gives "Pref01", i = 46 gives "Pref47". The number comes from
        // the row's position, so reordering the table would attach stored settings to other
        // places.
        const QString key = QStringLiteral("Pref%1").arg(i + 1, 2, 10, QChar(u'0'));
        strings.append(
            PlaceItem(section, key, shindoMap ? place.onShindoMap : place.onMap, place.caption,
                PlaceHint(place.name, place.prefecture, place.latitude, place.longitude)));
    }
    return strings;
}

// The world counterpart of JapanItems, with a fixed section name that must match the one in
// kLabelOnWorldMapHead.
QStringList WorldItems()
{
    QStringList strings;
    for (const char *itemString : kLabelOnWorldMapHead)
        strings.append(QString::fromUtf8(itemString));
    for (std::size_t i = 0; i < kWorldCities.size(); ++i) {
        const TWorldCity &city = kWorldCities[i];
        // Numbered by row like the prefectures, so a new city belongs at the end of the table.
        const QString key = QStringLiteral("City%1").arg(i + 1, 2, 10, QChar(u'0'));
        strings.append(PlaceItem(QStringLiteral("LabelOnWorldMap"), key, city.enabled, city.caption,
            PlaceHint(city.caption, city.country, city.latitude, city.longitude)));
    }
    return strings;
}

// Cuts `text` at the first `delimiter`: returns the part before it and leaves the part
// after it in `text`; without the delimiter, returns all and leaves nothing.
QString Cut(QString &text, QStringView delimiter)
{
    const qsizetype at = text.indexOf(delimiter);
    if (at < 0) {
        // Copied before the clear, since `text` is the caller's own string.
        QString all = text;
        text.clear();
        return all;
    }
    QString before = text.left(at);
    text = text.mid(at + delimiter.size());
    return before;
}

} // namespace

// `className` is used as the prefix of this class's log entries.
TOptionsLabelSection::TOptionsLabelSection(
    TIniFile *ini, QString optionsClassName, const char *className)
    : TOptionsItemList(ini, std::move(optionsClassName))
    , m_className(className)
{
}

// True for place numbers from 1 up to the last item built. With the first place at item 4 and 51
// items, 47 maps to item 50 and passes, while 48 maps to 51 and fails. A list cut short by a
// failed AddItems lowers the limit by itself.
bool TOptionsLabelSection::IsCityIndex(int index) const
{
    return index >= 1 && index + kFirstCityIndex - 1 < Count();
}

// The check must come first: GetBooleanValue throws for an index outside the list, whereas this
// returns false.
bool TOptionsLabelSection::GetCityEnabled(int index) const
{
    return IsCityIndex(index) && GetBooleanValue(index + kFirstCityIndex - 1);
}

QString TOptionsLabelSection::GetCityLabel(int index) const
{
    return IsCityIndex(index) ? Item(index + kFirstCityIndex - 1).Caption() : QString();
}

// Returns longitude in X and latitude in Y, parsed from the hint; a number outside the list gives
// the default point.
TPointF TOptionsLabelSection::GetCityPos(int index) const
{
    TPointF point;
    if (!IsCityIndex(index))
        return point;
    try {
        // A copy, because each Cut shortens it: first everything up to "［" is dropped, then
        // "43.0620" is taken up to the underscore, then "141.3543" up to "］". Latitude comes first
        // in the text, so Y has to be read before X.
        QString rest = Item(index + kFirstCityIndex - 1).HintText();
        Cut(rest, u"［");
        point.Y = ParseIniSingle(Cut(rest, u"_")).value_or(0.0f);
        point.X = ParseIniSingle(Cut(rest, u"］")).value_or(0.0f);
    } catch (const std::exception &error) {
        // The exception ends here, and the caller gets the point with whatever was set before it.
        AddErrorLog(QString::fromUtf8(m_className) + QStringLiteral(".GetCityPos"),
            QString::fromLocal8Bit(error.what()));
    }
    return point;
}

TOptionsLabelOnMap::TOptionsLabelOnMap(TIniFile *ini)
    : TOptionsLabelSection(ini, QStringLiteral("地図ラベル"), "TOptionsLabelOnMap")
{
    // False selects the onMap defaults, which switch on six places.
    AddItems("TOptionsLabelOnMap", JapanItems(kLabelOnMapHead, false));
}

TOptionsLabelOnShindoMap::TOptionsLabelOnShindoMap(TIniFile *ini)
    : TOptionsLabelSection(ini, QStringLiteral("震度ラベル"), "TOptionsLabelOnShindoMap")
{
    // True selects the onShindoMap defaults, which switch on eleven places, including the six of
    // the other map.
    AddItems("TOptionsLabelOnShindoMap", JapanItems(kLabelOnShindoMapHead, true));
}

TOptionsLabelOnWorldMap::TOptionsLabelOnWorldMap(TIniFile *ini)
    : TOptionsLabelSection(ini, QStringLiteral("世界都市"), "TOptionsLabelOnWorldMap")
{
    AddItems("TOptionsLabelOnWorldMap", WorldItems());
}

} // namespace tavrio
