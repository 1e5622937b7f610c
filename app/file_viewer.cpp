/*
 * Lists one folder below a fixed root, moves between its sub-folders, deletes files and reads text
 * for display. The model keeps the root, the path relative to it and the entries of the last
 * reading; moving and deleting end in ResetFileViewer(), which rebuilds those entries from disk.
 * InsideRoot() is the common check that entering, listing folders and deleting go through.
 * ReadTextFile() stands apart from that state and works on a path alone.
 */
#include "app/file_viewer.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/log.h"
#include "common/number_format.h"

namespace tavrio {

namespace {

// Minutes are "nn" here, because "mm" is the month.
constexpr const char16_t *kDetailPattern = u"yyyy-mm-dd hh:nn:ss";

// In Japan time like every time the program shows, whatever the computer's zone.
TDateTime LastWrite(const QFileInfo &info)
{
    // Taken to UTC first, so the fixed offset starts from the same zone everywhere: 15:30 UTC
    // becomes 00:30 on the next day in Japan.
    return FromQDateTime(info.lastModified().toUTC()) + kJstFromUtc;
}

} // namespace

bool FileKindOf(const QString &fileName, TFileKind &kind)
{
    // Only the part after the last dot counts: "a.log" is text, "a.log.gz" is not listed. When the
    // result is false, `kind` is left as it was.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == u"txt" || suffix == u"log" || suffix == u"csv") {
        kind = fkTextFile;
        return true;
    }
    if (suffix == u"png" || suffix == u"jpg") {
        kind = fkImageFile;
        return true;
    }
    return false;
}

QString FileSizeText(qint64 bytes)
{
    // Adding 999 before the division rounds up: 1 byte and 1000 bytes both give 1, 1001 bytes give
    // 2.
    const qint64 kb = bytes <= 0 ? 0 : (bytes + 999) / 1000;
    return FormatThousands(kb) + QStringLiteral(" KB");
}

TFileViewerModel::TFileViewerModel(QString root)
    : m_root(QDir::cleanPath(std::move(root)))
{
}

QString TFileViewerModel::CurrentFolder() const
{
    return m_relative.isEmpty() ? m_root : m_root + QLatin1Char('/') + m_relative;
}

// Compares canonical paths, in which links and ".." are resolved, so a link is judged by its
// target. A path that does not exist has no canonical form and counts as outside.
bool TFileViewerModel::InsideRoot(const QString &path) const
{
    const QString canonicalRoot = QFileInfo(m_root).canonicalFilePath();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonicalRoot.isEmpty() || canonical.isEmpty())
        return false;
    // The added slash keeps a sibling out: with the root "/opt/app", "/opt/app2/x" does not match.
    return canonical == canonicalRoot || canonical.startsWith(canonicalRoot + QLatin1Char('/'));
}

void TFileViewerModel::ClearListview2()
{
    try {
        m_items.clear();
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TMainForm.ClearListview2"), QString::fromUtf8(e.what()));
    }
}

void TFileViewerModel::ResetFileViewer()
{
    try {
        const QString folder = CurrentFolder();
        // Checked before the list is cleared, so a vanished folder keeps the old entries.
        if (!QFileInfo(folder).isDir())
            return;
        ClearListview2();
        QDir dir(folder);
        // Folders and files are collected apart, so each group can be sorted by itself and the
        // folders put in front.
        std::vector<TFileListRec> folders;
        std::vector<TFileListRec> files;
        const auto infos = dir.entryInfoList(
            QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort);
        for (const QFileInfo &info : infos) {
            TFileListRec rec;
            rec.FilePath = info.absoluteFilePath();
            rec.Filename = info.fileName();
            rec.DateTime = LastWrite(info);
            if (info.isDir()) {
                // A link to a folder elsewhere would lead out of the program folder.
                if (!InsideRoot(rec.FilePath))
                    continue;
                rec.IsFolder = true;
                rec.FileKind = fkDirectory;
                rec.ImageIndex = kFolderIcon;
                rec.Detail = FormatDateTime(kDetailPattern, rec.DateTime);
                folders.push_back(std::move(rec));
                continue;
            }
            if (!FileKindOf(rec.Filename, rec.FileKind))
                continue;
            rec.ImageIndex = rec.FileKind == fkTextFile ? kTextFileIcon : kImageFileIcon;
            rec.Detail = FormatDateTime(kDetailPattern, rec.DateTime) + QStringLiteral("   ")
                + FileSizeText(info.size());
            files.push_back(std::move(rec));
        }
        const auto byName = [](const TFileListRec &a, const TFileListRec &b) {
            return a.Filename.compare(b.Filename, Qt::CaseInsensitive) < 0;
        };
        std::sort(folders.begin(), folders.end(), byName);
        std::sort(files.begin(), files.end(), byName);
        m_items = std::move(folders);
        for (auto &rec : files)
            m_items.push_back(std::move(rec));
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TMainForm.ResetFileViewer"), QString::fromUtf8(e.what()));
    }
}

bool TFileViewerModel::OpenFolder(const TFileListRec &entry)
{
    // An entry must be a single path step; a slash or a dot name could move by more than one
    // level.
    if (!entry.IsFolder || entry.Filename.isEmpty() || entry.Filename.contains(QLatin1Char('/'))
        || entry.Filename == u"." || entry.Filename == u"..")
        return false;
    const QString next
        = m_relative.isEmpty() ? entry.Filename : m_relative + QLatin1Char('/') + entry.Filename;
    // Checked before m_relative changes, so a refusal leaves both folder and list untouched.
    if (!InsideRoot(m_root + QLatin1Char('/') + next))
        return false;
    m_relative = next;
    ResetFileViewer();
    return true;
}

bool TFileViewerModel::FolderUp()
{
    if (m_relative.isEmpty())
        return false;
    // Cuts the last step off: "a/b" becomes "a", and "a", having no slash, becomes the empty path
    // of the root.
    const qsizetype cut = m_relative.lastIndexOf(QLatin1Char('/'));
    m_relative = cut < 0 ? QString() : m_relative.left(cut);
    ResetFileViewer();
    return true;
}

bool TFileViewerModel::DeleteFile(const TFileListRec &entry)
{
    if (entry.IsFolder || !InsideRoot(entry.FilePath) || !QFileInfo(entry.FilePath).isFile())
        return false;
    const bool removed = QFile::remove(entry.FilePath);
    // Re-read even when the removal failed, so the list shows what is on disk. `entry` may refer
    // into that list, so it must not be used after this call.
    ResetFileViewer();
    return removed;
}

QString TFileViewerModel::DeleteQuestion(const QString &fileName)
{
    return QStringLiteral("ファイル「") + fileName + QStringLiteral("」 を削除しますか？");
}

TTextFileView ReadTextFile(const QString &path, qint64 maxBytes)
{
    TTextFileView view;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return view;
    view.FileSize = file.size();
    // A limit of zero or less means no limit.
    if (maxBytes <= 0 || view.FileSize <= maxBytes) {
        view.Text = QString::fromUtf8(file.readAll());
        return view;
    }
    // One byte more than is shown: when it is a line break, the tail starts a line.
    if (!file.seek(view.FileSize - maxBytes - 1))
        return view;
    QByteArray tail = file.read(maxBytes + 1);
    // Start at a line boundary; with no line break in the tail, at least not inside a
    // character.
    const qsizetype lineEnd = tail.indexOf('\n');
    qsizetype start = lineEnd >= 0 ? lineEnd + 1 : 1;
    if (lineEnd < 0) {
        // UTF-8 continuation bytes have the form 10xxxxxx; skipping them moves the start to the
        // next character's first byte.
        while (start < tail.size() && (static_cast<uchar>(tail.at(start)) & 0xC0) == 0x80)
            ++start;
    }
    tail.remove(0, start);
    view.Truncated = true;
    // The note is built after the cut, so its first size is that of the text really shown.
    view.Text = QStringLiteral(
                    "※ ファイルが大きいため、末尾の %1 だけを表示しています（ファイル全体 %2）")
                    .arg(FileSizeText(tail.size()), FileSizeText(view.FileSize))
        + QStringLiteral("\n\n") + QString::fromUtf8(tail);
    return view;
}

QString TFileViewerModel::ReadText(const QString &path)
{
    return ReadTextFile(path).Text;
}

} // namespace tavrio
