#include <memory>

#include <QApplication>
#include <QFont>

#include "app/application_on_error.h"
#include "app/main_window.h"
#include "app/platform.h"
#include "common/globals.h"
#include "common/log.h"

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
        window.show();
        rc = app.exec();
    }
    log.reset();
    return rc;
}
