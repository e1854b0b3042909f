// text/engine/natives/FontDescriptionObject.cpp
#include "text/engine/natives/FontDescriptionObject.h"

#include "player/core/vm/PlayerToplevel.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/EngineFont.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "text/engine/TextLayoutContext.h"
#include "text/engine/natives/FontResolution.h"
#include "text/engine/natives/TextEngineNames.h"

namespace tvmplus {

namespace {

constexpr int32_t kDescriptionLocked = 2185;
constexpr uint16_t kDefineFont4 = 91;

} // namespace

void FontDescriptionObject::checkUnlocked()
{
    if (m_locked)
        toplevel()->throwIllegalOperationError(kDescriptionLocked);
}

int32_t FontDescriptionObject::accepted(const EnumNameRow* rows, const char* property, String* value)
{
    checkUnlocked();
    return playerToplevelOf(this)->enumArgumentValue(rows, property, value);
}

String* FontDescriptionObject::getFontName()
{
    return core()->newStringUTF16(m_fontName.data(), int32_t(m_fontName.size()));
}

void FontDescriptionObject::setFontName(String* value)
{
    checkUnlocked();
    playerToplevelOf(this)->checkNull(value, "fontName");
    const StringUtf16Copy text(value);
    m_fontName.assign(text.units(), size_t(text.length()));
}

String* FontDescriptionObject::getFontWeight()
{
    return enumNameOrNull(this, kFontWeightNames, m_bold ? 1 : 0);
}

void FontDescriptionObject::setFontWeight(String* value)
{
    m_bold = accepted(kFontWeightNames, "fontWeight", value) != 0;
}

String* FontDescriptionObject::getFontPosture()
{
    return enumNameOrNull(this, kFontPostureNames, m_italic ? 1 : 0);
}

void FontDescriptionObject::setFontPosture(String* value)
{
    m_italic = accepted(kFontPostureNames, "fontPosture", value) != 0;
}

String* FontDescriptionObject::getFontLookup()
{
    return enumNameOrNull(this, kFontLookupNames, m_fontLookup);
}

void FontDescriptionObject::setFontLookup(String* value)
{
    m_fontLookup = accepted(kFontLookupNames, "fontLookup", value);
}

String* FontDescriptionObject::getRenderingMode()
{
    return enumNameOrNull(this, kRenderingModeNames, m_renderingMode);
}

void FontDescriptionObject::setRenderingMode(String* value)
{
    m_renderingMode = accepted(kRenderingModeNames, "renderingMode", value);
}

String* FontDescriptionObject::getCffHinting()
{
    return enumNameOrNull(this, kCffHintingNames, m_cffHinting);
}

void FontDescriptionObject::setCffHinting(String* value)
{
    m_cffHinting = accepted(kCffHintingNames, "cffHinting", value);
}

// Unlocking is refused like any other change, so a lock is for good.
void FontDescriptionObject::setLocked(bool value)
{
    checkUnlocked();
    m_locked = value;
}

// --- Statics --------------------------------------------------------------------------

bool FontDescriptionClass::isFontCompatible(String* fontName, String* fontWeight, String* fontPosture)
{
    if (!fontName || fontName->length() == 0)
        return false;
    PlayerToplevel* top = static_cast<PlayerToplevel*>(toplevel());
    top->checkNull(fontWeight, "fontWeight");
    top->checkNull(fontPosture, "fontPosture");
    const bool bold = top->enumArgumentValue(kFontWeightNames, "fontWeight", fontWeight) != 0;
    const bool italic = top->enumArgumentValue(kFontPostureNames, "fontPosture", fontPosture) != 0;
    const StringUtf8Copy name(fontName);
    if (!name.c_str())
        return false;
    const uint32_t style = (bold ? 1u : 0u) | (italic ? 2u : 0u);
    CharacterDefinition* font = ScriptPlayer::findFont(fontMovieOf(top), name.c_str(), style, true, true);
    return font && font->tagCode == kDefineFont4 && openFont(font);
}

bool FontDescriptionClass::isDeviceFontCompatible(String* fontName, String* fontWeight, String* fontPosture)
{
    PlayerToplevel* top = static_cast<PlayerToplevel*>(toplevel());
    top->checkNull(fontName, "fontName");
    top->checkNull(fontWeight, "fontWeight");
    top->checkNull(fontPosture, "fontPosture");
    top->enumArgumentValue(kFontWeightNames, "fontWeight", fontWeight);
    top->enumArgumentValue(kFontPostureNames, "fontPosture", fontPosture);
    const StringUtf16Copy name(fontName);
    // The device-font cache keeps what it opens: nothing to release.
    return TextLayoutContext::get(top)->findDeviceFont(name.units(), uint32_t(name.length()), false, false);
}

} // namespace tvmplus
