/*
 * Decodes each document twice, once with the reader left to choose and once forced through the
 * JSON parser, renders both results as text and compares the texts. The documents come from a
 * table of hand-made shapes, from seeded random edits and from the recorded scenario. Falling back
 * to the parser gives the same frame, so equality alone cannot show that the one-pass reader did
 * any work. The tests therefore also ask ReadPlainFeedDocument directly whether it takes a
 * document. The fixture supplies a table of five sites and sets process-wide flags, which it puts
 * back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include <QDir>
#include <QFile>

#include "feed_fixtures.h"
#include "monitor/feed_document_reader.h"
#include "monitor/realtime_decoder.h"
#include "monitor/site_tables.h"

// The one-pass reader serves the feed's documents; Qt's JSON parser serves the rest. The
// two must never disagree: every document decodes to the same frame, or to none, whichever
// reader takes it.
using namespace tavrio;

namespace {

// Every field of a frame in one text, so a disagreement shows where it lies.
std::string Describe(const TKyoshinRec *frame)
{
    // The tests compare against this exact text to tell a refused document from a decoded one, so
    // it must change here and there together.
    if (!frame)
        return "no frame";
    std::string out;
    char line[256];
    // Seventeen significant digits identify a double exactly and nine a float, so two values that
    // differ in the last bit still print differently. Fewer digits would hide small disagreements
    // between the readers.
    std::snprintf(line, sizeof line, "time %.17g %.17g\n", frame->DateTime, frame->KyoshinDateTime);
    out += line;
    for (const TSiteRec &site : frame->RealShindo) {
        std::snprintf(line, sizeof line, "site %d scale %d shindo %.9g %s\n", site.Index,
            site.Scale, static_cast<double>(site.Shindo), site.CityName.Text().toStdString().c_str());
        out += line;
    }
    // The pointer goes into the frame's own site list and so differs between two equal frames. Its
    // offset is comparable; -1 stands for no user site.
    const long user = frame->UserSiteRec ? frame->UserSiteRec - frame->RealShindo.data() : -1;
    out += "user " + std::to_string(user) + "\n";
    for (const auto &rec : frame->EEWList) {
        const TEEWRec &e = *rec;
        std::snprintf(line, sizeof line,
            "report %d%d%d no %d time %.17g origin %.17g mag %.9g code %d at %.9g,%.9g xy %d,%d "
            "depth %d max %.9g radii %.9g %.9g %.9g %.9g\n",
            e.IsCancel, e.IsFinal, e.IsTraining, e.ReportNo, e.ReportTime, e.OriginTime,
            static_cast<double>(e.Magnitude), e.EpicenterCode, static_cast<double>(e.Epicenter.X),
            static_cast<double>(e.Epicenter.Y), e.EpicenterXY.X, e.EpicenterXY.Y, e.DepthInt,
            static_cast<double>(e.MaxShindoSingle), static_cast<double>(e.PWaveRadius),
            static_cast<double>(e.SWaveRadius), static_cast<double>(e.PWaveRadiusInMap),
            static_cast<double>(e.SWaveRadiusInMap));
        out += line;
        // These texts are appended as strings rather than through the fixed buffer, so a long name
        // cannot be cut off and hide a difference behind the cut.
        out += "  id " + e.ReportID.toStdString() + " name " + e.EpicenterName.toStdString()
            + " depth " + e.Depth.toStdString() + " max " + e.MaxShindo.toStdString() + "\n";
    }
    return out;
}

// Numbers and booleans are quoted strings here, as the one-pass reader expects. The case table
// edits this text by exact match, for example "289" or 7.1, so a changed value here can turn a
// replacement into a no-op.
const char kReport[] = R"({"reportTime":"2021-02-13T23:08:22+09:00","regionCode":"289",)"
                       R"("regionName":"福島県沖","longitude":"E141.8","isCancel":"false",)"
                       R"("depth":"50km","calcintensity":"6-","isFinal":"false",)"
                       R"("isTraining":"true","latitude":"N37.7",)"
                       R"("originTime":"2021-02-13T23:07:50+09:00","magnitude":"7.1",)"
                       R"("reportNum":"18","reportId":"20210213230800"})";
const char kWave[] = R"({"latitude":"N37.7","longitude":"E141.8","pRadius":"306.923",)"
                     R"("sRadius":"164.467"})";

// A document in the feed's shape over the five sites of the fixture; `reports` and
// `waves` are the raw items (or null for the sections).
QByteArray Document(const char *intensity = "aukzd", const QByteArray &reports = kReport,
    const QByteArray &waves = kWave, const QByteArray &siteConfigId = R"("20220301000000")")
{
    // The word null stays bare, giving a section that is null, while an empty text gives an object
    // with an empty items array. The two are separate cases for the readers.
    const auto section = [](const QByteArray &items) {
        return items == "null" ? items : R"({"items":[)" + items + "]}";
    };
    return R"({"realTimeData":{"dataTime":"2021-02-13T23:08:33+09:00","siteConfigId":)"
        + siteConfigId + R"(,"intensity":")" + intensity + R"("},"psWave":)" + section(waves)
        + R"(,"hypoInfo":)" + section(reports)
        + R"(,"estShindo":null,"copyright":["NIED","LY Corporation"],"version":"2.0"})";
}

// The log folder base comes first in construction and last in destruction, so the clock stays
// fixed at 2024-03-01 12:00:00 for the whole life of the fixture.
class FeedDocumentReaderTest : public ::testing::Test, protected test::LogFolderFixture {
protected:
    FeedDocumentReaderTest()
    {
        m_tables.LoadSiteListLines(test::SiteTableLines({{139.7, 35.7}, {135.5, 34.7},
                                       {141.3, 43.1}, {130.4, 33.6}, {140.9, 38.3}}),
            TSiteTables::kDefaultBuiltInSiteConfigId, TPointF{141.3f, 43.1f});
        // A newer site list is read alike by both readers; the line is not the point.
        NewSiteConfigHandled = true;
    }
    ~FeedDocumentReaderTest() override
    {
        // Both flags are globals that outlive the fixture; left set, they would leak into
        // whichever test runs next in the same process.
        NewSiteConfigFound = false;
        NewSiteConfigHandled = false;
    }

    // Both readings of `bytes`; returns the one-pass reading's description.
    std::string ExpectSameFrame(const QByteArray &bytes, const TSiteTables &tables) const
    {
        const auto fast = DecodeRealTimeData(bytes, tables, TFeedReading::Auto);
        const auto reference = DecodeRealTimeData(bytes, tables, TFeedReading::JsonParser);
        const std::string described = Describe(fast.get());
        // A mismatch is recorded without ending the test, so one run reports every differing
        // document. Only the first 300 bytes are printed, which may not reach the edited place.
        EXPECT_EQ(described, Describe(reference.get()))
            << "document: " << bytes.left(300).toStdString();
        return described;
    }
    std::string ExpectSameFrame(const QByteArray &bytes) const
    {
        return ExpectSameFrame(bytes, m_tables);
    }

    TSiteTables m_tables;
};

TEST_F(FeedDocumentReaderTest, ShapesOfDocumentsAndWhichReaderTakesThem)
{
    // This replaces the document's opening brace and ends in a comma, so the result is still valid
    // JSON with a hundred nested arrays ahead of the first section.
    QByteArray deep = R"({"deep":)" + QByteArray(100, '[') + QByteArray(100, ']') + ",";
    // The three replacements put blanks only between tokens, and between them use all four blank
    // characters JSON allows: space, tab, carriage return and line feed. No string value changes,
    // so the frame must not either.
    QByteArray pretty = Document();
    pretty.replace("\",", "\",\r\n\t ").replace("\":", "\" : ").replace("{\"", "{\n\"");
    struct Case {
        const char *name;
        QByteArray document;
        bool plain; // taken by the one-pass reader
        // Independent of the flag above: a magnitude of "7,1" is well-formed and taken by the
        // one-pass reader, yet decoding then yields no frame.
        bool frame;
    };
    // The intensity may have fewer letters than there are sites, even none, but a sixth letter
    // over five sites costs the whole frame. A repeated key or a plain number sends the document
    // to the parser only where the value is read; unread ones stay on the one-pass path. In the
    // case of a section that is not an object, the replacements rely on their order and text: the
    // second renames the original hypoInfo, matching its opening brace, and so leaves the inserted
    // "none" alone.
    const Case cases[] = {
        {"the feed's shape", Document(), true, true},
        {"a quiet second", Document("aaa", "null", "null"), true, true},
        {"items null",
            Document("a").replace(R"({"items":[)" + QByteArray(kWave) + "]}", R"({"items":null})"),
            true, true},
        {"empty items and intensity", Document("", "", ""), true, true},
        {"blanks and line breaks anywhere", pretty, true, true},
        {"numbers and literals nobody reads",
            Document().replace(R"("version":"2.0")", R"("version":2.0,"n":[-0,15,true,{}])"), true,
            true},
        {"a key nobody reads given twice",
            Document().replace(R"("estShindo":null)", R"("estShindo":1,"estShindo":2)"), true,
            true},
        {"a non-character in a name", Document().replace("福島", "福\xef\xbf\xbe島"), true, true},
        {"booleans where values are read",
            Document().replace(R"("isTraining":"true")", R"("isTraining":true)"), true, true},
        {"two reports, one wave", Document("a", QByteArray(kReport) + "," + kReport), true, true},
        {"a newer site list", Document("a", kReport, kWave, R"("20990101000000")"), true, true},
        {"a strict field that does not parse", Document().replace("7.1", "7,1"), true, false},
        {"an intensity letter without a site", Document("abcdef"), true, false},
        // Everything below is left to the parser, which reads it as before.
        {"numbers where values are read", Document().replace(R"("289")", "289"), false, true},
        {"a large number where values are read",
            Document().replace(R"("20220301000000")", "20220301000000"), false, true},
        {"an escape in a name", Document().replace("福島", R"(\u798f島)"), false, true},
        {"an escaped letter", Document(R"(a\u0075k)"), false, true},
        {"letters that are not ASCII", Document("aあk"), false, true},
        {"a report key given twice",
            Document().replace(R"("reportNum":"18")", R"("reportNum":"1","reportNum":"19")"), false,
            true},
        {"a section given twice", Document().replace(R"("estShindo":null)", R"("psWave":null)"),
            false, true},
        {"a control character in a name", Document().replace("福島", "福\x01島"), false, true},
        {"a byte-order mark", "\xef\xbb\xbf" + Document(), false, true},
        {"an exponent nobody reads", Document().replace(R"("version":"2.0")", R"("version":2e0)"),
            false, true},
        {"a number of twenty digits",
            Document().replace(R"("version":"2.0")", R"("version":12345678901234567890)"), false,
            true},
        {"deep nesting", Document().replace("{\"realTimeData\"", deep + "\"realTimeData\""), false,
            true},
        {"an item that is not an object", Document("a", QByteArray(kReport) + ",null"), false,
            true},
        {"a section that is not an object",
            Document()
                .replace(R"("estShindo":null)", R"("hypoInfo":"none")")
                .replace(R"("hypoInfo":{"items)", R"("x":{"items)"),
            false, true},
        {"the letters as a boolean", Document().replace(R"("aukzd")", "true"), false, true},
        {"broken UTF-8", Document().replace("福島", "福\xff島"), false, true},
        {"garbage after the document", Document() + "x", false, false},
        {"a cut document", Document().left(200), false, false},
        {"a trailing comma", Document().replace(R"("2.0"})", R"("2.0",})"), false, false},
        {"not an object", "[" + Document() + "]", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Pins the path as well as the result: a one-pass reader that refused everything would
        // still pass the frame comparison below.
        EXPECT_EQ(ReadPlainFeedDocument(c.document).has_value(), c.plain);
        const std::string frame = ExpectSameFrame(c.document);
        EXPECT_EQ(frame != "no frame", c.frame) << frame;
    }
}

// Documents a byte or a piece away from the feed's shape, thousands of them from a fixed
// seed: whatever either reader makes of each, the other makes the same.
TEST_F(FeedDocumentReaderTest, MutatedDocumentsDecodeAlikeEitherWay)
{
    const QByteArray base = Document("aukzd", QByteArray(kReport) + "," + kReport, kWave);
    // The zero byte needs the explicit length, because a literal would end at it and give an empty
    // array, and the overwrite below takes element 0 of the chosen entry.
    const QByteArray bytes[] = {"{", "}", "[", "]", "\"", "\\", ",", ":", " ", "\n", "0", "9", "-",
        ".", "e", "n", "t", "a", "z", QByteArray(1, '\0'), "\x01", "\x7f", "\xc3", "\xff", "\xe7"};
    // Whole tokens reach states that single bytes seldom do, such as a repeated key, an escape,
    // deeper nesting or an unexpected value between two others.
    const QByteArray pieces[]
        = {R"("reportId":"7",)", "null", "true", "1e5", R"(\u0041)", R"("intensity":"ab",)",
            R"("items":[],)", "[[[]]]", R"({"a":1},)", "-0.5", "\"\"", "\xef\xbb\xbf", "福"};
    // The generator's sequence is the same everywhere, but the standard leaves the distribution's
    // algorithm open, so a round number is only repeatable with the same standard library. Adding
    // an entry to either list or another draw also changes the documents that follow.
    std::mt19937 random(20240301);
    // Returns an index from 0 to n - 1. With n at 0 the upper bound would wrap around; the
    // document cannot get that short, since three edits remove at most twelve bytes.
    const auto pick = [&random](std::size_t n) {
        return static_cast<qsizetype>(std::uniform_int_distribution<std::size_t>(0, n - 1)(random));
    };
    int plainFrames = 0;
    int parserFrames = 0;
    for (int round = 0; round < 4000; ++round) {
        QByteArray document = base;
        const int edits = 1 + static_cast<int>(pick(3));
        for (int e = 0; e < edits; ++e) {
            const qsizetype at = pick(static_cast<std::size_t>(document.size()));
            switch (pick(4)) {
            case 0:
                // Removes one to four bytes; near the end the array just gets shorter by what is
                // left.
                document.remove(at, 1 + pick(4));
                break;
            case 1:
                document[at] = bytes[pick(std::size(bytes))][0];
                break;
            case 2:
                document.insert(at, bytes[pick(std::size(bytes))]);
                break;
            default:
                document.insert(at, pieces[pick(std::size(pieces))]);
                break;
            }
        }
        SCOPED_TRACE("round " + std::to_string(round));
        // The comparison has already happened inside the call; documents that neither reading
        // accepts are only left out of the counts.
        if (ExpectSameFrame(document) == "no frame")
            continue;
        ++(ReadPlainFeedDocument(document) ? plainFrames : parserFrames);
    }
    // Both readers had real work: many mutations still make frames on either path.
    EXPECT_GT(plainFrames, 200);
    EXPECT_GT(parserFrames, 200);
}

// The replay's recorded scenario, the feed's shape over the built-in site list of 1,550
// sites: every second goes through the one-pass reader and decodes as the parser reads it.
TEST_F(FeedDocumentReaderTest, TheRecordedScenarioTakesTheOnePassReader)
{
    if (!QFile::exists(QStringLiteral(":/SITELIST")))
        GTEST_SKIP() << "built-in site list is not compiled in";
    // The recording covers the built-in list, so the fixture's five-site table would not do.
    TSiteTables tables;
    tables.LoadAreaCodeList();
    tables.LoadSiteList(TPointF{139.7f, 35.7f});
    const QDir folder(QStringLiteral(TAVRIO_SOURCE_DIR "/tools/feed-replay/scenario"));
    // Each question mark matches exactly one character, which limits the list to names as long as
    // a time stamp and passes over other JSON files.
    const QStringList names
        = folder.entryList({QStringLiteral("??????????????.json")}, QDir::Files, QDir::Name);
    // Without this, a missing or empty folder would skip the loop and let most of the test pass
    // unseen.
    ASSERT_GT(names.size(), 100);
    int reports = 0;
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray document = file.readAll();
        EXPECT_TRUE(ReadPlainFeedDocument(document).has_value());
        const auto frame = DecodeRealTimeData(document, tables);
        ASSERT_TRUE(frame);
        reports += static_cast<int>(frame->EEWList.size());
        // The tables must be passed here. The short overload would use five sites, both readings
        // would refuse the longer intensity text, and their agreement would prove nothing.
        ExpectSameFrame(document, tables);
    }
    // Makes sure the recording holds warnings, so that the comparison covered report fields and
    // not just quiet seconds.
    EXPECT_GT(reports, 10);
}

} // namespace
