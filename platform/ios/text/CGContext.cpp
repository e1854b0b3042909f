// platform/ios/text/CGContext.cpp
#include "platform/ios/text/CGContext.h"

#include "render/gpu/device/CGBitmapContext.h"
#include "text/fonts/GlyphScaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace fontengine;

namespace {

// Fixed 16.16 of a double, held to what the scaler accepts.
int32_t toFixed(double v, double limit)
{
    // Only NaN differs from itself. It has to be caught here, since clamp would let it through to
    // lround.
    if (!(v == v))
        return 0;
    // The limit must stay below 32768 for the result to fit 32 bits: 2000 becomes 131072000, and
    // 1.5 becomes 98304.
    return int32_t(std::lround(std::clamp(v, -limit, limit) * 65536.0));
}

int32_t clampToInt(double v)
{
    if (!(v == v))
        return 0;
    // The bounds keep the cast defined, as converting a double outside the range of int32_t is
    // not.
    return int32_t(std::clamp(std::floor(v), -1.0e9, 1.0e9));
}

// Colours are stored ready for blend, each channel already scaled by alpha. Red at half alpha:
// alpha is 128, red (255 * 128 + 127) / 255 = 128, giving 0x80800000. The 127 rounds to nearest.
uint32_t premultiplied(double r, double g, double b, double a)
{
    auto channel
        = [](double v) { return uint32_t(std::lround(std::clamp(v == v ? v : 0.0, 0.0, 1.0) * 255)); };
    const uint32_t alpha = channel(a);
    auto times = [&](double v) { return (channel(v) * alpha + 127) / 255; };
    return alpha << 24 | times(r) << 16 | times(g) << 8 | times(b);
}

} // namespace

// Keeps the font engine's bitmap type out of the header. The one bitmap is passed to the scaler
// for every glyph.
struct CGContext::Bitmap {
    GlyphBitmap bitmap {};
};

std::unique_ptr<CGContext> CGContext::create(const CGBitmapContext* bitmap)
{
    if (!bitmap || !bitmap->data() || bitmap->bitsPerPixel() != 32)
        return nullptr;
    return std::make_unique<CGContext>(
        bitmap->data(), bitmap->width(), bitmap->height(), bitmap->bytesPerRow());
}

// The pixels are borrowed and must outlive the context. Without them the size is 0 x 0, so the
// clip is empty and no draw reaches memory.
CGContext::CGContext(uint8_t* pixels, int32_t width, int32_t height, int32_t stride)
    : m_pixels(pixels)
    , m_width(pixels ? std::max(width, 0) : 0)
    , m_height(pixels ? std::max(height, 0) : 0)
    , m_stride(stride)
    , m_bitmap(std::make_unique<Bitmap>())
{
    m_state.clipRight = m_width;
    m_state.clipBottom = m_height;
}

CGContext::~CGContext()
{
    glyphScalerDestroy(m_scaler);
    // The glyph bitmap's memory goes back to the allocator the scaler was created with; m_pixels
    // stays with the caller.
    if (m_bitmap->bitmap.pixels)
        fontHeapAllocator()->free(fontHeapAllocator(), m_bitmap->bitmap.pixels);
}

void CGContext::saveGState()
{
    // The copy includes the clip, and since clipToRect can only shrink it, restoring is the way to
    // widen it again.
    m_saved.push_back(m_state);
}

void CGContext::restoreGState()
{
    if (m_saved.empty())
        return;
    m_state = m_saved.back();
    m_saved.pop_back();
}

void CGContext::translateCTM(double x, double y)
{
    CGAffineTransform move;
    move.tx = x;
    move.ty = y;
    // The new step comes first and the old CTM after it, so the move is in user units: under a CTM
    // that doubles, translateCTM(10, 0) shifts by 20 pixels.
    m_state.ctm = move.then(m_state.ctm);
}

void CGContext::concatCTM(const CGAffineTransform& transform)
{
    m_state.ctm = transform.then(m_state.ctm);
}

void CGContext::setRGBFillColor(double r, double g, double b, double a)
{
    m_state.fill = premultiplied(r, g, b, a);
}

void CGContext::setRGBStrokeColor(double r, double g, double b, double a)
{
    m_state.stroke = premultiplied(r, g, b, a);
}

void CGContext::clipToRect(double x, double y, double width, double height)
{
    // All four corners are needed, because under a rotation any of them may be the outermost. The
    // clip is then the upright box around the turned rectangle.
    double xs[4], ys[4];
    m_state.ctm.apply(x, y, &xs[0], &ys[0]);
    m_state.ctm.apply(x + width, y, &xs[1], &ys[1]);
    m_state.ctm.apply(x, y + height, &xs[2], &ys[2]);
    m_state.ctm.apply(x + width, y + height, &xs[3], &ys[3]);
    const double left = *std::min_element(xs, xs + 4), right = *std::max_element(xs, xs + 4);
    const double low = *std::min_element(ys, ys + 4), high = *std::max_element(ys, ys + 4);
    // Pixels whose centres lie inside, rows counted from the top.
    State& s = m_state;
    // Adding a half before the floor picks pixels by their centres: an edge at 2.4 gives 2, one at
    // 2.6 gives 3. Both sides round alike, so rectangles that share an edge neither overlap nor
    // leave a gap.
    s.clipLeft = std::max(s.clipLeft, clampToInt(left + 0.5));
    s.clipRight = std::min(s.clipRight, clampToInt(right + 0.5));
    // Turns y around: in a bitmap 100 high, a box from y 10 to 30 covers rows 70 to 89. A
    // rectangle clear of the old clip leaves an empty range, which blend rejects.
    s.clipTop = std::max(s.clipTop, clampToInt(double(m_height) - high + 0.5));
    s.clipBottom = std::min(s.clipBottom, clampToInt(double(m_height) - low + 0.5));
}

GlyphScaler* CGContext::scalerFor(FontInstance* font)
{
    if (font != m_scalerFont) {
        glyphScalerDestroy(m_scaler);
        m_scaler = nullptr;
        // Noted before the scaler is made, so a font whose scaler cannot be created is not tried
        // again for every glyph.
        m_scalerFont = font;
        FontStatus status = 0;
        if (font)
            m_scaler
                = glyphScalerCreate(fontHeapAllocator(), &status, font, fontHeapAllocator(), RenderGrey, 0);
        if (status && m_scaler) {
            glyphScalerDestroy(m_scaler);
            m_scaler = nullptr;
        }
    }
    return m_scaler;
}

void CGContext::blend(int32_t x, int32_t y, uint32_t colour, uint32_t coverage)
{
    const State& s = m_state;
    // The clip starts as the whole bitmap and never grows past it, so this one test also keeps the
    // write below inside the pixel memory.
    if (coverage == 0 || x < s.clipLeft || x >= s.clipRight || y < s.clipTop || y >= s.clipBottom)
        return;
    uint32_t* pixel = reinterpret_cast<uint32_t*>(m_pixels + int64_t(y) * m_stride) + x;
    // Source over, premultiplied, the colour scaled by the coverage.
    const uint32_t srcA = ((colour >> 24) * coverage + 127) / 255;
    const uint32_t keep = 255 - srcA;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t src = (((colour >> shift) & 0xFF) * coverage + 127) / 255;
        const uint32_t dst = (*pixel >> shift) & 0xFF;
        out |= std::min<uint32_t>(255, src + (dst * keep + 127) / 255) << shift;
    }
    *pixel = out;
}

void CGContext::drawGlyph(uint16_t glyph, double x, double y)
{
    const State& s = m_state;
    GlyphScaler* scaler = scalerFor(s.font);
    if (!scaler || s.fontSize == 0)
        return;
    // Text space to device (y up), then the em scaled by the font size.
    const CGAffineTransform toDevice = s.textMatrix.then(s.ctm);
    // The glyph's origin: the point (x, y) through the text matrix and
    // the CTM.
    double originX = 0, originY = 0;
    s.textMatrix.apply(x, y, &originX, &originY);
    s.ctm.apply(originX, originY, &originX, &originY);
    // The whole part places the bitmap and the fraction goes to the scaler, so the outline is
    // rasterised at its subpixel position. Floor keeps the fraction positive: -0.25 splits into -1
    // and 0.75.
    const double wholeX = std::floor(originX), wholeY = std::floor(originY);
    GlyphTransform transform;
    transform.a = toFixed(toDevice.a * s.fontSize, 2000);
    transform.b = toFixed(toDevice.b * s.fontSize, 2000);
    transform.c = toFixed(toDevice.c * s.fontSize, 2000);
    transform.d = toFixed(toDevice.d * s.fontSize, 2000);
    transform.tx = toFixed(originX - wholeX, 1);
    transform.ty = toFixed(originY - wholeY, 1);
    FontStatus status = 0;
    GlyphBitmap& bitmap = m_bitmap->bitmap;
    glyphScalerGetBitmap(scaler, &status, glyph, &transform, &bitmap);
    if (status || bitmap.width <= 0 || bitmap.height <= 0 || !bitmap.pixels)
        return;
    // Written as a negated test so that NaN, which fails every comparison, is turned away too. It
    // must come before the casts to int64_t below.
    if (!(std::fabs(wholeX) < 1e9 && std::fabs(wholeY) < 1e9))
        return;
    // Bitmap rows run from its lowest device y upwards; its box is
    // [left, left + width) x [bottom, bottom + height) in device pixels,
    // y up, and the context's rows run from the top.
    const int64_t left = int64_t(wholeX) + bitmap.left;
    // With a height of 100, wholeY 20, bottom -3 and 10 rows, top is 100 - 27 = 73. Bitmap row 0,
    // the lowest, then lands on row 82.
    const int64_t top = int64_t(m_height) - (int64_t(wholeY) + bitmap.bottom + bitmap.height);
    for (int32_t row = 0; row < bitmap.height; ++row) {
        const int64_t y = top + (bitmap.height - 1 - row);
        if (y < 0 || y >= m_height)
            continue;
        const uint8_t* coverage = bitmap.pixels + int64_t(row) * bitmap.pitch;
        for (int32_t column = 0; column < bitmap.width; ++column) {
            const int64_t px = left + column;
            if (px >= 0 && px < m_width)
                blend(int32_t(px), int32_t(y), s.fill, coverage[column]);
        }
    }
}

void CGContext::showGlyphsWithAdvances(const uint16_t* glyphs, const CGSize* advances, int32_t count)
{
    // In any text mode but 0 nothing is drawn, and the text position does not move either.
    if (!glyphs || !advances || m_state.textMode != 0)
        return;
    double x = m_state.textMatrix.tx, y = m_state.textMatrix.ty;
    // The pen moves in text space: the text matrix without its translation.
    CGAffineTransform linear = m_state.textMatrix;
    linear.tx = linear.ty = 0;
    for (int32_t i = 0; i < count; ++i) {
        CGAffineTransform at = m_state.textMatrix;
        // The matrix is moved to the pen for the length of one drawGlyph call, so that the point
        // (0, 0) falls on it.
        m_state.textMatrix.tx = x;
        m_state.textMatrix.ty = y;
        drawGlyph(glyphs[i], 0, 0);
        m_state.textMatrix = at;
        double dx = 0, dy = 0;
        // The character spacing is added before the matrix applies, so it scales with the text: an
        // advance of 5 and a spacing of 1 under a doubling matrix move the pen by 12.
        linear.apply(advances[i].width + m_state.characterSpacing, advances[i].height, &dx, &dy);
        x += dx;
        y += dy;
    }
    // The pen is kept as the text position, so a following call carries on where this run ended.
    m_state.textMatrix.tx = x;
    m_state.textMatrix.ty = y;
}

void CGContext::showGlyphsAtPositions(const uint16_t* glyphs, const CGPoint* positions, int32_t count)
{
    if (!glyphs || !positions || m_state.textMode != 0)
        return;
    // Positions are taken relative to the text matrix, its translation included, and the text
    // position stays as it was.
    for (int32_t i = 0; i < count; ++i)
        drawGlyph(glyphs[i], positions[i].x, positions[i].y);
}

void CGContext::fillDeviceBox(double x0, double y0, double x1, double y1, uint32_t colour)
{
    // Pixels whose centres lie inside the box (device, y up).
    const int32_t left = std::max(0, clampToInt(std::min(x0, x1) + 0.5));
    // Limiting the box to the bitmap here bounds the loops however large the box is; the clip is
    // left to blend, pixel by pixel.
    const int32_t right = std::min(m_width, clampToInt(std::max(x0, x1) + 0.5));
    const int32_t top = std::max(0, clampToInt(double(m_height) - std::max(y0, y1) + 0.5));
    const int32_t bottom = std::min(m_height, clampToInt(double(m_height) - std::min(y0, y1) + 0.5));
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x)
            blend(x, y, colour, 255);
}

void CGContext::fillRect(double x, double y, double width, double height)
{
    double x0, y0, x1, y1;
    m_state.ctm.apply(x, y, &x0, &y0);
    m_state.ctm.apply(x + width, y + height, &x1, &y1);
    fillDeviceBox(x0, y0, x1, y1, m_state.fill);
}

void CGContext::strokeLineSegments(const CGPoint* points, int32_t count)
{
    if (!points)
        return;
    // Points are used two at a time, and an odd one at the end is ignored.
    for (int32_t i = 0; i + 1 < count; i += 2) {
        double x0, y0, x1, y1;
        m_state.ctm.apply(points[i].x, points[i].y, &x0, &y0);
        m_state.ctm.apply(points[i + 1].x, points[i + 1].y, &x1, &y1);
        // One pixel wide: a box around an axis-aligned segment, else a
        // pixel per step along the longer axis.
        if (x0 == x1 || y0 == y1) {
            // Half a pixel on every side gives the line its width: from (2.5, 5.5) to (6.5, 5.5)
            // the box is 2 to 7 by 5 to 6, one row of five pixels.
            fillDeviceBox(std::min(x0, x1) - 0.5, std::min(y0, y1) - 0.5, std::max(x0, x1) + 0.5,
                std::max(y0, y1) + 0.5, m_state.stroke);
            continue;
        }
        // Both differences are nonzero here, so there is at least one step and the division by
        // steps holds. The cap bounds the work for very long segments.
        const double steps = std::min(4096.0, std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))));
        for (double t = 0; t <= steps; ++t) {
            const double x = x0 + (x1 - x0) * t / steps, y = y0 + (y1 - y0) * t / steps;
            fillDeviceBox(x - 0.5, y - 0.5, x + 0.5, y + 0.5, m_state.stroke);
        }
    }
}

uint32_t CGContext::pixelAt(int32_t x, int32_t y) const
{
    // Outside the bitmap the answer is 0, the same as for a fully transparent pixel.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return reinterpret_cast<const uint32_t*>(m_pixels + int64_t(y) * m_stride)[x];
}
