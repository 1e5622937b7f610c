#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArrayView>
#include <QString>

class QJsonDocument;

// The two readers of the realtime feed's documents. Both take out exactly the values the
// decoder uses, each through its text form, and leave the rules (strict numbers, the site
// list, the frame) to the decoder. The plain reader makes one pass over the bytes and
// serves the documents the feed sends every second; the JSON reader, over Qt's parser,
// serves everything else. Both are pure and run on any thread.
namespace tavrio {

// The keys of one early-warning report, an element of hypoInfo.items.
enum class TReportKey {
    ReportId,
    ReportTime,
    IsCancel,
    IsTraining,
    IsFinal,
    ReportNum,
    OriginTime,
    RegionCode,
    RegionName,
    Latitude,
    Longitude,
    Depth,
    Magnitude,
    CalcIntensity,
    Count
};

// A value as the decoder reads it: its text ("18" and 18 read alike, true reads "true"),
// absent when the key is missing or null. The plain reader's values point into the
// document's bytes, so reading a number or a time allocates nothing; the JSON reader's
// hold text.
class TFeedText {
public:
    TFeedText() = default;
    TFeedText(QString text)
        : m_text(std::move(text))
        , m_present(true)
    {
    }
    // `utf8` must outlive the value; `ascii` says that every byte is below 0x80.
    static TFeedText View(QByteArrayView utf8, bool ascii);

    explicit operator bool() const { return m_present; }
    bool IsEmpty() const { return m_isView ? m_bytes.isEmpty() : m_text.isEmpty(); }
    QString ToString() const;
    // Calls `use` with the text as a QStringView that lives for the call only (ASCII bytes
    // are widened into a buffer on the stack).
    template <typename Use> decltype(auto) Read(Use &&use) const
    {
        if (!m_isView)
            return use(QStringView(m_text));
        if (m_ascii && m_bytes.size() <= kStackChars) {
            char16_t wide[kStackChars];
            for (qsizetype i = 0; i < m_bytes.size(); ++i)
                wide[i] = static_cast<unsigned char>(m_bytes[i]);
            return use(QStringView(wide, m_bytes.size()));
        }
        const QString text = ToString();
        return use(QStringView(text));
    }

private:
    static constexpr qsizetype kStackChars = 64;

    QString m_text;
    QByteArrayView m_bytes;
    bool m_present = false;
    bool m_isView = false;
    bool m_ascii = false;
};

struct TFeedReport {
    std::array<TFeedText, static_cast<std::size_t>(TReportKey::Count)> Values;

    const TFeedText &operator[](TReportKey key) const
    {
        return Values[static_cast<std::size_t>(key)];
    }
    TFeedText &operator[](TReportKey key) { return Values[static_cast<std::size_t>(key)]; }
};

struct TFeedWave {
    TFeedText PRadius;
    TFeedText SRadius;
};

// What the decoder takes from one document.
struct TFeedFields {
    TFeedText SiteConfigId; // realTimeData.siteConfigId
    TFeedText DataTime; // realTimeData.dataTime
    // realTimeData.intensity, one letter per site: ASCII bytes pointing into the document
    // (plain reader) or text (JSON reader). At most one is non-empty; both empty when the
    // key is missing, null or empty.
    QByteArrayView IntensityAscii;
    QString IntensityText;
    // Every element of hypoInfo.items and of psWave.items, in document order; an element
    // that is not an object has no values.
    std::vector<TFeedReport> Reports;
    std::vector<TFeedWave> Waves;
};

// The feed's own shape, read in one pass: valid UTF-8 without a byte-order mark, strings
// without escapes or control characters, numbers only outside the values read and
// without an exponent, nesting of at most 64 levels, no key read twice, and the sections
// and their items either objects (arrays for the items) or null. Anything else is
// nullopt, which is no verdict on the document: the JSON reader decides. The result points
// into `utf8`, which must outlive it.
std::optional<TFeedFields> ReadPlainFeedDocument(QByteArrayView utf8);

// Any document Qt's parser took. nullopt when its root is not an object.
std::optional<TFeedFields> FeedFieldsOfJson(const QJsonDocument &document);

} // namespace tavrio
