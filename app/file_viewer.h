#pragma once

#include <vector>

#include <QString>

#include "common/date_time.h"

namespace tavrio {

enum TFileKind { fkDirectory, fkTextFile, fkImageFile };

struct TFileListRec {
    QString FilePath;
    QString Filename;
    TDateTime DateTime = 0.0;
    bool IsFolder = false;
    TFileKind FileKind = fkDirectory;
    QString Detail; // the entry's second line
    int ImageIndex = 0; // into the 18-pixel icon list
};

// Icons of the list entries (18-pixel list).
inline constexpr int kFolderIcon = 40;
inline constexpr int kTextFileIcon = 38;
inline constexpr int kImageFileIcon = 39;

// The kind of a listed file by its extension, compared without regard to case; false
// for files the viewer does not list.
bool FileKindOf(const QString &fileName, TFileKind &kind);
// Size in kilobytes of 1000 bytes, rounded up, as "#,##0 KB".
QString FileSizeText(qint64 bytes);

// The most of a text file the viewer reads; of a larger file it shows the end.
inline constexpr qint64 kMaxShownTextBytes = 4 * 1024 * 1024;

// What the text viewer shows of a file.
struct TTextFileView {
    QString Text; // the whole file, or its last lines with the note above them
    bool Truncated = false; // only the end is shown
    qint64 FileSize = 0;
};

// Reads a text file as UTF-8. A file larger than `maxBytes` is read only in its last
// `maxBytes`, from the first whole line in them, under a note that says so and gives
// the file's size: a months-old log must not stall the window.
TTextFileView ReadTextFile(const QString &path, qint64 maxBytes = kMaxShownTextBytes);

// The file viewer's folder browsing over the program folder. The current folder is a
// path relative to the root (empty for the root itself); it never leaves the root.
// UI thread.
class TFileViewerModel final {
public:
    explicit TFileViewerModel(QString root);

    const QString &Root() const { return m_root; }
    // What the folder line shows: the relative path, empty at the root.
    const QString &RelativeFolder() const { return m_relative; }
    QString CurrentFolder() const;

    // Re-reads the current folder: sub-folders first, then text and picture files, each
    // group by name without regard to case. A missing folder leaves the list as it was.
    // Errors are logged as "TMainForm.ResetFileViewer".
    void ResetFileViewer();
    void ClearListview2();
    const std::vector<TFileListRec> &Items() const { return m_items; }

    // Into a listed sub-folder (by its entry); false for anything else.
    bool OpenFolder(const TFileListRec &entry);
    // One folder up; false (and nothing changes) at the root.
    bool FolderUp();

    // Deletes a listed file (never a folder, never outside the root) and re-reads.
    bool DeleteFile(const TFileListRec &entry);
    // The confirmation question for deleting an entry.
    static QString DeleteQuestion(const QString &fileName);

    // Text of a listed text file as the viewer shows it (ReadTextFile).
    static QString ReadText(const QString &path);

private:
    bool InsideRoot(const QString &path) const;

    QString m_root;
    QString m_relative;
    std::vector<TFileListRec> m_items;
};

} // namespace tavrio
