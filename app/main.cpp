#include <algorithm>
#include <chrono>
#include <memory>

#include <QApplication>
#include <QFont>
#include <QTimer>

#include "app/application_on_error.h"
#include "app/main_window.h"
#include "app/platform.h"
#include "common/globals.h"
#include "common/log.h"
#include "settings/options.h"

namespace {

// Errors that reach the event loop are logged and the program goes on.
class TTavrioApplication final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        return tavrio::GuardedNotify([&] { return QApplication::notify(receiver, event); });
    }
};

} // namespace

int main(int argc, char *argv[])
{
    tavrio::LimitHeaps();
    TTavrioApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrio"));
    QFont uiFont(QStringLiteral("Noto Sans CJK JP"));
    uiFont.setPixelSize(12);
    QApplication::setFont(uiFont);

    tavrio::InitFolder();
    QString version;
    tavrio::GetVersionInfo(version);
    tavrio::AppVersion = version;

    auto log = std::make_unique<tavrio::TLog>();
    log->Start();
    tavrio::AddLog(tavrio::ltInfo, QStringLiteral("Tavrio start"));

    int rc = 0;
    {
        tavrio::TMainForm window;
        // The window reads the settings; from here on the logs rotate at their size.
        if (tavrio::Options) {
            const int megabytes = std::clamp(tavrio::Options->KyoshinBasic().LogMaxSize(), 1, 100);
            tavrio::SetLogMaxSize(qint64{megabytes} * 1000 * 1000);
        }
        window.show();
        // Once start-up's passing allocations are gone, and then once a minute (a
        // warning's pictures and logs leave some too).
        QTimer memory;
        memory.setInterval(std::chrono::minutes(1));
        QObject::connect(&memory, &QTimer::timeout, [] { tavrio::ReleaseFreeMemory(); });
        memory.start();
        QTimer::singleShot(std::chrono::seconds(10), &memory, [] { tavrio::ReleaseFreeMemory(); });
        rc = app.exec();
    }
    log.reset();
    return rc;
}
