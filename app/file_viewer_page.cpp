/*
 * Shows a TFileViewerModel as a list with a text view and a picture view below it. The buttons and
 * list signals call the model first, then Fill() copies its entries into the list. A list row is
 * used directly as an index into the model's Items(), so whatever changes the entries must be
 * followed by a refill. Label2 carries the size of an opened picture or the reason it could not be
 * read.
 */
#include "app/file_viewer_page.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/page_bar_widget.h"

namespace tavrio {

TFileViewerPage::TFileViewerPage(const QString &root, QWidget *parent)
    : QWidget(parent)
    , m_model(root)
{
    setObjectName(QStringLiteral("FileViewerBase"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto *bar = new TPageBarWidget(QStringLiteral("FileViewerBar"), QStringLiteral("SpeedButton29"),
        4, QStringLiteral("ファイル"), this);
    BackButton = bar->BackButton;
    QToolButton *up = bar->AddButton(
        QStringLiteral("SpeedButton33"), QStringLiteral("上のフォルダへ"), QStringLiteral("up"));
    connect(up, &QToolButton::clicked, this, &TFileViewerPage::SpeedButton33Click);
    QToolButton *refresh = bar->AddButton(QStringLiteral("SpeedButton34"),
        QStringLiteral("ファイル一覧を更新"), QStringLiteral("refresh"));
    connect(refresh, &QToolButton::clicked, this, &TFileViewerPage::SpeedButton34Click);
    layout->addWidget(bar);

    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setReadOnly(true);
    layout->addWidget(Edit2);
    ListView1 = new QListWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setIconSize(QSize(18, 18));
    connect(ListView1, &QListWidget::itemActivated, this,
        [this](QListWidgetItem *item) { OpenEntry(ListView1->row(item)); });
    connect(ListView1, &QListWidget::itemDoubleClicked, this,
        [this](QListWidgetItem *item) { OpenEntry(ListView1->row(item)); });
    layout->addWidget(ListView1, 1);

    auto *buttons = new QHBoxLayout;
    auto *remove = new QPushButton(QStringLiteral("ファイルを削除"), this);
    remove->setObjectName(QStringLiteral("SpeedButton32"));
    connect(remove, &QPushButton::clicked, this, &TFileViewerPage::SpeedButton32Click);
    auto *copy = new QPushButton(QStringLiteral("ファイルをコピー"), this);
    copy->setObjectName(QStringLiteral("SpeedButton30"));
    copy->setEnabled(false);
    auto *save = new QPushButton(QStringLiteral("ファイルを保存"), this);
    save->setObjectName(QStringLiteral("SpeedButton31"));
    save->setEnabled(false);
    for (QPushButton *b : {remove, copy, save}) {
        QFont font = b->font();
        font.setPixelSize(10);
        b->setFont(font);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    layout->addWidget(Label2);

    // Text and picture views share one place; OpenEntry() brings the fitting one to the front.
    TabControl2 = new QStackedWidget(this);
    TabControl2->setObjectName(QStringLiteral("TabControl2"));
    Memo1 = new QPlainTextEdit(TabControl2);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    TabControl2->addWidget(Memo1);
    ImageViewerArea = new QScrollArea(TabControl2);
    ImageViewerArea->setObjectName(QStringLiteral("TabItem10"));
    // Made without a parent because setWidget() below hands it to the scroll area, which then owns
    // it.
    ImageViewer1 = new QLabel;
    ImageViewer1->setObjectName(QStringLiteral("ImageViewer1"));
    ImageViewer1->setAlignment(Qt::AlignCenter);
    ImageViewerArea->setWidget(ImageViewer1);
    // Lets the label grow to the whole viewport, so its centre alignment has an effect on a
    // picture smaller than that.
    ImageViewerArea->setWidgetResizable(true);
    TabControl2->addWidget(ImageViewerArea);
    layout->addWidget(TabControl2, 1);

    // No is the default button, so a hasty Enter deletes nothing, and closing the dialog does not
    // count as Yes.
    Confirm = [this](const QString &question) {
        return QMessageBox::question(this, QStringLiteral("Tavrio"), question,
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes;
    };
    // The list and the text view ignore the mouse until SetHitTest(true) is called.
    SetHitTest(false);
}

void TFileViewerPage::SetHitTest(bool on)
{
    // The attribute means "let the mouse through", hence the negation. It concerns mouse events
    // only, and neither the buttons nor the picture view are touched.
    ListView1->setAttribute(Qt::WA_TransparentForMouseEvents, !on);
    Memo1->setAttribute(Qt::WA_TransparentForMouseEvents, !on);
}

void TFileViewerPage::InitFileViewer()
{
    Edit2->clear();
    ResetFileViewer();
}

void TFileViewerPage::ResetFileViewer()
{
    // The model must read the folder before Fill(), which only copies what the model already
    // holds.
    m_model.ResetFileViewer();
    Fill();
    Label2->clear();
    Memo1->clear();
}

// Both sides are emptied together, so no row is left pointing at an entry that is gone.
void TFileViewerPage::ClearListview2()
{
    m_model.ClearListview2();
    ListView1->clear();
}

// Adds exactly one row per entry in the model's order; OpenEntry() and the delete button rely on
// that match.
void TFileViewerPage::Fill()
{
    // Repainting is held back until the list is complete, so a long folder is drawn once and not
    // row by row.
    ListView1->setUpdatesEnabled(false);
    ListView1->clear();
    for (const TFileListRec &rec : m_model.Items()) {
        const QString symbol = rec.IsFolder ? QStringLiteral("📁 ")
            : rec.FileKind == fkTextFile    ? QStringLiteral("📄 ")
                                            : QStringLiteral("🖼 ");
        // The line break puts the date and size on a second line of the same row.
        auto *item = new QListWidgetItem(symbol + rec.Filename + QLatin1Char('\n') + rec.Detail);
        item->setData(Qt::UserRole, rec.ImageIndex);
        ListView1->addItem(item);
    }
    ListView1->setUpdatesEnabled(true);
    Edit2->setText(m_model.RelativeFolder());
}

void TFileViewerPage::OpenEntry(int row)
{
    const auto &items = m_model.Items();
    // row() and currentRow() give -1 when there is no such item, which ends here.
    if (row < 0 || row >= static_cast<int>(items.size()))
        return;
    // Copied, not referenced: OpenFolder() rebuilds the model's list, and a reference into it
    // would dangle.
    const TFileListRec rec = items[static_cast<size_t>(row)];
    if (rec.IsFolder) {
        // When the folder cannot be entered, the list and the opened text stay as they are.
        if (m_model.OpenFolder(rec)) {
            Fill();
            Label2->clear();
            Memo1->clear();
        }
        return;
    }
    if (rec.FileKind == fkTextFile) {
        TabControl2->setCurrentWidget(Memo1);
        Memo1->setPlainText(TFileViewerModel::ReadText(rec.FilePath));
        Label2->clear();
        return;
    }
    // Folders and text files have returned above, so what remains is a picture.
    TabControl2->setCurrentWidget(ImageViewerArea);
    QImageReader reader(rec.FilePath);
    const QImage picture = reader.read();
    // The previous picture is removed, so that it does not stand beside an error about another
    // file.
    if (picture.isNull()) {
        ImageViewer1->clear();
        Label2->setText(reader.errorString());
        return;
    }
    const QSize view = ImageViewerArea->viewport()->size();
    // The tighter side decides, with 5 percent left free. A 1000x500 picture in a 400x400 viewport
    // gets 0.95 * min(0.4, 0.8) = 0.38, so it is shown as 380x190. Small pictures are enlarged the
    // same way.
    const double scale = 0.95
        * std::min(static_cast<double>(view.width()) / picture.width(),
            static_cast<double>(view.height()) / picture.height());
    const qreal dpr = devicePixelRatioF();
    // Scaled in device pixels to stay sharp: at a ratio of 2 the example becomes 760x380, and
    // setting the ratio below brings it back to 380x190 on screen. The minimum of 1 keeps a very
    // thin picture from rounding to an empty size.
    QImage shown = picture.scaled(qMax(1, qRound(picture.width() * scale * dpr)),
        qMax(1, qRound(picture.height() * scale * dpr)), Qt::KeepAspectRatio,
        Qt::SmoothTransformation);
    shown.setDevicePixelRatio(dpr);
    ImageViewer1->setPixmap(QPixmap::fromImage(shown));
    // These are the picture's own dimensions, not the scaled ones; "y=" gives the height.
    Label2->setText(QStringLiteral("w=") + QString::number(picture.width()) + QStringLiteral("  y=")
        + QString::number(picture.height()));
}

void TFileViewerPage::SpeedButton32Click()
{
    const int row = ListView1->currentRow();
    const auto &items = m_model.Items();
    if (row < 0 || row >= static_cast<int>(items.size()))
        return;
    // A copy again, because DeleteFile() rebuilds the list the entry came from.
    const TFileListRec rec = items[static_cast<size_t>(row)];
    if (rec.IsFolder)
        return;
    // With an empty Confirm the deletion goes ahead without a question.
    if (Confirm && !Confirm(TFileViewerModel::DeleteQuestion(rec.Filename)))
        return;
    // The result is not needed: the model re-reads the folder after trying, so a file that could
    // not be removed appears again in the list.
    m_model.DeleteFile(rec);
    Fill();
}

void TFileViewerPage::SpeedButton33Click()
{
    // At the root nothing moves, and the opened text is kept.
    if (m_model.FolderUp()) {
        Fill();
        Label2->clear();
        Memo1->clear();
    }
}

void TFileViewerPage::SpeedButton34Click()
{
    ResetFileViewer();
}

} // namespace tavrio
