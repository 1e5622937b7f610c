// The JMA report list: reading list.json entries, the scan and its stop marks, the list
// rows, and the fetch on a worker against a local server.

#include <cmath>
#include <functional>
#include <map>
#include <variant>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QTimer>

#include "common/date_time.h"
#include "common/geodesy.h"
#include "jma/jma_json.h"
#include "jma/jma_list.h"
#include "jma/jma_list_model.h"
#include "jma/jma_list_updater.h"
#include "jma_fixtures.h"
#include "test_support.h"

namespace tavrio {
namespace {

using test::ListJson;
using test::TListEntry;

// Latitude stands before longitude here, as in the text, while the parsed point holds longitude in
// X and latitude in Y.
struct TCodCase {
    const char *Name;
    QString Cod;
    float Lat;
    float Lon;
    QString Depth;
};

TEST(JmaCod, ReadsEveryFormJmaWrites)
{
    // The last part is the height in metres, negative below the sea: -10000 gives 10km, and 0 or
    // +500 counts as very shallow. -12500 is 12.5 km and becomes 12, where rounding half up would
    // give 13. Four or five digits before the decimal point mean degrees and minutes, so +3729.7
    // is 37 degrees 29.7 minutes, about 37.495. A missing height gives "-", but one that is
    // present and unreadable ends up as very shallow.
    const TCodCase cases[] = {
        {"plain", QStringLiteral("+35.7+140.6-10000/"), 35.7f, 140.6f, QStringLiteral("10km")},
        {"sea level", QStringLiteral("+35.7+140.6+0/"), 35.7f, 140.6f, QStringLiteral("ごく浅い")},
        {"above sea level", QStringLiteral("+35.7+140.6+500/"), 35.7f, 140.6f,
            QStringLiteral("ごく浅い")},
        {"rounds half to even", QStringLiteral("+35.7+140.6-12500/"), 35.7f, 140.6f,
            QStringLiteral("12km")},
        {"degrees and minutes", QStringLiteral("+3729.7+13716.2-16000/"), 37.0f + 29.7f / 60.0f,
            137.0f + 16.2f / 60.0f, QStringLiteral("16km")},
        {"teleseism, no depth", QStringLiteral("-20.7+169.2/"), -20.7f, 169.2f,
            QStringLiteral("-")},
        {"zero-padded longitude", QStringLiteral("+28.6+087.4/"), 28.6f, 87.4f,
            QStringLiteral("-")},
        {"western and southern", QStringLiteral("-33.9-070.6-30000/"), -33.9f, -70.6f,
            QStringLiteral("30km")},
        {"empty", QString(), 0.0f, 0.0f, QStringLiteral("-")},
        {"garbage", QStringLiteral("+abc+def-xyz/"), 0.0f, 0.0f, QStringLiteral("ごく浅い")},
    };
    for (const TCodCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TCodPoint point = ParseCod(c.Cod);
        // Floats near 140 lie about 0.000015 apart, so exact equality with the expected value is
        // not asked for.
        EXPECT_NEAR(point.Epicenter.Y, c.Lat, 1e-4);
        EXPECT_NEAR(point.Epicenter.X, c.Lon, 1e-4);
        EXPECT_EQ(point.Depth, c.Depth);
    }
}

TEST(JmaCod, DegreesAndMinutes)
{
    // The two digits before the decimal point are minutes and whatever stands before them is
    // degrees: 3540.5 is 35 + 40.5 / 60 = 35.675, and 13040.7 splits into 130 and 40.7.
    EXPECT_NEAR(DegMinToDegrees(QStringLiteral("+3540.5")), 35.0 + 40.5 / 60.0, 1e-9);
    // The sign covers degrees and minutes together. The result is -35.667, not -35 + 0.667 =
    // -34.333.
    EXPECT_NEAR(DegMinToDegrees(QStringLiteral("-3540")), -(35.0 + 40.0 / 60.0), 1e-9);
    EXPECT_NEAR(DegMinToDegrees(QStringLiteral("13040.7")), 130.0 + 40.7 / 60.0, 1e-9);
    // A sign without digits reads as zero instead of failing.
    EXPECT_EQ(DegMinToDegrees(QStringLiteral("+")), 0.0);
}

TEST(JmaListEntry, TitlesTypesAndPlaces)
{
    struct TCase {
        QString Title;
        TReportType Type;
        QString ShownTitle;
    };
    // Only the title of the epicentre report is replaced by a shorter one; the others are shown as
    // they came. A title that is not known, or is empty, gives rtOthers.
    const TCase cases[] = {
        {QStringLiteral("震源・震度情報"), rtNormal, QStringLiteral("震源・震度情報")},
        {QStringLiteral("震源に関する情報"), rtEpicenterOnly, QStringLiteral("震源速報")},
        {QStringLiteral("震度速報"), rtIntensityOnly, QStringLiteral("震度速報")},
        {QStringLiteral("遠地地震に関する情報"), rtTeleseism,
            QStringLiteral("遠地地震に関する情報")},
        {QStringLiteral("顕著な地震の震源要素更新のお知らせ"), rtEpicenterChanged,
            QStringLiteral("顕著な地震の震源要素更新のお知らせ")},
        {QStringLiteral("南海トラフ地震関連解説情報"), rtOthers,
            QStringLiteral("南海トラフ地震関連解説情報")},
        {QString(), rtOthers, QString()},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Title.toStdString());
        // The entry has no more than a name and a title, so this also shows that a record can be
        // made when the remaining keys are absent.
        QJsonObject entry{
            {QStringLiteral("json"), QStringLiteral("a.json")}, {QStringLiteral("ttl"), c.Title}};
        const auto rec = JmaRecFromListEntry(entry);
        EXPECT_EQ(rec->ReportType, c.Type);
        EXPECT_EQ(rec->Title, c.ShownTitle);
    }
    EXPECT_EQ(ReportTypeOfTitle(QStringLiteral("ＡＢＣ")), rtOthers);
}

TEST(JmaListEntry, IntensityBulletinTakesThePrefectureOfItsFirstIntensity)
{
    struct TCase {
        QString Code;
        QString Place;
    };
    // The code is read as a number from 1 to 47, so "01" finds the first prefecture. 48, 0 and "x"
    // match none, and the name in "anm" is kept.
    const TCase cases[] = {{QStringLiteral("13"), QStringLiteral("東京都")},
        {QStringLiteral("01"), QStringLiteral("北海道")},
        {QStringLiteral("47"), QStringLiteral("沖縄県")},
        {QStringLiteral("48"), QStringLiteral("元の名前")},
        {QStringLiteral("0"), QStringLiteral("元の名前")},
        {QStringLiteral("x"), QStringLiteral("元の名前")}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Code.toStdString());
        // The fifth value, the coordinates, is left empty because a bulletin of this type has no
        // epicentre. The last value fills the first element of "int", from which the prefecture is
        // taken.
        const QByteArray body = ListJson({{QStringLiteral("a.json"),
            QStringLiteral("2024-01-01T16:10:00+09:00"), QStringLiteral("震度速報"),
            QStringLiteral("元の名前"), QString(), QStringLiteral("7"), c.Code}});
        const QJsonObject entry = QJsonDocument::fromJson(body).array().at(0).toObject();
        EXPECT_EQ(JmaRecFromListEntry(entry)->EpicenterName, c.Place);
    }
}

TEST(JmaListEntry, FieldsAndQuirks)
{
    // `ser` as a number, `mag` empty, `maxi` empty, training marker, missing cod.
    const QJsonObject entry = QJsonDocument::fromJson(R"({"json":"x.json","ser":0,
        "at":"2024-01-01T07:10:00Z","rdt":"2024-01-01T16:12:00+09:00","eid":"20240101161010",
        "ift":"訓練_k","acd":"390","anm":"","ttl":"震源に関する情報","mag":"","maxi":""})")
                                  .object();
    const auto rec = JmaRecFromListEntry(entry);
    EXPECT_EQ(rec->Json, QStringLiteral("x.json"));
    EXPECT_EQ(rec->ID, QStringLiteral("20240101161010"));
    // The marker is only a part of the text: "訓練_k" is enough.
    EXPECT_TRUE(rec->IsTraining);
    EXPECT_EQ(rec->EpicenterCode, 0) << "a code without a name is dropped";
    // The time was given in UTC and is converted to Japan time: 07:10Z becomes 16:10. The report
    // time already carries +09:00 and keeps its 16:12.
    EXPECT_EQ(
        FormatDateTime(u"yyyy/mm/dd hh:nn", rec->OriginTime), QStringLiteral("2024/01/01 16:10"));
    EXPECT_EQ(FormatDateTime(u"hh:nn", rec->ReportTime), QStringLiteral("16:12"));
    EXPECT_EQ(rec->Magnitude, 0.0f);
    // This differs from an empty text handed to ParseCod, which gives "-".
    EXPECT_TRUE(rec->Depth.isEmpty()) << "no cod leaves the depth empty";
    EXPECT_FALSE(rec->HasDetails);
}

TEST(JmaListCutoff, DaysBackFromTodaysMidnight)
{
    const TDateTime now = EncodeDateTime(2024, 1, 10, 15, 30);
    // The time of day is dropped before counting back, so the cut-off does not move in the course
    // of a day.
    const TDateTime midnight = EncodeDateTime(2024, 1, 10);
    // A TDateTime counts days, so subtracting 3 goes back three days. The choices 0, 1 and 2 stand
    // for 3, 7 and 31 days.
    EXPECT_DOUBLE_EQ(JmaListCutoffFor(0, now), midnight - 3);
    EXPECT_DOUBLE_EQ(JmaListCutoffFor(1, now), midnight - 7);
    EXPECT_DOUBLE_EQ(JmaListCutoffFor(2, now), midnight - 31);
    // A choice outside 0 to 2 falls back to three days.
    EXPECT_DOUBLE_EQ(JmaListCutoffFor(7, now), midnight - 3);
}

TEST(JmaListScan, StopsAtTheMarkTheCutoffAndEntriesWithoutName)
{
    // Entries run from newest to oldest, as the scan expects: it ends at the first one that is too
    // old or already known and does not look further.
    const QByteArray body = ListJson({
        {QStringLiteral("c.json"), QStringLiteral("2024-01-05T10:00:00+09:00")},
        {QStringLiteral("b.json"), QStringLiteral("2024-01-04T10:00:00+09:00")},
        {QStringLiteral("a.json"), QStringLiteral("2024-01-01T10:00:00+09:00")},
    });
    const TDateTime cutoff = EncodeDateTime(2024, 1, 2);
    TJmaScanResult all = ScanEqList(body, QString(), cutoff);
    ASSERT_TRUE(all.Ok);
    ASSERT_EQ(all.Reports.size(), 2u) << "a.json is older than the cut-off";
    EXPECT_EQ(all.NewestJson, QStringLiteral("c.json"));
    // The mark itself is not taken again: with b.json as the mark only c.json remains, and with
    // c.json, the newest, nothing does.
    EXPECT_EQ(ScanEqList(body, QStringLiteral("b.json"), cutoff).Reports.size(), 1u);
    EXPECT_TRUE(ScanEqList(body, QStringLiteral("c.json"), cutoff).Reports.empty());

    const QByteArray noName
        = ListJson({{QStringLiteral("c.json"), QStringLiteral("2024-01-05T10:00:00+09:00")},
            {QString(), QStringLiteral("2024-01-04T10:00:00+09:00")},
            {QStringLiteral("a.json"), QStringLiteral("2024-01-04T09:00:00+09:00")}});
    // An entry without a name ends the scan rather than being skipped. a.json behind it is newer
    // than the cut-off and is still not taken.
    EXPECT_EQ(ScanEqList(noName, QString(), cutoff).Reports.size(), 1u);
}

TEST(JmaListScan, BadBodiesFailWhole)
{
    // The last body is cut off after a complete name and time. Nothing of it may be used, since a
    // partial result would move the stop mark past reports that were not read.
    const QByteArray cases[] = {
        "",
        "{\"json\":\"a\"}",
        "[{\"json\":\"a.json\",\"at\":\"2024-01-05T10:00:00+09:00\"",
    };
    for (const QByteArray &body : cases) {
        SCOPED_TRACE(body.toStdString());
        // A cut-off of 0.0 keeps age from ending the scan, so only the body decides the result.
        const TJmaScanResult result = ScanEqList(body, QString(), 0.0);
        EXPECT_FALSE(result.Ok);
        EXPECT_TRUE(result.Reports.empty());
        EXPECT_TRUE(result.NewestJson.isEmpty());
        EXPECT_FALSE(result.Error.isEmpty());
    }
}

// A list body of entries and raw elements (null, numbers) in the given order.
QByteArray ListWith(const std::vector<std::variant<TListEntry, QJsonValue>> &elements)
{
    QJsonArray array;
    for (const auto &element : elements) {
        // ListJson writes whole arrays, so an array of one is built and its single element taken
        // out.
        if (const auto *entry = std::get_if<TListEntry>(&element))
            array.append(QJsonDocument::fromJson(ListJson({*entry})).array().at(0));
        else
            array.append(std::get<QJsonValue>(element));
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

TListEntry Entry(const char *json, const char *at)
{
    // The remaining fields take the defaults of TListEntry. The names are read as Latin-1, which
    // is enough for file names and times.
    return {QString::fromLatin1(json), QString::fromLatin1(at)};
}

// An element of the wrong kind does not end the scan, unlike an entry without a name. It is passed
// over and reported as a warning, and Ok stays true.
TEST(JmaListScan, ElementsThatAreNotObjectsAreSkippedAndNamed)
{
    const QByteArray body
        = ListWith({Entry("b.json", "2024-01-05T10:00:00+09:00"), QJsonValue(QJsonValue::Null),
            QJsonValue(17), Entry("a.json", "2024-01-05T09:00:00+09:00")});
    const TJmaScanResult result = ScanEqList(body, QString(), 0.0);
    ASSERT_TRUE(result.Ok);
    ASSERT_EQ(result.Reports.size(), 2u);
    EXPECT_EQ(result.Reports[0]->Json, QStringLiteral("b.json"));
    EXPECT_EQ(result.Reports[1]->Json, QStringLiteral("a.json"));
    EXPECT_EQ(result.NewestJson, QStringLiteral("b.json"));
    // The positions count from zero over the whole array, including the skipped elements, so they
    // can be looked up in the body as it was received.
    EXPECT_EQ(result.Warnings,
        (QStringList{QStringLiteral("element 1 is not an object"),
            QStringLiteral("element 2 is not an object")}));
}

TEST(JmaListScan, StopsAtAnyReportSeenBefore)
{
    // The newest report of the last fetch (a.json) was withdrawn from the list.
    const QByteArray body
        = ListJson({{QStringLiteral("d.json"), QStringLiteral("2024-01-05T10:00:00+09:00")},
            {QStringLiteral("b.json"), QStringLiteral("2024-01-05T09:00:00+09:00")},
            {QStringLiteral("c.json"), QStringLiteral("2024-01-05T08:00:00+09:00")}});
    // A single stop mark on a.json would not match anything in this list, and b.json and c.json
    // would come in a second time. With the whole set the scan takes d.json and ends at b.json.
    const QSet<QString> seen{
        QStringLiteral("a.json"), QStringLiteral("b.json"), QStringLiteral("c.json")};
    const TJmaScanResult result = ScanEqList(body, seen, 0.0);
    ASSERT_TRUE(result.Ok);
    ASSERT_EQ(result.Reports.size(), 1u);
    EXPECT_EQ(result.Reports[0]->Json, QStringLiteral("d.json"));
    EXPECT_TRUE(ScanEqList(body, QSet<QString>{QStringLiteral("d.json")}, 0.0).Reports.empty());
}

TEST(JmaNumbers, ReadersCheckTheRangeBeforeConverting)
{
    // The same text goes through both readers, and each has its own expected state. A value that
    // is not Ok is 0.
    struct TCase {
        const char *Text;
        TNumberRead Float;
        double FloatValue;
        TNumberRead Int;
        int IntValue;
    };
    using R = TNumberRead;
    // The rows sit on either side of each limit. 1e38 fits a float but no int, and -1e39 fits
    // neither, as a float ends near 3.4e38. 2147483647 is the largest int, and one more is out of
    // range. 1e-400 is too small to hold and counts as a valid 0 for a float, but it is not a
    // whole number. "nan" and "inf" are out of range, not unreadable, while " -10000 " shows that
    // surrounding spaces are allowed.
    const TCase cases[] = {
        {"4.5", R::Ok, 4.5, R::NotANumber, 0},
        {" -10000 ", R::Ok, -10000.0, R::Ok, -10000},
        {"+13", R::Ok, 13.0, R::Ok, 13},
        {"", R::Missing, 0.0, R::Missing, 0},
        {"Ｍ不明", R::NotANumber, 0.0, R::NotANumber, 0},
        {"5-", R::NotANumber, 0.0, R::NotANumber, 0},
        {"1e+300", R::OutOfRange, 0.0, R::OutOfRange, 0},
        {"-1e39", R::OutOfRange, 0.0, R::OutOfRange, 0},
        {"1e38", R::Ok, 1e38, R::OutOfRange, 0},
        {"1e-400", R::Ok, 0.0, R::NotANumber, 0},
        {"0.000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000001",
            R::Ok, 0.0, R::NotANumber, 0},
        {"nan", R::OutOfRange, 0.0, R::OutOfRange, 0},
        {"inf", R::OutOfRange, 0.0, R::OutOfRange, 0},
        {"2147483647", R::Ok, 2147483647.0, R::Ok, 2147483647},
        {"-2147483648", R::Ok, -2147483648.0, R::Ok, -2147483647 - 1},
        {"2147483648", R::Ok, 2147483648.0, R::OutOfRange, 0},
        {"-9223372036854775808", R::Ok, -9223372036854775808.0, R::OutOfRange, 0},
        {"99999999999999999999999", R::Ok, 1e23, R::OutOfRange, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text);
        const QString text = QString::fromUtf8(c.Text);
        const TReadDouble f = ReadFloat(text);
        EXPECT_EQ(f.State, c.Float);
        // The value is compared as a double. 2147483647 has no exact float, so narrowing it inside
        // ReadFloat would show up here.
        EXPECT_DOUBLE_EQ(f.Value, c.FloatValue);
        const TReadInt i = ReadInteger(text);
        EXPECT_EQ(i.State, c.Int);
        EXPECT_EQ(i.Value, c.IntValue);
    }
    // A JSON number too large for any integer is given as text, not cast.
    const QJsonObject big{{QStringLiteral("mag"), 1e300}, {QStringLiteral("n"), 42.0}};
    EXPECT_EQ(
        ReadFloat(JsonText(QJsonValue(big), u"mag").value_or(QString())).State, R::OutOfRange);
    // A whole number becomes text without a decimal point, so ReadInteger can read it too; "42.0"
    // would not do.
    EXPECT_EQ(JsonText(QJsonValue(big), u"n"), QStringLiteral("42"));
}

TEST(JmaListEntry, NumbersOutOfRangeLeaveTheirFieldEmptyAndAreNamed)
{
    struct TCase {
        const char *Key;
        QJsonValue Value;
        const char *Problem; // the start of the one problem line
    };
    // Each row spoils one field. A JSON number appears in the message as converted text, 1E300,
    // while a string keeps its own spelling, -1e999. For "cod" the coordinates and the height are
    // reported separately, with the height's message naming just that part.
    const TCase cases[] = {
        {"mag", QJsonValue(1e300), "mag 1E300"},
        {"mag", QJsonValue(QStringLiteral("-1e999")), "mag -1e999"},
        {"acd", QJsonValue(QStringLiteral("99999999999")), "acd 99999999999"},
        {"maxi", QJsonValue(QStringLiteral("1e300")), "maxi 1e300"},
        {"cod", QJsonValue(QStringLiteral("+1e999+140.6-10000/")), "cod +1e999+140.6-10000/"},
        // Read as degrees and minutes (above 180), still more than a float holds.
        {"cod",
            QJsonValue(QStringLiteral("+35.7+") + QString(45, u'9') + QStringLiteral("-10000/")),
            "cod +35.7+9999999999999999999999999999999999..."},
        {"cod", QJsonValue(QStringLiteral("+35.7+140.6-9223372036854775808/")),
            "cod height -9223372036854775808"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(
            std::string(c.Key) + " " + QJsonDocument(QJsonArray{c.Value}).toJson().toStdString());
        // Starts from a sound entry and replaces one field, so the single problem expected below
        // can come from nowhere else.
        QJsonObject entry = QJsonDocument::fromJson(
            ListJson({{QStringLiteral("a.json"), QStringLiteral("2024-01-05T10:00:00+09:00")}}))
                                .array()
                                .at(0)
                                .toObject();
        entry.insert(QString::fromLatin1(c.Key), c.Value);
        QStringList problems;
        const auto rec = JmaRecFromListEntry(entry, &problems);
        ASSERT_EQ(problems.size(), 1) << problems.join(u'|').toStdString();
        EXPECT_TRUE(problems[0].startsWith(QString::fromLatin1(c.Problem)))
            << problems[0].toStdString();
        EXPECT_TRUE(problems[0].endsWith(QStringLiteral("is out of range")));
        EXPECT_LE(problems[0].size(), 80) << "a long value is cut";
        // The rest of the report is read as usual.
        EXPECT_EQ(rec->Json, QStringLiteral("a.json"));
        EXPECT_EQ(rec->EpicenterName, QStringLiteral("茨城県南部"));
        const QString key = QString::fromLatin1(c.Key);
        if (key == u"mag") {
            EXPECT_EQ(rec->Magnitude, 0.0f);
        } else if (key == u"acd") {
            EXPECT_EQ(rec->EpicenterCode, 0);
        } else if (key == u"maxi") {
            EXPECT_TRUE(rec->MaxIntesity.isEmpty());
        } else if (key == u"cod" && problems[0].startsWith(u"cod height")) {
            // Only the height was bad, so the depth is lost and the coordinates stay.
            EXPECT_TRUE(rec->Depth.isEmpty());
            EXPECT_FLOAT_EQ(rec->Epicenter.Y, 35.7f);
        } else if (key == u"cod") {
            // One bad coordinate drops the pair: in the row with +1e999 the longitude 140.6 is
            // readable and is still not kept. The height is read on its own and gives 10km.
            EXPECT_EQ(rec->Epicenter, TPointF{});
            EXPECT_EQ(rec->Depth, QStringLiteral("10km"));
        }
    }
    QStringList none;
    // The counterpart with nothing replaced: no problems are listed, and the magnitude 4.5 and
    // code 301 that ListJson writes come through.
    const auto plain = JmaRecFromListEntry(
        QJsonDocument::fromJson(
            ListJson({{QStringLiteral("a.json"), QStringLiteral("2024-01-05T10:00:00+09:00")}}))
            .array()
            .at(0)
            .toObject(),
        &none);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_FLOAT_EQ(plain->Magnitude, 4.5f);
    EXPECT_EQ(plain->EpicenterCode, 301);
}

TEST(JmaListRows, TextsDetailsAndImages)
{
    TJmaRec normal;
    normal.ReportType = rtNormal;
    normal.OriginTime = EncodeDateTime(2024, 1, 1, 16, 10);
    normal.EpicenterName = QStringLiteral("石川県能登地方");
    normal.Magnitude = 4.5f;
    normal.Epicenter = {140.6f, 35.7f};
    normal.Depth = QStringLiteral("10km");
    normal.MaxIntesity = QStringLiteral("5-");
    EXPECT_EQ(JmaRowText(normal), QStringLiteral("16:10 石川県能登地方"));
    // Magnitude, position and depth make up the detail of a normal report; the maximum intensity
    // appears only through the image.
    EXPECT_EQ(JmaRowDetail(normal), QStringLiteral("M4.5 35.7N 140.6E  10km"));
    EXPECT_EQ(JmaRowImageIndex(normal), 7);

    struct TCase {
        TReportType Type;
        QString MaxI;
        int Image;
    };
    // Four of the types have a fixed image, 12 to 14, whatever the intensity. For a bulletin and a
    // normal report the image follows the maximum intensity, so "7" gives 11 and "1" gives 3.
    const TCase cases[] = {{rtEpicenterOnly, QString(), 12}, {rtTeleseism, QString(), 13},
        {rtEpicenterChanged, QString(), 14}, {rtOthers, QString(), 14},
        {rtIntensityOnly, QStringLiteral("7"), 11}, {rtNormal, QStringLiteral("1"), 3}};
    for (const TCase &c : cases) {
        TJmaRec rec;
        rec.ReportType = c.Type;
        rec.MaxIntesity = c.MaxI;
        rec.Title = QStringLiteral("震源速報");
        rec.ReportTime = EncodeDateTime(2024, 1, 1, 16, 12);
        EXPECT_EQ(JmaRowImageIndex(rec), c.Image) << c.Type;
        // Every type but the normal one shows its publication time and title instead of magnitude
        // and place. The time is the ReportTime, 16:12, and not the time of the earthquake.
        if (c.Type != rtNormal) {
            EXPECT_EQ(JmaRowDetail(rec), QStringLiteral("［16:12発表］震源速報"));
        }
    }
    // A Monday and the Sunday after it, so both ends of the table of weekday names are used.
    EXPECT_EQ(JmaDayHeaderText(EncodeDateTime(2024, 1, 1)), QStringLiteral("2024/01/01（月）"));
    EXPECT_EQ(JmaDayHeaderText(EncodeDateTime(2024, 1, 7)), QStringLiteral("2024/01/07（日）"));
}

std::unique_ptr<TJmaRec> Report(const QString &json, TDateTime origin)
{
    auto rec = std::make_unique<TJmaRec>();
    rec->Json = json;
    rec->OriginTime = origin;
    // The place is set to the name as well, so that a row's text also tells which report it shows.
    rec->EpicenterName = json;
    return rec;
}

TEST(JmaListRows, NewestOnTopUnderItsDayHeader)
{
    TJmaListModel model;
    std::vector<std::unique_ptr<TJmaRec>> first;
    first.push_back(Report(QStringLiteral("b"), EncodeDateTime(2024, 1, 1, 12)));
    first.push_back(Report(QStringLiteral("a"), EncodeDateTime(2023, 12, 31, 23)));
    // Each batch is handed over newest first, as a scan delivers it, and the return value is the
    // number of reports taken in, without the headers.
    EXPECT_EQ(model.TakeIn(std::move(first)), 2);
    std::vector<std::unique_ptr<TJmaRec>> second;
    second.push_back(Report(QStringLiteral("d"), EncodeDateTime(2024, 1, 2, 1)));
    second.push_back(Report(QStringLiteral("c"), EncodeDateTime(2024, 1, 1, 13)));
    // d opens a new day above everything else, while c belongs to a day that is already there and
    // goes above b, under the same header.
    model.TakeIn(std::move(second));

    QStringList shown;
    for (const TJmaListRow &row : model.Rows())
        shown << (row.IsHeader ? row.Text : row.Rec->Json);
    EXPECT_EQ(shown,
        (QStringList{QStringLiteral("2024/01/02（火）"), QStringLiteral("d"),
            QStringLiteral("2024/01/01（月）"), QStringLiteral("c"), QStringLiteral("b"),
            QStringLiteral("2023/12/31（日）"), QStringLiteral("a")}));
    EXPECT_EQ(model.ReportCount(), 4);
    // Row numbers count headers too. A header has no record, so row 0 gives null, as does a number
    // past the end.
    EXPECT_EQ(model.RecordAt(0), nullptr);
    EXPECT_EQ(model.RecordAt(1)->Json, QStringLiteral("d"));
    EXPECT_EQ(model.RecordAt(99), nullptr);
}

QStringList ShownRows(const TJmaListModel &model)
{
    QStringList shown;
    // A header is told by its text and a report by its file name; Rec is read only for rows that
    // are not headers.
    for (const TJmaListRow &row : model.Rows())
        shown << (row.IsHeader ? row.Text : row.Rec->Json);
    return shown;
}

TEST(JmaListRows, ALateReportAboutAnEarlierNightJoinsItsDay)
{
    // Published after midnight: 0:30 on the 2nd, then an update about 23:50 on the 1st.
    TJmaListModel model;
    std::vector<std::unique_ptr<TJmaRec>> first;
    first.push_back(Report(QStringLiteral("y"), EncodeDateTime(2024, 1, 2, 0, 30)));
    first.push_back(Report(QStringLiteral("z"), EncodeDateTime(2024, 1, 1, 22)));
    model.TakeIn(std::move(first));
    std::vector<std::unique_ptr<TJmaRec>> second;
    second.push_back(Report(QStringLiteral("w"), EncodeDateTime(2024, 1, 2, 1)));
    // x is delivered after y but concerns the evening before. It has to go under the header of the
    // 1st, above z, without opening a second header for that day.
    second.push_back(Report(QStringLiteral("x"), EncodeDateTime(2024, 1, 1, 23, 50)));
    model.TakeIn(std::move(second));
    // And one about a day that has no header yet, between two that have.
    std::vector<std::unique_ptr<TJmaRec>> third;
    third.push_back(Report(QStringLiteral("v"), EncodeDateTime(2023, 12, 30, 12)));
    model.TakeIn(std::move(third));
    std::vector<std::unique_ptr<TJmaRec>> fourth;
    // The 31st lies between the 1st and the 30th, which both have rows by now, so header and
    // report are inserted in the middle.
    fourth.push_back(Report(QStringLiteral("u"), EncodeDateTime(2023, 12, 31, 12)));
    model.TakeIn(std::move(fourth));

    EXPECT_EQ(ShownRows(model),
        (QStringList{QStringLiteral("2024/01/02（火）"), QStringLiteral("w"), QStringLiteral("y"),
            QStringLiteral("2024/01/01（月）"), QStringLiteral("x"), QStringLiteral("z"),
            QStringLiteral("2023/12/31（日）"), QStringLiteral("u"),
            QStringLiteral("2023/12/30（土）"), QStringLiteral("v")}));
    // The date stays that of the newest day, although the last two batches were about older ones.
    EXPECT_EQ(model.JMADate(), EncodeDateTime(2024, 1, 2));
    EXPECT_EQ(model.RecordAt(1)->Json, QStringLiteral("w"));
}

// ---- the fetch on its worker, against a local server -------------------------------

class JmaListFetch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With the clock fixed at noon on 5 January the cut-off dates are known: seven days back
        // is 29 December, three days back is 2 January.
        UseManualClock(EncodeDateTime(2024, 1, 5, 12));
        m_endpoints = std::make_unique<test::TScopedEndpoints>(m_server.QuakeBase(), QString());
    }
    void TearDown() override
    {
        // The overrides are removed here, while m_server still exists, so that no address of a
        // closed server is left in force.
        m_endpoints.reset();
        UseSystemClock();
    }
    void Serve(const QByteArray &body) { m_server.SetBody("/bosai/quake/data/list.json", body); }
    int ListRequests() const { return m_server.Requests("/bosai/quake/data/list.json"); }
    // Runs one fetch to its end.
    void Fetch(TJmaListUpdater &updater)
    {
        // The comparison at the end demands exactly one more request, so neither a repeated nor an
        // omitted one goes unnoticed. A failed ASSERT leaves only this helper, and the calling
        // test goes on.
        const int before = ListRequests();
        ASSERT_TRUE(updater.UpdateNow());
        // Busy ends only when the result has been handed over on this thread, so the rows can be
        // checked as soon as the wait is over.
        ASSERT_TRUE(test::PumpUntil([&] { return !updater.JmaListBusy(); }));
        ASSERT_EQ(ListRequests(), before + 1);
    }
    static QStringList Shown(const TJmaListUpdater &updater)
    {
        QStringList shown;
        for (const TJmaListRow &row : updater.Model().Rows())
            shown << (row.IsHeader ? row.Text : row.Rec->Json);
        return shown;
    }

    // Declared before the endpoints, which take their address from it, and therefore destroyed
    // after them.
    test::TJmaTestServer m_server;
    std::unique_ptr<test::TScopedEndpoints> m_endpoints;
    test::TScopedAppFolder m_folder;
};

TJmaListSettings Manual(int getCount = 1)
{
    // Automatic updating is off, so a fetch happens only when the test asks for one. getCount
    // picks the cut-off; the default 1 means seven days.
    return TJmaListSettings{false, 180, getCount};
}

TEST_F(JmaListFetch, SameArrayTwiceAddsNothingAndNewReportsGoOnTop)
{
    TJmaListUpdater updater([] { return Manual(); });
    std::vector<TListEntry> entries{
        {QStringLiteral("3.json"), QStringLiteral("2024-01-04T10:00:00+09:00")},
        {QStringLiteral("2.json"), QStringLiteral("2024-01-04T09:00:00+09:00")},
        {QStringLiteral("1.json"), QStringLiteral("2024-01-03T23:00:00+09:00")},
    };
    Serve(ListJson(entries));
    Fetch(updater);
    const QStringList once = Shown(updater);
    EXPECT_EQ(once,
        (QStringList{QStringLiteral("2024/01/04（木）"), QStringLiteral("3.json"),
            QStringLiteral("2.json"), QStringLiteral("2024/01/03（水）"),
            QStringLiteral("1.json")}));
    EXPECT_EQ(updater.LastJson(), QStringLiteral("3.json"));

    // The list served is unchanged, so the scan meets 3.json at once and brings back no reports.
    Fetch(updater);
    EXPECT_EQ(Shown(updater), once) << "the first element is the stop mark";

    // The new entries go in front, as in a real list. 6.json and 5.json open a new day, while
    // 4.json joins the 4th and has to appear above 3.json under the header that is already there.
    entries.insert(entries.begin(),
        {{QStringLiteral("6.json"), QStringLiteral("2024-01-05T08:00:00+09:00")},
            {QStringLiteral("5.json"), QStringLiteral("2024-01-05T01:00:00+09:00")},
            {QStringLiteral("4.json"), QStringLiteral("2024-01-04T11:00:00+09:00")}});
    Serve(ListJson(entries));
    Fetch(updater);
    EXPECT_EQ(Shown(updater),
        (QStringList{QStringLiteral("2024/01/05（金）"), QStringLiteral("6.json"),
            QStringLiteral("5.json"), QStringLiteral("2024/01/04（木）"), QStringLiteral("4.json"),
            QStringLiteral("3.json"), QStringLiteral("2.json"), QStringLiteral("2024/01/03（水）"),
            QStringLiteral("1.json")}));
    EXPECT_EQ(updater.LastJson(), QStringLiteral("6.json"));
}

TEST_F(JmaListFetch, ThreeDayCutoffEndsTheScan)
{
    // Today is 2024-01-05, so the cut-off is 2024-01-02 00:00.
    TJmaListUpdater updater([] { return Manual(0); });
    EXPECT_DOUBLE_EQ(updater.JmaListCutoff(), EncodeDateTime(2024, 1, 2));
    // new.json lies exactly on the cut-off and is still taken. old.json ends the scan, so the last
    // entry is not reached, although its own date would be recent enough.
    Serve(ListJson({{QStringLiteral("new.json"), QStringLiteral("2024-01-02T00:00:00+09:00")},
        {QStringLiteral("old.json"), QStringLiteral("2024-01-01T12:00:00+09:00")},
        {QStringLiteral("newer-but-after.json"), QStringLiteral("2024-01-04T12:00:00+09:00")}}));
    Fetch(updater);
    EXPECT_EQ(Shown(updater),
        (QStringList{QStringLiteral("2024/01/02（火）"), QStringLiteral("new.json")}));
}

TEST_F(JmaListFetch, IntensityBulletinShowsItsPrefecture)
{
    TJmaListUpdater updater([] { return Manual(); });
    // Place and coordinates are left empty, so the name shown can only come from code 13. The
    // intensity "4" gives image 6.
    Serve(ListJson({{QStringLiteral("s.json"), QStringLiteral("2024-01-04T10:00:00+09:00"),
        QStringLiteral("震度速報"), QString(), QString(), QStringLiteral("4"),
        QStringLiteral("13")}}));
    Fetch(updater);
    ASSERT_EQ(updater.Model().Rows().size(), 2u);
    EXPECT_EQ(updater.Model().Rows()[1].Text, QStringLiteral("10:00 東京都"));
    EXPECT_EQ(updater.Model().Rows()[1].ImageIndex, 6);
}

TEST_F(JmaListFetch, FailedScanLosesNothing)
{
    TJmaListUpdater updater([] { return Manual(); });
    Serve(ListJson({{QStringLiteral("1.json"), QStringLiteral("2024-01-04T10:00:00+09:00")}}));
    Fetch(updater);

    // A body that cannot be read: nothing is taken in and the stop marks stay.
    Serve("{not json");
    Fetch(updater);
    // Had the failure cleared or moved the mark, the next fetch would either add 1.json twice or
    // miss reports.
    EXPECT_EQ(updater.LastJson(), QStringLiteral("1.json"));
    EXPECT_TRUE(test::ErrorLogText().contains(QStringLiteral("TJmaEqInfoForm.GetEqList")));

    Serve(ListJson({{QStringLiteral("3.json"), QStringLiteral("2024-01-05T10:00:00+09:00")},
        {QStringLiteral("2.json"), QStringLiteral("2024-01-05T09:00:00+09:00")},
        {QStringLiteral("1.json"), QStringLiteral("2024-01-04T10:00:00+09:00")}}));
    // Both reports published in the meantime arrive, and 1.json is there once.
    Fetch(updater);
    EXPECT_EQ(Shown(updater),
        (QStringList{QStringLiteral("2024/01/05（金）"), QStringLiteral("3.json"),
            QStringLiteral("2.json"), QStringLiteral("2024/01/04（木）"),
            QStringLiteral("1.json")}));
}

int ErrorLines()
{
    // The routine's name appears once in each log entry, so counting it counts the entries.
    return static_cast<int>(test::ErrorLogText().count(QStringLiteral("TJmaEqInfoForm.GetEqList")));
}

TEST_F(JmaListFetch, AnElementThatIsNotAnObjectHoldsNothingBack)
{
    // [A, null, B], then [C, A, null, B].
    TJmaListUpdater updater([] { return Manual(); });
    // B stands behind the null on purpose: it arrives only if the scan carries on past the bad
    // element.
    Serve(ListWith({Entry("A.json", "2024-01-05T09:00:00+09:00"), QJsonValue(QJsonValue::Null),
        Entry("B.json", "2024-01-05T08:00:00+09:00")}));
    Fetch(updater);
    EXPECT_EQ(Shown(updater),
        (QStringList{QStringLiteral("2024/01/05（金）"), QStringLiteral("A.json"),
            QStringLiteral("B.json")}));
    EXPECT_EQ(ErrorLines(), 1);
    EXPECT_TRUE(test::ErrorLogText().contains(QStringLiteral("element 1 is not an object")));

    Serve(ListWith(
        {Entry("C.json", "2024-01-05T10:00:00+09:00"), Entry("A.json", "2024-01-05T09:00:00+09:00"),
            QJsonValue(QJsonValue::Null), Entry("B.json", "2024-01-05T08:00:00+09:00")}));
    Fetch(updater);
    EXPECT_EQ(Shown(updater),
        (QStringList{QStringLiteral("2024/01/05（金）"), QStringLiteral("C.json"),
            QStringLiteral("A.json"), QStringLiteral("B.json")}));
    EXPECT_EQ(ErrorLines(), 1) << "the second scan stops at A before the null";
}

TEST_F(JmaListFetch, AWithdrawnNewestReportBringsNothingBackAgain)
{
    // [A, B, C], then A is withdrawn and D published: [D, B, C].
    TJmaListUpdater updater([] { return Manual(); });
    Serve(ListWith(
        {Entry("A.json", "2024-01-05T10:00:00+09:00"), Entry("B.json", "2024-01-05T09:00:00+09:00"),
            Entry("C.json", "2024-01-05T08:00:00+09:00")}));
    Fetch(updater);
    // The former newest report is gone from the list. The scan takes D and ends at B, which was
    // seen in the first fetch.
    Serve(ListWith(
        {Entry("D.json", "2024-01-05T11:00:00+09:00"), Entry("B.json", "2024-01-05T09:00:00+09:00"),
            Entry("C.json", "2024-01-05T08:00:00+09:00")}));
    Fetch(updater);
    // Four, not three: a report withdrawn from the list stays in the model, and none of the others
    // is doubled.
    EXPECT_EQ(updater.Model().ReportCount(), 4);
    EXPECT_EQ(Shown(updater),
        (QStringList{QStringLiteral("2024/01/05（金）"), QStringLiteral("D.json"),
            QStringLiteral("A.json"), QStringLiteral("B.json"), QStringLiteral("C.json")}));
    // The same list once more: D is known by now and ends the scan at its first element.
    Fetch(updater);
    EXPECT_EQ(updater.Model().ReportCount(), 4);
    // The set keeps the name of the withdrawn A as well, so it would be recognised if it came
    // back.
    EXPECT_EQ(updater.SeenJson().size(), 4);
}

TEST_F(JmaListFetch, AMagnitudeNoFloatHoldsIsLeftEmptyWithOneLine)
{
    TJmaListUpdater updater([] { return Manual(); });
    QJsonArray list = QJsonDocument::fromJson(
        ListJson({{QStringLiteral("big.json"), QStringLiteral("2024-01-05T10:00:00+09:00")},
            {QStringLiteral("ok.json"), QStringLiteral("2024-01-05T09:00:00+09:00")}}))
                          .array();
    QJsonObject big = list.at(0).toObject();
    // ListJson always writes 4.5 for an entry with coordinates, so the value is changed
    // afterwards. toObject returns a copy, which is why the object has to be put back into the
    // list.
    big.insert(QStringLiteral("mag"), 1e300);
    list.replace(0, big);
    Serve(QJsonDocument(list).toJson());
    Fetch(updater);
    ASSERT_EQ(updater.Model().ReportCount(), 2);
    // Row 0 is the header of the day, so the first report is in row 1.
    const TJmaListRow &row = updater.Model().Rows()[1];
    EXPECT_EQ(row.Rec->Json, QStringLiteral("big.json"));
    EXPECT_EQ(row.Rec->Magnitude, 0.0f);
    // Position and depth come from the default "+36.1+139.9-50000/", where 50000 m are 50km. Here
    // the missing magnitude reads M0.0, while the details grid shows "-" for it.
    EXPECT_EQ(row.Detail, QStringLiteral("M0.0 36.1N 139.9E  50km"));
    EXPECT_EQ(updater.Model().Rows()[2].Rec->Magnitude, 4.5f);
    // The bad number is noted but does not fail the scan: both reports are in the list, and the
    // second keeps its 4.5.
    EXPECT_EQ(ErrorLines(), 1);
    EXPECT_TRUE(test::ErrorLogText().contains(QStringLiteral("element 0 (big.json): mag")))
        << test::ErrorLogText().toStdString();
}

TEST_F(JmaListFetch, AnswerThatIsNotFoundGivesNoResultAndNoError)
{
    TJmaListUpdater updater([] { return Manual(); });
    Fetch(updater); // nothing served: 404
    EXPECT_EQ(updater.Model().Rows().size(), 0u);
    // A missing list is treated as nothing new, unlike the unreadable body in
    // FailedScanLosesNothing, which is logged.
    EXPECT_TRUE(test::ErrorLogText().isEmpty());
}

TEST_F(JmaListFetch, BusyRefusesASecondFetch)
{
    Serve(ListJson({{QStringLiteral("1.json"), QStringLiteral("2024-01-04T10:00:00+09:00")}}));
    TJmaListUpdater updater([] { return Manual(); });
    // No events are processed between this call and the next, which is what keeps the updater busy
    // however fast the worker is.
    ASSERT_TRUE(updater.UpdateNow());
    // The result waits for this (UI) thread, so the first fetch is still busy here.
    EXPECT_FALSE(updater.UpdateNow());
    ASSERT_TRUE(test::PumpUntil([&] { return !updater.JmaListBusy(); }));
    // The refused call is not queued for later: a single request has reached the server.
    EXPECT_EQ(ListRequests(), 1);
    EXPECT_EQ(updater.Model().ReportCount(), 1);
}

TEST_F(JmaListFetch, TimerFetchesWhenDueAndSetsTheHint)
{
    Serve(ListJson({{QStringLiteral("1.json"), QStringLiteral("2024-01-04T10:00:00+09:00")}}));
    // Automatic updating is on with an interval of 60 seconds. From the fixed start at 12:00:00
    // the first fetch is due at 12:01:00, as the hint says.
    TJmaListUpdater updater([] { return TJmaListSettings{true, 60, 1}; });
    EXPECT_TRUE(updater.Timer1()->isActive());
    EXPECT_EQ(updater.UpdateHint(), QStringLiteral("今すぐ更新 - 次の自動更新は12:01:00"));
    // The tick is called directly because the clock is driven by hand; no time has passed, so it
    // must not start a fetch.
    updater.OnTimer();
    EXPECT_EQ(ListRequests(), 0) << "not due yet";
    // One second past the due time. The next one is counted from the fetch at 12:01:01 and not
    // from the planned 12:01:00, which gives 12:02:01.
    AdvanceManualClock(61);
    updater.OnTimer();
    ASSERT_TRUE(test::PumpUntil([&] { return !updater.JmaListBusy(); }));
    EXPECT_EQ(ListRequests(), 1);
    EXPECT_EQ(updater.UpdateHint(), QStringLiteral("今すぐ更新 - 次の自動更新は12:02:01"));
    EXPECT_TRUE(updater.Timer1()->isActive());
}

// ---- the real lists ----------------------------------------------------------------

struct TRealList {
    // Entries is the number of reports expected in the model. Today has to be close enough to the
    // list's dates for the 31-day cut-off to keep all of them.
    const char *File;
    int Entries;
    TDateTime Today;
};

TEST_F(JmaListFetch, RealListsAreTakenInWhole)
{
    TAVRIO_REQUIRE_SHARED_DATA();
    const TRealList lists[] = {{"list.2024-01-03.json", 629, EncodeDateTime(2024, 1, 3, 19)},
        {"list.2025-01-21.json", 170, EncodeDateTime(2025, 1, 21, 16)}};
    for (const TRealList &list : lists) {
        SCOPED_TRACE(list.File);
        SetManualClock(list.Today);
        // A new updater for each list starts without seen names or rows, so nothing carries over
        // from the list before. Choice 2 is the longest cut-off, 31 days.
        TJmaListUpdater updater([] { return Manual(2); });
        const QByteArray body
            = test::ReadFile(test::JmaSampleDir() + u'/' + QString::fromLatin1(list.File));
        Serve(body);
        Fetch(updater);
        EXPECT_EQ(updater.Model().ReportCount(), list.Entries);
        // Real data has no expected text per row, so these are conditions that each report has to
        // meet: a record, an image, a detail text and, for a bulletin, a place.
        for (const TJmaListRow &row : updater.Model().Rows()) {
            if (row.IsHeader)
                continue;
            ASSERT_NE(row.Rec, nullptr);
            EXPECT_GE(row.ImageIndex, 1);
            EXPECT_FALSE(row.Detail.isEmpty());
            if (row.Rec->ReportType == rtIntensityOnly) {
                EXPECT_FALSE(row.Rec->EpicenterName.isEmpty()) << row.Rec->Json.toStdString();
            }
        }
        // One header per day, days newest first; under each, its reports in the list's own
        // order (JMA sorts by publication, so a late update about an earlier earthquake sits
        // above newer earthquakes of its day, and one about the night before joins that day).
        const QJsonArray array = QJsonDocument::fromJson(body).array();
        // The expected order is worked out without the model. Greater as the comparison puts the
        // newest day first, and each day's names are appended in the order of the list.
        std::map<TDateTime, QStringList, std::greater<>> byDay;
        for (const QJsonValue element : array) {
            const auto rec = JmaRecFromListEntry(element.toObject());
            // The whole part of a TDateTime is its day, so floor gives all reports of one day the
            // same key.
            byDay[std::floor(rec->OriginTime)].append(rec->Json);
        }
        QStringList want;
        for (const auto &[day, names] : byDay)
            want << JmaDayHeaderText(day) << names;
        EXPECT_EQ(Shown(updater), want);
    }
    EXPECT_TRUE(test::ErrorLogText().isEmpty()) << test::ErrorLogText().toStdString();
}

TEST(JmaRealList, DegreesAndMinutesLandWhereThePlainFormDoes)
{
    TAVRIO_REQUIRE_SHARED_DATA();
    // The Noto earthquake: VXSE61 in degrees and minutes, the intensity report of the
    // same event in plain degrees.
    const QByteArray body
        = test::ReadFile(test::JmaSampleDir() + QStringLiteral("/list.2024-01-03.json"));
    TJmaScanResult result = ScanEqList(body, QString(), 0.0);
    ASSERT_TRUE(result.Ok);
    const TJmaRec *dm = nullptr;
    const TJmaRec *plain = nullptr;
    for (const auto &rec : result.Reports) {
        if (rec->ID != u"20240101161010")
            continue;
        // dm ends up as the last matching VXSE61 report, while plain keeps the first normal
        // report, because it is set only while still null. Reports of other events were skipped
        // above by their ID.
        if (rec->Json.contains(u"VXSE61"))
            dm = rec.get();
        else if (rec->ReportType == rtNormal && !plain)
            plain = rec.get();
    }
    ASSERT_NE(dm, nullptr);
    ASSERT_NE(plain, nullptr);
    // The two forms are written with different precision, so they are asked to agree within a
    // tenth of a degree and, below, within 4 units on the map. Minutes taken for decimals would
    // miss by more than that for many values: 29.7 minutes are 0.495 degrees, not 0.297.
    EXPECT_NEAR(dm->Epicenter.Y, plain->Epicenter.Y, 0.1);
    EXPECT_NEAR(dm->Epicenter.X, plain->Epicenter.X, 0.1);
    const TPoint a = LatLonToMapXY(dm->Epicenter);
    const TPoint b = LatLonToMapXY(plain->Epicenter);
    EXPECT_LE(std::abs(a.X - b.X), 4);
    EXPECT_LE(std::abs(a.Y - b.Y), 4);
}

} // namespace
} // namespace tavrio
