// text/classic/natives/TextFieldFonts.cpp: TextField's question whether a
// movie's embedded font suits classic fields.
#include "text/classic/natives/TextFieldObject.h"

#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/EngineFont.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"

namespace tvmplus {

namespace {

constexpr uint16_t kDefineFont4 = 91;

// Bold in bit 0, italic in bit 1.
uint32_t styleOf(String* fontStyle)
{
    if (!fontStyle)
        return 0;
    if (fontStyle->equalsLatin1("bold"))
        return 1;
    if (fontStyle->equalsLatin1("italic"))
        return 2;
    if (fontStyle->equalsLatin1("boldItalic"))
        return 3;
    return 0;
}

} // namespace

bool TextFieldClass::isFontCompatible(String* fontName, String* fontStyle)
{
    if (!fontName || fontName->length() == 0)
        return false;
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    PlayerTvmCore* core = top->playerCore();
    ScriptPlayer* movie = core->movieOf(top);
    if (!movie && core->player())
        movie = core->player()->rootMovie();
    const StringUtf8Copy name(fontName);
    const uint32_t style = styleOf(fontStyle);
    // A compact-outline font the engine can open is drawn by the text-block
    // engine, not by classic fields.
    if (CharacterDefinition* font = ScriptPlayer::findFont(movie, name.c_str(), style, true, true))
        return font->tagCode != kDefineFont4 || !openFont(font);
    return ScriptPlayer::findFont(movie, name.c_str(), style, false, true) != nullptr;
}

} // namespace tvmplus
