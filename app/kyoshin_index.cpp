/*
 * Holds the names of the realtime indexes by category and item, and picks the pair to start with.
 * Lookups go through the two range checks, so numbers outside the table give an empty result and
 * never reach the array.
 */
#include "app/kyoshin_index.h"

#include <array>

namespace tavrio {

namespace {

using TNameRow = std::array<const char16_t *, kKyoshinIndexItemCount>;

// Item 7 of the first two categories repeats the 0.25 Hz name; that is how the feed
// provider labels it.
constexpr std::array<TNameRow, kKyoshinIndexCategoryCount> kNames = {{
    {u"地表最大加速度", u"地表リアルタイム震度", u"地表最大速度", u"地表最大変位",
        u"地表0.125Hz速度応答", u"地表0.25Hz速度応答", u"地表0.5Hz速度応答", u"地表0.25Hz速度応答"},
    {u"地中最大加速度", u"地中リアルタイム震度", u"地中最大速度", u"地中最大変位",
        u"地中0.125Hz速度応答", u"地中0.25Hz速度応答", u"地中0.5Hz速度応答", u"地中0.25Hz速度応答"},
    {u"長周期地震動階級", u"長周期地震動周期1秒台", u"長周期地震動周期2秒台",
        u"長周期地震動周期3秒台", u"長周期地震動周期4秒台", u"長周期地震動周期5秒台",
        u"長周期地震動周期6秒台", u"長周期地震動周期7秒台"},
}};

bool ValidCategory(int category)
{
    return category >= 0 && category < kKyoshinIndexCategoryCount;
}

bool ValidItem(int item)
{
    return item >= 0 && item < kKyoshinIndexItemCount;
}

} // namespace

// The order must match the rows of kNames, because a position in this list is used as the category
// number.
QStringList KyoshinIndexCategoryNames()
{
    return {QStringLiteral("地表"), QStringLiteral("地中"), QStringLiteral("長周期地震動")};
}

QString KyoshinIndexName(int category, int item)
{
    if (!ValidCategory(category) || !ValidItem(item))
        return {};
    return QString::fromUtf16(kNames[static_cast<size_t>(category)][static_cast<size_t>(item)]);
}

// Shortens the names, since the category is already chosen: "地表最大加速度" becomes "最大加速度". An invalid
// category gives an empty list.
QStringList KyoshinIndexDisplayNames(int category)
{
    QStringList names;
    if (!ValidCategory(category))
        return names;
    for (int item = 0; item < kKyoshinIndexItemCount; ++item) {
        QString name = KyoshinIndexName(category, item);
        switch (category) {
        case 0:
            name.remove(QStringLiteral("地表"));
            break;
        case 1:
            name.remove(QStringLiteral("地中"));
            break;
        default:
            // "長周期地震動階級" becomes "長周期・階級".
            name.replace(QStringLiteral("地震動"), QStringLiteral("・"));
            break;
        }
        names << name;
    }
    return names;
}

// Data source 1 ignores the stored choice and takes item 1 of category 0, "地表リアルタイム震度". Otherwise
// a bad category resets both numbers, while a bad item resets only itself: (2, 9) gives (2, 0),
// and (5, 3) gives (0, 0).
TKyoshinIndexChoice StartupKyoshinIndex(int dataSource, int storedCategory, int storedItem)
{
    if (dataSource == 1)
        return {0, 1};
    if (!ValidCategory(storedCategory))
        return {0, 0};
    return {storedCategory, ValidItem(storedItem) ? storedItem : 0};
}

} // namespace tavrio
