#pragma once

#include <QString>

namespace tavrio {

// The settings keep their own error file, apart from the program's logs, because they are
// loaded before the log thread exists. "VolkastError.log" in the working folder; when that
// folder is not writable (an installed program started from a system folder), AppFolder.
inline constexpr char16_t kOptionsErrorLogName[] = u"VolkastError.log";

// Appends "yyyy/mm/dd hh:nn:ss-" + place [+ ":" + message] + CR LF, stamped with the
// local clock. Any thread; failures are swallowed (there is nowhere left to report them).
// Callers never pass setting values of secret items here.
void WriteOptionsError(const QString &place, const QString &message = QString());

} // namespace tavrio
