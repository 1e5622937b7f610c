/*
 * Copies the current options into plain value structs, so that map drawing can work from a
 * snapshot instead of the options object. The map's switches and colours are taken over one for
 * one. The three label sections share one helper, which builds the list of places for its section
 * and leaves out those without a caption.
 */
#include "maps/map_layer_settings.h"

#include "settings/options.h"

namespace tavrio {

namespace {

TLabelSettings LabelSettingsOf(const TOptionsLabelSection &section)
{
    TLabelSettings labels;
    labels.Enabled = section.Enabled();
    labels.FontColor = section.FontColor();
    labels.FontSize = section.FontSize();
    const int count = section.CityCount();
    labels.Cities.reserve(count);
    // Places are numbered from 1 in the options, so the loop includes count itself: a count of 3
    // asks for 1, 2 and 3.
    for (int i = 1; i <= count; ++i) {
        QString label = section.GetCityLabel(i);
        // Every place has a caption; an index past the places has none.
        if (label.isEmpty())
            continue;
        // The switch and position are read with the same i as the caption, so a skipped place does
        // not shift the others' values; only the list gets shorter than count.
        labels.Cities.push_back(
            {section.GetCityEnabled(i), std::move(label), section.GetCityPos(i)});
    }
    return labels;
}

} // namespace

TMapLayerSettings MapLayerSettingsFromOptions(TOptions &options)
{
    TMapLayerSettings settings;
    TMapSettings &map = settings.JapanMap;
    const TOptionsJapanMap &japan = options.JapanMap();
    map.IsSeaMono = japan.IsSeaMono();
    map.SeaMonoColor = japan.SeaMonoColor();
    map.SeaGradColor1 = japan.SeaGradColor1();
    map.SeaGradColor2 = japan.SeaGradColor2();
    map.IsJapanMono = japan.IsJapanMono();
    map.JapanMonoColor = japan.JapanMonoColor();
    map.JapanGradColor1 = japan.JapanGradColor1();
    map.JapanGradColor2 = japan.JapanGradColor2();
    map.IsForeignDraw = japan.IsForeignDraw();
    map.IsForeignMono = japan.IsForeignMono();
    map.ForeignMonoColor = japan.ForeignMonoColor();
    map.ForeignGradColor1 = japan.ForeignGradColor1();
    map.ForeignGradColor2 = japan.ForeignGradColor2();
    map.IsKenkyoDraw = japan.IsKenkyoDraw();
    map.KenkyoBlend = japan.KenkyoBlend();
    settings.LabelOnMap = LabelSettingsOf(options.LabelOnMap());
    settings.LabelOnShindoMap = LabelSettingsOf(options.LabelOnShindoMap());
    settings.LabelOnWorldMap = LabelSettingsOf(options.LabelOnWorldMap());
    return settings;
}

} // namespace tavrio
