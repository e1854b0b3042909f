// player/movie/ScriptPlayerFonts.cpp: the movie's font tables and the
// lookup of a font by name and style.
#include "player/core/CorePlayer.h"
#include "player/core/VMBinding.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/FontCharacter.h"
#include "player/movie/ScriptPlayer.h"

#include <cstring>
#include <string>

namespace {

// The styles tried for each requested style (bit 0 bold, bit 1 italic):
// the style itself, then regular, then the nearest others.
constexpr uint8_t kStyleOrder[4][4] = {
    { 0, 1, 2, 3 }, // regular
    { 1, 0, 3, 2 }, // bold
    { 2, 0, 3, 1 }, // italic
    { 3, 0, 1, 2 }, // bold italic
};

// The words of the styles in a registered font's full name.
constexpr const char* kStyleWords[4] = { "regular", "bold", "italic", "boldItalic" };

// Registration refuses cycles; the bound only guards the stack against a
// chain of loaded movies nobody would build.
constexpr int kMaxChildDepth = 64;

} // namespace

// The movie's own table, then for content of version 9 and later the
// tables of the movies registered with it, depth first.
CharacterDefinition* ScriptPlayer::findFontInTables(
    const char* name, size_t length, uint32_t style, bool useFont4Table, bool tryOtherStyles, int depth) const
{
    // Content before version 9 asks for exactly the style it names.
    const int tries = tryOtherStyles && m_version >= 9 ? 4 : 1;
    if (m_fontTables) {
        const auto& table = useFont4Table ? m_fontTables->font4 : m_fontTables->classic;
        for (int i = 0; i < tries; ++i) {
            const uint32_t tried = kStyleOrder[style & 3][i] | (style & 0x40);
            const auto found = table.find(MovieFontTables::key(tried, name, length));
            if (found != table.end())
                return found->second;
        }
    }
    if (m_version < 9 || depth >= kMaxChildDepth)
        return nullptr;
    for (const ScriptPlayer* child : m_childMovies)
        if (CharacterDefinition* font
            = child->findFontInTables(name, length, style, useFont4Table, tryOtherStyles, depth + 1))
            return font;
    return nullptr;
}

MovieFontTables& ScriptPlayer::fontTables()
{
    if (!m_fontTables)
        m_fontTables = std::make_shared<MovieFontTables>();
    return *m_fontTables;
}

CharacterDefinition* ScriptPlayer::findFont(
    ScriptPlayer* movie, const char* name, uint32_t style, bool useFont4Table, bool tryOtherStyles)
{
    if (!movie || !name)
        return nullptr;
    if (CharacterDefinition* font
        = movie->findFontInTables(name, std::strlen(name), style, useFont4Table, tryOtherStyles, 0))
        return font;
    // The font classes script registered in the toplevel of the movie's
    // code, as "name style"; a class found gives the font bound to it.
    CorePlayer::VMBinding* binding = movie->player() ? movie->player()->vmBinding() : nullptr;
    if (movie->isTX3() && binding) {
        const int styleTries = tryOtherStyles ? 4 : 1;
        for (int i = 0; i < styleTries; ++i) {
            const std::string fullName = std::string(name) + ' ' + kStyleWords[kStyleOrder[style & 3][i]];
            if (CharacterDefinition* font = binding->findRegisteredFont(movie, fullName, useFont4Table))
                return font;
        }
    }
    return nullptr;
}

CharacterDefinition* ScriptThread::findFont(const char* name, uint32_t style, bool useFont4Table) const
{
    if (CharacterDefinition* font = ScriptPlayer::findFont(movie(), name, style, useFont4Table, true))
        return font;
    return movie() ? ScriptPlayer::findFont(movie()->parentMovie(), name, style, useFont4Table, true)
                   : nullptr;
}
