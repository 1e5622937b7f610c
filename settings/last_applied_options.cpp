#include "settings/last_applied_options.h"

namespace tavrio {

namespace {

// Sections noted since the monitor last looked; UI thread only.
QStringList &NotedSections()
{
    static QStringList noted;
    return noted;
}

} // namespace

void NoteAppliedSection(const QString &section)
{
    if (section.isEmpty())
        return;
    QStringList &noted = NotedSections();
    if (!noted.contains(section, Qt::CaseInsensitive))
        noted.append(section);
    LastAppliedOptions = section;
}

QStringList TakeAppliedSections()
{
    QStringList taken;
    taken.swap(NotedSections());
    // The editor's Apply sets only LastAppliedOptions.
    if (!LastAppliedOptions.isEmpty() && !taken.contains(LastAppliedOptions, Qt::CaseInsensitive))
        taken.append(LastAppliedOptions);
    LastAppliedOptions.clear();
    return taken;
}

} // namespace tavrio
