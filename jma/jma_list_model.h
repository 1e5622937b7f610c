#pragma once

#include <memory>
#include <vector>

#include <QString>

#include "common/records.h"

// The rows of the JMA report list as the list page shows them: day headers and one row
// per report, newest at the top. Plain data; lives on the UI thread.
namespace tavrio {

struct TJmaListRow {
    bool IsHeader = false;
    QString Text;
    QString Detail; // empty on headers
    int ImageIndex = -1; // shared intensity image list; -1 on headers
    std::unique_ptr<TJmaRec> Rec; // the row owns its report; null on headers
    TDateTime Day = 0.0; // headers: the day (00:00) they stand for
};

// "2024/01/01（月）".
QString JmaDayHeaderText(TDateTime date);
// "16:10 石川県能登地方".
QString JmaRowText(const TJmaRec &rec);
// rtNormal: "M7.6 37.5N 137.3E  10km"; others: "［16:12発表］震源速報".
QString JmaRowDetail(const TJmaRec &rec);
// EpiCenterInfo_64, FarEq_64, Shindo_Info_64 or the intensity image of MaxIntesity.
int JmaRowImageIndex(const TJmaRec &rec);

class TJmaListModel final {
public:
    const std::vector<TJmaListRow> &Rows() const { return m_rows; }
    qsizetype ReportCount() const;
    // The newest day with a header.
    TDateTime JMADate() const { return FJMADate; }

    // Puts one report directly under the header of its origin day, so the newest report
    // taken in is the top one of its day. Each day has one header and days run newest
    // first: a late report about an earlier day (published after midnight) joins that
    // day's rows instead of opening a second header for it above the newer day. Returns
    // false, logged as "TJmaEqInfoForm.SetListview", when the row could not be filled;
    // such a row keeps no record.
    bool SetListview(std::unique_ptr<TJmaRec> rec);
    // A fetch result (newest first) taken in from the oldest to the newest, so the
    // newest ends at the top. Returns the number of reports taken in.
    int TakeIn(std::vector<std::unique_ptr<TJmaRec>> reports);

    // The record of a row, or null for headers and rows without one.
    const TJmaRec *RecordAt(qsizetype row) const;
    TJmaRec *RecordAt(qsizetype row);

private:
    std::vector<TJmaListRow> m_rows;
    TDateTime FJMADate = 0.0;
};

} // namespace tavrio
