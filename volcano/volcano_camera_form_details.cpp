// The details page of the camera browser: its controls, the strip, the viewer with its
// zoom, stepping and playback.

#include <algorithm>
#include <cmath>
#include <limits>

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/globals.h"
#include "common/image_lists.h"
#include "common/log.h"
#include "settings/options.h"
#include "volcano/volcano_camera_form.h"
#include "volcano/volcano_gif_panel_widget.h"
#include "volcano/volcano_strip_widget.h"

namespace tavrio {

namespace {

constexpr int kZoomMax = 200; // hundredths
constexpr int kZoomStep = 5;

QToolButton *BarButton(
    QWidget *parent, const QString &objectName, const char *icon, const QString &hint = QString())
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIconSize(QSize(18, 18));
    button->setIcon(QIcon(QPixmap::fromImage(
        TImageLists::SmallIcon(TImageLists::SmallIconIndex(QString::fromLatin1(icon)), 18))));
    button->setToolTip(hint);
    return button;
}

} // namespace

// Creates the controls first and connects them at the end, since the handlers and the scroll
// lambdas use controls made by BuildViewerBar and BuildStepBar. StartDetails and UpdateData write
// to Edit1 even while the list page is shown, so the page is built once in the constructor and
// kept.
void TVolcanoCameraForm::BuildDetailsPage()
{
    TabItem2 = new QWidget(TabControl1);
    TabItem2->setObjectName(QStringLiteral("TabItem2"));
    auto *outer = new QVBoxLayout(TabItem2);
    outer->setContentsMargins(0, 0, 0, 0);
    // The GIF panel opens below the strip; the page scrolls rather than squeezing the viewer.
    auto *scroll = new QScrollArea(TabItem2);
    scroll->setObjectName(QStringLiteral("DetailsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *page = new QWidget(scroll);
    scroll->setWidget(page);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto *title = new QWidget(page);
    auto *titleLayout = new QHBoxLayout(title);
    titleLayout->setContentsMargins(4, 2, 2, 2);
    Label1 = new QLabel(title);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("font-weight: bold;"));
    // Ignored lets a long camera name be cut off instead of widening the page.
    Label1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleLayout->addWidget(Label1, 1);
    VolInfoButton = new QPushButton(QStringLiteral("火山情報へ"), title);
    VolInfoButton->setObjectName(QStringLiteral("VolInfoButton"));
    titleLayout->addWidget(VolInfoButton);
    layout->addWidget(title);

    auto *urlLine = new QWidget(page);
    auto *urlLayout = new QHBoxLayout(urlLine);
    urlLayout->setContentsMargins(4, 0, 4, 0);
    urlLayout->addWidget(new QLabel(QStringLiteral("URL"), urlLine));
    Edit1 = new QLineEdit(urlLine);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    urlLayout->addWidget(Edit1, 1);
    layout->addWidget(urlLine);

    ImageViewer1 = new QScrollArea(page);
    ImageViewer1->setObjectName(QStringLiteral("ImageViewer1"));
    ImageViewer1->setAlignment(Qt::AlignCenter);
    ImageViewer1->setFrameShape(QFrame::NoFrame);
    ImageViewer1->setStyleSheet(QStringLiteral("QScrollArea { background: #202020; }"));
    ImageViewer1->setFixedHeight(240);
    ViewerImage = new QLabel(ImageViewer1);
    ViewerImage->setObjectName(QStringLiteral("ViewerImage"));
    ViewerImage->setAlignment(Qt::AlignCenter);
    // The scroll area is not widget-resizable, so the label keeps the size SetZoom gives it and
    // can be scrolled when it is larger than the view.
    ImageViewer1->setWidget(ViewerImage);
    ImageViewer1->installEventFilter(this);
    layout->addWidget(ImageViewer1);
    layout->addWidget(BuildViewerBar(page));

    HorzScrollBox1 = new QScrollArea(page);
    HorzScrollBox1->setObjectName(QStringLiteral("HorzScrollBox1"));
    HorzScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    HorzScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    HorzScrollBox1->setFrameShape(QFrame::NoFrame);
    HorzScrollBox1->setFixedHeight(TVolcanoStripWidget::kStripHeight);
    Strip = new TVolcanoStripWidget(HorzScrollBox1);
    HorzScrollBox1->setWidget(Strip);
    layout->addWidget(HorzScrollBox1);
    SmallScrollBar1 = new QScrollBar(Qt::Horizontal, page);
    SmallScrollBar1->setObjectName(QStringLiteral("SmallScrollBar1"));
    SmallScrollBar1->setFixedHeight(6);
    SmallScrollBar1->setStyleSheet(QStringLiteral(
        "QScrollBar:horizontal { height: 6px; background: #E4E4E4; border: none; margin: 0; }"
        "QScrollBar::handle:horizontal { background: #909090; min-width: 24px; border-radius: 2px; "
        "}"
        "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; border: "
        "none; }"
        "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }"));
    layout->addWidget(SmallScrollBar1);
    layout->addWidget(BuildStepBar(page));

    GifPanel = new TVolcanoGifPanel(page);
    // The panel reads the position from Label5, which SelectBox keeps up to date, so it gets the
    // same "3/20" text the user sees.
    GifPanel->CurrentPosition = [this] { return Label5->text(); };
    layout->addWidget(GifPanel);
    layout->addStretch(1);
    TabControl1->addWidget(TabItem2);

    // The strip moves the thin bar without the bar moving the strip back, and the other
    // way round; a wanted position waits until the strip's range has caught up.
    QScrollBar *stripBar = HorzScrollBox1->horizontalScrollBar();
    // setRange can change the thin bar's value. Without the blocker that would run the thin bar's
    // own handler, which drops m_pendingScroll just before it is needed.
    connect(stripBar, &QScrollBar::rangeChanged, this, [this](int, int max) {
        const QSignalBlocker blocker(SmallScrollBar1);
        SmallScrollBar1->setRange(0, max);
        SmallScrollBar1->setPageStep(HorzScrollBox1->viewport()->width());
        if (m_pendingScroll >= 0)
            ScrollStripTo(m_pendingScroll);
    });
    connect(stripBar, &QScrollBar::valueChanged, this, [this](int value) {
        const QSignalBlocker blocker(SmallScrollBar1);
        SmallScrollBar1->setValue(value);
    });
    connect(SmallScrollBar1, &QScrollBar::valueChanged, this, [this, stripBar](int value) {
        m_pendingScroll = -1; // the user's position wins over a wish still waiting
        stripBar->setValue(value);
    });
    connect(Strip, &TVolcanoStripWidget::boxClicked, this, &TVolcanoCameraForm::SelectBox);
    connect(TrackBar1, &QSlider::valueChanged, this, &TVolcanoCameraForm::SetZoom);
    connect(BtnIsAutoLevel, &QToolButton::clicked, this, &TVolcanoCameraForm::AutoLevelClick);
    connect(CopyButton, &QToolButton::clicked, this, &TVolcanoCameraForm::CopyClick);
    connect(SaveButton, &QToolButton::clicked, this, &TVolcanoCameraForm::SaveClick);
    connect(VolInfoButton, &QPushButton::clicked, this, &TVolcanoCameraForm::VolInfoClick);
    connect(FirstButton, &QToolButton::clicked, this, &TVolcanoCameraForm::FirstClick);
    connect(PrevButton, &QToolButton::clicked, this, &TVolcanoCameraForm::PrevClick);
    connect(PlayButton, &QToolButton::clicked, this, &TVolcanoCameraForm::PlayClick);
    connect(NextButton, &QToolButton::clicked, this, &TVolcanoCameraForm::NextClick);
    connect(LastButton, &QToolButton::clicked, this, &TVolcanoCameraForm::LastClick);
    connect(GifPanel, &TVolcanoGifPanel::makeGifRequested, this, &TVolcanoCameraForm::MakeGifClick);
    // toggled, unlike clicked, also comes when the button's state is set by code; OpenGifPanel
    // ignores the closing state.
    connect(GifPanel->ExpanderButton, &QToolButton::toggled, this,
        [this](bool open) { OpenGifPanel(open); });
}

QWidget *TVolcanoCameraForm::BuildViewerBar(QWidget *parent)
{
    auto *bar = new QWidget(parent);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(2, 0, 4, 0);
    layout->setSpacing(2);
    CopyButton = BarButton(bar, QStringLiteral("CopyButton"), "Copy_18",
        QStringLiteral("画像をクリップボードにコピー"));
    SaveButton
        = BarButton(bar, QStringLiteral("SaveButton"), "Save_18", QStringLiteral("ファイルに保存"));
    BtnIsAutoLevel = BarButton(
        bar, QStringLiteral("BtnIsAutoLevel"), "Auto_18", QStringLiteral("自動レベル補正"));
    // A checkable button has flipped its state by the time clicked arrives, so AutoLevelClick
    // reads the new state from isChecked.
    BtnIsAutoLevel->setCheckable(true);
    layout->addWidget(CopyButton);
    layout->addWidget(SaveButton);
    layout->addWidget(BtnIsAutoLevel);
    layout->addSpacing(6);
    layout->addWidget(new QLabel(QStringLiteral("表示倍率"), bar));
    TrackBar1 = new QSlider(Qt::Horizontal, bar);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setRange(10, kZoomMax);
    TrackBar1->setSingleStep(kZoomStep);
    TrackBar1->setPageStep(kZoomStep * 4);
    layout->addWidget(TrackBar1, 1);
    Label2 = new QLabel(QStringLiteral("1.00"), bar);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setMinimumWidth(30);
    layout->addWidget(Label2);
    return bar;
}

QWidget *TVolcanoCameraForm::BuildStepBar(QWidget *parent)
{
    auto *bar = new QWidget(parent);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(2, 0, 4, 0);
    layout->setSpacing(1);
    FirstButton = BarButton(bar, QStringLiteral("FirstButton"), "ToStartTime_18");
    PrevButton = BarButton(bar, QStringLiteral("PrevButton"), "OneFrameBack_18");
    PlayButton = BarButton(bar, QStringLiteral("PlayButton"), "PlayToForward_18");
    // The button checks itself when pressed; PlayClick has to uncheck it where playback does not
    // start, and StopPlaying does so when it ends.
    PlayButton->setCheckable(true);
    NextButton = BarButton(bar, QStringLiteral("NextButton"), "OneFrameForward_18");
    LastButton = BarButton(bar, QStringLiteral("LastButton"), "ToEndTime_18");
    for (QToolButton *button : {FirstButton, PrevButton, PlayButton, NextButton, LastButton})
        layout->addWidget(button);
    layout->addStretch(1);
    Label5 = new QLabel(bar);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label3 = new QLabel(bar);
    Label3->setObjectName(QStringLiteral("Label3"));
    layout->addWidget(Label5);
    layout->addWidget(Label3);
    return bar;
}

// Runs on the UI thread with the finished camera.
void TVolcanoCameraForm::UpdateDetailsTab(TVolCamDetailsResult &result)
{
    m_loadingDetails = false;
    try {
        TabControl1->setCurrentWidget(TabItem2);
        m_openCamera.VolInfoURL = result.Camera.VolInfoURL;
        Label1->setText(QStringLiteral("詳細 - ") + result.Camera.Name);
        ClearImageBoxes();
        m_details.Take(result);

        std::vector<QImage> pictures;
        std::vector<int> indexes;
        // Boxes run from the oldest picture at the left to the newest at the right, while
        // m_details counts from the newest, which is index 0. pictures and indexes stay parallel,
        // one entry per box.
        for (int box = 0; box < m_details.Count(); ++box) {
            const int index = m_details.IndexOfBox(box);
            pictures.push_back(m_details.Picture(index)->Bitmap);
            indexes.push_back(index);
        }
        Strip->SetBoxes(pictures, indexes);
        FLastDetailsDateTime = m_details.LastDetailsDateTime();
        if (Strip->Count() > 0) {
            // The newest picture is selected first. SelectBox may ask for a scroll position of its
            // own, so the request for the end has to come after it.
            SelectBox(Strip->Count() - 1);
            ScrollStripTo(std::numeric_limits<int>::max()); // the end, once its range is known
        } else {
            // A camera without pictures: ClearImageBoxes has already set the selection to -1, so
            // only the viewer and the two labels are left to reset.
            ShowNoImage();
            Label5->clear();
            Label3->clear();
        }
        FPlaying = false;
        FDetailsShown = true;
        ResetGifPanel();
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TVolCamForm.UpdateDetailsTab"), QString::fromUtf8(e.what()));
    }
    BusyEnd();
}

// Leaves m_details alone; callers replace or clear it themselves. A scroll wish from the previous
// strip has to go too, or the next range change would apply it to the new one.
void TVolcanoCameraForm::ClearImageBoxes()
{
    Strip->Clear();
    FCurrentBoxIndex = -1;
    FCurrentDetialRec = QImage();
    m_pendingScroll = -1;
}

void TVolcanoCameraForm::SelectBox(int box)
{
    try {
        // Callers may pass a box outside the strip: LastClick on an empty one gives -1, and
        // nothing changes.
        if (box < 0 || box >= Strip->Count())
            return;
        Strip->Select(box);
        const int index = m_details.IndexOfBox(box);
        // The position follows the selection even when the picture cannot be shown, so
        // stepping and playback go on past it.
        FCurrentBoxIndex = box;
        Label5->setText(m_details.PositionText(index));
        Label3->setText(m_details.TimeText(index));
        const QImage picture = m_details.PictureToShow(
            index, BtnIsAutoLevel->isChecked(), m_options.VolCam().AutoLevelMinRange());
        if (picture.isNull())
            ShowNoImage();
        else
            ShowPicture(picture);
        EnsureBoxVisible(box);
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TVolCamForm.ImageSelected"), QString::fromUtf8(e.what()));
    }
}

void TVolcanoCameraForm::ShowPicture(const QImage &picture)
{
    // The picture must not be null, as its width is a divisor; the callers test that.
    // FCurrentDetialRec keeps the full-size picture, from which every zoom is scaled, so quality
    // is not lost from one zoom to the next.
    FCurrentDetialRec = picture;
    const int width = std::max(1, ImageViewer1->width());
    // The view takes the picture's shape: at width 320 a 1280x720 picture gives height 180 and a
    // best fit of 0.25, so the slider runs from 25 to 200. Integer division drops a fraction of a
    // pixel.
    ImageViewer1->setFixedHeight(width * picture.height() / picture.width());
    ImageViewer1->setToolTip(QStringLiteral("(%1x%2)").arg(picture.width()).arg(picture.height()));
    m_bestFit = static_cast<double>(width) / picture.width();
    const int fit = static_cast<int>(std::lround(m_bestFit * 100));
    {
        const QSignalBlocker blocker(TrackBar1);
        // A small picture can fit above 2.00: 100 pixels in a width of 400 gives 400, and the
        // range shrinks to that one value.
        TrackBar1->setRange(fit, std::max(fit, kZoomMax));
        TrackBar1->setValue(fit);
    }
    // Called directly because the blocker held the slider's signal back, and an unchanged value
    // would not send one.
    SetZoom(fit);
}

void TVolcanoCameraForm::ShowNoImage()
{
    // With no current picture, CopyClick, SaveClick, SetZoom and the refit in eventFilter do
    // nothing. FCurrentBoxIndex is kept, so stepping goes on from here.
    FCurrentDetialRec = QImage();
    ViewerImage->setPixmap(QPixmap::fromImage(FNoImage));
    ViewerImage->adjustSize();
    ImageViewer1->setToolTip(QStringLiteral("NoIname"));
}

void TVolcanoCameraForm::SetZoom(int hundredths)
{
    if (FCurrentDetialRec.isNull())
        return;
    // The slider holds the best fit rounded to hundredths; at that position the exact value is
    // used. Width 375 for a 1280 pixel picture is 0.293, slider 29: scaling by 0.29 would give 371
    // pixels and leave a gap, the exact factor gives 375.
    const double scale = hundredths == static_cast<int>(std::lround(m_bestFit * 100))
        ? m_bestFit
        : hundredths / 100.0;
    // At least one pixel each way, so a very flat or narrow picture does not scale to an empty
    // one.
    const QSize size(std::max(1, static_cast<int>(FCurrentDetialRec.width() * scale)),
        std::max(1, static_cast<int>(FCurrentDetialRec.height() * scale)));
    ViewerImage->setPixmap(QPixmap::fromImage(
        FCurrentDetialRec.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    ViewerImage->resize(size);
    Label2->setText(QString::number(scale, 'f', 2));
}

// A position beyond the present range moves as far as it can and is kept; the rangeChanged handler
// calls in again with it. With a maximum of 500, 800 scrolls to 500 and waits, while 300 scrolls
// at once and cancels an older wish. The largest int stays pending, which holds the strip at its
// end while the range grows.
void TVolcanoCameraForm::ScrollStripTo(int position)
{
    QScrollBar *bar = HorzScrollBox1->horizontalScrollBar();
    position = std::max(0, position);
    // The strip's range grows only when the layout has run; until then the wish is kept.
    m_pendingScroll = position > bar->maximum() ? position : -1;
    bar->setValue(std::min(position, bar->maximum()));
}

void TVolcanoCameraForm::EnsureBoxVisible(int box)
{
    // Judged by the middle of the box: with 300 pixels visible from 100, a middle at 390 leaves
    // the strip alone and one at 420 scrolls the box's slot to the left edge, as far as the range
    // allows.
    const int left = HorzScrollBox1->horizontalScrollBar()->value();
    const int middle = box * TVolcanoStripWidget::kBoxPitch + TVolcanoStripWidget::kMarginLeft
        + TVolcanoStripWidget::kBoxWidth / 2;
    if (middle < left || middle > left + HorzScrollBox1->viewport()->width())
        ScrollStripTo(box * TVolcanoStripWidget::kBoxPitch);
}

// The viewer follows its width: a picture shown at best fit is fitted again.
bool TVolcanoCameraForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ImageViewer1 && event->type() == QEvent::Resize && !FCurrentDetialRec.isNull()) {
        const auto *resize = static_cast<QResizeEvent *>(event);
        // Width only: ShowPicture itself changes the height, and reacting to that would call it
        // again for nothing. The slider's lower end is the best fit, so a value there means the
        // user has not zoomed in.
        if (resize->size().width() != resize->oldSize().width()
            && TrackBar1->value() == TrackBar1->minimum())
            ShowPicture(FCurrentDetialRec);
    }
    return QWidget::eventFilter(watched, event);
}

void TVolcanoCameraForm::FirstClick()
{
    StopPlaying();
    SelectBox(0);
}

void TVolcanoCameraForm::PrevClick()
{
    StopPlaying();
    if (FCurrentBoxIndex > 0)
        SelectBox(FCurrentBoxIndex - 1);
}

void TVolcanoCameraForm::NextClick()
{
    StopPlaying();
    if (FCurrentBoxIndex >= 0 && FCurrentBoxIndex + 1 < Strip->Count())
        SelectBox(FCurrentBoxIndex + 1);
}

void TVolcanoCameraForm::LastClick()
{
    StopPlaying();
    SelectBox(Strip->Count() - 1);
}

void TVolcanoCameraForm::PlayClick()
{
    if (FPlaying) {
        StopPlaying();
        return;
    }
    // Only from an older picture: playback runs towards the newest and stops there.
    if (FCurrentBoxIndex < 0 || m_details.IndexOfBox(FCurrentBoxIndex) <= 0) {
        PlayButton->setChecked(false);
        return;
    }
    FPlaying = true;
    PlayButton->setChecked(true);
    // The next picture comes after one interval, not at once. The interval is at least 50 ms: an
    // option of 20 gives 50.
    Timer1->start(std::max(50, m_options.VolCam().PlayFrameTime()));
}

void TVolcanoCameraForm::OnTimer()
{
    if (AppClosing.load() || !isVisible() || TabControl1->currentWidget() != TabItem2
        || FCurrentBoxIndex < 0) {
        StopPlaying();
        return;
    }
    SelectBox(FCurrentBoxIndex + 1);
    // Checked after the step, so the newest picture is shown and the timer stops with it.
    if (m_details.IndexOfBox(FCurrentBoxIndex) <= 0)
        StopPlaying();
}

// May be called when nothing plays, and the null tests allow for a call before the controls exist.
// setChecked does not emit clicked, so PlayClick is not run again.
void TVolcanoCameraForm::StopPlaying()
{
    FPlaying = false;
    if (Timer1)
        Timer1->stop();
    if (PlayButton)
        PlayButton->setChecked(false);
}

void TVolcanoCameraForm::AutoLevelClick()
{
    if (FCurrentBoxIndex < 0)
        return;
    const int index = m_details.IndexOfBox(FCurrentBoxIndex);
    // Makes the same picture again with the new state of the button; zoom returns to the best fit.
    // If none can be made the view stays as it is.
    const QImage picture = m_details.PictureToShow(
        index, BtnIsAutoLevel->isChecked(), m_options.VolCam().AutoLevelMinRange());
    if (!picture.isNull())
        ShowPicture(picture);
}

} // namespace tavrio
