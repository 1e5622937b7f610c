/*
 * Makes the icons and grey labels for the settings tabs; a label passed a parent is deleted with
 * it, so callers need not keep the pointer.
 */
#include "location/basic_options_form_parts.h"

#include <QLabel>
#include <QPixmap>
#include <QToolButton>

#include "common/image_lists.h"

namespace tavrio {

void SetButtonImage(QToolButton *button, const char *name)
{
    const QString text = QString::fromUtf8(name);
    button->setIcon(
        QIcon(QPixmap::fromImage(TImageLists::SmallIcon(TImageLists::SmallIconIndex(text), 18))));
    // Set from the same text as the icon, so picture and name change together on each call.
    button->setProperty("imageName", text);
}

QLabel *MakeHeading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: #707070; font-weight: bold; padding-top: 6px;"));
    return label;
}

QLabel *MakeHint(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #909090; font-size: 10px;"));
    return label;
}

} // namespace tavrio
