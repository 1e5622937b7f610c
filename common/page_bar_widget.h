#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

namespace tavrio {

// The bar at the top of a page: the back button, the page's title and, at the right, the
// page's own buttons. Every page with a back button shows this bar, so they all look and
// behave alike; the main window connects the back button when it hosts the page.
class TPageBarWidget final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPageBarWidget)

public:
    // A notch lower than the window's title bar.
    static constexpr int kHeight = 28;

    // `backTag` is the back button's "tag" (the page it belongs to); the object names are
    // the ones tests and screenshots find the bar and its button by.
    TPageBarWidget(const QString &objectName, const QString &backButtonName, int backTag,
        const QString &title, QWidget *parent);

    // A flat button with a drawn symbol (see DrawnIcon), added at the right end.
    QToolButton *AddButton(const QString &objectName, const QString &hint, const QString &icon);
    // Any other widget (a badge, a label), added at the right end.
    void AddWidget(QWidget *widget);

    QToolButton *BackButton = nullptr;
    QLabel *Title = nullptr;
};

// A flat button for the coloured bars: white symbol, no frame, a light square on hover.
QToolButton *MakeFlatButton(QWidget *parent, const QString &objectName, const QString &hint);

} // namespace tavrio
