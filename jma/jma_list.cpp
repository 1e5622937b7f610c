#include "jma/jma_list.h"

#include <array>
#include <cmath>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include "common/globals.h"
#include "common/helpers.h"
#include "common/http_client.h"
#include "common/log.h"
#include "common/number_format.h"
#include "jma/jma_json.h"

namespace tavrio {

namespace {

const QString kGetEqListLocation = QStringLiteral("TJmaEqInfoForm.GetEqList");

struct TTitleType {
    const char16_t *Title;
    TReportType Type;
};

constexpr std::array<TTitleType, 5> kTitleTypes{{
    {u"震源・震度情報", rtNormal},
    {u"震源速報", rtEpicenterOnly},
    {u"震度速報", rtIntensityOnly},
    {u"遠地地震に関する情報", rtTeleseism},
    {u"顕著な地震の震源要素更新のお知らせ", rtEpicenterChanged},
}};

// JIS X 0401 order.
constexpr std::array<const char16_t *, 47> kPrefectures{
    {u"北海道", u"青森県", u"岩手県", u"宮城県", u"秋田県", u"山形県", u"福島県", u"茨城県",
        u"栃木県", u"群馬県", u"埼玉県", u"千葉県", u"東京都", u"神奈川県", u"新潟県", u"富山県",
        u"石川県", u"福井県", u"山梨県", u"長野県", u"岐阜県", u"静岡県", u"愛知県", u"三重県",
        u"滋賀県", u"京都府", u"大阪府", u"兵庫県", u"奈良県", u"和歌山県", u"鳥取県", u"島根県",
        u"岡山県", u"広島県", u"山口県", u"徳島県", u"香川県", u"愛媛県", u"高知県", u"福岡県",
        u"佐賀県", u"長崎県", u"熊本県", u"大分県", u"宮崎県", u"鹿児島県", u"沖縄県"}};

double DecimalOrZero(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

// Positions written as degrees and minutes run past 180 ("+3729.7" is 37°29.7').
double CoordinateValue(const QString &piece)
{
    const double value = DecimalOrZero(piece);
    return std::fabs(value) > 180.0 ? DegMinToDegrees(piece) : value;
}

QByteArray WithoutBom(QByteArray body)
{
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    return body;
}

} // namespace

TReportType ReportTypeOfTitle(const QString &title)
{
    for (const TTitleType &entry : kTitleTypes) {
        if (title.compare(QString::fromUtf16(entry.Title), Qt::CaseInsensitive) == 0)
            return entry.Type;
    }
    return rtOthers;
}

QString NormaliseJmaTitle(const QString &title)
{
    if (title == u"震源に関する情報")
        return QStringLiteral("震源速報");
    return title;
}

QString PrefectureName(int code)
{
    if (code < 1 || code > static_cast<int>(kPrefectures.size()))
        return {};
    return QString::fromUtf16(kPrefectures[static_cast<size_t>(code - 1)]);
}

double DegMinToDegrees(const QString &text)
{
    QString rest = text;
    bool negative = false;
    if (rest.startsWith(u'+')) {
        rest.remove(0, 1);
    } else if (rest.startsWith(u'-')) {
        negative = true;
        rest.remove(0, 1);
    }
    const qsizetype point = rest.indexOf(u'.');
    const QString whole = point < 0 ? rest : rest.left(point);
    const QString fraction = point < 0 ? QString() : rest.mid(point + 1);
    if (whole.size() < 2)
        return 0.0;
    const double degrees = whole.size() > 2 ? DecimalOrZero(whole.left(whole.size() - 2)) : 0.0;
    QString minutesText = whole.right(2);
    if (!fraction.isEmpty())
        minutesText += u'.' + fraction;
    const double value = degrees + DecimalOrZero(minutesText) / 60.0;
    return negative ? -value : value;
}

TCodPoint ParseCod(const QString &cod)
{
    QString text;
    text.reserve(cod.size() + 4);
    for (const QChar c : cod) {
        if (c == u'/')
            continue;
        if (c == u'+' || c == u'-')
            text += u',';
        text += c;
    }
    const QStringList pieces = text.split(u',');
    TCodPoint point;
    point.Depth = QStringLiteral("-");
    if (pieces.size() > 2) {
        point.Epicenter.Y = static_cast<float>(CoordinateValue(pieces[1]));
        point.Epicenter.X = static_cast<float>(CoordinateValue(pieces[2]));
    }
    if (pieces.size() > 3) {
        const qint64 height = StrToInt64Zero(pieces[3]);
        if (-height <= 0)
            point.Depth = QStringLiteral("ごく浅い");
        else
            point.Depth = QString::number(RoundToInt(static_cast<double>(-height) / 1000.0))
                + QStringLiteral("km");
    }
    return point;
}

std::unique_ptr<TJmaRec> JmaRecFromListEntry(const QJsonObject &entry)
{
    auto rec = std::make_unique<TJmaRec>();
    const QJsonValue root(entry);
    const auto text = [&root](const char16_t *key) {
        return JsonText(root, QStringView(key)).value_or(QString());
    };
    const auto time = [&root](const char16_t *key) -> TDateTime {
        const std::optional<QString> value = JsonText(root, QStringView(key));
        if (!value)
            return 0.0;
        return ISO8601ToJst(*value).value_or(0.0);
    };
    rec->HasDetails = false;
    rec->Json = text(u"json");
    rec->OriginTime = time(u"at");
    rec->ID = text(u"eid");
    rec->IsTraining = text(u"ift").contains(QStringLiteral("_K"), Qt::CaseInsensitive);
    rec->EpicenterCode = StrToIntZero(text(u"acd"));
    rec->EpicenterName = text(u"anm");
    if (rec->EpicenterName.isEmpty())
        rec->EpicenterCode = 0;
    rec->Title = NormaliseJmaTitle(text(u"ttl"));
    rec->ReportType = ReportTypeOfTitle(rec->Title);
    if (rec->ReportType == rtIntensityOnly) {
        // 震度速報 names no epicentre; the first prefecture with intensities stands in.
        if (const std::optional<QString> code = JsonText(root, u"int[0].code")) {
            const QString name = PrefectureName(StrToIntZero(*code));
            if (!name.isEmpty())
                rec->EpicenterName = name;
        }
    }
    rec->ReportTime = time(u"rdt");
    if (const std::optional<QString> cod = JsonText(root, u"cod")) {
        const TCodPoint point = ParseCod(*cod);
        rec->Epicenter = point.Epicenter;
        rec->Depth = point.Depth;
    }
    rec->Magnitude = StrToFloatZero(text(u"mag"));
    rec->MaxIntesity = text(u"maxi");
    return rec;
}

TDateTime JmaListCutoffFor(int getCount, TDateTime now)
{
    int hours = 72;
    if (getCount == 1)
        hours = 168;
    else if (getCount == 2)
        hours = 744;
    return std::floor(now) - hours / 24.0;
}

TJmaScanResult ScanEqList(const QByteArray &body, const QString &lastJson, TDateTime cutoff,
    const std::atomic<bool> *closing)
{
    TJmaScanResult result;
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(WithoutBom(body), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        result.Error = QStringLiteral("list is not JSON (%1 at byte %2)")
                           .arg(parseError.errorString())
                           .arg(parseError.offset);
        return result;
    }
    if (!document.isArray()) {
        result.Error = QStringLiteral("list is not a JSON array");
        return result;
    }
    const QJsonArray array = document.array();
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (AppClosing.load() || (closing && closing->load()))
            break;
        const QJsonValue element = array.at(i);
        if (!element.isObject()) {
            result.Reports.clear();
            result.NewestJson.clear();
            result.Error = QStringLiteral("list element %1 is not an object").arg(i);
            return result;
        }
        const QJsonObject entry = element.toObject();
        const QString json = JsonText(QJsonValue(entry), u"json").value_or(QString());
        if (json.isEmpty() || json == lastJson)
            break;
        std::unique_ptr<TJmaRec> rec = JmaRecFromListEntry(entry);
        if (cutoff > rec->OriginTime)
            break;
        if (result.Reports.empty())
            result.NewestJson = json;
        result.Reports.push_back(std::move(rec));
    }
    result.Ok = true;
    return result;
}

QString JoinUrl(const QString &base, const QString &name)
{
    if (base.endsWith(u'/') && name.startsWith(u'/'))
        return base + name.mid(1);
    if (base.endsWith(u'/') || name.startsWith(u'/') || base.isEmpty())
        return base + name;
    return base + u'/' + name;
}

QByteArray JmaHttpGet(const QString &url, const std::atomic<bool> *abort)
{
    try {
        std::unique_ptr<THttpClient> client = CreateHTTPClient();
        client->SetAbortFlag(abort);
        const THttpResponse response = client->Get(url);
        if (!response.Completed || response.StatusCode != 200)
            return {};
        return WithoutBom(response.Body);
    } catch (...) {
        return {};
    }
}

TJmaScanResult GetEqList(const QString &baseUrl, const QString &lastJson, TDateTime cutoff,
    const std::atomic<bool> *abort)
{
    TJmaScanResult result;
    try {
        const QByteArray body = JmaHttpGet(JoinUrl(baseUrl, QStringLiteral("list.json")), abort);
        if (body.isEmpty())
            return result;
        result = ScanEqList(body, lastJson, cutoff, abort);
        if (!result.Ok)
            AddErrorLog(kGetEqListLocation, result.Error);
    } catch (const std::exception &e) {
        result = TJmaScanResult{};
        AddErrorLog(kGetEqListLocation, QString::fromUtf8(e.what()));
    }
    return result;
}

} // namespace tavrio
