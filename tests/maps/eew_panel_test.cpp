/*
 * An early warning report is followed from its record to the screen, first as plain values and
 * then on real widgets. EEWPanelStateFor turns the colours, an optional site, an optional report
 * and the current time into texts, colours and icon numbers, and EEWReportRow makes the four
 * columns of the report list. The widget tests pass such records to TEEWPanelForm::SetInfoPanel
 * and read the result from child widgets found by object name, so renaming one of those breaks
 * them. The last test compares the glyph colours of the panel and the map widget with the image
 * lists.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWindow>

#include "app/realtime_map_widget.h"
#include "common/geodesy.h"
#include "common/image_lists.h"
#include "maps/eew_panel.h"
#include "maps/eew_panel_form.h"
#include "monitor/intensity_renderer.h"
#include "test_support.h"

namespace tavrio {
namespace {

// Passed in as the current time, so a countdown is an exact offset from it and does not depend on
// the clock.
const TDateTime kNow = EncodeDateTime(2024, 5, 1, 12, 0, 0);

// A complete, ordinary report on which each test changes just the fields it is about.
TEEWRec Report(float magnitude, bool alert = false)
{
    TEEWRec r;
    r.ReportID = QStringLiteral("20240501120000");
    r.ReportNo = 3;
    r.Magnitude = magnitude;
    r.IsAlert = alert;
    r.EpicenterName = QStringLiteral("千葉県北西部");
    r.Epicenter = {140.1f, 35.6f};
    r.Depth = QStringLiteral("60km");
    r.DepthInt = 60;
    r.MaxShindo = QStringLiteral("4");
    r.ReportTime = EncodeDateTime(2024, 5, 1, 11, 59, 50);
    // Switches the countdown off, as the "off" case of the countdown test shows; a test that wants
    // one sets its own arrival time.
    r.ArrivalTime = -1.0;
    return r;
}

TEST(EEWPanel, TitleBarColourByMagnitudeAndWarning)
{
    const TEEWPanelColors colors;
    // The pairs around 6.0 fix the limit: 5.9 is still orange with black text, 6.0 is red with
    // white. A warning is red at any size, here 4.0.
    const struct {
        float magnitude;
        bool alert;
        quint32 title;
        quint32 text;
    } cases[] = {
        {5.9f, false, 0xFFFFA500, kEEWPanelBlack},
        {6.0f, false, 0xFFFF0000, kEEWPanelWhite},
        {4.0f, true, 0xFFFF0000, kEEWPanelWhite},
    };
    for (const auto &c : cases) {
        const TEEWRec r = Report(c.magnitude, c.alert);
        const auto s = EEWPanelStateFor(colors, nullptr, &r, kNow);
        EXPECT_EQ(s.TitleColor, c.title) << c.magnitude;
        EXPECT_EQ(s.ReportLineColor, c.text) << c.magnitude;
        EXPECT_EQ(s.TitleText, QStringLiteral("緊急地震速報"));
    }
}

TEST(EEWPanel, MagnitudeColourAndText)
{
    const TEEWPanelColors colors;
    // The colour index is the magnitude rounded to a whole number and held at 7: 7.6 would round
    // to 8 but gives 7. Halves go to the even neighbour, so 4.5 gives 4 while 5.5 gives 6. The
    // text keeps its decimal.
    const struct {
        float magnitude;
        int colorIndex;
        const char *text;
    } cases[] = {{7.6f, 7, "7.6"}, {0.4f, 0, "0.4"}, {8.8f, 7, "8.8"}, {5.9f, 6, "5.9"},
        {4.5f, 4, "4.5"}, {5.5f, 6, "5.5"}};
    for (const auto &c : cases) {
        const TEEWRec r = Report(c.magnitude);
        const auto s = EEWPanelStateFor(colors, nullptr, &r, kNow);
        EXPECT_EQ(s.MagnitudeColor, colors.Magnitude[static_cast<size_t>(c.colorIndex)])
            << c.magnitude;
        EXPECT_EQ(s.MagnitudeText, QString::fromLatin1(c.text));
        EXPECT_TRUE(s.MagnitudeEnabled);
    }
}

TEST(EEWPanel, CountdownTextsAndColours)
{
    const TEEWPanelColors colors;
    const QString reached = QStringLiteral("到達");
    // Seconds are cut, not rounded: 119.5 shows 119 and 9.9 shows 9. The colour is black from 120
    // up, green from 119 to 10 and red below 10. Half a second ahead is still "0" in red;
    // "reached" needs an arrival before now or the special value 0.0. From a depth of 150 km the
    // countdown is off even with a valid arrival time.
    const struct {
        const char *name;
        TDateTime arrival;
        int depth;
        bool enabled;
        QString text;
        quint32 color;
    } cases[] = {
        {"120 s", IncSecond(kNow, 120), 60, true, QStringLiteral("120"), 0xFF000000},
        {"119 s", IncSecond(kNow, 119.5), 60, true, QStringLiteral("119"), 0xFF006400},
        {"10 s", IncSecond(kNow, 10), 60, true, QStringLiteral("10"), 0xFF006400},
        {"9 s", IncSecond(kNow, 9.9), 60, true, QStringLiteral("9"), 0xFFFF0000},
        {"0.5 s", IncSecond(kNow, 0.5), 60, true, QStringLiteral("0"), 0xFFFF0000},
        {"passed", IncSecond(kNow, -1), 60, true, reached, 0xFF0000FF},
        {"S wave passed", 0.0, 60, true, reached, 0xFF0000FF},
        {"off", -1.0, 60, false, QStringLiteral("-"), kEEWPanelGrey},
        {"150 km deep", IncSecond(kNow, 30), 150, false, QStringLiteral("-"), kEEWPanelGrey},
        {"149 km deep", IncSecond(kNow, 30), 149, true, QStringLiteral("30"), 0xFF006400},
    };
    for (const auto &c : cases) {
        TEEWRec r = Report(5.0f);
        r.ArrivalTime = c.arrival;
        r.DepthInt = c.depth;
        const auto s = EEWPanelStateFor(colors, nullptr, &r, kNow);
        EXPECT_EQ(s.CountdownEnabled, c.enabled) << c.name;
        EXPECT_EQ(s.CountdownText, c.text) << c.name;
        EXPECT_EQ(s.CountdownColor, c.color) << c.name;
    }
}

TEST(EEWPanel, ReportLineAndIcons)
{
    const TEEWPanelColors colors;
    TEEWRec r = Report(5.4f);
    r.MaxShindo = QStringLiteral("5弱");
    r.EstShindo = 3.2f;
    TSiteRec site;
    site.CityName = QStringLiteral("千代田区");
    site.Shindo = 2.34f;
    auto s = EEWPanelStateFor(colors, &site, &r, kNow);
    // The coordinates follow the region with no gap, while an ideographic space, U+3000, separates
    // them from the depth.
    EXPECT_EQ(s.ReportLine, QStringLiteral("(3報)  千葉県北西部140.1E 35.6N\u300060km"));
    EXPECT_EQ(s.MaxShindoIcon, 7);
    EXPECT_TRUE(s.EstShindoEnabled);
    // From 0 to 4 the icon number is the rounded intensity plus 2: 3.2 becomes 3 and icon 5, and
    // the site's 2.34 below becomes 2 and icon 4.
    EXPECT_EQ(s.EstShindoIcon, 5);
    EXPECT_EQ(s.SiteIcon, 4);
    EXPECT_EQ(s.SiteHint, QStringLiteral("千代田区の震度: 2.3"));

    r.IsFinal = true;
    r.EstShindo = 0;
    s = EEWPanelStateFor(colors, nullptr, &r, kNow);
    EXPECT_TRUE(s.ReportLine.startsWith(QStringLiteral("(3報終)  ")));
    EXPECT_EQ(s.EstShindoIcon, 0);
    // With an estimate of 0 the state does not ask for the box to be switched on or off. A
    // cancellation, by contrast, sets this flag to force it off.
    EXPECT_FALSE(s.EstShindoEnabledChanged);
    EXPECT_EQ(s.SiteIcon, 0);
    EXPECT_TRUE(s.SiteHint.isEmpty());
}

TEST(EEWPanel, WithoutAReportShowsTheQuietTitle)
{
    const TEEWPanelColors colors;
    const auto s = EEWPanelStateFor(colors, nullptr, nullptr, kNow);
    EXPECT_EQ(s.TitleColor, 0xFFE0E0E0u);
    EXPECT_EQ(s.TitleText, QStringLiteral("現在地のリアルタイム震度"));
    // The line is flagged as not changed, so the state carries no new text for it when there is no
    // report.
    EXPECT_FALSE(s.ReportLineChanged);
    EXPECT_FALSE(s.MagnitudeEnabled);
    EXPECT_FALSE(s.MaxShindoEnabled);
    EXPECT_FALSE(s.CountdownEnabled);
    EXPECT_FALSE(s.EstShindoEnabled);
    EXPECT_TRUE(s.MagnitudeText.isEmpty());
    EXPECT_TRUE(s.CountdownText.isEmpty());
}

TEST(EEWPanel, ReportRowColumns)
{
    TEEWRec r = Report(6.1f);
    r.MaxShindo = QStringLiteral("5弱");
    // Unlike the title bar, the list gives the position without E and N. The two blanks after the
    // number are part of the text.
    EXPECT_EQ(EEWReportRow(r),
        QStringList({QStringLiteral("3  "), QStringLiteral("11:59:50"),
            QStringLiteral("140.1 35.6 60km"), QStringLiteral("M6.1 最大5弱")}));
    r.IsFinal = true;
    r.ReportNo = 13;
    EXPECT_EQ(EEWReportRow(r)[0], QStringLiteral("13(終)  "));
}

// The feed's cancellation: no position, no size, depth "0", maximum "0". The engine
// still carries the countdown and the estimate it had for the event.
TEEWRec Cancellation(bool training)
{
    // Made a warning on purpose: unless the cancellation is looked at first, the flag alone would
    // turn the title red.
    TEEWRec r = Report(0.0f, true);
    r.ReportNo = 4;
    r.IsCancel = true;
    r.IsFinal = true;
    r.IsTraining = training;
    r.EpicenterName.clear();
    r.Epicenter = {0.0f, 0.0f};
    r.Depth = QStringLiteral("0");
    r.DepthInt = 0;
    r.MaxShindo = QStringLiteral("0");
    // Still 20 seconds ahead, and the estimate below is above 0, so both would be displayed if the
    // cancel flag were ignored.
    r.ArrivalTime = IncSecond(kNow, 20);
    r.EstShindo = 3.2f;
    return r;
}

TEST(EEWPanel, CancelledReportDoesNotLookLive)
{
    const TEEWPanelColors colors;
    const struct {
        const char *name;
        bool training;
        const char *title;
        const char *size;
    } cases[] = {
        {"real", false, "緊急地震速報（取消）", "取消"},
        {"training", true, "緊急地震速報（取消）［訓練］", "取消［訓練］"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TEEWRec r = Cancellation(c.training);
        const auto s = EEWPanelStateFor(colors, nullptr, &r, kNow);
        EXPECT_EQ(s.TitleText, QString::fromUtf8(c.title));
        EXPECT_EQ(s.TitleColor, colors.BackColorNormal) << "not the warning's red";
        EXPECT_EQ(s.ReportLineColor, kEEWPanelBlack);
        EXPECT_EQ(s.ReportLine, QStringLiteral("(4報終)  取消"));
        EXPECT_FALSE(s.MagnitudeEnabled);
        EXPECT_TRUE(s.MagnitudeText.isEmpty()) << "no M0.0";
        EXPECT_FALSE(s.MaxShindoEnabled);
        EXPECT_EQ(s.MaxShindoIcon, 0);
        EXPECT_FALSE(s.CountdownEnabled);
        EXPECT_EQ(s.CountdownText, QStringLiteral("-"));
        EXPECT_EQ(s.CountdownColor, kEEWPanelGrey);
        // The flag has to be set along with the disabled state, or an estimate shown for an
        // earlier report would stay lit.
        EXPECT_TRUE(s.EstShindoEnabledChanged);
        EXPECT_FALSE(s.EstShindoEnabled);
        EXPECT_EQ(s.EstShindoIcon, 0);
        EXPECT_EQ(EEWReportRow(r),
            QStringList({QStringLiteral("4(終)  "), QStringLiteral("11:59:50"), QString(),
                QString::fromUtf8(c.size)}));
    }
    // A cancellation that names its region keeps the name, still without coordinates.
    TEEWRec named = Cancellation(false);
    named.EpicenterName = QStringLiteral("千葉県北西部");
    named.Epicenter = {140.1f, 35.6f};
    EXPECT_EQ(EEWPanelStateFor(colors, nullptr, &named, kNow).ReportLine,
        QStringLiteral("(4報終)  取消\u3000千葉県北西部"));
}

// A report without a position never shows "0.0E 0.0N", in the title bar or the list.
TEST(EEWPanel, NoCoordinatesWithoutAnEpicentre)
{
    const TEEWPanelColors colors;
    TEEWRec r = Report(5.4f);
    // Exactly 0, 0 is how a missing position arrives. The region and the depth are still shown,
    // joined without coordinates.
    r.Epicenter = {0.0f, 0.0f};
    const auto s = EEWPanelStateFor(colors, nullptr, &r, kNow);
    EXPECT_EQ(s.ReportLine, QStringLiteral("(3報)  千葉県北西部\u300060km"));
    EXPECT_EQ(EEWReportRow(r)[2], QStringLiteral("60km"));
    EXPECT_EQ(s.MagnitudeText, QStringLiteral("5.4")) << "the rest of the report is shown";
}

TEST(EEWPanel, TrainingReportsCarryTheMark)
{
    const TEEWPanelColors colors;
    TEEWRec r = Report(5.4f);
    r.IsTraining = true;
    const auto s = EEWPanelStateFor(colors, nullptr, &r, kNow);
    EXPECT_EQ(s.TitleText, QStringLiteral("緊急地震速報［訓練］"));
    EXPECT_EQ(s.TitleColor, colors.BackColorEEW) << "otherwise shown as the warning it rehearses";
    EXPECT_EQ(EEWReportRow(r)[3], QStringLiteral("M5.4 最大4［訓練］"));
    // Clearing the flag on the same record takes the mark away again, so it comes from the flag
    // and from nothing else in the report.
    r.IsTraining = false;
    EXPECT_FALSE(EEWReportRow(r)[3].contains(QStringLiteral("訓練")));
}

void ProcessEvents()
{
    // Several rounds, because handling one event can post others, such as layout requests. Each
    // round stops after 20 ms or when no events are left.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The home page as the main window builds it: a 320-pixel window in the program's font,
// the map above and the sub-panel stack below, whose EEW page holds the panel in
// "SubPageEEWBase" and starts hidden behind the quiet page. Once the window is shown,
// the panel gets its quiet state while still hidden, as at start-up.
class FreshWindow {
public:
    FreshWindow()
    {
        QFont font(QStringLiteral("Noto Sans CJK JP"));
        // A size in pixels keeps the measured text widths independent of the screen's resolution
        // setting.
        font.setPixelSize(12);
        window.setFont(font);
        window.resize(320, 600);
        auto *root = new QVBoxLayout(&window);
        root->setContentsMargins(0, 0, 0, 0);
        root->setSpacing(0);
        auto *map = new QWidget(&window);
        // Of the 600 pixels of height this leaves 220 for the stack, as the layout has neither
        // margins nor spacing.
        map->setFixedHeight(380);
        root->addWidget(map);
        stack = new QStackedWidget(&window);
        root->addWidget(stack, 1);
        quietPage = new QWidget(stack);
        eewPage = new QWidget(stack);
        auto *pageLayout = new QVBoxLayout(eewPage);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        auto *base = new QWidget(eewPage);
        base->setObjectName(QStringLiteral("SubPageEEWBase"));
        auto *baseLayout = new QVBoxLayout(base);
        baseLayout->setContentsMargins(0, 0, 0, 0);
        panel = new TEEWPanelForm(base);
        baseLayout->addWidget(panel);
        pageLayout->addWidget(base);
        stack->addWidget(quietPage);
        stack->addWidget(eewPage);
        stack->setCurrentWidget(quietPage);
        window.show();
        // The outcome is kept and not asserted, since gtest's ASSERT macros cannot be used in a
        // constructor. Each test asserts it before going on, because sizes mean little in a window
        // that never appeared.
        shown = test::PumpUntil(
            [&] { return window.windowHandle() && window.windowHandle()->isExposed(); });
        ProcessEvents();
        panel->SetInfoPanel(nullptr, nullptr);
    }

    // The main window's SetSubPanel(spEEW): the EEW page to the front, then InitNow.
    void ShowEEWPage()
    {
        stack->setCurrentWidget(eewPage);
        panel->InitNow();
    }

    template <typename T> T *Find(const char *name) const
    {
        // Gives null when no child has both this name and this type, so the caller checks before
        // using it.
        return panel->findChild<T *>(QString::fromLatin1(name));
    }

    // Owns the whole widget tree through Qt's parent links. The pointers below do not own anything
    // and are valid for as long as this object lives.
    QWidget window;
    QStackedWidget *stack = nullptr;
    QWidget *quietPage = nullptr;
    QWidget *eewPage = nullptr;
    TEEWPanelForm *panel = nullptr;
    bool shown = false;
};

// The first report's line is whole from the second it arrives: the monitor paints it
// and takes its screenshot before the event loop runs again.
TEST(EEWPanelWidget, FirstReportLineIsWholeInAFreshWindow)
{
    // A short region, a long one, and a drill, whose title is wider.
    const struct {
        const char *name;
        const char *region;
        bool training;
        const char *text;
    } cases[] = {
        {"short region", "宮城県沖", false, "(1報)  宮城県沖142.2E 38.0N\u300040km"},
        {"long region", "石川県能登地方", false, "(1報)  石川県能登地方142.2E 38.0N\u300040km"},
        {"drill", "宮城県沖", true, "(1報)  宮城県沖142.2E 38.0N\u300040km"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case: a panel that has already shown a report has been laid out,
        // and the test is about the very first one.
        FreshWindow w;
        ASSERT_TRUE(w.shown);
        w.ShowEEWPage();
        TEEWRec first = Report(6.1f);
        first.ReportNo = 1;
        first.EpicenterName = QString::fromUtf8(c.region);
        first.Epicenter = {142.2f, 38.0f};
        first.Depth = QStringLiteral("40km");
        first.IsNewReport = true;
        first.IsTraining = c.training;
        w.panel->SetInfoPanel(nullptr, &first);

        auto *line = w.Find<QLabel>("Label9");
        ASSERT_NE(line, nullptr);
        // The first pass runs straight after SetInfoPanel, with no event handled in between. The
        // ProcessEvents at its end lets pending layout work finish, and the second pass checks
        // that the line is still whole.
        for (const char *when : {"at once", "after the event loop"}) {
            SCOPED_TRACE(when);
            // The panel must already have the window's width; otherwise the fit below would be
            // measured against some provisional size.
            EXPECT_EQ(w.panel->width(), 320);
            EXPECT_EQ(line->text(), QString::fromUtf8(c.text));
            // alignment() also carries the vertical flags, so they are masked out before
            // comparing.
            EXPECT_EQ(line->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeading);
            EXPECT_LE(
                line->fontMetrics().horizontalAdvance(line->text()), line->contentsRect().width())
                << "line " << line->contentsRect().width() << " px wide";
            // The line may be made to fit with a smaller font, but not below 8 pixels. This also
            // fails for a font set in points, whose pixelSize() is -1.
            EXPECT_GE(line->font().pixelSize(), 8);
            ProcessEvents();
        }
    }
}

// On screen, a cancellation is plainly one and a drill is marked, in the title bar and
// in the list.
TEST(EEWPanelWidget, CancellationAndTrainingOnScreen)
{
    FreshWindow w;
    ASSERT_TRUE(w.shown);
    TEEWPanelForm &panel = *w.panel;
    panel.SetColors(TEEWPanelColors());
    w.ShowEEWPage();
    TEEWRec drill = Report(6.1f);
    drill.IsTraining = true;
    drill.IsNewReport = true;
    panel.SetInfoPanel(nullptr, &drill);
    // The three widgets are looked up once and read again after the second report, so the panel
    // has to update them in place.
    auto *title = panel.findChild<QLabel *>(QStringLiteral("Label8"));
    auto *bar = panel.findChild<QFrame *>(QStringLiteral("Rectangle12"));
    auto *grid = panel.findChild<QTableWidget *>(QStringLiteral("StringGrid1"));
    EXPECT_EQ(title->text(), QStringLiteral("緊急地震速報［訓練］"));
    // An assertion, because item() returns null for a cell that does not exist and the next line
    // uses the result.
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 3)->text(), QStringLiteral("M6.1 最大4［訓練］"));

    const TEEWRec cancel = [] {
        TEEWRec r = Cancellation(true);
        r.IsNewReport = true;
        return r;
    }();
    // Sent to the same panel while the drill is on show, so whatever the first report switched on
    // must now be switched off.
    panel.SetInfoPanel(nullptr, &cancel);
    EXPECT_EQ(title->text(), QStringLiteral("緊急地震速報（取消）［訓練］"));
    // 224 is 0xE0, the grey of the title bar when there is no report.
    EXPECT_TRUE(bar->styleSheet().contains(QStringLiteral("rgba(224,224,224,255)")))
        << bar->styleSheet().toStdString();
    EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(panel.findChild<QLabel *>(QStringLiteral("Label9"))->text(),
        QStringLiteral("(4報終)  取消"));
    EXPECT_TRUE(panel.findChild<QLabel *>(QStringLiteral("Label13"))->text().isEmpty());
    EXPECT_FALSE(panel.findChild<QWidget *>(QStringLiteral("Layout3"))->isEnabled());
    EXPECT_FALSE(panel.findChild<QWidget *>(QStringLiteral("Layout13"))->isEnabled());
    EXPECT_EQ(panel.findChild<QLabel *>(QStringLiteral("Label12"))->text(), QStringLiteral("-"));
    EXPECT_FALSE(panel.findChild<QWidget *>(QStringLiteral("Layout15"))->isEnabled());
    // The cancellation is added below the drill as row 1 and does not replace it.
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(1, 2)->text(), QString());
    EXPECT_EQ(grid->item(1, 3)->text(), QStringLiteral("取消［訓練］"));
    for (int row = 0; row < grid->rowCount(); ++row)
        for (int column = 0; column < grid->columnCount(); ++column)
            EXPECT_FALSE(grid->item(row, column)->text().contains(QStringLiteral("0.0E")));
    // The mark fits its column, so it is seen.
    ProcessEvents();
    // Measured after the events have run, when the column has its final width; a longer text would
    // be cut off and the mark at its end lost.
    EXPECT_LE(
        grid->fontMetrics().horizontalAdvance(grid->item(0, 3)->text()), grid->columnWidth(3));
}

// The colour at the top middle of a glyph, between its frame line and its text.
QColor GlyphColour(const QLabel *glyph)
{
    const QImage image = glyph->pixmap().toImage();
    // A label without a pixmap gives a null image. The invalid colour returned then matches no
    // class colour, so the test fails without reading a pixel.
    if (image.isNull())
        return {};
    // Multiplied before dividing, so the row scales with the glyph: row 9 of 64, or row 4 of 32.
    return image.pixelColor(image.width() / 2, image.height() * 9 / 64);
}

// One palette: the panel's boxes and the "現在の震度" rows show every class in the colour
// of the image lists' icons, the map's and the JMA pages' colour.
TEST(IntensityGlyphs, PanelBoxesAndIntensityRowsUseTheClassColours)
{
    // One entry for each icon number from 1 to 11. From 5弱 on, the classes are half a step wide:
    // 4.5 is 5弱, 5.0 is 5強, 5.5 is 6弱. Class 2 uses 0.2 and not 0, so that the estimate box, which
    // needs a value above 0, is tested for it as well; only class 1 is left out there.
    const struct {
        int index;
        float shindo;
        const char *maxShindo;
    } classes[] = {{1, -1.0f, "-1"}, {2, 0.2f, "0"}, {3, 1.0f, "1"}, {4, 2.0f, "2"}, {5, 3.0f, "3"},
        {6, 4.0f, "4"}, {7, 4.5f, "5弱"}, {8, 5.0f, "5強"}, {9, 5.5f, "6弱"}, {10, 6.0f, "6強"},
        {11, 6.5f, "7"}};
    // Both widgets serve all classes and are never shown, as the colours are read from the labels'
    // pixmaps and not from the screen. Each round must therefore replace the pixmaps of the one
    // before.
    TEEWPanelForm panel;
    TRealtimeMapWidget map;
    for (const auto &c : classes) {
        SCOPED_TRACE(c.index);
        // The expected colour is asked from the image lists and not written out here, so a changed
        // palette needs no change in this test.
        const QColor want = QColor::fromRgb(TImageLists::ShindoColor(c.index));
        TEEWRec r = Report(5.0f);
        r.MaxShindo = QString::fromUtf8(c.maxShindo);
        r.EstShindo = c.shindo;
        TSiteRec site;
        site.Shindo = c.shindo;
        // The class reaches the panel in two forms, as text for the maximum and as a number for
        // the site and the estimate, and both must end in the same colour.
        panel.SetInfoPanel(&site, &r);
        EXPECT_EQ(GlyphColour(panel.findChild<QLabel *>(QStringLiteral("Glyph2"))), want)
            << "maximum";
        EXPECT_EQ(GlyphColour(panel.findChild<QLabel *>(QStringLiteral("Glyph3"))), want)
            << "user's site";
        // The estimate is shown only above 0.
        if (c.shindo > 0.0f) {
            EXPECT_EQ(GlyphColour(panel.findChild<QLabel *>(QStringLiteral("Glyph4"))), want)
                << "estimate";
        }

        TShindoPanelModel model;
        model.Visible = true;
        // The row is given the icon number directly, while the panel has to work it out from the
        // text or the intensity.
        model.Rows[0] = {true, c.index, QStringLiteral("茨城県南部"), QStringLiteral("土浦市")};
        map.ShowShindoPanel(model);
        EXPECT_EQ(GlyphColour(map.ShindoLabels[0].Glyph), want) << "intensity row";
    }
}

} // namespace
} // namespace tavrio
