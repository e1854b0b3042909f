// platform/ios/text/DeviceUIFonts.cpp
#include "platform/ios/text/DeviceUIFonts.h"

#include "platform/ios/text/UIFont.h"
#include "text/fonts/FamilyNameMap.h"

#include <cstring>

namespace {

// The terminating zero fails the continuation test, so a sequence cut short by the end of the
// string, such as E6 98, is refused without reading past it. An empty string passes.
bool isValidUtf8(const char* text)
{
    for (const auto* s = reinterpret_cast<const unsigned char*>(text); *s;) {
        const uint32_t c = *s++;
        const int more = c < 0x80   ? 0
            : c >= 0xC2 && c < 0xE0 ? 1
            : c >= 0xE0 && c < 0xF0 ? 2
            : c >= 0xF0 && c < 0xF5 ? 3
                                    : -1;
        if (more < 0)
            return false;
        for (int i = 0; i < more; ++i, ++s)
            if ((*s & 0xC0) != 0x80)
                return false;
    }
    return true;
}

} // namespace

uint32_t uiStyleOf(uint32_t formatStyle)
{
    // Bit 1 means bold and bit 2 italic; other bits are ignored.
    return (formatStyle & 1 ? kUIFontBold : 0) | (formatStyle & 2 ? kUIFontItalic : 0);
}

UIFont* createDeviceUIFont(const char* family, uint32_t uiStyle, double size)
{
    if (!family)
        return nullptr;
    // The lookup comes before the UTF-8 check, so a name in another encoding can still give a font
    // if it maps to a valid face name.
    const char* face = fontengine::platformFontLookupFamilyOrSelf(
        family, uiStyle & kUIFontBold ? 1 : 0, uiStyle & kUIFontItalic ? 1 : 0);
    if (!face)
        face = family;
    if (!isValidUtf8(face))
        return nullptr;
    if (UIFont* font = UIFont::fontWithName(face, size))
        return font;
    // A valid name that is not installed ends here, so it does not make the caller go on to its
    // next name. The caller owns the reference returned.
    return UIFont::systemFontOfSize(size);
}

bool CTDeviceFontProbe::fontExists(const char* name) const
{
    if (!name || !*name)
        return false;
    const char* face = fontengine::platformFontLookupFamilyOrSelf(name, 0, 0);
    if (!face)
        face = name;
    if (!isValidUtf8(face))
        return false;
    // No system font stands in here, unlike in createDeviceUIFont, so a family that is not
    // installed answers false. The size serves only for the trial.
    UIFont* font = UIFont::fontWithName(face, 12);
    if (!font)
        return false;
    font->release();
    return true;
}

DeviceFontCache& DeviceFontCache::shared()
{
    static DeviceFontCache cache;
    return cache;
}

DeviceFontCache::~DeviceFontCache()
{
    clear();
}

void DeviceFontCache::clear()
{
    // Only the cache's own references go; a font that a CTEFont has retained lives on.
    for (Entry& entry : m_entries)
        entry.font->release();
    m_entries.clear();
}

UIFont* DeviceFontCache::findCachedFont(const std::string& name, uint32_t style, int32_t size)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->name == name && it->style == style && it->size == size) {
            // Moving the hit to the front keeps the list in order of last use, so eviction takes
            // the font unused for longest. The font is lent, not retained for the caller.
            m_entries.splice(m_entries.begin(), m_entries, it);
            return m_entries.front().font;
        }
    }
    return nullptr;
}

void DeviceFontCache::addCachedFont(const std::string& name, uint32_t style, int32_t size, UIFont* font)
{
    if (!font)
        return;
    font->retain();
    // Duplicates are not looked for: findOrCreateDeviceUIFont adds a font only after a failed
    // search. The new entry starts without glyph data.
    m_entries.push_front({ name, style, size, font, nullptr });
    while (m_entries.size() > kCapacity) {
        m_entries.back().font->release();
        m_entries.pop_back();
    }
}

fontengine::FontInstance* DeviceFontCache::findCachedGlyphData(
    const UIFont* font, uint32_t style, int32_t size)
{
    // Fonts are matched by pointer, not by name, and a hit here does not change the eviction
    // order.
    for (const Entry& entry : m_entries)
        if (entry.font == font && entry.style == style && entry.size == size && entry.glyphData)
            return entry.glyphData;
    return nullptr;
}

void DeviceFontCache::setCachedGlyphData(
    const UIFont* font, uint32_t style, int32_t size, fontengine::FontInstance* data)
{
    // Data for a font that has no entry is not kept, so the font must be in the cache first. The
    // pointer is only stored; eviction does not free it.
    for (Entry& entry : m_entries)
        if (entry.font == font && entry.style == style && entry.size == size)
            entry.glyphData = data;
}

bool findOrCreateDeviceUIFont(
    DeviceFontCache* cache, const char* family, uint32_t uiStyle, int32_t size, UIFont** font)
{
    *font = nullptr;
    if (cache && family) {
        if (UIFont* hit = cache->findCachedFont(family, uiStyle, size)) {
            *font = hit;
            return true;
        }
    }
    UIFont* made = createDeviceUIFont(family, uiStyle, double(size));
    if (!made)
        return false;
    if (cache) {
        // The cache retains the font before the creating reference is released, so the count does
        // not reach zero in between. With a cache the caller gets a borrowed font; without one it
        // owns the reference.
        cache->addCachedFont(family, uiStyle, size, made);
        made->release(); // the cache's reference keeps it
    }
    *font = made;
    return true;
}
