// platform/linux/webview/PageLayout.cpp: line layout and painting of a page.
#include "platform/linux/webview/PageLayout.h"

#include "text/fonts/FontEngine.h"
#include "text/fonts/FontFile.h"
#include "text/fonts/FontInstance.h"
#include "text/fonts/GlyphScaler.h"
#include "text/fonts/PlatformFont.h"

#include <algorithm>
#include <cmath>

namespace webpage {

using namespace fontengine;

namespace {

// Turns a parsed page into positioned glyphs, images, link boxes, underlines and input boxes, then
// paints that layout into a 32-bit pixel buffer. The layout step walks the blocks from top to
// bottom with one running y, hands text blocks to a line builder that appends to the same layout,
// and places inputs and images itself. Glyph widths come from the same font faces that later draw
// the glyphs, so measuring and painting must share one font set. Painting reads the layout without
// changing it, and needs the placed images to be still alive.
constexpr int32_t kMargin = 8;
// Colours carry alpha in the top byte. These are all opaque, which lets the input borders and
// underlines be stored straight into the buffer without blending.
constexpr uint32_t kTextColour = 0xFF000000;
constexpr uint32_t kLinkColour = 0xFF0000EE;
constexpr uint32_t kPageColour = 0xFFFFFFFF;
constexpr uint32_t kInputBorderColour = 0xFF767676;
constexpr int32_t kInputWidth = 240;
constexpr int32_t kInputHeight = 28;
// Kept free at both the left and right inner edges of an input, so a box 240 wide has 232 pixels
// for text.
constexpr int32_t kInputPadding = 4;
constexpr int32_t kInputTextSize = 16;

// Text size in pixels. Heading levels 1 to 6 index the table at level - 1; a level outside that
// range falls back to the body size of 16 instead of reading past the table.
int32_t sizeForBlock(const Block& block)
{
    static const int32_t kHeadingSizes[] = { 32, 24, 19, 16, 13, 11 };
    if (block.kind == Block::Heading && block.level >= 1 && block.level <= 6)
        return kHeadingSizes[block.level - 1];
    return 16;
}

// The code points of UTF-8 text; a malformed byte is one U+FFFD.
std::vector<uint32_t> codePoints(const std::string& text)
{
    std::vector<uint32_t> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const uint8_t c = uint8_t(text[i]);
        // The lead byte's high bits give the number of continuation bytes: 110 means 1, 1110 means
        // 2, 11110 means 3. A stray continuation byte gets -1.
        int32_t extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // Catches bad lead bytes and sequences cut off by the end of the text before the inner
        // loop can read past it. The two bytes E2 82 alone need index 2 of a text of size 2, so E2
        // gives U+FFFD and 82, looked at next, gives another.
        if (extra < 0 || i + size_t(extra) >= text.size() + (extra == 0 ? 1 : 0)) {
            out.push_back(extra == 0 ? c : 0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload: 5 bits for one continuation byte, 4 for two, 3
        // for three.
        uint32_t code = extra == 0 ? c : c & (0x3F >> extra);
        bool good = true;
        for (int32_t k = 1; k <= extra; ++k) {
            const uint8_t next = uint8_t(text[i + size_t(k)]);
            good = good && (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3F);
        }
        out.push_back(good ? code : 0xFFFD);
        // After a bad continuation byte only the lead is skipped, so a valid character that
        // follows it is still decoded.
        i += good ? size_t(extra) + 1 : 1;
    }
    return out;
}

// Source over for a premultiplied colour, with coverage from 0 to 255 scaling all four channels.
// Black at coverage 128 over white gives alpha 128 and keep 127, so each colour channel becomes
// 127 and alpha 128 + 127 = 255: the result is 0xFF7F7F7F. Adding 127 before dividing by 255
// rounds to nearest.
uint32_t blendOver(uint32_t destination, uint32_t colour, uint32_t coverage)
{
    const uint32_t srcA = ((colour >> 24) * coverage + 127) / 255;
    const uint32_t keep = 255 - srcA;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t src = (((colour >> shift) & 0xFF) * coverage + 127) / 255;
        const uint32_t dst = (destination >> shift) & 0xFF;
        out |= std::min<uint32_t>(255, src + (dst * keep + 127) / 255) << shift;
    }
    return out;
}

} // namespace

// One typeface with its handles, built in the order accessor, font, scaler, each from the one
// before. Construction stops at the first failure, and a null scaler is how the rest of the code
// knows that the face cannot draw.
struct PageFonts::Face {
    FontFileAccessor* accessor = nullptr;
    FontInstance* font = nullptr;
    GlyphScaler* scaler = nullptr;
    int32_t unitsPerEm = 1000;
    // Handed to the scaler again for each glyph drawn, so its contents last only until the next
    // draw with this face. The face frees the pixels at the end.
    GlyphBitmap bitmap {};

    explicit Face(const char16_t* name, uint32_t length)
    {
        FontStatus status = 0;
        const PlatformFontName platformName { name, length, 0, 0 };
        accessor = platformFontCreateAccessor(fontHeapAllocator(), &status, &platformName);
        if (!accessor || status)
            return;
        font = fontOpenDefault(fontHeapAllocator(), &status, accessor, 0);
        if (!font || status)
            return;
        // Kept at 1 or more because advance widths are divided by it.
        unitsPerEm = std::max(1, fontGetUnitsPerEm(&status, font));
        scaler = glyphScalerCreate(fontHeapAllocator(), &status, font, fontHeapAllocator(), RenderGrey, 0);
        // A scaler returned together with an error is dropped, so a non-null scaler means that
        // creation succeeded.
        if (status && scaler) {
            glyphScalerDestroy(scaler);
            scaler = nullptr;
        }
    }
    // Releases in reverse order of creation, since the scaler was made from the font and the font
    // from the accessor.
    ~Face()
    {
        if (bitmap.pixels)
            fontFree(fontHeapAllocator(), bitmap.pixels);
        glyphScalerDestroy(scaler);
        fontClose(font);
        fontFileDestroy(accessor);
    }
};

PageFonts::PageFonts()
{
    m_faces[0] = std::make_unique<Face>(u"Helvetica", 9);
    m_faces[1] = std::make_unique<Face>(u"Helvetica-Bold", 14);
    // Without a working bold face, headings use the regular one. Both slots therefore hold a Face
    // object and can be dereferenced without a null check.
    if (!m_faces[1]->scaler)
        m_faces[1] = std::make_unique<Face>(u"Helvetica", 9);
}

PageFonts::~PageFonts() = default;

// Asks only about the regular face, as the bold slot falls back to the same font.
bool PageFonts::usable() const
{
    return m_faces[0]->scaler != nullptr;
}

// Returns glyph 0 when the face has no font or the lookup fails, so the caller still has an index
// to measure and place.
uint32_t PageFonts::glyphFor(bool bold, uint32_t code)
{
    Face& face = *m_faces[bold ? 1 : 0];
    if (!face.font)
        return 0;
    FontStatus status = 0;
    const uint32_t glyph = fontGlyphForChar(&status, face.font, code);
    return status ? 0 : glyph;
}

// Scales font units to pixels: 500 units at size 16 with 1000 units per em give 8. Without a font
// or a width the answer is half the size, which keeps the layout moving forward.
double PageFonts::advance(bool bold, uint32_t glyph, int32_t size)
{
    Face& face = *m_faces[bold ? 1 : 0];
    if (!face.font)
        return size * 0.5;
    FontStatus status = 0;
    const int32_t units = fontGetAdvanceWidth(&status, face.font, glyph);
    return status ? size * 0.5 : double(units) * size / face.unitsPerEm;
}

void PageFonts::draw(const PlacedGlyph& placed, uint32_t* pixels, int32_t width, int32_t height,
    int32_t rowWords, int32_t originY)
{
    Face& face = *m_faces[placed.bold ? 1 : 0];
    if (!face.scaler || placed.size <= 0)
        return;
    const double penX = placed.x, penY = placed.baseline - originY;
    // Written as a negated test so that NaN is refused too. The bound also keeps the later
    // conversions to integers in range.
    if (!(std::fabs(penX) < 1e6 && std::fabs(penY) < 1e6))
        return;
    // The scaler's y runs up, the page's rows down: the pen's device y is
    // -penY, and device row d is page row -d - 1.
    const double wholeX = std::floor(penX);
    const double wholeDeviceY = std::floor(-penY);
    // The transform is 16.16 fixed point and carries only the pen's fraction; the whole pixels are
    // added back when the bitmap is placed. A penX of 10.25 gives wholeX 10 and tx 16384.
    GlyphTransform transform {};
    transform.a = transform.d = placed.size * 65536;
    transform.tx = int32_t((penX - wholeX) * 65536);
    transform.ty = int32_t((-penY - wholeDeviceY) * 65536);
    FontStatus status = 0;
    GlyphBitmap& bitmap = face.bitmap;
    glyphScalerGetBitmap(face.scaler, &status, placed.glyph, &transform, &bitmap);
    if (status || bitmap.width <= 0 || bitmap.height <= 0 || !bitmap.pixels)
        return;
    const int64_t left = int64_t(wholeX) + bitmap.left;
    for (int32_t row = 0; row < bitmap.height; ++row) {
        // Bitmap row 0 is the lowest. With the baseline at 30, wholeDeviceY is -30, so a bitmap
        // whose bottom is 0 puts row 0 on page row 29, just above the baseline, and later rows go
        // upwards from there.
        const int64_t y = -(int64_t(wholeDeviceY) + bitmap.bottom + row) - 1;
        if (y < 0 || y >= height)
            continue;
        const uint8_t* coverage = bitmap.pixels + int64_t(row) * bitmap.pitch;
        uint32_t* line = pixels + y * rowWords;
        for (int32_t column = 0; column < bitmap.width; ++column) {
            const int64_t x = left + column;
            if (x >= 0 && x < width && coverage[column])
                line[x] = blendOver(line[x], placed.colour, coverage[column]);
        }
    }
}

namespace {

// Flows the words of a text block into lines, appending to a layout it holds by reference. The pen
// (m_x, m_top), size and weight are reset for each block, so one builder serves the whole
// document.
class LineBuilder {
public:
    LineBuilder(Layout& layout, PageFonts& fonts, int32_t width)
        : m_layout(layout)
        , m_fonts(fonts)
        , m_right(std::max(kMargin + 1, width - kMargin))
    {
    }

    // Takes the block's top in y and leaves the next block's top there. At size 16 a line is 20
    // high and the gap after the block is 8, so one line starting at 8 moves y to 36. A block
    // without runs still takes one line.
    void block(const Block& block, int32_t& y)
    {
        m_size = sizeForBlock(block);
        m_bold = block.kind == Block::Heading;
        m_lineHeight = int32_t(std::lround(m_size * 1.25));
        m_top = y;
        m_x = kMargin;
        for (const TextRun& run : block.runs) {
            if (run.lineBreak) {
                newLine();
                continue;
            }
            m_href = run.href;
            const std::vector<uint32_t> codes = codePoints(run.text);
            std::vector<uint32_t> word;
            // Runs one step past the end so that the last word, which no space follows, is placed
            // as well. Consecutive spaces give empty words that only move the pen.
            for (size_t i = 0; i <= codes.size(); ++i) {
                if (i == codes.size() || codes[i] == ' ') {
                    placeWord(word, i < codes.size());
                    word.clear();
                } else {
                    word.push_back(codes[i]);
                }
            }
        }
        y = m_top + m_lineHeight + m_size / 2;
    }

private:
    void newLine()
    {
        m_top += m_lineHeight;
        m_x = kMargin;
    }

    // Measures the whole word before placing anything, so that it can move to the next line in one
    // piece. At the left margin it never moves, as a fresh line would offer no more room.
    void placeWord(const std::vector<uint32_t>& codes, bool spaceAfter)
    {
        std::vector<std::pair<uint32_t, double>> glyphs;
        double width = 0;
        for (uint32_t code : codes) {
            const uint32_t glyph = m_fonts.glyphFor(m_bold, code);
            const double advance = m_fonts.advance(m_bold, glyph, m_size);
            glyphs.emplace_back(glyph, advance);
            width += advance;
        }
        if (m_x > kMargin && m_x + width > m_right)
            newLine();
        const double startX = m_x;
        const uint32_t colour = m_href.empty() ? kTextColour : kLinkColour;
        const double baseline = m_top + std::lround(m_size * 0.95);
        for (const auto& [glyph, advance] : glyphs) {
            // A word longer than the whole line breaks where it overflows.
            if (m_x > kMargin && m_x + advance > m_right && startX == kMargin)
                newLine();
            PlacedGlyph placed;
            placed.glyph = glyph;
            placed.x = m_x;
            placed.baseline = m_top + std::lround(m_size * 0.95);
            placed.size = m_size;
            placed.bold = m_bold;
            placed.colour = colour;
            m_layout.glyphs.push_back(placed);
            m_x += advance;
        }
        const double space = spaceAfter ? m_fonts.advance(m_bold, m_fonts.glyphFor(m_bold, ' '), m_size) : 0;
        // Empty words make no link box. The edges are rounded outwards to whole pixels: a word
        // from 8.6 to 30.2 gets x 8 and width 23. The space after it is added later and stays
        // outside the box.
        if (!m_href.empty() && m_x > startX) {
            const int32_t x = int32_t(std::floor(startX));
            const int32_t w = std::max(1, int32_t(std::ceil(m_x)) - x);
            m_layout.links.push_back({ { x, m_top, w, m_lineHeight }, m_href });
            m_layout.underlines.push_back({ x, int32_t(baseline) + 2, w, 1 });
        }
        m_x += space;
    }

    Layout& m_layout;
    PageFonts& m_fonts;
    int32_t m_right;
    int32_t m_size = 16;
    bool m_bold = false;
    int32_t m_lineHeight = 20;
    int32_t m_top = 0;
    double m_x = kMargin;
    std::string m_href;
};

} // namespace

// Each block starts at y and moves it on, so blocks stack without overlapping. The final y becomes
// the page height and includes the gap after the last block; an empty document is 8 high.
Layout layoutDocument(const Document& doc, int32_t width, PageFonts& fonts, const ImageLookup& images)
{
    Layout layout;
    layout.width = std::max(0, width);
    int32_t y = kMargin;
    LineBuilder lines(layout, fonts, layout.width);
    for (const Block& block : doc.blocks) {
        if (block.kind == Block::Input) {
            // At most 240 wide, less in a narrow frame: a width of 200 leaves 184. It never drops
            // below 1.
            const Rect box { kMargin, y, std::max(1, std::min(kInputWidth, layout.width - 2 * kMargin)),
                kInputHeight };
            // Boxes are added in document order, so an index into inputs is also the ordinal of
            // the input block.
            layout.inputs.push_back(box);
            // The value on one line, cut at the box's inner edge.
            double x = box.x + kInputPadding;
            // Centres the text by taking 0.7 of its size as the height above the baseline. For a
            // box at y 8 this gives 8 + (28 + 11.2) / 2 = 27.6, rounded to 28 when placed.
            const double baseline = box.y + (kInputHeight + kInputTextSize * 0.7) / 2;
            for (const uint32_t code : codePoints(block.value)) {
                const uint32_t glyph = fonts.glyphFor(false, code);
                const double advance = fonts.advance(false, glyph, kInputTextSize);
                if (x + advance > box.x + box.width - kInputPadding)
                    break;
                PlacedGlyph placed;
                placed.glyph = glyph;
                placed.x = x;
                placed.baseline = std::round(baseline);
                placed.size = kInputTextSize;
                placed.colour = kTextColour;
                layout.glyphs.push_back(placed);
                x += advance;
            }
            y += kInputHeight + kMargin;
            continue;
        }
        if (block.kind != Block::Image) {
            lines.block(block, y);
            continue;
        }
        const Image* image = images ? images(block.src) : nullptr;
        // An image that is unavailable or has no area is skipped before y moves, so it leaves no
        // gap.
        if (!image || image->width <= 0 || image->height <= 0)
            continue;
        const int32_t room = std::max(1, layout.width - 2 * kMargin);
        int32_t w = image->width, h = image->height;
        // Wide images shrink to the room and keep their proportions; smaller ones are not
        // enlarged. 800 by 600 in a frame 320 wide has room 304 and becomes 304 by 228. The 64-bit
        // product avoids overflow, and the height stays at least 1.
        if (w > room) {
            h = std::max(1, int32_t(int64_t(h) * room / w));
            w = room;
        }
        // Holds a pointer to the looked-up image, not its pixels, so the image must outlive the
        // layout.
        PlacedImage placed { { kMargin, y, w, h }, image };
        layout.images.push_back(placed);
        if (!block.href.empty())
            layout.links.push_back({ placed.box, block.href });
        y += h + kMargin;
    }
    layout.height = y;
    return layout;
}

// Paints back to front: page colour, images, input borders, glyphs, underlines. Page row 0 is
// buffer row 0, and whatever falls outside width and height is clipped. rowWords is the distance
// between rows in pixels and may exceed width; the extra words are left untouched.
void paintLayout(
    const Layout& layout, PageFonts& fonts, uint32_t* pixels, int32_t width, int32_t height, int32_t rowWords)
{
    if (!pixels || width <= 0 || height <= 0 || rowWords < width)
        return;
    for (int32_t y = 0; y < height; ++y)
        std::fill(pixels + int64_t(y) * rowWords, pixels + int64_t(y) * rowWords + width, kPageColour);
    for (const PlacedImage& placed : layout.images) {
        const Rect& box = placed.box;
        const Image& image = *placed.image;
        for (int32_t row = 0; row < box.height; ++row) {
            const int64_t y = int64_t(box.y) + row;
            if (y < 0 || y >= height)
                continue;
            // Nearest-pixel scaling. Since row is below box.height, the result stays below
            // image.height: row 227 of 228 in an image 600 high reads source row 597. Columns work
            // the same way.
            const int64_t sourceRow = int64_t(row) * image.height / box.height;
            for (int32_t column = 0; column < box.width; ++column) {
                const int64_t x = int64_t(box.x) + column;
                if (x < 0 || x >= width)
                    continue;
                const int64_t sourceColumn = int64_t(column) * image.width / box.width;
                // Source rows are packed with no padding, so the stride is the image's own width.
                const uint32_t source = image.pixels[size_t(sourceRow * image.width + sourceColumn)];
                uint32_t& target = pixels[y * rowWords + x];
                // Premultiplied source over.
                const uint32_t keep = 255 - (source >> 24);
                uint32_t out = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    const uint32_t value
                        = ((source >> shift) & 0xFF) + (((target >> shift) & 0xFF) * keep + 127) / 255;
                    out |= std::min<uint32_t>(255, value) << shift;
                }
                target = out;
            }
        }
    }
    for (const Rect& box : layout.inputs) {
        // Clips each edge to the buffer by itself, so a box partly outside still shows its visible
        // sides.
        const auto fill = [&](int32_t x0, int32_t y0, int32_t w, int32_t h) {
            for (int32_t y = std::max(0, y0); y < std::min(height, y0 + h); ++y)
                for (int32_t x = std::max(0, x0); x < std::min(width, x0 + w); ++x)
                    pixels[int64_t(y) * rowWords + x] = kInputBorderColour;
        };
        fill(box.x, box.y, box.width, 1);
        fill(box.x, box.y + box.height - 1, box.width, 1);
        fill(box.x, box.y, 1, box.height);
        fill(box.x + box.width - 1, box.y, 1, box.height);
    }
    for (const PlacedGlyph& glyph : layout.glyphs)
        fonts.draw(glyph, pixels, width, height, rowWords, 0);
    for (const Rect& line : layout.underlines)
        for (int32_t y = std::max(0, line.y); y < std::min(height, line.y + line.height); ++y)
            for (int32_t x = std::max(0, line.x); x < std::min(width, line.x + line.width); ++x)
                pixels[int64_t(y) * rowWords + x] = kLinkColour;
}

} // namespace webpage
