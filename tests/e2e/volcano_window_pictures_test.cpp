#include <gtest/gtest.h>

#include <QFile>
#include <QHostAddress>
#include <QImage>
#include <QProcess>
#include <QTcpServer>

#include "e2e_harness.h"
#include "window_driver.h"

// The pictures of the volcano camera page in docs/ (volcano-list.png, volcano-details.png),
// taken by the program itself with its title-bar screenshot button while it runs on an X
// server of its own against tools/volcano-server. Run by hand, as scripts/pictures-window
// runs the window's other pictures (after building tavrio, feed-replay, volcano-server
// and tavrio_e2e_tests in build/pictures):
//   QT_QPA_PLATFORM=offscreen build/pictures/tests/tavrio_e2e_tests
//       --gtest_also_run_disabled_tests --gtest_filter='VolcanoWindowPictures.*'
// They write into the source tree's docs/ folder and check only that a picture came out.
namespace {

using namespace tavrio::e2e;

// The drawer's buttons sit under the about block, whose system line may wrap.
constexpr TWindowPoint kDrawerVolcano{40, 205, "the drawer's 火山カメラ button"};
constexpr TWindowPoint kFirstRowArrow{303, 111, "the first camera row's accessory button"};
// The first camera row's name, and the viewer of the details page.
constexpr QRect kFirstRowText(62, 94, 200, 16);
constexpr QRect kViewer(0, 150, 320, 160);

int FreePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

int DarkPixels(const QImage &image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return dark;
}

class VolcanoWindowPictures : public ::testing::Test {
protected:
    void TearDown() override
    {
        m_server.kill();
        m_server.waitForFinished(5000);
    }

    // The program on its own display with the cameras of the volcano server, attached.
    void Run()
    {
        const int port = FreePort();
        ASSERT_GT(port, 0);
        m_server.start(BinaryPath(QStringLiteral("tools/volcano-server/volcano-server")),
            {QStringLiteral("--port"), QString::number(port)});
        ASSERT_TRUE(m_server.waitForStarted(10000)) << "the volcano-server tool is not built";
        QByteArray said;
        ASSERT_TRUE(WaitFor(
            [&] {
                m_server.waitForReadyRead(100);
                said += m_server.readAllStandardOutput();
                return said.contains("VolInfoUrl=");
            },
            20000))
            << "the volcano server never said where it listens";
        const QString data = QStringLiteral("http://127.0.0.1:%1/vois/data").arg(port);

        QString error;
        ASSERT_TRUE(m_x.Start(error)) << error.toStdString();
        ASSERT_TRUE(m_program.Prepare(error)) << error.toStdString();
        ASSERT_TRUE(
            m_feed.Start(SourcePath(QStringLiteral("tools/feed-replay/scenario")), 0, error))
            << error.toStdString();
        m_program.WriteIni(m_feed.FeedUrl(),
            QStringLiteral("[NonUI]\r\nMainFormLeft=0\r\nMainFormTop=0\r\nIsDebug=1\r\n"
                           "[VolCam]\r\nMainURL=%1/tokyo/volcam/volcam.php\r\nImageURL=%1/\r\n")
                .arg(data));
        ASSERT_TRUE(m_program.Start(QStringLiteral("xcb"), m_x.Display()));
        ASSERT_TRUE(m_window.Attach(error)) << error.toStdString();
        m_windowId = m_x.FindWindow(QStringLiteral("強震モニタ by Yahoo"), 10000);
        ASSERT_FALSE(m_windowId.isEmpty());
    }

    // Waits until `box` shows something dark (text, a picture) and holds still.
    bool WaitDrawn(const QRect &box, int minimumDark)
    {
        QImage last;
        int still = 0;
        return WaitFor(
            [&] {
                const QImage now = m_x.Grab(m_windowId, box);
                still = !now.isNull() && now == last ? still + 1 : 0;
                last = now;
                return still >= 2 && DarkPixels(now) >= minimumDark;
            },
            60000);
    }

    QString Screenshot()
    {
        for (const QString &old :
            m_program.Files(QStringLiteral("Pictures"), QStringLiteral("ScreenShot_*.png")))
            QFile::remove(m_program.Path(QStringLiteral("Pictures/") + old));
        QString error;
        if (!m_window.Press(kScreenshotButton, error))
            return {};
        QString found;
        WaitFor(
            [&] {
                found = m_program
                            .Files(QStringLiteral("Pictures"), QStringLiteral("ScreenShot_*.png"))
                            .value(0);
                return !found.isEmpty()
                    && !QImage(m_program.Path(QStringLiteral("Pictures/") + found)).isNull();
            },
            20000);
        return found.isEmpty() ? QString() : m_program.Path(QStringLiteral("Pictures/") + found);
    }

    static bool Publish(const QString &picture, const QString &name)
    {
        const QString target = SourcePath(QStringLiteral("docs/") + name);
        QFile::remove(target);
        return QFile::copy(picture, target);
    }

    QProcess m_server;
    TXSession m_x;
    TFeedReplay m_feed;
    TProgramFolder m_program;
    TWindowDriver m_window{m_x, m_program};
    QString m_windowId;
};

} // namespace

// The camera list of the first region, then the newest picture of its first camera with
// the strip of the others under it.
TEST_F(VolcanoWindowPictures, DISABLED_ListAndDetails)
{
    Run();
    QString error;
    ASSERT_TRUE(m_window.Press(kMenuButton, {QRect(0, 190, 120, 30), "the drawer"}, error))
        << error.toStdString();
    ASSERT_TRUE(m_window.Press(kDrawerVolcano, error)) << error.toStdString();
    ASSERT_TRUE(WaitDrawn(kFirstRowText, 40)) << "the camera list never filled";
    const QString list = Screenshot();
    ASSERT_FALSE(list.isEmpty());
    EXPECT_TRUE(Publish(list, QStringLiteral("volcano-list.png")));

    ASSERT_TRUE(m_window.Press(kFirstRowArrow, {kViewer, "the camera's newest picture"}, error))
        << error.toStdString();
    ASSERT_TRUE(WaitDrawn(kViewer, 200)) << "the details page never showed a picture";
    const QString details = Screenshot();
    ASSERT_FALSE(details.isEmpty());
    EXPECT_TRUE(Publish(details, QStringLiteral("volcano-details.png")));
}
