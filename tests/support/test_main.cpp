#include <cstdlib>

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "common/globals.h"

// Every test program runs with a QApplication on the offscreen platform and a fresh
// temporary program folder, so no test writes next to the build.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TavrioTests"));
    QTemporaryDir folder;
    tavrio::AppFolder = folder.path();
    tavrio::PicturesFolder = folder.path() + QStringLiteral("/Pictures");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
