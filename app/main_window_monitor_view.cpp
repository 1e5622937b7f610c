/*
 * Carries the monitor engine's results to the map page, the title bar and the JMA list, and styles
 * the map's overlay panels from the settings, with built-in defaults while Options is null. Sizes
 * flow one way: SetKyoshinInfoPanel gets the info panel's height from its fonts, and SetPanelPos
 * then reads that height to place the other panels, so the first has to run before the second. Map
 * pictures are written into the paint box's own buffer and appear only after a repaint is asked
 * for. Screenshots are grabbed from the live widgets, so they show what the window shows.
 */
#include "app/main_window.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QStackedWidget>

#include "app/panel_layout.h"
#include "app/platform.h"
#include "app/realtime_map_widget.h"
#include "app/screenshot.h"
#include "app/title_bar_widget.h"
#include "common/autostart.h"
#include "common/globals.h"
#include "common/helpers.h"
#include "common/log.h"
#include "jma/jma_list_form.h"
#include "maps/eew_panel_form.h"
#include "maps/map_layer.h"
#include "monitor/feed_health.h"
#include "monitor/intensity_renderer.h"
#include "monitor/map_positions.h"
#include "settings/options.h"

// What the monitor engine sees of the window (IMonitorView): the realtime map with its
// overlay panels, the EEW panel, the JMA list's line, the feed's health, screenshots.
namespace tavrio {

namespace {

QColor Argb(quint32 value)
{
    // fromRgba keeps the alpha byte; the QColor constructor that takes a QRgb would drop it and
    // make the translucent panels opaque.
    return QColor::fromRgba(value);
}

// Style sheets get the colour as decimal channels with alpha last: 0x80FFFFFF becomes
// rgba(255,255,255,128).
QString CssColor(quint32 argb)
{
    const QColor c = Argb(argb);
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

} // namespace

void TMainForm::RedrawMap()
{
    if (FMapLayer)
        FMapLayer->DrawMap();
}

// Hands out the buffer itself, not a copy, so the caller's drawing needs RepaintMap or
// RepaintMapRows afterwards. Without a map the shared empty image stands in and the reference
// stays valid.
QImage &TMainForm::DisplayBitmap()
{
    return m_map ? m_map->PaintBox1->Buffer() : m_emptyBitmap;
}

// In device pixels, unlike the widget sizes used for the layout below: a panel of 160 x 60 at a
// ratio of 1.5 gives 240 x 90. The map must already be built.
QSizeF TMainForm::InfoPanelSize() const
{
    const qreal dpr = devicePixelRatioF();
    return QSizeF(m_map->KyoshinInfoPanel->width() * dpr, m_map->KyoshinInfoPanel->height() * dpr);
}

void TMainForm::RepaintMap()
{
    m_map->PaintBox1->update();
}

void TMainForm::RepaintMapRows(const std::vector<std::pair<int, int>> &rows)
{
    // A quiet second redraws a few bands of the display; repainting only them keeps the
    // panels over the rest of the map (translucent, costly to blend) from being drawn
    // again every second.
    TBufferPaintBox *box = m_map->PaintBox1;
    // Rows count buffer pixels with both ends included, while update() takes logical ones.
    // Rounding outwards keeps partly covered lines in the band: at a ratio of 1.5, rows 10 to 20
    // give top 6 and bottom 14, so 8 logical lines are repainted. Rounding inwards would leave
    // stale edges.
    const qreal dpr = box->devicePixelRatioF();
    for (const auto &[first, last] : rows) {
        const int top = static_cast<int>(std::floor(first / dpr));
        const int bottom = static_cast<int>(std::ceil((last + 1) / dpr));
        box->update(0, top, box->width(), bottom - top);
    }
}

void TMainForm::SetKyoshinLabels(const QString &dateTime, const QString &indexName)
{
    m_map->KyoshinDateTime->setText(dateTime);
    m_map->KyoshinIndexStr->setText(indexName);
}

QString TMainForm::KyoshinIndexName() const
{
    return GetKyoshinIndexName();
}

void TMainForm::SetShindoPanel(const TShindoPanelModel &model)
{
    m_map->ShowShindoPanel(model);
    // The list's corner position is computed from its size, so the panels are placed again once
    // the new model is in.
    SetPanelPos();
}

void TMainForm::SetScaleBitmap(const QImage &scale)
{
    m_map->PaintBox2->Buffer() = scale;
    m_map->PaintBox2->update();
}

void TMainForm::SetEEWInfoPanel(const TSiteRec *site, const TEEWRec *report)
{
    m_eewPanel->SetInfoPanel(site, report);
}

void TMainForm::SetFeedHealth(const TFeedHealthState &state)
{
    // The title bar gets each state, but the label's style sheet is set again only when staleness
    // flips. The new value is stored first because SetKyoshinDateTimeColor reads m_feedStale.
    m_titleBar->SetFeedHealth(state);
    if (state.Stale != m_feedStale) {
        m_feedStale = state.Stale;
        SetKyoshinDateTimeColor();
    }
}

void TMainForm::SetKyoshinDateTimeColor()
{
    // While no data arrives the time of the last picture greys out: a frozen map must not
    // look like a quiet one.
    const quint32 color = m_feedStale
        ? kStaleTimeColor
        : (Options ? Options->KyoshinBasic().TimeFontColor() : 0xFFFFFFFF);
    m_map->KyoshinDateTime->setStyleSheet(QStringLiteral("color: %1;").arg(CssColor(color)));
}

void TMainForm::SetJmaCurrentLocation(const TSiteRec *site)
{
    if (m_jmaPages.List)
        m_jmaPages.List->SetCurrentLocation(site);
}

// ---- the map's overlay panels ---------------------------------------------------------

void TMainForm::SetPanelPos()
{
    // Logical pixels throughout. The info panel is pinned to the top left and its height keeps
    // panels in the top corners clear of it, so this has to run again after a change of the map's
    // size, a panel's size or MapPosIndex.
    const QSizeF mapSize = m_map->PaintBox1->size();
    const double infoHeight = m_map->KyoshinInfoPanel->height();
    const TPanelCorners corners = PanelCornersOf(MapPosIndex);
    m_map->KyoshinInfoPanel->move(0, 0);
    m_map->ShindoListBase->move(
        CornerPosition(corners.ShindoList, mapSize, m_map->ShindoListBase->size(), infoHeight)
            .toPoint());
    m_map->ScalePanel->move(
        CornerPosition(corners.Scale, mapSize, m_map->ScalePanel->size(), infoHeight).toPoint());
}

// The panel takes half the map's width and its text is scaled to fit. The configured font sizes
// therefore act as a proportion between the two lines, not as the sizes seen on screen.
void TMainForm::SetKyoshinInfoPanel()
{
    QFrame *panel = m_map->KyoshinInfoPanel;
    const int width = m_map->PaintBox1->width() / 2;
    const int margin = Options ? Options->KyoshinBasic().KMInfoPanelMargin() : 4;
    const QString timeFontName
        = Options ? Options->KyoshinBasic().TimeFontName() : QStringLiteral("Arial");
    const float timeFontSize = Options ? Options->KyoshinBasic().TimeFontSize() : 15.5f;
    QFont timeFont(timeFontName);
    timeFont.setBold(Options ? Options->KyoshinBasic().IsTimeFontBold() : true);
    // Fitted to a fixed sample of a full date and time, so the size does not change as the clock's
    // digits do.
    const float dateSize = FitFontSize(
        QStringLiteral("2023-12-26 23:12:34"), timeFont, static_cast<float>(width - 2 * margin));
    timeFont.setPointSizeF(dateSize);
    m_map->KyoshinDateTime->setFont(timeFont);
    SetKyoshinDateTimeColor();

    QFont indexFont(Options ? Options->KyoshinBasic().IndexFontName() : QStringLiteral("メイリオ"));
    // Fonts named in the settings may be missing here; the Japanese UI font stands in.
    indexFont.setFamilies({indexFont.family(), QStringLiteral("Noto Sans CJK JP")});
    const float indexSize = Options ? Options->KyoshinBasic().IndexFontSize() : 15.0f;
    // Keeps the configured ratio to the time font: with sizes 15 and 15.5 and a fitted date size
    // of 12, the index name gets about 11.6. The lower bound matters because QFont refuses point
    // sizes of zero or less.
    indexFont.setPointSizeF(
        std::max(1.0, static_cast<double>(indexSize) * dateSize / timeFontSize));
    indexFont.setBold(Options ? Options->KyoshinBasic().IsIndexFontBold() : true);
    m_map->KyoshinIndexStr->setFont(indexFont);
    m_map->KyoshinIndexStr->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg(CssColor(Options ? Options->KyoshinBasic().IndexFontColor() : 0xFFFFFFFF)));

    // Three margins: above the index name, between the lines and below the date. With margin 4 and
    // font heights 20 and 18 the panel is 50 high; the date label starts at 28 and is 22 high, its
    // own 18 plus the bottom margin.
    const int indexHeight = QFontMetrics(indexFont).height();
    const int dateHeight = QFontMetrics(timeFont).height();
    const int height = 3 * margin + indexHeight + dateHeight;
    panel->setGeometry(0, 0, width, height);
    m_map->KyoshinIndexStr->setGeometry(margin, margin, width - margin, indexHeight);
    m_map->KyoshinDateTime->setGeometry(
        margin, 2 * margin + indexHeight, width - margin, height - 2 * margin - indexHeight);
}

void TMainForm::SetShindoPanelStyle()
{
    const quint32 titleBack = Options ? Options->KyoshinBasic().TitleBackColor() : 0x40FFFFFF;
    const quint32 titleText = Options ? Options->KyoshinBasic().TitleTextColor() : 0xFF0000FF;
    const quint32 itemsBack = Options ? Options->KyoshinBasic().ItemsBackColor() : 0x80FFFFFF;
    const quint32 itemsText = Options ? Options->KyoshinBasic().ItemsTextColor() : 0xFF000000;
    const quint32 subText = Options ? Options->KyoshinBasic().SubItemsTextColor() : 0xFF404040;
    // The selector ties the background to the widget of that object name; a bare rule would also
    // reach its child widgets. Renaming the object would lose the colour.
    m_map->Rectangle14->setStyleSheet(
        QStringLiteral("#Rectangle14 { background: %1; }").arg(CssColor(titleBack)));
    m_map->ShindoTitle->setStyleSheet(QStringLiteral("color: %1;").arg(CssColor(titleText)));
    m_map->Rectangle16->SetBackground(Argb(itemsBack));
    for (auto &row : m_map->ShindoLabels) {
        row.AreaName->setStyleSheet(QStringLiteral("color: %1;").arg(CssColor(itemsText)));
        row.Cities->setStyleSheet(QStringLiteral("color: %1;").arg(CssColor(subText)));
    }
}

// Applies a changed settings section to what is already on screen. Section names match in any
// letter case, and a section not named here changes nothing.
void TMainForm::SettingsApplied(const QString &section)
{
    auto is = [&section](const char *name) {
        return section.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    if (is("KyoshinBasic")) {
        // Fonts and colours of the map's panels; the panel may have changed its height.
        SetKyoshinInfoPanel();
        SetShindoPanelStyle();
        SetPanelPos();
        ApplyStartAtLogin();
        // The logs rotate at the new size from their next line on.
        if (Options)
            SetLogMaxSize(
                qint64{std::clamp(Options->KyoshinBasic().LogMaxSize(), 1, 100)} * 1000 * 1000);
    } else if (is("UserLocation")) {
        FillCurrentLocation();
        if (m_jmaPages.List)
            m_jmaPages.List->ShowHome();
    } else if (is("JmaEqInfo")) {
        if (m_jmaPages.List)
            m_jmaPages.List->Updater().ApplySettings();
    }
}

// The autostart entry follows the setting; it is written or removed only when the two
// differ, so an entry the user's desktop edited stays until the setting is changed.
void TMainForm::ApplyStartAtLogin()
{
    if (!Options)
        return;
    const bool wanted = Options->KyoshinBasic().StartAtLogin();
    if (wanted == StartsAtLogin())
        return;
    // Installed, the menu's own name is what the desktop finds on PATH.
    const QString exeFolder = QCoreApplication::applicationDirPath();
    const QString program = IsInstalledProgramFolder(exeFolder)
        ? QStringLiteral("tavrio")
        : QCoreApplication::applicationFilePath();
    // A failure is only logged and the setting stays as the user chose it; if the two still
    // differ, the next apply tries again.
    QString error;
    if (!SetStartAtLogin(wanted, program, &error))
        AddErrorLog(QStringLiteral("TMainForm.ApplyStartAtLogin"), error);
}

// ---- screenshots ----------------------------------------------------------------------

QImage TMainForm::ScreenShotForm()
{
    // The title bar and the body are grabbed separately and joined. An exception ends in a null
    // image, which SpeedButton18Click passes on to SaveScreenShot like any other.
    try {
        return ComposeFormShot(m_titleBar->grab().toImage(), TabControl1->grab().toImage());
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TMainForm.ScreenShotForm"), QString::fromUtf8(e.what()));
        return {};
    }
}

QImage TMainForm::ScreenShotMap()
{
    try {
        QImage map = m_map->PaintBox1->grab().toImage();
        QImage info = m_map->KyoshinInfoPanel->grab().toImage();
        return ComposeMapShot(map, info);
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TMainForm.ScreenShotMap"), QString::fromUtf8(e.what()));
        return {};
    }
}

void TMainForm::ScreenshotNow()
{
    // The flag picks the whole form over the map alone, and it keeps this value after the shot.
    FScreenShotFlag = ssNormal;
    SpeedButton18Click();
}

void TMainForm::SpeedButton18Click()
{
    try {
        // The name comes from the corrected clock, taken before the grab. m_lastScreenShot moves
        // on only after a successful save, so it keeps naming the last picture that was written.
        const QString name = ScreenShotFileName(PicturesFolder, CorrectedNow());
        const QImage picture = FScreenShotFlag == ssMapOnly ? ScreenShotMap() : ScreenShotForm();
        if (SaveScreenShot(picture, name))
            m_lastScreenShot = name;
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TMainForm.SpeedButton18Click(ScreenShot)"),
            QString::fromUtf8(e.what()));
    }
}

} // namespace tavrio
