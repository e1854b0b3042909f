// text/engine/natives/FontResolution.cpp
#include "text/engine/natives/FontResolution.h"

#include "platform/ios/text/DeviceFontNames.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/movie/EngineFont.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/vm/core/StringCopies.h"
#include "text/engine/TextLayoutContext.h"
#include "text/engine/natives/FontDescriptionObject.h"

#include <string>

namespace tvmplus {

namespace {

fontengine::FontInstance* findPiece(
    PlayerToplevel* toplevel, const FontDescriptionObject* description, const std::string& name)
{
    if (description->embeddedCFF()) {
        const uint32_t style = (description->bold() ? 1u : 0u) | (description->italic() ? 2u : 0u);
        CharacterDefinition* font
            = ScriptPlayer::findFont(fontMovieOf(toplevel), name.c_str(), style, true, true);
        return font ? openFont(font) : nullptr;
    }
    return TextLayoutContext::get(toplevel)->findDeviceFont(
        mapGenericDeviceFontForEngine(name.c_str()), description->bold(), description->italic());
}

} // namespace

ScriptPlayer* fontMovieOf(PlayerToplevel* toplevel)
{
    PlayerTvmCore* core = toplevel->playerCore();
    ScriptPlayer* root = core->player() ? core->player()->rootMovie() : nullptr;
    return root ? root : core->movieOf(toplevel);
}

fontengine::FontInstance* resolveFontDescription(PlayerToplevel* toplevel, FontDescriptionObject* description)
{
    const StringUtf8Copy list(description->getFontName());
    const std::string names = list.c_str() ? list.c_str() : "";
    for (size_t start = 0; start <= names.size();) {
        size_t end = names.find(',', start);
        if (end == std::string::npos)
            end = names.size();
        size_t first = names.find_first_not_of(' ', start);
        if (first != std::string::npos && first < end) {
            const size_t last = names.find_last_not_of(' ', end - 1);
            if (fontengine::FontInstance* font
                = findPiece(toplevel, description, names.substr(first, last - first + 1)))
                return font;
        }
        start = end + 1;
    }
    return TextLayoutContext::get(toplevel)->defaultFont(toplevel);
}

} // namespace tvmplus
