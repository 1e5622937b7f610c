/*
 * Builds the drawer menu from top to bottom in its constructor and reports presses on its page
 * buttons. The child widgets are public members, and apart from the button presses no signal is
 * wired here, so the drawer's owner connects the switches and combo boxes and fills the empty
 * labels. Page buttons carry their number in a "tag" property, and an event filter turns a mouse
 * press on one into pagePressed. The category box takes its rows from the realtime index tables.
 */
#include "app/drawer_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/kyoshin_index.h"

namespace tavrio {

namespace {

// Makes a flat, left-aligned page button. The number goes into the dynamic property "tag",
// readable later with property("tag"), and without a focus policy a click does not take the
// keyboard focus from the page.
QPushButton *PageButton(QWidget *parent, const QString &name, const QString &text, int tag)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setProperty("tag", tag);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { text-align: left; padding: 6px 8px; border: none; color: #202020; }"
        "QPushButton:hover { background: #E0F2F1; }"
        "QPushButton:disabled { color: #A0A0A0; }"));
    return button;
}

} // namespace

TDrawerWidget::TDrawerWidget(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("MultiView1"));
    // The drawer lies over the page, so it has to paint its own background.
    setAutoFillBackground(true);
    // The selector matches the object name set above, which keeps the border and background off
    // the child widgets; renaming the object would lose the style.
    setStyleSheet(
        QStringLiteral("#MultiView1 { background: #FAFAFA; border-right: 1px solid #C0C0C0; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->setSpacing(0);

    auto *about = new QFrame(this);
    about->setObjectName(QStringLiteral("AboutBlock"));
    about->setStyleSheet(
        QStringLiteral("#AboutBlock { background: #20B2AA; } QLabel { color: white; }"));
    auto *aboutLayout = new QVBoxLayout(about);
    aboutLayout->setContentsMargins(8, 8, 8, 8);
    aboutLayout->setSpacing(1);
    AppNameLabel = new QLabel(QStringLiteral("Tavrio"), about);
    AppNameLabel->setObjectName(QStringLiteral("AppNameLabel"));
    // The font is copied, changed and set back, because a widget's own font cannot be edited in
    // place.
    QFont nameFont = AppNameLabel->font();
    nameFont.setPixelSize(16);
    nameFont.setBold(true);
    AppNameLabel->setFont(nameFont);
    // These three labels start without text; only their look is decided here.
    SiteLabel = new QLabel(about);
    SiteLabel->setObjectName(QStringLiteral("SiteLabel"));
    VersionLabel = new QLabel(about);
    VersionLabel->setObjectName(QStringLiteral("VersionLabel"));
    OSNameLabel = new QLabel(about);
    OSNameLabel->setObjectName(QStringLiteral("OSNameLabel"));
    OSNameLabel->setWordWrap(true);
    for (QLabel *label : {SiteLabel, VersionLabel, OSNameLabel}) {
        QFont font = label->font();
        font.setPixelSize(9);
        label->setFont(font);
    }
    SpeedButton37 = new QPushButton(QStringLiteral("Tavrio サイトへ"), about);
    SpeedButton37->setObjectName(QStringLiteral("SpeedButton37"));
    SpeedButton37->setFlat(true);
    SpeedButton37->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; text-align: left; border: none; font-size: 10px; }"));
    // The list type is spelled out because labels and a button have different pointer types, from
    // which no common type could be deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{
             AppNameLabel, SiteLabel, VersionLabel, OSNameLabel, SpeedButton37})
        aboutLayout->addWidget(w);
    layout->addWidget(about);

    MenuButton1 = PageButton(this, QStringLiteral("MenuButton1"), QStringLiteral("詳細設定"), 2);
    MenuButton2 = PageButton(this, QStringLiteral("MenuButton2"), QStringLiteral("基本設定"), 3);
    MenuButton3 = PageButton(this, QStringLiteral("MenuButton3"), QStringLiteral("火山カメラ"), 11);
    MenuButton5 = PageButton(this, QStringLiteral("MenuButton5"), QStringLiteral("訓練"), 7);
    MenuButton4 = PageButton(this, QStringLiteral("MenuButton4"), QStringLiteral("ファイル"), 4);
    MenuButton6 = PageButton(this, QStringLiteral("MenuButton6"), QStringLiteral("終了"), 0);
    // PageButtons() reads the members, so all six buttons must exist before this loop; its order
    // is also the order on screen.
    for (QPushButton *button : PageButtons()) {
        button->installEventFilter(this);
        layout->addWidget(button);
    }

    layout->addSpacing(8);
    Switch1 = new QCheckBox(QStringLiteral("強震モニタ"), this);
    Switch1->setObjectName(QStringLiteral("Switch1"));
    Switch1->setContentsMargins(8, 0, 0, 0);
    layout->addWidget(Switch1);
    // The switch has a frame of its own, so hiding Rectangle22 takes the switch and its space out
    // of the layout together.
    Rectangle22 = new QFrame(this);
    Rectangle22->setObjectName(QStringLiteral("Rectangle22"));
    auto *pushLayout = new QVBoxLayout(Rectangle22);
    pushLayout->setContentsMargins(0, 0, 0, 0);
    Switch2 = new QCheckBox(QStringLiteral("速報受信"), Rectangle22);
    Switch2->setObjectName(QStringLiteral("Switch2"));
    pushLayout->addWidget(Switch2);
    layout->addWidget(Rectangle22);

    auto *indexBox = new QFrame(this);
    indexBox->setObjectName(QStringLiteral("IndexBox"));
    indexBox->setStyleSheet(QStringLiteral("#IndexBox { background: #FFF7C0; }"));
    auto *indexLayout = new QVBoxLayout(indexBox);
    indexLayout->setContentsMargins(6, 6, 6, 6);
    indexLayout->setSpacing(4);
    ComboBox2 = new QComboBox(indexBox);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    // Row numbers equal the category numbers that KyoshinIndexDisplayNames() takes. ComboBox1
    // stays empty here because its names depend on the chosen category.
    ComboBox2->addItems(KyoshinIndexCategoryNames());
    ComboBox1 = new QComboBox(indexBox);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    indexLayout->addWidget(ComboBox2);
    indexLayout->addWidget(ComboBox1);
    layout->addSpacing(6);
    layout->addWidget(indexBox);
    // The stretch takes up the spare height and keeps everything above it packed at the top.
    layout->addStretch(1);
}

// Gives the buttons in screen order, not by number: MenuButton5 stands before MenuButton4.
QList<QPushButton *> TDrawerWidget::PageButtons() const
{
    return {MenuButton1, MenuButton2, MenuButton3, MenuButton5, MenuButton4, MenuButton6};
}

// Listens for the press itself because clicked() does not carry the keyboard modifiers. The event
// is passed on to the base class, so the button still handles its press as usual.
bool TDrawerWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (auto *button = qobject_cast<QPushButton *>(watched))
            Q_EMIT pagePressed(button, static_cast<QMouseEvent *>(event)->modifiers());
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace tavrio
