// The municipality table: telling lines, order and the properties the address lookup
// relies on.

#include <gtest/gtest.h>

#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>

#include "resource_reader.h"

namespace tavrio::test {
namespace {

struct City {
    QString name;
    int code;
};

std::vector<City> LoadCities()
{
    std::vector<City> cities;
    for (const QString &line : ResourceLines(QStringLiteral("CITYNAME"))) {
        const QStringList f = line.split(u',');
        bool ok = false;
        const int code = f.size() == 2 ? f[1].toInt(&ok) : 0;
        if (!ok)
            return {};
        cities.push_back({f[0], code});
    }
    return cities;
}

// Prefecture part of a name, split as the address lookup splits it.
QString PrefectureOf(const QString &name)
{
    for (const char16_t *p : {u"東京都", u"北海道", u"京都府", u"大阪府"})
        if (name.startsWith(QString::fromUtf16(p)))
            return QString::fromUtf16(p);
    const qsizetype ken = name.indexOf(u'県');
    return ken < 0 ? QString() : name.left(ken + 1);
}

// The first line with the longest common beginning, walking from the top and stopping
// once lines match less than the best so far: the lookup's rule, which only works when
// names that share their beginning stand together.
const City *LongestPrefix(const std::vector<City> &cities, const QString &address)
{
    const City *best = nullptr;
    qsizetype bestLen = 0;
    for (const City &c : cities) {
        qsizetype n = 0;
        while (n < c.name.size() && n < address.size() && c.name[n] == address[n])
            ++n;
        if (n > bestLen) {
            bestLen = n;
            best = &c;
        } else if (n < bestLen) {
            break;
        }
    }
    return best;
}

TEST(CityNames, HasTheTellingLines)
{
    const std::vector<City> cities = LoadCities();
    ASSERT_GT(cities.size(), 1300u);
    const City telling[] = {
        {QStringLiteral("東京都新宿区"), 350},
        {QStringLiteral("東京都千代田区"), 350},
        {QStringLiteral("北海道札幌市"), 101},
        {QStringLiteral("京都府京都市"), 511},
        {QStringLiteral("大阪府大阪市"), 520},
        {QStringLiteral("沖縄県那覇市"), 801},
        {QStringLiteral("愛知県愛知郡"), 451},
        {QStringLiteral("神奈川県茅ヶ崎市"), 360},
        {QStringLiteral("神奈川県茅ケ崎市"), 360},
    };
    for (const City &t : telling) {
        const auto it = std::find_if(
            cities.begin(), cities.end(), [&](const City &c) { return c.name == t.name; });
        ASSERT_NE(it, cities.end()) << t.name.toStdString();
        EXPECT_EQ(it->code, t.code) << t.name.toStdString();
    }
}

TEST(CityNames, StandsInShiftJisOrderWithBothSpellingsSideBySide)
{
    const std::vector<City> cities = LoadCities();
    ASSERT_FALSE(cities.empty());
    QStringEncoder sjis("Shift_JIS");
    ASSERT_TRUE(sjis.isValid());
    auto key = [&](const QString &name) {
        QString folded = name;
        folded.replace(u'ヶ', u'ケ');
        return std::make_pair(QByteArray(sjis.encode(folded)), QByteArray(sjis.encode(name)));
    };
    QSet<QString> names;
    for (size_t i = 0; i < cities.size(); ++i) {
        EXPECT_FALSE(names.contains(cities[i].name))
            << "duplicate " << cities[i].name.toStdString();
        names.insert(cities[i].name);
        if (i > 0) {
            EXPECT_LT(key(cities[i - 1].name), key(cities[i].name)) << cities[i].name.toStdString();
        }
        if (cities[i].name.contains(u'ヶ')) {
            // Its ケ twin is the line just before, with the same code.
            QString twin = cities[i].name;
            twin.replace(u'ヶ', u'ケ');
            ASSERT_GT(i, 0u);
            EXPECT_EQ(cities[i - 1].name, twin) << cities[i].name.toStdString();
            EXPECT_EQ(cities[i - 1].code, cities[i].code) << cities[i].name.toStdString();
        }
    }
}

TEST(CityNames, CoversEveryAreaAndPrefecture)
{
    const std::vector<City> cities = LoadCities();
    QSet<int> areaCodes;
    for (const QString &line : ResourceLines(QStringLiteral("AREACODE")))
        areaCodes.insert(line.section(u',', 0, 0).toInt());
    ASSERT_EQ(areaCodes.size(), 188);
    QSet<int> used;
    QSet<QString> prefectures;
    for (const City &c : cities) {
        EXPECT_TRUE(areaCodes.contains(c.code)) << c.name.toStdString();
        used.insert(c.code);
        prefectures.insert(PrefectureOf(c.name));
    }
    EXPECT_EQ(used.size(), 188);
    EXPECT_EQ(prefectures.size(), 47);
}

TEST(CityNames, LongestPrefixLandsInTheRightArea)
{
    const std::vector<City> cities = LoadCities();
    ASSERT_FALSE(cities.empty());
    struct Case {
        const char *address;
        const char *matched;
        int code;
    };
    const Case cases[] = {
        {"東京都新宿区西新宿２丁目８−１", "東京都新宿区", 350},
        {"神奈川県茅ケ崎市", "神奈川県茅ケ崎市", 360},
        {"神奈川県茅ヶ崎市", "神奈川県茅ヶ崎市", 360},
        {"北海道札幌市中央区", "北海道札幌市", 101},
        {"新宿区西新宿", "新潟県阿賀野市", 372},
        {"東京", "東京都あきる野市", 352},
        // Districts whose towns lie in different areas keep a line per town, so a full
        // address finds the town's own area, not the district's.
        {"北海道川上郡弟子屈町", "北海道川上郡弟子屈町", 160},
        {"鹿児島県鹿児島郡十島村中之島", "鹿児島県鹿児島郡十島村", 774},
        {"沖縄県島尻郡久米島町", "沖縄県島尻郡久米島町", 802},
        {"長崎県佐世保市宇久町平", "長崎県佐世保市宇久町", 737},
        {"長崎県佐世保市八幡町", "長崎県佐世保市", 730},
    };
    for (const Case &c : cases) {
        const City *best = LongestPrefix(cities, QString::fromUtf8(c.address));
        ASSERT_NE(best, nullptr) << c.address;
        EXPECT_EQ(best->name.toStdString(), c.matched) << c.address;
        EXPECT_EQ(best->code, c.code) << c.address;
    }
    EXPECT_EQ(LongestPrefix(cities, QStringLiteral(" 東京都新宿区")), nullptr);
}

} // namespace
} // namespace tavrio::test
