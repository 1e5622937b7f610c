#pragma once

#include <QString>
#include <QStringList>

// The realtime index choice of the drawer: three categories of eight indexes each.
namespace tavrio {

inline constexpr int kKyoshinIndexCategoryCount = 3;
inline constexpr int kKyoshinIndexItemCount = 8;

// "地表", "地中", "長周期地震動".
QStringList KyoshinIndexCategoryNames();
// The full name of an index; empty for a category outside 0..2 or an item outside 0..7.
QString KyoshinIndexName(int category, int item);
// The eight names of a category as the item list shows them: the category word taken
// out of the surface and borehole names, "地震動" replaced by "・" in the long-period
// ones. Empty for an unknown category.
QStringList KyoshinIndexDisplayNames(int category);

// A stored choice made valid: the category and item as they were when both are in
// range, else category 0 with item 0 for a bad category and item 0 for a bad item.
struct TKyoshinIndexChoice {
    int Category = 0;
    int Item = 0;
    friend bool operator==(const TKyoshinIndexChoice &, const TKyoshinIndexChoice &) = default;
};
// The choice the window starts with: the Yahoo source (dataSource 1) always shows the
// surface realtime intensity (0, 1); otherwise the stored choice, made valid.
TKyoshinIndexChoice StartupKyoshinIndex(int dataSource, int storedCategory, int storedItem);

} // namespace tavrio
