/*
 * Turns report records into list rows and keeps them grouped under day headers, newest day first.
 * TakeIn walks a batch backwards through SetListview, which finds or creates the day's header and
 * inserts the report right below it. Each record's ownership passes into its row; RecordAt lends
 * it out by row index, and such an index holds only until the next insertion.
 */
#include "jma/jma_list_model.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <exception>

#include "common/geodesy.h"
#include "common/log.h"
#include "common/number_format.h"

namespace tavrio {

namespace {

// Indexes of the shared 64-pixel intensity image list.
constexpr int kEpiCenterInfoImage = 12;
constexpr int kFarEqImage = 13;
constexpr int kShindoInfoImage = 14;

QString OneDecimal(double value)
{
    return FormatFixed(value, 7, 1);
}

} // namespace

QString JmaDayHeaderText(TDateTime date)
{
    // DayOfWeek counts from Sunday.
    static const std::array<QString, 7> kWeekdays{QStringLiteral("日"), QStringLiteral("月"),
        QStringLiteral("火"), QStringLiteral("水"), QStringLiteral("木"), QStringLiteral("金"),
        QStringLiteral("土")};
    const int day = DayOfWeek(date);
    // A value outside 1 to 7 leaves the brackets empty instead of reading past the table; 2 takes
    // entry 1, 月.
    const QString weekday
        = day >= 1 && day <= 7 ? kWeekdays[static_cast<size_t>(day - 1)] : QString();
    return FormatDateTime(u"yyyy/mm/dd", date) + QStringLiteral("（") + weekday
        + QStringLiteral("）");
}

QString JmaRowText(const TJmaRec &rec)
{
    return FormatDateTime(u"hh:nn", rec.OriginTime) + u' ' + rec.EpicenterName;
}

QString JmaRowDetail(const TJmaRec &rec)
{
    if (rec.ReportType == rtNormal)
        return u'M' + OneDecimal(rec.Magnitude) + u' ' + OneDecimal(rec.Epicenter.Y)
            + QStringLiteral("N ") + OneDecimal(rec.Epicenter.X) + QStringLiteral("E  ")
            + rec.Depth;
    return FormatDateTime(u"［hh:nn発表］", rec.ReportTime) + rec.Title;
}

int JmaRowImageIndex(const TJmaRec &rec)
{
    switch (rec.ReportType) {
    case rtEpicenterOnly:
        return kEpiCenterInfoImage;
    case rtTeleseism:
        return kFarEqImage;
    case rtEpicenterChanged:
    case rtOthers:
        return kShindoInfoImage;
    // These two leave the switch and get the picture of their maximum intensity, converted from
    // text to a value and then to an index.
    case rtNormal:
    case rtIntensityOnly:
        break;
    }
    return ShindoToIndex(ShindoStrToSingle(rec.MaxIntesity));
}

qsizetype TJmaListModel::ReportCount() const
{
    qsizetype count = 0;
    for (const TJmaListRow &row : m_rows)
        count += row.IsHeader ? 0 : 1;
    return count;
}

bool TJmaListModel::SetListview(std::unique_ptr<TJmaRec> rec)
{
    if (!rec)
        return false;
    // The whole part of a TDateTime is the day and the fraction the time, so 45292.67 becomes
    // 45292.0, which compares equal to the Day of its header.
    const TDateTime day = std::floor(rec->OriginTime);
    // The header of the report's day, or the place of a new one: before the first header of
    // an earlier day, or at the end.
    size_t header = m_rows.size();
    bool found = false;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (!m_rows[i].IsHeader)
            continue;
        // The first header that is not later than the report's day decides. With headers for days
        // 12 and 10, a report of day 11 stops at 10 without a match, and its new header goes in
        // between.
        if (m_rows[i].Day <= day) {
            header = i;
            found = m_rows[i].Day == day;
            break;
        }
    }
    if (!found) {
        TJmaListRow row;
        row.IsHeader = true;
        row.Day = day;
        row.Text = JmaDayHeaderText(day);
        m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(header), std::move(row));
        // Index 0 means the new header is the newest day; this also covers the first report in an
        // empty list.
        if (header == 0)
            FJMADate = day;
    }
    const auto at
        = m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(header + 1), TJmaListRow{});
    try {
        at->Text = JmaRowText(*rec);
        at->Detail = JmaRowDetail(*rec);
        at->ImageIndex = JmaRowImageIndex(*rec);
        // Moved in last, so a row whose texts could not be built holds no record and RecordAt
        // returns null for it.
        at->Rec = std::move(rec);
        return true;
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TJmaEqInfoForm.SetListview"), QString::fromUtf8(e.what()));
        return false;
    }
}

int TJmaListModel::TakeIn(std::vector<std::unique_ptr<TJmaRec>> reports)
{
    int count = 0;
    for (auto it = reports.rbegin(); it != reports.rend(); ++it)
        count += SetListview(std::move(*it)) ? 1 : 0;
    return count;
}

const TJmaRec *TJmaListModel::RecordAt(qsizetype row) const
{
    if (row < 0 || row >= static_cast<qsizetype>(m_rows.size()))
        return nullptr;
    return m_rows[static_cast<size_t>(row)].Rec.get();
}

TJmaRec *TJmaListModel::RecordAt(qsizetype row)
{
    if (row < 0 || row >= static_cast<qsizetype>(m_rows.size()))
        return nullptr;
    return m_rows[static_cast<size_t>(row)].Rec.get();
}

} // namespace tavrio
