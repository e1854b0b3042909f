// platform/ios/text/NativeViewDrawing.cpp
#include "platform/ios/text/NativeViewDrawing.h"

#include "platform/ios/text/CGContext.h"
#include "platform/ios/text/UIFont.h"
#include "text/engine/input/NativeTextView.h"
#include "text/fonts/FontInstance.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace fontengine;

namespace {

// The alignments of the view's textAlignment.
constexpr int32_t kAlignCenter = 1;
constexpr int32_t kAlignRight = 2;

// Splits a colour with alpha in its top byte into four components from 0 to 1: 0x80FF0000 gives
// red 1, green 0, blue 0 and alpha 128/255, about 0.5.
void setFill(CGContext& cg, uint32_t argb)
{
    cg.setRGBFillColor(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
        (argb >> 24) / 255.0);
}

// The lines of the text (one for a text field), a secure view's as bullets.
std::vector<std::u16string> linesOf(const NativeTextView& view)
{
    std::u16string text = view.text();
    // One bullet replaces each UTF-16 unit, line breaks included, so a secure view yields a single
    // line even when it is multi-line.
    if (view.secureTextEntry)
        text.assign(text.size(), u'\u2022');
    // Starting with one empty line keeps lines.back() valid and gives empty text a line of its
    // own. A single-line view drops its breaks, so "a", newline, "b" becomes "ab".
    std::vector<std::u16string> lines(1);
    for (char16_t c : text) {
        if (view.multiline() && (c == u'\n' || c == u'\r'))
            lines.emplace_back();
        else if (c != u'\n' && c != u'\r')
            lines.back().push_back(c);
    }
    return lines;
}

// The view's font, retained; the system font of its size when it names
// none that is installed.
UIFont* fontOf(const NativeTextView& view)
{
    // Both paths give a font the caller must release. The result is still null when the system
    // font cannot be had either.
    UIFont* font
        = view.fontName.empty() ? nullptr : UIFont::fontWithName(view.fontName.c_str(), view.fontSize);
    return font ? font : UIFont::systemFontOfSize(view.fontSize);
}

} // namespace

bool renderNativeTextView(const NativeTextView& view, const NativeViewCanvas& canvas)
{
    if (!canvas.pixels || canvas.width <= 0 || canvas.height <= 0)
        return false;
    CGContext cg(canvas.pixels, canvas.width, canvas.height, canvas.rowBytes);
    // View points, y down from the top left.
    cg.translateCTM(0, canvas.height);
    // Flips y about the canvas height: with a height of 200 and a scaleY of 2, view y 10 lands at
    // 180, which is 20 pixels below the top.
    cg.concatCTM({ canvas.scaleX, 0, 0, -canvas.scaleY, 0, 0 });
    const double width = view.frame.width, height = view.frame.height;
    if (view.backgroundColor >> 24) {
        setFill(cg, view.backgroundColor);
        cg.fillRect(0, 0, width, height);
    }
    if (view.borderWidth > 0) {
        const double b = view.borderWidth;
        setFill(cg, view.borderColor);
        cg.fillRect(0, 0, width, b);
        cg.fillRect(0, height - b, width, b);
        cg.fillRect(0, 0, b, height);
        cg.fillRect(width - b, 0, b, height);
    }
    UIFont* font = fontOf(view);
    // The background and border are already drawn, so the view counts as rendered even without its
    // text.
    if (!font)
        return true;
    FontInstance* engine = font->engineFont();
    FontStatus status = 0;
    const int32_t em = fontGetUnitsPerEm(&status, engine);
    const double perUnit = em > 0 ? view.fontSize / em : 0;
    // descender() is negative, so subtracting it adds the depth: 15 and -4 give 19.
    const double lineHeight = font->ascender() - font->descender();
    const std::vector<std::u16string> lines = linesOf(view);
    // A multi-line view's text moves as it scrolls.
    const NativePoint scrolled = view.scrolledBy();
    // A single line is centred: height 30, ascender 15 and line height 19 put the baseline at 5.5
    // + 15 = 20.5. Multi-line text starts with its ascender at the top edge, less the scroll.
    double baseline
        = view.multiline() ? font->ascender() - scrolled.y : (height - lineHeight) / 2 + font->ascender();
    cg.setFont(engine);
    cg.setFontSize(view.fontSize);
    setFill(cg, view.textColor);
    // Glyphs upright in the flipped space.
    cg.setTextMatrix({ 1, 0, 0, -1, 0, 0 });
    for (const std::u16string& line : lines) {
        std::vector<uint16_t> glyphs;
        std::vector<CGSize> advances;
        double lineWidth = 0;
        for (char16_t c : line) {
            const uint32_t glyph = fontGlyphForChar(&status, engine, c);
            glyphs.push_back(uint16_t(glyph));
            advances.push_back({ perUnit * fontGetAdvanceWidth(&status, engine, glyph), 0 });
            lineWidth += advances.back().width;
        }
        const double x = (view.textAlignment == kAlignRight           ? width - lineWidth
                                 : view.textAlignment == kAlignCenter ? (width - lineWidth) / 2
                                                                      : 0)
            - scrolled.x;
        cg.setTextPosition(x, baseline);
        cg.showGlyphsWithAdvances(glyphs.data(), advances.data(), int32_t(glyphs.size()));
        baseline += lineHeight;
    }
    font->release();
    return true;
}

double nativeTextViewLineHeight(const NativeTextView& view)
{
    UIFont* font = fontOf(view);
    if (!font)
        return view.fontSize * 1.2;
    const double height = font->ascender() - font->descender();
    font->release();
    return height;
}
