/*
 * Draws the earthquake overlay onto a map layer: epicentre markers, P and S wave fronts and the
 * user's location, and separately cuts a bordered inset out of a finished layer. DrawREEWInfo goes
 * through a frame's reports and passes each eligible one to DrawPSWave, which calls DrawFront per
 * visible front; a shaded front gets its disc from GetGradientBitmap. When the caller passes a
 * list, the drawing steps add the rectangles they may have touched. Standard exceptions are logged
 * inside the drawing methods, so a failed step leaves the picture incomplete instead of stopping
 * the caller.
 */
#include "monitor/eew_overlay.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <QPainter>

#include "common/globals.h"
#include "common/log.h"
#include "common/number_format.h"
#include "monitor/intensity_renderer.h"
#include "monitor/map_markers.h"

namespace tavrio {

namespace {

bool InsideLayer(const QImage &layer, TPoint p)
{
    return p.X >= 0 && p.Y >= 0 && p.X < layer.width() && p.Y < layer.height();
}

// Rectangles, one or two per band of 8 rows, that together hold every pixel within
// `margin` of the circle around `centre` (a pixel corner) with `radius`: where a 1-pixel
// antialiased outline can have drawn. Far fewer pixels than the square for a large front.
void RingRects(QPointF centre, double radius, double margin, std::vector<QRect> &out)
{
    constexpr int band = 8;
    const double outer = radius + margin;
    const double inner = std::max(0.0, radius - margin);
    const int top = static_cast<int>(std::floor(centre.y() - outer));
    const int bottom = static_cast<int>(std::ceil(centre.y() + outer));
    // Starts at the multiple of 8 at or below top. The double remainder is needed for negative
    // rows, where % gives a negative result: for -3 it yields 5, so y0 becomes -8; for 13 it also
    // yields 5, giving 8.
    for (int y0 = top - ((top % band) + band) % band; y0 < bottom; y0 += band) {
        const double a = y0 - centre.y();
        const double b = y0 + band - centre.y();
        const double nearest = (a <= 0 && b >= 0) ? 0.0 : std::min(std::abs(a), std::abs(b));
        const double farthest = std::max(std::abs(a), std::abs(b));
        // Besides skipping bands beyond the circle, this keeps the value under the next square
        // root from going negative.
        if (nearest > outer)
            continue;
        // The outer width is taken at the band's row nearest the centre and the hole at its
        // farthest row, so the rectangles can only be too large. For radius 100, margin 2, a
        // centre at x = 0 and a band from 0 to 8 below it, xo is 102 and xi about 97.7: the
        // rectangles cover columns -103 to -98 and 97 to 102.
        const double xo = std::sqrt(outer * outer - nearest * nearest);
        const double xi = farthest < inner ? std::sqrt(inner * inner - farthest * farthest) : 0.0;
        const int left = static_cast<int>(std::floor(centre.x() - xo)) - 1;
        const int right = static_cast<int>(std::ceil(centre.x() + xo)) + 1; // exclusive
        const int holeLeft = static_cast<int>(std::ceil(centre.x() - xi));
        const int holeRight = static_cast<int>(std::floor(centre.x() + xi)); // exclusive
        // Near the top and bottom of the ring, or for a small circle, there is hardly a hole to
        // leave out, so one rectangle spans the whole width.
        if (holeRight - holeLeft < 2) {
            out.push_back(QRect(left, y0, right - left, band));
            continue;
        }
        out.push_back(QRect(left, y0, holeLeft - left, band));
        out.push_back(QRect(holeRight, y0, right - holeRight, band));
    }
}

void LogError(const char *location, const std::exception &e)
{
    AddErrorLog(QString::fromLatin1(location), QString::fromUtf8(e.what()));
}

} // namespace

TEEWOverlay::TEEWOverlay()
    : FFrameBitmap(FrameWidth, FrameHeight, QImage::Format_ARGB32_Premultiplied)
    , m_epicenter(EpicenterMarkerImage(MarkerSize))
    , m_home(HomeMarkerImage(MarkerSize))
    , m_pin(LocationPinImage(MarkerSize))
{
    // A newly created QImage has undefined pixels, so the inset must be cleared before anyone
    // shows it ahead of the first MakeFrame.
    FFrameBitmap.fill(Qt::transparent);
}

// Replaces the built-in markers; a null image leaves the current one in place. Each image is
// forced to the MarkerSize square because the drawing code works out its offsets from that
// constant, not from the image.
void TEEWOverlay::SetMarkerImages(const QImage &epicenter, const QImage &home, const QImage &pin)
{
    const auto fit = [](const QImage &image) {
        return image.scaled(MarkerSize, MarkerSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    if (!epicenter.isNull())
        m_epicenter = fit(epicenter);
    if (!home.isNull())
        m_home = fit(home);
    if (!pin.isNull())
        m_pin = fit(pin);
}

void TEEWOverlay::DrawUserLocation(QImage &layer, TPoint pointXY, int markerType)
{
    try {
        if (!InsideLayer(layer, pointXY))
            return;
        const int half = MarkerSize / 2;
        if (markerType == 0) // the pin's tip marks the place
            TIntensityRenderer::BlendImage(layer, m_pin, pointXY.X - half, pointXY.Y - MarkerSize);
        else
            TIntensityRenderer::BlendImage(layer, m_home, pointXY.X - half, pointXY.Y - half);
    } catch (const std::exception &e) {
        LogError("TKyoshinLayer.DrawUserLocation", e);
    }
}

void TEEWOverlay::DrawREEWInfo(QImage &layer, const TKyoshinRec &frame,
    const TOverlaySettings &settings, std::vector<QRect> *drawn)
{
    try {
        const int half = MarkerSize / 2;
        // A cancelled report withdraws its event: no epicentre, no fronts (a cancellation
        // may come without any epicentre at all).
        for (const auto &report : frame.EEWList) {
            // The markers get a pass of their own before any front, so the fronts of one report
            // are not covered by the marker of another.
            if (report->IsCancel || !InsideLayer(layer, report->EpicenterXY))
                continue;
            const int x = report->EpicenterXY.X - half;
            const int y = report->EpicenterXY.Y - half;
            TIntensityRenderer::BlendImage(layer, m_epicenter, x, y);
            if (drawn)
                drawn->push_back(QRect(QPoint(x, y), m_epicenter.size()));
        }
        if (!settings.PWave.Visible && !settings.SWave.Visible)
            return;
        for (const auto &report : frame.EEWList) {
            if (AppClosing)
                return;
            // Unlike the marker, a front does not need its epicentre inside the layer: the circle
            // around an epicentre off the edge can still reach into the picture.
            if (!report->IsCancel && report->DepthInt < MaxFrontDepthKm)
                DrawPSWave(layer, *report, settings, drawn);
        }
    } catch (const std::exception &e) {
        LogError("TKyoshinLayer.DrawREEWInfo", e);
    }
}

void TEEWOverlay::DrawFront(QImage &layer, TPoint centre, float radius, const TWaveSettings &wave,
    std::vector<QRect> *drawn)
{
    const QRectF square(centre.X - radius, centre.Y - radius, 2 * radius, 2 * radius);
    if (drawn) {
        // An outline touches a ring; a disc its square, widened for antialiasing and the
        // shaded disc's rounding.
        if (wave.Fill)
            drawn->push_back(square.toAlignedRect().adjusted(-2, -2, 2, 2));
        else
            RingRects(QPointF(centre.X, centre.Y), radius, 2.0, *drawn);
    }
    if (wave.Fill && wave.FillFocusOnOuter) {
        const QImage disc = GetGradientBitmap(
            square.width(), square.height(), wave.Color, wave.FillStart, wave.FillEnd);
        if (disc.isNull())
            return;
        TIntensityRenderer::BlendImage(
            layer, disc, RoundToInt(square.left()), RoundToInt(square.top()));
        return;
    }
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::Antialiasing);
    if (wave.Fill) {
        QColor fill = QColor::fromRgba(wave.Color);
        // FillStart scales the alpha the colour already has instead of replacing it: a colour
        // alpha of 128 with a FillStart of 128 gives about a quarter opacity.
        fill.setAlphaF(fill.alphaF() * std::clamp(wave.FillStart, 0, 255) / 255.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
    } else {
        // The margin of 2 passed to RingRects above relies on this 1-pixel pen; a thicker outline
        // needs a larger margin, or the reported rectangles would miss part of it.
        painter.setPen(QPen(QColor::fromRgba(wave.Color), 1.0));
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawEllipse(square);
}

void TEEWOverlay::DrawPSWave(QImage &layer, const TEEWRec &report, const TOverlaySettings &settings,
    std::vector<QRect> *drawn)
{
    try {
        // Both fronts go together once the P front is past the range.
        const bool inRange = report.PWaveRadius <= MaxFrontRadiusKm;
        if (settings.PWave.Visible && report.PWaveRadiusInMap > 0 && inRange)
            DrawFront(layer, report.EpicenterXY, report.PWaveRadiusInMap, settings.PWave, drawn);
        if (AppClosing)
            return;
        // The S front is drawn last so it lies on top.
        if (settings.SWave.Visible && report.SWaveRadiusInMap > 0 && inRange)
            DrawFront(layer, report.EpicenterXY, report.SWaveRadiusInMap, settings.SWave, drawn);
    } catch (const std::exception &e) {
        LogError("TKyoshinLayer.DrawPSWave", e);
    }
}

// Makes the lower two thirds of the alpha range up to the rim transparent and stretches the rest
// by three, which gathers the shade near the rim. With a rim alpha of 150 the threshold is 100, so
// 100 becomes 0, 120 becomes 60 and 150 stays 150. For alphas up to the rim value the result fits
// in a byte; beyond that the mask keeps the low 8 bits.
int TEEWOverlay::ReworkAlpha(int alpha, int rimAlpha)
{
    const int m = RoundToInt(2.0 * rimAlpha / 3.0);
    const int v = alpha < m ? 0 : alpha - m;
    return RoundToInt(3.0 * v) & 0xFF;
}

QImage TEEWOverlay::GetGradientBitmap(
    float width, float height, quint32 color, int rimAlpha, int centreAlpha)
{
    try {
        const int w = RoundToInt(width);
        const int h = RoundToInt(height);
        // A disc that rounds to no pixels gives a null image, which DrawFront takes as nothing to
        // draw.
        if (w <= 0 || h <= 0)
            return {};
        QImage disc(w, h, QImage::Format_ARGB32_Premultiplied);
        disc.fill(Qt::transparent);
        const double rx = width / 2.0;
        const double ry = height / 2.0;
        const int a = std::clamp(rimAlpha, 0, 255);
        const int b = std::clamp(centreAlpha, 0, 255);
        // Alpha by distance from the centre, reworked once per value instead of per pixel.
        std::array<quint32, 256> shade{};
        for (int v = 0; v < 256; ++v)
            shade[v]
                = qPremultiply(qRgba(qRed(color), qGreen(color), qBlue(color), ReworkAlpha(v, a)));
        for (int y = 0; y < h; ++y) {
            auto *line = reinterpret_cast<quint32 *>(disc.scanLine(y));
            // Measured from the pixel's middle and divided by the radius, so that 1.0 is the rim
            // whatever the size: with a height of 10, row 0 gives (0.5 - 5) / 5 = -0.9.
            const double dy = (y + 0.5 - ry) / ry;
            for (int x = 0; x < w; ++x) {
                const double dx = (x + 0.5 - rx) / rx;
                const double d = std::sqrt(dx * dx + dy * dy);
                if (d > 1.0)
                    continue;
                // Alpha runs linearly from b at the centre to a at the rim before the table
                // reworks it. With b = 0 and a = 150, a distance of 0.8 gives 120, which the table
                // turns into an alpha of 60.
                line[x] = shade[std::clamp(RoundToInt(b + (a - b) * d), 0, 255)];
            }
        }
        return disc;
    } catch (const std::exception &e) {
        LogError("TKyoshinLayer.GetGradientBitmap", e);
        return {};
    }
}

void TEEWOverlay::MakeFrame(const QImage &layer)
{
    try {
        // A fresh image needs no clearing here, because fillRow writes every column of a row and
        // the loop below covers all rows.
        if (FFrameBitmap.size() != QSize(FrameWidth, FrameHeight))
            FFrameBitmap = QImage(FrameWidth, FrameHeight, QImage::Format_ARGB32_Premultiplied);
        constexpr quint32 white = 0xFFFFFFFF;
        constexpr quint32 clear = 0;
        // The inset's lower right corner is cut along a slant from (300, 113) to about
        // (163, 289), leaving room for the panel beside it.
        const auto edge = [](int i) { return FrameWidth - (7 * (i - 113) + 5) / 9; };
        // Row i copies the layer's columns 40.. of row 680 + i up to `copy` columns, then
        // `white` columns, then transparent.
        const auto fillRow = [&](int i, int copy, int whiteCount) {
            auto *out = reinterpret_cast<quint32 *>(FFrameBitmap.scanLine(i));
            const int sy = FrameSourceY + i;
            int copied = 0;
            if (sy < layer.height() && FrameSourceX < layer.width()) {
                // Where the layer is too narrow or too short for the inset, the columns it cannot
                // supply become transparent instead of being read past its edge.
                copied = std::clamp(std::min(copy, layer.width() - FrameSourceX), 0, FrameWidth);
                // Pixels are copied as raw 32-bit values without conversion, so the layer has to
                // use the same premultiplied format as the inset for the colours to come out
                // right.
                const auto *in = reinterpret_cast<const quint32 *>(layer.constScanLine(sy));
                std::copy(in + FrameSourceX, in + FrameSourceX + copied, out);
            }
            std::fill(out + copied, out + std::max(copied, copy), clear);
            const int whiteEnd = std::clamp(copy + whiteCount, copy, FrameWidth);
            std::fill(out + copy, out + whiteEnd, white);
            std::fill(out + whiteEnd, out + FrameWidth, clear);
        };
        for (int i = 0; i < FrameHeight; ++i) {
            if (i <= 112) {
                // The upper rows keep their full width, with the last column as the white right
                // border.
                fillRow(i, FrameWidth - 1, 1);
            } else if (i <= 288) {
                const int c = edge(i);
                // The slant moves 7 columns left for every 9 rows. Row 113 gives the full width,
                // leaving no room for white; row 122 gives 7 columns less, followed by the two
                // white border pixels.
                fillRow(i, std::min(c, FrameWidth), 2);
            } else {
                // Below the slant nothing is copied: the remaining rows form the white bottom
                // border, which ends at the slant's column, 164 pixels wide in row 289.
                fillRow(i, 0, edge(i) + 1);
            }
        }
    } catch (const std::exception &e) {
        LogError("TMapLayer.MakeFrame", e);
    }
}

} // namespace tavrio
