#pragma once

#include <vector>

#include <QString>

#include "common/records.h"

namespace tavrio {

// Where the two tables come from: the built-in resources, or files of a test's own.
struct TAreaCodeLocationSources {
    QString CityNameFile = QStringLiteral(":/CITYNAME");
    QString AreaCodeFile = QStringLiteral(":/AREACODE");
};

// Turns a Japanese postal address into the JMA forecast area that contains it and splits
// the matched municipality into prefecture and municipality, offline, from the
// municipality table (CITYNAME: "prefecture+municipality,area code" lines, names that
// share their beginning standing together) and the area table (AREACODE).
//
// The main window creates one when it is first shown and hands it to the basic settings
// page; it lives until shut-down. UI thread.
class TAreaCodeLocation final {
public:
    struct TCityRec {
        QString City;
        int Code = 0;
    };

    // Loads both tables. A line that does not parse ends the loading of its table with
    // the error line "TAreaCodeLocation.Create"; the lines read before it stay.
    explicit TAreaCodeLocation(TAreaCodeLocationSources sources = {});
    TAreaCodeLocation(const TAreaCodeLocation &) = delete;
    TAreaCodeLocation &operator=(const TAreaCodeLocation &) = delete;

    // The lookup. A blank address keeps the area of the previous lookup; prefecture and
    // municipality are always cleared first and then taken from the matched table line.
    void SetAddress(const QString &address);

    const QString &AreaName() const { return FAreaName; }
    int AreaCode() const { return FAreaCode; }
    const QString &PrefName() const { return FPrefName; }
    const QString &CityName() const { return FCityName; }

    // The same matching without touching the results above: the area name, and the code
    // in `areaCode` (0 when nothing matches).
    QString AddressToAreaCode(const QString &address, int &areaCode) const;

    const std::vector<TCityRec> &CityList() const { return FCityList; }
    const std::vector<TAreaCodeRec> &AreaCodeList() const { return FAreaCodeList; }

private:
    void LoadCityList(const QString &file);
    void LoadAreaCodeList(const QString &file);
    // The first table line with the longest common beginning, or null.
    const TCityRec *BestMatch(const QString &address) const;
    QString AreaNameOf(int areaCode) const;

    std::vector<TCityRec> FCityList;
    std::vector<TAreaCodeRec> FAreaCodeList;
    QString FAreaName;
    int FAreaCode = 0;
    QString FPrefName;
    QString FCityName;
};

// Prefecture and municipality of a table name: the four prefectures that do not end in
// 県 by their name, the others up to and including the first 県 (empty without one);
// the municipality is the rest, blanks trimmed.
void SplitPrefecture(const QString &name, QString &prefecture, QString &municipality);

} // namespace tavrio
