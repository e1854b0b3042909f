// platform/linux/webview/PageLayout.h
//
// Lays a page out for a width and paints it: text with the font engine
// (the installed sans-serif face, its bold for headings), lines broken at
// spaces (a word wider than the line is broken where it overflows),
// headings larger, links blue and underlined, images at their own size
// (scaled down to the width), text inputs as framed boxes with their
// value. Pixels are premultiplied 0xAARRGGBB words on
// an opaque white page, row 0 at the top; nothing is drawn outside the
// target.
#pragma once

#include "platform/linux/webview/HtmlPage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace webpage {

// A decoded image: premultiplied 0xAARRGGBB words, row 0 at the top.
struct Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

struct Rect {
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool contains(int32_t px, int32_t py) const
    {
        return px >= x && py >= y && px - x < width && py - y < height;
    }
};

struct PlacedGlyph {
    uint32_t glyph = 0;
    double x = 0; // pen position, page pixels
    double baseline = 0;
    int32_t size = 0;
    bool bold = false;
    uint32_t colour = 0;
};

struct PlacedImage {
    Rect box;
    const Image* image = nullptr;
};

struct LinkArea {
    Rect box;
    std::string href;
};

struct Layout {
    std::vector<PlacedGlyph> glyphs;
    std::vector<Rect> underlines; // filled in the link colour
    std::vector<PlacedImage> images;
    std::vector<LinkArea> links;
    std::vector<Rect> inputs; // text input boxes, in page order
    int32_t width = 0;
    int32_t height = 0;
};

class PageFonts {
public:
    PageFonts();
    ~PageFonts();
    PageFonts(const PageFonts&) = delete;
    PageFonts& operator=(const PageFonts&) = delete;

    bool usable() const;
    uint32_t glyphFor(bool bold, uint32_t code);
    double advance(bool bold, uint32_t glyph, int32_t size);
    // Coverage of a glyph drawn with its pen at (x, baseline), blended in
    // colour into the target.
    void draw(const PlacedGlyph& glyph, uint32_t* pixels, int32_t width, int32_t height, int32_t rowWords,
        int32_t originY);

private:
    struct Face;
    std::unique_ptr<Face> m_faces[2];
};

// images: src -> decoded image (absent: the image takes no room).
using ImageLookup = std::function<const Image*(const std::string& src)>;

Layout layoutDocument(const Document& doc, int32_t width, PageFonts& fonts, const ImageLookup& images);
// Paints the layout's rows from scrollY on into the target, white first.
void paintLayout(const Layout& layout, PageFonts& fonts, uint32_t* pixels, int32_t width, int32_t height,
    int32_t rowWords);

} // namespace webpage
