// platform/ios/player/CTFontCache.cpp
#include "platform/ios/player/CTFontCache.h"

#include <algorithm>

// Live entries fill the array from index 0 to m_count - 1, and each lookup scans that range in
// order. A hit or an insertion rotates entries, so an index or Entry pointer holds only until the
// next such call. The glyph-data calls match by font object instead of name and leave the order
// alone.
CTFontCache::Font CTFontCache::findCachedFont(const std::string& name, float size, int32_t style)
{
    for (size_t i = 0; i < m_count; ++i) {
        const Entry& entry = m_entries[i];
        if (entry.name == name && entry.size == size && entry.style == style) {
            // The entries before it move one place back.
            std::rotate(m_entries.begin(), m_entries.begin() + i, m_entries.begin() + i + 1);
            return m_entries[0].font;
        }
    }
    return nullptr;
}

void CTFontCache::addCachedFont(Font font, const std::string& name, float size, int32_t style)
{
    if (m_count == kCapacity)
        m_entries[kCapacity - 1] = Entry {};
    else
        ++m_count;
    // Brings the free last slot to the front: with A and B held, m_count is now 3 and [A, B, free]
    // becomes [free, A, B].
    std::rotate(m_entries.begin(), m_entries.begin() + (m_count - 1), m_entries.begin() + m_count);
    m_entries[0] = Entry { std::move(font), name, size, style, nullptr };
}

CTFontCache::Entry* CTFontCache::entryOf(const Font& font, float size, int32_t style)
{
    for (size_t i = 0; i < m_count; ++i) {
        Entry& entry = m_entries[i];
        if (entry.font == font && entry.size == size && entry.style == style)
            return &entry;
    }
    return nullptr;
}

void* CTFontCache::findCachedGlyphData(const Font& font, float size, int32_t style) const
{
    const Entry* entry = const_cast<CTFontCache*>(this)->entryOf(font, size, style);
    return entry ? entry->glyphData : nullptr;
}

void CTFontCache::setCachedGlyphData(const Font& font, float size, int32_t style, void* glyphData)
{
    // Without a matching entry the pointer is not stored.
    if (Entry* entry = entryOf(font, size, style))
        entry->glyphData = glyphData;
}

void CTFontCache::clear()
{
    // Resetting the entries releases the cache's font references; glyph data is only forgotten,
    // not freed.
    for (Entry& entry : m_entries)
        entry = Entry {};
    m_count = 0;
}
