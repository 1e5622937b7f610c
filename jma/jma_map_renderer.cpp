/*
 * Draws the map pictures of an earthquake: intensity marks with the epicentre, or the epicentre
 * alone, on the Japan map, and the epicentre on the world map. For the Japan map, DrawNow paints a
 * full-size copy and returns the rectangle around what matters, DrawEpicenter widens that to the
 * target's proportions and CropBitmap cuts it out. DrawWorldMap works out its own window and uses
 * only the last step. The drawing functions read the assets without changing them, and the map
 * functions return a null image when there is nothing to show.
 */
#include "jma/jma_map_renderer.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "common/image_lists.h"
#include "common/geodesy.h"
#include "common/helpers.h"
#include "common/log.h"
#include "common/number_format.h"
#include "monitor/site_tables.h"

namespace tavrio {

namespace {

// Side of a mark on the Japan map, and also the margin kept around the marks when cropping.
constexpr int kMarkSize = 18;
constexpr int kMinCropWidth = 320;
constexpr int kMinCropHeight = 160;

// Left/top/right/bottom, as the crop arithmetic is written in edges, not sizes.
struct TEdges {
    int L = 0;
    int T = 0;
    int R = 0;
    int B = 0;
    int Width() const { return R - L; }
    int Height() const { return B - T; }
    // R and B lie one past the last pixel, unlike QRect::right() and bottom(): L = 10 and R = 30
    // make a width of 20, while the QRect's right() is 29.
    QRect ToQRect() const { return QRect(L, T, R - L, B - T); }
};

bool Inside(TPoint p, QSize size)
{
    return p.X >= 0 && p.Y >= 0 && p.X < size.width() && p.Y < size.height();
}

void Include(TEdges &e, TPoint p)
{
    e.L = std::min(e.L, p.X);
    e.T = std::min(e.T, p.Y);
    e.R = std::max(e.R, p.X);
    e.B = std::max(e.B, p.Y);
}

// Slides the span back onto the map without changing its width: -30 to 290 becomes 0 to 320. One
// side is corrected per call, so a span wider than the map still sticks out at the other.
void ShiftInsideX(TEdges &e, int width)
{
    if (e.L < 0) {
        e.R -= e.L;
        e.L = 0;
    } else if (e.R > width) {
        e.L -= e.R - width;
        e.R = width;
    }
}

void ShiftInsideY(TEdges &e, int height)
{
    if (e.T < 0) {
        e.B -= e.T;
        e.T = 0;
    } else if (e.B > height) {
        e.T -= e.B - height;
        e.B = height;
    }
}

// The icon is stretched to the given size and centred on the point: size 18 at x = 100 covers
// pixels 91 to 108. A null icon draws nothing, so a missing picture costs only its mark.
void DrawCentred(QPainter &painter, const QImage &icon, TPoint at, int size)
{
    if (icon.isNull())
        return;
    painter.drawImage(QRect(at.X - size / 2, at.Y - size / 2, size, size), icon);
}

} // namespace

// Loaded on the first call and kept until the program ends, which is what lets the assets hold a
// bare pointer to it.
const std::vector<TAreaCodeRec> &JmaAreaCodeList()
{
    static const std::vector<TAreaCodeRec> list = [] {
        TSiteTables tables;
        tables.LoadAreaCodeList();
        return tables.AreaCodeList();
    }();
    return list;
}

TJmaDrawAssets MakeJmaDrawAssets(const QImage &shindoBase, const QImage &worldBase)
{
    TJmaDrawAssets assets;
    assets.ShindoBase = shindoBase;
    assets.WorldBase = worldBase;
    // Scaled once here, with smoothing, to the size at which DrawNow draws them.
    for (int i = 0; i < static_cast<int>(assets.ShindoIcons.size()); ++i) {
        const QImage icon = TImageLists::ShindoIcon(i);
        if (!icon.isNull())
            assets.ShindoIcons[static_cast<size_t>(i)] = icon.scaled(
                kMarkSize, kMarkSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    const int epicenter = TImageLists::SmallIconIndex(QStringLiteral("Epicenter_18"));
    assets.Epicenter18 = TImageLists::SmallIcon(epicenter, 18);
    assets.Epicenter36 = TImageLists::SmallIcon(epicenter, 36);
    LoadBitmapFromResource(QStringLiteral("NOIMAGE2"), assets.NoImage);
    assets.Areas = &JmaAreaCodeList();
    return assets;
}

// A null Bitmap in the result means that nothing was drawn: there is no base map, there are no
// marks and the epicentre is off the map, or an exception was logged. Rect is in pixels of the
// full map, not yet in the target's proportions.
TJmaDrawNow DrawNow(
    const TJmaDrawAssets &assets, const std::vector<TShindListRec> *list, TPointF epicenter)
{
    TJmaDrawNow result;
    try {
        const QImage &base = assets.ShindoBase;
        const QSize mapSize = base.size();
        if (base.isNull())
            return result;
        const TPoint p = LatLonToMapXY(epicenter);
        // An X of 0 counts as not shown, although Inside alone would accept it.
        const bool epicenterShown = p.X > 0 && Inside(p, mapSize);
        std::vector<bool> placed;
        TEdges e;
        if (list && !list->empty()) {
            result.Marks = *list;
            // Marks with a higher image index are painted later and so lie on top where marks
            // overlap; equal ones keep their order in the list. The sort has to come before placed
            // is filled, since both are read by the same index.
            std::stable_sort(result.Marks.begin(), result.Marks.end(),
                [](const TShindListRec &a, const TShindListRec &b) {
                    return a.ImageIndex < b.ImageIndex;
                });
            // The edges start inverted so that the first point sets all four: on a 1000 x 800 map,
            // (300, 200) turns 1000, 800, 0, 0 into 300, 200, 300, 200.
            e = TEdges{mapSize.width(), mapSize.height(), 0, 0};
            placed.assign(result.Marks.size(), false);
            for (size_t i = 0; i < result.Marks.size(); ++i) {
                TShindListRec &mark = result.Marks[i];
                // A mark without a known area stays in result.Marks, but is neither drawn nor
                // counted for the crop.
                if (mark.AreaCode <= 0 || !assets.Areas)
                    continue;
                const auto area = std::find_if(assets.Areas->begin(), assets.Areas->end(),
                    [&mark](const TAreaCodeRec &a) { return a.AreaCode == mark.AreaCode; });
                if (area == assets.Areas->end())
                    continue;
                mark.DispXY = area->MapXY;
                placed[i] = true;
                // A mark outside the map must not stretch the crop towards it.
                if (Inside(mark.DispXY, mapSize))
                    Include(e, mark.DispXY);
            }
            if (epicenterShown)
                Include(e, p);
        } else {
            if (p.X < 1 || !Inside(p, mapSize))
                return result;
            e = TEdges{p.X, p.Y, p.X + kMarkSize, p.Y + kMarkSize};
        }
        // Normalise (an untouched inverted rectangle becomes the whole map), then a
        // margin of one mark and at least a 320 x 160 view.
        if (e.L > e.R)
            std::swap(e.L, e.R);
        if (e.T > e.B)
            std::swap(e.T, e.B);
        e = TEdges{std::max(0, e.L - kMarkSize), std::max(0, e.T - kMarkSize),
            std::min(mapSize.width(), e.R + kMarkSize),
            std::min(mapSize.height(), e.B + kMarkSize)};
        // Half of what is missing goes to each side: marks at x = 300 and 400 give 282 to 418 with
        // the margin, 136 wide, so 92 is added at both ends and the view runs from 190 to 510.
        if (e.Width() < kMinCropWidth) {
            const int grow = (kMinCropWidth - e.Width()) / 2;
            e.L -= grow;
            e.R += grow;
            ShiftInsideX(e, mapSize.width());
        }
        if (e.Height() < kMinCropHeight) {
            const int grow = (kMinCropHeight - e.Height()) / 2;
            e.T -= grow;
            e.B += grow;
            ShiftInsideY(e, mapSize.height());
        }
        result.Rect = e.ToQRect();

        // Painting on a copy keeps the shared base map unmarked, and this format accepts a
        // QPainter, which an indexed image would not.
        QImage bitmap = base.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            // The inner block ends the painter before the bitmap is moved into the result.
            QPainter painter(&bitmap);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            // Drawn first, so that intensity marks at the same place cover the epicentre.
            if (epicenterShown)
                DrawCentred(painter, assets.Epicenter18, p, kMarkSize);
            for (size_t i = 0; i < result.Marks.size(); ++i) {
                const int index = result.Marks[i].ImageIndex;
                // Marks with an index outside 1 to 11 are not drawn, though they have counted for
                // the crop; the test also keeps the array access in range.
                if (placed[i] && index >= 1 && index <= 11)
                    DrawCentred(painter, assets.ShindoIcons[static_cast<size_t>(index)],
                        result.Marks[i].DispXY, kMarkSize);
            }
        }
        result.Bitmap = std::move(bitmap);
    } catch (const std::exception &ex) {
        AddErrorLog(QStringLiteral("TJmaDetailsForm.DrawNow"), QString::fromUtf8(ex.what()));
        // Drops whatever was filled in so far, so the caller sees the same empty result as when
        // there is nothing to draw.
        result = TJmaDrawNow{};
    }
    return result;
}

// The ratio is width by height. A 320 x 160 rectangle at x = 100 first gains 80 on the left,
// making it 400 x 160; for a ratio of 2 it needs a height of 200, so 20 is added above and below.
QRect DrawEpicenter(QRect rect, double ratio, QSize mapSize)
{
    try {
        TEdges e{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
        // Written as a negated comparison so that a NaN ratio is turned away as well.
        if (e.Width() <= 0 || e.Height() <= 0 || !(ratio > 0.0))
            return rect;
        // Room on the left for the overlay box. The right edge stays, so nothing that
        // was inside the rectangle is cut off.
        e.L -= e.Width() / 4;
        const double w = e.Width();
        const double h = e.Height();
        // Only the direction that grows is shifted back onto the map. When the height grows, a
        // left edge pushed below 0 by the overlay room stays there, and CropBitmap fills that
        // strip.
        if (ratio > w / h) {
            const int grow = RoundToInt((h * ratio - w) / 2.0);
            e.L -= grow;
            e.R += grow;
            ShiftInsideX(e, mapSize.width());
        } else {
            const int grow = RoundToInt((w / ratio - h) / 2.0);
            e.T -= grow;
            e.B += grow;
            ShiftInsideY(e, mapSize.height());
        }
        return e.ToQRect();
    } catch (const std::exception &ex) {
        AddErrorLog(QStringLiteral("TJmaDetailsForm.DrawEpicenter"), QString::fromUtf8(ex.what()));
        return rect;
    }
}

QImage CropBitmap(const QImage &bitmap, QRect rect)
{
    if (bitmap.isNull() || rect.width() <= 0 || rect.height() <= 0)
        return {};
    QImage crop(rect.size(), QImage::Format_ARGB32_Premultiplied);
    // Whatever part of the rectangle lies off the bitmap keeps the colour of its top-left pixel,
    // so the crop has the full size asked for and blends with the map's corner.
    crop.fill(bitmap.pixelColor(0, 0));
    QPainter painter(&crop);
    painter.drawImage(QPoint(-rect.left(), -rect.top()), bitmap);
    return crop;
}

namespace {

// The Japan map with the marks (or the epicentre alone), cropped around them to the
// proportions of the picture it will fill.
QImage DrawCropped(const TJmaDrawAssets &assets, const std::vector<TShindListRec> *marks,
    TPointF epicenter, QSize imageSize)
{
    try {
        // Comes first because the height is a divisor below. The size gives only the proportions;
        // the crop stays in map pixels and is not scaled here.
        if (imageSize.isEmpty())
            return {};
        const TJmaDrawNow drawn = DrawNow(assets, marks, epicenter);
        if (drawn.Bitmap.isNull())
            return {};
        const double ratio = static_cast<double>(imageSize.width()) / imageSize.height();
        return CropBitmap(drawn.Bitmap, DrawEpicenter(drawn.Rect, ratio, drawn.Bitmap.size()));
    } catch (const std::exception &ex) {
        AddErrorLog(QStringLiteral("TJmaDetailsForm.DrawShindo"), QString::fromUtf8(ex.what()));
        return {};
    }
}

} // namespace

// Without marks the result is null. Passed on, an empty list would make DrawNow draw the epicentre
// alone, which is DrawEpicenterMap's job.
QImage DrawShindo(const TJmaDrawAssets &assets, const std::vector<TShindListRec> &marks,
    TPointF epicenter, QSize imageSize)
{
    return marks.empty() ? QImage() : DrawCropped(assets, &marks, epicenter, imageSize);
}

QImage DrawEpicenterMap(const TJmaDrawAssets &assets, TPointF epicenter, QSize imageSize)
{
    return DrawCropped(assets, nullptr, epicenter, imageSize);
}

QImage DrawWorldMap(const TJmaDrawAssets &assets, TPointF epicenter, QSize imageSize)
{
    try {
        // Y is the latitude; an epicentre beyond these limits gets no world map.
        if (epicenter.Y < -56.0f || epicenter.Y > 83.0f)
            return {};
        if (assets.WorldBase.isNull() || imageSize.isEmpty())
            return {};
        QImage bitmap = assets.WorldBase.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const TPoint q = LatLonToWorldXY(epicenter);
        {
            QPainter painter(&bitmap);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            DrawCentred(painter, assets.Epicenter36, q, 36);
        }
        const int w = imageSize.width();
        const int h = imageSize.height();
        // The right edge is counted from the left one, so an odd width is kept whole: 301 gives
        // 150 pixels to the left of the epicentre and 151 to the right.
        TEdges e{q.X - w / 2, q.Y - h / 2, q.X - w / 2 + w, q.Y - h / 2 + h};
        // A quarter more on each side makes the window one and a half times the target: a width of
        // 400 becomes 600.
        e.L -= w / 4;
        e.R += w / 4;
        e.T -= h / 4;
        e.B += h / 4;
        // The low edges are corrected before the high ones, and both tests can apply. A 600-pixel
        // window on a 500-pixel map thus ends flush right and begins at -100, where CropBitmap
        // fills in the background.
        if (e.L < 0) {
            e.R -= e.L;
            e.L = 0;
        }
        if (e.T < 0) {
            e.B -= e.T;
            e.T = 0;
        }
        if (e.R > bitmap.width()) {
            e.L -= e.R - bitmap.width();
            e.R = bitmap.width();
        }
        if (e.B > bitmap.height()) {
            e.T -= e.B - bitmap.height();
            e.B = bitmap.height();
        }
        return CropBitmap(bitmap, e.ToQRect());
    } catch (const std::exception &ex) {
        AddErrorLog(QStringLiteral("TJmaDetailsForm.DrawWorldMap"), QString::fromUtf8(ex.what()));
        return {};
    }
}

QImage NoImagePicture(const TJmaDrawAssets &assets, QSize imageSize)
{
    if (imageSize.isEmpty())
        return {};
    QImage picture(imageSize, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    // Without the NOIMAGE2 resource the result is a white picture of the requested size, not a
    // null image.
    if (!assets.NoImage.isNull()) {
        QPainter painter(&picture);
        painter.drawImage(QPoint((imageSize.width() - assets.NoImage.width()) / 2,
                              (imageSize.height() - assets.NoImage.height()) / 2),
            assets.NoImage);
    }
    return picture;
}

void DrawOverlayBox(QPainter &painter, const QRectF &box, const QString &time, const QString &place,
    double fontPixelSize)
{
    painter.save();
    // fromRgba keeps the alpha byte, 0x80, so the map shows through the box; the QColor
    // constructor taking a QRgb would ignore it.
    painter.fillRect(box, QColor::fromRgba(0x80404040));
    QFont font = painter.font();
    // Qt rejects pixel sizes of 0 or less, so a tiny scale still gives 1.
    font.setPixelSize(std::max(1, RoundToInt(fontPixelSize)));
    painter.setFont(font);
    painter.setPen(Qt::white);
    // At a display scale of 1 the 108 x 44 box leaves 102 x 40 inside, 20 pixels for each line.
    // Only the place is shortened to fit; the time is drawn as it is.
    const QRectF inner = box.adjusted(4, 2, -2, -2);
    const QRectF top(inner.left(), inner.top(), inner.width(), inner.height() / 2);
    const QRectF bottom(
        inner.left(), inner.top() + inner.height() / 2, inner.width(), inner.height() / 2);
    painter.drawText(top, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, time);
    painter.drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        painter.fontMetrics().elidedText(place, Qt::ElideRight, static_cast<int>(inner.width())));
    painter.restore();
}

} // namespace tavrio
