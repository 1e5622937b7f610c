/*
 * Checks how one JSON document of the feed becomes a frame: its time, the site intensities, the
 * warning reports and the radii of their wave fronts. Document() builds the text, sometimes with a
 * report altered by ReportWith(), and the fixture's Decode() reads it against a table of five
 * sites, so a letter's position can be followed by hand. The cases separate three outcomes: a
 * value that falls back to a default, an entry that is skipped, and a fault that refuses the whole
 * second with a null frame. The decoder also shares global state with its callers (two flags for a
 * newer site list and the pointer to the active tables), which the tests set and clear around each
 * use.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "common/geodesy.h"
#include "feed_fixtures.h"
#include "monitor/realtime_decoder.h"
#include "monitor/site_tables.h"

using namespace tavrio;

namespace {

// A report as the feed sends it: every value a JSON string.
const char kReportStrings[] = R"({"reportTime":"2021-02-13T23:08:22+09:00","regionCode":"289",)"
                              R"("regionName":"福島県沖","longitude":"E141.8","isCancel":"false",)"
                              R"("depth":"50km","calcintensity":"6-","isFinal":"false",)"
                              R"("isTraining":"false","latitude":"N37.7",)"
                              R"("originTime":"2021-02-13T23:07:50+09:00","magnitude":"7.1",)"
                              R"("reportNum":"18","reportId":"20210213230800"})";
// The same report with numbers and booleans, as hand-written documents have them.
const char kReportNumbers[] = R"({"reportTime":"2021-02-13T14:08:22Z","regionCode":289,)"
                              R"("regionName":"福島県沖","longitude":"E141.8","isCancel":false,)"
                              R"("depth":"50km","calcintensity":"6-","isFinal":false,)"
                              R"("isTraining":false,"latitude":"N37.7",)"
                              R"("originTime":"2021-02-13T23:07:50+09:00","magnitude":7.1,)"
                              R"("reportNum":18,"reportId":20210213230800})";
// The position keys are extra here: kWaveNumbers leaves them out and must still give the same
// radii.
const char kWaveStrings[] = R"({"latitude":"N37.7","longitude":"E141.8","pRadius":"306.923",)"
                            R"("sRadius":"164.467"})";
// The same radii as in kWaveStrings, so both shapes can be held against one set of expectations.
const char kWaveNumbers[] = R"({"pRadius":306.923,"sRadius":164.467})";

// One feed document in the feed's own shape; sections given as raw JSON ("null" for a
// quiet second).
QString Document(const QString &intensity, const QString &hypoItems = QStringLiteral("null"),
    const QString &waveItems = QStringLiteral("null"),
    const QString &siteConfigId = QStringLiteral(R"("20220301000000")"))
{
    // A bare null stands for the whole section, while anything else is put under "items" as it is.
    // That lets a case place an object or a string where the array belongs.
    auto section = [](const QString &items) {
        return items == u"null" ? items : QStringLiteral(R"({"items":)") + items + u'}';
    };
    // The placeholders follow the document's order, not the parameters': %3 takes the waves and %4
    // the reports. The arg() call with several strings fills them in one pass, so a percent sign
    // inside an inserted text is not expanded again. Nothing is escaped, so siteConfigId must
    // bring its own quotes and an intensity may hold JSON escapes.
    return QStringLiteral(R"({"realTimeData":{"dataTime":"2021-02-13T23:08:33+09:00",)"
                          R"("siteConfigId":%1,"intensity":"%2"},"psWave":%3,"hypoInfo":%4,)"
                          R"("estShindo":null,"copyright":["(C) NIED","LY Corporation"],)"
                          R"("version":"2.0"})")
        .arg(siteConfigId, intensity, section(waveItems), section(hypoItems));
}

// Gives each test its own site tables and log folder, and clears the global site-list flags on the
// way in and out. The five sites are numbered from 0 in the order given, and site 3 has exactly
// the user's coordinates.
class DecoderTest : public ::testing::Test, protected test::LogFolderFixture {
protected:
    DecoderTest()
    {
        // Five sites; the user sits on site 3.
        m_tables.LoadSiteListLines(test::SiteTableLines({{139.7, 35.7}, {135.5, 34.7},
                                       {141.3, 43.1}, {130.4, 33.6}, {140.9, 38.3}}),
            TSiteTables::kDefaultBuiltInSiteConfigId, TPointF{130.4f, 33.6f});
        QFile::remove(Path(LogFileName(ltInfo))); // the "loaded" line is not the decoder's
        // The flags outlive a test. A handled flag left set would keep the decoder from writing
        // the log line that SiteConfigIdGuardsTheSiteList counts.
        NewSiteConfigFound = false;
        NewSiteConfigHandled = false;
    }
    ~DecoderTest() override
    {
        // Cleared again so that other tests run in the same process do not inherit a newer-list
        // state from this one.
        NewSiteConfigFound = false;
        NewSiteConfigHandled = false;
    }
    std::unique_ptr<TKyoshinRec> Decode(const QString &text) const
    {
        // Takes the text overload with explicit tables, so ActiveSiteTables plays no part except
        // in the test of the one-argument form.
        return DecodeRealTimeData(text, m_tables);
    }

    // The one-argument test publishes the address of this member through ActiveSiteTables, so it
    // must withdraw the pointer before the fixture is destroyed.
    TSiteTables m_tables;
};

// Letters count from 'a' as 0, and the intensity is scale / 2 - 5 with a floor of -3. For "auk", a
// is 0 and gives -5, raised to -3; u is 20 and gives 5; k is 10 and gives 0.
TEST_F(DecoderTest, QuietSecondInTheFeedsShape)
{
    const auto frame = Decode(Document(QStringLiteral("auk")));
    ASSERT_TRUE(frame);
    EXPECT_DOUBLE_EQ(frame->DateTime, EncodeDateTime(2021, 2, 13, 23, 8, 33));
    EXPECT_DOUBLE_EQ(frame->KyoshinDateTime, frame->DateTime);
    EXPECT_TRUE(frame->EEWList.empty());
    // Three letters for five sites: a string shorter than the list is accepted, and the sites past
    // its end get no record.
    ASSERT_EQ(frame->RealShindo.size(), 3u);
    const int scales[] = {0, 20, 10};
    const float shindo[] = {-3.0f, 5.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        const TSiteRec &site = frame->RealShindo[static_cast<size_t>(i)];
        EXPECT_EQ(site.Index, i);
        EXPECT_EQ(site.Scale, scales[i]);
        EXPECT_FLOAT_EQ(site.Shindo, shindo[i]);
        // The rest is the site list's record, copied.
        EXPECT_EQ(site.CityName, m_tables.SiteList()[static_cast<size_t>(i)]->CityName);
        EXPECT_EQ(site.MapXY, m_tables.SiteList()[static_cast<size_t>(i)]->MapXY);
    }
    // The user's site has no letter in this string.
    EXPECT_EQ(frame->UserSiteRec, nullptr);
    EXPECT_TRUE(LogText(ltInfo).isEmpty());
    EXPECT_TRUE(LogText(ltError).isEmpty());
}

// A character's position names the site and its letter the scale. Characters outside a to x still
// use up a position but leave no record, so the records can be fewer than the characters.
TEST_F(DecoderTest, LettersAndPositions)
{
    struct Case {
        const char *intensity;
        std::vector<std::pair<int, int>> expected; // (site index, scale)
    };
    const Case cases[] = {
        {"abcde", {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        // 'x' (intensity 7) is the last letter; past it nothing is a value.
        {"vwxyz", {{0, 21}, {1, 22}, {2, 23}}},
        {"yVWXx", {{4, 23}}},
        {"A0 Ze", {{4, 4}}},
        {"\\u00e1b-ub", {{1, 1}, {3, 20}, {4, 1}}},
        {"f", {{0, 5}}},
        {"", {}},
        // Valid letters beyond the list are fatal, invalid ones are skipped like any other.
        {"abcdeZZZZ", {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.intensity);
        const auto frame = Decode(Document(QString::fromUtf8(c.intensity)));
        ASSERT_TRUE(frame);
        // Must stop the test on a mismatch, because the loop below indexes the records by the
        // expected count.
        ASSERT_EQ(frame->RealShindo.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(frame->RealShindo[i].Index, c.expected[i].first);
            EXPECT_EQ(frame->RealShindo[i].Scale, c.expected[i].second);
            // The floor holds up to scale 4, where 4 / 2 - 5 is exactly -3. The letter f (5) is
            // the first above it, with -2.5, and x (23) gives the highest value, 6.5.
            EXPECT_FLOAT_EQ(
                frame->RealShindo[i].Shindo, std::max(-3.0f, c.expected[i].second / 2.0f - 5.0f));
        }
    }
}

// The letters of the strongest classes read as the JMA classes the map and the panels
// show: t 5弱, u 5強, v 6弱, w 6強, x 7.
TEST_F(DecoderTest, StrongLettersReadAsTheirClasses)
{
    // Scales 19 to 23, one on each of the five sites, give 4.5 to 6.5 in half steps. Each value is
    // the lower edge of its class, so a slip of one letter would show up as a different class
    // index.
    const auto frame = Decode(Document(QStringLiteral("tuvwx")));
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->RealShindo.size(), 5u);
    const float shindo[] = {4.5f, 5.0f, 5.5f, 6.0f, 6.5f};
    const int classIndex[] = {7, 8, 9, 10, 11};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(frame->RealShindo[i].Shindo, shindo[i]) << i;
        EXPECT_EQ(ShindoToIndex(frame->RealShindo[i].Shindo), classIndex[i]) << i;
    }
    // The user's site (site 3) at 6強 is the frame's user record.
    ASSERT_NE(frame->UserSiteRec, nullptr);
    EXPECT_EQ(frame->UserSiteRec->Scale, 22);
}

// What counts is the position, not how many valid letters there are. In "abcdea" the last letter
// stands at position 5, past site 4; in "zzzzzzzzu" the eight z are skipped and the single valid
// letter at position 8 is enough to refuse.
TEST_F(DecoderTest, OneValidLetterMoreThanSitesRefusesTheSecond)
{
    EXPECT_EQ(Decode(Document(QStringLiteral("abcdea"))), nullptr);
    EXPECT_EQ(Decode(Document(QStringLiteral("zzzzzzzzu"))), nullptr);
    // The refusal is silent: the caller learns of it from the null result, not from the log.
    EXPECT_TRUE(LogText(ltInfo).isEmpty());
    EXPECT_TRUE(LogText(ltError).isEmpty());
}

TEST_F(DecoderTest, UserSiteRecPointsIntoTheFrame)
{
    // Just site 3 has a valid letter, so its record is element 0 of the frame while its Index
    // stays 3. Position in RealShindo and site index must not be mixed up.
    const auto frame = Decode(Document(QStringLiteral("zzzkz")));
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->RealShindo.size(), 1u);
    // Compares addresses: the user's record is an element of the frame's own vector, not a copy.
    // Anything that makes that vector reallocate would leave the pointer dangling.
    EXPECT_EQ(frame->UserSiteRec, &frame->RealShindo[0]);
    EXPECT_EQ(frame->UserSiteRec->Index, m_tables.UserSiteIndex());
}

TEST_F(DecoderTest, SiteConfigIdGuardsTheSiteList)
{
    struct Case {
        const char *name;
        const char *id;
        bool sitesRead; // false: a newer list than ours
    };
    // The list is refused when the document's id is strictly greater than the id the tables were
    // loaded with. An id that is missing or no integer does not count as newer, so the letters are
    // still read.
    const Case cases[] = {
        {"equal", R"("20220301000000")", true},
        {"equal as a number", "20220301000000", true},
        {"older", R"("20191010150000")", true},
        {"not an integer counts as 0", R"("2024-02-29")", true},
        {"null counts as missing", "null", true},
        {"newer by one", R"("20220301000001")", false},
        {"newer as a number", "20240229000000", false},
    };
    for (const Case &c : cases) {
        // Reset for each case, otherwise the flag raised by one newer id would still be set when
        // the next case checks it.
        NewSiteConfigFound = false;
        const auto frame = Decode(Document(QStringLiteral("aaaa"),
            u'[' + QString::fromUtf8(kReportStrings) + u']',
            u'[' + QString::fromUtf8(kWaveStrings) + u']', QString::fromUtf8(c.id)));
        // The second is never lost: under a newer list its letters belong to other
        // sites and are left out, while the time, the warning and its fronts stand.
        ASSERT_NE(frame, nullptr) << c.name;
        // Four letters reach site 3, so the user's record exists exactly when the sites are read;
        // the next check relies on that.
        EXPECT_EQ(frame->RealShindo.size(), c.sitesRead ? 4u : 0u) << c.name;
        EXPECT_EQ(frame->UserSiteRec == nullptr, !c.sitesRead) << c.name;
        EXPECT_DOUBLE_EQ(frame->KyoshinDateTime, EncodeDateTime(2021, 2, 13, 23, 8, 33)) << c.name;
        ASSERT_EQ(frame->EEWList.size(), 1u) << c.name;
        EXPECT_EQ(frame->EEWList[0]->ReportID, QStringLiteral("20210213230800")) << c.name;
        EXPECT_FLOAT_EQ(frame->EEWList[0]->SWaveRadius, 164.467f) << c.name;
        EXPECT_EQ(NewSiteConfigFound.load(), !c.sitesRead) << c.name;
    }
    // Two of the seven ids are newer, and each adds one line. The other five must add none.
    const QStringList lines = LogText(ltInfo).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("-SiteConfigIdError-new id:20220301000001")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("-SiteConfigIdError-new id:20240229000000")));

    // Once the monitor has reacted the flag stays set and the line is not repeated.
    NewSiteConfigHandled = true;
    // The flag is still set from the last case of the loop. With the handled flag on, this decode
    // must neither clear it nor log again, and the count stays at 2.
    const auto later = Decode(Document(QStringLiteral("a"), QStringLiteral("null"),
        QStringLiteral("null"), QStringLiteral("20240229000000")));
    ASSERT_NE(later, nullptr);
    EXPECT_TRUE(later->RealShindo.empty());
    EXPECT_TRUE(NewSiteConfigFound.load());
    EXPECT_EQ(LogText(ltInfo).count(QStringLiteral("SiteConfigIdError")), 2);
}

// A time that is missing or null becomes 0.0 and the frame is kept, but a time that is present and
// unreadable refuses the second.
TEST_F(DecoderTest, DataTime)
{
    struct Case {
        const char *json;
        std::optional<TDateTime> expected; // nullopt: refused
    };
    // Times are kept in Japan time whatever offset the text has: 03:00:05Z becomes 12:00:05, nine
    // hours on. 30 February is refused rather than rolled over into March. A missing intensity, or
    // a realTimeData that is no object, still gives a frame.
    const Case cases[] = {
        {R"({"realTimeData":{"intensity":"a"}})", 0.0},
        {R"({"realTimeData":{"dataTime":null,"intensity":"a"}})", 0.0},
        {R"({"realTimeData":{"dataTime":"2024-03-01T03:00:05Z"}})",
            EncodeDateTime(2024, 3, 1, 12, 0, 5)},
        {R"({"realTimeData":{"dataTime":"2024-03-01T12:00:05+09:00"}})",
            EncodeDateTime(2024, 3, 1, 12, 0, 5)},
        {R"({"realTimeData":{"dataTime":"yesterday","intensity":"a"}})", std::nullopt},
        {R"({"realTimeData":{"dataTime":"2024-02-30T12:00:05+09:00"}})", std::nullopt},
        {R"({})", 0.0},
        {R"({"realTimeData":"quiet"})", 0.0},
    };
    for (const Case &c : cases) {
        const auto frame = Decode(QString::fromUtf8(c.json));
        ASSERT_EQ(frame != nullptr, c.expected.has_value()) << c.json;
        if (frame) {
            EXPECT_DOUBLE_EQ(frame->DateTime, *c.expected) << c.json;
            EXPECT_DOUBLE_EQ(frame->KyoshinDateTime, *c.expected) << c.json;
        }
    }
}

// The top level must be one complete JSON object. Valid JSON of another type is refused just like
// broken text, whereas an empty object is accepted, as the DataTime cases show.
TEST_F(DecoderTest, NotADocument)
{
    const QString texts[] = {QString(), QStringLiteral("null"), QStringLiteral("[]"),
        QStringLiteral("\"realTimeData\""), QStringLiteral("{"), QStringLiteral("{}x"),
        QStringLiteral("{\"realTimeData\":{\"intensity\":\"a\"}"), QStringLiteral("42"),
        QString(2000, u'[') + QString(2000, u']')};
    for (const QString &text : texts)
        EXPECT_EQ(Decode(text), nullptr) << text.left(40).toStdString();
    // Nesting past the parser's limit.
    QByteArray deep = "{\"a\":" + QByteArray(5000, '[') + QByteArray(5000, ']') + "}";
    // The brackets balance and the top level is an object, so the depth of 5000 is the reason for
    // refusal. Passing the bytes directly exercises the overload for a body as received.
    EXPECT_EQ(DecodeRealTimeData(deep, m_tables), nullptr);
    EXPECT_TRUE(LogText(ltInfo).isEmpty());
    EXPECT_TRUE(LogText(ltError).isEmpty());
}

// The body as received reads as the same body read as text: broken UTF-8 in a string
// becomes replacement characters and costs nothing else, the rest of the second stays.
TEST_F(DecoderTest, BrokenUtf8ReadsAsReplacementCharactersLikeTheTextForm)
{
    QByteArray body
        = Document(QStringLiteral("auk"), u'[' + QString::fromUtf8(kReportStrings) + u']').toUtf8();
    // A lone byte, an overlong form and a UTF-16 surrogate half in the region name.
    body.replace("福島県沖", "福島\xff\xc0\x80\xed\xa0\x80沖");
    // The bytes go in undecoded here, while the second call replaces the broken sequences through
    // fromUtf8 first. Both routes must end in the same frame.
    const auto fromBytes = DecodeRealTimeData(body, m_tables);
    const auto fromText = Decode(QString::fromUtf8(body));
    ASSERT_TRUE(fromBytes);
    ASSERT_TRUE(fromText);
    ASSERT_EQ(fromBytes->EEWList.size(), 1u);
    ASSERT_EQ(fromText->EEWList.size(), 1u);
    EXPECT_EQ(fromBytes->EEWList[0]->EpicenterName, fromText->EEWList[0]->EpicenterName);
    // Just the two ends of the name are pinned down, so the test does not depend on how many
    // replacement characters the broken bytes turn into. That both forms agree on the number is
    // covered by the comparison of the full names.
    EXPECT_TRUE(fromBytes->EEWList[0]->EpicenterName.startsWith(QStringLiteral("福島\uFFFD")));
    EXPECT_TRUE(fromBytes->EEWList[0]->EpicenterName.endsWith(QStringLiteral("\uFFFD沖")));
    EXPECT_EQ(fromBytes->RealShindo.size(), 3u);
    EXPECT_FLOAT_EQ(fromBytes->EEWList[0]->Magnitude, 7.1f);

    // Outside a string it is no document either way; nor is an escape of a broken byte,
    // which the JSON parser alone would let through.
    for (const QByteArray &refused :
        {QByteArray("{\"realTimeData\":\xff{}}"), QByteArray("{\"realTimeData\\\xff\":{}}")}) {
        // The bytes are printed as hex because they are not valid UTF-8 and could not be read in a
        // failure message.
        EXPECT_EQ(DecodeRealTimeData(refused, m_tables), nullptr) << refused.toHex().toStdString();
        EXPECT_EQ(Decode(QString::fromUtf8(refused)), nullptr) << refused.toHex().toStdString();
    }
}

// The parameter is a report and its wave as raw JSON. WithParamInterface is used instead of
// TestWithParam because DecoderTest already derives from ::testing::Test, and a second copy of
// that base would make the class ambiguous.
class ReportShapeTest
    : public DecoderTest,
      public ::testing::WithParamInterface<std::pair<const char *, const char *>> { };

// One set of expectations for both shapes of the report, which shows that strings and native JSON
// values are read alike.
TEST_P(ReportShapeTest, FullReportWithRadii)
{
    const auto [report, wave] = GetParam();
    const auto frame = Decode(Document(QStringLiteral("zzzkz"),
        u'[' + QString::fromUtf8(report) + u']', u'[' + QString::fromUtf8(wave) + u']'));
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->EEWList.size(), 1u);
    const TEEWRec &eew = *frame->EEWList[0];
    // In the numeric shape the id is a 14-digit JSON number. It must come back as plain digits,
    // not in exponent form.
    EXPECT_EQ(eew.ReportID, QStringLiteral("20210213230800"));
    // The two shapes write the same instant differently: 23:08:22+09:00 and 14:08:22Z.
    EXPECT_DOUBLE_EQ(eew.ReportTime, EncodeDateTime(2021, 2, 13, 23, 8, 22));
    EXPECT_DOUBLE_EQ(eew.OriginTime, EncodeDateTime(2021, 2, 13, 23, 7, 50));
    EXPECT_FALSE(eew.IsCancel);
    EXPECT_FALSE(eew.IsFinal);
    EXPECT_FALSE(eew.IsTraining);
    EXPECT_EQ(eew.ReportNo, 18);
    EXPECT_EQ(eew.EpicenterCode, 289);
    EXPECT_EQ(eew.EpicenterName, QStringLiteral("福島県沖"));
    EXPECT_FLOAT_EQ(eew.Epicenter.X, 141.8f);
    EXPECT_FLOAT_EQ(eew.Epicenter.Y, 37.7f);
    EXPECT_EQ(eew.EpicenterXY, LatLonToMapXY(TPointF{141.8f, 37.7f}));
    EXPECT_EQ(eew.Depth, QStringLiteral("50km"));
    EXPECT_EQ(eew.DepthInt, 50);
    EXPECT_FLOAT_EQ(eew.Magnitude, 7.1f);
    // The class "6-" is stored as the lower edge of its range, 5.5, once as text and once as a
    // number.
    EXPECT_EQ(eew.MaxShindo, QStringLiteral("5.5"));
    EXPECT_FLOAT_EQ(eew.MaxShindoSingle, 5.5f);
    EXPECT_FLOAT_EQ(eew.PWaveRadius, 306.923f);
    EXPECT_FLOAT_EQ(eew.SWaveRadius, 164.467f);
    // The feed gives kilometres. The radius in map pixels is derived from them at the report's
    // epicentre, so the coordinates have to be known before the radii are converted.
    EXPECT_FLOAT_EQ(eew.PWaveRadiusInMap, KmToMapPixels(eew.Epicenter, 306.923f));
    EXPECT_FLOAT_EQ(eew.SWaveRadiusInMap, KmToMapPixels(eew.Epicenter, 164.467f));
    EXPECT_GT(eew.PWaveRadiusInMap, eew.SWaveRadiusInMap);
    EXPECT_GT(eew.SWaveRadiusInMap, 0.0f);
    // The intensities of the same second are there too.
    ASSERT_NE(frame->UserSiteRec, nullptr);
    EXPECT_EQ(frame->UserSiteRec->Scale, 10);
}

// The suffix is chosen by index, so the order of the pairs must stay strings first, numbers
// second.
INSTANTIATE_TEST_SUITE_P(Feed, ReportShapeTest,
    ::testing::Values(
        std::make_pair(kReportStrings, kWaveStrings), std::make_pair(kReportNumbers, kWaveNumbers)),
    [](const auto &param) { return param.index == 0 ? "Strings" : "Numbers"; });

// One key of the string-shaped report replaced (or removed, with a null value).
QString ReportWith(const char *key, const QString &value)
{
    // The value is a JSON fragment, and it is wrapped in an array because a lone scalar is no
    // document for QJsonDocument. The key is removed for "<missing>"; the text null stores a JSON
    // null instead. A fragment that does not parse gives an undefined value, which insert() treats
    // as a removal, so a mistyped case would quietly test a missing key.
    QJsonObject report = QJsonDocument::fromJson(kReportStrings).object();
    if (value == u"<missing>")
        report.remove(QString::fromUtf8(key));
    else
        report.insert(QString::fromUtf8(key),
            QJsonDocument::fromJson('[' + value.toUtf8() + ']').array().at(0));
    return QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Compact));
}

// The forgiving side of the report: these values are absent, odd or loosely written, yet the
// report is kept with a default or a normalised value. StrictFieldRefusesTheWholeSecond holds the
// counterpart.
TEST_F(DecoderTest, ReportFields)
{
    struct Case {
        const char *key;
        const char *value; // a JSON scalar, or "<missing>"
        std::function<void(const TEEWRec &)> check;
    };
    // Coordinates keep one decimal and drop the rest without rounding, so 139.75 becomes 139.7.
    // Booleans accept "true" in any case, and "yes" counts as false. A null magnitude is 0,
    // although an empty string in the same field refuses the second.
    const Case cases[] = {
        {"depth", R"("ごく浅い")",
            [](const TEEWRec &e) {
                EXPECT_EQ(e.DepthInt, 0);
                EXPECT_EQ(e.Depth, QStringLiteral("ごく浅い"));
            }},
        {"depth", R"("40km")", [](const TEEWRec &e) { EXPECT_EQ(e.DepthInt, 40); }},
        {"depth", R"("")", [](const TEEWRec &e) { EXPECT_EQ(e.DepthInt, 0); }},
        {"depth", "<missing>",
            [](const TEEWRec &e) {
                EXPECT_EQ(e.DepthInt, 0);
                EXPECT_TRUE(e.Depth.isEmpty());
            }},
        {"latitude", R"("N35.65")",
            [](const TEEWRec &e) { EXPECT_FLOAT_EQ(e.Epicenter.Y, 35.6f); }},
        {"latitude", R"("S10.0")", [](const TEEWRec &e) { EXPECT_FLOAT_EQ(e.Epicenter.Y, 10.0f); }},
        {"longitude", R"("E139.75")",
            [](const TEEWRec &e) { EXPECT_FLOAT_EQ(e.Epicenter.X, 139.7f); }},
        {"latitude", R"("N0")",
            [](const TEEWRec &e) {
                // The longitude is still valid here, yet one zero coordinate is enough to leave
                // the map point at 0,0. A missing longitude ends the same way.
                EXPECT_EQ(e.EpicenterXY, (TPoint{0, 0}));
            }},
        {"longitude", "<missing>",
            [](const TEEWRec &e) {
                EXPECT_EQ(e.Epicenter.X, 0.0f);
                EXPECT_EQ(e.EpicenterXY, (TPoint{0, 0}));
            }},
        {"calcintensity", R"("5弱")",
            [](const TEEWRec &e) {
                EXPECT_EQ(e.MaxShindo, QStringLiteral("4.5"));
                EXPECT_FLOAT_EQ(e.MaxShindoSingle, 4.5f);
            }},
        {"calcintensity", R"("04")",
            [](const TEEWRec &e) { EXPECT_EQ(e.MaxShindo, QStringLiteral("4")); }},
        {"calcintensity", "4",
            [](const TEEWRec &e) { EXPECT_EQ(e.MaxShindo, QStringLiteral("4")); }},
        {"calcintensity", R"("不明")",
            [](const TEEWRec &e) {
                // An intensity that names no class becomes "0" and does not refuse the report.
                EXPECT_EQ(e.MaxShindo, QStringLiteral("0"));
                EXPECT_EQ(e.MaxShindoSingle, 0.0f);
            }},
        {"isCancel", R"("TRUE")", [](const TEEWRec &e) { EXPECT_TRUE(e.IsCancel); }},
        {"isFinal", "true", [](const TEEWRec &e) { EXPECT_TRUE(e.IsFinal); }},
        {"isTraining", R"("yes")", [](const TEEWRec &e) { EXPECT_FALSE(e.IsTraining); }},
        {"isTraining", R"("True")", [](const TEEWRec &e) { EXPECT_TRUE(e.IsTraining); }},
        {"reportNum", R"(" 3")", [](const TEEWRec &e) { EXPECT_EQ(e.ReportNo, 3); }},
        {"reportNum", "<missing>", [](const TEEWRec &e) { EXPECT_EQ(e.ReportNo, 0); }},
        {"magnitude", "null", [](const TEEWRec &e) { EXPECT_EQ(e.Magnitude, 0.0f); }},
        {"regionName", "<missing>",
            [](const TEEWRec &e) { EXPECT_TRUE(e.EpicenterName.isEmpty()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        const auto frame = Decode(Document(
            QStringLiteral("a"), u'[' + ReportWith(c.key, QString::fromUtf8(c.value)) + u']'));
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->EEWList.size(), 1u);
        c.check(*frame->EEWList[0]);
    }
}

// A field that is present but unreadable costs the whole second, including the five valid
// intensity letters sent with it. Callers therefore have to handle a null frame even when the
// document is well-formed JSON.
TEST_F(DecoderTest, StrictFieldRefusesTheWholeSecond)
{
    struct Case {
        const char *key;
        const char *value;
    };
    // "18.0" fails because the report number must be written as an integer, and 99999999999
    // because it exceeds the 32-bit maximum of 2147483647. The limit for the magnitude is about
    // 3.4e38, which 1e39 passes.
    const Case cases[] = {
        {"magnitude", R"("M7.1")"},
        {"magnitude", R"("")"},
        {"magnitude", R"("1e39")"}, // beyond a 32-bit float
        {"magnitude", R"("NaN")"},
        {"magnitude", R"("7,1")"},
        {"reportNum", R"("18.0")"},
        {"reportNum", R"("99999999999")"},
        {"regionCode", R"("")"},
        {"reportTime", R"("2021-02-13 late")"},
        {"originTime", R"("")"},
        {"latitude", R"("N")"},
        {"longitude", R"("East")"},
    };
    for (const Case &c : cases) {
        const auto frame = Decode(Document(
            QStringLiteral("abcde"), u'[' + ReportWith(c.key, QString::fromUtf8(c.value)) + u']'));
        EXPECT_EQ(frame, nullptr) << c.key << " = " << c.value;
    }
    // The report beside these waves is valid, so the radius alone causes the refusal. Leaving a
    // radius out is no fault: ReportsAndWavesMatchByPosition accepts waves with just a pRadius.
    const char *badWaves[]
        = {R"([{"pRadius":"x"}])", R"([{"sRadius":""}])", R"([{"pRadius":"1e40"}])"};
    for (const char *waves : badWaves) {
        EXPECT_EQ(Decode(Document(QStringLiteral("a"),
                      u'[' + QString::fromUtf8(kReportStrings) + u']', QString::fromUtf8(waves))),
            nullptr)
            << waves;
    }
    EXPECT_TRUE(LogText(ltError).isEmpty());
}

// Waves carry no report id, so the n-th wave goes to the n-th accepted report. A report without a
// wave keeps radius 0, and surplus waves are dropped.
TEST_F(DecoderTest, ReportsAndWavesMatchByPosition)
{
    const QString first = QString::fromUtf8(kReportStrings);
    const QString second = ReportWith("reportId", QStringLiteral(R"("20210213230900")"));
    struct Case {
        const char *name;
        QString reports;
        QString waves;
        std::vector<float> pRadii; // per accepted report
    };
    // A report with an empty or missing reportId is skipped and does not advance the wave
    // position: the third report of that case is the first accepted one and gets the radius 10.5.
    // Sections of the wrong type count as empty and do not refuse the second.
    const Case cases[] = {
        {"one wave for two reports", u'[' + first + u',' + second + u']',
            QStringLiteral(R"([{"pRadius":"10.5","sRadius":"5"}])"), {10.5f, 0.0f}},
        {"extra waves ignored", u'[' + first + u']',
            QStringLiteral(R"([{"pRadius":"10.5"},{"pRadius":"20"}])"), {10.5f}},
        {"skipped reports do not take a wave",
            QStringLiteral(R"([{"reportId":""},{"regionName":"x"},)") + second + u']',
            QStringLiteral(R"([{"pRadius":"10.5"}])"), {10.5f}},
        {"waves null", u'[' + first + u']', QStringLiteral("null"), {0.0f}},
        {"wave items not an array", u'[' + first + u']', QStringLiteral(R"({"pRadius":"1"})"),
            {0.0f}},
        {"wave not an object", u'[' + first + u']', QStringLiteral(R"(["306.9"])"), {0.0f}},
        {"reports not an array", QStringLiteral(R"("none")"), QStringLiteral("[]"), {}},
        {"report not an object", QStringLiteral(R"([1,"x",null,[]])"), QStringLiteral("[]"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto frame = Decode(Document(QStringLiteral("a"), c.reports, c.waves));
        ASSERT_TRUE(frame);
        // Stops before the loop, which indexes the reports by the expected count.
        ASSERT_EQ(frame->EEWList.size(), c.pRadii.size());
        for (size_t i = 0; i < c.pRadii.size(); ++i)
            EXPECT_FLOAT_EQ(frame->EEWList[i]->PWaveRadius, c.pRadii[i]);
    }
}

TEST_F(DecoderTest, OneArgumentFormReadsThePublishedTables)
{
    const QString text = Document(QStringLiteral("abc"));
    // Sets the pointer explicitly instead of relying on what earlier tests left in this global.
    ActiveSiteTables = nullptr;
    // Without tables there is nothing to decode against, and nothing to announce.
    EXPECT_EQ(DecodeRealTimeData(text), nullptr);
    EXPECT_FALSE(NewSiteConfigFound.load());
    ActiveSiteTables = &m_tables;
    const auto frame = DecodeRealTimeData(text);
    // Withdrawn before the assertions, because a failing ASSERT returns at once and would leave
    // the global pointing at the tables of a destroyed fixture.
    ActiveSiteTables = nullptr;
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->RealShindo.size(), 3u);
}

// The real site list of the feed (1,550 sites): a full-length string decodes site by site.
TEST_F(DecoderTest, FullLengthStringOverTheFeedsSiteList)
{
    TAVRIO_REQUIRE_SHARED_DATA();
    const QJsonObject list
        = QJsonDocument::fromJson(test::ReadFile(test::SharedDataDir()
                                      + QStringLiteral("/yahoo_feed/sitelist_20240229000000.json")))
              .object();
    QList<QPair<double, double>> positions;
    // Each item lists latitude before longitude, while SiteTableLines takes longitude first, hence
    // the swapped indices.
    for (const QJsonValue &item : list.value(QStringLiteral("items")).toArray())
        positions.append({item.toArray().at(1).toDouble(), item.toArray().at(0).toDouble()});
    ASSERT_EQ(positions.size(), 1550);
    TSiteTables tables;
    tables.LoadSiteListLines(
        test::SiteTableLines(positions), 20240229000000, TPointF{139.7f, 35.7f});
    QString letters;
    for (int i = 0; i < 1550; ++i)
        letters += QChar(u'a' + i % 26); // y and z fall out
    // The document carries the same id the tables were loaded with. A greater one would leave the
    // frame without sites.
    const auto frame
        = DecodeRealTimeData(Document(letters, QStringLiteral("null"), QStringLiteral("null"),
                                 QString::fromUtf8(R"("20240229000000")")),
            tables);
    ASSERT_TRUE(frame);
    // 59 full rounds of 26 letters lose two each; the last 16 letters are all valid.
    EXPECT_EQ(frame->RealShindo.size(), 1550u - 2 * 59);
    // The last letter has 1549 % 26 = 15, which is p, so the final site has a record. Its index
    // stays 1549 although 118 earlier positions were dropped.
    EXPECT_EQ(frame->RealShindo.back().Index, 1549);
    // This holds as long as the user's site does not fall on a y or z, that is, its index leaves
    // neither 24 nor 25 when divided by 26.
    ASSERT_NE(frame->UserSiteRec, nullptr);
    EXPECT_EQ(frame->UserSiteRec->Index, tables.UserSiteIndex());
}

} // namespace
