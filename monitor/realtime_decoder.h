#pragma once

#include <atomic>
#include <memory>

#include <QByteArray>
#include <QString>

#include "common/records.h"

// The only place that knows the layout of the realtime feed's documents. Runs on the
// fetch threads, several at once; it reads the site tables, which nobody writes while
// fetch threads run, and takes no lock.
namespace tavrio {

class TSiteTables;

// The feed writes a site's realtime intensity as one letter: 'a' is scale 0, each
// letter half an intensity unit more, up to 'x', scale 23 (6.5, class 7). Letters past
// 'x' and anything else mean the site has no value this second.
inline constexpr int kMaxScale = 23;

// The realtime intensity of a scale value: scale / 2 - 5, never below -3.0 (the
// letters 'a' to 'e' all read -3.0).
float ScaleToShindo(int scale);

// Set by a fetch thread when the feed's site list is newer than the loaded one; never
// cleared during a run. The monitor reads it on its timer. The thread that sets it
// writes the one information line.
inline std::atomic<bool> NewSiteConfigFound{false};
// Set by the monitor once it has sent the user to the site list builder.
inline std::atomic<bool> NewSiteConfigHandled{false};

// The tables the one-argument decoder reads. The monitor publishes its tables before it
// starts the fetch threads and withdraws them only after joining them. Without tables
// every document is refused.
inline std::atomic<const TSiteTables *> ActiveSiteTables{nullptr};

// How a document is read. Auto: the feed's plain shape in one pass over the bytes, any
// other document through Qt's JSON parser. JsonParser: every document through the
// parser, the reference the one-pass reader is held to (both give the same frame).
enum class TFeedReading { Auto, JsonParser };

// One document of the feed, the response body as received (UTF-8), to one frame, or
// nullptr when the document is refused (not JSON, not an object, a strict field that
// does not parse, a letter without a site). Under a newer site list than the loaded one
// the frame has no sites but its time, warnings and fronts. Never throws, whatever
// the input. The fetch threads hand their bodies straight in.
std::unique_ptr<TKyoshinRec> DecodeRealTimeData(
    const QByteArray &utf8, const TSiteTables &tables, TFeedReading reading = TFeedReading::Auto);
// The same from text already in UTF-16, as tests and tools build their documents; the
// one-argument form decodes against ActiveSiteTables.
std::unique_ptr<TKyoshinRec> DecodeRealTimeData(const QString &text, const TSiteTables &tables);
std::unique_ptr<TKyoshinRec> DecodeRealTimeData(const QString &text);

} // namespace tavrio
