#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "common/globals.h"
#include "location/edge_gate_view.h"
#include "test_support.h"

// Every test program runs with a QApplication on the offscreen platform and a fresh
// temporary program folder, so no test writes next to the build. Its "Tavrio.ini" keeps
// every outside service on a closed loopback port: settings built from the program folder
// without a file of the test's own never reach the network.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TavrioTests"));
    QTemporaryDir folder;
    tavrio::AppFolder = folder.path();
    tavrio::PicturesFolder = folder.path() + QStringLiteral("/Pictures");
    tavrio::test::WriteFile(
        folder.filePath(QStringLiteral("Tavrio.ini")), tavrio::test::LoopbackIni());
    // The map's web view plugin is built beside the program, not beside the tests.
    tavrio::TEdgeGateView::SetPluginFolder(QStringLiteral(TAVRIO_BINARY_DIR));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
