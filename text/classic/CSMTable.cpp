// text/classic/CSMTable.cpp
#include "text/classic/CSMTable.h"

#include <algorithm>

// Finds the stroke-modulation records on either side of a size for one colour type, in a font's
// own entry or in the built-in table. A record of exactly the wanted size counts as the lower
// neighbour. Among equal sizes the last record wins as lower and the first as upper. The results
// point into the entry's records, so they hold only until those change.
CSMFontEntry::Bracket CSMFontEntry::bracket(int32_t colorType, float size) const
{
    Bracket found;
    for (const CSMRecord& r : records) {
        if (r.colorType != colorType)
            continue;
        if (r.fontSize <= size) {
            if (!found.lo || r.fontSize >= found.lo->fontSize)
                found.lo = &r;
        } else if (!found.hi || r.fontSize < found.hi->fontSize) {
            found.hi = &r;
        }
    }
    return found;
}

const CSMFontEntry* CSMTable::find(const std::string& name, int32_t style) const
{
    const CSMFontEntry* boldItalic = nullptr;
    for (const auto& entry : m_entries) {
        if (entry->fontName != name)
            continue;
        if (entry->fontStyle == style)
            return entry.get();
        // Only a fallback: the loop goes on, since an exact style may still follow. Normal style
        // never gets it.
        if (style != CSMFontEntry::kNormal && entry->fontStyle == CSMFontEntry::kBoldItalic)
            boldItalic = entry.get();
    }
    return boldItalic;
}

CSMFontEntry* CSMTable::find(const std::string& name, int32_t style)
{
    return const_cast<CSMFontEntry*>(static_cast<const CSMTable*>(this)->find(name, style));
}

CSMFontEntry* CSMTable::clearOrAppend(const std::string& name, int32_t style)
{
    if (CSMFontEntry* entry = find(name, style)) {
        entry->records.clear();
        return entry;
    }
    m_entries.push_back(std::make_unique<CSMFontEntry>(name, style));
    return m_entries.back().get();
}

CSMFontEntry::Bracket lookupSettings(const CSMFontEntry* entry, const CSMTable& builtin, bool withContext,
    bool overrideSet, int32_t colorType, float size)
{
    if (!entry)
        return {};
    // An override skips the entry's own records, even if the built-in table has no match.
    if (withContext && overrideSet) {
        const CSMFontEntry* own = builtin.find(entry->fontName, entry->fontStyle);
        return own ? own->bracket(colorType, size) : CSMFontEntry::Bracket {};
    }
    CSMFontEntry::Bracket found = entry->bracket(colorType, size);
    if (found.empty() && withContext) {
        const CSMFontEntry* own = builtin.find(entry->fontName, entry->fontStyle);
        // If entry is itself the built-in one, a second search would again find nothing.
        if (own && own != entry)
            found = own->bracket(colorType, size);
    }
    return found;
}

int32_t colorTypeOf(uint8_t red, uint8_t green, uint8_t blue)
{
    // The weights add up to 100, so l runs from 0 to 25500: grey 200 gives exactly 20000 and is
    // dark, grey 201 is light.
    const int32_t l = 30 * red + 59 * green + 11 * blue;
    return l > 20000 ? CSMRecord::kLight : CSMRecord::kDark;
}
