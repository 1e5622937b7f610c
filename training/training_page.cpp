/*
 * Builds the training page's widgets and ties them to a TTrainingConsole, which holds the state.
 * User actions go to the console through the connected handlers; the console answers with its
 * changed signal, whose flags tell Refresh which widgets to reload. List rows are addressed by
 * position, so they are filled in the same order as the console's vectors. Construction has a
 * fixed order: console first, then the three stacked pages and the details pane, then the changed
 * connection and one full Refresh.
 */
#include "training/training_page.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/date_time.h"
#include "common/image_lists.h"
#include "common/page_bar_widget.h"
#include "training/training_console.h"

namespace tavrio {

namespace {

// The value is laid out as alpha, red, green, blue: FF FF 00 00 is opaque pure red.
const QColor kAlertRed = QColor::fromRgba(0xFFFF0000u);

QIcon SmallIcon(const char *name)
{
    const int index = TImageLists::SmallIconIndex(QString::fromLatin1(name));
    return QIcon(QPixmap::fromImage(TImageLists::SmallIcon(index, 18)));
}

// The button carries no text, so the hint is its only wording. The parent owns it, which is why
// callers may keep just a local pointer.
QToolButton *IconButton(QWidget *parent, const char *icon, const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setIcon(SmallIcon(icon));
    button->setToolTip(hint);
    button->setAutoRaise(true);
    return button;
}

QDate ToDate(TDateTime value)
{
    return ToQDateTime(value).date();
}

// Gives midnight at the start of the day. This holds for the end of the search period as well, so
// the console receives the beginning of the end date, not its last moment.
TDateTime FromDate(const QDate &date)
{
    return FromQDateTime(QDateTime(date, QTime(0, 0)));
}

// Reads the modifier state at the time of the call, so it has to be asked inside the click handler
// and not later.
bool ShiftHeld()
{
    return QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
}

// The report number drawn black and centred on a transparent 24 x 24 picture.
QIcon ReportNumberIcon(int number)
{
    QPixmap pixmap(24, 24);
    // A new pixmap has undefined contents; without the fill the digits would sit on garbage.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QString::number(number));
    // Painting has to be finished before the pixmap is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

// The console is created in the initializer list because the page builders already read from it
// and connect to it. As a child of the page it is deleted with it.
TTrainingPage::TTrainingPage(std::shared_ptr<TTrainingQueue> queue, QWidget *parent)
    : QWidget(parent)
    , m_console(new TTrainingConsole(std::move(queue), this))
{
    setObjectName(QStringLiteral("TrainingLayout"));
    // The window is 320 pixels wide; the search box must not widen it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *root = new QVBoxLayout(this);
    // Stops the layout from forcing its own minimum size on the page, which would defeat the
    // Ignored width policy above.
    root->setSizeConstraint(QLayout::SetNoConstraint);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(2);

    auto *bar = new TPageBarWidget(QStringLiteral("TrainingBar"),
        QStringLiteral("SpeedButtonTrainingBack"), 7, QStringLiteral("訓練"), this);
    BackButton = bar->BackButton;
    root->addWidget(bar);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("TrainingTabControl"));
    // Page indexes equal the TPage values (tpList 0, tpEpicenter 1, tpDetails 2), and Refresh
    // passes Page() straight to the stack. A new TPage value needs another page here, in the same
    // position.
    for (int i = 0; i < 3; ++i)
        m_pages->addWidget(new QWidget(m_pages));
    BuildListPage(m_pages->widget(TTrainingConsole::tpList));
    BuildEpicenterPage(m_pages->widget(TTrainingConsole::tpEpicenter));
    BuildDetailsPage(m_pages->widget(TTrainingConsole::tpDetails));
    root->addWidget(m_pages, 1);

    // The details pane: collapsed until opened.
    m_paneToggle = new QToolButton(this);
    m_paneToggle->setText(QStringLiteral("訓練報の詳細"));
    m_paneToggle->setCheckable(true);
    m_paneToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_paneToggle->setArrowType(Qt::RightArrow);
    root->addWidget(m_paneToggle);
    m_pane = new QWidget(this);
    auto *paneLayout = new QHBoxLayout(m_pane);
    paneLayout->setContentsMargins(4, 0, 4, 4);
    Memo1 = new QPlainTextEdit(m_pane);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFixedHeight(150);
    paneLayout->addWidget(Memo1, 1);
    QToolButton *copy = IconButton(m_pane, "Copy_18", QStringLiteral("コピー"));
    paneLayout->addWidget(copy, 0, Qt::AlignTop);
    // Matches the unchecked toggle and the console's collapsed default. No toggled signal is sent
    // for the initial state, so the three have to agree from the start.
    m_pane->hide();
    root->addWidget(m_pane);
    connect(m_paneToggle, &QToolButton::toggled, this, [this](bool open) {
        m_pane->setVisible(open);
        m_paneToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_console->SetDetailsExpanded(open);
    });
    connect(copy, &QToolButton::clicked, this, [this] { m_console->CopyReportText(); });

    // Connected after everything is built, because Refresh uses widgets from all the pages. Both
    // objects live on the UI thread, so Refresh runs inside the console's emit.
    connect(m_console, &TTrainingConsole::changed, this, &TTrainingPage::Refresh);
    // All bits set: loads every widget from the console once, replacing the widgets' own defaults.
    Refresh(~0);
}

TTrainingPage::~TTrainingPage() = default;

void TTrainingPage::BuildListPage(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 0, 4, 0);

    auto *search = new QGroupBox(QStringLiteral("検索"), page);
    auto *grid = new QVBoxLayout(search);
    // Adds a labelled line to the search box and returns its layout, so the caller can append the
    // input widgets after the label.
    auto row = [&](const QString &label) {
        auto *line = new QHBoxLayout;
        line->addWidget(new QLabel(label, search));
        grid->addLayout(line);
        return line;
    };
    QHBoxLayout *period = row(QStringLiteral("期間:"));
    DateEdit1 = new QDateEdit(search);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    DateEdit2 = new QDateEdit(search);
    DateEdit2->setObjectName(QStringLiteral("DateEdit2"));
    for (QDateEdit *edit : {DateEdit1, DateEdit2}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    }
    period->addWidget(DateEdit1, 1);
    period->addWidget(new QLabel(QStringLiteral("～"), search));
    period->addWidget(DateEdit2, 1);

    ComboBox1 = new QComboBox(search);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox2 = new QComboBox(search);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    // The item position is itself the threshold index exchanged with the console, in both
    // directions, so the items must not be sorted or filtered here.
    ComboBox1->addItems(TTrainingConsole::ThresholdItems());
    ComboBox2->addItems(TTrainingConsole::ThresholdItems());
    row(QStringLiteral("マグニチュード:"))->addWidget(ComboBox1, 1);
    row(QStringLiteral("最大震度:"))->addWidget(ComboBox2, 1);

    QHBoxLayout *epicentre = row(QStringLiteral("震央:"));
    Edit1 = new QLineEdit(search);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    epicentre->addWidget(Edit1, 1);
    QToolButton *ellipsis = IconButton(search, "More_18", QStringLiteral("震央名を指定します"));
    epicentre->addWidget(ellipsis);

    auto *buttons = new QHBoxLayout;
    QToolButton *load = IconButton(search, "Folder_18", QStringLiteral("データファイルを読み込む"));
    QToolButton *discard
        = IconButton(search, "Delete_18", QStringLiteral("データファイルを破棄する"));
    QToolButton *find = IconButton(search, "Search_18", QStringLiteral("検索して抽出する"));
    // Kept as a member, unlike its neighbours, because Refresh shows and hides it according to
    // CancelVisible.
    m_cancelButton = IconButton(search, "Cancel_18", QStringLiteral("訓練報をキャンセルする"));
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));
    load->setObjectName(QStringLiteral("LoadButton"));
    find->setObjectName(QStringLiteral("SearchButton"));
    buttons->addWidget(load);
    buttons->addWidget(discard);
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(find);
    grid->addLayout(buttons);
    layout->addWidget(search);

    auto *sortBar = new QHBoxLayout;
    sortBar->addWidget(new QLabel(QStringLiteral("並び順"), page));
    m_sortGroup = new QButtonGroup(page);
    const std::pair<const char *, TTrainingConsole::TSortOrder> orders[] = {
        {"時間", TTrainingConsole::soTime},
        {"マグニチュード", TTrainingConsole::soMagnitude},
        {"震度", TTrainingConsole::soShindo},
        {"震央", TTrainingConsole::soEpicenter},
    };
    for (const auto &[text, order] : orders) {
        auto *radio = new QRadioButton(QString::fromUtf8(text), page);
        // Has to match the console's initial sort order: Refresh does not touch these buttons, so
        // nothing would correct a difference.
        radio->setChecked(order == TTrainingConsole::soTime);
        // The enum value serves as the button id, and the idClicked handler casts it back.
        m_sortGroup->addButton(radio, order);
        sortBar->addWidget(radio);
    }
    sortBar->addStretch(1);
    layout->addLayout(sortBar);

    Label1 = new QLabel(page);
    Label1->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(Label1);

    ListView1 = new QTreeWidget(page);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setColumnCount(2);
    ListView1->setHeaderHidden(true);
    ListView1->setRootIsDecorated(false);
    // Rows hold two lines of text, so their height must come from the contents.
    ListView1->setUniformRowHeights(false);
    // The hidden header still sets the column widths. With the last section no longer stretching,
    // the text column takes the free space and the arrow column stays as narrow as its sign.
    ListView1->header()->setStretchLastSection(false);
    ListView1->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    ListView1->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    layout->addWidget(ListView1, 1);

    // The handlers are connected after the combo boxes are filled. Adding the first item to an
    // empty box moves its index from -1 to 0, and a connected handler would send that 0 to the
    // console, replacing a magnitude index of 5.
    connect(DateEdit1, &QDateEdit::dateChanged, this,
        [this](const QDate &date) { m_console->SetStartDate(FromDate(date)); });
    connect(DateEdit2, &QDateEdit::dateChanged, this,
        [this](const QDate &date) { m_console->SetEndDate(FromDate(date)); });
    connect(ComboBox1, qOverload<int>(&QComboBox::currentIndexChanged), this,
        [this](int index) { m_console->SetMagnitudeIndex(index); });
    connect(ComboBox2, qOverload<int>(&QComboBox::currentIndexChanged), this,
        [this](int index) { m_console->SetShindoIndex(index); });
    connect(ellipsis, &QToolButton::clicked, this, [this] { m_console->ShowEpicenterPage(); });
    connect(load, &QToolButton::clicked, this, [this] { m_console->DoActivate(); });
    connect(discard, &QToolButton::clicked, this, [this] { m_console->Discard(); });
    connect(find, &QToolButton::clicked, this, [this] { m_console->Search(); });
    connect(
        m_cancelButton, &QToolButton::clicked, this, [this] { m_console->CancelButtonClick(); });
    connect(m_sortGroup, &QButtonGroup::idClicked, this,
        [this](int id) { m_console->SetSortOrder(static_cast<TTrainingConsole::TSortOrder>(id)); });
    connect(ListView1, &QTreeWidget::itemClicked, this, &TTrainingPage::ListView1Clicked);
}

void TTrainingPage::BuildEpicenterPage(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 0, 4, 0);
    auto *bar = new QHBoxLayout;
    QToolButton *back = IconButton(page, "ArrowBack_18", QStringLiteral("戻る"));
    bar->addWidget(back);
    bar->addWidget(new QLabel(QStringLiteral("震央名を指定します"), page), 1);
    QToolButton *choose = IconButton(page, "Check_18", QStringLiteral("選択"));
    choose->setObjectName(QStringLiteral("ChooseButton"));
    bar->addWidget(choose);
    layout->addLayout(bar);
    ListBox1 = new QListWidget(page);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    // Filled once; Refresh does not reload this list, so the console must have its choices ready
    // when the page is built. Row n is choice n, which ChooseEpicenter relies on.
    for (const TEpicenterChoice &choice : m_console->EpicenterChoices())
        ListBox1->addItem(choice.Text);
    layout->addWidget(ListBox1, 1);
    connect(back, &QToolButton::clicked, this, [this] { m_console->ShowListPage(); });
    // currentRow is -1 while no row is current; the console accepts that value.
    connect(choose, &QToolButton::clicked, this,
        [this] { m_console->ChooseEpicenter(ListBox1->currentRow()); });
}

void TTrainingPage::BuildDetailsPage(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 0, 4, 0);
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("緊急地震速報 詳細"), page), 1);
    Button1 = new QPushButton(QStringLiteral("発報開始"), page);
    Button1->setObjectName(QStringLiteral("Button1"));
    bar->addWidget(Button1);
    layout->addLayout(bar);
    Label10 = new QLabel(page);
    Label10->setObjectName(QStringLiteral("Label10"));
    Label10->setWordWrap(true);
    layout->addWidget(Label10);
    ListView2 = new QListWidget(page);
    ListView2->setObjectName(QStringLiteral("ListView2"));
    // The size of the pictures from ReportNumberIcon; a smaller icon size would shrink the digits.
    ListView2->setIconSize(QSize(24, 24));
    layout->addWidget(ListView2, 1);
    connect(Button1, &QPushButton::clicked, this, [this] { m_console->Button1Click(ShiftHeld()); });
}

void TTrainingPage::ListView1Clicked(QTreeWidgetItem *item, int column)
{
    if (!item)
        return;
    // Column 1 holds the arrow, so clicking the arrow of the third row sends row 2 with accessory
    // true. The index is taken before the call, and `item` must not be used after it: a refresh of
    // the events during the call deletes the items.
    m_console->ListView1ItemClick(ListView1->indexOfTopLevelItem(item), column == 1, ShiftHeld());
}

bool TTrainingPage::OnFirstTab() const
{
    return m_console->Page() == TTrainingConsole::tpList;
}

void TTrainingPage::GotoFirstTab()
{
    // Asks the console instead of switching m_pages directly; the stack follows through chPage, so
    // the two cannot disagree.
    m_console->ShowListPage();
}

void TTrainingPage::SetFreeTimer()
{
    m_console->SetFreeTimer();
}

void TTrainingPage::ResetFreeTimer()
{
    m_console->ResetFreeTimer();
}

// Flags are tested independently and may be combined: 3 is chStatus plus chEvents and reloads the
// status label and the event list, leaving the rest alone.
void TTrainingPage::Refresh(int what)
{
    if (what & TTrainingConsole::chStatus)
        Label1->setText(m_console->StatusText());
    if (what & TTrainingConsole::chEvents)
        FillEvents();
    if (what & TTrainingConsole::chDetails) {
        Label10->setText(m_console->Label10Text());
        FillReports();
    }
    if (what & TTrainingConsole::chPage)
        m_pages->setCurrentIndex(m_console->Page());
    if (what & TTrainingConsole::chMemo)
        Memo1->setPlainText(m_console->MemoText());
    if (what & TTrainingConsole::chCancel)
        m_cancelButton->setVisible(m_console->CancelVisible());
    if (what & TTrainingConsole::chSearch) {
        // Without the blockers, writing the widgets would run their change handlers and feed the
        // values back into the console. A start date of 16:10 would return as midnight, since the
        // date box keeps no time of day. They last until the end of this block; Edit1 needs none,
        // having no handler.
        const QSignalBlocker b1(DateEdit1), b2(DateEdit2), b3(ComboBox1), b4(ComboBox2);
        DateEdit1->setDate(ToDate(m_console->StartDate()));
        DateEdit2->setDate(ToDate(m_console->EndDate()));
        ComboBox1->setCurrentIndex(m_console->MagnitudeIndex());
        ComboBox2->setCurrentIndex(m_console->ShindoIndex());
        Edit1->setText(m_console->EpicenterText());
        Edit1->setToolTip(m_console->EpicenterHint());
    }
}

void TTrainingPage::FillEvents()
{
    // Deletes the old items, so the selection is lost and pointers to them become invalid.
    ListView1->clear();
    for (const TTrainingEventRow &row : m_console->EventRows()) {
        auto *item = new QTreeWidgetItem(ListView1);
        // The line break puts both texts in one cell, leaving column 1 free for the details arrow.
        item->setText(0, row.Text + u'\n' + row.Detail);
        item->setText(1, QStringLiteral("›"));
        item->setToolTip(1, QStringLiteral("詳細"));
        if (row.Red)
            item->setForeground(0, kAlertRed);
    }
}

void TTrainingPage::FillReports()
{
    ListView2->clear();
    for (const TTrainingReportRow &row : m_console->ReportRows()) {
        auto *item = new QListWidgetItem(
            ReportNumberIcon(row.ReportNo), row.Text + u'\n' + row.Detail, ListView2);
        // The row's Alert flag decides this for each report, so one event can mix plain and
        // highlighted rows.
        if (row.Alert) {
            item->setForeground(kAlertRed);
            // font() returns a copy, so the bold version has to be set back on the item.
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
        }
    }
}

} // namespace tavrio
