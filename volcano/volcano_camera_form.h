#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <QFutureWatcher>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "volcano/volcano_details.h"
#include "volcano/volcano_fetcher.h"
#include "volcano/volcano_records.h"

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QSlider;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace tavrio {

class TOptions;
class TVolcanoGifPanel;
class TVolcanoStripWidget;

// The volcano camera browser: the list page (five region buttons, one row per camera
// with its newest picture) and the details page of one camera (viewer with zoom, the
// strip of all its pictures, stepping and playback, level correction, copy, save, the
// volcano information link and the GIF panel). Downloads run in the fetcher; this page
// shows what it delivers and forwards the user's actions. UI thread.
class TVolcanoCameraForm final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVolcanoCameraForm)

public:
    TVolcanoCameraForm(TOptions &options, QWidget *parent);
    ~TVolcanoCameraForm() override;

    // The window's page steps: entering the page puts it on its list (fetching the list
    // when there is none); the back button asks whether the list is shown, goes back to
    // it from the details, and clears everything when the page is left from the list.
    void ToListPage();
    bool OnListPage() const;
    void ClearAll();

    // The refresh button: the list on the list page, the open camera on the details page.
    void UpdateData();
    // The "カメラ一覧画面" button: the list page, no picture current. True when the list
    // page is shown.
    bool BackToList();
    void ShowRegion(int regionNo);
    // A row's accessory button: opens the camera at this position of the list, when it
    // has a newest picture. False otherwise.
    bool OpenCamera(int cameraIndex);

    // The details page's actions.
    void SelectBox(int box);
    void FirstClick();
    void PrevClick();
    void PlayClick();
    void NextClick();
    void LastClick();
    void OnTimer();
    void AutoLevelClick();
    void CopyClick();
    void SaveClick();
    void VolInfoClick();
    void MakeGifClick();

    // The window's busy indicator.
    std::function<void()> AniIndicatorStart;
    std::function<void()> AniIndicatorEnd;
    // Opens an address in the system's browser; QDesktopServices by default.
    std::function<bool(const QUrl &)> OpenUrl;

    // State, for the window and the tests.
    const std::vector<TVolCam> &Cameras() const { return FVolCamList; }
    int CurrentRegionNo() const { return FCurrentRegionNo; }
    const TVolCamDetails &Details() const { return m_details; }
    TVolCamFetcher &Fetcher() { return *m_fetcher; }
    bool Playing() const { return FPlaying; }
    bool DetailsShown() const { return FDetailsShown; }
    // The selected box, -1 for none.
    int CurrentBoxIndex() const { return FCurrentBoxIndex; }
    // The picture on display (null while the no-image picture is shown).
    QImage CurrentPicture() const { return FCurrentDetialRec; }
    QMessageBox *LastMessage() const { return m_message; }
    // A GIF is being made; false again once its message is shown.
    bool GifBusy() const { return m_gifRunning; }

    QAbstractButton *BackButton = nullptr; // tag 11; the window connects it
    QToolButton *RefreshButton = nullptr;
    QToolButton *ListButton = nullptr; // "カメラ一覧画面"
    QStackedWidget *TabControl1 = nullptr;
    QWidget *TabItem1 = nullptr; // list page
    QWidget *TabItem2 = nullptr; // details page
    std::array<QPushButton *, kVolCamRegionCount> RegionButtons{};
    QListWidget *ListView1 = nullptr;
    QLabel *Label1 = nullptr; // "詳細 - " + name
    QPushButton *VolInfoButton = nullptr; // "火山情報へ"
    QLineEdit *Edit1 = nullptr; // URL
    QScrollArea *ImageViewer1 = nullptr;
    QLabel *ViewerImage = nullptr;
    QToolButton *CopyButton = nullptr;
    QToolButton *SaveButton = nullptr;
    QToolButton *BtnIsAutoLevel = nullptr;
    QSlider *TrackBar1 = nullptr; // zoom in hundredths
    QLabel *Label2 = nullptr; // zoom
    QScrollArea *HorzScrollBox1 = nullptr;
    TVolcanoStripWidget *Strip = nullptr;
    QScrollBar *SmallScrollBar1 = nullptr;
    QToolButton *FirstButton = nullptr;
    QToolButton *PrevButton = nullptr;
    QToolButton *PlayButton = nullptr;
    QToolButton *NextButton = nullptr;
    QToolButton *LastButton = nullptr;
    QLabel *Label5 = nullptr; // position "3/20"
    QLabel *Label3 = nullptr; // time "[hh:nn:ss]"
    TVolcanoGifPanel *GifPanel = nullptr;
    QTimer *Timer1 = nullptr;

protected:
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildListPage();
    void BuildDetailsPage();
    QWidget *BuildViewerBar(QWidget *parent);
    QWidget *BuildStepBar(QWidget *parent);
    TVolCamUrls Urls() const;
    void BusyStart();
    void BusyEnd();

    void StartDetails(TVolCam camera);
    void SetMainList(TVolCamListResult &result);
    void UpdateDetailsTab(TVolCamDetailsResult &result);
    void ClearImageBoxes();
    void ShowPicture(const QImage &picture);
    void ShowNoImage();
    void SetZoom(int hundredths);
    void ScrollStripTo(int position);
    void EnsureBoxVisible(int box);
    void StopPlaying();
    void ResetGifPanel();
    void OpenGifPanel(bool open);
    void ShowMessage(const QString &text, QMessageBox::Icon icon = QMessageBox::Information);

    TOptions &m_options;
    std::unique_ptr<TVolCamFetcher> m_fetcher;
    std::vector<TVolCam> FVolCamList;
    int FCurrentRegionNo = 0;
    int m_shownRegion = -1; // the region the rows show, -1 for none
    TVolCam m_openCamera; // the camera the details page is for (header only)
    bool m_loadingDetails = false; // the running batch is a camera's
    TVolCamDetails m_details;
    bool FDetailsShown = false;
    QImage FCurrentDetialRec;
    int FCurrentBoxIndex = -1;
    TDateTime FLastDetailsDateTime = 0.0;
    bool FPlaying = false;
    QImage FNoImage;
    double m_bestFit = 1.0;
    int m_pendingScroll = -1; // applied once the strip's range has caught up
    bool m_busyShown = false;
    QPointer<QMessageBox> m_message;
    QFutureWatcher<QString> m_gifWatcher;
    bool m_gifRunning = false;
    QString m_gifPath;
};

} // namespace tavrio
