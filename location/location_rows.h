#pragma once

#include <array>
#include <optional>

#include <QString>
#include <QStringList>

namespace tavrio {

class TOptions;
class TOptionsLocation;

// The seven rows of the home location grid, in order: latitude, longitude, area name,
// area code, prefecture, municipality, ground amplification.
enum TLocationRow {
    lrLatitude,
    lrLongitude,
    lrAreaName,
    lrAreaCode,
    lrPrefecture,
    lrCity,
    lrAmpFactor
};
inline constexpr int kLocationRowCount = 7;
using TLocationRowTexts = std::array<QString, kLocationRowCount>;

// "緯度", "経度", "エリア名", "エリアコード", "都道府県", "市区町村", "地盤増幅率".
QStringList LocationRowCaptions();

// The rows as the grid shows them: latitude and longitude with four decimals, the
// amplification with two, the area code in decimal.
TLocationRowTexts LocationRowsFromOptions(const TOptionsLocation &location);
TLocationRowTexts DefaultLocationRows(const TOptionsLocation &location);
// A number as its row shows it ("%2.4f", "%3.4f", "%1.2f": a point, never a comma).
QString FormatLocationNumber(TLocationRow row, double value);

// The values of the seven rows, read and checked.
struct TLocationValues {
    float Latitude = 0.0f;
    float Longitude = 0.0f;
    QString AreaName;
    int AreaCode = 0;
    QString Prefecture;
    QString City;
    float AmpFactor = 0.0f;
};

struct TLocationCheck {
    std::optional<TLocationValues> Values; // every row read
    QStringList Errors; // one line per row that did not, naming its caption
};

// Reads every row before any value is taken, so the home is applied whole or not at all:
// numbers with a decimal point (blanks around them ignored) inside the ranges of their
// settings, the area code a whole number, the texts as they stand.
TLocationCheck CheckLocationRows(const TLocationRowTexts &rows, const TOptionsLocation &location);

// Stores checked values as the home: the seven settings, the UserLocation section into
// the ini file, and the section noted as applied so the monitor moves the home at its
// next tick. False when the file could not be written (logged by the settings); the
// values are in force either way.
bool ApplyLocationValues(TOptions &options, const TLocationValues &values);

} // namespace tavrio
