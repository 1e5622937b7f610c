/*
 * Draws one second of intensities onto a map layer: coloured spots for sites, icons for areas, and
 * the rows of a text panel; the colour scale is drawn separately. Spots and icons are rendered
 * once, together with stamps that record for each row which pixels are opaque and which need
 * blending, so drawing a frame needs no QPainter. DrawRealShindo places and draws the spots, which
 * also sorts the frame's sites by strength, and then the areas on top. The pixel code works on raw
 * 32-bit values and needs premultiplied ARGB images throughout.
 */
#include "monitor/intensity_renderer.h"

#include <algorithm>
#include <exception>
#include <numeric>
#include <vector>

#include <QFont>
#include <QPainter>

#include "common/geodesy.h"
#include "common/globals.h"
#include "common/image_lists.h"
#include "common/log.h"
#include "common/number_format.h"

namespace tavrio {

// Entry i stands for intensity i / 10 - 3.0, and the remark at the end of each group of ten gives
// the intensity of its first entry. Intensity 4.5 is entry 75, 0xFFFF6100. Each entry has alpha
// 255, which lets Stamp write a spot's colour without blending.
const std::array<quint32, 100> ScaleColors = {
    0xFF0004D2, 0xFF000CD4, 0xFF0014D9, 0xFF001BDE, 0xFF0020E1, 0xFF0028E6, 0xFF002FEA, 0xFF0038F0,
    0xFF003FF4, 0xFF0046FB, // -3.0
    0xFF0052F2, 0xFF0060E5, 0xFF006DD9, 0xFF007DCD, 0xFF0087C5, 0xFF0095B9, 0xFF00A4AD, 0xFF00B3A1,
    0xFF00C096, 0xFF00CD91, // -2.0
    0xFF04D384, 0xFF0AD77B, 0xFF12DB71, 0xFF16DE6B, 0xFF1DE362, 0xFF23E759, 0xFF2AEC50, 0xFF30F047,
    0xFF35F441, 0xFF3CF639, // -1.0
    0xFF48FA33, 0xFF56FB2D, 0xFF64FB28, 0xFF6BFC26, 0xFF79FB21, 0xFF87FD1D, 0xFF93FC19, 0xFFA3FE13,
    0xFFABFD11, 0xFFB4FE0E, // 0.0
    0xFFC2FF0B, 0xFFC9FF09, 0xFFCDFF08, 0xFFD4FF07, 0xFFDBFF05, 0xFFE3FF04, 0xFFE9FF03, 0xFFEEFF02,
    0xFFF5FF01, 0xFFFAFD00, // 1.0
    0xFFFFFB00, 0xFFFFF800, 0xFFFFF600, 0xFFFFF200, 0xFFFFED00, 0xFFFFEA00, 0xFFFFE700, 0xFFFFE400,
    0xFFFFE000, 0xFFFFDC00, // 2.0
    0xFFFFD600, 0xFFFFD100, 0xFFFFC700, 0xFFFFC000, 0xFFFFB700, 0xFFFFAE00, 0xFFFFAA00, 0xFFFFA100,
    0xFFFF9900, 0xFFFF8C00, // 3.0
    0xFFFF8900, 0xFFFF8200, 0xFFFF7B00, 0xFFFF7300, 0xFFFF6A00, 0xFFFF6100, 0xFFFF5D00, 0xFFFF5500,
    0xFFFF4C00, 0xFFFF4600, // 4.0
    0xFFFE4000, 0xFFFC3800, 0xFFFC3100, 0xFFFB2A00, 0xFFFA2200, 0xFFF91D00, 0xFFF81600, 0xFFF70F00,
    0xFFF50700, 0xFFF20000, // 5.0
    0xFFF00000, 0xFFE90000, 0xFFE10000, 0xFFD80000, 0xFFD00000, 0xFFCA0000, 0xFFC20000, 0xFFBA0000,
    0xFFB20000, 0xFF990000, // 6.0
};

namespace {

std::array<quint32, SpotCount> MakeSpotColors()
{
    std::array<quint32, SpotCount> colors{};
    for (int s = 0; s < SpotCount; ++s)
        colors[static_cast<size_t>(s)]
            = ScaleColors[static_cast<size_t>(ScaleColorIndex(ScaleToShindo(s)))];
    return colors;
}

// Even, so that half of it is a whole number of pixels when PlaceAreas centres an icon.
constexpr int MapIconSize = 24;

QImage NewBitmap(int width, int height)
{
    // A new QImage holds undefined pixels, so it must be filled before anything is blended onto
    // it.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// SourceOver of one premultiplied pixel onto another.
inline quint32 BlendPixel(quint32 dst, quint32 src)
{
    const quint32 a = src >> 24;
    if (a == 255)
        return src;
    if (a == 0)
        return dst;
    const quint32 inv = 255 - a;
    // Two channels at a time: (x * inv + 128) / 255 with the usual shift trick.
    quint32 rb = (dst & 0x00FF00FF) * inv + 0x00800080;
    // This completes the rounded division by 255. With inv 128 a channel of 200 gives 25600 + 128
    // = 25728; adding 25728 >> 8 = 100 makes 25828, and >> 8 yields 100. The largest value, 65153
    // + 254, still fits in 16 bits, so the two channels do not run into each other.
    rb = ((rb + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    quint32 ag = ((dst >> 8) & 0x00FF00FF) * inv + 0x00800080;
    // Alpha and green were shifted down by 8 beforehand, so their results already stand in the
    // right bytes and the last shift is left out.
    ag = (ag + ((ag >> 8) & 0x00FF00FF)) & 0xFF00FF00;
    // No byte can overflow: a premultiplied source channel is at most a, and the scaled
    // destination at most 255 - a. A source that is not premultiplied would carry into the
    // neighbouring channel.
    return src + (rb | ag);
}

// Stable, as the sites arrive in site-list order. The records move, so the frame's
// pointer to the user's site is carried to wherever that record lands. Already sorted
// (a quiet second is mostly one letter) costs one pass.
void SortByScale(TKyoshinRec &frame)
{
    auto &sites = frame.RealShindo;
    const auto byScale = [](const TSiteRec &a, const TSiteRec &b) { return a.Scale < b.Scale; };
    if (std::is_sorted(sites.begin(), sites.end(), byScale))
        return;
    // Holds old positions in their new order, so the records themselves are moved just once,
    // below.
    std::vector<quint32> order(sites.size());
    const bool feedRange = std::all_of(sites.begin(), sites.end(),
        [](const TSiteRec &site) { return site.Scale >= 0 && site.Scale <= kMaxScale; });
    if (feedRange) {
        // The feed's 21 values: a counting sort, stable and one pass.
        std::array<quint32, kMaxScale + 2> start{};
        // Counting one slot higher makes the running sum leave in start[v] the number of sites
        // weaker than v, which is where the first site of scale v goes. Scales 2, 0, 2 give
        // start[0] = 0 and start[2] = 1, and the order becomes 1, 0, 2.
        for (const TSiteRec &site : sites)
            ++start[static_cast<size_t>(site.Scale) + 1];
        for (size_t k = 1; k < start.size(); ++k)
            start[k] += start[k - 1];
        for (quint32 i = 0; i < sites.size(); ++i)
            order[start[static_cast<size_t>(sites[i].Scale)]++] = i;
    } else {
        // A scale outside the feed's range would index past the counting table, so such a frame is
        // sorted by comparison, also stably.
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(),
            [&](quint32 a, quint32 b) { return sites[a].Scale < sites[b].Scale; });
    }
    const TSiteRec *user = frame.UserSiteRec;
    std::vector<TSiteRec> sorted;
    // Needed for more than speed: without it a later push_back could reallocate and leave newUser
    // pointing at freed memory.
    sorted.reserve(sites.size());
    TSiteRec *newUser = nullptr;
    for (const quint32 i : order) {
        sorted.push_back(std::move(sites[i]));
        // The record has been moved from, but its address still identifies it.
        if (&sites[i] == user)
            newUser = &sorted.back();
    }
    // Swapping vectors keeps the elements where they are, so newUser remains valid inside the
    // frame. It is null if the old pointer was null or pointed at none of these sites.
    sites.swap(sorted);
    frame.UserSiteRec = newUser;
}

} // namespace

// Rounds to the nearest tenth and clamps to the table: -0.5 gives 25, while 7.0 would give 100 and
// is held at 99.
int ScaleColorIndex(double shindo)
{
    return std::clamp(
        RoundToInt((shindo + 3.0) * 10.0), 0, static_cast<int>(ScaleColors.size()) - 1);
}

// Computed from ScaleColors, which must stay defined above it. Static objects in other source
// files must not rely on it during their own initialisation, as that order is not fixed.
const std::array<quint32, SpotCount> SpotColors = MakeSpotColors();

// The result is used directly as an array index, so scales beyond either end take the first or
// last spot.
int SpotIndex(int scale)
{
    return std::clamp(scale, 0, SpotCount - 1);
}

// Spots are usable from here on, and the scale bitmap is blank until DrawScalePanel runs. The icon
// pictures are loaded separately by InitShindoImages.
TIntensityRenderer::TIntensityRenderer()
{
    InitSpotBitmaps(2);
    FScaleBitmap = NewBitmap(256, 80);
}

void TIntensityRenderer::InitSpotBitmaps(int spotSize)
{
    // Failures here leave the previous spots; the frame still draws. The new set is made
    // aside and taken whole, so the spots never mix two sizes.
    try {
        // A size outside 0 to 2 falls back to entry 2.
        const int d = SpotSizes[spotSize >= 0 && spotSize < 3 ? spotSize : 2];
        std::array<QImage, SpotCount> spots;
        std::array<TSpotStamp, SpotCount> stamps;
        for (size_t k = 0; k < SpotColors.size(); ++k) {
            QImage spot = NewBitmap(d, d);
            QPainter painter(&spot);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(SpotColors[k]));
            painter.drawEllipse(QRectF(0, 0, d, d));
            // The painter must let go of the image before its pixels are read for the stamp and
            // the image is moved away.
            painter.end();
            stamps[k] = MakeStamp(spot);
            spots[k] = std::move(spot);
        }
        // Pictures, stamps and diameter belong together: stamps index the rows of their picture,
        // and PlaceSpots offsets by the diameter. By this point all that can fail is done.
        FSpotBitmaps.swap(spots);
        m_spotStamps.swap(stamps);
        m_spotDiameter = d;
    } catch (const std::exception &) {
    }
}

// Fills a 64-pixel list and a 24-pixel map set from the given source, or from the built-in icons
// when the source is an empty function. Unlike the spots, icons are replaced one at a time, so an
// exception midway keeps the new ones made so far and the old rest.
void TIntensityRenderer::InitShindoImages(const TShindoIconSource &icons)
{
    try {
        for (int i = 0; i < 12; ++i) {
            QImage source = icons ? icons(i) : TImageLists::ShindoIcon(i);
            QImage icon = NewBitmap(64, 64);
            // A missing picture becomes a fully transparent icon, which leaves no marks when
            // stamped.
            if (!source.isNull()) {
                QPainter painter(&icon);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawImage(QRectF(0, 0, 64, 64), source);
            }
            // Scaling may return another pixel format, and the stamp code reads these pixels as
            // premultiplied 32-bit values.
            m_mapIcons[i] = icon.scaled(MapIconSize, MapIconSize, Qt::IgnoreAspectRatio,
                                    Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            m_iconStamps[i] = MakeIconStamp(m_mapIcons[i]);
            FShindoImageList[i] = std::move(icon);
        }
    } catch (const std::exception &) {
    }
}

// One column for each entry of ScaleColors, with all eight rows alike. DrawScalePanel stretches it
// to 200 by 16, so a tenth of intensity is two pixels wide.
void TIntensityRenderer::InitColorBitmap(QImage &bitmap)
{
    bitmap = QImage(100, 8, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 8; ++y) {
        auto *line = reinterpret_cast<quint32 *>(bitmap.scanLine(y));
        for (int x = 0; x < 100; ++x)
            line[x] = ScaleColors[x];
    }
}

// The bar runs from x = 28 to 228 for intensities -3 to 7, which is 20 pixels per unit, and the
// ticks stand two units or 40 pixels apart. Tick "3" is number 3 from zero, at 28 + 120 = 148, the
// same as 28 + (3 + 3) * 20.
void TIntensityRenderer::DrawScalePanel(const QString &logo)
{
    try {
        QImage bar;
        InitColorBitmap(bar);
        FScaleBitmap = NewBitmap(256, 80);
        {
            // The inner block ends the painter before the code below writes into the bitmap's
            // memory directly.
            QPainter painter(&FScaleBitmap);
            painter.setRenderHint(QPainter::TextAntialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.setPen(QColor(255, 255, 255));
            QFont font(QStringLiteral("Arial"));
            font.setPixelSize(18);
            painter.setFont(font);
            painter.drawText(QRectF(28, 0, 88, 30),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QStringLiteral("JMA Int."));
            const QImage logoImage = logo.isEmpty() ? QImage() : QImage(logo);
            // With no logo, or one that cannot be loaded, its place stays transparent.
            if (!logoImage.isNull())
                painter.drawImage(QRectF(116, 0, 112, 30), logoImage);
            static const std::array<const char *, 6> ticks = {"-3", "-1", "1", "3", "5", "7"};
            for (int t = 0; t < 6; ++t) {
                const int x = 28 + 40 * t;
                painter.drawText(QRectF(x - 40, 52, 80, 22), Qt::AlignCenter | Qt::TextSingleLine,
                    QString::fromLatin1(ticks[t]));
            }
            painter.drawImage(QRectF(28, 30, 200, 16), bar);
        }
        // The frame lines and tick marks are set pixel by pixel so they stay one pixel
        // wide and crisp at any scale of the panel.
        for (int y : {30, 46}) {
            auto *line = reinterpret_cast<quint32 *>(FScaleBitmap.scanLine(y));
            // The end is included because the last tick stands at 228, one column past the bar.
            for (int x = 28; x <= 228; ++x)
                line[x] = 0xFFFFFFFF;
        }
        // From the upper frame line to four pixels below the lower one, so the marks point at
        // their labels.
        for (int y = 30; y <= 50; ++y) {
            auto *line = reinterpret_cast<quint32 *>(FScaleBitmap.scanLine(y));
            for (int t = 0; t < 6; ++t)
                line[28 + 40 * t] = 0xFFFFFFFF;
        }
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TKyoshinLayer.DrawScalePanel"), QString::fromUtf8(e.what()));
    }
}

// Blends an image with its top left corner at (x, y), which may lie outside the target; only the
// overlap is touched, and no overlap means no work. Both images must be premultiplied ARGB.
void TIntensityRenderer::BlendImage(QImage &target, const QImage &image, int x, int y)
{
    const int x0 = std::max(0, x);
    const int y0 = std::max(0, y);
    const int x1 = std::min(target.width(), x + image.width());
    const int y1 = std::min(target.height(), y + image.height());
    if (x0 >= x1 || y0 >= y1)
        return;
    uchar *bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    for (int ty = y0; ty < y1; ++ty) {
        // Shifted back by x so that one column number serves both images. With x = -5, target
        // column 0 reads image column 5.
        const auto *src = reinterpret_cast<const quint32 *>(image.constScanLine(ty - y)) - x;
        auto *dst = reinterpret_cast<quint32 *>(bits + ty * stride);
        for (int tx = x0; tx < x1; ++tx)
            dst[tx] = BlendPixel(dst[tx], src[tx]);
    }
}

// Splits each row into opaque runs, given as start and end with the end excluded, and single
// translucent pixels with their value. Alphas 0, 128, 255, 255, 0 give the run (2, 4) and one
// translucent pixel at column 1. An icon may have several runs in a row, unlike a spot.
TIntensityRenderer::TIconStamp TIntensityRenderer::MakeIconStamp(const QImage &icon)
{
    TIconStamp stamp(icon.height());
    for (int y = 0; y < icon.height(); ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(icon.constScanLine(y));
        TIconRow &row = stamp[y];
        for (int x = 0; x < icon.width();) {
            const quint32 alpha = line[x] >> 24;
            if (alpha == 255) {
                const int start = x;
                // Leaves x on the first pixel after the run, which is why the outer loop has no
                // step of its own.
                while (x < icon.width() && line[x] >> 24 == 255)
                    ++x;
                row.Opaque.emplace_back(start, x);
                continue;
            }
            if (alpha != 0)
                row.Translucent.emplace_back(x, line[x]);
            ++x;
        }
    }
    return stamp;
}

void TIntensityRenderer::StampIcon(
    QImage &layer, const TIconStamp &stamp, const QImage &icon, int x, int y, const QRect &clip)
{
    // `clip` lies inside the layer and the icon's square; columns count from the icon's
    // left edge. Pixels the stamp leaves out are transparent: blending them changes
    // nothing.
    const int rowStart = clip.top() - y;
    // QRect's bottom and right are the last pixels inside, so one is added to get an excluded end.
    // An icon at y = -5 clipped at the layer's top starts with its row 5.
    const int rowEnd = clip.bottom() + 1 - y;
    const int colStart = clip.left() - x;
    const int colEnd = clip.right() + 1 - x;
    uchar *bits = layer.bits();
    const qsizetype stride = layer.bytesPerLine();
    for (int row = rowStart; row < rowEnd; ++row) {
        auto *line = reinterpret_cast<quint32 *>(bits + (y + row) * stride);
        const auto *src = reinterpret_cast<const quint32 *>(icon.constScanLine(row));
        const TIconRow &r = stamp[static_cast<size_t>(row)];
        for (const auto &[start, end] : r.Opaque) {
            const int from = std::max(start, colStart);
            const int to = std::min(end, colEnd);
            // Opaque pixels are copied from the icon because the stamp holds only their columns;
            // the stamp must therefore have been made from this same image.
            if (from < to)
                std::copy(src + from, src + to, line + x + from);
        }
        for (const auto &[col, pixel] : r.Translucent)
            if (col >= colStart && col < colEnd)
                line[x + col] = BlendPixel(line[x + col], pixel);
    }
}

void TIntensityRenderer::DrawIcon(QImage &layer, const TIconDraw &icon, const QRect &clip) const
{
    // An index without a picture draws nothing.
    if (icon.Icon < 0 || icon.Icon >= static_cast<int>(m_mapIcons.size()))
        return;
    const auto i = static_cast<size_t>(icon.Icon);
    const QImage &image = m_mapIcons[i];
    // StampIcon indexes the stamp by row without checking, so the rows are limited to what both
    // picture and stamp have. An icon not loaded yet has none and gives an empty rectangle.
    const int rows = std::min(image.height(), static_cast<int>(m_iconStamps[i].size()));
    const QRect r = clip & QRect(icon.X, icon.Y, image.width(), rows) & layer.rect();
    if (r.isEmpty())
        return;
    StampIcon(layer, m_iconStamps[i], image, icon.X, icon.Y, r);
}

// Describes each row by four columns: blend from Start, fill from SolidStart, blend again from
// SolidEnd, stop at End. Alphas 0, 90, 255, 255, 90, 0 give 1, 2, 4, 5. In an empty row all four
// equal the width, so nothing is drawn.
TIntensityRenderer::TSpotStamp TIntensityRenderer::MakeStamp(const QImage &spot)
{
    TSpotStamp stamp(static_cast<size_t>(spot.height()));
    for (int y = 0; y < spot.height(); ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(spot.constScanLine(y));
        TSpotRow &row = stamp[static_cast<size_t>(y)];
        int first = 0;
        while (first < spot.width() && line[first] == 0)
            ++first;
        int end = spot.width();
        while (end > first && line[end - 1] == 0)
            --end;
        // The longest run of opaque pixels; on a disc there is at most one per row.
        int bestStart = first;
        // If the row has no opaque pixel, the solid part stays empty at the first column and the
        // whole row falls to the second blended stretch.
        int bestEnd = first;
        for (int x = first; x < end;) {
            if (line[x] >> 24 != 255) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < end && line[x] >> 24 == 255)
                ++x;
            if (x - start > bestEnd - bestStart) {
                bestStart = start;
                bestEnd = x;
            }
        }
        row = TSpotRow{first, bestStart, bestEnd, end};
    }
    return stamp;
}

void TIntensityRenderer::Stamp(QImage &layer, const TSpotStamp &stamp, quint32 color,
    const QImage &spot, int x, int y, const QRect &clip)
{
    // `clip` lies inside the layer and the spot's square. Columns are counted from the
    // spot's left edge, which may lie left of the layer.
    const int rowStart = clip.top() - y;
    const int rowEnd = clip.bottom() + 1 - y;
    const int colStart = clip.left() - x;
    const int colEnd = clip.right() + 1 - x;
    // bits() once: scanLine() on a writable image checks for sharing on every call.
    uchar *bits = layer.bits();
    const qsizetype stride = layer.bytesPerLine();
    const uchar *spotBits = spot.constBits();
    const qsizetype spotStride = spot.bytesPerLine();
    // Clipping at the top or bottom still allows this path, as it only shortens the range of rows.
    if (colStart <= 0 && colEnd >= spot.width()) {
        // Whole rows, the usual case: no clipping per pixel.
        for (int row = rowStart; row < rowEnd; ++row) {
            // Here the pointer already includes x, so stamp columns index it directly; the clipped
            // path below adds x at each use.
            quint32 *line = reinterpret_cast<quint32 *>(bits + (y + row) * stride) + x;
            const auto *src = reinterpret_cast<const quint32 *>(spotBits + row * spotStride);
            const TSpotRow &r = stamp[static_cast<size_t>(row)];
            for (int c = r.Start; c < r.SolidStart; ++c)
                line[c] = BlendPixel(line[c], src[c]);
            // Writes the given colour instead of reading the picture, so it must be the opaque
            // colour the spot was painted with.
            std::fill(line + r.SolidStart, line + r.SolidEnd, color);
            for (int c = r.SolidEnd; c < r.End; ++c)
                line[c] = BlendPixel(line[c], src[c]);
        }
        return;
    }
    for (int row = rowStart; row < rowEnd; ++row) {
        auto *line = reinterpret_cast<quint32 *>(bits + (y + row) * stride);
        const auto *src = reinterpret_cast<const quint32 *>(spotBits + row * spotStride);
        const TSpotRow &r = stamp[static_cast<size_t>(row)];
        const auto blend = [&](int from, int to) {
            for (int c = from; c < to; ++c)
                line[x + c] = BlendPixel(line[x + c], src[c]);
        };
        // When the clip cuts this stretch off entirely, from is not below to and the loop does not
        // run.
        blend(std::max(r.Start, colStart), std::min(r.SolidStart, colEnd));
        const int solidStart = std::max(r.SolidStart, colStart);
        const int solidEnd = std::min(r.SolidEnd, colEnd);
        // std::fill has no such protection against a reversed range. With the solid run 2 to 4 and
        // the clip starting at column 5, the bounds become 5 and 4.
        if (solidStart < solidEnd)
            std::fill(line + (x + solidStart), line + (x + solidEnd), color);
        blend(std::max(r.SolidEnd, colStart), std::min(r.End, colEnd));
    }
}

void TIntensityRenderer::DrawSpot(QImage &layer, const TSpotDraw &spot, const QRect &clip) const
{
    // One index selects stamp, picture and colour, which were all made from the same entry of
    // SpotColors.
    const auto k = static_cast<size_t>(SpotIndex(spot.Spot));
    const TSpotStamp &stamp = m_spotStamps[k];
    const QImage &picture = FSpotBitmaps[k];
    const int size = std::min(static_cast<int>(stamp.size()), picture.height());
    // The clip, the spot's square and the layer, intersected (a thousand times a frame:
    // plain integers rather than QRect's out-of-line operators).
    const int left = std::max({clip.left(), spot.X, 0});
    const int top = std::max({clip.top(), spot.Y, 0});
    // Last columns and rows are inclusive here, matching the QRect built from two corner points
    // below. A spot 8 wide at X = -3 covers layer columns 0 to 4.
    const int right = std::min({clip.right(), spot.X + picture.width() - 1, layer.width() - 1});
    const int bottom = std::min({clip.bottom(), spot.Y + size - 1, layer.height() - 1});
    if (left > right || top > bottom)
        return;
    Stamp(layer, stamp, SpotColors[k], picture, spot.X, spot.Y,
        QRect(QPoint(left, top), QPoint(right, bottom)));
}

// Lists the spots to draw, weakest first, and reorders the frame's sites as a side effect. No
// value means the frame is unusable, which makes DrawRealShindo skip the areas as well; an empty
// list only means that all sites were filtered out, and the areas are still handled.
std::optional<std::vector<TSpotDraw>> TIntensityRenderer::PlaceSpots(
    TKyoshinRec &frame, int siteCount, const TSpotSettings &settings) const
{
    try {
        const auto &sites = frame.RealShindo;
        // A frame with more sites than the caller's count is refused whole.
        if (sites.empty() || siteCount < static_cast<int>(sites.size()))
            return std::nullopt;
        // Weakest first, so the strong sites end up on top.
        SortByScale(frame);
        const int d = m_spotDiameter;
        std::vector<TSpotDraw> spots;
        spots.reserve(sites.size());
        for (const TSiteRec &site : sites) {
            if (site.Scale < settings.NoBlueSpot)
                continue;
            // The spot lies up and to the left of the site by its whole diameter.
            spots.push_back(TSpotDraw{
                site.MapXY.X - d, site.MapXY.Y - d, SpotIndex(site.Scale), site.Scale, site.Index});
        }
        return spots;
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TKyoshinLayer.DrawRealShindo"), QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

// The layer is drawn on as it is, without being cleared. If the spots fail, the areas and the
// panel keep their previous state.
void TIntensityRenderer::DrawRealShindo(QImage &layer, TKyoshinRec &frame,
    std::vector<TAreaCodeRec> &areas, int siteCount, const TSpotSettings &settings,
    TShindoPanelModel &panel)
{
    const auto spots = PlaceSpots(frame, siteCount, settings);
    if (!spots)
        return;
    try {
        for (const TSpotDraw &spot : *spots)
            DrawSpot(layer, spot, layer.rect());
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TKyoshinLayer.DrawRealShindo"), QString::fromUtf8(e.what()));
        return;
    }
    // Called even when no icons are wanted, because it also fills or hides the panel.
    const std::vector<TIconDraw> icons = PlaceAreas(frame, areas, settings, panel);
    try {
        for (const TIconDraw &icon : icons)
            DrawIcon(layer, icon, layer.rect());
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TKyoshinLayer.DrawRealShindo"), QString::fromUtf8(e.what()));
    }
}

// Gathers the strongest intensity and the city names for each area, then derives two views from
// them: icons sorted weakest first, and up to four panel rows sorted strongest first.
std::vector<TIconDraw> TIntensityRenderer::PlaceAreas(const TKyoshinRec &frame,
    std::vector<TAreaCodeRec> &areas, const TSpotSettings &settings, TShindoPanelModel &panel)
{
    std::vector<TIconDraw> icons;
    bool changed = false;
    try {
        const auto &sites = frame.RealShindo;
        // When the application is closing, neither areas nor panel are touched.
        if (AppClosing)
            return icons;
        if (!settings.ShindoIcon && !settings.ShindoPanelEnabled) {
            panel.Visible = false;
            return icons;
        }

        // Half a unit below the setting is where values start rounding to it: a minimum of 3
        // admits 2.5 and above.
        const float iconMin = settings.ShindoIconMin - 0.5f;
        const float panelMin = settings.ShindoPanelMin - 0.5f;
        // The lower limit decides what is gathered, since both views share the areas; each then
        // applies its own limit.
        const float threshold = std::min(iconMin, panelMin);
        const auto areaOf = [&](const TSiteRec &site) -> TAreaCodeRec * {
            // A site whose area index lies outside the list is skipped here, before the index is
            // used.
            if (site.Shindo < threshold || site.AreaIndex < 0
                || site.AreaIndex >= static_cast<int>(areas.size()))
                return nullptr;
            return &areas[static_cast<size_t>(site.AreaIndex)];
        };
        // The names are measured first so each area's list grows once, not per city.
        std::vector<qsizetype> lengths(areas.size(), 0);
        for (const TSiteRec &site : sites)
            if (site.Shindo >= panelMin && areaOf(site))
                lengths[static_cast<size_t>(site.AreaIndex)] += site.CityName.size() + 1;
        for (size_t i = 0; i < areas.size(); ++i) {
            // Clears what the previous frame left, also in areas that no site reaches this time.
            areas[i].Shindo = 0.0f;
            areas[i].Cities.clear();
            if (lengths[i] > 0)
                areas[i].Cities.reserve(lengths[i]);
        }
        for (const TSiteRec &site : sites) {
            TAreaCodeRec *area = areaOf(site);
            if (!area)
                continue;
            // Areas start at 0, so only a positive intensity counts as a change. Without one, no
            // icons are made and the panel is hidden.
            if (site.Shindo > area->Shindo) {
                area->Shindo = site.Shindo;
                changed = true;
            }
            if (site.Shindo >= panelMin) {
                area->Cities += site.CityName;
                area->Cities += QLatin1Char(' ');
            }
        }

        // The areas are ordered through positions; the list itself stays in load order,
        // which the sites' AreaIndex refers to.
        std::vector<int> order(areas.size());
        std::iota(order.begin(), order.end(), 0);
        const auto area
            = [&](int i) -> const TAreaCodeRec & { return areas[static_cast<size_t>(i)]; };
        if (changed && settings.ShindoIcon) {
            // Weakest first, so that stronger icons are drawn over weaker ones where they overlap.
            // The area code settles ties, which keeps the overlap the same from frame to frame.
            std::sort(order.begin(), order.end(), [&](int a, int b) {
                return area(a).Shindo != area(b).Shindo ? area(a).Shindo < area(b).Shindo
                                                        : area(a).AreaCode < area(b).AreaCode;
            });
            // The last position holds the strongest area; if it misses the minimum, none can reach
            // it.
            if (!order.empty() && area(order.back()).Shindo >= iconMin) {
                const int half = MapIconSize / 2;
                for (const int i : order) {
                    const TAreaCodeRec &a = area(i);
                    if (a.Shindo < iconMin)
                        continue;
                    // Centred on the area's point, unlike the spots: with X = 100 the icon covers
                    // columns 88 to 111.
                    icons.push_back(TIconDraw{a.MapXY.X - half, a.MapXY.Y - half, MapIconSize,
                        ShindoToIndex(a.Shindo), a.Shindo, a.AreaCode});
                }
            }
        }

        panel.Visible = false;
        if (changed && settings.ShindoPanelEnabled) {
            // Stable: equal areas keep the icons' order (by code), or the load order.
            std::stable_sort(order.begin(), order.end(),
                [&](int a, int b) { return area(a).Shindo > area(b).Shindo; });
            int n = 0;
            // The order is descending, so the count can stop at the first area below the minimum.
            while (n < 4 && n < static_cast<int>(order.size())
                && area(order[static_cast<size_t>(n)]).Shindo >= panelMin)
                ++n;
            if (n > 0) {
                // Goes through all four rows, not just n, so rows shown for an earlier frame are
                // hidden again.
                for (int i = 0; i < 4; ++i) {
                    TShindoPanelRow &row = panel.Rows[i];
                    row.Visible = i < n;
                    if (!row.Visible)
                        continue;
                    const TAreaCodeRec &a = area(order[static_cast<size_t>(i)]);
                    row.ImageIndex = ShindoToIndex(a.Shindo);
                    row.AreaName = a.AreaName;
                    // Removes the space left after the last name.
                    row.Cities = a.Cities.trimmed();
                }
                panel.Height = n * TShindoPanelModel::RowHeight + TShindoPanelModel::HeaderHeight;
                panel.Visible = true;
            }
        }
    } catch (const std::exception &e) {
        // Icons collected before the exception are still returned and drawn.
        AddErrorLog(QStringLiteral("TKyoshinLayer.DrawRealShindo"), QString::fromUtf8(e.what()));
    }
    // A list handed in out of its load order leaves in it, as the sites' AreaIndex expects.
    const auto byIndex
        = [](const TAreaCodeRec &a, const TAreaCodeRec &b) { return a.Index < b.Index; };
    if (changed && !std::is_sorted(areas.begin(), areas.end(), byIndex))
        std::sort(areas.begin(), areas.end(), byIndex);
    return icons;
}

} // namespace tavrio
