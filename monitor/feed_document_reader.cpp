#include "monitor/feed_document_reader.h"

#include <cstdint>
#include <cstring>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include "common/number_format.h"

namespace tavrio {

namespace {

constexpr std::array<QByteArrayView, static_cast<std::size_t>(TReportKey::Count)> kReportKeys{
    "reportId", "reportTime", "isCancel", "isTraining", "isFinal", "reportNum", "originTime",
    "regionCode", "regionName", "latitude", "longitude", "depth", "magnitude", "calcintensity"};

// ---- the plain reader --------------------------------------------------------------

// Length first: most keys differ in it, and the comparison stays inline.
bool IsKey(QByteArrayView key, QByteArrayView name)
{
    return key.size() == name.size() && std::memcmp(key.data(), name.data(), key.size()) == 0;
}

// Deeper than the feed ever nests (three levels); what lies beyond is left to the JSON
// reader, which has its own limit.
constexpr int kMaxDepth = 64;
// Integral and fractional digits of a number the plain reader skips: a double holds them
// all, so no reading of them can overflow or be refused.
constexpr int kMaxNumberDigits = 15;

// Recursive descent over the bytes. Every member returns false for "not the plain shape"
// and then the whole reading is abandoned; nothing is half-kept.
class TPlainReader final {
public:
    explicit TPlainReader(QByteArrayView utf8)
        : m_p(utf8.data())
        , m_end(utf8.data() + utf8.size())
    {
    }

    std::optional<TFeedFields> Read()
    {
        SkipSpace();
        if (!At('{')
            || !Object(1, [this](QByteArrayView key, int depth) { return RootMember(key, depth); }))
            return std::nullopt;
        SkipSpace();
        if (m_p != m_end)
            return std::nullopt;
        return std::move(m_fields);
    }

private:
    // The member of the root object whose value starts at m_p.
    bool RootMember(QByteArrayView key, int depth)
    {
        if (IsKey(key, "realTimeData")) {
            return Once(m_rootSeen, 0) && Section(depth, [this](QByteArrayView k, int d) {
                return RealTimeDataMember(k, d);
            });
        }
        if (IsKey(key, "hypoInfo")) {
            return Once(m_rootSeen, 1) && Section(depth, [this](QByteArrayView k, int d) {
                return ItemsMember(k, d, m_hypoItemsSeen, [this](int e) {
                    TFeedReport &report = m_fields.Reports.emplace_back();
                    unsigned seen = 0;
                    return Object(e, [this, &report, &seen](QByteArrayView rk, int rd) {
                        return ReportMember(report, seen, rk, rd);
                    });
                });
            });
        }
        if (IsKey(key, "psWave")) {
            return Once(m_rootSeen, 2) && Section(depth, [this](QByteArrayView k, int d) {
                return ItemsMember(k, d, m_waveItemsSeen, [this](int e) {
                    TFeedWave &wave = m_fields.Waves.emplace_back();
                    unsigned seen = 0;
                    return Object(e, [this, &wave, &seen](QByteArrayView wk, int wd) {
                        if (IsKey(wk, "pRadius"))
                            return Once(seen, 0) && Scalar(wave.PRadius);
                        if (IsKey(wk, "sRadius"))
                            return Once(seen, 1) && Scalar(wave.SRadius);
                        return SkipValue(wd);
                    });
                });
            });
        }
        return SkipValue(depth);
    }

    bool RealTimeDataMember(QByteArrayView key, int depth)
    {
        if (IsKey(key, "siteConfigId"))
            return Once(m_realTimeDataSeen, 0) && Scalar(m_fields.SiteConfigId);
        if (IsKey(key, "dataTime"))
            return Once(m_realTimeDataSeen, 1) && Scalar(m_fields.DataTime);
        if (IsKey(key, "intensity")) {
            if (!Once(m_realTimeDataSeen, 2))
                return false;
            if (At('n'))
                return Literal("null");
            // Positions count letters; a multi-byte character would shift them.
            bool ascii = false;
            return At('"') && String(m_fields.IntensityAscii, &ascii) && ascii;
        }
        return SkipValue(depth);
    }

    // "items" of hypoInfo or psWave: null, or an array of objects read by `element`.
    template <typename Element>
    bool ItemsMember(QByteArrayView key, int depth, unsigned &seen, Element &&element)
    {
        if (!IsKey(key, "items"))
            return SkipValue(depth);
        if (!Once(seen, 0))
            return false;
        if (At('n'))
            return Literal("null");
        if (!At('['))
            return false;
        return Array(depth, [&element, this](int d) { return At('{') && element(d); });
    }

    bool ReportMember(TFeedReport &report, unsigned &seen, QByteArrayView key, int depth)
    {
        for (std::size_t i = 0; i < kReportKeys.size(); ++i) {
            if (IsKey(key, kReportKeys[i]))
                return Once(seen, static_cast<int>(i)) && Scalar(report.Values[i]);
        }
        return SkipValue(depth);
    }

    // A section of the root (realTimeData, hypoInfo, psWave): null or an object.
    template <typename Member> bool Section(int depth, Member &&member)
    {
        if (At('n'))
            return Literal("null");
        return At('{') && Object(depth, std::forward<Member>(member));
    }

    // A key read twice would leave the choice of value to the parser: the JSON reader's.
    static bool Once(unsigned &seen, int bit)
    {
        const unsigned mask = 1u << bit;
        if (seen & mask)
            return false;
        seen |= mask;
        return true;
    }

    bool At(char c) const { return m_p < m_end && *m_p == c; }

    void SkipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    // At a container's opening bracket: steps into it and says whether it closes at once
    // with `close` (which is then consumed too).
    bool OpenedEmpty(char close)
    {
        ++m_p;
        SkipSpace();
        if (!At(close))
            return false;
        ++m_p;
        return true;
    }

    enum class TAfterItem { Next, Closed, Broken };
    // After a container's item: a comma with another item after it, the closing bracket,
    // or anything else.
    TAfterItem AfterItem(char close)
    {
        SkipSpace();
        if (At(',')) {
            ++m_p;
            SkipSpace();
            return TAfterItem::Next;
        }
        if (At(close)) {
            ++m_p;
            return TAfterItem::Closed;
        }
        return TAfterItem::Broken;
    }

    // At '{'. `member` is called with each key and the depth of its value, with m_p at the
    // value, and must consume it.
    template <typename Member> bool Object(int depth, Member &&member)
    {
        if (depth > kMaxDepth)
            return false;
        if (OpenedEmpty('}'))
            return true;
        for (;;) {
            QByteArrayView key;
            if (!At('"') || !String(key, nullptr))
                return false;
            SkipSpace();
            if (!At(':'))
                return false;
            ++m_p;
            SkipSpace();
            if (m_p == m_end || !member(key, depth + 1))
                return false;
            const TAfterItem after = AfterItem('}');
            if (after != TAfterItem::Next)
                return after == TAfterItem::Closed;
        }
    }

    // At '['. `element` is called with m_p at each element and must consume it.
    template <typename Element> bool Array(int depth, Element &&element)
    {
        if (depth > kMaxDepth)
            return false;
        if (OpenedEmpty(']'))
            return true;
        for (;;) {
            if (m_p == m_end || !element(depth + 1))
                return false;
            const TAfterItem after = AfterItem(']');
            if (after != TAfterItem::Next)
                return after == TAfterItem::Closed;
        }
    }

    // At '"'. The bytes between the quotes; escapes and control characters are left to the
    // JSON reader. `ascii`, when given, tells whether every byte is below 0x80.
    bool String(QByteArrayView &out, bool *ascii)
    {
        const char *begin = ++m_p;
        std::uint64_t high = 0;
        // Eight bytes at a time while none of them ends the string or needs a closer look:
        // the intensity string alone is about 1,550 bytes.
        while (m_end - m_p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, m_p, sizeof word);
            if (NeedsLook(word))
                break;
            high |= word;
            m_p += 8;
        }
        while (m_p < m_end) {
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                out = QByteArrayView(begin, m_p - begin);
                ++m_p;
                if (ascii)
                    *ascii = (high & kHighBits) == 0;
                return true;
            }
            if (c == '\\' || c < 0x20)
                return false;
            high |= c;
            ++m_p;
        }
        return false;
    }

    // Whether any byte of `word` is a quote, a backslash or below 0x20 (exact, no false
    // alarms: the usual "has a zero byte" tests).
    static bool NeedsLook(std::uint64_t word)
    {
        constexpr std::uint64_t ones = 0x0101010101010101u;
        const auto hasZero = [](std::uint64_t v) { return (v - ones) & ~v & kHighBits; };
        const std::uint64_t below20 = (word - ones * 0x20) & ~word & kHighBits;
        return (hasZero(word ^ (ones * '"')) | hasZero(word ^ (ones * '\\')) | below20) != 0;
    }
    static constexpr std::uint64_t kHighBits = 0x8080808080808080u;

    template <std::size_t N> bool Literal(const char (&word)[N])
    {
        constexpr auto length = static_cast<qsizetype>(N - 1);
        if (m_end - m_p < length || std::memcmp(m_p, word, N - 1) != 0)
            return false;
        m_p += length;
        return true;
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)? with few enough digits; the character after it is the
    // caller's to judge.
    bool Number()
    {
        if (At('-'))
            ++m_p;
        int digits = 0;
        if (At('0')) {
            ++m_p;
            digits = 1;
        } else {
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9') {
                ++m_p;
                ++digits;
            }
            if (digits == 0)
                return false;
        }
        if (At('.')) {
            ++m_p;
            int fraction = 0;
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9') {
                ++m_p;
                ++fraction;
            }
            if (fraction == 0)
                return false;
            digits += fraction;
        }
        return digits <= kMaxNumberDigits && !At('e') && !At('E');
    }

    // A value nobody reads: checked, not kept.
    bool SkipValue(int depth)
    {
        switch (*m_p) {
        case '{':
            return Object(depth, [this](QByteArrayView, int d) { return SkipValue(d); });
        case '[':
            return Array(depth, [this](int d) { return SkipValue(d); });
        case '"': {
            QByteArrayView ignored;
            return String(ignored, nullptr);
        }
        case 't':
            return Literal("true");
        case 'f':
            return Literal("false");
        case 'n':
            return Literal("null");
        default:
            return Number();
        }
    }

    // A value the decoder reads as text. Numbers, arrays and objects have text forms of
    // their own (the JSON reader's).
    bool Scalar(TFeedText &out)
    {
        switch (*m_p) {
        case '"': {
            QByteArrayView bytes;
            bool ascii = false;
            if (!String(bytes, &ascii))
                return false;
            out = TFeedText::View(bytes, ascii);
            return true;
        }
        case 't':
            out = TFeedText::View(QByteArrayView(m_p, 4), true);
            return Literal("true");
        case 'f':
            out = TFeedText::View(QByteArrayView(m_p, 5), true);
            return Literal("false");
        case 'n':
            out = TFeedText();
            return Literal("null");
        default:
            return false;
        }
    }

    const char *m_p;
    const char *m_end;
    TFeedFields m_fields;
    unsigned m_rootSeen = 0;
    unsigned m_realTimeDataSeen = 0;
    unsigned m_hypoItemsSeen = 0;
    unsigned m_waveItemsSeen = 0;
};

// ---- the JSON reader ---------------------------------------------------------------

// The feed sends every value as a JSON string ("18", "false"); older documents and
// hand-written ones use numbers and booleans. Both are read through their text, so
// "18" and 18 read alike. null (what the feed sends for empty sections) counts as
// absent.
TFeedText TextOf(const QJsonValue &value)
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
    return {};
}

TFeedText TextAt(const QJsonObject &object, QLatin1StringView key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        return {};
    return TextOf(it.value());
}

QJsonObject ObjectAt(const QJsonObject &object, QLatin1StringView key)
{
    return object.value(key).toObject();
}

// The items of a section; a section or items that are something else have none.
QJsonArray ItemsOf(const QJsonObject &root, QLatin1StringView section)
{
    const QJsonValue items = ObjectAt(root, section).value(QLatin1StringView("items"));
    return items.isArray() ? items.toArray() : QJsonArray();
}

} // namespace

TFeedText TFeedText::View(QByteArrayView utf8, bool ascii)
{
    TFeedText text;
    text.m_bytes = utf8;
    text.m_present = true;
    text.m_isView = true;
    text.m_ascii = ascii;
    return text;
}

// Empty when absent.
QString TFeedText::ToString() const
{
    if (!m_isView)
        return m_text;
    return m_ascii ? QString::fromLatin1(m_bytes) : QString::fromUtf8(m_bytes);
}

std::optional<TFeedFields> ReadPlainFeedDocument(QByteArrayView utf8)
{
    if (!utf8.isValidUtf8())
        return std::nullopt;
    return TPlainReader(utf8).Read();
}

std::optional<TFeedFields> FeedFieldsOfJson(const QJsonDocument &document)
{
    if (!document.isObject())
        return std::nullopt;
    TFeedFields fields;
    const QJsonObject root = document.object();
    const QJsonObject realTimeData = ObjectAt(root, QLatin1StringView("realTimeData"));
    fields.SiteConfigId = TextAt(realTimeData, QLatin1StringView("siteConfigId"));
    fields.DataTime = TextAt(realTimeData, QLatin1StringView("dataTime"));
    fields.IntensityText = TextAt(realTimeData, QLatin1StringView("intensity")).ToString();

    for (const QJsonValue &item : ItemsOf(root, QLatin1StringView("hypoInfo"))) {
        const QJsonObject object = item.toObject();
        TFeedReport &report = fields.Reports.emplace_back();
        for (std::size_t i = 0; i < kReportKeys.size(); ++i) {
            report.Values[i]
                = TextAt(object, QLatin1StringView(kReportKeys[i].data(), kReportKeys[i].size()));
        }
    }
    for (const QJsonValue &item : ItemsOf(root, QLatin1StringView("psWave"))) {
        const QJsonObject object = item.toObject();
        fields.Waves.push_back({TextAt(object, QLatin1StringView("pRadius")),
            TextAt(object, QLatin1StringView("sRadius"))});
    }
    return fields;
}

} // namespace tavrio
