// Municipality codes to names (the table GSI's reverse geocoder answers are read with),
// the address text made of a geocoder's answer, and that every municipality's address
// finds its own forecast area.

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include "common/http_client.h"
#include "location/area_code_location.h"
#include "location/city_code_table.h"
#include "test_support.h"

using namespace tavrio;

namespace {

TEST(CityCodeTable, KnowsMunicipalitiesWardsAndDistrictTowns)
{
    const QString before = test::ErrorLogText();
    const TCityCodeTable table;
    EXPECT_GT(table.Count(), 1900);
    EXPECT_EQ(test::ErrorLogText(), before) << "loading logged an error";
    struct Case {
        const char *code, *prefecture, *municipality;
    } cases[] = {
        {"13104", "東京都", "新宿区"},
        {"01100", "北海道", "札幌市"},
        {"01101", "北海道", "札幌市中央区"},
        {"14207", "神奈川県", "茅ヶ崎市"},
        // Towns and villages carry their district, as an address writes them.
        {"14321", "神奈川県", "高座郡寒川町"},
        {"01665", "北海道", "川上郡弟子屈町"},
        {"47201", "沖縄県", "那覇市"},
    };
    for (const Case &c : cases) {
        const auto names = table.Find(QString::fromUtf8(c.code));
        ASSERT_TRUE(names) << c.code;
        EXPECT_EQ(names->Prefecture, QString::fromUtf8(c.prefecture)) << c.code;
        EXPECT_EQ(names->Municipality, QString::fromUtf8(c.municipality)) << c.code;
    }
    for (const char *unknown : {"", "1310", "131040", "99999", "１３１０４"})
        EXPECT_FALSE(table.Find(QString::fromUtf8(unknown))) << unknown;
}

TEST(CityCodeTable, AddressFromGeocoderReply)
{
    const TCityCodeTable table;
    struct Case {
        const char *reply, *address;
    } cases[] = {
        // GSI's reverse geocoder: the municipality code and the town.
        {"13104 西新宿二丁目", "東京都新宿区西新宿二丁目"},
        {"14321 宮山", "神奈川県高座郡寒川町宮山"},
        {"13104 ", "東京都新宿区"},
        {"13104", "東京都新宿区"},
        // A formatted address: the first word (the postal code) and every 日本、 go.
        {"日本、〒160-0023 東京都新宿区西新宿", "東京都新宿区西新宿"},
        {"〒160-0023 日本、東京都新宿区 日本、西新宿", "東京都新宿区 西新宿"},
        {"東京都新宿区西新宿", ""},
        // A code the table does not know is dropped like a postal code.
        {"99999 どこか", "どこか"},
        {"1310 西新宿", "西新宿"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AddressFromGeocoderReply(QString::fromUtf8(c.reply), &table),
            QString::fromUtf8(c.address))
            << c.reply;
    EXPECT_EQ(AddressFromGeocoderReply(QStringLiteral("13104 西新宿"), nullptr),
        QStringLiteral("西新宿"));
}

TEST(CityCodeTable, BadLineIsLoggedAndEndsTheLoading)
{
    test::TScopedAppFolder folder;
    const QString path = folder.FilePath(QStringLiteral("CITYCODE"));
    test::WriteFile(
        path, "13104,東京都,新宿区\r\n1310X,東京都,どこか\r\n13101,東京都,千代田区\r\n");
    const TCityCodeTable table(path);
    EXPECT_EQ(table.Count(), 1);
    EXPECT_TRUE(test::ErrorLogText().contains(QStringLiteral("TCityCodeTable.Load")));
}

// Every municipality's address, made the way the address box gets it from the reverse
// geocoder, lands in the forecast area JMA assigns to that municipality. Without the
// districts in the names, a town written "神奈川県寒川町" would share only "神奈川県"
// with the municipality table and land in the first area of the prefecture.
TEST(CityCodeTable, EveryMunicipalityFindsItsOwnArea)
{
    TAVRIO_REQUIRE_SHARED_DATA();
    QFile jma(test::SharedDataDir() + QStringLiteral("/cities/municipalities_jma_area.csv"));
    ASSERT_TRUE(jma.open(QIODevice::ReadOnly));
    // JIS code -> the areas of its JMA units (a few municipalities are split in two).
    QHash<QString, QSet<int>> areasOf;
    const QStringList lines = SplitLines(QString::fromUtf8(jma.readAll()));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(u',');
        ASSERT_GT(f.size(), 10) << lines[i].toStdString();
        areasOf[f[1]].insert(f[9].toInt());
    }
    const TCityCodeTable codes;
    const TAreaCodeLocation location;
    QFile table(QStringLiteral(":/CITYCODE"));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    int checked = 0;
    for (const QString &line : SplitLines(QString::fromUtf8(table.readAll()))) {
        const QString code = line.section(u',', 0, 0);
        if (!areasOf.contains(code))
            continue; // designated cities as a whole: JMA's units are their wards
        const QString address = AddressFromGeocoderReply(code + QStringLiteral(" 一丁目"), &codes);
        int area = 0;
        location.AddressToAreaCode(address, area);
        EXPECT_TRUE(areasOf[code].contains(area))
            << code.toStdString() << ' ' << address.toStdString() << " -> " << area;
        ++checked;
    }
    EXPECT_GT(checked, 1800);
}

} // namespace
