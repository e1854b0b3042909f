// text/classic/CSMTable.cpp
#include "text/classic/CSMTable.h"

#include <algorithm>

CSMRecord CSMRecord::interpolate(
    const CSMRecord* lo, const CSMRecord* hi, float pixels, float thickness, float sharpness)
{
    CSMRecord result = lo ? *lo : *hi;
    float inside = result.insideCutoff;
    float outside = result.outsideCutoff;
    // Records of equal size would divide by zero; the bracket never makes
    // such a pair (hi lies strictly above lo), but a table from script may
    // hold anything, so equal sizes take lo alone.
    if (lo && hi && hi->fontSize != lo->fontSize) {
        const float t = (pixels - lo->fontSize) / (hi->fontSize - lo->fontSize);
        inside = lo->insideCutoff + (hi->insideCutoff - lo->insideCutoff) * t;
        outside = lo->outsideCutoff + (hi->outsideCutoff - lo->outsideCutoff) * t;
    }
    // Positive sharpness narrows the ramp; positive thickness lowers both
    // cutoffs, which thickens the glyph.
    const float s = std::clamp(sharpness / 10000.0f, -0.04f, 0.04f);
    const float k = std::clamp(thickness / 10000.0f, -0.02f, 0.02f);
    result.adjustedInside = inside + (-0.5f * s - k) * pixels;
    result.adjustedOutside = outside + (0.5f * s - k) * pixels;
    return result;
}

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
    if (withContext && overrideSet) {
        const CSMFontEntry* own = builtin.find(entry->fontName, entry->fontStyle);
        return own ? own->bracket(colorType, size) : CSMFontEntry::Bracket {};
    }
    CSMFontEntry::Bracket found = entry->bracket(colorType, size);
    if (found.empty() && withContext) {
        const CSMFontEntry* own = builtin.find(entry->fontName, entry->fontStyle);
        if (own && own != entry)
            found = own->bracket(colorType, size);
    }
    return found;
}

int32_t colorTypeOf(uint8_t red, uint8_t green, uint8_t blue)
{
    const int32_t l = 30 * red + 59 * green + 11 * blue;
    return l > 20000 ? CSMRecord::kLight : CSMRecord::kDark;
}
