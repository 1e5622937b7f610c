#pragma once

#include <vector>

#include <QImage>
#include <QRect>

#include "common/records.h"
#include "monitor/frame_renderer.h"
#include "monitor/intensity_renderer.h"

// Keeps the realtime layer from one frame to the next and redraws only what changed: a
// quiet second changes a handful of spots, a shaking one some spots and icons, and the
// markers and fronts of a warning move every second. The result is the same, pixel for
// pixel, as drawing the base map, the home marker, every spot and every icon afresh.
// Runs on the UI thread with the monitor cycle.
namespace tavrio {

class TEEWOverlay;

// What lies under the spots: the base map and, when shown, the user's marker.
struct TLayerUnder {
    const QImage *BaseMap = nullptr;
    bool DrawHome = false;
    TPoint HomeXY;
    int MarkerType = 1;
};

class TLayerCompositor final {
public:
    // The grid changes are kept on; a large spot touches at most 3 x 3 tiles.
    static constexpr int TileSize = 8;

    TLayerCompositor() = default;
    TLayerCompositor(const TLayerCompositor &) = delete;
    TLayerCompositor &operator=(const TLayerCompositor &) = delete;

    // Starts a frame: the layer becomes the base map with the home marker, the spots and
    // then the area icons, each list in its drawing order (as PlaceSpots and PlaceAreas
    // give them). Drawn in full when the layer was changed by anyone else since the last
    // EndFrame, when the base map, the home marker or the spot size changed, or when a
    // list is not in its order; otherwise only the tiles under spots and icons that came,
    // went or changed, and under whatever was drawn over them last frame, are redrawn.
    void Compose(QImage &layer, const TLayerUnder &under, TEEWOverlay &overlay,
        const std::vector<TSpotDraw> &spots, const std::vector<TIconDraw> &icons,
        const TIntensityRenderer &painter);
    // Something drawn over the spots and icons this frame (an epicentre, a front): its
    // tiles are restored at the next frame.
    void Touch(const QRect &rect);
    // The frame is complete. A frame that never gets here (an error half-way) is
    // followed by a full redraw.
    void EndFrame(const QImage &layer);
    // The next frame is drawn in full (the marker pictures changed, for one).
    void Invalidate();

    // The layer rows this frame changed, as [first, last] pairs (all of them after a full
    // redraw); null unless the layer is still as EndFrame left it.
    const TRowRanges *ChangedRows(const QImage &layer) const;
    // The layer's cacheKey before this frame (0 after a full redraw): what ChangedRows
    // are counted from.
    qint64 KeyBefore() const { return m_keyBefore; }
    // When more than this share (percent) of the spots and icons lie on tiles to redraw,
    // the frame is drawn whole instead: cheaper than piece by piece. Above 100: never.
    int WholeRedrawShare = 70;

    // How the last Compose went, for tests and benchmarks.
    bool LastWasFull() const { return m_lastFull; }
    int LastDirtyTiles() const { return m_lastDirtyTiles; }

private:
    // What one drawn stamp (a spot or an icon) is: `Id` names the site or the area, and
    // (Order, Id) is its place in the drawing order.
    struct TStamp {
        int Id = 0;
        QRect Rect;
        int Look = -1; // the picture; -1: not drawn
        float Order = 0.0f;
    };
    // The stamps of one kind drawn last frame, by Id.
    class TTracker {
    public:
        // Whether `now` is in strict (Order, Id) order with every Id tracked once.
        bool Canonical(const std::vector<TStamp> &now);
        // How many stamps came, went or changed (Canonical first).
        int CountChanged(const std::vector<TStamp> &now) const;
        // Marks the rectangles of stamps that came, went or changed (Canonical first).
        template <typename Mark> void MarkChanged(const std::vector<TStamp> &now, Mark mark) const;
        void Remember(const std::vector<TStamp> &now);
        void Forget();

    private:
        std::vector<TStamp> m_byId;
        std::vector<int> m_drawn;
        std::vector<quint32> m_seen;
        quint32 m_generation = 0;
    };

    void EnsureUnder(const QImage &layer, const TLayerUnder &under, TEEWOverlay &overlay);
    void MarkDirty(const QRect &rect);
    // The smallest rectangle holding every pixel that differs (empty when none does).
    static QRect ChangedRect(const QImage &before, const QImage &after);
    // What lies under the spots in `rect`: the base and the home marker's patch.
    void CopyUnder(QImage &layer, const QRect &rect) const;
    void CopyAll(QImage &layer) const;
    void RestoreDirty(QImage &layer) const;
    // Where a stamp lies on the layer and whether on restored tiles.
    struct TCover {
        enum { None, Whole, Part } Kind = None;
        int X0 = 0;
        int Y0 = 0;
        int X1 = -1;
        int Y1 = -1;
    };
    TCover Cover(const QRect &stamp, int width, int height) const;
    template <typename Draw> void RedrawDirty(const std::vector<TCover> &covers, Draw draw) const;
    void CollectChangedRows(int height);

    // The base map, the size of the layer: shared with the map itself when it has the
    // layer's size and format, else drawn for it (then with the home marker in it).
    QImage m_under;
    // Over a shared base: the pixels the home marker changes, and where.
    QImage m_homePatch;
    QRect m_homeRect;
    bool m_underValid = false;
    qint64 m_baseKey = 0;
    QSize m_baseSize;
    bool m_drawHome = false;
    TPoint m_home;
    int m_markerType = 0;

    // The layer as EndFrame left it; Compose trusts it only while its key is unchanged.
    bool m_layerValid = false;
    qint64 m_layerKey = 0;
    int m_diameter = 0;

    TTracker m_spots;
    TTracker m_icons;
    std::vector<TStamp> m_spotStamps; // this frame's, reused
    std::vector<TStamp> m_iconStamps;
    std::vector<TCover> m_spotCovers;
    std::vector<TCover> m_iconCovers;

    std::vector<QRect> m_touched; // this frame
    std::vector<QRect> m_lastTouched;

    std::vector<quint8> m_dirty; // one per tile, row by row
    std::vector<quint8> m_dirtyRows; // one per row of tiles: any tile in it
    int m_tilesX = 0;
    int m_tilesY = 0;
    TRowRanges m_changedRows;
    qint64 m_keyBefore = 0;
    bool m_lastFull = true;
    int m_lastDirtyTiles = 0;
};

} // namespace tavrio
