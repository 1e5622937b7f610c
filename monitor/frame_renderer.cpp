#include "monitor/frame_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QPainter>
#include <QThread>

#include "common/number_format.h"
#include "monitor/eew_overlay.h"

namespace tavrio {

namespace {

bool InsetShown(const TFrameRenderInput &input)
{
    return !input.EEWMode && input.MapPosIndex == kMapPosMiddle
        && input.MapRect == MapPosRects[kMapPosMiddle] && input.FrameBitmap != nullptr;
}

// Sorted, overlapping and touching ranges merged.
void MergeRanges(TRowRanges &rows)
{
    std::sort(rows.begin(), rows.end());
    TRowRanges merged;
    for (const auto &range : rows) {
        if (!merged.empty() && range.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, range.second);
        else
            merged.push_back(range);
    }
    rows.swap(merged);
}

// Pixels to scale above which QPainter's thread pool may take the rows: about a
// millisecond of work, against some tens of microseconds to hand it over and wait on an
// idle machine with cores to spare.
constexpr qint64 kPoolPixels = 600'000;

// Whether the rows are worth handing to QPainter's thread pool: much work, and cores
// besides the busy UI thread to do it. On two cores the pool's threads compete with the
// calling thread's own process, and waiting for them costs more than it saves.
bool UsePool(const QImage &display, const TRowRanges &rows)
{
    static const int cores = QThread::idealThreadCount();
    if (cores < 4)
        return false;
    qint64 pixels = 0;
    for (const auto &[first, last] : rows)
        pixels += static_cast<qint64>(last - first + 1) * display.width();
    return pixels > kPoolPixels;
}

// Draws the given display rows: the layer's MapRect scaled over the display, then the
// inset where it lies. Rows go to the painter in bands clipped to whole display rows,
// which gives the same pixels as one call (each row is scaled on its own) but keeps
// QPainter from handing them to its thread pool, unless UsePool says otherwise.
void DrawDisplayRows(QImage &display, const TFrameRenderInput &input, const TRowRanges &rows)
{
    if (rows.empty())
        return;
    const QImage &layer = *input.Layer;
    const QRect source = input.MapRect.ToQRect();
    const QRect inset = InsetShown(input) ? InsetRect(input.InfoPanelSize) : QRect();
    const int bandRows = UsePool(display, rows) ? display.height() : TDisplayRenderer::BandRows;
    const auto bands = [&](int first, int last, auto draw) {
        for (int y = first; y <= last; y += bandRows)
            draw(QRect(0, y, display.width(), std::min(last + 1 - y, bandRows)));
    };
    // At scale one the view is a copy of rows (the usual case when the window shows the
    // map at its own size).
    const bool copy = source.size() == display.size() && layer.rect().contains(source)
        && layer.format() == QImage::Format_ARGB32_Premultiplied
        && display.format() == QImage::Format_ARGB32_Premultiplied;
    if (copy) {
        const auto bytes = static_cast<size_t>(source.width()) * 4;
        uchar *dst = display.bits();
        const qsizetype dstStride = display.bytesPerLine();
        const uchar *src = layer.constBits() + static_cast<qsizetype>(source.left()) * 4;
        const qsizetype srcStride = layer.bytesPerLine();
        for (const auto &[first, last] : rows)
            for (int y = first; y <= last; ++y)
                std::memcpy(dst + y * dstStride, src + (source.top() + y) * srcStride, bytes);
        if (inset.isEmpty())
            return;
    }
    QPainter painter(&display);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, input.Smooth);
    if (!copy) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        const QRectF target(0, 0, display.width(), display.height());
        for (const auto &[first, last] : rows)
            bands(first, last, [&](const QRect &band) {
                painter.setClipRect(band);
                painter.drawImage(target, layer, QRectF(source));
            });
    }
    if (inset.isEmpty())
        return;
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (const auto &[first, last] : rows) {
        const int from = std::max(first, inset.top());
        const int to = std::min(last, inset.bottom());
        if (from > to)
            continue;
        bands(from, to, [&](const QRect &band) {
            painter.setClipRect(band);
            painter.drawImage(QRectF(inset), *input.FrameBitmap);
        });
    }
}

} // namespace

void DrawBaseToLayer(QImage &layer, const QImage &baseMap)
{
    if (baseMap.size() == layer.size() && baseMap.format() == layer.format()
        && layer.format() == QImage::Format_ARGB32_Premultiplied) {
        // Source-over onto transparent is the source itself.
        const qsizetype bytes = static_cast<qsizetype>(layer.width()) * 4;
        for (int y = 0; y < layer.height(); ++y)
            std::memcpy(layer.scanLine(y), baseMap.constScanLine(y), bytes);
        return;
    }
    layer.fill(Qt::transparent);
    if (baseMap.isNull())
        return;
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, layer.width(), layer.height()), baseMap);
}

QRect InsetRect(QSizeF infoPanelSize)
{
    const int width = RoundToInt(infoPanelSize.width());
    if (width <= 0)
        return {};
    const double scale = static_cast<double>(TEEWOverlay::FrameWidth) / width;
    const int height = RoundToInt(TEEWOverlay::FrameHeight / scale);
    return QRect(0, static_cast<int>(std::ceil(infoPanelSize.height())), width, height);
}

void RenderDisplayBitmap(QImage &display, const TFrameRenderInput &input)
{
    if (display.isNull() || input.Layer == nullptr)
        return;
    DrawDisplayRows(display, input, TRowRanges{{0, display.height() - 1}});
}

void TDisplayRenderer::Render(QImage &display, const TFrameRenderInput &input,
    const TRowRanges *changedRows, qint64 sinceLayerKey)
{
    m_drawn.clear();
    if (display.isNull() || input.Layer == nullptr) {
        m_valid = false;
        return;
    }
    const bool inset = InsetShown(input);
    const QRect insetRect = inset ? InsetRect(input.InfoPanelSize) : QRect();
    const QRect source = input.MapRect.ToQRect();
    const bool full = !m_valid || changedRows == nullptr || display.cacheKey() != m_displayKey
        || input.Layer != m_layer || sinceLayerKey != m_layerKey || !(input.MapRect == m_mapRect)
        || inset != m_inset || insetRect != m_insetRect || input.Smooth != m_smooth
        || input.FrameBitmap != m_frameBitmap || source.height() <= 0;
    const int lastRow = display.height() - 1;
    if (full) {
        m_drawn.emplace_back(0, lastRow);
    } else {
        // A display row blends the two layer rows nearest to where it samples; two rows
        // of margin on either side cover the rounding of the scaling.
        const double scale = static_cast<double>(display.height()) / source.height();
        bool insetSource = false;
        for (const auto &[first, last] : *changedRows) {
            const int from = static_cast<int>(std::floor((first - 2 - source.top()) * scale)) - 2;
            const int to = static_cast<int>(std::ceil((last + 3 - source.top()) * scale)) + 2;
            if (to >= 0 && from <= lastRow)
                m_drawn.emplace_back(std::max(0, from), std::min(lastRow, to));
            insetSource = insetSource
                || (last >= TEEWOverlay::FrameSourceY
                    && first < TEEWOverlay::FrameSourceY + TEEWOverlay::FrameHeight);
        }
        // The inset was made afresh from those layer rows.
        if (inset && insetSource && !insetRect.isEmpty())
            m_drawn.emplace_back(
                std::max(0, insetRect.top()), std::min(lastRow, insetRect.bottom()));
        MergeRanges(m_drawn);
    }
    DrawDisplayRows(display, input, m_drawn);
    m_valid = true;
    m_displayKey = display.cacheKey();
    m_layerKey = input.Layer->cacheKey();
    m_layer = input.Layer;
    m_frameBitmap = input.FrameBitmap;
    m_mapRect = input.MapRect;
    m_inset = inset;
    m_insetRect = insetRect;
    m_smooth = input.Smooth;
}

} // namespace tavrio
