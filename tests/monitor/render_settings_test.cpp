/*
 * Checks the path from stored options to the structs the renderers take. Each test opens options
 * on an ini path in a new temporary directory, passes them through the map, spot and overlay
 * conversion functions, and inspects the results. One test changes nothing and compares the
 * outcome with default-constructed structs; the other sets a few options first and expects to find
 * them in the converted structs.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "maps/map_layer_settings.h"
#include "monitor/render_settings.h"
#include "settings/options.h"

namespace tavrio {
namespace {

// The renderers' own defaults are what tests and benchmarks use; they must be the
// program's defaults too.
TEST(RenderSettings, CatalogueDefaultsMatchRendererDefaults)
{
    QTemporaryDir dir;
    // The new directory holds no ini yet, so no saved value can hide a wrong default. The
    // directory is declared first and so outlives the options that use a path inside it.
    TOptions options(dir.filePath(QStringLiteral("Tavrio.ini")));

    const TMapLayerSettings map = MapLayerSettingsFromOptions(options);
    const TMapSettings defaults;
    EXPECT_EQ(map.JapanMap.IsSeaMono, defaults.IsSeaMono);
    EXPECT_EQ(map.JapanMap.SeaMonoColor, defaults.SeaMonoColor);
    EXPECT_EQ(map.JapanMap.SeaGradColor1, defaults.SeaGradColor1);
    EXPECT_EQ(map.JapanMap.SeaGradColor2, defaults.SeaGradColor2);
    EXPECT_EQ(map.JapanMap.JapanGradColor1, defaults.JapanGradColor1);
    EXPECT_EQ(map.JapanMap.JapanGradColor2, defaults.JapanGradColor2);
    EXPECT_EQ(map.JapanMap.ForeignMonoColor, defaults.ForeignMonoColor);
    EXPECT_EQ(map.JapanMap.ForeignGradColor2, defaults.ForeignGradColor2);
    EXPECT_EQ(map.JapanMap.IsKenkyoDraw, defaults.IsKenkyoDraw);
    EXPECT_FLOAT_EQ(map.JapanMap.KenkyoBlend, defaults.KenkyoBlend);

    // These sizes are asserted, not just expected, because the lines below index entries 0, 46 and
    // 2; a short list must end the test before those reads.
    ASSERT_EQ(map.LabelOnMap.Cities.size(), 47u);
    ASSERT_EQ(map.LabelOnWorldMap.Cities.size(), 21u);
    EXPECT_EQ(map.LabelOnMap.Cities[0].Label, QStringLiteral("札幌"));
    EXPECT_TRUE(map.LabelOnMap.Cities[0].Enabled);
    // Pos.X is the longitude and Pos.Y the latitude, in degrees, so a southern city such as Lima
    // has a negative Y.
    EXPECT_NEAR(map.LabelOnMap.Cities[0].Pos.X, 141.3543f, 1e-4);
    EXPECT_NEAR(map.LabelOnMap.Cities[0].Pos.Y, 43.062f, 1e-4);
    EXPECT_EQ(map.LabelOnMap.Cities[46].Label, QStringLiteral("那覇"));
    EXPECT_FLOAT_EQ(map.LabelOnMap.FontSize, 16.0f);
    EXPECT_FLOAT_EQ(map.LabelOnShindoMap.FontSize, 12.0f);
    EXPECT_EQ(map.LabelOnMap.FontColor, 0x80FFFFFFu);
    EXPECT_LT(map.LabelOnWorldMap.Cities[2].Pos.Y, 0.0f) << "Lima lies south of the equator";

    const TSpotSettings spots = SpotSettingsFromOptions(options);
    const TSpotSettings spotDefaults;
    EXPECT_EQ(spots.SpotSize, spotDefaults.SpotSize);
    EXPECT_EQ(spots.NoBlueSpot, spotDefaults.NoBlueSpot);
    EXPECT_EQ(spots.ShindoIcon, spotDefaults.ShindoIcon);
    EXPECT_EQ(spots.ShindoIconMin, spotDefaults.ShindoIconMin);
    EXPECT_EQ(spots.ShindoPanelEnabled, spotDefaults.ShindoPanelEnabled);
    EXPECT_EQ(spots.ShindoPanelMin, spotDefaults.ShindoPanelMin);

    const TOverlaySettings overlay = OverlaySettingsFromOptions(options);
    const TOverlaySettings overlayDefaults;
    // Both waves go through the same six comparisons; the second braced pair takes its type from
    // the first.
    for (const auto &[got, want] :
        {std::pair{overlay.PWave, overlayDefaults.PWave}, {overlay.SWave, overlayDefaults.SWave}}) {
        EXPECT_EQ(got.Visible, want.Visible);
        EXPECT_EQ(got.Color, want.Color);
        EXPECT_EQ(got.Fill, want.Fill);
        EXPECT_EQ(got.FillStart, want.FillStart);
        EXPECT_EQ(got.FillEnd, want.FillEnd);
        EXPECT_EQ(got.FillFocusOnOuter, want.FillFocusOnOuter);
    }
    EXPECT_EQ(overlay.MarkerType, overlayDefaults.MarkerType);
}

TEST(RenderSettings, ChangedValuesReachTheRenderers)
{
    QTemporaryDir dir;
    TOptions options(dir.filePath(QStringLiteral("Tavrio.ini")));
    options.JapanMap().SetIsForeignDraw(false);
    options.KyoshinBasic().SetNoBlueSpot(3);
    options.EEW().SetSWaveFillFocusOnOuter(true);
    options.Location().SetMarkerType(0);
    // Each conversion runs after the setters, so it has to pick up the new values. The overlay
    // struct draws on two option groups: the wave fill comes from EEW and the marker type from
    // Location.
    EXPECT_FALSE(MapLayerSettingsFromOptions(options).JapanMap.IsForeignDraw);
    EXPECT_EQ(SpotSettingsFromOptions(options).NoBlueSpot, 3);
    EXPECT_TRUE(OverlaySettingsFromOptions(options).SWave.FillFocusOnOuter);
    EXPECT_EQ(OverlaySettingsFromOptions(options).MarkerType, 0);
}

} // namespace
} // namespace tavrio
