// libFuzzer target for the recorded early warnings the training console replays (the
// EEWDATA table): any text must load as events and reports, or stop at the line that does
// not parse with the events before it kept, without a crash, a leak or undefined
// behaviour; and whatever loaded must go through what the console does with it: the
// search, an event's details and a run of its reports on a manual clock. Built by
// fuzz/build_readers.sh.

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include "common/date_time.h"
#include "common/globals.h"
#include "common/helpers.h"
#include "common/travel_time.h"
#include "training/training_console.h"
#include "training/training_data.h"

using namespace tavrio;

namespace {

// The lines as the built-in table is read: UTF-8, a byte-order mark skipped, CR LF or LF.
QStringList Lines(const QByteArray &bytes)
{
    QByteArray text = bytes;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    QStringList lines = QString::fromUtf8(text).split(u'\n');
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    AppFolder = QDir::tempPath() + QStringLiteral("/tavrio-eewdata-fuzz");
    QDir().mkpath(AppFolder);
    // The travel-time table the run's wave fronts come from (the built-in one).
    QFile table(QStringLiteral(TAVRIO_SOURCE_DIR "/resources/data/SOJIHYODATA"));
    if (table.open(QIODevice::ReadOnly))
        SojihyoList = std::make_unique<TSojihyoList>(ReadSojihyo(table.readAll()));
    EnsureTrainingQueue();
    UseManualClock(EncodeDateTime(2026, 7, 1, 9, 0, 0));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    SetManualClock(EncodeDateTime(2026, 7, 1, 9, 0, 0));
    const QStringList lines = Lines(
        QByteArray(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1)));

    // The reader on its own: every report belongs to the event above it.
    TEEWList list;
    const TEEWListLoad load = ReadEEWList(lines, list);
    for (const auto &event : list) {
        for (int i = 0; i < static_cast<int>(event->FReports.size()); ++i) {
            const TReportRec *report = event->GetReport(i);
            if (!report || report->ParentRec != event.get())
                __builtin_trap();
            (void)report->IsFinal();
        }
    }
    if (!load.Loaded && (load.FirstDate != 0.0 || load.LastDate != 0.0))
        __builtin_trap();

    // The console: load, search with the thresholds the first byte picks, details and a
    // run of the first events found.
    TTrainingConsole console;
    if (!console.LoadList(lines))
        return 0;
    console.SetMagnitudeIndex(data[0] % 7);
    console.SetShindoIndex((data[0] >> 3) % 7);
    if (console.MagnitudeIndex() == 0 && console.ShindoIndex() == 0)
        console.SetMagnitudeIndex(1);
    console.SetSortOrder(static_cast<TTrainingConsole::TSortOrder>((data[0] >> 6) % 4));
    console.Search();
    const int rows = static_cast<int>(console.EventRows().size());
    for (int row = 0; row < rows && row < 4; ++row) {
        console.ListView1ItemClick(row, true, true);
        console.Button1Click(row > 0); // the later ones appended to the run
    }
    // The run on the manual clock until it ends (a final report is held three minutes,
    // then a minute of posting) or a bound is reached. The console ticks every 100 ms;
    // ticks 3 s apart keep the run's steps and cost a thirtieth.
    for (int tick = 0; tick < 150 && console.Processing(); ++tick) {
        AdvanceManualClock(3.0);
        console.Timer1Timer();
        if (!console.TimeTable().empty())
            (void)TTrainingConsole::ReportText(console.TimeTable().front(), CorrectedNow());
    }
    while (PopItem(TrainingQueue.get()))
        ;
    console.ClearList();
    return 0;
}
