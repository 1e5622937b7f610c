#pragma once

// A synthetic but realistic monitor scene: a channel-coded base map drawn by formula, a
// full site list and three kinds of frame, run through the same drawing steps as the
// monitor cycle. Shared by the rendering benchmark and the golden-image tests, which have
// no library in common, hence the inline bodies. Everything is deterministic: no clock,
// no random device, no fonts.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <QImage>

#include "common/geodesy.h"
#include "maps/map_layer.h"
#include "monitor/eew_overlay.h"
#include "monitor/frame_renderer.h"
#include "monitor/intensity_renderer.h"
#include "monitor/layer_compositor.h"
#include "monitor/map_positions.h"

namespace tavrio::scene {

inline constexpr int kSiteCount = 1550;
inline constexpr int kAreaCount = 188;

enum class FrameKind { Quiet, ShallowEEW, DeepEEW, ThreeReports };

// Small linear congruential generator, the same numbers on every machine.
class Lcg {
public:
    explicit Lcg(std::uint32_t seed)
        : m_state(seed)
    {
    }
    std::uint32_t Next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    double Unit() { return (Next() & 0xFFFFFF) / double(0x1000000); }

private:
    std::uint32_t m_state;
};

// Land as a chain of ellipses roughly along the Japanese arc, in base-map pixels.
struct Blob {
    double x, y, rx, ry;
};
inline const Blob kJapan[] = {{700, 150, 70, 60}, {640, 330, 45, 110}, {560, 470, 110, 40},
    {420, 540, 80, 30}, {300, 600, 55, 45}, {130, 880, 40, 15}};
inline const Blob kForeign[] = {{100, 200, 170, 230}, {230, 560, 60, 80}};

inline double BlobDepth(const Blob &b, double x, double y)
{
    const double dx = (x - b.x) / b.rx;
    const double dy = (y - b.y) / b.ry;
    return 1.0 - std::sqrt(dx * dx + dy * dy); // > 0 inside, 1 at the centre
}

// 960 x 970, coded like the real Japan image: blue sea, green Japan, red other
// countries, red and green prefecture borders.
inline QImage MakeChannelSource()
{
    QImage source(960, 970, QImage::Format_ARGB32);
    for (int y = 0; y < 970; ++y) {
        auto *line = reinterpret_cast<QRgb *>(source.scanLine(y));
        for (int x = 0; x < 960; ++x) {
            double japan = -1;
            for (const Blob &b : kJapan)
                japan = std::max(japan, BlobDepth(b, x, y));
            double foreign = -1;
            for (const Blob &b : kForeign)
                foreign = std::max(foreign, BlobDepth(b, x, y));
            const int sea = 255 - std::min(200, (x + y) / 8);
            if (japan > 0) {
                // Borders every 90 pixels across the arc.
                const bool border = (x + 2 * y) % 90 < 2 && japan > 0.08;
                const int g = std::clamp(int(255 - japan * 230), 1, 255);
                line[x] = border ? qRgb(255, g, 0) : qRgb(0, g, 0);
            } else if (foreign > 0) {
                line[x] = qRgb(std::clamp(int(255 - foreign * 200), 1, 255), 0, 0);
            } else {
                line[x] = qRgb(0, 0, sea);
            }
        }
    }
    return source;
}

inline std::vector<TAreaCodeRec> MakeAreas()
{
    std::vector<TAreaCodeRec> areas(kAreaCount);
    Lcg rng(7);
    for (int i = 0; i < kAreaCount; ++i) {
        const Blob &b = kJapan[i % 5];
        areas[i].Index = i;
        areas[i].AreaCode = 100 + (i * 37) % 900;
        areas[i].AreaName = QStringLiteral("Area %1").arg(i);
        areas[i].MapXY = {
            int(b.x + (rng.Unit() - 0.5) * b.rx * 1.4), int(b.y + (rng.Unit() - 0.5) * b.ry * 1.4)};
    }
    return areas;
}

inline std::unique_ptr<TEEWRec> MakeReport(
    TPointF epicenter, int depth, float magnitude, float seconds, int reportNo)
{
    auto report = std::make_unique<TEEWRec>();
    report->ReportID = QStringLiteral("2024010112000%1").arg(reportNo);
    report->ReportNo = reportNo;
    report->Epicenter = epicenter;
    report->EpicenterXY = LatLonToMapXY(epicenter);
    report->DepthInt = depth;
    report->Magnitude = magnitude;
    report->MaxShindoSingle = magnitude - 1.0f;
    report->PWaveRadius = 6.5f * seconds;
    report->SWaveRadius = 3.7f * seconds;
    report->PWaveRadiusInMap = float(KmToMapPixels(epicenter, report->PWaveRadius));
    report->SWaveRadiusInMap = float(KmToMapPixels(epicenter, report->SWaveRadius));
    return report;
}

// A frame of kSiteCount valid sites. Quiet frames hold weak noise; in the others the
// sites near the first epicentre shake.
inline std::unique_ptr<TKyoshinRec> MakeFrame(FrameKind kind)
{
    auto frame = std::make_unique<TKyoshinRec>();
    Lcg rng(12345);
    if (kind == FrameKind::ShallowEEW || kind == FrameKind::ThreeReports)
        frame->EEWList.push_back(MakeReport({140.2f, 37.9f}, 10, 6.8f, 40.0f, 1));
    if (kind == FrameKind::DeepEEW)
        frame->EEWList.push_back(MakeReport({138.9f, 33.4f}, 420, 6.1f, 30.0f, 1));
    if (kind == FrameKind::ThreeReports) {
        frame->EEWList.push_back(MakeReport({135.5f, 33.9f}, 40, 5.2f, 25.0f, 2));
        frame->EEWList.push_back(MakeReport({142.8f, 41.9f}, 60, 5.9f, 15.0f, 3));
    }
    const TPoint centre
        = frame->EEWList.empty() ? TPoint{600, 420} : frame->EEWList.front()->EpicenterXY;
    for (int i = 0; i < kSiteCount; ++i) {
        TSiteRec &site = frame->RealShindo.emplace_back();
        site.Index = i;
        const Blob &b = kJapan[i % 6];
        const double angle = rng.Unit() * 6.283185307;
        const double r = std::sqrt(rng.Unit()) * 0.95;
        site.MapXY = {int(b.x + r * b.rx * std::cos(angle)), int(b.y + r * b.ry * std::sin(angle))};
        site.AreaIndex = (i * 7) % kAreaCount;
        site.CityName = QStringLiteral("City%1").arg(i % 400);
        const double dist = std::hypot(site.MapXY.X - centre.X, site.MapXY.Y - centre.Y);
        int scale = int(rng.Next() % 7); // background noise
        if (kind != FrameKind::Quiet)
            scale = std::max(scale, int(20 - dist / 18 + rng.Unit() * 2));
        else if (dist < 40)
            scale = std::max(scale, 9 + int(rng.Next() % 3));
        site.Scale = std::clamp(scale, 0, 20);
        site.Shindo = std::clamp(site.Scale / 2.0f - 5.0f, -3.0f, 7.0f);
    }
    return frame;
}

inline std::unique_ptr<TKyoshinRec> CopyFrame(const TKyoshinRec &frame)
{
    auto copy = std::make_unique<TKyoshinRec>();
    copy->DateTime = frame.DateTime;
    copy->KyoshinDateTime = frame.KyoshinDateTime;
    copy->RealShindo = frame.RealShindo;
    for (const auto &report : frame.EEWList)
        copy->EEWList.push_back(std::make_unique<TEEWRec>(*report));
    return copy;
}

// Icons in one flat colour each: goldens must not depend on the fonts of a machine.
inline QImage FlatIcon(int index)
{
    QImage icon(64, 64, QImage::Format_ARGB32_Premultiplied);
    icon.fill(qRgb(40 + 18 * index, 220 - 15 * index, 120));
    return icon;
}

// The monitor's renderers and bitmaps for one scene.
struct Scene {
    Scene()
        : layer(960, 970, QImage::Format_ARGB32_Premultiplied)
        , display(320, 380, QImage::Format_ARGB32_Premultiplied)
        , areas(MakeAreas())
    {
        TMapSettings settings;
        TMapLayer::MakeMap(settings, base, MakeChannelSource(), true);
        intensity.InitSpotBitmaps(2);
        intensity.InitShindoImages(&FlatIcon);
    }

    // The drawing steps of one monitor frame, in the monitor cycle's order. The layer and
    // the display are kept from the last call: only what changed since is redrawn, as in
    // the monitor.
    void Render(TKyoshinRec &frame)
    {
        const auto spots = intensity.PlaceSpots(frame, kSiteCount, spotSettings);
        const std::vector<TIconDraw> icons = spots
            ? intensity.PlaceAreas(frame, areas, spotSettings, panel)
            : std::vector<TIconDraw>{};
        TLayerUnder under;
        under.BaseMap = &base;
        under.DrawHome = true;
        under.HomeXY = home;
        under.MarkerType = 1;
        compositor.Compose(
            layer, under, overlay, spots ? *spots : std::vector<TSpotDraw>{}, icons, intensity);
        if (!frame.EEWList.empty()) {
            std::vector<QRect> drawn;
            overlay.DrawREEWInfo(layer, frame, overlaySettings, &drawn);
            for (const QRect &rect : drawn)
                compositor.Touch(rect);
        } else {
            overlay.MakeFrame(layer);
        }
        compositor.EndFrame(layer);
        view.Render(
            display, DisplayInput(frame), compositor.ChangedRows(layer), compositor.KeyBefore());
    }

    // The layer of the same frame drawn the plain way, everything afresh on a new copy of
    // the base map: what Render must match pixel for pixel.
    void RenderLayerAfresh(TKyoshinRec &frame)
    {
        DrawBaseToLayer(layer, base);
        overlay.DrawUserLocation(layer, home, 1);
        intensity.DrawRealShindo(layer, frame, areas, kSiteCount, spotSettings, panel);
        if (!frame.EEWList.empty())
            overlay.DrawREEWInfo(layer, frame, overlaySettings);
        else
            overlay.MakeFrame(layer);
    }

    // What the display shows of a frame: the view of its first epicentre in a warning,
    // the Middle view with the inset otherwise.
    TFrameRenderInput DisplayInput(const TKyoshinRec &frame) const
    {
        const bool eew = !frame.EEWList.empty();
        const int pos = eew ? MapPosOfPoint(frame.EEWList.front()->Epicenter) : kMapPosMiddle;
        TFrameRenderInput input;
        input.Layer = &layer;
        input.MapRect = MapPosRects[static_cast<size_t>(pos)];
        input.EEWMode = eew;
        input.MapPosIndex = pos;
        input.FrameBitmap = &overlay.FFrameBitmap;
        input.InfoPanelSize = QSizeF(160, 52);
        input.Smooth = smooth;
        return input;
    }

    QImage base;
    QImage layer;
    QImage display;
    std::vector<TAreaCodeRec> areas;
    TIntensityRenderer intensity;
    TEEWOverlay overlay;
    TLayerCompositor compositor;
    TDisplayRenderer view;
    TSpotSettings spotSettings;
    TOverlaySettings overlaySettings;
    TShindoPanelModel panel;
    TPoint home = LatLonToMapXY({139.6922f, 35.6896f});
    bool smooth = true;
};

} // namespace tavrio::scene
