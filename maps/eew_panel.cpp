/*
 * Works out what the earthquake warning panel shows, and the texts of the report list, as plain
 * data without drawing anything. EEWPanelStateFor takes one of three branches (cancelled report,
 * live report, no report) and then adds the site's own reading whichever branch ran. The time is
 * passed in, so the countdown depends only on the arguments and moves on only when the state is
 * computed again with a later time. The panel's report line and the list rows share the same test
 * for a usable position.
 */
#include "maps/eew_panel.h"

#include <algorithm>
#include <cmath>

#include "common/geodesy.h"
#include "common/number_format.h"

namespace tavrio {

namespace {

QString Fixed1(double value)
{
    return FormatFixed(value, 7, 1);
}

const QString kTrainingMark = QStringLiteral("［訓練］");
const QString kCancelled = QStringLiteral("取消");

// A report without a position (a cancellation, a record that lacks the keys) holds
// (0, 0), which would read as a place off Africa; such a report shows no coordinates.
// The same test places the epicentre on the map.
bool HasEpicenter(const TEEWRec &r)
{
    // Both parts must be above zero, so a record that holds only one of them counts as having no
    // position.
    return r.Epicenter.X > 0.0f && r.Epicenter.Y > 0.0f;
}

QString Coordinates(const TEEWRec &r)
{
    return Fixed1(r.Epicenter.X) + QStringLiteral("E ") + Fixed1(r.Epicenter.Y)
        + QStringLiteral("N");
}

QString ReportLineOf(const TEEWRec &r)
{
    QString line = QStringLiteral("(") + QString::number(r.ReportNo)
        + (r.IsFinal ? QStringLiteral("報終)  ") : QStringLiteral("報)  "));
    if (r.IsCancel) {
        // What was cancelled is named when the record says; its position and depth are
        // no longer news.
        line += kCancelled;
        if (!r.EpicenterName.isEmpty())
            line += QChar(0x3000) + r.EpicenterName;
        return line;
    }
    line += r.EpicenterName;
    if (HasEpicenter(r))
        line += Coordinates(r);
    return line + QChar(0x3000) + r.Depth;
}

} // namespace

quint32 MagnitudeColor(const TEEWPanelColors &colors, float magnitude)
{
    // Clamped before the cast to an unsigned index: 5.6 picks entry 6, 8.2 picks 7, and a negative
    // magnitude picks 0 instead of wrapping to a huge index.
    const int m = std::clamp(RoundToInt(magnitude), 0, 7);
    return colors.Magnitude[static_cast<size_t>(m)];
}

TEEWPanelState EEWPanelStateFor(
    const TEEWPanelColors &colors, const TSiteRec *site, const TEEWRec *report, TDateTime now)
{
    TEEWPanelState s;
    // Tested first, so the magnitude, depth or arrival time still held by a cancelled record never
    // reaches the live branch.
    if (report && report->IsCancel) {
        // A cancelled warning must not look live: the quiet title colour, nothing to
        // read in the boxes, and the word in both the title and the report line.
        const TEEWRec &r = *report;
        s.TitleText
            = QStringLiteral("緊急地震速報（取消）") + (r.IsTraining ? kTrainingMark : QString());
        s.CaptionsEnabled = true;
        s.TitleColor = colors.BackColorNormal;
        s.ReportLineColor = kEEWPanelBlack;
        s.CountdownText = QStringLiteral("-");
        s.CountdownColor = kEEWPanelGrey;
        s.EstShindoEnabledChanged = true;
        s.ReportLineChanged = true;
        s.ReportLine = ReportLineOf(r);
    } else if (report) {
        const TEEWRec &r = *report;
        s.TitleText = QStringLiteral("緊急地震速報") + (r.IsTraining ? kTrainingMark : QString());
        s.CaptionsEnabled = true;
        // Magnitude 6.0 or more takes the alert colours even when the report is not flagged as an
        // alert. The text turns white with it, so both colours must follow this one value.
        const bool alert = r.Magnitude >= 6.0f || r.IsAlert;
        s.TitleColor = alert ? colors.BackColorAlert : colors.BackColorEEW;
        s.ReportLineColor = alert ? kEEWPanelWhite : kEEWPanelBlack;

        s.MagnitudeEnabled = true;
        s.MagnitudeText = Fixed1(r.Magnitude);
        s.MagnitudeColor = MagnitudeColor(colors, r.Magnitude);

        s.MaxShindoEnabled = true;
        s.MaxShindoIcon = ShindoToIndex(ShindoStrToSingle(r.MaxShindo));

        // Comes before the arrival time is looked at: a depth of 150 shows "-" even when an
        // arrival is known, while 149 still counts down.
        if (r.DepthInt > 149) {
            // Deep events are felt far away and late; a countdown there misleads.
            s.CountdownEnabled = false;
            s.CountdownText = QStringLiteral("-");
            s.CountdownColor = kEEWPanelGrey;
        } else if (r.ArrivalTime > 0.0) {
            s.CountdownEnabled = true;
            if (now < r.ArrivalTime) {
                // Times are in days, and their difference can fall a hair short of a whole second.
                // The small addition keeps exactly 10 seconds from being cut to 9, which would
                // also change the colour.
                const qint64 seconds = static_cast<qint64>(
                    std::trunc((r.ArrivalTime - now) * kSecondsPerDay + 1e-6));
                s.CountdownText = QString::number(seconds);
                // The limits belong to the longer class: 120 takes the first colour, 119 and 10
                // the second, 9 the third. The last part of a second shows 0, until now reaches
                // the arrival time.
                s.CountdownColor = seconds >= 120 ? colors.YuyoLongerThan120
                    : seconds >= 10               ? colors.YuyoLongerThan10
                                                  : colors.YuyoShorterThan9;
            } else {
                s.CountdownText = QStringLiteral("到達");
                s.CountdownColor = colors.YuyoReached;
            }
        } else if (r.ArrivalTime == 0.0) {
            s.CountdownEnabled = true;
            s.CountdownText = QStringLiteral("到達");
            s.CountdownColor = colors.YuyoReached;
        } else {
            s.CountdownEnabled = false;
            s.CountdownText = QStringLiteral("-");
            s.CountdownColor = kEEWPanelGrey;
        }

        // An estimate of zero or less leaves these three fields as the state was constructed.
        if (r.EstShindo > 0.0f) {
            s.EstShindoEnabled = true;
            s.EstShindoEnabledChanged = true;
            s.EstShindoIcon = ShindoToIndex(r.EstShindo);
        }

        s.ReportLineChanged = true;
        s.ReportLine = ReportLineOf(r);
    } else {
        s.TitleColor = colors.BackColorNormal;
        s.TitleText = QStringLiteral("現在地のリアルタイム震度");
        s.TitleTextColor = kEEWPanelBlack;
        s.ReportLineColor = kEEWPanelBlack;
        s.EstShindoEnabled = false;
        s.EstShindoEnabledChanged = true;
    }

    // Independent of the report. A null site leaves the icon and hint untouched.
    if (site) {
        s.SiteIcon = ShindoToIndex(site->Shindo);
        s.SiteHint = site->CityName + QStringLiteral("の震度: ") + FormatFixed(site->Shindo, 2, 1);
    }
    return s;
}

QStringList EEWReportRow(const TEEWRec &r)
{
    QString place;
    if (!r.IsCancel) {
        place = HasEpicenter(r) ? Fixed1(r.Epicenter.X) + QLatin1Char(' ') + Fixed1(r.Epicenter.Y)
                + QLatin1Char(' ') + r.Depth
                                : r.Depth;
    }
    QString size = r.IsCancel
        ? kCancelled
        : QStringLiteral("M") + Fixed1(r.Magnitude) + QStringLiteral(" 最大") + r.MaxShindo;
    if (r.IsTraining)
        size += kTrainingMark;
    return {
        QString::number(r.ReportNo) + (r.IsFinal ? QStringLiteral("(終)  ") : QStringLiteral("  ")),
        FormatDateTime(u"hh:nn:ss", r.ReportTime), place, size};
}

QStringList EEWReportHeaders()
{
    return {QStringLiteral("報"), QStringLiteral("発報時"), QStringLiteral("震源"),
        QStringLiteral("規模")};
}

// One sample per column, in the order of the headers; a column added to EEWReportRow needs an
// entry in both lists.
QStringList EEWReportColumnSamples()
{
    return {QStringLiteral("13(終)"), QStringLiteral("12:34:56"),
        QStringLiteral("123.4 56.7 120km"), QStringLiteral("M3.4 最大5弱")};
}

} // namespace tavrio
