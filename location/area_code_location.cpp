#include "location/area_code_location.h"

#include <stdexcept>

#include <QFile>
#include <QStringList>

#include "common/geodesy.h"
#include "common/helpers.h"
#include "common/http_client.h"
#include "common/log.h"

namespace tavrio {

namespace {

const QString kCreate = QStringLiteral("TAreaCodeLocation.Create");

// The lines of a table as UTF-8 (a byte-order mark skipped). A missing table is an error
// of the loading, like a line that does not parse.
QStringList ReadTable(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + file.toStdString());
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return SplitLines(QString::fromUtf8(bytes));
}

int ToInt(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        throw std::runtime_error("'" + text.toStdString() + "' is not a valid integer value");
    return value;
}

float ToFloat(const QString &text)
{
    bool ok = false;
    const float value = text.toFloat(&ok);
    if (!ok)
        throw std::runtime_error(
            "'" + text.toStdString() + "' is not a valid floating point value");
    return value;
}

} // namespace

void SplitPrefecture(const QString &name, QString &prefecture, QString &municipality)
{
    for (const char16_t *special : {u"東京都", u"北海道", u"京都府", u"大阪府"}) {
        const QString word = QString::fromUtf16(special);
        if (name.startsWith(word)) {
            prefecture = word;
            municipality = name.mid(word.size()).trimmed();
            return;
        }
    }
    const qsizetype ken = name.indexOf(u'県');
    prefecture = ken < 0 ? QString() : name.left(ken + 1);
    municipality = name.mid(ken + 1).trimmed();
}

TAreaCodeLocation::TAreaCodeLocation(TAreaCodeLocationSources sources)
{
    LoadCityList(sources.CityNameFile);
    LoadAreaCodeList(sources.AreaCodeFile);
}

void TAreaCodeLocation::LoadCityList(const QString &file)
{
    try {
        for (const QString &line : ReadTable(file)) {
            const QStringList fields = line.split(u',');
            if (fields.size() != 2)
                continue;
            FCityList.push_back({fields[0], ToInt(fields[1])});
        }
    } catch (const std::exception &e) {
        AddErrorLog(kCreate, QString::fromUtf8(e.what()));
    }
}

// The area table as the monitor reads it: the line number is the area's index, so empty
// lines still count; lines of three fields or fewer are skipped.
void TAreaCodeLocation::LoadAreaCodeList(const QString &file)
{
    try {
        const QStringList lines = ReadTable(file);
        for (qsizetype lineNo = 0; lineNo < lines.size(); ++lineNo) {
            const QString &line = lines[lineNo];
            if (line.isEmpty())
                continue;
            const QStringList fields = line.split(u',');
            if (fields.size() <= 3)
                continue;
            TAreaCodeRec rec;
            rec.Index = static_cast<int>(lineNo);
            rec.AreaCode = ToInt(fields[0]);
            rec.AreaName = fields[1];
            rec.LatLon.Y = ToFloat(fields[2]);
            rec.LatLon.X = ToFloat(fields[3]);
            if (fields.size() == 6)
                rec.MapXY = TPoint{ToInt(fields[4]), ToInt(fields[5])};
            else
                rec.MapXY = LatLonToMapXY(rec.LatLon);
            FAreaCodeList.push_back(std::move(rec));
        }
    } catch (const std::exception &e) {
        AddErrorLog(kCreate, QString::fromUtf8(e.what()));
    }
}

// The table keeps names that share their beginning together, so once a line matches
// less than the best so far no later line can do better: the walk stops there. The
// address is compared as given; a leading blank therefore matches nothing.
const TAreaCodeLocation::TCityRec *TAreaCodeLocation::BestMatch(const QString &address) const
{
    if (address.trimmed().isEmpty())
        return nullptr;
    const TCityRec *best = nullptr;
    int bestLength = 0;
    for (const TCityRec &rec : FCityList) {
        const int length = CommonPrefixLength(rec.City, address);
        if (length > bestLength) {
            bestLength = length;
            best = &rec;
        } else if (length < bestLength) {
            break;
        }
    }
    return best;
}

QString TAreaCodeLocation::AreaNameOf(int areaCode) const
{
    if (areaCode <= 0)
        return {};
    for (const TAreaCodeRec &rec : FAreaCodeList)
        if (rec.AreaCode == areaCode)
            return rec.AreaName;
    return {};
}

QString TAreaCodeLocation::AddressToAreaCode(const QString &address, int &areaCode) const
{
    const TCityRec *best = BestMatch(address);
    areaCode = best ? best->Code : 0;
    return AreaNameOf(areaCode);
}

void TAreaCodeLocation::SetAddress(const QString &address)
{
    try {
        const TCityRec *best = BestMatch(address);
        if (!address.trimmed().isEmpty()) {
            FAreaCode = best ? best->Code : 0;
            FAreaName = AreaNameOf(FAreaCode);
        }
        FPrefName.clear();
        FCityName.clear();
        if (best)
            SplitPrefecture(best->City, FPrefName, FCityName);
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TAreaCodeLocation.setAddress"), QString::fromUtf8(e.what()));
    }
}

} // namespace tavrio
