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

constexpr int MapIconSize = 24;

QImage NewBitmap(int width, int height)
{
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
    rb = ((rb + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    quint32 ag = ((dst >> 8) & 0x00FF00FF) * inv + 0x00800080;
    ag = (ag + ((ag >> 8) & 0x00FF00FF)) & 0xFF00FF00;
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
    std::vector<quint32> order(sites.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
        [&](quint32 a, quint32 b) { return sites[a].Scale < sites[b].Scale; });
    const TSiteRec *user = frame.UserSiteRec;
    std::vector<TSiteRec> sorted;
    sorted.reserve(sites.size());
    TSiteRec *newUser = nullptr;
    for (const quint32 i : order) {
        sorted.push_back(std::move(sites[i]));
        if (&sites[i] == user)
            newUser = &sorted.back();
    }
    sites.swap(sorted);
    frame.UserSiteRec = newUser;
}

} // namespace

int ScaleColorIndex(double shindo)
{
    return std::clamp(
        RoundToInt((shindo + 3.0) * 10.0), 0, static_cast<int>(ScaleColors.size()) - 1);
}

const std::array<quint32, SpotCount> SpotColors = MakeSpotColors();

int SpotIndex(int scale)
{
    return std::clamp(scale, 0, SpotCount - 1);
}

TIntensityRenderer::TIntensityRenderer()
{
    InitSpotBitmaps(2);
    FScaleBitmap = NewBitmap(256, 80);
}

void TIntensityRenderer::InitSpotBitmaps(int spotSize)
{
    // Failures here leave the previous spots; the frame still draws.
    try {
        const int d = SpotSizes[spotSize >= 0 && spotSize < 3 ? spotSize : 2];
        for (size_t k = 0; k < SpotColors.size(); ++k) {
            QImage spot = NewBitmap(d, d);
            QPainter painter(&spot);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(SpotColors[k]));
            painter.drawEllipse(QRectF(0, 0, d, d));
            painter.end();
            m_spotStamps[k] = MakeStamp(spot);
            FSpotBitmaps[k] = std::move(spot);
        }
        m_spotDiameter = d;
    } catch (const std::exception &) {
    }
}

void TIntensityRenderer::InitShindoImages(const TShindoIconSource &icons)
{
    try {
        for (int i = 0; i < 12; ++i) {
            QImage source = icons ? icons(i) : TImageLists::ShindoIcon(i);
            QImage icon = NewBitmap(64, 64);
            if (!source.isNull()) {
                QPainter painter(&icon);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawImage(QRectF(0, 0, 64, 64), source);
            }
            m_mapIcons[i] = icon.scaled(MapIconSize, MapIconSize, Qt::IgnoreAspectRatio,
                                    Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            m_iconStamps[i] = MakeIconStamp(m_mapIcons[i]);
            FShindoImageList[i] = std::move(icon);
        }
    } catch (const std::exception &) {
    }
}

void TIntensityRenderer::InitColorBitmap(QImage &bitmap)
{
    bitmap = QImage(100, 8, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 8; ++y) {
        auto *line = reinterpret_cast<quint32 *>(bitmap.scanLine(y));
        for (int x = 0; x < 100; ++x)
            line[x] = ScaleColors[x];
    }
}

void TIntensityRenderer::DrawScalePanel(const QString &logo)
{
    try {
        QImage bar;
        InitColorBitmap(bar);
        FScaleBitmap = NewBitmap(256, 80);
        {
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
            for (int x = 28; x <= 228; ++x)
                line[x] = 0xFFFFFFFF;
        }
        for (int y = 30; y <= 50; ++y) {
            auto *line = reinterpret_cast<quint32 *>(FScaleBitmap.scanLine(y));
            for (int t = 0; t < 6; ++t)
                line[28 + 40 * t] = 0xFFFFFFFF;
        }
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TKyoshinLayer.DrawScalePanel"), QString::fromUtf8(e.what()));
    }
}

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
        const auto *src = reinterpret_cast<const quint32 *>(image.constScanLine(ty - y)) - x;
        auto *dst = reinterpret_cast<quint32 *>(bits + ty * stride);
        for (int tx = x0; tx < x1; ++tx)
            dst[tx] = BlendPixel(dst[tx], src[tx]);
    }
}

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
    QImage &layer, const TIconStamp &stamp, const QImage &icon, int x, int y)
{
    const int size = static_cast<int>(stamp.size());
    if (x < 0 || y < 0 || x + icon.width() > layer.width() || y + size > layer.height()) {
        BlendImage(layer, icon, x, y); // clipped at the layer's edge: the plain way
        return;
    }
    uchar *bits = layer.bits();
    const qsizetype stride = layer.bytesPerLine();
    for (int row = 0; row < size; ++row) {
        auto *dst = reinterpret_cast<quint32 *>(bits + (y + row) * stride) + x;
        const auto *src = reinterpret_cast<const quint32 *>(icon.constScanLine(row));
        const TIconRow &r = stamp[row];
        for (const auto &[start, end] : r.Opaque)
            std::copy(src + start, src + end, dst + start);
        for (const auto &[col, pixel] : r.Translucent)
            dst[col] = BlendPixel(dst[col], pixel);
    }
}

TIntensityRenderer::TSpotStamp TIntensityRenderer::MakeStamp(const QImage &spot)
{
    TSpotStamp stamp(spot.height());
    for (int y = 0; y < spot.height(); ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(spot.constScanLine(y));
        TSpotRow &row = stamp[y];
        // The longest run of opaque pixels; on a disc there is at most one per row.
        int bestStart = 0;
        int bestEnd = 0;
        for (int x = 0; x < spot.width();) {
            if (line[x] >> 24 != 255) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < spot.width() && line[x] >> 24 == 255)
                ++x;
            if (x - start > bestEnd - bestStart) {
                bestStart = start;
                bestEnd = x;
            }
        }
        row.SolidStart = bestStart;
        row.SolidEnd = bestEnd;
        for (int x = 0; x < spot.width(); ++x)
            if ((x < bestStart || x >= bestEnd) && line[x] != 0)
                row.Edge.emplace_back(x, line[x]);
    }
    return stamp;
}

void TIntensityRenderer::Stamp(
    QImage &layer, const TSpotStamp &stamp, quint32 color, const QImage &spot, int x, int y)
{
    const int size = static_cast<int>(stamp.size());
    if (x < 0 || y < 0 || x + size > layer.width() || y + size > layer.height()) {
        BlendImage(layer, spot, x, y); // clipped at the layer's edge: the plain way
        return;
    }
    // bits() once: scanLine() on a writable image checks for sharing on every call.
    uchar *bits = layer.bits();
    const qsizetype stride = layer.bytesPerLine();
    for (int row = 0; row < size; ++row) {
        auto *dst = reinterpret_cast<quint32 *>(bits + (y + row) * stride) + x;
        const TSpotRow &r = stamp[row];
        std::fill(dst + r.SolidStart, dst + r.SolidEnd, color);
        for (const auto &[col, pixel] : r.Edge)
            dst[col] = BlendPixel(dst[col], pixel);
    }
}

void TIntensityRenderer::DrawRealShindo(QImage &layer, TKyoshinRec &frame,
    std::vector<TAreaCodeRec> &areas, int siteCount, const TSpotSettings &settings,
    TShindoPanelModel &panel)
{
    bool changed = false;
    try {
        auto &sites = frame.RealShindo;
        if (sites.empty() || siteCount < static_cast<int>(sites.size()))
            return;

        // Weakest first, so the strong sites end up on top.
        SortByScale(frame);
        const int d = m_spotDiameter;
        for (const TSiteRec &site : sites) {
            if (site.Scale < settings.NoBlueSpot)
                continue;
            // The spot lies up and to the left of the site by its whole diameter.
            const auto k = static_cast<size_t>(SpotIndex(site.Scale));
            Stamp(layer, m_spotStamps[k], SpotColors[k], FSpotBitmaps[k], site.MapXY.X - d,
                site.MapXY.Y - d);
        }

        if (AppClosing)
            return;
        if (!settings.ShindoIcon && !settings.ShindoPanelEnabled) {
            panel.Visible = false;
            return;
        }

        for (TAreaCodeRec &area : areas) {
            area.Shindo = 0.0f;
            area.Cities.clear();
        }
        const float iconMin = settings.ShindoIconMin - 0.5f;
        const float panelMin = settings.ShindoPanelMin - 0.5f;
        const float threshold = std::min(iconMin, panelMin);
        for (const TSiteRec &site : sites) {
            if (site.Shindo < threshold || site.AreaIndex < 0
                || site.AreaIndex >= static_cast<int>(areas.size()))
                continue;
            TAreaCodeRec &area = areas[site.AreaIndex];
            if (site.Shindo > area.Shindo) {
                area.Shindo = site.Shindo;
                changed = true;
            }
            if (site.Shindo >= panelMin)
                area.Cities += site.CityName + QLatin1Char(' ');
        }

        if (changed && settings.ShindoIcon) {
            std::sort(areas.begin(), areas.end(), [](const TAreaCodeRec &a, const TAreaCodeRec &b) {
                return a.Shindo != b.Shindo ? a.Shindo < b.Shindo : a.AreaCode < b.AreaCode;
            });
            if (!areas.empty() && areas.back().Shindo >= iconMin) {
                const int half = MapIconSize / 2;
                for (const TAreaCodeRec &area : areas) {
                    if (area.Shindo < iconMin)
                        continue;
                    const int i = ShindoToIndex(area.Shindo);
                    StampIcon(layer, m_iconStamps[i], m_mapIcons[i], area.MapXY.X - half,
                        area.MapXY.Y - half);
                }
            }
        }

        panel.Visible = false;
        if (changed && settings.ShindoPanelEnabled) {
            std::stable_sort(areas.begin(), areas.end(),
                [](const TAreaCodeRec &a, const TAreaCodeRec &b) { return a.Shindo > b.Shindo; });
            int n = 0;
            while (n < 4 && n < static_cast<int>(areas.size()) && areas[n].Shindo >= panelMin)
                ++n;
            if (n > 0) {
                for (int i = 0; i < 4; ++i) {
                    TShindoPanelRow &row = panel.Rows[i];
                    row.Visible = i < n;
                    if (!row.Visible)
                        continue;
                    row.ImageIndex = ShindoToIndex(areas[i].Shindo);
                    row.AreaName = areas[i].AreaName;
                    row.Cities = areas[i].Cities.trimmed();
                }
                panel.Height = n * TShindoPanelModel::RowHeight + TShindoPanelModel::HeaderHeight;
                panel.Visible = true;
            }
        }
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TKyoshinLayer.DrawRealShindo"), QString::fromUtf8(e.what()));
    }
    // Sites refer to areas by position, so the list always goes back to its load order.
    if (changed)
        std::sort(areas.begin(), areas.end(),
            [](const TAreaCodeRec &a, const TAreaCodeRec &b) { return a.Index < b.Index; });
}

} // namespace tavrio
