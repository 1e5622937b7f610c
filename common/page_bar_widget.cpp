/*
 * Builds the coloured bar of a page and the flat buttons on it. The constructor lays out the back
 * button and the title in one row; AddButton styles a button, gives it its icon and passes it to
 * AddWidget, which appends to the same row.
 */
#include "common/page_bar_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "common/drawn_icon.h"

namespace tavrio {

namespace {

// 28 - 4 = 24: with the layout's 2 pixel margins above and below, a button exactly fills the bar's
// height.
constexpr int kButtonSize = TPageBarWidget::kHeight - 4;

} // namespace

QToolButton *MakeFlatButton(QWidget *parent, const QString &objectName, const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setFixedSize(28, 28);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(18, 18));
    button->setStyleSheet(
        QStringLiteral("QToolButton { color: white; border: none; font-size: 16px; }"
                       "QToolButton:hover { background: rgba(255,255,255,40); border-radius: 4px; }"
                       "QToolButton:disabled { color: rgba(255,255,255,90); }"));
    return button;
}

TPageBarWidget::TPageBarWidget(const QString &objectName, const QString &backButtonName,
    int backTag, const QString &title, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(objectName);
    setFixedHeight(kHeight);
    setAttribute(Qt::WA_StyledBackground);
    // The #name selector keeps the background off the child widgets, so the object name must also
    // be a valid style sheet identifier.
    setStyleSheet(QStringLiteral("#%1 { background: #607D8B; }").arg(objectName));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 4, 2);
    layout->setSpacing(2);

    BackButton = MakeFlatButton(this, backButtonName, QStringLiteral("戻る"));
    BackButton->setFixedSize(kButtonSize, kButtonSize);
    BackButton->setIcon(DrawnIcon(QStringLiteral("back")));
    BackButton->setProperty("tag", backTag);
    layout->addWidget(BackButton);
    Title = new QLabel(title, this);
    Title->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    // Stretch 1 gives the title all the spare width, which pushes widgets added later to the right
    // end, in the order of the calls.
    layout->addWidget(Title, 1);
}

QToolButton *TPageBarWidget::AddButton(
    const QString &objectName, const QString &hint, const QString &icon)
{
    QToolButton *button = MakeFlatButton(this, objectName, hint);
    button->setFixedSize(kButtonSize, kButtonSize);
    button->setIcon(DrawnIcon(icon));
    AddWidget(button);
    return button;
}

void TPageBarWidget::AddWidget(QWidget *widget)
{
    widget->setParent(this);
    layout()->addWidget(widget);
}

} // namespace tavrio
