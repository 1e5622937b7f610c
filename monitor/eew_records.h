#pragma once

#include <QImage>
#include <QString>

#include "common/records.h"

// What an early warning leaves behind besides the picture: the EEW log with one entry
// per new report, the per-second debug lines, the screenshot file and the push texts.
// UI thread; files below AppFolder, folders created when missing.
namespace tavrio {

// "<AppFolder>/EEW_Log".
QString EEWLogFolder();
// One entry: "----", the record's dump and an empty line.
QString EEWLogEntry(const TEEWRec &rec);
// Appends the entry to "<ReportID>.log" when the report has an id and a number above 0.
// Errors are logged under "TKyoshinLayer.AddToEEWLog"; the caller goes on.
void AddToEEWLog(const TEEWRec &rec);
// "IsNewReport:1,2024-01-01 16:10:30-,3,1,石川県能登地方,531-235,PWR:...,SWR:...,PWRM:...,SWRM:..."
QString EEWDebugLine(const TEEWRec &rec);
// Appends the line to "Debug_EEW_<ReportID>.log". Throws std::runtime_error when the
// file cannot be written (the monitor reports it as its own step error).
void AppendEEWDebugLine(const TEEWRec &rec);
// Saves the picture as "<AppFolder>/Pictures/EEW_<name>.png", replacing an older one. A
// null picture saves nothing and logs nothing; a folder or file that cannot be written
// is logged as "TKyoshinLayer.SaveEEWScreenshot". Returns whether a file was written.
bool SaveEEWScreenshot(const QImage &picture, const QString &name);
// The first occurrence of `placeholder`, matched in any case, replaced by `value`.
QString ReplaceFirstNoCase(const QString &text, const QString &placeholder, const QString &value);

} // namespace tavrio
