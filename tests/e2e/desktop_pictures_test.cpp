// The pictures of the desktop side in docs/: a warning's notification as a real
// notification daemon (dunst) shows it beside the window, and the tray icon's menu in a
// real tray (trayer). The real program runs on an X server of its own with a session bus
// of the test's own. Run by hand, through scripts/pictures-desktop; they write into the
// source tree's docs/ folder and check only that a picture came out.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "desktop_services.h"
#include "e2e_harness.h"
#include "test_support.h"
#include "window_driver.h"

namespace {

using namespace tavrio::e2e;

QString DocsPath(const QString &name)
{
    return SourcePath(QStringLiteral("docs/") + name);
}

// A desktop program on the test's display and bus, ended with the test.
class TDesktopTool {
public:
    ~TDesktopTool()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
    }
    bool Start(const QString &program, const QStringList &arguments, const QString &display,
        const QString &bus, QString &error)
    {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            error = program + QStringLiteral(" not found (Debian package ") + program
                + QLatin1Char(')');
            return false;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(program, arguments);
        return m_process.waitForStarted(10000);
    }

private:
    QProcess m_process;
};

class DesktopPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        if (!QFile::exists(BinaryPath(QStringLiteral("tools/feed-replay/feed-replay"))))
            GTEST_SKIP() << "the replay server is not built";
        if (!m_program.Prepare(error) || !m_x.Start(error) || !m_bus.Start(error))
            GTEST_SKIP() << error.toStdString();
    }

    // The window found, ready and painted.
    bool StartProgram(int secondsIntoRecording, const QString &ini, QString &error)
    {
        if (!m_replay.Start(SourcePath(QStringLiteral("tools/feed-replay/scenario")),
                secondsIntoRecording, error))
            return false;
        m_program.WriteIni(m_replay.FeedUrl(), QStringLiteral("[NonUI]\r\nIsDebug=1\r\n") + ini);
        m_program.SetEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.Address());
        if (!m_program.Start(QStringLiteral("xcb"), m_x.Display()))
            return false;
        m_driver = std::make_unique<TWindowDriver>(m_x, m_program);
        if (!m_driver->Attach(error))
            return false;
        m_window = m_x.FindWindow(QStringLiteral("強震モニタ by Yahoo"), 20000);
        return !m_window.isEmpty();
    }

    // The first visible window of a class and its place on the screen.
    QRect WindowOf(const QString &windowClass, QString *id = nullptr)
    {
        QString found;
        WaitFor(
            [&] {
                QString output;
                m_x.Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                QStringLiteral("--class"), windowClass},
                    &output);
                found = output.section(u'\n', 0, 0).trimmed();
                return !found.isEmpty();
            },
            60000);
        if (found.isEmpty())
            return {};
        if (id)
            *id = found;
        QString geometry;
        m_x.Xdotool(
            {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), found}, &geometry);
        QMap<QString, int> v;
        for (const QString &line : geometry.split(u'\n'))
            v[line.section(u'=', 0, 0)] = line.section(u'=', 1).toInt();
        return QRect(v.value(QStringLiteral("X")), v.value(QStringLiteral("Y")),
            v.value(QStringLiteral("WIDTH")), v.value(QStringLiteral("HEIGHT")));
    }

    // A part of the screen, in screen pixels.
    QImage Screen(const QRect &box)
    {
        QString root;
        m_x.Xdotool({QStringLiteral("search"), QStringLiteral("--maxdepth"), QStringLiteral("0"),
                        QStringLiteral("--name"), QStringLiteral("")},
            &root);
        return m_x.Grab(root.section(u'\n', 0, 0).trimmed(), box);
    }

    TProgramFolder m_program;
    TXSession m_x;
    tavrio::test::TSessionBus m_bus;
    TFeedReplay m_replay;
    std::unique_ptr<TWindowDriver> m_driver;
    QString m_window;
};

} // namespace

TEST_F(DesktopPictures, DISABLED_WarningNotification)
{
    QTemporaryDir config;
    // Beside the window (which opens at 100, 100, 320 wide), in the program's font.
    tavrio::test::WriteFile(config.filePath(QStringLiteral("dunstrc")),
        "[global]\n"
        "origin = top-left\n"
        "offset = 440x100\n"
        "width = 380\n"
        "font = Noto Sans CJK JP 11\n"
        "frame_width = 2\n"
        "padding = 10\n"
        "horizontal_padding = 12\n"
        "format = \"<b>%s</b>\\n%b\"\n"
        "icon_position = off\n"
        "[urgency_critical]\n"
        "background = \"#7a1010\"\n"
        "foreground = \"#ffffff\"\n"
        "frame_color = \"#ff5050\"\n"
        "timeout = 0\n");
    TDesktopTool dunst;
    QString error;
    ASSERT_TRUE(dunst.Start(QStringLiteral("dunst"),
        {QStringLiteral("-config"), config.filePath(QStringLiteral("dunstrc"))}, m_x.Display(),
        m_bus.Address(), error))
        << error.toStdString();
    // The recording's warning begins a few seconds after the first request.
    ASSERT_TRUE(StartProgram(50, QString(), error)) << error.toStdString();
    const QRect note = WindowOf(QStringLiteral("Dunst"));
    ASSERT_FALSE(note.isEmpty()) << "no notification was shown";
    // Let a later report replace the first one, and the window show the warning.
    WaitFor([] { return false; }, 6000);
    const QRect shown = WindowOf(QStringLiteral("Dunst"));
    const QRect box = QRect(90, 90, 340, 620).united(shown.adjusted(-10, -10, 10, 10));
    const QImage picture = Screen(box);
    ASSERT_FALSE(picture.isNull());
    ASSERT_TRUE(picture.save(DocsPath(QStringLiteral("desktop-notification.png"))));
}

TEST_F(DesktopPictures, DISABLED_TrayMenu)
{
    TDesktopTool trayer;
    QString error;
    ASSERT_TRUE(trayer.Start(QStringLiteral("trayer"),
        {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
            QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
            QStringLiteral("--height"), QStringLiteral("28"), QStringLiteral("--iconspacing"),
            QStringLiteral("4"), QStringLiteral("--transparent"), QStringLiteral("true"),
            QStringLiteral("--alpha"), QStringLiteral("0"), QStringLiteral("--tint"),
            QStringLiteral("0x303a48")},
        m_x.Display(), m_bus.Address(), error))
        << error.toStdString();
    // A quiet feed: the recording's first minute.
    ASSERT_TRUE(StartProgram(0, QString(), error)) << error.toStdString();
    QString trayId;
    const QRect tray = WindowOf(QStringLiteral("trayer"), &trayId);
    ASSERT_FALSE(tray.isEmpty()) << "the tray did not come up";
    // The program's icon sits at the tray's right end; its menu opens under the pointer.
    WaitFor([] { return false; }, 2000);
    ASSERT_TRUE(m_x.Xdotool(
        {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(tray.right() - 14),
            QString::number(tray.top() + 14), QStringLiteral("click"), QStringLiteral("3")}));
    WaitFor([] { return false; }, 1500);
    const QImage picture = Screen(QRect(tray.right() - 200, 0, 201, 140));
    ASSERT_FALSE(picture.isNull());
    ASSERT_TRUE(picture.save(DocsPath(QStringLiteral("desktop-tray-menu.png"))));
}
