#pragma once

#include <map>
#include <optional>

#include <QString>

namespace tavrio {

// Municipality codes (the five-digit JIS codes GSI's reverse geocoder answers with) and
// the names they stand for, from the built-in table CITYCODE ("code,prefecture,
// municipality" lines, the municipality written as in an address: 高座郡寒川町,
// 札幌市中央区). UI thread.
class TCityCodeTable final {
public:
    struct TNames {
        QString Prefecture;
        QString Municipality;
    };

    // A table that cannot be read, or a line that does not parse, is logged as
    // "TCityCodeTable.Load"; the lines read before it stay.
    explicit TCityCodeTable(const QString &file = QStringLiteral(":/CITYCODE"));

    // The names of a five-digit code; none for any other text.
    std::optional<TNames> Find(const QString &code) const;
    int Count() const { return static_cast<int>(m_names.size()); }

private:
    std::map<QString, TNames> m_names;
};

// The address text for the address box from the map page's answer to "codeLatLng()":
// - "<five-digit municipality code> <rest>" (GSI's reverse geocoder): the code's
//   prefecture and municipality followed by the rest (the town), e.g.
//   "13104 西新宿二丁目" gives "東京都新宿区西新宿二丁目";
// - any other answer is read as a formatted address whose first blank-separated word (a
//   postal code) is dropped along with every "日本、": "日本、〒160-0023 東京都新宿区西新宿"
//   gives "東京都新宿区西新宿", and an answer without a blank gives an empty text.
// A code the table does not know is dropped like a postal code.
QString AddressFromGeocoderReply(const QString &reply, const TCityCodeTable *codes);

} // namespace tavrio
