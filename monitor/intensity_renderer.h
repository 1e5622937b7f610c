#pragma once

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include <QImage>
#include <QRect>
#include <QString>

#include "common/records.h"
#include "monitor/realtime_decoder.h"

// Site spots, area intensity icons, the "現在の震度" panel data and the colour scale of
// the realtime monitor. Runs on the UI thread, called by the monitor cycle once per frame.
namespace tavrio {

// The realtime intensity scale: index 0 is intensity -3.0, index 99 is 7.0, 0.1 a step.
// It is the colour bar of the legend under the map.
extern const std::array<quint32, 100> ScaleColors;
// Spot diameter in pixels by the SpotSize setting (small, medium, large).
inline constexpr std::array<int, 3> SpotSizes{4, 8, 16};
// One pre-rendered spot per feed scale value (0..kMaxScale).
inline constexpr int SpotCount = kMaxScale + 1;

// The column of ScaleColors at a realtime intensity: round((shindo + 3) x 10), limited
// to the bar. A spot is painted in the colour the legend shows at the site's intensity.
int ScaleColorIndex(double shindo);
// Spot colour of each scale value: ScaleColors at ScaleToShindo(scale).
extern const std::array<quint32, SpotCount> SpotColors;
// The spot a site of this scale gets; values outside the feed's range take the nearest
// end rather than reading past the spots.
int SpotIndex(int scale);

// The KyoshinBasic settings the spots, icons and panel read.
struct TSpotSettings {
    int SpotSize = 2; // index into SpotSizes
    int NoBlueSpot = 7; // sites whose scale is below this are not drawn
    bool ShindoIcon = true;
    int ShindoIconMin = 1;
    bool ShindoPanelEnabled = true;
    int ShindoPanelMin = 1;
};

struct TShindoPanelRow {
    bool Visible = false;
    int ImageIndex = 0; // index of the intensity icon set
    QString AreaName;
    QString Cities;
};

// What the "現在の震度" panel shows; the window's widget only copies it.
struct TShindoPanelModel {
    static constexpr int HeaderHeight = 24;
    static constexpr int RowHeight = 32;
    bool Visible = false;
    int Height = HeaderHeight;
    std::array<TShindoPanelRow, 4> Rows;
};

// One site's spot: the top-left corner of its square on the layer, the pre-rendered spot
// it gets, and what orders it among the others (its scale, then its site Index).
struct TSpotDraw {
    int X = 0;
    int Y = 0;
    int Spot = 0;
    int Scale = 0;
    int Site = 0;
};

// One area's intensity icon: the top-left corner of its square on the layer and its
// size, the icon, and what orders it among the others (the area's intensity, then its
// code).
struct TIconDraw {
    int X = 0;
    int Y = 0;
    int Size = 0;
    int Icon = 0;
    float Shindo = 0.0f;
    int AreaCode = 0;
};

// Gives the 64 x 64 intensity icon of an index (0..11) of the main icon set.
using TShindoIconSource = std::function<QImage(int index)>;

class TIntensityRenderer final {
public:
    TIntensityRenderer();
    TIntensityRenderer(const TIntensityRenderer &) = delete;
    TIntensityRenderer &operator=(const TIntensityRenderer &) = delete;

    // Rebuilds the spots for a SpotSize setting (out-of-range values: the default).
    void InitSpotBitmaps(int spotSize);
    // Renders the 12 icons from `icons`; empty: the image lists' intensity icons, the
    // same pictures the EEW panel, the intensity list and the JMA pages show.
    void InitShindoImages(const TShindoIconSource &icons = {});
    // Redraws FScaleBitmap; `logo` is the provider logo image (its resource by default).
    void DrawScalePanel(const QString &logo = QStringLiteral(":/NIEDWHITE"));
    // Draws the spots and area icons of `frame` on `layer` and fills `panel`. Sorts the
    // frame's sites by scale; `areas` ends in its load order (by Index). `siteCount` is
    // the size of the loaded site list: a frame with more sites than that is refused.
    // The same as PlaceSpots and PlaceAreas with every spot and icon drawn whole.
    void DrawRealShindo(QImage &layer, TKyoshinRec &frame, std::vector<TAreaCodeRec> &areas,
        int siteCount, const TSpotSettings &settings, TShindoPanelModel &panel);

    // DrawRealShindo in steps, for a caller that keeps the layer between frames:
    // PlaceSpots sorts the frame's sites by scale and lists the spots to draw, weakest
    // first; nothing when the frame has no sites or more than `siteCount`, or on an
    // error (logged). PlaceAreas then works out the area intensities for the sorted
    // frame, fills the panel and lists the icons to draw, in drawing order.
    std::optional<std::vector<TSpotDraw>> PlaceSpots(
        TKyoshinRec &frame, int siteCount, const TSpotSettings &settings) const;
    std::vector<TIconDraw> PlaceAreas(const TKyoshinRec &frame, std::vector<TAreaCodeRec> &areas,
        const TSpotSettings &settings, TShindoPanelModel &panel);
    // Draw the part of a spot or an icon that lies inside `clip` (layer pixels); pixels
    // outside it are left alone, so either can be drawn piece by piece.
    void DrawSpot(QImage &layer, const TSpotDraw &spot, const QRect &clip) const;
    void DrawIcon(QImage &layer, const TIconDraw &icon, const QRect &clip) const;
    // 100 x 8, column i in ScaleColors[i].
    static void InitColorBitmap(QImage &bitmap);

    // Blends a premultiplied image onto `target` with its top-left corner at (x, y),
    // clipped to the target. Both must be premultiplied ARGB32.
    static void BlendImage(QImage &target, const QImage &image, int x, int y);

    int SpotDiameter() const { return m_spotDiameter; }

    std::array<QImage, SpotCount> FSpotBitmaps;
    QImage FScaleBitmap; // 256 x 80
    std::array<QImage, 12> FShindoImageList; // 64 x 64

private:
    // A spot split per row into its solid run (one colour, filled) and the antialiased
    // pixels either side of it (blended from the spot's picture), so a thousand spots
    // a second cost little more than their fills. Pixels outside [Start, End) are
    // transparent; blending a transparent pixel inside it changes nothing.
    struct TSpotRow {
        int Start = 0;
        int SolidStart = 0;
        int SolidEnd = 0; // exclusive
        int End = 0; // exclusive
    };
    using TSpotStamp = std::vector<TSpotRow>;
    static TSpotStamp MakeStamp(const QImage &spot);
    static void Stamp(QImage &layer, const TSpotStamp &stamp, quint32 color, const QImage &spot,
        int x, int y, const QRect &clip);

    // An icon split per row into its opaque runs (copied) and its translucent pixels
    // (blended); the same result as BlendImage for about one copy per row, which counts
    // when a strong quake puts an icon on a hundred areas every second.
    struct TIconRow {
        std::vector<std::pair<int, int>> Opaque; // [start, end) columns
        std::vector<std::pair<int, quint32>> Translucent; // column, premultiplied pixel
    };
    using TIconStamp = std::vector<TIconRow>;
    static TIconStamp MakeIconStamp(const QImage &icon);
    static void StampIcon(QImage &layer, const TIconStamp &stamp, const QImage &icon, int x, int y,
        const QRect &clip);

    std::array<TSpotStamp, SpotCount> m_spotStamps;
    // The icons as drawn on the map (24 x 24), scaled once instead of per frame.
    std::array<QImage, 12> m_mapIcons;
    std::array<TIconStamp, 12> m_iconStamps;
    int m_spotDiameter = SpotSizes[2];
};

} // namespace tavrio
