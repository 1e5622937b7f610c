// What the details page does with its pictures: copy, save, the volcano information
// link and the GIF panel.

#include <QtConcurrent/QtConcurrentRun>

#include <QToolButton>

#include "common/globals.h"
#include "common/helpers.h"
#include "common/log.h"
#include "settings/options.h"
#include "volcano/gif_builder.h"
#include "volcano/volcano_camera_form.h"
#include "volcano/volcano_files.h"
#include "volcano/volcano_gif_panel_widget.h"
#include "volcano/volcano_gif_range.h"
#include "volcano/volcano_page_scanner.h"

namespace tavrio {

namespace {

constexpr int kLoopCount = 99;

} // namespace

// Copies the picture as shown, level correction included, but at full size: SetZoom scales only
// what the label displays.
void TVolcanoCameraForm::CopyClick()
{
    if (!FCurrentDetialRec.isNull())
        CopyToClipboard(FCurrentDetialRec);
}

void TVolcanoCameraForm::SaveClick()
{
    // The record supplies only the time for the file name; the pixels come from FCurrentDetialRec,
    // so a level-corrected picture is saved corrected.
    const TImageRec *rec = m_details.Picture(m_details.IndexOfBox(FCurrentBoxIndex));
    if (FCurrentDetialRec.isNull() || !rec)
        return;
    const QString path = VolcanoPicturePath(PicturesFolder, m_openCamera.Name, rec->DateTime);
    QString error;
    if (path.isEmpty()) {
        error = QStringLiteral("No pictures folder.");
    } else if (SaveImageFile(FCurrentDetialRec, path, error)) {
        ShowMessage(QStringLiteral("File saved as \"%1\"").arg(path));
        return;
    }
    AddErrorLog(QStringLiteral("TVolCamForm.SaveClick"), error);
    ShowMessage(
        QStringLiteral("画像を保存できませんでした。\n%1").arg(error), QMessageBox::Warning);
}

void TVolcanoCameraForm::VolInfoClick()
{
    if (m_openCamera.VolInfoURL.isEmpty())
        return;
    // VolInfoURL was set by UpdateDetailsTab from the finished camera. An address that is refused
    // is logged and no message is shown.
    const QUrl url = VolInfoAddress(m_options.VolCam().VolInfoUrl(), m_openCamera.VolInfoURL);
    // Only a web page on https: never a local file or anything the system would run.
    if (!url.isValid()) {
        AddErrorLog(QStringLiteral("TVolCamForm.VolInfoClick"),
            QStringLiteral("not an https address: %1%2")
                .arg(m_options.VolCam().VolInfoUrl(), m_openCamera.VolInfoURL));
        return;
    }
    if (OpenUrl)
        OpenUrl(url);
}

// Called for each camera that arrives, so the panel has to be opened again and OpenGifPanel then
// fills in that camera's name and time.
void TVolcanoCameraForm::ResetGifPanel()
{
    GifPanel->SetExpanded(false);
}

void TVolcanoCameraForm::OpenGifPanel(bool open)
{
    // Runs on every change of the expander button; closing needs no work.
    if (!open)
        return;
    TOptionsVolCam &section = m_options.VolCam();
    TVolcanoGifPanel::TDefaults defaults;
    defaults.FileName = DefaultGifFileName(m_openCamera.Name, FLastDetailsDateTime);
    defaults.FrameTime = section.NormalFrameTime();
    defaults.LastFrameTime = section.LastFrameTime();
    defaults.Loop = section.Loop();
    defaults.Comment = section.Comment();
    GifPanel->SetDefaults(defaults);
    GifPanel->SetExpanded(true);
}

void TVolcanoCameraForm::MakeGifClick()
{
    try {
        // One job at a time: m_gifPath and m_gifWatcher belong to the running job until its
        // finished handler has read them.
        if (GifBusy())
            return;
        QString name = GifPanel->FileName().trimmed();
        if (name.isEmpty()) {
            ShowMessage(QStringLiteral("ファイル名を入力してください。"), QMessageBox::Warning);
            return;
        }
        // "aso" becomes "aso.gif", while "aso.GIF" stays as it is.
        if (!name.endsWith(QLatin1StringView(".gif"), Qt::CaseInsensitive))
            name += QStringLiteral(".gif");
        const std::vector<TGifFramePick> picks = GifFrames(
            FrameLabelToIndex(GifPanel->StartFrame()), FrameLabelToIndex(GifPanel->EndFrame()),
            m_details.Count(), GifPanel->FrameTime(), GifPanel->LastFrameTime());
        // No picks is reported as a start frame that is not older than the end frame.
        if (picks.empty()) {
            ShowMessage(
                QStringLiteral("開始フレームには終了フレームより古いフレームを指定してください。"),
                QMessageBox::Warning);
            return;
        }
        const QString path = PathInFolder(PicturesFolder, name);
        if (path.isEmpty()) {
            ShowMessage(QStringLiteral("ファイル名が正しくありません。"), QMessageBox::Warning);
            return;
        }
        const int minRange = m_options.VolCam().AutoLevelMinRange();
        std::vector<TGifFrame> frames;
        for (const TGifFramePick &pick : picks) {
            // Picture() is dereferenced directly, so each pick.Index has to lie within the Count()
            // given to GifFrames. QImage shares its pixels by reference count, so the frames stay
            // valid if another camera is opened while the GIF is made.
            const QImage image = GifPanel->LevelCorrection()
                ? m_details.CorrectedPicture(pick.Index, minRange)
                : m_details.Picture(pick.Index)->Bitmap;
            frames.push_back({image, pick.DelayMs});
        }
        TGifOptions options;
        options.Comment = GifPanel->Comment();
        options.Loop = GifPanel->Loop() ? kLoopCount : 0;
        options.Optimize = true;
        m_gifPath = path;
        // Set before the job starts; the finished handler in the constructor clears it and ends
        // the busy indicator.
        m_gifRunning = true;
        BusyStart();
        // Reducing the colours of 30 camera pictures takes a while; the page stays live.
        m_gifWatcher.setFuture(QtConcurrent::run([path, frames = std::move(frames), options] {
            // Runs on a worker thread with its own copies and must not touch the form or its
            // widgets. The text returned is what the handler tests: empty for success.
            const QByteArray bytes = BuildAnimatedGif(frames, options);
            if (bytes.isEmpty())
                return QStringLiteral("No frame could be made; nothing was written.");
            QString error;
            SaveBytesFile(bytes, path, error);
            return error;
        }));
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TVolCamForm.SpeedButton9Click"), QString::fromUtf8(e.what()));
    }
}

} // namespace tavrio
