#pragma once

#include <mutex>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tavrio {

// The settings file held in memory: sections and keys in the order they were first
// written, names matched without regard to case, values kept verbatim. Keys that no
// setting owns (the [Endpoints] overrides, keys of older versions) survive a load and a
// save unchanged. Thread-safe: each call holds one lock, so worker threads may read
// while the UI thread writes.
class TIniFile final {
public:
    struct LoadResult {
        bool fileFound = false; // false: no file (a first start), every value defaults
        QString error; // the file exists but could not be read
        int damagedLines = 0; // lines skipped as unreadable (binary, no "=", no section)
    };

    TIniFile() = default;
    TIniFile(const TIniFile &) = delete;
    TIniFile &operator=(const TIniFile &) = delete;

    // Replaces the content with the file's. A missing file leaves the ini empty.
    LoadResult LoadFromFile(const QString &path);
    // UTF-8 with or without a byte-order mark, lines ending in CR LF, LF or CR.
    int LoadFromBytes(const QByteArray &bytes);

    // The text form: UTF-8 with a byte-order mark, "[Section]" then "Key=Value" lines,
    // CR LF line ends, an empty line after each section.
    QByteArray ToBytes() const;
    // Writes to a temporary file beside `path` and renames it over the old file, so a
    // crash or a full disk leaves the previous file whole. A new file is readable by its
    // owner only (it may hold the push server key). Returns an empty text or the error.
    QString SaveToFile(const QString &path) const;

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QString ReadString(const QString &section, const QString &key, const QString &fallback) const;
    // Line breaks in a value would break the file's line structure; they become blanks.
    void WriteString(const QString &section, const QString &key, const QString &value);
    void DeleteKey(const QString &section, const QString &key);
    void EraseSection(const QString &section);
    void Clear();

    // Becomes a copy of `other` (the state of the file as last saved, say).
    void CopyFrom(const TIniFile &other);
    // Whether both hold the same sections, keys and values in the same order.
    bool SameContent(const TIniFile &other) const;
    // Takes over what `ours` changed since `base`: every key whose value in `ours` differs
    // from base's (or that base lacks) is written here, every key base has and `ours` no
    // longer has is deleted here; everything else stays as this ini holds it. Loaded from
    // the file, this keeps what was edited in the file by hand meanwhile.
    void TakeChangesFrom(const TIniFile &ours, const TIniFile &base);

    QStringList Sections() const;
    // The section's keys and values in file order; empty when the section is absent.
    QList<QPair<QString, QString>> SectionValues(const QString &section) const;

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };

    Section *FindSection(const QString &name);
    const Section *FindSection(const QString &name) const;
    int ParseLocked(const QByteArray &bytes);

    mutable std::mutex m_mutex;
    std::vector<Section> m_sections;
};

} // namespace tavrio
