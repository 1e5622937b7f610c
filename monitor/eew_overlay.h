#pragma once

#include <vector>

#include <QImage>
#include <QRect>

#include "common/records.h"

// What the realtime layer shows of an earthquake early warning: the epicentre markers,
// the P- and S-wave fronts, the user's marker, and the inset of the south-western
// islands for the default view. Runs on the UI thread, called by the monitor cycle.
namespace tavrio {

// One wave front's EEW settings.
struct TWaveSettings {
    bool Visible = true;
    quint32 Color = 0xFF0000FF;
    bool Fill = false;
    int FillStart = 96; // opacity at the rim, 0..255
    int FillEnd = 0; // opacity at the centre, 0..255
    // With Fill on: the shaded ring (on) or an even fill at FillStart / 255 (off).
    bool FillFocusOnOuter = false;
};

struct TOverlaySettings {
    TWaveSettings PWave;
    TWaveSettings SWave{true, 0xFFFF0000, false, 96, 0, false};
    int MarkerType = 1; // 0 "TypeA" pin, 1 "TypeB" home
};

// Fronts are drawn only while the P front is within this distance of the epicentre.
inline constexpr float MaxFrontRadiusKm = 1500.0f;
// Deeper events get no wave fronts.
inline constexpr int MaxFrontDepthKm = 150;

class TEEWOverlay final {
public:
    static constexpr int MarkerSize = 36;
    static constexpr int FrameWidth = 300;
    static constexpr int FrameHeight = 290;
    // Where the inset starts on the layer: the islands from Okinawa westwards.
    static constexpr int FrameSourceX = 40;
    static constexpr int FrameSourceY = 680;

    TEEWOverlay();
    TEEWOverlay(const TEEWOverlay &) = delete;
    TEEWOverlay &operator=(const TEEWOverlay &) = delete;

    // Replaces the drawn-by-code markers (null images keep the current ones).
    void SetMarkerImages(const QImage &epicenter, const QImage &home, const QImage &pin);

    void DrawUserLocation(QImage &layer, TPoint pointXY, int markerType);
    // `drawn`, when given, collects a rectangle around everything drawn (markers and
    // fronts), so the layer can be restored there at the next frame.
    void DrawREEWInfo(QImage &layer, const TKyoshinRec &frame, const TOverlaySettings &settings,
        std::vector<QRect> *drawn = nullptr);
    void DrawPSWave(QImage &layer, const TEEWRec &report, const TOverlaySettings &settings,
        std::vector<QRect> *drawn = nullptr);
    // A disc W x H shaded from `rimAlpha` at the rim to `centreAlpha` at the centre, with
    // the alpha rework that turns it into a ring. A null image on failure.
    static QImage GetGradientBitmap(
        float width, float height, quint32 color, int rimAlpha, int centreAlpha);
    // The rework of one alpha value: minus round(2a / 3) (not below 0), times 3, modulo
    // 256. The wrap is kept: it is how the shade has always looked with such settings.
    static int ReworkAlpha(int alpha, int rimAlpha);
    // Rebuilds FFrameBitmap from the layer.
    void MakeFrame(const QImage &layer);

    QImage FFrameBitmap; // 300 x 290

private:
    void DrawFront(QImage &layer, TPoint centre, float radius, const TWaveSettings &wave,
        std::vector<QRect> *drawn);

    QImage m_epicenter;
    QImage m_home;
    QImage m_pin;
};

} // namespace tavrio
