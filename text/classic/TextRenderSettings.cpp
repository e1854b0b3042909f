// text/classic/TextRenderSettings.cpp
#include "text/classic/TextRenderSettings.h"

#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "text/classic/Saffron.h"

#include <cstring>

namespace {

float readFloatLE(const uint8_t* p)
{
    const uint32_t bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

} // namespace

TextRenderSettings TextRenderSettings::fromTagData(
    const uint8_t* data, int64_t length, SObject* owner, int32_t settingsId)
{
    TextRenderSettings s;
    s.owner = owner;
    s.settingsId = settingsId;
    if (!data || length <= 0) {
        s.antiAliasType = kNormal;
        return s;
    }
    s.antiAliasType = data[0] >> 6;
    s.gridFitType = (data[0] >> 3) & 7;
    s.thickness = length >= 5 ? readFloatLE(data + 1) : 0;
    s.sharpness = length >= 9 ? readFloatLE(data + 5) : 0;
    return s;
}

int32_t TextRenderSettings::effectiveAntiAliasType(int32_t antiAliasOverride, int contentVersion) const
{
    if (antiAliasOverride != MovieTextSettings::kNoOverride)
        return antiAliasOverride;
    if (antiAliasType == kAntiAliasNotSet)
        return contentVersion >= 8 ? kAdvanced : kNormal;
    return antiAliasType;
}

int32_t TextRenderSettings::effectiveGridFitType(const Saffron* saffron) const
{
    if (gridFitType != kGridNotSet)
        return gridFitType;
    const int32_t fallback = saffron ? saffron->defaultGridFit : 999;
    return fallback == 999 ? kGridPixel : fallback;
}

MovieTextSettings& movieTextSettings(ScriptPlayer& movie)
{
    std::shared_ptr<void>& slot = movie.textRenderState();
    if (!slot)
        slot = std::make_shared<MovieTextSettings>();
    return *static_cast<MovieTextSettings*>(slot.get());
}

int32_t characterSettingsId(const SObject* node)
{
    const CharacterDefinition* character = node ? node->character() : nullptr;
    return character && character->textSettings ? int32_t(character->id) : 0;
}

TextRenderSettings* refreshTextRenderSettings(SObject* node)
{
    if (!node)
        return nullptr;
    if (!SObjectAuxiliaryData::deleteTextRenderSettings)
        SObjectAuxiliaryData::deleteTextRenderSettings
            = [](TextRenderSettings* settings) { delete settings; };
    const int32_t id = characterSettingsId(node);
    TextRenderSettings* kept = node->textRenderSettings();
    if (kept && kept->settingsId == id)
        return kept;
    const CharacterDefinition* character = node->character();
    auto* made = new TextRenderSettings(
        TextRenderSettings::fromTagData(character ? character->textSettings : nullptr,
            character ? character->textSettingsLength : 0, node, id));
    node->setTextRenderSettings(made);
    return made;
}

TextRenderSettings* getTextRenderSettings(SObject* node)
{
    if (!node)
        return nullptr;
    if (TextRenderSettings* kept = node->textRenderSettings())
        return kept;
    return refreshTextRenderSettings(node);
}

bool usesAdvancedAntiAliasing(SObject* node, bool forceAdvanced)
{
    const TextRenderSettings* settings = refreshTextRenderSettings(node);
    if (!settings)
        return false;
    if (DisplayList* list = node->displayList())
        if (list->rootTarget() && list->rootTarget()->rasterScale() > 4)
            return false;
    // The movie-wide override of the node's root movie applies first.
    ScriptPlayer* movie = node->thread() ? node->thread()->movie() : nullptr;
    if (!movie && node->character())
        movie = node->character()->movie;
    while (movie && movie->parentMovie())
        movie = movie->parentMovie();
    const int32_t override
        = movie ? movieTextSettings(*movie).antiAliasOverride : MovieTextSettings::kNoOverride;
    return settings->effectiveAntiAliasType(override, node->getContentVersion())
        == TextRenderSettings::kAdvanced
        || forceAdvanced || settings->forceAdvanced;
}
