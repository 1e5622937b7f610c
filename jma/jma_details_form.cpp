/*
 * Lays out the report details page and fills it with content prepared elsewhere. SetDetails passes
 * a record and the wanted map size to the loader, and the loader's callback brings back the
 * finished content. The callback then runs InitNow, emits detailsShown and calls ShowDetails,
 * which clears the old report before it puts in the new one. FInited marks that the grid cells
 * exist and that a resize may adjust the layout.
 */
#include "jma/jma_details_form.h"

#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/image_lists.h"
#include "common/globals.h"
#include "common/log.h"
#include "common/page_bar_widget.h"
#include "jma/jma_details_loader.h"
#include "jma/jma_map_image_widget.h"

namespace tavrio {

namespace {

// Builds the node and, by recursion, everything below it. Each child belongs to its parent node,
// but the returned one has no owner until the caller adds it to a tree.
QTreeWidgetItem *NewTreeItem(const TJmaTreeItem &item, const std::array<QIcon, 12> &icons)
{
    auto *node = new QTreeWidgetItem(QStringList{item.Text});
    QFont font = node->font(0);
    switch (item.Level) {
    case 1:
        font.setPointSizeF(12);
        font.setBold(true);
        break;
    case 2:
        font.setPointSizeF(11.5);
        // The same role holds an integer code on areas and a "lat,lon" string on deeper items that
        // have a position, so a reader must know the level before using it.
        node->setData(0, Qt::UserRole, item.Tag);
        break;
    default:
        font.setPointSizeF(11);
        if (!item.TagString.isEmpty())
            node->setData(0, Qt::UserRole, item.TagString);
        break;
    }
    node->setFont(0, font);
    // Leaves prefectures, whose index is -1, without an icon and keeps an index above 11 from
    // reading past the array.
    if (item.ImageIndex >= 0 && item.ImageIndex < static_cast<int>(icons.size()))
        node->setIcon(0, icons[static_cast<size_t>(item.ImageIndex)]);
    for (const TJmaTreeItem &child : item.Children)
        node->addChild(NewTreeItem(child, icons));
    return node;
}

} // namespace

TJmaDetailsForm::TJmaDetailsForm(TBaseMapSource baseMaps, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("JmaDetailsForm"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *titleBar = new TPageBarWidget(
        QStringLiteral("JmaDetailsTitleBar"), QStringLiteral("BackButton9"), 9, QString(), this);
    BackButton = titleBar->BackButton;
    Label3 = titleBar->Title;
    Label3->setObjectName(QStringLiteral("Label3"));
    // A badge: the bar's colour would swallow red text.
    TrainingLabel = new QLabel(QStringLiteral("［訓練］"), titleBar);
    TrainingLabel->setObjectName(QStringLiteral("TrainingLabel"));
    TrainingLabel->setStyleSheet(QStringLiteral(
        "color: white; background: #C62828; border-radius: 3px; font-weight: bold;"));
    TrainingLabel->setContentsMargins(2, 0, 2, 0);
    TrainingLabel->hide();
    titleBar->AddWidget(TrainingLabel);
    root->addWidget(titleBar);

    StringGrid1 = new QTableWidget(4, 2, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionMode(QAbstractItemView::NoSelection);
    StringGrid1->setFocusPolicy(Qt::NoFocus);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Four rows of 22 plus 8 for the frame make 96. InitNow takes off the same 8 and divides by 4
    // to get 22 back, so the two places must change together.
    StringGrid1->setFixedHeight(4 * 22 + 8);
    StringGrid1->horizontalHeader()->setStretchLastSection(true);
    root->addWidget(StringGrid1);

    Label5 = new QLabel(this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setWordWrap(true);
    Label5->setContentsMargins(6, 3, 6, 3);
    Label5->setStyleSheet(QStringLiteral("background: #EFEFEF;"));
    root->addWidget(Label5);

    Image1 = new TJmaMapImage(this);
    root->addWidget(Image1);
    auto *bar = new QWidget(this);
    bar->setFixedHeight(3);
    bar->setStyleSheet(QStringLiteral("background: #909090;"));
    root->addWidget(bar);

    Pages = new QStackedWidget(this);
    TreeView1 = new QTreeWidget(Pages);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setIconSize(QSize(20, 20));
    Memo1 = new QPlainTextEdit(Pages);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Pages->addWidget(TreeView1);
    Pages->addWidget(Memo1);
    // The only stretch factor in the layout: the tree or text takes the height the other widgets
    // leave.
    root->addWidget(Pages, 1);

    // Created last, since the callback uses the widgets made above. It captures this page, which
    // is why the destructor stops the loader first.
    m_loader = std::make_unique<TJmaDetailsLoader>(
        std::move(baseMaps), [this](const TJmaRec &, const TJmaDetailsContent &content) {
            // Runs before the signal so that a resize caused by a listener already finds FInited
            // set. ShowDetails calls it again, which then does nothing. Listeners of detailsShown
            // run before the new content is in place.
            InitNow();
            Q_EMIT detailsShown();
            ShowDetails(content);
        });
}

TJmaDetailsForm::~TJmaDetailsForm()
{
    // The worker may be handing over to this page; stop it before the widgets go.
    m_loader.reset();
}

// The size is taken at the time of the request and the map is built for it; a later resize changes
// the height of the image widget but does not request a new map.
bool TJmaDetailsForm::SetDetails(TJmaRec *rec)
{
    return m_loader->SetDetails(rec, MapImageSize());
}

bool TJmaDetailsForm::Busy() const
{
    return m_loader->Busy();
}

// Keeps a 2:1 box with a minimum width of 320, so a page not yet laid out still gives a usable
// size: width 200 gives 320 x 160, width 411 gives 411 x 205.
QSize TJmaDetailsForm::MapImageSize() const
{
    const int w = std::max(320, width());
    return QSize(w, w / 2);
}

void TJmaDetailsForm::InitNow()
{
    // Runs once, with the first content rather than in the constructor, because the column width
    // and map height depend on the page's width.
    if (FInited)
        return;
    FInited = true;
    const std::array<QString, 4> captions = DetailsGridCaptions();
    for (int row = 0; row < 4; ++row) {
        // The grid takes ownership of the items. ShowDetails and ClearDetails only change the text
        // of column 1, so these cells serve every later report.
        StringGrid1->setItem(row, 0, new QTableWidgetItem(captions[static_cast<size_t>(row)]));
        StringGrid1->setItem(row, 1, new QTableWidgetItem());
        StringGrid1->setRowHeight(row, (StringGrid1->height() - 8) / 4);
    }
    // At a width of 400 the captions get 180; the stretched last section takes the rest.
    // resizeEvent repeats this formula and the map height, so keep them alike.
    StringGrid1->setColumnWidth(0, StringGrid1->width() * 45 / 100);
    Image1->SetOverlayScale(FormScale.load());
    Image1->setFixedHeight(MapImageSize().height());
}

void TJmaDetailsForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Earlier resizes need no handling, since InitNow computes both values from the width it
    // finds.
    if (FInited) {
        StringGrid1->setColumnWidth(0, StringGrid1->width() * 45 / 100);
        Image1->setFixedHeight(MapImageSize().height());
    }
}

// Empties the value column and leaves the captions in column 0. Before InitNow the cells do not
// exist, hence the null test. The training badge is not reset here; ShowDetails sets it for each
// report.
void TJmaDetailsForm::ClearDetails()
{
    try {
        for (int row = 0; row < StringGrid1->rowCount(); ++row) {
            if (QTableWidgetItem *item = StringGrid1->item(row, 1))
                item->setText(QString());
        }
        Label3->clear();
        Label5->clear();
        Image1->Clear();
        TreeView1->clear();
        Memo1->clear();
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TJmaDetailsForm.ClearDetails"), QString::fromUtf8(e.what()));
    }
}

void TJmaDetailsForm::ShowDetails(const TJmaDetailsContent &content)
{
    try {
        // Must come first: without the cells it creates, the null test below would silently drop
        // the grid values.
        InitNow();
        ClearDetails();
        Label3->setText(content.Title);
        for (int row = 0; row < 4; ++row) {
            if (QTableWidgetItem *item = StringGrid1->item(row, 1))
                item->setText(content.Grid[static_cast<size_t>(row)]);
        }
        TrainingLabel->setVisible(content.IsTraining);
        Label5->setText(content.Caption);
        Memo1->setPlainText(content.Memo);
        if (content.ShowTree) {
            // Index in this array equals the ImageIndex of a tree item. The icons are made only
            // for reports that show a tree.
            std::array<QIcon, 12> icons;
            for (int i = 0; i < 12; ++i)
                icons[static_cast<size_t>(i)]
                    = QIcon(QPixmap::fromImage(TImageLists::ShindoIcon(i)));
            // Holds back repainting while the nodes go in, so a long station list is not redrawn
            // for each prefecture.
            TreeView1->setUpdatesEnabled(false);
            for (const TJmaTreeItem &pref : content.Tree) {
                QTreeWidgetItem *item = NewTreeItem(pref, icons);
                TreeView1->addTopLevelItem(item);
                // Has an effect only once the item is in the tree, so it follows addTopLevelItem.
                // Prefectures open to show their areas; the levels below stay closed.
                item->setExpanded(true);
            }
            TreeView1->setUpdatesEnabled(true);
            Pages->setCurrentWidget(TreeView1);
        } else {
            Pages->setCurrentWidget(Memo1);
        }
        Image1->SetBitmap(content.Map, content.MapIsNoImage);
        Image1->SetOverlay(content.Overlay);
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TJmaDetailsForm.ShowDetails"), QString::fromUtf8(e.what()));
    }
}

} // namespace tavrio
