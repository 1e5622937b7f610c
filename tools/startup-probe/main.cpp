// startup-probe: the start-up of main.cpp, timed from inside.
//
//   startup-probe <scenario folder> [--t0 <ns since 1970>] [--timeout <s>]
//
// Creates and shows the main window exactly as the program does, with its program
// folder (the probe's own folder, so copy the probe into an empty temporary folder
// first) pointed at an in-process feed replay on loopback and every other service at
// a closed loopback port. Prints one line of name=value pairs, milliseconds since the
// process started: --t0 is the moment the caller started it (taken just before exec);
// without it the kernel's start time of the process (10 ms steps) is used. The replay
// server is started before the program's path begins and its set-up time is left out
// of every number after "main", so the numbers are the program's. The cpu_ values are
// the UI thread's own processor time up to the same moment (cpu_main: the whole
// process before main), which a busy machine does not stretch. Closes the window after
// the first frame has been painted.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QStringList>
#include <QTimer>

#include "app/application_on_error.h"
#include "app/main_window.h"
#include "app/platform.h"
#include "app/realtime_map_widget.h"
#include "common/endpoints.h"
#include "common/globals.h"
#include "common/log.h"
#include "feed_replay.h"

using namespace tavrio;

namespace {

using TClock = std::chrono::steady_clock;

double CpuMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One moment of the start-up: when, and how much processor time the UI thread had
// used by then.
struct TStage {
    TClock::time_point At;
    double ThreadCpuMs = 0.0;

    static TStage Now() { return {TClock::now(), CpuMs(CLOCK_THREAD_CPUTIME_ID)}; }
};

class TTavrioApplication final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        return GuardedNotify([&] { return QApplication::notify(receiver, event); });
    }
};

// How long ago the process started, in ms, from the caller's time stamp or the kernel's
// start time (clock ticks since boot).
double MsSinceProcessStart(std::optional<long long> t0Ns)
{
    timespec now{};
    if (t0Ns) {
        clock_gettime(CLOCK_REALTIME, &now);
        const long long nowNs = now.tv_sec * 1000000000LL + now.tv_nsec;
        return static_cast<double>(nowNs - *t0Ns) / 1e6;
    }
    clock_gettime(CLOCK_BOOTTIME, &now);
    std::ifstream stat("/proc/self/stat");
    std::string line;
    std::getline(stat, line);
    // Field 22 (starttime); the command name in field 2 may hold blanks, so count
    // from its closing parenthesis.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) { }
    const double startS = std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
    return (static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 - startS)
        * 1000.0;
}

// Watches paint events of the main window and of the map's paint box.
class TPaintWatch final : public QObject {
public:
    TPaintWatch(QWidget *window, TBufferPaintBox *map, QLabel *indexLabel)
        : m_window(window)
        , m_map(map)
        , m_indexLabel(indexLabel)
    {
    }

    std::optional<TStage> WindowPainted, BaseMapPainted, FramePaintStart, FramePainted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        const TStage now = TStage::Now();
        if (watched == m_window && !WindowPainted)
            WindowPainted = now;
        if (watched != m_map || !m_map->RepaintReady())
            return false;
        if (!BaseMapPainted)
            BaseMapPainted = now;
        if (!FramePaintStart && !m_indexLabel->text().isEmpty()) {
            // The index label is first filled by the monitor cycle, in the same tick
            // that asks for this repaint with the frame drawn in. A frame that comes
            // before the window's first paint is in that paint, with the base map.
            FramePaintStart = now;
            // Runs once this paint has been drawn and flushed to the window system.
            QTimer::singleShot(0, this, [this] {
                FramePainted = TStage::Now();
                AppClosing = true;
                m_window->close();
            });
        }
        return false;
    }

private:
    QWidget *m_window;
    TBufferPaintBox *m_map;
    QLabel *m_indexLabel;
};

} // namespace

int main(int argc, char *argv[])
{
    const auto mainEntered = TClock::now();
    const double cpuBeforeMain = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    std::optional<long long> t0Ns;
    const char *scenario = nullptr;
    int timeoutS = 10;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--t0" && i + 1 < argc)
            t0Ns = std::stoll(argv[++i]);
        else if (arg == "--timeout" && i + 1 < argc)
            timeoutS = std::stoi(argv[++i]);
        else
            scenario = argv[i];
    }
    const double preMainMs = MsSinceProcessStart(t0Ns)
        - std::chrono::duration<double, std::milli>(TClock::now() - mainEntered).count();
    if (!scenario) {
        std::fprintf(stderr, "usage: startup-probe <scenario folder> [--t0 ns] [--timeout s]\n");
        return 2;
    }

    // The stand-in feed, before anything of the program's own.
    const auto serverStart = TClock::now();
    const double uiCpuAtServerStart = CpuMs(CLOCK_THREAD_CPUTIME_ID);
    replay::TFeedReplay replay;
    QString error;
    if (!replay.LoadFolder(QString::fromLocal8Bit(scenario), &error)) {
        std::fprintf(stderr, "startup-probe: %s\n", qPrintable(error));
        return 1;
    }
    // The quiet part of the recording, as the replay program plays it by default.
    replay.SetAnchor(TruncToSecond(SystemNow()) - 5 * kOneSecond);
    const int port = replay.Start();
    if (port < 0) {
        std::fprintf(stderr, "startup-probe: cannot listen on loopback\n");
        return 1;
    }
    const auto serverReady = TClock::now();
    const double uiCpuAtServerReady = CpuMs(CLOCK_THREAD_CPUTIME_ID);

    // From here on: main.cpp's path. Times below are shifted back by the server's
    // set-up so that they read as if the program had started on its own.
    const auto since = [&](TClock::time_point t) {
        return preMainMs + std::chrono::duration<double, std::milli>(t - mainEntered).count()
            - std::chrono::duration<double, std::milli>(serverReady - serverStart).count();
    };

    TTavrioApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrio"));
    QFont uiFont(QStringLiteral("Noto Sans CJK JP"));
    uiFont.setPixelSize(12);
    QApplication::setFont(uiFont);
    const TStage appReady = TStage::Now();

    InitFolder();
    {
        // The same settings file scripts/run --demo writes, made here because the port
        // is known only now.
        QString ini = QStringLiteral("[NetAccess]\r\nYahooURL=http://127.0.0.1:%1/RealTimeData/"
                                     "(date)/(datetime).json\r\nNTPServerURL=127.0.0.1\r\n"
                                     "NTPPort=9\r\n[Endpoints]\r\n")
                          .arg(port);
        for (const QString &key : EndpointKeys())
            ini += key + QStringLiteral("=http://127.0.0.1:9/\r\n");
        QFile file(AppFolder + QStringLiteral("/Tavrio.ini"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(ini.toUtf8()) < 0) {
            std::fprintf(stderr, "startup-probe: cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    QString version;
    GetVersionInfo(version);
    AppVersion = version;

    auto log = std::make_unique<TLog>();
    log->Start();
    AddLog(ltInfo, QStringLiteral("Tavrio start"));

    int rc = 0;
    std::optional<TStage> windowCreated, windowShown;
    std::optional<TClock::time_point> firstRequest;
    std::optional<TPaintWatch> watch;
    std::atomic<bool> watching{true};
    std::thread requestWatch;
    {
        TMainForm window;
        windowCreated = TStage::Now();
        auto *map = window.findChild<TBufferPaintBox *>(QStringLiteral("PaintBox1"));
        auto *index = window.findChild<QLabel *>(QStringLiteral("KyoshinIndexStr"));
        if (!map || !index) {
            std::fprintf(stderr, "startup-probe: the map widgets are missing\n");
            return 1;
        }
        watch.emplace(&window, map, index);
        window.installEventFilter(&*watch);
        map->installEventFilter(&*watch);
        window.show();
        windowShown = TStage::Now();
        // The fetch schedule starts with the window; the first document request is
        // seen on the server's side, polled finely only until it arrives.
        requestWatch = std::thread([&] {
            while (watching.load() && replay.DocumentRequestCount() == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            if (replay.DocumentRequestCount() > 0)
                firstRequest = TClock::now();
        });
        QTimer::singleShot(timeoutS * 1000, &window, [&] {
            std::fprintf(stderr, "startup-probe: no frame within %d s\n", timeoutS);
            rc = 3;
            AppClosing = true;
            window.close();
        });
        const int loop = app.exec();
        if (rc == 0)
            rc = loop;
        watching = false;
        requestWatch.join();
    }
    log.reset();
    replay.Stop();

    const double serverMs
        = std::chrono::duration<double, std::milli>(serverReady - serverStart).count();
    QStringList fields{QStringLiteral("main=%1").arg(preMainMs, 0, 'f', 1),
        QStringLiteral("cpu_main=%1").arg(cpuBeforeMain, 0, 'f', 1)};
    const auto add = [&](const char *name, const std::optional<TStage> &stage) {
        const QString key = QString::fromLatin1(name);
        if (!stage) {
            fields << key + QStringLiteral("=-");
            return;
        }
        fields << key + QStringLiteral("=%1").arg(since(stage->At), 0, 'f', 1);
        // The UI thread is the process's first thread, so its clock holds the time
        // before main too; less what the replay's set-up took of it.
        fields << QStringLiteral("cpu_") + key
                + QStringLiteral("=%1").arg(
                    stage->ThreadCpuMs - uiCpuAtServerReady + uiCpuAtServerStart, 0, 'f', 1);
    };
    add("app", appReady);
    add("created", windowCreated);
    add("shown", windowShown);
    add("window_painted", watch->WindowPainted);
    add("basemap_painted", watch->BaseMapPainted);
    fields << (firstRequest ? QStringLiteral("request=%1").arg(since(*firstRequest), 0, 'f', 1)
                            : QStringLiteral("request=-"));
    add("frame_paint", watch->FramePaintStart);
    add("frame_painted", watch->FramePainted);
    fields << QStringLiteral("replay_setup=%1").arg(serverMs, 0, 'f', 1);
    std::printf("%s\n", qPrintable(fields.join(QLatin1Char(' '))));
    return rc;
}
