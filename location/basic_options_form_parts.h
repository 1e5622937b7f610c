#pragma once

#include <QString>

class QLabel;
class QToolButton;
class QWidget;

// Small pieces the basic settings page's tabs share.
namespace tavrio {

// Height of the menu and bottom bars, and of a row of buttons.
inline constexpr int kBarHeight = 32;

// Shows a picture of the shared small image list on a button and keeps its name as the
// "imageName" property, so the button's state can be read back.
void SetButtonImage(QToolButton *button, const char *name);

// A grey heading over a group of rows, and the grey hint line above a control.
QLabel *MakeHeading(const QString &text, QWidget *parent);
QLabel *MakeHint(const QString &text, QWidget *parent);

} // namespace tavrio
