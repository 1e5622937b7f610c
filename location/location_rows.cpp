/*
 * Converts the home location between its settings and the texts of its grid. The settings become
 * an array of texts indexed by TLocationRow; edited texts go through CheckLocationRows, which
 * yields either typed values or error lines. ApplyLocationValues tests nothing itself, so it
 * should get only values that a check yielded. The limits are read from the settings items at each
 * check, so the range named in an error is the one that was tested.
 */
#include "location/location_rows.h"

#include "settings/last_applied_options.h"
#include "settings/option_value.h"
#include "settings/options.h"

namespace tavrio {

namespace {

// Decimals of each number row.
int DecimalsOf(TLocationRow row)
{
    return row == lrAmpFactor ? 2 : 4;
}

struct TRowRange {
    double Min = 0.0;
    double Max = 0.0;
};

TRowRange RangeOf(const TOptionsLocation &location, int index)
{
    const TOptionsItem &item = location.Item(index);
    return {item.Min(), item.Max()};
}

// A whole limit is written without decimals, any other with the decimals passed in: 0.5 to 10 with
// two decimals gives "0.50～10".
QString RangeText(const TRowRange &range, int decimals)
{
    return QString::number(range.Min, 'f', range.Min == static_cast<int>(range.Min) ? 0 : decimals)
        + u'～'
        + QString::number(range.Max, 'f', range.Max == static_cast<int>(range.Max) ? 0 : decimals);
}

} // namespace

// The order must follow TLocationRow, because CheckLocationRows picks the caption of an error by
// row number.
QStringList LocationRowCaptions()
{
    return {QStringLiteral("緯度"), QStringLiteral("経度"), QStringLiteral("エリア名"),
        QStringLiteral("エリアコード"), QStringLiteral("都道府県"), QStringLiteral("市区町村"),
        QStringLiteral("地盤増幅率")};
}

QString FormatLocationNumber(TLocationRow row, double value)
{
    // asprintf formats in the C locale whatever the user's locale says.
    return QString::asprintf("%.*f", DecimalsOf(row), value);
}

// The texts fill the array by position, so a change of order in TLocationRow must be made here and
// in DefaultLocationRows too.
TLocationRowTexts LocationRowsFromOptions(const TOptionsLocation &location)
{
    return {FormatLocationNumber(lrLatitude, location.Latitude()),
        FormatLocationNumber(lrLongitude, location.Longitude()), location.AreaName(),
        QString::number(location.AreaCode()), location.Prefecture(), location.City(),
        FormatLocationNumber(lrAmpFactor, location.AmpFactor())};
}

TLocationRowTexts DefaultLocationRows(const TOptionsLocation &location)
{
    return {FormatLocationNumber(lrLatitude, location.DefaultLatitude()),
        FormatLocationNumber(lrLongitude, location.DefaultLongitude()), location.DefaultAreaName(),
        QString::number(location.DefaultAreaCode()), location.DefaultPrefecture(),
        location.DefaultCity(), FormatLocationNumber(lrAmpFactor, location.DefaultAmpFactor())};
}

TLocationCheck CheckLocationRows(const TLocationRowTexts &rows, const TOptionsLocation &location)
{
    const QStringList captions = LocationRowCaptions();
    TLocationCheck check;
    TLocationValues values;
    // Writes the target only when the text parses and lies within the limits, ends included.
    // Otherwise it adds an error line and returns normally, so the later rows are still read and
    // the bad rows are reported together. A NaN fails both comparisons and ends as an error.
    auto number = [&](TLocationRow row, int item, float &target) {
        const TRowRange range = RangeOf(location, item);
        const std::optional<float> value = ParseIniSingle(rows[row]);
        if (value && *value >= range.Min && *value <= range.Max) {
            target = *value;
            return;
        }
        check.Errors << captions[row] + QStringLiteral(": 「") + rows[row] + QStringLiteral("」は")
                + RangeText(range, DecimalsOf(row)) + QStringLiteral("の数値ではありません");
    };
    number(lrLatitude, TOptionsLocation::kLatitude, values.Latitude);
    number(lrLongitude, TOptionsLocation::kLongitude, values.Longitude);
    values.AreaName = rows[lrAreaName];
    {
        const TRowRange range = RangeOf(location, TOptionsLocation::kAreaCode);
        bool ok = false;
        // toInt clears ok for an empty text, a fraction such as "12.5" or a number too large for
        // int; these take the same error branch as a code out of range.
        const int code = rows[lrAreaCode].trimmed().toInt(&ok, 10);
        if (ok && code >= range.Min && code <= range.Max)
            values.AreaCode = code;
        else
            check.Errors << captions[lrAreaCode] + QStringLiteral(": 「") + rows[lrAreaCode]
                    + QStringLiteral("」は") + RangeText(range, 0)
                    + QStringLiteral("の整数ではありません");
    }
    values.Prefecture = rows[lrPrefecture];
    values.City = rows[lrCity];
    number(lrAmpFactor, TOptionsLocation::kAmpFactor, values.AmpFactor);
    // A single bad row withholds the whole set, leaving Values empty, so a caller cannot take a
    // half-read home.
    if (check.Errors.isEmpty())
        check.Values = values;
    return check;
}

bool ApplyLocationValues(TOptions &options, const TLocationValues &values)
{
    TOptionsLocation &location = options.Location();
    location.SetLatitude(values.Latitude);
    location.SetLongitude(values.Longitude);
    location.SetAreaName(values.AreaName);
    location.SetAreaCode(values.AreaCode);
    location.SetPrefecture(values.Prefecture);
    location.SetCity(values.City);
    location.SetAmpFactor(values.AmpFactor);
    // Must follow the setters, or the old values would be written. The section is noted below even
    // when SaveIni fails, because the new values are already set in memory.
    location.WriteIni();
    const bool saved = options.SaveIni(QStringLiteral("TBasicOptionsForm.Apply"));
    NoteAppliedSection(location.SectionName());
    return saved;
}

} // namespace tavrio
