#pragma once

#include <QString>

namespace tavrio {

// Starting the program at login through the freedesktop autostart folder
// ($XDG_CONFIG_HOME/autostart, usually ~/.config/autostart): an entry named after the
// program's desktop entry whose Exec runs `program`. Any thread; no state of its own.

// The file name of the program's desktop entry, in share/applications when installed
// and in the autostart folder.
QString DesktopEntryName();

// The autostart folder of this user.
QString AutostartFolder();

// The entry's text for `program` (an absolute path, or a bare name found on PATH, as an
// installed program is). The path is quoted by the desktop entry rules, so blanks,
// quotes, '$' or '%' in it run nothing else.
QString AutostartEntryText(const QString &program);

// Writes or removes the entry in `folder` (AutostartFolder() by default). Writing goes
// through a temporary file, so a failed write leaves the old entry; false with `error`
// on failure. Removing a missing entry succeeds.
bool SetStartAtLogin(bool on, const QString &program, QString *error = nullptr,
    const QString &folder = AutostartFolder());
// True when an entry of ours is in `folder`.
bool StartsAtLogin(const QString &folder = AutostartFolder());

} // namespace tavrio
