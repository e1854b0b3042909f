// text/classic/TextRenderSettings.h
//
// TextRenderSettings: the anti-alias settings of one text node (type,
// grid fitting, thickness, sharpness), made for a dynamic text node with
// every value "not set", or from the CSMTextSettings body its character
// carries. Script changes the fields in place.
//
// MovieTextSettings: what a movie holds for its text: the anti-alias
// override and level of the older script natives, and the movie's own
// stroke-modulation table.
#pragma once

#include "text/classic/CSMTable.h"

#include <cstdint>

class SObject;
class Saffron;
class ScriptPlayer;

class TextRenderSettings {
public:
    static constexpr int32_t kNormal = 0;
    static constexpr int32_t kAdvanced = 1;
    static constexpr int32_t kAntiAliasNotSet = 3;
    static constexpr int32_t kGridNone = 0;
    static constexpr int32_t kGridPixel = 1;
    static constexpr int32_t kGridSubpixel = 2;
    static constexpr int32_t kGridNotSet = 7;

    TextRenderSettings() = default;
    virtual ~TextRenderSettings() = default;

    // CSMTextSettings body (after the text id): flags byte (bits 7-6 type,
    // 5-3 grid fit), thickness and sharpness as little-endian float32.
    // Fields the data is too short for read as 0; no data gives type 0.
    static TextRenderSettings fromTagData(
        const uint8_t* data, int64_t length, SObject* owner, int32_t settingsId);

    // The type the renderer uses: the movie's override unless it is 999,
    // else the stored type, "not set" reading as advanced from version 8.
    int32_t effectiveAntiAliasType(int32_t antiAliasOverride, int contentVersion) const;
    // The stored grid fit, "not set" reading as the renderer's default
    // (999 there: pixel).
    int32_t effectiveGridFitType(const Saffron* saffron) const;

    int32_t antiAliasType = kAntiAliasNotSet;
    int32_t gridFitType = kGridNotSet;
    float thickness = 0; // -200..200
    float sharpness = 0; // -400..400
    SObject* owner = nullptr;
    int32_t settingsId = 0; // 16-bit identity of the character's settings
    // Set by a field's drawing on the GPU for the length of one draw: the
    // node is drawn with advanced anti-aliasing whatever its type says.
    bool forceAdvanced = false;
};

struct MovieTextSettings {
    static constexpr int32_t kNoOverride = 999;
    int32_t antiAliasOverride = kNoOverride; // 1 advanced, 0 normal
    int32_t maxLevel = 4;
    CSMTable table;
};

// The movie's text settings, made on first use and freed with the movie.
MovieTextSettings& movieTextSettings(ScriptPlayer& movie);

// The identity of the settings a text node's character carries: its id
// when it has CSMTextSettings bytes, else 0.
int32_t characterSettingsId(const SObject* node);
// The node's record (kept in its auxiliary data): kept while it was made
// for the settings the node's character carries now, else made anew from
// them (a character without settings gives the normal type). Null without
// a node.
TextRenderSettings* refreshTextRenderSettings(SObject* node);
// The node's record, made on first request.
TextRenderSettings* getTextRenderSettings(SObject* node);
// Whether node is drawn with advanced anti-aliasing: its record's type as
// its root movie's override and its content version read it is advanced,
// or forceAdvanced, or the record's force-advanced flag; never while its raster samples more than 4
// sub-pixels a pixel.
bool usesAdvancedAntiAliasing(SObject* node, bool forceAdvanced);
