#pragma once

#include <array>
#include <functional>
#include <vector>

#include <QImage>
#include <QString>

#include "common/records.h"

// The three coloured base maps. The source images carry no colours: each channel codes
// one layer (blue sea, green Japan or land, red other countries, red and green
// prefecture borders) and the channel value is the position in that layer's gradient.
// Everything here runs on the UI thread.
namespace tavrio {

// The JapanMap settings, read afresh at the start of every draw.
struct TMapSettings {
    bool IsSeaMono = false;
    quint32 SeaMonoColor = 0xFF3070FF; // also the background of every base map
    quint32 SeaGradColor1 = 0xFF50A0FF;
    quint32 SeaGradColor2 = 0xFF1A54FF;
    bool IsJapanMono = false;
    quint32 JapanMonoColor = 0xFF008000;
    quint32 JapanGradColor1 = 0xFF26733E;
    quint32 JapanGradColor2 = 0xFF000000;
    bool IsForeignDraw = true;
    bool IsForeignMono = true;
    quint32 ForeignMonoColor = 0xFF2B56FF;
    quint32 ForeignGradColor1 = 0xFF778899;
    quint32 ForeignGradColor2 = 0xFF404040;
    bool IsKenkyoDraw = true;
    float KenkyoBlend = 0.30f;
};

// One place of a label section: whether it is shown, its text and its position
// (X longitude, Y latitude).
struct TCityLabel {
    bool Enabled = false;
    QString Label;
    TPointF Pos;
};

// One of the label sections (monitor map, intensity map, world map).
struct TLabelSettings {
    bool Enabled = true;
    quint32 FontColor = 0x80FFFFFF;
    float FontSize = 16.0f;
    std::vector<TCityLabel> Cities; // numbered from 1 in the settings, from 0 here
};

struct TMapLayerSettings {
    TMapSettings JapanMap;
    TLabelSettings LabelOnMap;
    TLabelSettings LabelOnShindoMap{true, 0x80FFFFFF, 12.0f, {}};
    TLabelSettings LabelOnWorldMap{true, 0x80FFFFFF, 12.0f, {}};
};

// Where the source images come from; tests point them at files of their own.
struct TMapImageSources {
    QString JapanImage = QStringLiteral(":/MAPDATA");
    QString WorldImage = QStringLiteral(":/WORLDMAP");
};

// The layers coded in a source image's channels.
enum TMapChannel { mcSea, mcLand, mcForeign, mcBorder };

using TGradientTable = std::array<quint32, 256>;

// The base maps, owned by the one TMapLayer (its destructor empties them). 32-bit
// premultiplied ARGB; only touched on the UI thread.
inline QImage JapanMapBitmap;
inline QImage ShindoMapBitmap;
inline QImage WorldMapBitmap;

class TMapLayer final {
public:
    using TSettingsSource = std::function<TMapLayerSettings()>;

    // `settings` is asked at the start of every draw; empty means the defaults.
    explicit TMapLayer(TSettingsSource settings = {}, TMapImageSources images = {});
    ~TMapLayer();
    TMapLayer(const TMapLayer &) = delete;
    TMapLayer &operator=(const TMapLayer &) = delete;

    void DrawMap();
    void DrawShindoMap();
    void DrawWorldMap();

    // Builds `target` (premultiplied ARGB, the size of `source`) from a channel-coded
    // source image. A null source leaves the target empty (0 x 0).
    static void MakeMap(
        const TMapSettings &settings, QImage &target, const QImage &source, bool isJapanMap);
    static TGradientTable MakeGradientTable(quint32 color1, quint32 color2);
    // Both work on a straight (non-premultiplied) ARGB32 target of the source's size.
    static void FillChannel(
        const QImage &source, QImage &target, TMapChannel channel, quint32 color);
    static void ApplyGradient(
        const QImage &source, QImage &target, TMapChannel channel, const TGradientTable &table);
    static bool PassesChannel(QRgb pixel, TMapChannel channel);

    static void DrawJapanLabel(QImage &bitmap, const TLabelSettings &labels);
    static void DrawShindoLabel(QImage &bitmap, const TLabelSettings &labels);
    static void DrawWorldLabel(QImage &bitmap, const TLabelSettings &labels);

private:
    TMapLayerSettings CurrentSettings() const;

    TSettingsSource m_settings;
    TMapImageSources m_images;
};

} // namespace tavrio
