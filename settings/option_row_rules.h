#pragma once

#include <optional>

#include <QString>

#include "settings/option_value.h"

namespace tavrio {

class TOptionsItem;

// What the settings editor shows for an item, apart from the widgets that show it.

// Caption colours of the editor's rows: black for a value at its default, blue otherwise.
inline constexpr quint32 kCaptionDefaultColor = 0xFF000000u;
inline constexpr quint32 kCaptionChangedColor = 0xFF0000FFu;

// Whether `value` shows the item's caption as changed from its default; std::nullopt when
// the caption keeps the colour it has (a text whose default is empty, or a header).
// Numbers with decimals compare as they are written, with the item's digit count, so a
// stored 0.301 of a two-decimal item is its default 0.30.
std::optional<bool> CaptionShowsChanged(const TOptionsItem &item, const TOptionValue &value);

// Text items whose key names a font get a combo box listing the font names.
bool IsFontNameItem(const TOptionsItem &item);

// The number box's tip: "初期値: " and the default (decimal for integers, with the item's
// decimals for numbers that have some); empty for other items.
QString DefaultValueHint(const TOptionsItem &item);

// A number box for an integer or decimal item. An item without a range gets the whole
// 32-bit range (a box of 0..0 would show and store 0 whatever the file held).
struct TNumberBoxSetup {
    double Min = 0.0;
    double Max = 0.0;
    double Step = 1.0;
    int Decimals = 0;
};
TNumberBoxSetup NumberBoxSetup(const TOptionsItem &item);

// A decimal item's value as the editor and the file write it: `digits` decimals.
QString FormatSingleValue(double value, int digits);

} // namespace tavrio
