// The JMA report list: reading list.json entries, the scan and its stop marks, the list
// rows, and the fetch on a worker against a local server.

#include <cmath>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QTimer>

#include "common/date_time.h"
#include "common/geodesy.h"
#include "jma/jma_list.h"
#include "jma/jma_list_model.h"
#include "jma/jma_list_updater.h"
#include "jma_fixtures.h"
#include "test_support.h"

namespace tavrio {
namespace {

using test::ListJson;
using test::TListEntry;

struct TCodCase {
    const char *Name;
    QString Cod;
    float Lat;
    float Lon;
    QString Depth;
};

TEST(JmaCod, ReadsEveryFormJmaWrites)
{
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
        EXPECT_NEAR(point.Epicenter.Y, c.Lat, 1e-4);
        EXPECT_NEAR(point.Epicenter.X, c.Lon, 1e-4);
        EXPECT_EQ(point.Depth, c.Depth);
    }
}

TEST(JmaCod, DegreesAndMinutes)
{
    EXPECT_NEAR(DegMinToDegrees(QStringLiteral("+3540.5")), 35.0 + 40.5 / 60.0, 1e-9);
    EXPECT_NEAR(DegMinToDegrees(QStringLiteral("-3540")), -(35.0 + 40.0 / 60.0), 1e-9);
    EXPECT_NEAR(DegMinToDegrees(QStringLiteral("13040.7")), 130.0 + 40.7 / 60.0, 1e-9);
    EXPECT_EQ(DegMinToDegrees(QStringLiteral("+")), 0.0);
}

TEST(JmaListEntry, TitlesTypesAndPlaces)
{
    struct TCase {
        QString Title;
        TReportType Type;
        QString ShownTitle;
    };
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
    const TCase cases[] = {{QStringLiteral("13"), QStringLiteral("東京都")},
        {QStringLiteral("01"), QStringLiteral("北海道")},
        {QStringLiteral("47"), QStringLiteral("沖縄県")},
        {QStringLiteral("48"), QStringLiteral("元の名前")},
        {QStringLiteral("0"), QStringLiteral("元の名前")},
        {QStringLiteral("x"), QStringLiteral("元の名前")}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Code.toStdString());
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
    EXPECT_TRUE(rec->IsTraining);
    EXPECT_EQ(rec->EpicenterCode, 0) << "a code without a name is dropped";
    EXPECT_EQ(
        FormatDateTime(u"yyyy/mm/dd hh:nn", rec->OriginTime), QStringLiteral("2024/01/01 16:10"));
    EXPECT_EQ(FormatDateTime(u"hh:nn", rec->ReportTime), QStringLiteral("16:12"));
    EXPECT_EQ(rec->Magnitude, 0.0f);
    EXPECT_TRUE(rec->Depth.isEmpty()) << "no cod leaves the depth empty";
    EXPECT_FALSE(rec->HasDetails);
}

TEST(JmaListCutoff, DaysBackFromTodaysMidnight)
{
    const TDateTime now = EncodeDateTime(2024, 1, 10, 15, 30);
    const TDateTime midnight = EncodeDateTime(2024, 1, 10);
    EXPECT_DOUBLE_EQ(JmaListCutoffFor(0, now), midnight - 3);
    EXPECT_DOUBLE_EQ(JmaListCutoffFor(1, now), midnight - 7);
    EXPECT_DOUBLE_EQ(JmaListCutoffFor(2, now), midnight - 31);
    EXPECT_DOUBLE_EQ(JmaListCutoffFor(7, now), midnight - 3);
}

TEST(JmaListScan, StopsAtTheMarkTheCutoffAndEntriesWithoutName)
{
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
    EXPECT_EQ(ScanEqList(body, QStringLiteral("b.json"), cutoff).Reports.size(), 1u);
    EXPECT_TRUE(ScanEqList(body, QStringLiteral("c.json"), cutoff).Reports.empty());

    const QByteArray noName
        = ListJson({{QStringLiteral("c.json"), QStringLiteral("2024-01-05T10:00:00+09:00")},
            {QString(), QStringLiteral("2024-01-04T10:00:00+09:00")},
            {QStringLiteral("a.json"), QStringLiteral("2024-01-04T09:00:00+09:00")}});
    EXPECT_EQ(ScanEqList(noName, QString(), cutoff).Reports.size(), 1u);
}

TEST(JmaListScan, BadBodiesFailWhole)
{
    const QByteArray cases[] = {
        "",
        "{\"json\":\"a\"}",
        "[{\"json\":\"a.json\",\"at\":\"2024-01-05T10:00:00+09:00\"",
        "[{\"json\":\"b.json\",\"at\":\"2024-01-05T10:00:00+09:00\"}, 17]",
    };
    for (const QByteArray &body : cases) {
        SCOPED_TRACE(body.toStdString());
        const TJmaScanResult result = ScanEqList(body, QString(), 0.0);
        EXPECT_FALSE(result.Ok);
        EXPECT_TRUE(result.Reports.empty());
        EXPECT_TRUE(result.NewestJson.isEmpty());
        EXPECT_FALSE(result.Error.isEmpty());
    }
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
    EXPECT_EQ(JmaRowDetail(normal), QStringLiteral("M4.5 35.7N 140.6E  10km"));
    EXPECT_EQ(JmaRowImageIndex(normal), 7);

    struct TCase {
        TReportType Type;
        QString MaxI;
        int Image;
    };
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
        if (c.Type != rtNormal) {
            EXPECT_EQ(JmaRowDetail(rec), QStringLiteral("［16:12発表］震源速報"));
        }
    }
    EXPECT_EQ(JmaDayHeaderText(EncodeDateTime(2024, 1, 1)), QStringLiteral("2024/01/01（月）"));
    EXPECT_EQ(JmaDayHeaderText(EncodeDateTime(2024, 1, 7)), QStringLiteral("2024/01/07（日）"));
}

std::unique_ptr<TJmaRec> Report(const QString &json, TDateTime origin)
{
    auto rec = std::make_unique<TJmaRec>();
    rec->Json = json;
    rec->OriginTime = origin;
    rec->EpicenterName = json;
    return rec;
}

TEST(JmaListRows, NewestOnTopUnderItsDayHeader)
{
    TJmaListModel model;
    std::vector<std::unique_ptr<TJmaRec>> first;
    first.push_back(Report(QStringLiteral("b"), EncodeDateTime(2024, 1, 1, 12)));
    first.push_back(Report(QStringLiteral("a"), EncodeDateTime(2023, 12, 31, 23)));
    EXPECT_EQ(model.TakeIn(std::move(first)), 2);
    std::vector<std::unique_ptr<TJmaRec>> second;
    second.push_back(Report(QStringLiteral("d"), EncodeDateTime(2024, 1, 2, 1)));
    second.push_back(Report(QStringLiteral("c"), EncodeDateTime(2024, 1, 1, 13)));
    model.TakeIn(std::move(second));

    QStringList shown;
    for (const TJmaListRow &row : model.Rows())
        shown << (row.IsHeader ? row.Text : row.Rec->Json);
    EXPECT_EQ(shown,
        (QStringList{QStringLiteral("2024/01/02（火）"), QStringLiteral("d"),
            QStringLiteral("2024/01/01（月）"), QStringLiteral("c"), QStringLiteral("b"),
            QStringLiteral("2023/12/31（日）"), QStringLiteral("a")}));
    EXPECT_EQ(model.ReportCount(), 4);
    EXPECT_EQ(model.RecordAt(0), nullptr);
    EXPECT_EQ(model.RecordAt(1)->Json, QStringLiteral("d"));
    EXPECT_EQ(model.RecordAt(99), nullptr);
}

// ---- the fetch on its worker, against a local server -------------------------------

class JmaListFetch : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseManualClock(EncodeDateTime(2024, 1, 5, 12));
        m_endpoints = std::make_unique<test::TScopedEndpoints>(m_server.QuakeBase(), QString());
    }
    void TearDown() override
    {
        m_endpoints.reset();
        UseSystemClock();
    }
    void Serve(const QByteArray &body) { m_server.SetBody("/bosai/quake/data/list.json", body); }
    int ListRequests() const { return m_server.Requests("/bosai/quake/data/list.json"); }
    // Runs one fetch to its end.
    void Fetch(TJmaListUpdater &updater)
    {
        const int before = ListRequests();
        ASSERT_TRUE(updater.UpdateNow());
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

    test::TJmaTestServer m_server;
    std::unique_ptr<test::TScopedEndpoints> m_endpoints;
    test::TScopedAppFolder m_folder;
};

TJmaListSettings Manual(int getCount = 1)
{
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

    Fetch(updater);
    EXPECT_EQ(Shown(updater), once) << "the first element is the stop mark";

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

    // Two new reports, then an element that cannot be read: nothing is taken in and the
    // stop mark stays where it was.
    QJsonArray broken = QJsonDocument::fromJson(
        ListJson({{QStringLiteral("3.json"), QStringLiteral("2024-01-05T10:00:00+09:00")},
            {QStringLiteral("2.json"), QStringLiteral("2024-01-05T09:00:00+09:00")}}))
                            .array();
    broken.append(42);
    Serve(QJsonDocument(broken).toJson());
    Fetch(updater);
    EXPECT_EQ(updater.Model().ReportCount(), 1);
    EXPECT_EQ(updater.LastJson(), QStringLiteral("1.json"));
    EXPECT_TRUE(test::ErrorLogText().contains(QStringLiteral("TJmaEqInfoForm.GetEqList")));

    // A server failure changes nothing either.
    Serve("{not json");
    Fetch(updater);
    EXPECT_EQ(updater.LastJson(), QStringLiteral("1.json"));

    Serve(ListJson({{QStringLiteral("3.json"), QStringLiteral("2024-01-05T10:00:00+09:00")},
        {QStringLiteral("2.json"), QStringLiteral("2024-01-05T09:00:00+09:00")},
        {QStringLiteral("1.json"), QStringLiteral("2024-01-04T10:00:00+09:00")}}));
    Fetch(updater);
    EXPECT_EQ(Shown(updater),
        (QStringList{QStringLiteral("2024/01/05（金）"), QStringLiteral("3.json"),
            QStringLiteral("2.json"), QStringLiteral("2024/01/04（木）"),
            QStringLiteral("1.json")}));
}

TEST_F(JmaListFetch, AnswerThatIsNotFoundGivesNoResultAndNoError)
{
    TJmaListUpdater updater([] { return Manual(); });
    Fetch(updater); // nothing served: 404
    EXPECT_EQ(updater.Model().Rows().size(), 0u);
    EXPECT_TRUE(test::ErrorLogText().isEmpty());
}

TEST_F(JmaListFetch, BusyRefusesASecondFetch)
{
    Serve(ListJson({{QStringLiteral("1.json"), QStringLiteral("2024-01-04T10:00:00+09:00")}}));
    TJmaListUpdater updater([] { return Manual(); });
    ASSERT_TRUE(updater.UpdateNow());
    // The result waits for this (UI) thread, so the first fetch is still busy here.
    EXPECT_FALSE(updater.UpdateNow());
    ASSERT_TRUE(test::PumpUntil([&] { return !updater.JmaListBusy(); }));
    EXPECT_EQ(ListRequests(), 1);
    EXPECT_EQ(updater.Model().ReportCount(), 1);
}

TEST_F(JmaListFetch, TimerFetchesWhenDueAndSetsTheHint)
{
    Serve(ListJson({{QStringLiteral("1.json"), QStringLiteral("2024-01-04T10:00:00+09:00")}}));
    TJmaListUpdater updater([] { return TJmaListSettings{true, 60, 1}; });
    EXPECT_TRUE(updater.Timer1()->isActive());
    EXPECT_EQ(updater.UpdateHint(), QStringLiteral("今すぐ更新 - 次の自動更新は12:01:00"));
    updater.OnTimer();
    EXPECT_EQ(ListRequests(), 0) << "not due yet";
    AdvanceManualClock(61);
    updater.OnTimer();
    ASSERT_TRUE(test::PumpUntil([&] { return !updater.JmaListBusy(); }));
    EXPECT_EQ(ListRequests(), 1);
    EXPECT_EQ(updater.UpdateHint(), QStringLiteral("今すぐ更新 - 次の自動更新は12:02:01"));
    EXPECT_TRUE(updater.Timer1()->isActive());
}

// ---- the real lists ----------------------------------------------------------------

struct TRealList {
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
        TJmaListUpdater updater([] { return Manual(2); });
        const QByteArray body
            = test::ReadFile(test::JmaSampleDir() + u'/' + QString::fromLatin1(list.File));
        Serve(body);
        Fetch(updater);
        EXPECT_EQ(updater.Model().ReportCount(), list.Entries);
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
        // The list's own order (JMA sorts by publication, so a late update about an
        // earlier earthquake sits above newer earthquakes), each report under the header
        // of its own origin day.
        const QJsonArray array = QJsonDocument::fromJson(body).array();
        const auto &rows = updater.Model().Rows();
        ASSERT_TRUE(rows.front().IsHeader);
        qsizetype next = 0;
        QString header;
        for (const TJmaListRow &row : rows) {
            if (row.IsHeader) {
                header = row.Text;
                continue;
            }
            ASSERT_LT(next, array.size());
            EXPECT_EQ(row.Rec->Json,
                array.at(next++).toObject().value(QStringLiteral("json")).toString());
            EXPECT_EQ(JmaDayHeaderText(std::floor(row.Rec->OriginTime)), header);
        }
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
        if (rec->Json.contains(u"VXSE61"))
            dm = rec.get();
        else if (rec->ReportType == rtNormal && !plain)
            plain = rec.get();
    }
    ASSERT_NE(dm, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_NEAR(dm->Epicenter.Y, plain->Epicenter.Y, 0.1);
    EXPECT_NEAR(dm->Epicenter.X, plain->Epicenter.X, 0.1);
    const TPoint a = LatLonToMapXY(dm->Epicenter);
    const TPoint b = LatLonToMapXY(plain->Epicenter);
    EXPECT_LE(std::abs(a.X - b.X), 4);
    EXPECT_LE(std::abs(a.Y - b.Y), 4);
}

} // namespace
} // namespace tavrio
