#pragma once

#include <QString>
#include <QStringList>

namespace tavrio {

// The ini section name of the settings page applied last, or empty. Set by the
// settings editor's Apply, read and cleared by the monitor's next tick; both on the UI
// thread.
inline QString LastAppliedOptions;

// Notes one applied section for the monitor's next tick. A page that applies several
// sections at once calls this once per section; the sections collect (each once) until
// the monitor takes them. Also leaves the section in LastAppliedOptions. UI thread.
void NoteAppliedSection(const QString &section);

// Every section applied since the last call, in the order noted, each once (names
// compared without regard to case), LastAppliedOptions included; clears both. UI thread.
QStringList TakeAppliedSections();

} // namespace tavrio
