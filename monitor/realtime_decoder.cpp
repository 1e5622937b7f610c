#include "monitor/realtime_decoder.h"

#include <algorithm>
#include <optional>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include "common/date_time.h"
#include "common/geodesy.h"
#include "common/log.h"
#include "common/number_format.h"
#include "monitor/site_tables.h"
#include "monitor/strict_number.h"

namespace tavrio {

namespace {

// Thrown inside the decoder only; the document is lost, nothing is logged.
struct TRefused { };

// The feed sends every value as a JSON string ("18", "false"); older documents and
// hand-written ones use numbers and booleans. Both are read through their text, so
// "18" and 18 read alike. null (what the feed sends for empty sections) counts as
// absent.
std::optional<QString> TextOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        // An integral number keeps all its digits (siteConfigId has 14).
        const qint64 a = value.toInteger(0);
        const qint64 b = value.toInteger(1);
        if (a == b)
            return QString::number(a);
        return ShortestDecimal(value.toDouble());
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return std::nullopt;
}

std::optional<QString> TextAt(const QJsonObject &object, QLatin1StringView key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        return std::nullopt;
    return TextOf(it.value());
}

int StrictInt(const QString &text)
{
    const auto value = ParseStrictInt(text);
    if (!value)
        throw TRefused{};
    return *value;
}

float StrictFloat(const QString &text)
{
    const auto value = ParseStrictFloat(text);
    if (!value)
        throw TRefused{};
    return *value;
}

TDateTime StrictTime(const QString &text)
{
    const auto value = ISO8601ToJst(text);
    if (!value)
        throw TRefused{};
    return *value;
}

bool IsTrueText(const QString &text)
{
    return text.compare(QLatin1StringView("true"), Qt::CaseInsensitive) == 0;
}

void DecodeIntensity(const QString &letters, const TSiteTables &tables, TKyoshinRec &frame)
{
    const auto &sites = tables.SiteList();
    const int userSiteIndex = tables.UserSiteIndex();
    auto &out = frame.RealShindo;
    out.reserve(std::min<size_t>(static_cast<size_t>(letters.size()), sites.size()));
    // The user's record is found while copying but pointed at only once the list is
    // complete, so a growing vector can never leave the pointer dangling.
    std::optional<size_t> userPos;
    const QChar *chars = letters.constData();
    const qsizetype count = letters.size();
    for (qsizetype p = 0; p < count; ++p) {
        const int code = static_cast<int>(chars[p].unicode()) - 'a';
        if (code < 0 || code > kMaxScale)
            continue;
        // A valid letter without a site means the string and the list disagree: the
        // whole second is unusable rather than partly misplaced.
        if (static_cast<size_t>(p) >= sites.size())
            throw TRefused{};
        TSiteRec &site = out.emplace_back(*sites[static_cast<size_t>(p)]);
        site.Scale = code;
        site.Shindo = ScaleToShindo(code);
        if (site.Index == userSiteIndex)
            userPos = out.size() - 1;
    }
    if (userPos)
        frame.UserSiteRec = &out[*userPos];
}

std::unique_ptr<TEEWRec> DecodeReport(const QJsonObject &item)
{
    const auto reportId = TextAt(item, QLatin1StringView("reportId"));
    if (!reportId || reportId->isEmpty())
        return nullptr;
    auto rec = std::make_unique<TEEWRec>();
    InitEEWRec(*rec, *reportId);

    if (const auto t = TextAt(item, QLatin1StringView("reportTime")))
        rec->ReportTime = StrictTime(*t);
    if (const auto t = TextAt(item, QLatin1StringView("isCancel")))
        rec->IsCancel = IsTrueText(*t);
    if (const auto t = TextAt(item, QLatin1StringView("isTraining")))
        rec->IsTraining = IsTrueText(*t);
    if (const auto t = TextAt(item, QLatin1StringView("isFinal")))
        rec->IsFinal = IsTrueText(*t);
    if (const auto t = TextAt(item, QLatin1StringView("reportNum")))
        rec->ReportNo = StrictInt(*t);
    if (const auto t = TextAt(item, QLatin1StringView("originTime")))
        rec->OriginTime = StrictTime(*t);
    if (const auto t = TextAt(item, QLatin1StringView("regionCode")))
        rec->EpicenterCode = StrictInt(*t);
    if (const auto t = TextAt(item, QLatin1StringView("regionName")))
        rec->EpicenterName = *t;
    // "N35.65": the hemisphere letter is dropped, not interpreted, and only as many
    // characters are read as the feed's one-decimal form needs.
    if (const auto t = TextAt(item, QLatin1StringView("latitude")))
        rec->Epicenter.Y = StrictFloat(t->mid(1, 4));
    if (const auto t = TextAt(item, QLatin1StringView("longitude")))
        rec->Epicenter.X = StrictFloat(t->mid(1, 5));
    if (const auto t = TextAt(item, QLatin1StringView("depth")))
        rec->Depth = *t;
    if (const auto t = TextAt(item, QLatin1StringView("magnitude")))
        rec->Magnitude = StrictFloat(*t);
    const QString calcIntensity
        = TextAt(item, QLatin1StringView("calcintensity")).value_or(QString());

    if (rec->Epicenter.X > 0 && rec->Epicenter.Y > 0)
        rec->EpicenterXY = LatLonToMapXY(rec->Epicenter);
    // "40km" gives 40; a word such as "ごく浅い" gives 0 and stays readable in Depth.
    rec->DepthInt = ParseStrictInt(QString(rec->Depth).remove(QLatin1StringView("km"))).value_or(0);
    rec->MaxShindo = ShortestDecimal(ShindoStrToSingle(calcIntensity));
    rec->MaxShindoSingle = ShindoStrToSingle(rec->MaxShindo);
    return rec;
}

void DecodeWaveRadii(const QJsonArray &waves, TKyoshinRec &frame)
{
    const qsizetype n = std::min<qsizetype>(waves.size(), frame.EEWList.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QJsonObject wave = waves.at(i).toObject();
        TEEWRec &rec = *frame.EEWList[static_cast<size_t>(i)];
        if (const auto t = TextAt(wave, QLatin1StringView("pRadius"))) {
            rec.PWaveRadius = StrictFloat(*t);
            rec.PWaveRadiusInMap
                = static_cast<float>(KmToMapPixels(rec.Epicenter, rec.PWaveRadius));
        }
        if (const auto t = TextAt(wave, QLatin1StringView("sRadius"))) {
            rec.SWaveRadius = StrictFloat(*t);
            rec.SWaveRadiusInMap
                = static_cast<float>(KmToMapPixels(rec.Epicenter, rec.SWaveRadius));
        }
    }
}

QJsonObject ObjectAt(const QJsonObject &object, QLatin1StringView key)
{
    return object.value(key).toObject();
}

std::unique_ptr<TKyoshinRec> DecodeDocument(
    const QJsonDocument &document, const TSiteTables &tables)
{
    if (!document.isObject())
        return nullptr;
    const QJsonObject root = document.object();
    const QJsonObject realTimeData = ObjectAt(root, QLatin1StringView("realTimeData"));

    if (const auto idText = TextAt(realTimeData, QLatin1StringView("siteConfigId"))) {
        const qint64 id = ParseStrictInt64(*idText).value_or(0);
        if (id > tables.LoadedSiteConfigId()) {
            NewSiteConfigFound.store(true);
            if (!NewSiteConfigHandled.load())
                AddLog(ltInfo, QStringLiteral("SiteConfigIdError-new id:") + QString::number(id));
            return nullptr;
        }
    }

    TDateTime dataTime = 0.0;
    if (const auto t = TextAt(realTimeData, QLatin1StringView("dataTime")))
        dataTime = StrictTime(*t);

    auto frame = std::make_unique<TKyoshinRec>();
    InitKyoshinRec(*frame, dataTime);
    frame->KyoshinDateTime = dataTime;

    if (const auto letters = TextAt(realTimeData, QLatin1StringView("intensity"));
        letters && !letters->isEmpty())
        DecodeIntensity(*letters, tables, *frame);

    const QJsonValue reports
        = ObjectAt(root, QLatin1StringView("hypoInfo")).value(QLatin1StringView("items"));
    if (reports.isArray()) {
        const QJsonArray items = reports.toArray();
        for (const QJsonValue &item : items) {
            if (auto rec = DecodeReport(item.toObject()))
                frame->EEWList.push_back(std::move(rec));
        }
    }

    const QJsonValue waves
        = ObjectAt(root, QLatin1StringView("psWave")).value(QLatin1StringView("items"));
    if (waves.isArray())
        DecodeWaveRadii(waves.toArray(), *frame);
    return frame;
}

} // namespace

float ScaleToShindo(int scale)
{
    return static_cast<float>(std::max(-3.0, scale / 2.0 - 5.0));
}

std::unique_ptr<TKyoshinRec> DecodeRealTimeData(const QByteArray &utf8, const TSiteTables &tables)
{
    try {
        // Broken UTF-8 reads as the body read as text reads it, with replacement
        // characters: a stray byte in a region name must not cost the whole second, and
        // the parser alone refuses some broken strings and lets others through. A sound
        // body, the normal case, pays only for the check.
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(
            utf8.isValidUtf8() ? utf8 : QString::fromUtf8(utf8).toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            return nullptr;
        return DecodeDocument(document, tables);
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
