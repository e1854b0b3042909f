// platform/ios/player/CTFontCache.h
//
// CTFontCache: the player's four most recently used device fonts, most
// recent first, for the device-font code. A font is found by its name
// (compared literally: another letter case misses), size and style; a hit
// moves it to the front, a new one goes in front and the fifth distinct
// font pushes the least recently used out. Each entry keeps a pointer the
// device-font code stores with it (its glyph data), which the cache does
// not own. Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>

class CTFontCache {
public:
    static constexpr size_t kCapacity = 4;
    // The system's font object, shared with whoever holds it.
    using Font = std::shared_ptr<void>;

    // The entry's font, moved to the front; null when there is none.
    Font findCachedFont(const std::string& name, float size, int32_t style);
    void addCachedFont(Font font, const std::string& name, float size, int32_t style);
    // The glyph data of the entry holding this very font at size and style.
    void* findCachedGlyphData(const Font& font, float size, int32_t style) const;
    void setCachedGlyphData(const Font& font, float size, int32_t style, void* glyphData);

    size_t count() const { return m_count; }
    const std::string& nameAt(size_t index) const { return m_entries[index].name; }
    void clear();

private:
    struct Entry {
        Font font;
        std::string name;
        float size = 0;
        int32_t style = 0;
        void* glyphData = nullptr;
    };
    Entry* entryOf(const Font& font, float size, int32_t style);

    std::array<Entry, kCapacity> m_entries;
    size_t m_count = 0;
};
