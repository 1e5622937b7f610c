#include "app/main_window.h"

#include <QCloseEvent>

#include "common/globals.h"
#include "common/log.h"

namespace tavrio {

TMainForm::TMainForm(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Tavrio"));
    resize(320, 600);
    move(100, 100);
}

TMainForm::~TMainForm() = default;

void TMainForm::closeEvent(QCloseEvent *event)
{
    AppClosing.store(true);
    AddLog(ltInfo, QStringLiteral("Tavrio end"));
    event->accept();
}

} // namespace tavrio
