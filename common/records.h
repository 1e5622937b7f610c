#pragma once

#include <array>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include <QString>

#include "common/date_time.h"

namespace tavrio {

// Geographic positions: X = longitude, Y = latitude, decimal degrees (single precision).
struct TPointF {
    float X = 0.0f;
    float Y = 0.0f;
    friend bool operator==(const TPointF &, const TPointF &) = default;
};

// Pixel positions, on the 960 x 970 Japan base map unless a name says otherwise.
struct TPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TPoint &, const TPoint &) = default;
};

// A site's city or prefecture name. Every valid site record is copied into a frame once
// a second, so a name is a pointer to text kept for the rest of the run: one copy per
// distinct name, a few kilobytes even after several newer site lists. Copying a name
// copies the pointer, a site record copies as plain bytes, and a name held by a frame,
// a label or a log line can never dangle. It reads as the QString it stands for.
class TSiteName {
public:
    TSiteName() = default;
    TSiteName(const QString &name); // NOLINT(google-explicit-constructor): set from text
    const QString &Text() const { return m_text ? *m_text : EmptyText(); }
    operator const QString &() const { return Text(); } // NOLINT(google-explicit-constructor)
    bool isEmpty() const { return m_text == nullptr; }
    qsizetype size() const { return m_text ? m_text->size() : 0; }
    // One entry per distinct text, so equal names are the same pointer.
    friend bool operator==(TSiteName a, TSiteName b) { return a.m_text == b.m_text; }
    friend bool operator==(TSiteName a, const QString &b) { return a.Text() == b; }

private:
    static const QString &EmptyText();
    const QString *m_text = nullptr; // null: the empty name
};

struct TSiteRec {
    int Index = 0;
    TPointF LatLon;
    TPoint MapXY;
    TSiteName CityName;
    int AreaCode = 0;
    int AreaIndex = 0;
    TSiteName AreaName;
    int Scale = 0; // colour-scale step 0..20 (feed letters a..u)
    float Shindo = 0.0f; // Scale / 2 - 5, limited to -3..7
    float Distance = 0.0f;
};
// Frames copy whole arrays of these once a second; keep them plain bytes.
static_assert(std::is_trivially_copyable_v<TSiteRec> && std::is_trivially_destructible_v<TSiteRec>);
using PSiteRec = TSiteRec *;

struct TAreaCodeRec {
    int Index = 0;
    int AreaCode = 0;
    QString AreaName;
    TPointF LatLon;
    TPoint MapXY;
    float Shindo = 0.0f;
    QString Cities;
};

struct TEEWRec {
    bool IsCancel = false;
    bool IsFinal = false;
    bool IsTraining = false;
    bool IsAlert = false;
    int ReportNo = 0;
    QString ReportID;
    TDateTime ReportTime = 0.0;
    TDateTime OriginTime = 0.0;
    float Magnitude = 0.0f;
    int EpicenterCode = 0;
    QString EpicenterName;
    TPointF Epicenter;
    TPoint EpicenterXY;
    QString Depth;
    int DepthInt = 0;
    QString MaxShindo;
    float MaxShindoSingle = 0.0f;
    float PWaveRadius = 0.0f;
    float SWaveRadius = 0.0f;
    float PWaveRadiusInMap = 0.0f;
    float SWaveRadiusInMap = 0.0f;
    TDateTime ArrivalTime = 0.0; // 0: S wave passed; -1.0: countdown off or unknown
    bool IsNewReport = false;
    float EstShindo = 0.0f;
};
using PEEWRec = TEEWRec *;

struct TKyoshinRec {
    TDateTime DateTime = 0.0;
    // By value: a frame holds a copy of every reporting site (about a thousand each
    // second), and one block for all of them costs far less than one allocation each.
    std::vector<TSiteRec> RealShindo;
    // Points into RealShindo, not owned separately. Whoever grows or reorders
    // RealShindo must point it at the user's site again.
    TSiteRec *UserSiteRec = nullptr;
    TDateTime KyoshinDateTime = 0.0;
    std::vector<std::unique_ptr<TEEWRec>> EEWList;
};
using PKyoshinRec = TKyoshinRec *;

struct TResponseRec {
    std::unique_ptr<TKyoshinRec> KyoshinRec;
    TDateTime AccessTime = 0.0;
    TDateTime ReportTime = 0.0;
    int ResponseCode = 0;
    qint64 ResponseTime = 0;
    QString URL;
};

// One data second to fetch, travelling on the request queue.
struct TRequestRec {
    TDateTime DataTime = 0.0;
};

enum TLogType { ltError, ltInfo, ltEEW, ltNetError, ltAlert, ltDebug, ltMessage };

struct TLogRec {
    TDateTime DateTime = 0.0; // 0: the corrected time at writing is used
    TLogType LogType = ltInfo;
    QString Text;
};

struct TIDRec {
    TDateTime DateTime = 0.0;
    QString ID;
    int ReportNo = 0;
};

struct TCurrentLocation {
    bool IsSensor = false;
    TPointF PointF;
    TPoint PointXY;
    QString City;
    QString AreaName;
    int AreaCode = 0;
    QString Prefecture;
    float AmpFactor = 0.0f;
};

// Written on the UI thread, read by the monitor on the same thread.
inline TCurrentLocation CurrentLocation;

enum TReportType {
    rtNormal,
    rtEpicenterOnly,
    rtIntensityOnly,
    rtTeleseism,
    rtEpicenterChanged,
    rtOthers
};

struct TJmaRec {
    TReportType ReportType = rtNormal;
    bool IsTraining = false;
    QString Json;
    bool HasDetails = false;
    QString ID;
    QString Title;
    TDateTime OriginTime = 0.0;
    TDateTime ReportTime = 0.0;
    TPointF Epicenter;
    QString EpicenterName;
    int EpicenterCode = 0;
    QString DetailedName;
    QString Depth;
    float Magnitude = 0.0f;
    QString MaxIntesity;
    std::array<QString, 4> Comments;
    QString Intensity;
};
using PJmaRec = TJmaRec *;

struct TShindListRec {
    int ImageIndex = 0;
    int AreaCode = 0;
    TPointF LatLon;
    TPoint DispXY;
    QString Caption;
};

using TExecuteProc = std::function<void(const QString &)>;

struct TExecuteRec {
    TDateTime FExecuteDateTime = 0.0;
    TExecuteProc ExecuteProc;
    QString AMessage;
    int Index = 0;
};
using PExecuteRec = TExecuteRec *;

// Record helpers.
void InitSiteRec(TSiteRec &rec, int index);
std::unique_ptr<TSiteRec> CopySiteRec(const TSiteRec &rec);
void InitEEWRec(TEEWRec &rec, const QString &reportId);
QString EEWRecToText(const TEEWRec &rec);
void InitKyoshinRec(TKyoshinRec &rec, TDateTime dateTime);
void FreeKyoshinRecItems(TKyoshinRec &rec);
void InitResponseRec(TResponseRec &rec, std::unique_ptr<TKyoshinRec> kyoshinRec,
    TDateTime accessTime, int responseCode);
void FreeResponseRecData(TResponseRec &rec);

} // namespace tavrio
