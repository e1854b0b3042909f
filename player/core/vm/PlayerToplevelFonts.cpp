// player/core/vm/PlayerToplevelFonts.cpp: the fonts script registered,
// by full name. The tables hold a few fonts each, so a scan finds a key.
#include "player/core/vm/PlayerToplevel.h"

#include "runtime/vm/core/ScriptObject.h"

#include <algorithm>

namespace tvmplus {

// Keeps two font tables, one for compact outlines and one for the others, each an atom list paired
// with a name list where the same index means the same font. Registering a name again removes its
// old pair and appends a new one, so the fonts after it move down by one index. A lookup by name
// finds the index in the names and reads the font through registeredFontAt.
void PlayerToplevel::registerFont(bool compactOutline, const std::string& fullName, ScriptObject* font)
{
    AtomList& fonts = m_fonts[compactOutline ? 1 : 0];
    std::vector<std::string>& names = m_fontNames[compactOutline ? 1 : 0];
    const auto found = std::find(names.begin(), names.end(), fullName);
    if (found != names.end()) {
        fonts.removeAt(uint32_t(found - names.begin()));
        names.erase(found);
    }
    fonts.add(font->toAtom());
    names.push_back(fullName);
}

ScriptObject* PlayerToplevel::registeredFont(bool compactOutline, const std::string& fullName) const
{
    const std::vector<std::string>& names = m_fontNames[compactOutline ? 1 : 0];
    const auto found = std::find(names.begin(), names.end(), fullName);
    return found == names.end() ? nullptr : registeredFontAt(compactOutline, uint32_t(found - names.begin()));
}

uint32_t PlayerToplevel::registeredFontCount(bool compactOutline) const
{
    return m_fonts[compactOutline ? 1 : 0].length();
}

// An index holds only until the next registerFont, which may shift the entries.
ScriptObject* PlayerToplevel::registeredFontAt(bool compactOutline, uint32_t index) const
{
    return atomPointer<ScriptObject>(m_fonts[compactOutline ? 1 : 0].get(index));
}

} // namespace tvmplus
