#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include "e2e_harness.h"
#include "window_driver.h"

// The pictures of the settings editor in docs/ (options-editor-location.png,
// options-editor-colors.png, options-editor-picker.png), taken by the program itself with
// its title-bar screenshot button while it runs on an X server of its own. The program's
// screenshot holds the title bar and the page only, not the pop-up layer over them, so
// the picture with the colour picker open is read from the X server's screen instead. Run by hand, as
// scripts/pictures-window runs the window's other pictures (after building tavrio,
// feed-replay and tavrio_e2e_tests in build/pictures):
//   QT_QPA_PLATFORM=offscreen build/pictures/tests/tavrio_e2e_tests
//       --gtest_also_run_disabled_tests --gtest_filter='OptionsEditorPictures.*'
// They write into the source tree's docs/ folder and check only that a picture came out.
namespace {

using namespace tavrio::e2e;

// The section button EEW (the fourth of the menu) and, on its page, the button of the
// P wave's colour chooser (third row, after the heading and the P wave switch).
constexpr TWindowPoint kOptionsEEW{271, 75, "the section button EEW"};
constexpr TWindowPoint kPWaveColorButton{287, 176, "the P wave colour's picker button"};
// Inside the picker's colour square, which opens centred on the page.
constexpr TWindowPoint kPickerSquare{110, 250, "the picker's colour square"};
constexpr QRect kPage(0, 32, 320, 568);

class OptionsEditorPictures : public ::testing::Test {
protected:
    // The program on its own display with a few settings away from their defaults, so
    // that blue captions show, attached.
    void Run()
    {
        QString error;
        ASSERT_TRUE(m_x.Start(error)) << error.toStdString();
        ASSERT_TRUE(m_program.Prepare(error)) << error.toStdString();
        ASSERT_TRUE(
            m_feed.Start(SourcePath(QStringLiteral("tools/feed-replay/scenario")), 0, error))
            << error.toStdString();
        m_program.WriteIni(m_feed.FeedUrl(),
            QStringLiteral("[NonUI]\r\nMainFormLeft=0\r\nMainFormTop=0\r\nIsDebug=1\r\n"
                           "[UserLocation]\r\nLongitude=135.5022\r\nLatitude=34.6937\r\n"
                           "AreaName=大阪府南部\r\nAreaCode=521\r\nPrefecture=大阪府\r\n"
                           "City=大阪市中央区\r\nCityCode=27128\r\nAmpFactor=1.82\r\n"
                           "[EEW]\r\nSWaveColor=$FFFF6000\r\nPWaveFill=1\r\n"));
        ASSERT_TRUE(m_program.Start(QStringLiteral("xcb"), m_x.Display()));
        ASSERT_TRUE(m_window.Attach(error)) << error.toStdString();
        m_windowId = m_x.FindWindow(QStringLiteral("強震モニタ by Yahoo"), 10000);
        ASSERT_FALSE(m_windowId.isEmpty());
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

    TXSession m_x;
    TFeedReplay m_feed;
    TProgramFolder m_program;
    TWindowDriver m_window{m_x, m_program};
    QString m_windowId;
};

} // namespace

// The home section, the EEW section with its colours, and the colour picker open on the
// P wave's colour after a press in its square.
TEST_F(OptionsEditorPictures, DISABLED_SectionsAndThePicker)
{
    Run();
    const auto around = [](const TWindowPoint &p) { return QRect(p.X - 40, p.Y - 13, 80, 26); };
    QString error;
    ASSERT_TRUE(m_window.Press(kMenuButton, {around(kDrawerAdvancedOptions), "the drawer"}, error))
        << error.toStdString();
    ASSERT_TRUE(m_window.Press(kDrawerAdvancedOptions, {kPage, "the settings page"}, error))
        << error.toStdString();
    ASSERT_TRUE(m_window.Press(kOptionsLocation, {kPage, "the rows of 現在地"}, error))
        << error.toStdString();
    const QString location = Screenshot();
    ASSERT_FALSE(location.isEmpty());
    EXPECT_TRUE(Publish(location, QStringLiteral("options-editor-location.png")));

    ASSERT_TRUE(m_window.Press(kOptionsEEW, {kPage, "the rows of EEW"}, error))
        << error.toStdString();
    const QString colors = Screenshot();
    ASSERT_FALSE(colors.isEmpty());
    EXPECT_TRUE(Publish(colors, QStringLiteral("options-editor-colors.png")));

    ASSERT_TRUE(m_window.Press(kPWaveColorButton, {kPage, "the colour picker"}, error))
        << error.toStdString();
    ASSERT_TRUE(m_window.Press(kPickerSquare, {kPage, "the picked colour"}, error))
        << error.toStdString();
    const QImage picker = m_x.Grab(m_windowId, QRect(0, 0, 320, 600));
    ASSERT_FALSE(picker.isNull());
    const QString target = SourcePath(QStringLiteral("docs/options-editor-picker.png"));
    QFile::remove(target);
    EXPECT_TRUE(picker.save(target));
}
