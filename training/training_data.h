#pragma once

#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "common/records.h"
#include "common/travel_time.h"

// The recorded early warnings the training console replays, the program-wide copy of
// the travel-time table that turns elapsed seconds into wave-front distances, and the
// epicentre names.
namespace tavrio {

struct TMainListRec;

// One recorded report of an event.
struct TReportRec {
    TDateTime ReportTime = 0.0;
    int ReportNo = 0;
    TPointF Epicenter;
    TPoint EpicenterXY; // set when a run is scheduled
    float Magnitude = 0.0f;
    QString Depth; // as recorded, "40km"
    QString MaxShindo; // "01".."04", "5-", "5+", "6-", "6+", "7" or "-"
    bool IsAlert = false;
    TMainListRec *ParentRec = nullptr; // not owned
    int DepthInt = 0;
    float MaxShindoDP = 0.0f;

    // The last report of its event (its number equals the event's report count).
    bool IsFinal() const;
    int GetEpicenterCode() const;
};
using PReportRec = TReportRec *;

// One recorded event; owns its reports.
struct TMainListRec {
    TDateTime OriginTime = 0.0;
    QString ReportID; // kept, not used by the replay
    int EpicenterCode = 0;
    TPointF Epicenter;
    TPoint EpicenterXY;
    float Magnitude = 0.0f;
    QString Depth;
    bool IsAlert = false;
    int ReportCount = 0;
    std::vector<std::unique_ptr<TReportRec>> FReports;
    int DepthInt = 0;
    // The intensity of the report added last, not the largest of the event.
    float MaxShindoDP = 0.0f;

    void AddReport(std::unique_ptr<TReportRec> report);
    // nullptr outside 0 .. count - 1.
    TReportRec *GetReport(int index) const;
};
using PMainListRec = TMainListRec *;
using TEEWList = std::vector<std::unique_ptr<TMainListRec>>;

// One scheduled report of a training run.
struct TTimeTableRec {
    TDateTime OriginTime = 0.0; // the run's start
    TDateTime ReportTime = 0.0; // run start + the recorded delay after the origin
    QString ReportID;
    int ReportNo = 0;
    TReportRec *ReportRec = nullptr; // not owned: points into the event list
};

// The program-wide travel-time table; absent until LoadSojihyo, again after
// ClearSojihyo. UI thread.
inline std::unique_ptr<TSojihyoList> SojihyoList;

// What reading the recorded events gave.
struct TEEWListLoad {
    bool Loaded = false; // every line was read
    TDateTime FirstDate = 0.0;
    TDateTime LastDate = 0.0;
};

// Appends the events of the table's lines to `list`. A number that does not parse ends
// the read: the error is logged as "TTrainingForm.LoadList", the events read so far
// stay and the result is not loaded. Lines that are empty or not 9 fields are skipped.
TEEWListLoad ReadEEWList(const QStringList &lines, TEEWList &list);
// ReadEEWList over the built-in table "EEWDATA".
TEEWListLoad ReadEEWListResource(TEEWList &list);

// Creates SojihyoList from the built-in "SOJIHYODATA".
void LoadSojihyo();
void ClearSojihyo();

// The region name of a JMA epicentre code; empty for an unknown code.
QString GetEpicenterName(int code);

// "10km" -> 10; anything not an integer followed by "km" -> 0.
int DepthTextToInt(const QString &depth);

} // namespace tavrio
