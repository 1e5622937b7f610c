/*
 * Parses the comma-separated table of recorded warnings into a list of events that own their
 * reports, and manages the global travel-time table and the lookup of epicentre names. ReadEEWList
 * walks the lines once and attaches a report line to the event line read before it, so the order
 * of the lines carries the structure. A malformed number throws in the parse helpers; the reader
 * catches it, logs it and answers not loaded. The travel-time table has its own load and clear
 * calls and shares no state with the event list.
 */
#include "training/training_data.h"

#include <exception>
#include <optional>
#include <stdexcept>

#include <QFile>

#include "common/geodesy.h"
#include "common/helpers.h"
#include "common/log.h"
#include "training/epicenter_table.h"

namespace tavrio {

namespace {

// The leading spaces are part of the marker. It is matched as a prefix of the first field, so text
// may follow it; other nine-field lines are read as events.
const QString kReportMarker = QStringLiteral("  >>>>");

// Throws instead of returning a default, because a silent 0 would pass for a recorded value.
// `what` names the field in the logged message.
int ParseInt(const QString &text, const char *what)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        throw std::runtime_error(
            std::string("'") + text.toStdString() + "' is not an integer (" + what + ")");
    return value;
}

float ParseFloat(const QString &text, const char *what)
{
    bool ok = false;
    const float value = text.toFloat(&ok);
    if (!ok)
        throw std::runtime_error(
            std::string("'") + text.toStdString() + "' is not a number (" + what + ")");
    return value;
}

} // namespace

bool TReportRec::IsFinal() const
{
    // ReportCount is the number stated on the event line, not the size of FReports: with 46 there,
    // report 46 is final even if fewer were read.
    return ParentRec && ReportNo == ParentRec->ReportCount;
}

int TReportRec::GetEpicenterCode() const
{
    return ParentRec ? ParentRec->EpicenterCode : 0;
}

// Takes ownership and ignores null. MaxShindo must be filled in beforehand, since the numeric
// intensity is derived from it here; ParentRec is left to the caller.
void TMainListRec::AddReport(std::unique_ptr<TReportRec> report)
{
    if (!report)
        return;
    report->MaxShindoDP = ShindoStrToSingle(report->MaxShindo);
    MaxShindoDP = report->MaxShindoDP;
    FReports.push_back(std::move(report));
}

TReportRec *TMainListRec::GetReport(int index) const
{
    if (index < 0 || index >= static_cast<int>(FReports.size()))
        return nullptr;
    return FReports[index].get();
}

int DepthTextToInt(const QString &depth)
{
    if (!depth.endsWith(QStringLiteral("km")))
        return 0;
    bool ok = false;
    // "10.5km" leaves "10.5", which is not an integer and gives 0, the same result as a real
    // "0km".
    const int value = depth.chopped(2).toInt(&ok);
    return ok ? value : 0;
}

TEEWListLoad ReadEEWList(const QStringList &lines, TEEWList &list)
{
    TEEWListLoad result;
    TMainListRec *current = nullptr;
    bool first = true;
    try {
        for (const QString &line : lines) {
            if (line.isEmpty())
                continue;
            const QStringList f = line.split(u',');
            // Empty fields count too, because split keeps them; both kinds of line have nine.
            if (f.size() != 9)
                continue;
            if (f[0].startsWith(kReportMarker)) {
                // A report needs the event line above it; one without is meaningless.
                if (!current)
                    continue;
                auto report = std::make_unique<TReportRec>();
                report->ParentRec = current;
                report->ReportTime = SlashedToDateTime(f[1]);
                report->ReportNo = ParseInt(f[2], "report number");
                report->Epicenter.X = ParseFloat(f[3], "longitude");
                report->Epicenter.Y = ParseFloat(f[4], "latitude");
                report->Magnitude = ParseFloat(f[5], "magnitude");
                report->Depth = f[6];
                report->MaxShindo = f[7];
                report->IsAlert = f[8] == QStringLiteral("1");
                report->DepthInt = DepthTextToInt(report->Depth);
                current->AddReport(std::move(report));
            } else {
                auto event = std::make_unique<TMainListRec>();
                event->OriginTime = SlashedToDateTime(f[0]);
                event->ReportID = f[1];
                event->EpicenterCode = ParseInt(f[2], "epicentre code");
                event->Epicenter.X = ParseFloat(f[3], "longitude");
                event->Epicenter.Y = ParseFloat(f[4], "latitude");
                event->Magnitude = ParseFloat(f[5], "magnitude");
                event->Depth = f[6];
                event->IsAlert = f[7] == QStringLiteral("1");
                event->ReportCount = ParseInt(f[8], "report count");
                event->DepthInt = DepthTextToInt(event->Depth);
                // The raw pointer outlives the move below: the list takes over the unique_ptr, and
                // the event itself stays at its address when the vector grows. Reports rely on
                // this for ParentRec.
                current = event.get();
                if (first) {
                    result.FirstDate = event->OriginTime;
                    first = false;
                }
                list.push_back(std::move(event));
            }
        }
        // Both dates follow line order, not the calendar: they are the origin times of the first
        // and last event lines read.
        if (current)
            result.LastDate = current->OriginTime;
        result.Loaded = true;
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TTrainingForm.LoadList"), QString::fromUtf8(e.what()));
        result = TEEWListLoad{};
    }
    return result;
}

TEEWListLoad ReadEEWListResource(TEEWList &list)
{
    const std::optional<QStringList> lines = LoadStringsFromResource(QStringLiteral("EEWDATA"));
    if (!lines) {
        AddErrorLog(QStringLiteral("TTrainingForm.LoadList"), QStringLiteral("EEWDATA is missing"));
        return {};
    }
    return ReadEEWList(*lines, list);
}

void LoadSojihyo()
{
    try {
        QFile file(QStringLiteral(":/SOJIHYODATA"));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("SOJIHYODATA is missing");
        // The table is parsed completely before the assignment, so a failure leaves an earlier
        // SojihyoList in place.
        SojihyoList = std::make_unique<TSojihyoList>(ReadSojihyo(file.readAll()));
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TTrainingForm.LoadSojihyo"), QString::fromUtf8(e.what()));
    }
}

void ClearSojihyo()
{
    SojihyoList.reset();
}

QString GetEpicenterName(int code)
{
    for (const TEpicenter &e : EpicenterTable)
        if (e.Code == code)
            return QString::fromUtf8(e.name);
    return {};
}

} // namespace tavrio
