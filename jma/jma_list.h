#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include "common/records.h"

// Reading JMA's earthquake list (list.json): one entry per published report, newest
// first. Pure functions except GetEqList, which fetches; any thread.
namespace tavrio {

// Report type of a list title; letter case ignored, unknown titles give rtOthers.
TReportType ReportTypeOfTitle(const QString &title);
// The list calls the epicentre bulletin "震源に関する情報"; this program shows it under
// the name it has in the title table.
QString NormaliseJmaTitle(const QString &title);
// Prefecture name for a JIS X 0401 code 1..47; empty outside that range.
QString PrefectureName(int code);

struct TCodPoint {
    TPointF Epicenter; // X longitude, Y latitude
    QString Depth;
};
// An ISO 6709 point as JMA writes it: "+35.7+140.6-10000/" (height in metres),
// degrees and minutes "+3729.7+13716.2-16000/" (any value above 180), or no height
// for teleseisms "-20.7+169.2/". Unreadable parts give 0; no height gives "-". A position no
// float holds leaves the epicentre at (0, 0), a height no int holds leaves the depth empty;
// either adds a line to `problems`.
TCodPoint ParseCod(const QString &cod, QStringList *problems = nullptr);
// "+3540.5" -> 35 + 40.5 / 60; the sign applies to the whole value.
double DegMinToDegrees(const QString &text);

// A record filled from one list entry (the fields the list knows; details come later). A
// number that does not fit its field (mag 1e300, an acd beyond int) leaves the field empty
// and adds a line naming it to `problems`.
std::unique_ptr<TJmaRec> JmaRecFromListEntry(
    const QJsonObject &entry, QStringList *problems = nullptr);

// The list cut-off: today's 00:00 minus 3 days ("3日分", choice 0), 7 days (1, the
// default), 31 days (2); any other choice gives 3 days.
TDateTime JmaListCutoffFor(int getCount, TDateTime now);

struct TJmaScanResult {
    bool Ok = false; // false: the fetch failed and nothing may be taken from it
    std::vector<std::unique_ptr<TJmaRec>> Reports; // newest first
    QString NewestJson; // `json` of the first report
    QString Error;
    // Elements skipped (not an object) and fields left empty (out of range), one line each.
    QStringList Warnings;
};

// Walks a list body from its newest entry and stops at the first report already taken in
// (its `json` is in `seen`), at an entry without `json`, at the first entry older than
// `cutoff`, or when `closing` (or AppClosing) is set. Stopping at any report seen before,
// not just the newest, keeps a withdrawn newest report from bringing the rest in again.
// An element that is not an object is skipped with a warning and the walk goes on. A body
// that is not a JSON array fails the scan.
TJmaScanResult ScanEqList(const QByteArray &body, const QSet<QString> &seen, TDateTime cutoff,
    const std::atomic<bool> *closing = nullptr);
// The same with a single stop mark (none when empty).
TJmaScanResult ScanEqList(const QByteArray &body, const QString &lastJson, TDateTime cutoff,
    const std::atomic<bool> *closing = nullptr);

// Fetches "<base>list.json" and scans it. Runs on a worker thread; a failure is logged
// as "TJmaEqInfoForm.GetEqList" (an empty answer is no failure, just no result), and so are
// the scan's warnings, in one line. The request ends early when `abort` is set.
TJmaScanResult GetEqList(const QString &baseUrl, const QSet<QString> &seen, TDateTime cutoff,
    const std::atomic<bool> *abort = nullptr);

// GETs a URL for the JMA pages: the body of a 200 answer without a UTF-8 byte-order mark,
// or empty. Never throws, never logs.
QByteArray JmaHttpGet(const QString &url, const std::atomic<bool> *abort);
// base + name, with exactly one slash between them.
QString JoinUrl(const QString &base, const QString &name);

} // namespace tavrio
