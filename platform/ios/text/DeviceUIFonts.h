// platform/ios/text/DeviceUIFonts.h
//
// Device fonts chosen by family, style and size: createDeviceUIFont (the
// face table's PostScript face of the family, else the family itself, and
// the system font for any valid UTF-8 name that is not installed), and a
// most-recently-used cache of the fonts made (DeviceFontCache), which also
// keeps the font engine's instance found for each font.
//
// UIFont style values: bit 0 italic, bit 1 bold (a character format keeps
// them the other way round; uiStyleOf swaps them).
#pragma once

#include <cstdint>
#include <list>
#include <string>

class UIFont;

namespace fontengine {
struct FontInstance;
}

constexpr uint32_t kUIFontItalic = 0x1;
constexpr uint32_t kUIFontBold = 0x2;

// From a format's style bits (bit 0 bold, bit 1 italic).
uint32_t uiStyleOf(uint32_t formatStyle);

// A retained font, or null for a name that is not valid UTF-8.
UIFont* createDeviceUIFont(const char* family, uint32_t uiStyle, double size);

class DeviceFontCache {
public:
    static constexpr size_t kCapacity = 32;
    // The process's cache (the fonts of every field and renderer).
    static DeviceFontCache& shared();

    ~DeviceFontCache();
    // Not retained for the caller; null when absent.
    UIFont* findCachedFont(const std::string& name, uint32_t style, int32_t size);
    // The cache retains font; the least recently used entry beyond the
    // capacity goes.
    void addCachedFont(const std::string& name, uint32_t style, int32_t size, UIFont* font);
    // The engine font found for a cached UIFont of that style and size.
    fontengine::FontInstance* findCachedGlyphData(const UIFont* font, uint32_t style, int32_t size);
    void setCachedGlyphData(const UIFont* font, uint32_t style, int32_t size, fontengine::FontInstance* data);
    void clear();

private:
    struct Entry {
        std::string name;
        uint32_t style;
        int32_t size;
        UIFont* font;
        fontengine::FontInstance* glyphData;
    };
    std::list<Entry> m_entries; // most recent first
};

// A cached font of that name, style and size, or one made and (with a
// cache) cached; false when none was obtained. *font is not retained.
bool findOrCreateDeviceUIFont(
    DeviceFontCache* cache, const char* family, uint32_t uiStyle, int32_t size, UIFont** font);

// Whether a font of that name is installed on the device: its face (the
// face table's plain face of the family, else the name itself) found among
// the installed fonts. Unlike the font choice, a name that is not installed
// answers false: the system font that stands in for it is no answer here.
class CTDeviceFontProbe {
public:
    bool fontExists(const char* name) const;
};
