// platform/ios/text/UIFont.h
//
// UIFont: the host's stand-in for the device's font objects, over the
// installed fonts (fontconfig, through the system font service). A font
// is a face name at a point size with the face's line metrics, and the
// font engine's instance of that face, which measures and draws.
//
// fontWithName:size: answers only for a font that is installed under that
// PostScript or full name (or the alias the platform's names have): a
// font fontconfig would merely substitute counts as none. The system font
// is DejaVu Sans. The families are the installed ones, the application
// bundle's fonts ("UIAppFonts", registered at start-up) among them.
//
// Counted by hand as on the device: made fonts come retained; release
// drops a reference and frees the last.
#pragma once

#include <string>
#include <vector>

namespace fontengine {
struct FontInstance;
}

class UIFont {
public:
    // A retained font, or null.
    static UIFont* fontWithName(const char* name, double size);
    static UIFont* systemFontOfSize(double size);
    // Every installed family once, in byte order (hidden '.' names too;
    // callers skip them).
    static std::vector<std::string> familyNames();
    // Adds the bundle's fonts to the installed ones; answers how many.
    static int registerApplicationFonts(
        const std::string& bundleDirectory, const std::vector<std::string>& files);

    void retain() { ++m_references; }
    void release();

    double pointSize() const { return m_pointSize; }
    // Above the baseline (positive) and below it (negative), in points.
    double ascender() const { return m_ascender; }
    double descender() const { return m_descender; }
    const std::string& fontName() const { return m_fontName; }
    // The family the font was asked for by: the face table's family of its
    // name, or the name itself.
    const std::string& familyName() const { return m_familyName; }
    std::string description() const;
    fontengine::FontInstance* engineFont() const { return m_engineFont; }

private:
    UIFont(const std::string& name, double size, fontengine::FontInstance* font);
    ~UIFont() = default;

    int m_references = 1;
    std::string m_fontName;
    std::string m_familyName;
    double m_pointSize;
    double m_ascender = 0;
    double m_descender = 0;
    fontengine::FontInstance* m_engineFont;
};

// The font files the application descriptor's "UIAppFonts" names (the
// Info.plist additions of its "iPhone" element), in order.
class CTAppDescriptor;
std::vector<std::string> applicationFontFiles(const CTAppDescriptor* descriptor);
// Registers the active descriptor's application fonts from the bundle
// directory, once per process (later calls do nothing).
void registerBundleFonts();
// The installed families, the bundle's among them, without hidden ones
// (names beginning with "."), for Font.enumerateFonts.
std::vector<std::string> enumerateDeviceFontFamilies();
