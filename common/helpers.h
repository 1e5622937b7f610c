#pragma once

#include <memory>
#include <optional>

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "common/date_time.h"

// Small tolerant conversions and text, resource and clipboard helpers used across the
// program. Conversions never throw: a bad text gives 0 (or false), as the callers expect.
namespace tavrio {

// A decimal integer with an optional sign; surrounding white space is ignored. Anything
// else, and values outside the type's range, give 0.
int StrToIntZero(QStringView text);
qint64 StrToInt64Zero(QStringView text);
// A decimal number with a point ("3.5", "-.5", "1e3"), surrounding white space ignored.
// Empty, malformed or beyond float range gives 0.
float StrToFloatZero(QStringView text);
// "true" in any mix of case; everything else (including "1") is false.
bool IsTrueText(QStringView text);

// "yyyymmddhhnnss", exactly 14 ASCII digits naming a real moment; otherwise 0.
TDateTime CompactToDateTime(QStringView text);
// "yyyy/mm/dd hh:nn:ss" (19 characters) or with a one-digit hour (18 characters). The
// separators are not checked; any other length or a non-digit field or an impossible
// date gives 0.
TDateTime SlashedToDateTime(QStringView text);

// The text wrapped in double quotes / in braces, for building JSON by hand.
QString DoubleQuoted(const QString &text);
QString Braced(const QString &text);

// With a non-empty source and delimiter: head := the part before the first delimiter
// and source := the rest after it (head := all and source := empty when the delimiter
// does not occur). When either is empty: head := empty and source is left unchanged.
void CutToken(QString &head, QString &source, QStringView delimiter);
// Number of equal leading UTF-16 units, case-sensitive.
int CommonPrefixLength(QStringView a, QStringView b);
// A new in-memory stream with the text's UTF-8 bytes (no byte-order mark), open for
// reading and writing, positioned at its start.
std::unique_ptr<QBuffer> StringToStream(const QString &text);
// Whether both values read the same when written with `digits` decimals (rounded,
// halves to even); never when `digits` is 0 or less.
bool FloatsEqual(float a, float b, int digits);

bool IsInRange(int value, int min, int max);
bool IsInRange(float value, float min, float max);
int MinInt(int a, int b);
// b when a > b, else a (so a NaN in either place gives a).
float MinSingle(float a, float b);

// Width in pixels of the text on one line in `font`. Needs a QGuiApplication.
float GetTextWidth(const QString &text, const QFont &font);
// The largest point size from 32 down in steps of 0.5 (never below 0.5) at which the
// text is no wider than `maxWidth`.
float FitFontSize(const QString &text, const QFont &font, float maxWidth);

// Loads ":/<name>" into `bitmap` (as ARGB32 premultiplied) when the resource exists, is
// not empty and decodes; otherwise `bitmap` stays as it was. True when loaded.
bool LoadBitmapFromResource(const QString &name, QImage &bitmap);
// The lines of ":/<name>" read as UTF-8 without a byte-order mark (CR LF, LF or CR end a
// line; a final line break adds no empty line). std::nullopt when the resource is
// missing or empty: callers that need it must treat that as their error.
std::optional<QStringList> LoadStringsFromResource(const QString &name);

// UI thread only. Nothing happens when there is no clipboard (no QGuiApplication).
void CopyTextToClipboard(const QString &text);
// UI thread only. Takes the picture over; a null picture or a failure is logged as
// "CommonUnit..CopyToClipboard".
void CopyToClipboard(QImage bitmap);

} // namespace tavrio
