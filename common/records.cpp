/*
 * Fills, copies, clears and prints the plain records that carry sites, earthquake reports and
 * frames through the program. Site names are interned in one process-wide table behind a mutex, so
 * a name is just a pointer and a site record can be copied as plain bytes. The init functions put
 * a record into a known starting state, and the free functions drop a frame's contents while
 * leaving the outer record usable.
 */
#include "common/records.h"

#include <exception>
#include <mutex>

#include <QHash>

#include "common/number_format.h"

namespace tavrio {

TSiteName::TSiteName(const QString &name)
{
    // Null is the only form of the empty name: isEmpty and the pointer comparison of two names
    // both rely on no entry being made for empty text.
    if (name.isEmpty())
        return;
    static std::mutex lock;
    static auto *names = new QHash<QString, const QString *>; // never freed, by design
    const std::lock_guard<std::mutex> guard(lock);
    // A reference to the table's slot: a new name gets a null slot, which the assignment below
    // fills. It must be used before any further insertion, which could move the slot.
    const QString *&text = (*names)[name];
    if (!text)
        text = new QString(name.constData(), name.size()); // own, unshared buffer
    m_text = text;
}

const QString &TSiteName::EmptyText()
{
    static const QString empty;
    return empty;
}

void InitSiteRec(TSiteRec &rec, int index)
{
    rec = TSiteRec{};
    rec.Index = index;
}

std::unique_ptr<TSiteRec> CopySiteRec(const TSiteRec &rec)
{
    return std::make_unique<TSiteRec>(rec);
}

void InitEEWRec(TEEWRec &rec, const QString &reportId)
{
    rec = TEEWRec{};
    rec.ReportID = reportId;
}

QString EEWRecToText(const TEEWRec &rec)
{
    QString text;
    try {
        const QString crlf = QStringLiteral("\r\n");
        auto line = [&](const char *name, const QString &value) {
            text += QLatin1String(name) + value + crlf;
        };
        auto flag = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
        auto radius = [&](const char *name, float v) {
            // Zero, negative and NaN radii print as a dash: 12.5 gives "PWaveRadius=12.500", 0
            // gives "PWaveRadius= -".
            if (v > 0)
                line(name, FormatFixed(v, 7, 3));
            else
                text += QLatin1String(name) + QStringLiteral(" -") + crlf;
        };
        line("IsCancel=", flag(rec.IsCancel));
        line("IsFinal=", flag(rec.IsFinal));
        line("IsTraining=", flag(rec.IsTraining));
        line("IsAlert=", flag(rec.IsAlert));
        line("ReportNo=", QString::number(rec.ReportNo));
        line("ReportID=", rec.ReportID);
        line("ReportTime=", FormatDateTime(u"yyyy-mm-dd hh:nn:ss", rec.ReportTime));
        line("OriginTime=", FormatDateTime(u"yyyy-mm-dd hh:nn:ss", rec.OriginTime));
        line("Magunitude=", FormatFixed(rec.Magnitude, 2, 1));
        line("EpicenterCoder=", QString::number(rec.EpicenterCode));
        line("EpicenterName=", rec.EpicenterName);
        line("Epicenter=",
            FormatFixed(rec.Epicenter.X, 4, 1) + u',' + FormatFixed(rec.Epicenter.Y, 3, 1));
        line("EpicenterXY=",
            QString::number(rec.EpicenterXY.X) + u',' + QString::number(rec.EpicenterXY.Y));
        line("Depth=", rec.Depth);
        line("DepthInt=", QString::number(rec.DepthInt));
        line("MaxShindo=", rec.MaxShindo);
        radius("PWaveRadius=", rec.PWaveRadius);
        radius("SWaveRadius=", rec.SWaveRadius);
        radius("PWaveRadiusInMap=", rec.PWaveRadiusInMap);
        radius("SWaveRadiusInMap=", rec.SWaveRadiusInMap);
        line("EstShindo=", FormatFixed(rec.EstShindo, 1, 1));
    } catch (const std::exception &) {
        // the text built so far is the answer
    }
    return text;
}

void InitKyoshinRec(TKyoshinRec &rec, TDateTime dateTime)
{
    rec.DateTime = dateTime;
    rec.RealShindo.clear();
    rec.EEWList.clear();
    // It pointed into RealShindo, whose elements have just been destroyed.
    rec.UserSiteRec = nullptr;
    rec.KyoshinDateTime = 0.0;
}

void FreeKyoshinRecItems(TKyoshinRec &rec)
{
    rec.UserSiteRec = nullptr;
    rec.RealShindo.clear();
    // clear alone keeps the capacity; this asks the vector to give the block back.
    rec.RealShindo.shrink_to_fit();
    rec.EEWList.clear();
    rec.EEWList.shrink_to_fit();
}

void InitResponseRec(TResponseRec &rec, std::unique_ptr<TKyoshinRec> kyoshinRec,
    TDateTime accessTime, int responseCode)
{
    // Takes ownership; a frame the record still held is destroyed here.
    rec.KyoshinRec = std::move(kyoshinRec);
    rec.AccessTime = accessTime;
    rec.ResponseCode = responseCode;
    rec.ReportTime = 0.0;
    rec.URL.clear();
}

void FreeResponseRecData(TResponseRec &rec)
{
    // A response without a frame is fine. The time, code and URL stay readable afterwards.
    if (rec.KyoshinRec)
        FreeKyoshinRecItems(*rec.KyoshinRec);
    rec.KyoshinRec.reset();
}

} // namespace tavrio
