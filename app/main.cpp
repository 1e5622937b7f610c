#include <memory>

#include <QApplication>

#include "app/main_window.h"
#include "app/platform.h"
#include "common/globals.h"
#include "common/log.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrio"));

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
