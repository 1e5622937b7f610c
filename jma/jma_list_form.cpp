/*
 * Shows the earthquake reports as a page: a dark header bar above a list whose rows a delegate
 * paints from item data roles. The constructor creates the updater and sets its hooks, so each
 * batch of reports taken in rebuilds the rows through SetListview, and a new hint becomes the
 * update button's tooltip. Items carry copies of the row texts plus the row's index in the model,
 * and a click uses that index to fetch the record and emit it. The rows must therefore be rebuilt
 * after a model change before an index is used again. The place name and intensity come
 * separately, from CurrentLocation and the site record passed in.
 */
#include "jma/jma_list_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/image_lists.h"
#include "common/geodesy.h"
#include "common/log.h"
#include "common/number_format.h"

namespace tavrio {

namespace {

// These roles tie SetListview, which fills them, to their readers: the delegate takes the detail,
// header and image roles, ItemClicked takes the row role.
constexpr int kRowRole = Qt::UserRole + 1; // index into the model's rows
constexpr int kDetailRole = Qt::UserRole + 2;
constexpr int kHeaderRole = Qt::UserRole + 3;
constexpr int kImageRole = Qt::UserRole + 4;

// Report rows: picture, 16 pt text, grey 11 pt detail line and an accessory arrow;
// header rows: white text on dark grey.
class TJmaRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        return QSize(100, index.data(kHeaderRole).toBool() ? 24 : 50);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        // The view uses one painter for many rows, so the font and pen set here have to be undone
        // on both ways out.
        painter->save();
        const QRect r = option.rect;
        QFont font = option.font;
        if (index.data(kHeaderRole).toBool()) {
            painter->fillRect(r, QColor(0x60, 0x60, 0x60));
            font.setPointSizeF(11);
            font.setBold(true);
            painter->setFont(font);
            painter->setPen(Qt::white);
            painter->drawText(r.adjusted(8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                index.data(Qt::DisplayRole).toString());
            painter->restore();
            return;
        }
        painter->fillRect(r,
            option.state & QStyle::State_Selected ? QColor(0xDD, 0xEE, 0xFF) : QColor(Qt::white));
        const int image = index.data(kImageRole).toInt();
        // Five pixels stay free above and below the picture: a 50-pixel row gives a side of 40.
        const int side = r.height() - 10;
        // Drawn at the row's size rather than stretched by the painter, which would
        // sample the 64-pixel picture without smoothing.
        const qreal dpr = painter->device()->devicePixelRatioF();
        QImage icon = TImageLists::ShindoGlyph(image, qRound(side * dpr));
        if (!icon.isNull()) {
            // At a ratio of 2 the glyph was requested 80 pixels wide; with the ratio set on it, it
            // covers 40 logical pixels again.
            icon.setDevicePixelRatio(dpr);
            painter->drawImage(QPointF(r.left() + 5, r.top() + 5), icon);
        }
        // Leaves room for the picture on the left and the arrow on the right. In a 300 x 50 row at
        // x = 0 the text runs from 52 for 224 pixels and so ends at 276, just before the arrow's
        // box at 277.
        const QRect text(r.left() + side + 12, r.top() + 3, r.width() - side - 36, r.height() - 6);
        font.setPointSizeF(16);
        painter->setFont(font);
        painter->setPen(Qt::black);
        const QString title = index.data(Qt::DisplayRole).toString();
        // With a text height of 44 the title gets the upper 26 pixels, aligned to their bottom,
        // and the detail line the lower 20, aligned to their top, so the two lines meet near the
        // middle.
        painter->drawText(text.adjusted(0, 0, 0, -text.height() / 2 + 4),
            Qt::AlignLeft | Qt::AlignBottom,
            painter->fontMetrics().elidedText(title, Qt::ElideRight, text.width()));
        font.setPointSizeF(11);
        painter->setFont(font);
        painter->setPen(QColor(0x80, 0x80, 0x80));
        painter->drawText(text.adjusted(0, text.height() / 2 + 2, 0, 0),
            Qt::AlignLeft | Qt::AlignTop,
            painter->fontMetrics().elidedText(
                index.data(kDetailRole).toString(), Qt::ElideRight, text.width()));
        painter->setPen(QColor(0xA0, 0xA0, 0xA0));
        font.setPointSizeF(14);
        painter->setFont(font);
        painter->drawText(
            QRect(r.right() - 22, r.top(), 18, r.height()), Qt::AlignCenter, QStringLiteral("›"));
        painter->setPen(QColor(0xE0, 0xE0, 0xE0));
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->restore();
    }
};

} // namespace

TJmaListForm::TJmaListForm(TJmaListUpdater::TSettingsSource settings, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("JmaListForm"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("JmaListHeader"));
    header->setStyleSheet(
        QStringLiteral("#JmaListHeader { background: #303030; } QLabel { color: white; }"));
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(6, 2, 4, 2);
    auto *title = new QLabel(QStringLiteral("地震履歴"), header);
    title->setObjectName(QStringLiteral("Label1"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    headerLayout->addWidget(title);
    UpdateButton = new QToolButton(header);
    UpdateButton->setObjectName(QStringLiteral("SpeedButton1"));
    UpdateButton->setAutoRaise(true);
    UpdateButton->setIcon(QIcon(QPixmap::fromImage(
        TImageLists::SmallIcon(TImageLists::SmallIconIndex(QStringLiteral("Refresh_18")), 18))));
    headerLayout->addWidget(UpdateButton);
    headerLayout->addStretch(1);
    LocationLabel = new QLabel(QStringLiteral("現在地の震度"), header);
    LocationLabel->setObjectName(QStringLiteral("LocationLabel"));
    headerLayout->addWidget(LocationLabel);
    Glyph1 = new QLabel(header);
    Glyph1->setObjectName(QStringLiteral("Glyph1"));
    Glyph1->setFixedSize(22, 22);
    // Fits whatever size ShindoIcon delivers into the fixed 22 x 22 label.
    Glyph1->setScaledContents(true);
    headerLayout->addWidget(Glyph1);
    MinimizeButton = new QToolButton(header);
    MinimizeButton->setObjectName(QStringLiteral("MinimizeButton"));
    MinimizeButton->setAutoRaise(true);
    MinimizeButton->setToolTip(QStringLiteral("最小化"));
    MinimizeButton->setIcon(QIcon(QPixmap::fromImage(
        TImageLists::SmallIcon(TImageLists::SmallIconIndex(QStringLiteral("minus_18")), 18))));
    // Stays hidden until ShowHome finds CurrentLocation.IsSensor set.
    MinimizeButton->hide();
    headerLayout->addWidget(MinimizeButton);
    root->addWidget(header);

    ListView1 = new QListWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    // setItemDelegate does not take ownership; the list is given as parent so that it deletes the
    // delegate.
    ListView1->setItemDelegate(new TJmaRowDelegate(ListView1));
    // Headers are 24 pixels high and reports 50, so the view has to ask for each row's size.
    ListView1->setUniformItemSizes(false);
    ListView1->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    root->addWidget(ListView1, 1);

    m_updater = new TJmaListUpdater(std::move(settings), this);
    m_updater->ListChanged = [this](int) { SetListview(); };
    m_updater->HintChanged = [this](const QString &hint) { UpdateButton->setToolTip(hint); };
    // The updater made its first hint in its constructor, before HintChanged was set, so that text
    // has to be fetched here.
    UpdateButton->setToolTip(m_updater->UpdateHint());
    Glyph1->setPixmap(QPixmap::fromImage(TImageLists::ShindoIcon(0)));

    connect(UpdateButton, &QToolButton::clicked, this, [this] { m_updater->UpdateNow(); });
    connect(MinimizeButton, &QToolButton::clicked, this, &TJmaListForm::minimizeRequested);
    connect(ListView1, &QListWidget::itemClicked, this, &TJmaListForm::ItemClicked);
}

// The updater is deleted as a child by the base destructor, and its own destructor joins the
// worker threads.
TJmaListForm::~TJmaListForm() = default;

void TJmaListForm::SetListview()
{
    try {
        // Painting is held back while the rows are replaced. Both the normal path and the handler
        // turn it on again, as the list would otherwise stop repainting after an exception.
        ListView1->setUpdatesEnabled(false);
        ListView1->clear();
        const auto &rows = m_updater->Model().Rows();
        for (size_t i = 0; i < rows.size(); ++i) {
            const TJmaListRow &row = rows[i];
            // Passing the list as parent appends the item and gives the list ownership of it.
            auto *item = new QListWidgetItem(row.Text, ListView1);
            item->setData(kRowRole, static_cast<int>(i));
            item->setData(kDetailRole, row.Detail);
            item->setData(kHeaderRole, row.IsHeader);
            item->setData(kImageRole, row.ImageIndex);
            // A header can't be selected, yet it is enabled and still reports clicks; ItemClicked
            // ignores those because the model has no record for it.
            if (row.IsHeader)
                item->setFlags(Qt::ItemIsEnabled);
        }
        // Row 0 is the newest day's header, so row 1 is the report at the top. This only selects
        // it: reportOpened follows from itemClicked, not from a change of the current row.
        if (ListView1->count() > 1)
            ListView1->setCurrentRow(1);
        ListView1->scrollToTop();
        ListView1->setUpdatesEnabled(true);
    } catch (const std::exception &e) {
        ListView1->setUpdatesEnabled(true);
        AddErrorLog(QStringLiteral("TJmaEqInfoForm.SetListview"), QString::fromUtf8(e.what()));
    }
}

// Clicks are dropped from the start of a fetch until its result is in the list or given up. The
// emitted pointer is borrowed: the model's row owns the record through a unique_ptr, so later
// insertions move the row but leave the record where it is.
void TJmaListForm::ItemClicked(QListWidgetItem *item)
{
    if (!item || m_updater->JmaListBusy())
        return;
    TJmaRec *rec = m_updater->Model().RecordAt(item->data(kRowRole).toInt());
    if (rec)
        Q_EMIT reportOpened(rec);
}

void TJmaListForm::ShowHome()
{
    LocationLabel->setText(CurrentLocation.City + u'(' + CurrentLocation.AreaName + u')');
    MinimizeButton->setVisible(CurrentLocation.IsSensor);
}

// Refreshes the place name on each call as well, whether or not there is a site. A null site puts
// the glyph back to image 0, as at construction, and removes the tooltip, so no earlier intensity
// stays on show.
void TJmaListForm::SetCurrentLocation(const TSiteRec *site)
{
    ShowHome();
    if (site) {
        Glyph1->setPixmap(QPixmap::fromImage(TImageLists::ShindoIcon(ShindoToIndex(site->Shindo))));
        Glyph1->setToolTip(
            site->CityName + QStringLiteral("の震度: ") + FormatFixed(site->Shindo, 7, 1));
    } else {
        Glyph1->setPixmap(QPixmap::fromImage(TImageLists::ShindoIcon(0)));
        Glyph1->setToolTip(QString());
    }
}

} // namespace tavrio
