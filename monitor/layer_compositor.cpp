/*
 * Holds the background picture and a record of last frame's stamps, and uses both to repair the
 * layer in tiles of 8 by 8 pixels. Compose turns spots and icons into stamps, has two trackers
 * compare them with the previous frame, marks the tiles that differ, copies the background back
 * there and draws the overlapping stamps again in order. A frame runs as Compose, then Touch for
 * what is drawn on top, then EndFrame, which records the layer's cacheKey. If the key differs at
 * the next Compose, the layer is drawn whole.
 */
#include "monitor/layer_compositor.h"

#include <algorithm>
#include <cstring>

#include "monitor/eew_overlay.h"
#include "monitor/frame_renderer.h"

namespace tavrio {

namespace {

// Ids beyond this are not tracked (the feed's site list has about two thousand sites,
// area codes have three digits): such a frame is drawn in full.
constexpr int kMaxTrackedId = 1 << 16;

} // namespace

// Stops at the first stamp that breaks a rule. m_seen holds the generation in which an Id last
// appeared, so a new call needs a higher number and no clearing. The marks stay behind for
// MarkChanged, which finds the vanished stamps by them.
bool TLayerCompositor::TTracker::Canonical(const std::vector<TStamp> &now)
{
    // Two stamps that did not change are then drawn in the same order in both frames, so
    // where only such stamps lie the pixels are the same as last frame.
    ++m_generation;
    for (size_t i = 0; i < now.size(); ++i) {
        const TStamp &s = now[i];
        // Ids index m_seen and m_byId directly, so a negative or huge one must be turned away
        // before the cast.
        if (s.Id < 0 || s.Id >= kMaxTrackedId)
            return false;
        if (i > 0) {
            const TStamp &p = now[i - 1];
            // Equal neighbours fail, and so does a NaN Order, which compares false both ways.
            // Orders 1.0, 1.0, 2.0 with Ids 3, 7, 5 pass; with Ids 7, 3, 5 they do not.
            if (!(p.Order < s.Order || (p.Order == s.Order && p.Id < s.Id)))
                return false;
        }
        const auto id = static_cast<size_t>(s.Id);
        if (id >= m_seen.size())
            m_seen.resize(id + 1, 0);
        // The order test does not exclude this: Id 5 at Order 1.0 and again at 2.0 is in sequence,
        // yet the tracker has one slot per Id.
        if (m_seen[id] == m_generation)
            return false; // listed twice
        m_seen[id] = m_generation;
    }
    return true;
}

// A stamp present in both frames but different counts twice, as its old and its new drawing. With
// 1, 2 and 3 drawn last time and now 1 unchanged and 2 altered, the result is 1 + 3 - 1 = 3.
int TLayerCompositor::TTracker::CountChanged(const std::vector<TStamp> &now) const
{
    int changed = 0;
    int kept = 0;
    for (const TStamp &s : now) {
        const auto id = static_cast<size_t>(s.Id);
        const TStamp old = id < m_byId.size() ? m_byId[id] : TStamp{};
        // Order is compared too, because a new place in the drawing order can change which of two
        // overlapping stamps ends up on top.
        if (old.Look == s.Look && old.Rect == s.Rect && old.Order == s.Order)
            ++kept;
        else
            ++changed;
    }
    // Those drawn last frame and not now.
    return changed + static_cast<int>(m_drawn.size()) - kept;
}

template <typename Mark>
void TLayerCompositor::TTracker::MarkChanged(const std::vector<TStamp> &now, Mark mark) const
{
    for (const TStamp &s : now) {
        const auto id = static_cast<size_t>(s.Id);
        const TStamp old = id < m_byId.size() ? m_byId[id] : TStamp{};
        if (old.Look == s.Look && old.Rect == s.Rect && old.Order == s.Order)
            continue;
        // The old place needs restoring as well as the new one, or a moved stamp would leave its
        // former picture behind. A slot with Look -1 has nothing on the layer to erase.
        if (old.Look >= 0)
            mark(old.Rect);
        mark(s.Rect);
    }
    // Those drawn last frame and not now (m_seen holds this frame's, from Canonical).
    for (const int id : m_drawn) {
        const auto i = static_cast<size_t>(id);
        if (i >= m_seen.size() || m_seen[i] != m_generation)
            mark(m_byId[i].Rect);
    }
}

void TLayerCompositor::TTracker::Remember(const std::vector<TStamp> &now)
{
    // Forget walks the old m_drawn, so it has to run before the new Ids are added.
    Forget();
    for (const TStamp &s : now) {
        const auto id = static_cast<size_t>(s.Id);
        if (id >= m_byId.size())
            m_byId.resize(id + 1);
        m_byId[id] = s;
        m_drawn.push_back(s.Id);
    }
}

// Resets just the slots listed in m_drawn, so the cost follows the number of stamps drawn, not the
// highest Id. Rect and Order may stay stale, since Look -1 already rules the slot out.
void TLayerCompositor::TTracker::Forget()
{
    for (const int id : m_drawn)
        m_byId[static_cast<size_t>(id)].Look = -1;
    m_drawn.clear();
}

const TRowRanges *TLayerCompositor::ChangedRows(const QImage &layer) const
{
    // QImage changes its cacheKey when the image is altered, so an equal key shows that the rows
    // still describe this image. An empty list means that no row changed, which is not the same as
    // null.
    return m_layerValid && layer.cacheKey() == m_layerKey ? &m_changedRows : nullptr;
}

void TLayerCompositor::Invalidate()
{
    m_layerValid = false;
    m_underValid = false;
}

void TLayerCompositor::Touch(const QRect &rect)
{
    if (!rect.isEmpty())
        m_touched.push_back(rect);
}

// Belongs after the last drawing on the layer, since later painting would change the key and force
// a full redraw. The touched rectangles move to m_lastTouched, where the next Compose finds them.
void TLayerCompositor::EndFrame(const QImage &layer)
{
    m_layerKey = layer.cacheKey();
    m_layerValid = true;
    m_lastTouched.swap(m_touched);
    m_touched.clear();
}

void TLayerCompositor::EnsureUnder(
    const QImage &layer, const TLayerUnder &under, TEEWOverlay &overlay)
{
    const QImage none;
    const QImage &base = under.BaseMap ? *under.BaseMap : none;
    // The base map is compared by key, not by address, so a map rebuilt in place is noticed.
    // Moving a hidden marker rebuilds nothing.
    const bool same = m_underValid && m_under.size() == layer.size() && m_baseKey == base.cacheKey()
        && m_baseSize == base.size() && m_drawHome == under.DrawHome
        && (!under.DrawHome || (m_home == under.HomeXY && m_markerType == under.MarkerType));
    if (same)
        return;
    // Both flags fall before any drawing: a failure half-way leads to a new build next time, and a
    // new background makes Compose draw the layer in full.
    m_underValid = false;
    m_layerValid = false;
    // A base map of the layer's own size and format is the layer's background as it is:
    // it is shared, not copied, and the home marker is kept as a patch of its own.
    QImage drawn;
    if (base.size() == layer.size() && base.format() == QImage::Format_ARGB32_Premultiplied) {
        m_under = base;
    } else {
        drawn = QImage(layer.size(), QImage::Format_ARGB32_Premultiplied);
        DrawBaseToLayer(drawn, base);
        m_under = drawn;
    }
    m_homePatch = QImage();
    m_homeRect = QRect();
    if (under.DrawHome) {
        // The marker goes on a copy so that m_under can go on sharing its pixels with the base
        // map. A null `drawn` below tells that the sharing branch was taken.
        QImage marked = m_under.copy();
        overlay.DrawUserLocation(marked, under.HomeXY, under.MarkerType);
        if (drawn.isNull()) {
            m_homeRect = ChangedRect(m_under, marked);
            if (!m_homeRect.isEmpty())
                m_homePatch = marked.copy(m_homeRect);
        } else {
            m_under = marked; // drawn for this layer alone anyway
        }
    }
    m_baseKey = base.cacheKey();
    m_baseSize = base.size();
    m_drawHome = under.DrawHome;
    m_home = under.HomeXY;
    m_markerType = under.MarkerType;
    m_underValid = true;
}

// Both images must have the same size and 4 bytes per pixel. Differences at x 10 to 25 in rows 4
// to 19 give a 16 by 16 rectangle at (10, 4).
QRect TLayerCompositor::ChangedRect(const QImage &before, const QImage &after)
{
    int x0 = before.width();
    int x1 = -1;
    int y0 = -1;
    int y1 = -1;
    for (int y = 0; y < before.height(); ++y) {
        const auto *a = reinterpret_cast<const quint32 *>(before.constScanLine(y));
        const auto *b = reinterpret_cast<const quint32 *>(after.constScanLine(y));
        // Past this test the row is known to hold a differing pixel, which is what stops the two
        // loops below.
        if (std::memcmp(a, b, static_cast<size_t>(before.width()) * 4) == 0)
            continue;
        int first = 0;
        while (a[first] == b[first])
            ++first;
        int last = before.width() - 1;
        while (a[last] == b[last])
            --last;
        x0 = std::min(x0, first);
        x1 = std::max(x1, last);
        if (y0 < 0)
            y0 = y;
        y1 = y;
    }
    return y0 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

// Copies raw rows without clipping, so `rect` must lie inside both images and both must use 4
// bytes per pixel.
void TLayerCompositor::CopyUnder(QImage &layer, const QRect &rect) const
{
    uchar *dst = layer.bits();
    const qsizetype dstStride = layer.bytesPerLine();
    const uchar *src = m_under.constBits();
    const qsizetype srcStride = m_under.bytesPerLine();
    const auto bytes = static_cast<size_t>(rect.width()) * 4;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        std::memcpy(dst + y * dstStride + rect.left() * 4, src + y * srcStride + rect.left() * 4, bytes);
    // Empty when no marker is shown or when it is already drawn into m_under.
    const QRect patch = rect & m_homeRect;
    if (patch.isEmpty())
        return;
    const auto patchBytes = static_cast<size_t>(patch.width()) * 4;
    for (int y = patch.top(); y <= patch.bottom(); ++y) {
        // The patch has its own origin: with m_homeRect starting at x 100 and the overlap at x
        // 104, reading begins 4 pixels, or 16 bytes, into the patch row.
        const uchar *line = m_homePatch.constScanLine(y - m_homeRect.top());
        std::memcpy(dst + y * dstStride + patch.left() * 4,
            line + (patch.left() - m_homeRect.left()) * 4, patchBytes);
    }
}

// Needs this frame's tile counts and cleared grids. A rectangle from x 5 to 18 marks tile columns
// 0 to 2, since 5 / 8 = 0 and 18 / 8 = 2. One wholly outside the grid marks nothing.
void TLayerCompositor::MarkDirty(const QRect &rect)
{
    const int x0 = std::max(0, rect.left());
    const int y0 = std::max(0, rect.top());
    const int x1 = std::min(m_tilesX * TileSize - 1, rect.right());
    const int y1 = std::min(m_tilesY * TileSize - 1, rect.bottom());
    if (x0 > x1 || y0 > y1)
        return;
    const int tx0 = x0 / TileSize;
    const int tx1 = x1 / TileSize;
    for (int ty = y0 / TileSize; ty <= y1 / TileSize; ++ty) {
        quint8 *row = m_dirty.data() + static_cast<size_t>(ty) * m_tilesX;
        std::fill(row + tx0, row + tx1 + 1, quint8{1});
        m_dirtyRows[static_cast<size_t>(ty)] = 1;
    }
}

void TLayerCompositor::CopyAll(QImage &layer) const
{
    CopyUnder(layer, layer.rect());
}

// Joins neighbouring dirty tiles into one copy. On a layer 37 pixels wide, tiles 2 to 4 become x
// 16 up to min(37, 40), so 21 pixels per row.
void TLayerCompositor::RestoreDirty(QImage &layer) const
{
    for (int ty = 0; ty < m_tilesY; ++ty) {
        if (!m_dirtyRows[static_cast<size_t>(ty)])
            continue;
        const quint8 *row = m_dirty.data() + static_cast<size_t>(ty) * m_tilesX;
        const int y0 = ty * TileSize;
        const int y1 = std::min(layer.height(), y0 + TileSize);
        for (int tx = 0; tx < m_tilesX;) {
            if (!row[tx]) {
                ++tx;
                continue;
            }
            const int start = tx;
            while (tx < m_tilesX && row[tx])
                ++tx;
            const int x0 = start * TileSize;
            const int x1 = std::min(layer.width(), tx * TileSize);
            CopyUnder(layer, QRect(x0, y0, x1 - x0, y1 - y0));
        }
    }
}

// Clips the stamp to the layer and counts the dirty tiles beneath it. For a stamp over 3 x 3
// tiles, 9 dirty ones give Whole, 1 to 8 give Part and 0 gives None. A new or changed stamp comes
// out Whole if it is on the layer, because MarkChanged marked its full rectangle.
TLayerCompositor::TCover TLayerCompositor::Cover(const QRect &stamp, int width, int height) const
{
    TCover c;
    c.X0 = std::max(0, stamp.left());
    c.Y0 = std::max(0, stamp.top());
    c.X1 = std::min(width - 1, stamp.right());
    c.Y1 = std::min(height - 1, stamp.bottom());
    if (c.X0 > c.X1 || c.Y0 > c.Y1)
        return c;
    const int tx0 = c.X0 / TileSize;
    const int tx1 = c.X1 / TileSize;
    const int ty0 = c.Y0 / TileSize;
    const int ty1 = c.Y1 / TileSize;
    int dirty = 0;
    for (int ty = ty0; ty <= ty1; ++ty) {
        if (!m_dirtyRows[static_cast<size_t>(ty)])
            continue;
        const quint8 *row = m_dirty.data() + static_cast<size_t>(ty) * m_tilesX;
        for (int tx = tx0; tx <= tx1; ++tx)
            dirty += row[tx];
    }
    if (dirty > 0)
        c.Kind = dirty == (ty1 - ty0 + 1) * (tx1 - tx0 + 1) ? TCover::Whole : TCover::Part;
    return c;
}

// `covers` must run parallel to the list that `draw` indexes, as i is passed straight on. Going
// through it in order keeps later stamps on top of earlier ones.
template <typename Draw>
void TLayerCompositor::RedrawDirty(const std::vector<TCover> &covers, Draw draw) const
{
    for (size_t i = 0; i < covers.size(); ++i) {
        const TCover &c = covers[i];
        if (c.Kind == TCover::None)
            continue;
        if (c.Kind == TCover::Whole) {
            draw(i, QRect(QPoint(c.X0, c.Y0), QPoint(c.X1, c.Y1)));
            continue;
        }
        // Partly restored: only the restored tiles get the stamp again, or its rim would
        // be blended twice where it was kept. Runs of restored tiles go in one piece.
        for (int ty = c.Y0 / TileSize; ty <= c.Y1 / TileSize; ++ty) {
            const quint8 *row = m_dirty.data() + static_cast<size_t>(ty) * m_tilesX;
            const int top = std::max(c.Y0, ty * TileSize);
            const int bottom = std::min(c.Y1, ty * TileSize + TileSize - 1);
            const int tx1 = c.X1 / TileSize;
            for (int tx = c.X0 / TileSize; tx <= tx1;) {
                if (!row[tx]) {
                    ++tx;
                    continue;
                }
                const int start = tx;
                while (tx <= tx1 && row[tx])
                    ++tx;
                const int left = std::max(c.X0, start * TileSize);
                const int right = std::min(c.X1, tx * TileSize - 1);
                draw(i, QRect(QPoint(left, top), QPoint(right, bottom)));
            }
        }
    }
}

// Adjacent rows of tiles merge into one range. At height 20 with tile rows 1 and 2 dirty, 8 to 15
// is extended by 16 to 19 and gives one pair, 8 and 19.
void TLayerCompositor::CollectChangedRows(int height)
{
    m_changedRows.clear();
    for (int ty = 0; ty < m_tilesY; ++ty) {
        if (!m_dirtyRows[static_cast<size_t>(ty)])
            continue;
        const int first = ty * TileSize;
        const int last = std::min(height, first + TileSize) - 1;
        if (!m_changedRows.empty() && m_changedRows.back().second + 1 == first)
            m_changedRows.back().second = last;
        else
            m_changedRows.emplace_back(first, last);
    }
}

void TLayerCompositor::Compose(QImage &layer, const TLayerUnder &under, TEEWOverlay &overlay,
    const std::vector<TSpotDraw> &spots, const std::vector<TIconDraw> &icons,
    const TIntensityRenderer &painter)
{
    m_touched.clear();
    // Must come before `full` is worked out, since a new background clears m_layerValid.
    EnsureUnder(layer, under, overlay);
    const int d = painter.SpotDiameter();
    m_spotStamps.clear();
    for (const TSpotDraw &s : spots)
        m_spotStamps.push_back(
            TStamp{s.Site, QRect(s.X, s.Y, d, d), s.Spot, static_cast<float>(s.Scale)});
    m_iconStamps.clear();
    for (const TIconDraw &i : icons)
        m_iconStamps.push_back(
            TStamp{i.AreaCode, QRect(i.X, i.Y, i.Size, i.Size), i.Icon, i.Shindo});
    const bool canonical = m_spots.Canonical(m_spotStamps) && m_icons.Canonical(m_iconStamps);
    const bool full = !m_layerValid || layer.cacheKey() != m_layerKey || d != m_diameter
        || !canonical || layer.format() != QImage::Format_ARGB32_Premultiplied;
    // A frame that is drawn whole just because much changed keeps the earlier key; its row range
    // then covers the full height.
    m_keyBefore = full ? 0 : m_layerKey;
    // Until EndFrame the layer is half-way.
    m_layerValid = false;
    m_lastDirtyTiles = 0;
    m_tilesX = (layer.width() + TileSize - 1) / TileSize;
    m_tilesY = (layer.height() + TileSize - 1) / TileSize;

    const auto drawSpot
        = [&](size_t i, const QRect &clip) { painter.DrawSpot(layer, spots[i], clip); };
    const auto drawIcon
        = [&](size_t i, const QRect &clip) { painter.DrawIcon(layer, icons[i], clip); };
    bool redrawAll = full;
    const auto stampCount = static_cast<int>(m_spotStamps.size() + m_iconStamps.size());
    if (!full && WholeRedrawShare <= 100 && stampCount > 64) {
        // A second in which much changes (strong shaking) is drawn whole at once.
        const int changed = m_spots.CountChanged(m_spotStamps) + m_icons.CountChanged(m_iconStamps);
        // With 300 stamps and a share of 70 the limit is 300 * 70 / 3 = 7000, so more than 70
        // changes skip the tile work below.
        redrawAll = changed * 100 > stampCount * WholeRedrawShare / 3;
    }
    if (!redrawAll) {
        m_dirty.assign(static_cast<size_t>(m_tilesX) * m_tilesY, 0);
        m_dirtyRows.assign(static_cast<size_t>(m_tilesY), 0);
        const auto mark = [this](const QRect &r) { MarkDirty(r); };
        m_spots.MarkChanged(m_spotStamps, mark);
        m_icons.MarkChanged(m_iconStamps, mark);
        // Erases last frame's overlays, which no tracker knows about.
        for (const QRect &r : m_lastTouched)
            MarkDirty(r);
        for (int ty = 0; ty < m_tilesY; ++ty)
            if (m_dirtyRows[static_cast<size_t>(ty)])
                m_lastDirtyTiles += static_cast<int>(
                    std::count(m_dirty.begin() + static_cast<qsizetype>(ty) * m_tilesX,
                        m_dirty.begin() + static_cast<qsizetype>(ty + 1) * m_tilesX, 1));
        // Which stamps lie on restored tiles. When most do (a strong second over a dense
        // network), drawing them whole on a fresh copy is cheaper than piece by piece.
        int touched = 0;
        const auto cover = [&](const std::vector<TStamp> &stamps, std::vector<TCover> &out) {
            out.clear();
            for (const TStamp &st : stamps) {
                out.push_back(Cover(st.Rect, layer.width(), layer.height()));
                touched += out.back().Kind != TCover::None ? 1 : 0;
            }
        };
        cover(m_spotStamps, m_spotCovers);
        cover(m_iconStamps, m_iconCovers);
        const int tiles = m_tilesX * m_tilesY;
        // Either more than half of the tiles are dirty, or, with over 64 stamps, too many are
        // touched: of 100 stamps at a share of 70, at least 71.
        redrawAll = WholeRedrawShare <= 100
            && (m_lastDirtyTiles * 2 > tiles
                || (stampCount > 64 && touched * 100 > stampCount * WholeRedrawShare));
    }
    if (redrawAll) {
        // CopyUnder needs matching sizes and formats, so a layer in another format is replaced
        // first.
        if (layer.size() != m_under.size() || layer.format() != m_under.format())
            layer = QImage(m_under.size(), m_under.format());
        CopyAll(layer);
        for (size_t i = 0; i < spots.size(); ++i)
            drawSpot(i, layer.rect());
        for (size_t i = 0; i < icons.size(); ++i)
            drawIcon(i, layer.rect());
        m_changedRows.assign(1, {0, layer.height() - 1});
    } else {
        // With no dirty tile the layer is not written to at all, so its cacheKey stays as it was.
        if (m_lastDirtyTiles > 0) {
            RestoreDirty(layer);
            RedrawDirty(m_spotCovers, drawSpot);
            RedrawDirty(m_iconCovers, drawIcon);
        }
        CollectChangedRows(layer.height());
    }
    m_lastFull = redrawAll;
    // The trackers are updated after the drawing, because the comparisons above need last frame's
    // stamps. A list out of order cannot be remembered, so both trackers are emptied.
    if (canonical) {
        m_spots.Remember(m_spotStamps);
        m_icons.Remember(m_iconStamps);
        m_diameter = d;
    } else {
        m_spots.Forget();
        m_icons.Forget();
        m_diameter = 0; // the next frame is drawn in full
    }
    m_lastTouched.clear();
}

} // namespace tavrio
