// text/classic/SaffronSettings.cpp: the renderer's side of the stroke-
// modulation settings: which entry a font uses, the cutoffs of one glyph,
// and the movie-wide level setting.
#include "text/classic/Saffron.h"

#include "player/core/CorePlayer.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "text/classic/GlyphFont.h"
#include "text/classic/TextRenderSettings.h"

namespace {

// The fallback family of a definition: the first form (and kind 91) carry
// 1, the second and third forms 0.
const char* fallbackFamilyName(int32_t kind)
{
    const int32_t family = kind == 10 || kind == GlyphFont::kKind91 ? 1 : 0;
    switch (family) {
    case 0:
        return "Courier New";
    case 1:
        return "Arial";
    case 2:
        return "Arial Black";
    default:
        return "default";
    }
}

// The definition's name: skip flags and language, a length byte, the
// bytes. False when fewer bytes remain than the length promises.
bool readDefinitionName(const GlyphFont& font, std::string* name)
{
    name->clear();
    if (!font.header)
        return true;
    if (font.headerLength < 3)
        return false;
    const int64_t n = font.header[2];
    if (font.headerLength - 3 < n)
        return false;
    name->assign(reinterpret_cast<const char*>(font.header + 3), size_t(n));
    return true;
}

} // namespace

const CSMFontEntry* Saffron::resolveSettingsEntry(
    const CSMTable* movieTable, GlyphFont* font, CorePlayer* player)
{
    if (!font)
        return nullptr;
    if (font->settingsEntry)
        return font->settingsEntry;
    // 1. Kind 91 (and the text engine's fonts).
    if (font->kind == GlyphFont::kKind91)
        return font->settingsEntry = m_builtinTable.find("Arial", CSMFontEntry::kNormal);
    // 2. The definition's name and style.
    std::string name;
    if (!readDefinitionName(*font, &name)) {
        if (player)
            player->abortExecution();
        return nullptr;
    }
    const bool bold = font->flags & GlyphFont::kBold;
    const bool italic = font->flags & GlyphFont::kItalic;
    const int32_t style = bold && italic ? CSMFontEntry::kBoldItalic
        : bold                           ? CSMFontEntry::kBold
        : italic                         ? CSMFontEntry::kItalic
                                         : CSMFontEntry::kNormal;
    const CSMFontEntry* entry = movieTable ? movieTable->find(name, style) : nullptr;
    if (!entry)
        entry = m_builtinTable.find(name, style);
    if (!entry && movieTable)
        entry = movieTable->find(name, CSMFontEntry::kNormal);
    if (!entry)
        entry = m_builtinTable.find(name, CSMFontEntry::kNormal);
    // 3. The fallback family.
    if (!entry)
        entry = m_builtinTable.find(fallbackFamilyName(font->kind), CSMFontEntry::kNormal);
    return font->settingsEntry = entry;
}

CSMRecord Saffron::glyphSettings(
    const CSMFontEntry* entry, uint32_t colour, float pixelSize, const GlyphSettingsContext& context) const
{
    // 1. The colour class.
    const int32_t colorType = colorTypeOf(uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour));
    // 3. Records of that class, else of the other, else the default.
    CSMFontEntry::Bracket found = lookupSettings(
        entry, m_builtinTable, context.withContext, context.overrideSet, colorType, pixelSize);
    if (found.empty())
        found = lookupSettings(
            entry, m_builtinTable, context.withContext, context.overrideSet, 1 - colorType, pixelSize);
    const CSMRecord fallback = CSMRecord::defaultRecord();
    if (found.empty())
        found.lo = &fallback;
    // 4. Interpolated, with the text object's thickness and sharpness.
    if (!context.interpolate)
        return found.lo ? *found.lo : *found.hi;
    return CSMRecord::interpolate(found.lo, found.hi, pixelSize, context.thickness, context.sharpness);
}

int32_t Saffron::getMaxLevel(ScriptPlayer* movie)
{
    return movie ? movieTextSettings(*movie).maxLevel : 4;
}

void Saffron::setMaxLevel(ScriptPlayer* movie, int32_t value)
{
    if (!movie)
        return;
    MovieTextSettings& settings = movieTextSettings(*movie);
    if (value == settings.maxLevel || (value != 3 && value != 4 && value != 7))
        return;
    settings.maxLevel = value;
    if (SObject* root = movie->rootObject())
        root->invalidate();
}
