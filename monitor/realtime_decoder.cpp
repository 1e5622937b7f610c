#include "monitor/realtime_decoder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <type_traits>

#include <QJsonDocument>

#include "common/date_time.h"
#include "common/geodesy.h"
#include "common/log.h"
#include "common/number_format.h"
#include "monitor/feed_document_reader.h"
#include "monitor/site_tables.h"
#include "monitor/strict_number.h"

namespace tavrio {

namespace {

// Thrown inside the decoder only; the document is lost, nothing is logged.
struct TRefused { };

int StrictInt(QStringView text)
{
    const auto value = ParseStrictInt(text);
    if (!value)
        throw TRefused{};
    return *value;
}

float StrictFloat(QStringView text)
{
    const auto value = ParseStrictFloat(text);
    if (!value)
        throw TRefused{};
    return *value;
}

TDateTime StrictTime(QStringView text)
{
    const auto value = ISO8601ToJst(text);
    if (!value)
        throw TRefused{};
    return *value;
}

bool IsTrueText(QStringView text)
{
    return text.compare(QLatin1StringView("true"), Qt::CaseInsensitive) == 0;
}

// The strict readers over a value's text.
int StrictInt(const TFeedText &text)
{
    return text.Read([](QStringView t) { return StrictInt(t); });
}

float StrictFloat(const TFeedText &text)
{
    return text.Read([](QStringView t) { return StrictFloat(t); });
}

TDateTime StrictTime(const TFeedText &text)
{
    return text.Read([](QStringView t) { return StrictTime(t); });
}

bool IsTrueText(const TFeedText &text)
{
    return text.Read([](QStringView t) { return IsTrueText(t); });
}

// The scale of one letter of the intensity string, or -1 when the site has no value.
template <typename Char> int ScaleOfLetter(Char letter)
{
    using Unsigned = std::make_unsigned_t<Char>;
    const int code = static_cast<int>(static_cast<Unsigned>(letter)) - 'a';
    return code >= 0 && code <= kMaxScale ? code : -1;
}

// Once a second over about 1,550 letters: one copy per valid letter and nothing else.
template <typename Char>
void DecodeIntensity(
    const Char *letters, qsizetype count, const TSiteTables &tables, TKyoshinRec &frame)
{
    static const std::array<float, kMaxScale + 1> shindoOfScale = [] {
        std::array<float, kMaxScale + 1> table{};
        for (int scale = 0; scale <= kMaxScale; ++scale)
            table[static_cast<size_t>(scale)] = ScaleToShindo(scale);
        return table;
    }();
    const std::vector<TSiteRec> &sites = tables.SiteRecords();
    const qsizetype covered = std::min<qsizetype>(count, static_cast<qsizetype>(sites.size()));
    // A valid letter without a site means the string and the list disagree: the whole
    // second is unusable rather than partly misplaced.
    for (qsizetype p = covered; p < count; ++p) {
        if (ScaleOfLetter(letters[p]) >= 0)
            throw TRefused{};
    }
    const int userSiteIndex = tables.UserSiteIndex();
    auto &out = frame.RealShindo;
    out.reserve(static_cast<size_t>(covered));
    // The user's record is found while copying but pointed at only once the list is
    // complete, so a growing vector can never leave the pointer dangling.
    std::optional<size_t> userPos;
    for (qsizetype p = 0; p < covered; ++p) {
        const int scale = ScaleOfLetter(letters[p]);
        if (scale < 0)
            continue;
        TSiteRec &site = out.emplace_back(sites[static_cast<size_t>(p)]);
        site.Scale = scale;
        site.Shindo = shindoOfScale[static_cast<size_t>(scale)];
        if (site.Index == userSiteIndex)
            userPos = out.size() - 1;
    }
    if (userPos)
        frame.UserSiteRec = &out[*userPos];
}

std::unique_ptr<TEEWRec> DecodeReport(const TFeedReport &item)
{
    const TFeedText &reportId = item[TReportKey::ReportId];
    if (!reportId || reportId.IsEmpty())
        return nullptr;
    auto rec = std::make_unique<TEEWRec>();
    InitEEWRec(*rec, reportId.ToString());

    if (const auto &t = item[TReportKey::ReportTime])
        rec->ReportTime = StrictTime(t);
    if (const auto &t = item[TReportKey::IsCancel])
        rec->IsCancel = IsTrueText(t);
    if (const auto &t = item[TReportKey::IsTraining])
        rec->IsTraining = IsTrueText(t);
    if (const auto &t = item[TReportKey::IsFinal])
        rec->IsFinal = IsTrueText(t);
    if (const auto &t = item[TReportKey::ReportNum])
        rec->ReportNo = StrictInt(t);
    if (const auto &t = item[TReportKey::OriginTime])
        rec->OriginTime = StrictTime(t);
    if (const auto &t = item[TReportKey::RegionCode])
        rec->EpicenterCode = StrictInt(t);
    if (const auto &t = item[TReportKey::RegionName])
        rec->EpicenterName = t.ToString();
    // "N35.65": the hemisphere letter is dropped, not interpreted, and only as many
    // characters are read as the feed's one-decimal form needs.
    if (const auto &t = item[TReportKey::Latitude])
        rec->Epicenter.Y = t.Read([](QStringView v) { return StrictFloat(v.mid(1, 4)); });
    if (const auto &t = item[TReportKey::Longitude])
        rec->Epicenter.X = t.Read([](QStringView v) { return StrictFloat(v.mid(1, 5)); });
    if (const auto &t = item[TReportKey::Depth])
        rec->Depth = t.ToString();
    if (const auto &t = item[TReportKey::Magnitude])
        rec->Magnitude = StrictFloat(t);
    const QString calcIntensity = item[TReportKey::CalcIntensity].ToString();

    if (rec->Epicenter.X > 0 && rec->Epicenter.Y > 0)
        rec->EpicenterXY = LatLonToMapXY(rec->Epicenter);
    // "40km" gives 40; a word such as "ごく浅い" gives 0 and stays readable in Depth.
    rec->DepthInt = ParseStrictInt(QString(rec->Depth).remove(QLatin1StringView("km"))).value_or(0);
    rec->MaxShindo = ShortestDecimal(ShindoStrToSingle(calcIntensity));
    rec->MaxShindoSingle = ShindoStrToSingle(rec->MaxShindo);
    return rec;
}

void DecodeWaveRadii(const std::vector<TFeedWave> &waves, TKyoshinRec &frame)
{
    const size_t n = std::min(waves.size(), frame.EEWList.size());
    for (size_t i = 0; i < n; ++i) {
        const TFeedWave &wave = waves[i];
        TEEWRec &rec = *frame.EEWList[i];
        if (wave.PRadius) {
            rec.PWaveRadius = StrictFloat(wave.PRadius);
            rec.PWaveRadiusInMap
                = static_cast<float>(KmToMapPixels(rec.Epicenter, rec.PWaveRadius));
        }
        if (wave.SRadius) {
            rec.SWaveRadius = StrictFloat(wave.SRadius);
            rec.SWaveRadiusInMap
                = static_cast<float>(KmToMapPixels(rec.Epicenter, rec.SWaveRadius));
        }
    }
}

// The frame of one document's values, whichever reader took them out.
std::unique_ptr<TKyoshinRec> BuildFrame(const TFeedFields &fields, const TSiteTables &tables)
{
    // The intensity string is laid out for the site list the feed names. Under a newer
    // list than ours its letters would land on the wrong sites, so they are left out;
    // the time, the warnings and their wave fronts do not depend on the list and are
    // read as always, so a warning is still shown while the user has not built the
    // new list (or could not).
    bool sitesMatch = true;
    if (fields.SiteConfigId) {
        const qint64 id = fields.SiteConfigId.Read(
            [](QStringView t) { return ParseStrictInt64(t).value_or(0); });
        if (id > tables.LoadedSiteConfigId()) {
            sitesMatch = false;
            // Said once a run: the first fetch thread to see the newer id writes the
            // line, however many seconds pass before the monitor reacts.
            if (!NewSiteConfigFound.exchange(true) && !NewSiteConfigHandled.load())
                AddLog(ltInfo, QStringLiteral("SiteConfigIdError-new id:") + QString::number(id));
        }
    }

    TDateTime dataTime = 0.0;
    if (fields.DataTime)
        dataTime = StrictTime(fields.DataTime);

    auto frame = std::make_unique<TKyoshinRec>();
    InitKyoshinRec(*frame, dataTime);
    frame->KyoshinDateTime = dataTime;

    if (!sitesMatch) {
        // frame->RealShindo stays empty
    } else if (!fields.IntensityText.isEmpty()) {
        DecodeIntensity(fields.IntensityText.utf16(), fields.IntensityText.size(), tables, *frame);
    } else if (!fields.IntensityAscii.isEmpty()) {
        DecodeIntensity(fields.IntensityAscii.data(), fields.IntensityAscii.size(), tables, *frame);
    }

    for (const TFeedReport &item : fields.Reports) {
        if (auto rec = DecodeReport(item))
            frame->EEWList.push_back(std::move(rec));
    }
    DecodeWaveRadii(fields.Waves, *frame);
    return frame;
}

// Any document, through Qt's parser.
std::unique_ptr<TKyoshinRec> DecodeWithJsonParser(const QByteArray &utf8, const TSiteTables &tables)
{
    // Broken UTF-8 reads as the body read as text reads it, with replacement
    // characters: a stray byte in a region name must not cost the whole second, and
    // the parser alone refuses some broken strings and lets others through.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(
        utf8.isValidUtf8() ? utf8 : QString::fromUtf8(utf8).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return nullptr;
    const std::optional<TFeedFields> fields = FeedFieldsOfJson(document);
    if (!fields)
        return nullptr;
    return BuildFrame(*fields, tables);
}

} // namespace

float ScaleToShindo(int scale)
{
    return static_cast<float>(std::max(-3.0, scale / 2.0 - 5.0));
}

std::unique_ptr<TKyoshinRec> DecodeRealTimeData(
    const QByteArray &utf8, const TSiteTables &tables, TFeedReading reading)
{
    try {
        // The feed's every-second documents take the one-pass reader; anything it does
        // not take is read by the JSON parser, which has the last word on what is JSON.
        if (reading == TFeedReading::Auto) {
            if (const std::optional<TFeedFields> fields = ReadPlainFeedDocument(utf8))
                return BuildFrame(*fields, tables);
        }
        return DecodeWithJsonParser(utf8, tables);
    } catch (...) {
        // A refused field, or anything the libraries throw (allocation failure on a
        // monstrous document): the second is simply lost.
        return nullptr;
    }
}

std::unique_ptr<TKyoshinRec> DecodeRealTimeData(const QString &text, const TSiteTables &tables)
{
    try {
        return DecodeRealTimeData(text.toUtf8(), tables);
    } catch (...) {
        return nullptr;
    }
}

std::unique_ptr<TKyoshinRec> DecodeRealTimeData(const QString &text)
{
    // Without tables no letter has a site and no version can be compared: nothing to
    // decode against, and no reason to announce a new site list.
    const TSiteTables *tables = ActiveSiteTables.load();
    if (!tables)
        return nullptr;
    return DecodeRealTimeData(text, *tables);
}

} // namespace tavrio
