/*
 * Builds the volcano camera page and drives its list: it asks the fetcher for cameras, shows one
 * region's rows at a time and starts loading a camera when its row button is pressed. Two
 * callbacks bring results back: ListReady fills FVolCamList and the rows, DetailsReady hands a
 * camera to UpdateDetailsTab. UpdateData chooses between the two by the page that is current, so
 * page switches have to come before it. The indicator switched on by BusyStart is ended by the
 * result handler, or by the code that stops the batch.
 */
#include "volcano/volcano_camera_form.h"

#include <QButtonGroup>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/globals.h"
#include "common/helpers.h"
#include "common/image_lists.h"
#include "common/log.h"
#include "common/page_bar_widget.h"
#include "settings/options.h"
#include "volcano/volcano_gif_panel_widget.h"
#include "volcano/volcano_strip_widget.h"

namespace tavrio {

namespace {

constexpr int kRowHeight = 40;
constexpr QSize kRowPicture(53, 40);

// A list row: the newest picture, the name with the camera number under it, and the
// accessory button that opens the camera.
QWidget *NewCameraRow(
    const TVolCam &cam, const QImage &noImage, QWidget *parent, QToolButton *&accessory)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(6);
    auto *picture = new QLabel(row);
    picture->setObjectName(QStringLiteral("RowPicture"));
    picture->setFixedSize(kRowPicture);
    picture->setAlignment(Qt::AlignCenter);
    const QImage &source
        = cam.Thumbnail && !cam.Thumbnail->Bitmap.isNull() ? cam.Thumbnail->Bitmap : noImage;
    // The picture is fitted inside 53x40 and centred by the label: 1280x720 becomes 53x29. With
    // neither a thumbnail nor a no-image picture the label stays empty but keeps its fixed size.
    if (!source.isNull())
        picture->setPixmap(QPixmap::fromImage(
            source.scaled(kRowPicture, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    layout->addWidget(picture);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(0);
    auto *name = new QLabel(cam.Name, row);
    name->setObjectName(QStringLiteral("RowName"));
    auto *number = new QLabel(QString::number(cam.VolNo), row);
    number->setObjectName(QStringLiteral("RowNumber"));
    number->setStyleSheet(QStringLiteral("color: #707070; font-size: 10px;"));
    texts->addWidget(name);
    texts->addWidget(number);
    layout->addLayout(texts, 1);
    accessory = new QToolButton(row);
    accessory->setObjectName(QStringLiteral("RowAccessory"));
    accessory->setAutoRaise(true);
    accessory->setIcon(QIcon(QPixmap::fromImage(
        TImageLists::SmallIcon(TImageLists::SmallIconIndex(QStringLiteral("More_18")), 18))));
    // Same test as in OpenCamera. A thumbnail record with a null bitmap shows the no-image picture
    // yet can still be opened.
    accessory->setEnabled(cam.Thumbnail != nullptr);
    layout->addWidget(accessory);
    return row;
}

} // namespace

// The TOptions object is kept by reference and has to outlive the form. Both pages are built
// before the connections below, because StartDetails, UpdateData and StopPlaying use controls of
// the details page whichever page is shown.
TVolcanoCameraForm::TVolcanoCameraForm(TOptions &options, QWidget *parent)
    : QWidget(parent)
    , m_options(options)
    , m_fetcher(std::make_unique<TVolCamFetcher>())
{
    setObjectName(QStringLiteral("VolCamForm"));
    OpenUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *bar = new TPageBarWidget(QStringLiteral("VolCamTitleBar"), QStringLiteral("BackButton11"),
        11, QStringLiteral("火山カメラ"), this);
    BackButton = bar->BackButton;
    RefreshButton = bar->AddButton(
        QStringLiteral("VolCamRefreshButton"), QStringLiteral("更新"), QStringLiteral("refresh"));
    ListButton = bar->AddButton(QStringLiteral("VolCamListButton"),
        QStringLiteral("カメラ一覧画面"), QStringLiteral("menu"));
    root->addWidget(bar);

    TabControl1 = new QStackedWidget(this);
    TabControl1->setObjectName(QStringLiteral("VolCamTabControl1"));
    root->addWidget(TabControl1, 1);
    BuildListPage();
    BuildDetailsPage();
    TabControl1->setCurrentWidget(TabItem1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &TVolcanoCameraForm::OnTimer);
    connect(RefreshButton, &QToolButton::clicked, this, &TVolcanoCameraForm::UpdateData);
    connect(ListButton, &QToolButton::clicked, this, [this] { BackToList(); });
    // Delivered on the UI thread. m_gifPath is still this job's path here, as MakeGifClick refuses
    // a new job while m_gifRunning is set.
    connect(&m_gifWatcher, &QFutureWatcher<QString>::finished, this, [this] {
        m_gifRunning = false;
        BusyEnd();
        const QString error = m_gifWatcher.result();
        if (error.isEmpty()) {
            ShowMessage(QStringLiteral("File saved as \"%1\"").arg(m_gifPath));
            return;
        }
        AddErrorLog(QStringLiteral("TVolCamForm.SpeedButton9Click"), error);
        ShowMessage(QStringLiteral("Gifファイルを保存できませんでした。\n%1").arg(error),
            QMessageBox::Warning);
    });

    m_fetcher->ListReady = [this](TVolCamListResult &result) { SetMainList(result); };
    m_fetcher->DetailsReady = [this](TVolCamDetailsResult &result) { UpdateDetailsTab(result); };
}

TVolcanoCameraForm::~TVolcanoCameraForm()
{
    // Workers first: their results would land on widgets that are going.
    m_fetcher.reset();
    // The GIF job holds its own copies and no pointer to the form; this blocks until it has ended.
    m_gifWatcher.waitForFinished();
}

// Region numbers run from 0 to kVolCamRegionCount - 1 and serve as index into RegionButtons, as
// group id and as the value compared with TVolCam::RegionNo.
void TVolcanoCameraForm::BuildListPage()
{
    TabItem1 = new QWidget(TabControl1);
    TabItem1->setObjectName(QStringLiteral("TabItem1"));
    auto *layout = new QVBoxLayout(TabItem1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *regions = new QWidget(TabItem1);
    auto *regionsLayout = new QHBoxLayout(regions);
    regionsLayout->setContentsMargins(2, 2, 2, 2);
    regionsLayout->setSpacing(2);
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    for (int region = 0; region < kVolCamRegionCount; ++region) {
        auto *button = new QPushButton(VolCamRegionName(region), regions);
        button->setObjectName(QStringLiteral("RegionButton%1").arg(region));
        button->setCheckable(true);
        button->setMinimumWidth(10);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group->addButton(button, region);
        regionsLayout->addWidget(button);
        RegionButtons[static_cast<size_t>(region)] = button;
        // setChecked does not emit clicked, so code that checks a button has to set
        // FCurrentRegionNo and call ShowRegion itself, as SetMainList does.
        connect(button, &QPushButton::clicked, this, [this, region] {
            FCurrentRegionNo = region;
            ShowRegion(region);
        });
    }
    RegionButtons[0]->setChecked(true);
    layout->addWidget(regions);
    ListView1 = new QListWidget(TabItem1);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setSelectionMode(QAbstractItemView::NoSelection);
    ListView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(ListView1, 1);
    TabControl1->addWidget(TabItem1);
}

TVolCamUrls TVolcanoCameraForm::Urls() const
{
    TOptionsVolCam &section = m_options.VolCam();
    return {section.MainURL().trimmed(), section.ImageURL().trimmed()};
}

void TVolcanoCameraForm::BusyStart()
{
    m_busyShown = true;
    if (AniIndicatorStart)
        AniIndicatorStart();
}

// The flag makes a second end in a row do nothing, so AniIndicatorEnd is not called without a
// BusyStart before it.
void TVolcanoCameraForm::BusyEnd()
{
    if (!m_busyShown)
        return;
    m_busyShown = false;
    if (AniIndicatorEnd)
        AniIndicatorEnd();
}

void TVolcanoCameraForm::ToListPage()
{
    StopPlaying();
    // The page is switched first: with a camera still open, UpdateData would otherwise reload that
    // camera instead of fetching the list.
    TabControl1->setCurrentWidget(TabItem1);
    if (FVolCamList.empty() && !m_fetcher->Busy())
        UpdateData();
}

bool TVolcanoCameraForm::OnListPage() const
{
    return TabControl1->currentWidget() == TabItem1;
}

void TVolcanoCameraForm::UpdateData()
{
    try {
        if (!OnListPage() && !m_openCamera.URL.isEmpty()) {
            StartDetails(m_openCamera.Header());
            return;
        }
        const TVolCamUrls urls = Urls();
        Edit1->setText(urls.MainURL);
        // Loaded once, before the first fetch, since the rows and ShowNoImage draw from it.
        if (FNoImage.isNull())
            LoadBitmapFromResource(QStringLiteral("NOIMAGE2"), FNoImage);
        BusyStart();
        m_loadingDetails = false;
        m_fetcher->FetchList(urls);
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TVolCamForm.UpdateData"), QString::fromUtf8(e.what()));
    }
}

// Runs on the UI thread with the finished list.
void TVolcanoCameraForm::SetMainList(TVolCamListResult &result)
{
    try {
        FVolCamList = std::move(result.Cameras);
        // ShowRegion returns early when asked for the region it already shows; -1 makes it build
        // the rows anew. The old rows must go, because their buttons carry positions in the
        // previous list.
        m_shownRegion = -1;
        ListView1->clear();
        if (result.FromGeoJson)
            AddLog(ltInfo,
                QStringLiteral("火山カメラ: the list page named no camera; %1 cameras "
                               "taken from the camera GeoJSON")
                    .arg(FVolCamList.size()));
        if (!FVolCamList.empty()) {
            RegionButtons[0]->setChecked(true);
            FCurrentRegionNo = 0;
            ShowRegion(0);
        }
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TVolCamForm.SetMainList_0"), QString::fromUtf8(e.what()));
    }
    // Outside the try block, so the indicator ends after a failure too.
    BusyEnd();
}

void TVolcanoCameraForm::ShowRegion(int regionNo)
{
    if (FVolCamList.empty() || regionNo == m_shownRegion)
        return;
    m_shownRegion = regionNo;
    ListView1->clear();
    for (size_t i = 0; i < FVolCamList.size(); ++i) {
        const TVolCam &cam = FVolCamList[i];
        if (cam.RegionNo != regionNo)
            continue;
        auto *item = new QListWidgetItem(ListView1);
        item->setData(Qt::UserRole, static_cast<int>(i));
        item->setSizeHint(QSize(0, kRowHeight));
        QToolButton *accessory = nullptr;
        QWidget *row = NewCameraRow(cam, FNoImage, ListView1, accessory);
        ListView1->setItemWidget(item, row);
        // The button carries the position in FVolCamList, not the row: with regions 0, 1, 1 in the
        // list, region 1 shows two rows whose buttons open cameras 1 and 2.
        const int index = static_cast<int>(i);
        connect(accessory, &QToolButton::clicked, this, [this, index] { OpenCamera(index); });
    }
    ListView1->scrollToTop();
}

bool TVolcanoCameraForm::OpenCamera(int cameraIndex)
{
    if (cameraIndex < 0 || cameraIndex >= static_cast<int>(FVolCamList.size()))
        return false;
    const TVolCam &cam = FVolCamList[static_cast<size_t>(cameraIndex)];
    if (!cam.Thumbnail)
        return false;
    StartDetails(cam.Header());
    return true;
}

// Taken by value because UpdateData passes the header of m_openCamera itself, which is overwritten
// here. Playback stops before m_details is emptied, as OnTimer picks its pictures from there.
void TVolcanoCameraForm::StartDetails(TVolCam camera)
{
    StopPlaying();
    m_openCamera = std::move(camera);
    m_details.Clear();
    Edit1->setText(m_openCamera.URL);
    // setChecked does not emit clicked, so AutoLevelClick does not run; each camera opens
    // uncorrected.
    BtnIsAutoLevel->setChecked(false);
    BusyStart();
    m_loadingDetails = true;
    m_fetcher->FetchDetails(m_openCamera, Urls());
}

bool TVolcanoCameraForm::BackToList()
{
    StopPlaying();
    // Only a camera's batch is stopped; a list still loading goes on. BusyEnd is needed here
    // because UpdateDetailsTab will not come for the stopped batch.
    if (m_loadingDetails && m_fetcher->Busy()) {
        // The camera is not wanted any more: its downloads stop and nothing pops up later.
        m_fetcher->Stop();
        BusyEnd();
    }
    m_loadingDetails = false;
    TabControl1->setCurrentWidget(TabItem1);
    FDetailsShown = false;
    // No picture is current now, so CopyClick, SaveClick and PlayClick have nothing to work on.
    // FVolCamList and its rows stay.
    FCurrentDetialRec = QImage();
    FCurrentBoxIndex = -1;
    return OnListPage();
}

// Unlike BackToList this stops either kind of batch and drops the camera list, so the next
// ToListPage fetches again.
void TVolcanoCameraForm::ClearAll()
{
    StopPlaying();
    if (m_fetcher->Busy()) {
        m_fetcher->Stop();
        BusyEnd();
    }
    m_loadingDetails = false;
    ListView1->clear();
    FVolCamList.clear();
    m_shownRegion = -1;
    ClearImageBoxes();
    m_details.Clear();
    m_openCamera = TVolCam();
    ViewerImage->clear();
    FCurrentDetialRec = QImage();
    FCurrentBoxIndex = -1;
    RegionButtons[0]->setChecked(true);
    FCurrentRegionNo = 0;
    TabControl1->setCurrentWidget(TabItem1);
    FDetailsShown = false;
}

void TVolcanoCameraForm::hideEvent(QHideEvent *event)
{
    // Leaving the page stops playback.
    StopPlaying();
    QWidget::hideEvent(event);
}

void TVolcanoCameraForm::ShowMessage(const QString &text, QMessageBox::Icon icon)
{
    // m_message is a QPointer: it turns null when a closed box deletes itself, so the test sees
    // only a box still there. Closing it first leaves one message open at a time.
    if (m_message)
        m_message->close();
    // Not exec(): the page must not hold a nested loop open until the user answers.
    m_message = new QMessageBox(icon, QStringLiteral("Tavrio"), text, QMessageBox::Ok, this);
    m_message->setObjectName(QStringLiteral("VolCamMessage"));
    m_message->setAttribute(Qt::WA_DeleteOnClose);
    m_message->open();
}

} // namespace tavrio
