/*
 * Holds settings as an ordered list of sections, each with an ordered list of keys and values, and
 * turns them into bytes and back. Loading runs from LoadFromFile through LoadFromBytes to
 * ParseLocked; saving runs from SaveToFile through ToBytes. FindSection and ParseLocked expect
 * m_mutex to be held by their caller. The mutex is not recursive, so code that holds it must not
 * call a method that locks; TakeChangesFrom therefore holds no lock itself and chains calls that
 * each take their own.
 */
#include "settings/ini_file.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace tavrio {

namespace {

const QByteArray kBom("\xEF\xBB\xBF", 3);

bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A line that decodes with errors or carries control characters is damage (a binary
// blob, a half-written sector), not a setting.
bool DecodeLine(QByteArrayView raw, QString &line)
{
    // Stateless: a character cut off at the end of a line is an error of that line and does not
    // carry over into the next.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    line = decoder.decode(raw);
    if (decoder.hasError())
        return false;
    return std::none_of(line.cbegin(), line.cend(),
        [](QChar c) { return (c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7F; });
}

// Each break becomes one blank, so CR LF leaves two.
QString OneLine(QString value)
{
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return value;
}

} // namespace

// The caller holds m_mutex. The pointer leads into m_sections and is good only until a section is
// added or removed; null means no such section.
TIniFile::Section *TIniFile::FindSection(const QString &name)
{
    for (Section &section : m_sections) {
        if (SameName(section.name, name))
            return &section;
    }
    return nullptr;
}

const TIniFile::Section *TIniFile::FindSection(const QString &name) const
{
    for (const Section &section : m_sections) {
        if (SameName(section.name, name))
            return &section;
    }
    return nullptr;
}

TIniFile::LoadResult TIniFile::LoadFromFile(const QString &path)
{
    LoadResult result;
    QFile file(path);
    if (!file.exists()) {
        Clear();
        return result;
    }
    result.fileFound = true;
    if (!file.open(QIODevice::ReadOnly)) {
        // A missing file and one that cannot be opened both leave the ini empty; fileFound and
        // error tell them apart.
        result.error = file.errorString();
        Clear();
        return result;
    }
    const QByteArray bytes = file.readAll();
    // After a read error the bytes that did arrive are still parsed, so an error can come with
    // part of the content.
    if (file.error() != QFileDevice::NoError)
        result.error = file.errorString();
    result.damagedLines = LoadFromBytes(bytes);
    return result;
}

int TIniFile::LoadFromBytes(const QByteArray &bytes)
{
    // Held for the whole parse, so a reader on another thread sees the old content or the new, not
    // a half-filled list.
    std::lock_guard lock(m_mutex);
    return ParseLocked(bytes);
}

int TIniFile::ParseLocked(const QByteArray &bytes)
{
    m_sections.clear();
    QByteArrayView rest(bytes);
    if (rest.startsWith(kBom))
        rest = rest.sliced(kBom.size());

    int damaged = 0;
    // The section that receives the keys; null before the first header. Adding a section can move
    // the others in memory, so the pointer is set anew right after each push_back.
    Section *current = nullptr;
    while (!rest.isEmpty()) {
        // Lines are cut as bytes before decoding, so damage costs only its own line. In
        // "a=1\r\nb=2" end is 3 and next is 5, which leaves "b=2"; a last line without a line end
        // leaves nothing.
        qsizetype end = 0;
        while (end < rest.size() && rest[end] != '\n' && rest[end] != '\r')
            ++end;
        const QByteArrayView raw = rest.first(end);
        qsizetype next = end;
        if (next < rest.size()) {
            next
                += (rest[next] == '\r' && next + 1 < rest.size() && rest[next + 1] == '\n') ? 2 : 1;
        }
        rest = rest.sliced(next);

        QString line;
        if (!DecodeLine(raw, line)) {
            ++damaged;
            continue;
        }
        const QString trimmed = line.trimmed();
        // Blank lines and comments are not damage, but they are not stored either, so a later save
        // does not write them.
        if (trimmed.isEmpty() || trimmed.startsWith(u';'))
            continue;

        if (trimmed.startsWith(u'[')) {
            // A header that lost its "]" still names its section, so the keys below it
            // land where they belong.
            const qsizetype close = trimmed.indexOf(u']');
            // For "[Main]" close is 5 and mid(1, 4) gives "Main"; with no "]" the length -1 takes
            // the rest of the line.
            const QString name = trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
            if (name.isEmpty()) {
                ++damaged;
                // Keys under a nameless header count as damaged instead of falling into the
                // section above.
                current = nullptr;
                continue;
            }
            current = FindSection(name);
            if (!current) {
                m_sections.push_back(Section{name, {}});
                current = &m_sections.back();
            }
            continue;
        }

        // Cut from the untrimmed line at the first "=": " Key = a=b " gives the key "Key" and the
        // value " a=b " with its blanks.
        const qsizetype equals = line.indexOf(u'=');
        const QString key = equals < 0 ? QString() : line.left(equals).trimmed();
        if (!current || key.isEmpty()) {
            ++damaged;
            continue;
        }
        // The first of two equal keys wins, as it does for every reader of the value.
        const bool known = std::any_of(current->entries.cbegin(), current->entries.cend(),
            [&key](const Entry &entry) { return SameName(entry.key, key); });
        if (!known)
            current->entries.push_back(Entry{key, line.mid(equals + 1)});
    }
    return damaged;
}

QByteArray TIniFile::ToBytes() const
{
    std::lock_guard lock(m_mutex);
    QString text;
    for (const Section &section : m_sections) {
        text += u'[' + section.name + QStringLiteral("]\r\n");
        for (const Entry &entry : section.entries)
            text += entry.key + u'=' + entry.value + QStringLiteral("\r\n");
        text += QStringLiteral("\r\n");
    }
    return kBom + text.toUtf8();
}

QString TIniFile::SaveToFile(const QString &path) const
{
    const QByteArray bytes = ToBytes();
    const bool existed = QFileInfo::exists(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // Set before the first byte is written, so the content is not exposed in the temporary file
    // either.
    if (!existed)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size()) {
        // Copied first, because cancelWriting can replace the error text.
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}

bool TIniFile::SectionExists(const QString &section) const
{
    std::lock_guard lock(m_mutex);
    return FindSection(section) != nullptr;
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    std::lock_guard lock(m_mutex);
    const Section *found = FindSection(section);
    return found
        && std::any_of(found->entries.cbegin(), found->entries.cend(),
            [&key](const Entry &entry) { return SameName(entry.key, key); });
}

QString TIniFile::ReadString(
    const QString &section, const QString &key, const QString &fallback) const
{
    std::lock_guard lock(m_mutex);
    if (const Section *found = FindSection(section)) {
        for (const Entry &entry : found->entries) {
            if (SameName(entry.key, key))
                return entry.value;
        }
    }
    // Reached only when the section or key is absent; a key with an empty value returns that empty
    // text.
    return fallback;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    std::lock_guard lock(m_mutex);
    Section *found = FindSection(section);
    if (!found) {
        m_sections.push_back(Section{OneLine(section), {}});
        found = &m_sections.back();
    }
    for (Entry &entry : found->entries) {
        if (SameName(entry.key, key)) {
            // Only the value changes: writing "PORT" over "Port" keeps the old spelling and
            // position.
            entry.value = OneLine(value);
            return;
        }
    }
    found->entries.push_back(Entry{OneLine(key), OneLine(value)});
}

void TIniFile::DeleteKey(const QString &section, const QString &key)
{
    std::lock_guard lock(m_mutex);
    if (Section *found = FindSection(section)) {
        std::erase_if(
            found->entries, [&key](const Entry &entry) { return SameName(entry.key, key); });
    }
}

void TIniFile::EraseSection(const QString &section)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_sections, [&section](const Section &s) { return SameName(s.name, section); });
}

void TIniFile::Clear()
{
    std::lock_guard lock(m_mutex);
    m_sections.clear();
}

void TIniFile::CopyFrom(const TIniFile &other)
{
    // Locking the same mutex twice below would be undefined behaviour.
    if (&other == this)
        return;
    // Takes both locks without deadlock, even if another thread copies in the opposite direction.
    std::scoped_lock lock(m_mutex, other.m_mutex);
    m_sections = other.m_sections;
}

bool TIniFile::SameContent(const TIniFile &other) const
{
    if (&other == this)
        return true;
    std::scoped_lock lock(m_mutex, other.m_mutex);
    if (m_sections.size() != other.m_sections.size())
        return false;
    for (size_t i = 0; i < m_sections.size(); ++i) {
        const Section &a = m_sections[i];
        const Section &b = other.m_sections[i];
        // Stricter than the lookups: names that differ only in case count as different here.
        if (a.name != b.name || a.entries.size() != b.entries.size())
            return false;
        for (size_t j = 0; j < a.entries.size(); ++j) {
            if (a.entries[j].key != b.entries[j].key || a.entries[j].value != b.entries[j].value)
                return false;
        }
    }
    return true;
}

// With Port=1 in base and Port=3 here, Port=2 in ours gives 2, while an unchanged Port=1 in ours
// leaves 3. Other threads can see the steps in between.
void TIniFile::TakeChangesFrom(const TIniFile &ours, const TIniFile &base)
{
    // Read both sides first: each call below takes this ini's own lock.
    const QStringList ourSections = ours.Sections();
    for (const QString &section : ourSections) {
        for (const auto &[key, value] : ours.SectionValues(section)) {
            // ValueExists is needed because a key that base lacks and a key with an empty value
            // both read as empty text.
            if (!base.ValueExists(section, key) || base.ReadString(section, key, {}) != value)
                WriteString(section, key, value);
        }
    }
    for (const QString &section : base.Sections()) {
        const bool sectionKept = ours.SectionExists(section);
        for (const auto &entry : base.SectionValues(section)) {
            if (!sectionKept || !ours.ValueExists(section, entry.first))
                DeleteKey(section, entry.first);
        }
        // A section of ours that went empty goes; one the file filled by hand stays.
        if (!sectionKept && SectionValues(section).isEmpty())
            EraseSection(section);
    }
}

QStringList TIniFile::Sections() const
{
    std::lock_guard lock(m_mutex);
    QStringList names;
    for (const Section &section : m_sections)
        names.append(section.name);
    return names;
}

// Returns copies, so a caller can walk them after the lock is released.
QList<QPair<QString, QString>> TIniFile::SectionValues(const QString &section) const
{
    std::lock_guard lock(m_mutex);
    QList<QPair<QString, QString>> values;
    if (const Section *found = FindSection(section)) {
        for (const Entry &entry : found->entries)
            values.append({entry.key, entry.value});
    }
    return values;
}

} // namespace tavrio
