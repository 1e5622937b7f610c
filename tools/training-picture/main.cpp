// Renders the training page as the user sees it, for docs/:
//
//   training-picture <output folder>
//
// writes training-list.png (the built-in events after loading, searched with the
// default filter) and training-run.png (the Noto Peninsula event's details while a run
// is at its 20th second, with the details pane open). The clock is a manual one, so
// the pictures are the same on every run.

#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QToolButton>

#include "common/date_time.h"
#include "training/training_console.h"
#include "training/training_page.h"

using namespace tavrio;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);

    const TDateTime start = EncodeDateTime(2025, 6, 1, 12, 0, 0);
    UseManualClock(start);
    TTrainingPage page(std::make_shared<TTrainingQueue>());
    page.resize(320, 640);
    page.show();
    TTrainingConsole &console = page.Console();
    console.DoActivate();
    QApplication::processEvents();
    bool ok = page.grab().save(folder + QStringLiteral("/training-list.png"));

    for (const auto &event : console.Events())
        if (event->ReportID == QStringLiteral("20240101161010"))
            console.PrepareDetails(event.get());
    // The details pane's toggle is the only checkable tool button of the page.
    for (QToolButton *button : page.findChildren<QToolButton *>())
        if (button->isCheckable())
            button->setChecked(true);
    console.Button1Click(false);
    for (int tick = 0; tick < 200; ++tick) {
        AdvanceManualClock(0.1);
        console.Timer1Timer();
    }
    console.PrepareDetails(console.MainRec());
    QApplication::processEvents();
    ok = page.grab().save(folder + QStringLiteral("/training-run.png")) && ok;
    console.CancelButtonClick();
    std::printf("%s\n", ok ? "written" : "failed");
    return ok ? 0 : 1;
}
