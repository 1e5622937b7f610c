/*
 * Decides how an option is presented, using only the item's type, key, default, range and digit
 * count, so no widget is needed. Values pass through the ValueTo functions, which convert whatever
 * kind the variant holds. The caption test, the hint and the box setup all depend on the item's
 * digit count, so a change to one usually concerns the others.
 */
#include "settings/option_row_rules.h"

#include <cmath>
#include <limits>

#include <QtGlobal>

#include "settings/options_item.h"

namespace tavrio {

std::optional<bool> CaptionShowsChanged(const TOptionsItem &item, const TOptionValue &value)
{
    const TOptionValue defaultValue = item.DefaultValue();
    switch (item.ItemType()) {
    case itString:
    case itPassword:
    case itFolder:
    case itFile: {
        const QString text = ValueToString(defaultValue);
        if (text.isEmpty())
            return std::nullopt;
        return ValueToString(value) != text;
    }
    case itSingle:
        return FormatSingleValue(ValueToDouble(value), item.Digits())
            != FormatSingleValue(ValueToDouble(defaultValue), item.Digits());
    case itBoolean:
        return ValueToBoolean(value) != ValueToBoolean(defaultValue);
    case itInteger:
    case itStrList:
    case itColor:
        // A choice list compares by index and a colour by its 32-bit pattern, so equal integers
        // mean an equal setting.
        return ValueToInteger(value) != ValueToInteger(defaultValue);
    case itHeader:
        break;
    }
    return std::nullopt;
}

bool IsFontNameItem(const TOptionsItem &item)
{
    return item.ItemType() == itString
        && item.KeyName().contains(QStringLiteral("FontName"), Qt::CaseInsensitive);
}

QString DefaultValueHint(const TOptionsItem &item)
{
    const QString prefix = QStringLiteral("初期値: ");
    if (item.ItemType() == itInteger)
        return prefix + QString::number(ValueToInteger(item.DefaultValue()));
    if (item.ItemType() == itSingle && item.Digits() >= 1)
        return prefix + FormatSingleValue(ValueToDouble(item.DefaultValue()), item.Digits());
    return {};
}

TNumberBoxSetup NumberBoxSetup(const TOptionsItem &item)
{
    TNumberBoxSetup setup;
    const bool integer = item.ItemType() == itInteger;
    setup.Decimals = integer ? 0 : qBound(0, item.Digits(), 8);
    if (!item.HasRange()) {
        setup.Min = std::numeric_limits<qint32>::min();
        setup.Max = std::numeric_limits<qint32>::max();
        setup.Step = 1.0;
        return setup;
    }
    const auto whole = [integer](float v) {
        // Integer items drop the fraction toward zero: a range of 0.5 to 9.9 becomes 0 to 9.
        return integer ? std::trunc(static_cast<double>(v)) : static_cast<double>(v);
    };
    setup.Min = whole(item.Min());
    setup.Max = whole(item.Max());
    setup.Step = whole(item.Step());
    // A zero step would leave the arrows without effect. An integer step of 0.5 has just been cut
    // to 0 and becomes 1; a two-decimal item without a step gets 0.01.
    if (setup.Step <= 0.0)
        setup.Step = integer ? 1.0 : std::pow(10.0, -setup.Decimals);
    return setup;
}

QString FormatSingleValue(double value, int digits)
{
    return QString::number(value, 'f', qBound(0, digits, 16));
}

} // namespace tavrio
