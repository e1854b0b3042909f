// render/3d/ktf/TextureBlockDecoders.cpp
#include "render/3d/ktf/TextureBlockDecoders.h"

#include <algorithm>

namespace {

// Assembling the value byte by byte gives the same result on any host byte order and needs no
// alignment of p.
inline uint32_t le16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

inline uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// ETC blocks keep their index bits in big-endian order, unlike the little-endian words of DXT and
// PVRTC.
inline uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline int clamp255(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

struct Rgb {
    int r, g, b;
};

// Pixels are stored as B, G, R, A bytes. The casts just drop high bits, so callers pass channels
// already within 0 to 255. Widening y to size_t first keeps the offset from overflowing 32 bits on
// large levels.
inline void put(uint8_t* out, uint32_t width, uint32_t x, uint32_t y, int r, int g, int b, int a)
{
    uint8_t* p = out + (size_t(y) * width + x) * 4;
    p[0] = uint8_t(b);
    p[1] = uint8_t(g);
    p[2] = uint8_t(r);
    p[3] = uint8_t(a);
}

// Writes the alpha byte alone and leaves B, G and R as they are, so a separate alpha image can be
// laid over colours already decoded. The colour pass has to run first, since put overwrites alpha.
inline void putAlphaImage(uint8_t* out, uint32_t width, uint32_t x, uint32_t y, int green)
{
    out[(size_t(y) * width + x) * 4 + 3] = uint8_t(green);
}

Rgb expand565(uint32_t v)
{
    const int r = int(v >> 11 & 31), g = int(v >> 5 & 63), b = int(v & 31);
    // The top bits are repeated in the low ones so that the full range is reached: 31 becomes 255
    // and 16 becomes 132, where a plain shift would stop at 248.
    return { r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2 };
}

// The four colours of a DXT colour block; threeColour gives the
// black-index form DXT1 uses when endpoint 0 is not above endpoint 1.
void dxtPalette(const uint8_t* block, bool allowThreeColour, Rgb palette[4])
{
    const uint32_t e0 = le16(block), e1 = le16(block + 2);
    const Rgb c0 = expand565(e0), c1 = expand565(e1);
    palette[0] = c0;
    palette[1] = c1;
    // The endpoints are compared as raw 16-bit values, before expansion. Equal endpoints take the
    // three-colour branch when it is allowed, so index 3 is then black.
    if (!allowThreeColour || e0 > e1) {
        // Adding 1 before dividing by 3 rounds to the nearest value: channels 10 and 11 give 31 /
        // 3 as 10 here and 32 / 3 as 11 in the next entry.
        palette[2] = { (2 * c0.r + c1.r + 1) / 3, (2 * c0.g + c1.g + 1) / 3, (2 * c0.b + c1.b + 1) / 3 };
        palette[3] = { (c0.r + 2 * c1.r + 1) / 3, (c0.g + 2 * c1.g + 1) / 3, (c0.b + 2 * c1.b + 1) / 3 };
    } else {
        palette[2] = { (c0.r + c1.r) / 2, (c0.g + c1.g) / 2, (c0.b + c1.b) / 2 };
        palette[3] = { 0, 0, 0 };
    }
}

// Calls pixel(px, py, i) for each pixel of block (bx, by) inside the level,
// i = 4 y + x the pixel's place in the block.
template <typename Pixel>
void forBlockPixels(uint32_t bx, uint32_t by, uint32_t width, uint32_t height, Pixel pixel)
{
    // The callback receives the position in the level, then the column and row within the block.
    // Blocks may reach past the level's edge: a 2 x 2 level still has a full 4 x 4 block, of which
    // four pixels are written. Leaving the loops early is enough because the coordinates only
    // grow.
    for (uint32_t y = 0; y < 4; ++y) {
        const uint32_t py = by * 4 + y;
        if (py >= height)
            break;
        for (uint32_t x = 0; x < 4; ++x) {
            const uint32_t px = bx * 4 + x;
            if (px >= width)
                break;
            pixel(px, py, x, y);
        }
    }
}

// The row comes from a block's 3-bit table number. Bit 0 of the pixel index picks the small or
// large entry and bit 1 negates it, so index 3 in row 0 means -8.
constexpr int kEtcModifiers[8][2]
    = { { 2, 8 }, { 5, 17 }, { 9, 29 }, { 13, 42 }, { 18, 60 }, { 24, 80 }, { 33, 106 }, { 47, 183 } };
// Distances by which the T and H modes of ETC2 move a base colour up and down to form their paint
// colours.
constexpr int kEtcDistances[8] = { 3, 6, 11, 16, 23, 32, 41, 64 };
constexpr int kEacModifiers[16][8] = {
    { -3, -6, -9, -15, 2, 5, 8, 14 },
    { -3, -7, -10, -13, 2, 6, 9, 12 },
    { -2, -5, -8, -13, 1, 4, 7, 12 },
    { -2, -4, -6, -13, 1, 3, 5, 12 },
    { -3, -6, -8, -12, 2, 5, 7, 11 },
    { -3, -7, -9, -11, 2, 6, 8, 10 },
    { -4, -7, -8, -11, 3, 6, 7, 10 },
    { -3, -5, -8, -11, 2, 4, 7, 10 },
    { -2, -6, -8, -10, 1, 5, 7, 9 },
    { -2, -5, -8, -10, 1, 4, 7, 9 },
    { -2, -4, -8, -10, 1, 3, 7, 9 },
    { -2, -5, -7, -10, 1, 4, 6, 9 },
    { -3, -4, -7, -10, 2, 3, 6, 9 },
    { -1, -2, -3, -10, 0, 1, 2, 9 },
    { -4, -6, -8, -9, 3, 5, 7, 8 },
    { -3, -5, -7, -9, 2, 4, 6, 8 },
};

// Every multiplier x modifier product, built on first use: a function-local
// static is complete before any thread that reaches it reads it.
struct EacProducts {
    // Products run from -225 (15 x -15) to 210 (15 x 14), so 16 bits hold them. Multiplier 0 gives
    // zeros, which leaves a block's alpha at its base value.
    int16_t value[16][16][8];
    EacProducts()
    {
        for (int m = 0; m < 16; ++m)
            for (int t = 0; t < 16; ++t)
                for (int i = 0; i < 8; ++i)
                    value[m][t][i] = int16_t(m * kEacModifiers[t][i]);
    }
};

const EacProducts& eacProducts()
{
    static const EacProducts table;
    return table;
}

// Reads a 3-bit field as two's complement: 0 to 3 stay as they are, and 4 to 7 become -4 to -1.
inline int signed3(int v)
{
    return v >= 4 ? v - 8 : v;
}

// The ETC index (high, low) of pixel (x, y): 0 +small, 1 +large, 2 -small,
// 3 -large in ETC1 terms; the paint colour's number in T and H modes.
inline int etcIndex(uint32_t word, uint32_t x, uint32_t y)
{
    // Pixels are numbered down the columns, not along the rows as in DXT. Pixel (1, 2) has number
    // 6, so its low bit is bit 6 of the word and its high bit is bit 22.
    const uint32_t bit = 4 * x + y;
    return int((word >> bit & 1) | (word >> (bit + 16) & 1) << 1);
}

// Individual or differential ETC1 colours, both as 8-bit values.
void etcBaseColours(const uint8_t* b, bool differential, Rgb& c1, Rgb& c2)
{
    if (!differential) {
        // Multiplying a 4-bit value by 17 repeats the nibble: 8 becomes 136 and 15 becomes 255.
        c1 = { (b[0] >> 4) * 17, (b[1] >> 4) * 17, (b[2] >> 4) * 17 };
        c2 = { (b[0] & 15) * 17, (b[1] & 15) * 17, (b[2] & 15) * 17 };
        return;
    }
    const int r = b[0] >> 3, g = b[1] >> 3, bl = b[2] >> 3;
    // The second colour is the first plus a signed offset, wrapped to 5 bits: 31 + 1 gives 0.
    // Blocks arriving through decodeEtc2ColourBlock never wrap here, because it sends out-of-range
    // sums to the T, H and planar modes first.
    const int r2 = (r + signed3(b[0] & 7)) & 31, g2 = (g + signed3(b[1] & 7)) & 31,
              b2 = (bl + signed3(b[2] & 7)) & 31;
    auto x5 = [](int v) { return v << 3 | v >> 2; };
    c1 = { x5(r), x5(g), x5(bl) };
    c2 = { x5(r2), x5(g2), x5(b2) };
}

// Decodes the ETC1-form block (individual or differential) at (bx, by).
template <typename Write>
void decodeEtc1Block(const uint8_t* b, uint32_t bx, uint32_t by, uint32_t width, uint32_t height, Write write)
{
    Rgb c1, c2;
    etcBaseColours(b, (b[3] & 2) != 0, c1, c2);
    // Byte 3 holds both table numbers (bits 5 to 7 and 2 to 4), the differential flag (bit 1) and
    // the flip flag (bit 0).
    const int table1 = b[3] >> 5, table2 = b[3] >> 2 & 7;
    const bool flip = (b[3] & 1) != 0;
    const uint32_t word = be32(b + 4);
    forBlockPixels(bx, by, width, height, [&](uint32_t px, uint32_t py, uint32_t x, uint32_t y) {
        // Each half of the block has its own base colour and modifier row. With flip set the
        // halves lie one above the other, otherwise side by side.
        const bool second = flip ? y >= 2 : x >= 2;
        const Rgb& c = second ? c2 : c1;
        const int* row = kEtcModifiers[second ? table2 : table1];
        const int index = etcIndex(word, x, y);
        const int modifier = (index & 1) ? row[1] : row[0];
        // The same delta goes to all three channels, so a pixel differs from its base in
        // brightness; clamping keeps the sum within a byte.
        const int delta = (index & 2) ? -modifier : modifier;
        write(px, py, clamp255(c.r + delta), clamp255(c.g + delta), clamp255(c.b + delta));
    });
}

inline int x4(int v)
{
    return v * 17;
}

// An ETC2 RGB block in any of its five modes.
template <typename Write>
void decodeEtc2ColourBlock(
    const uint8_t* b, uint32_t bx, uint32_t by, uint32_t width, uint32_t height, Write write)
{
    // Without the differential bit there are no offsets that could overflow, so the block is plain
    // ETC1 in individual form.
    if (!(b[3] & 2)) {
        decodeEtc1Block(b, bx, by, width, height, write);
        return;
    }
    const int r = b[0] >> 3, g = b[1] >> 3, bl = b[2] >> 3;
    // These sums are deliberately not wrapped, because a sum outside 0 to 31 is what selects an
    // ETC2 mode. Red is tested first, then green, then blue, and the order matters: a block whose
    // red overflows is T mode whatever its green and blue sums are.
    const int r2 = r + signed3(b[0] & 7), g2 = g + signed3(b[1] & 7), b2 = bl + signed3(b[2] & 7);
    const uint32_t word = be32(b + 4);
    if (r2 < 0 || r2 > 31 || g2 < 0 || g2 > 31) {
        Rgb paint[4];
        if (r2 < 0 || r2 > 31) {
            // T mode.
            const Rgb c1 = { x4((b[0] >> 3 & 3) << 2 | (b[0] & 3)), x4(b[1] >> 4), x4(b[1] & 15) };
            const Rgb c2 = { x4(b[2] >> 4), x4(b[2] & 15), x4(b[3] >> 4) };
            const int d = kEtcDistances[(b[3] >> 2 & 3) << 1 | (b[3] & 1)];
            paint[0] = c1;
            paint[1] = { clamp255(c2.r + d), clamp255(c2.g + d), clamp255(c2.b + d) };
            paint[2] = c2;
            paint[3] = { clamp255(c2.r - d), clamp255(c2.g - d), clamp255(c2.b - d) };
        } else {
            // H mode.
            const int R1 = b[0] >> 3 & 15, G1 = (b[0] & 7) << 1 | (b[1] >> 4 & 1),
                      B1 = (b[1] & 8) | (b[1] & 3) << 1 | b[2] >> 7;
            const int R2 = b[2] >> 3 & 15, G2 = (b[2] & 7) << 1 | b[3] >> 7, B2 = b[3] >> 3 & 15;
            // The lowest bit of the distance number is not stored but follows from the order of
            // the two colours, compared as 12-bit numbers with red on top. Storing the same two
            // colours the other way round therefore selects another distance, unless they are
            // equal.
            const int order = (R1 << 8 | G1 << 4 | B1) >= (R2 << 8 | G2 << 4 | B2) ? 1 : 0;
            const int d = kEtcDistances[(b[3] >> 2 & 1) << 2 | (b[3] & 1) << 1 | order];
            const Rgb c1 = { x4(R1), x4(G1), x4(B1) }, c2 = { x4(R2), x4(G2), x4(B2) };
            paint[0] = { clamp255(c1.r + d), clamp255(c1.g + d), clamp255(c1.b + d) };
            paint[1] = { clamp255(c1.r - d), clamp255(c1.g - d), clamp255(c1.b - d) };
            paint[2] = { clamp255(c2.r + d), clamp255(c2.g + d), clamp255(c2.b + d) };
            paint[3] = { clamp255(c2.r - d), clamp255(c2.g - d), clamp255(c2.b - d) };
        }
        forBlockPixels(bx, by, width, height, [&](uint32_t px, uint32_t py, uint32_t x, uint32_t y) {
            const Rgb& c = paint[etcIndex(word, x, y)];
            write(px, py, c.r, c.g, c.b);
        });
        return;
    }
    if (b2 < 0 || b2 > 31) {
        // Planar mode: three colours of 6-7-6 bits, no indices.
        auto x6 = [](int v) { return v << 2 | v >> 4; };
        auto x7 = [](int v) { return v << 1 | v >> 6; };
        // The fields are scattered around the bits that force the blue overflow and keep red and
        // green in range. They hold the colour at the block's origin (o), four pixels to the right
        // (h) and four pixels down (v).
        const int ro = x6(b[0] >> 1 & 63), go = x7((b[0] & 1) << 6 | (b[1] >> 1 & 63));
        const int bo = x6((b[1] & 1) << 5 | (b[2] >> 3 & 3) << 3 | (b[2] & 3) << 1 | b[3] >> 7);
        const int rh = x6((b[3] >> 2 & 31) << 1 | (b[3] & 1)), gh = x7(b[4] >> 1);
        const int bh = x6((b[4] & 1) << 5 | b[5] >> 3);
        const int rv = x6((b[5] & 7) << 3 | b[6] >> 5), gv = x7((b[6] & 31) << 2 | b[7] >> 6);
        const int bv = x6(b[7] & 63);
        forBlockPixels(bx, by, width, height, [&](uint32_t px, uint32_t py, uint32_t x, uint32_t y) {
            const int ix = int(x), iy = int(y);
            // Each channel is a plane through the three colours, in quarters, with 2 added for
            // rounding. With origin 0 and right-hand colour 255, the pixel at x = 3, y = 0 gets
            // (765 + 2) >> 2 = 191. Extrapolation towards the far corner can leave the byte range,
            // hence the clamp.
            write(px, py, clamp255((ix * (rh - ro) + iy * (rv - ro) + 4 * ro + 2) >> 2),
                clamp255((ix * (gh - go) + iy * (gv - go) + 4 * go + 2) >> 2),
                clamp255((ix * (bh - bo) + iy * (bv - bo) + 4 * bo + 2) >> 2));
        });
        return;
    }
    // No sum overflowed, so this is an ordinary differential block, decoded exactly as ETC1.
    decodeEtc1Block(b, bx, by, width, height, write);
}

// One PVRTC block's two colours as 5-bit channels and a 4-bit alpha.
struct PvrtcColours {
    int a[4]; // r, g, b, alpha of colour A
    int b[4];
};

// Repeats the top bit at the bottom so that 15 becomes 31 and 8 becomes 17, putting translucent
// colours on the same 5-bit scale as opaque ones.
inline int rep4to5(int v)
{
    return v << 1 | v >> 3;
}

inline int rep3to5(int v)
{
    return v << 2 | v >> 1;
}

// Colour A sits in the low 16 bits and colour B in the high 16, each with its own opaque flag in
// the top bit, so one block can mix an opaque and a translucent colour. Bit 0 is the modulation
// mode, read in decodePvrtc, which is why A's blue has one bit less than B's.
PvrtcColours unpackPvrtc(uint32_t colourWord)
{
    PvrtcColours c;
    if (colourWord & 0x8000u) {
        const int blue4 = int(colourWord >> 1 & 15);
        c.a[0] = int(colourWord >> 10 & 31);
        c.a[1] = int(colourWord >> 5 & 31);
        c.a[2] = blue4 << 1 | blue4 >> 3;
        c.a[3] = 15;
    } else {
        // The 3-bit alpha is doubled to a 4-bit scale and reaches at most 14; 15 is left to the
        // opaque form.
        c.a[3] = int(colourWord >> 12 & 7) * 2;
        c.a[0] = rep4to5(int(colourWord >> 8 & 15));
        c.a[1] = rep4to5(int(colourWord >> 4 & 15));
        c.a[2] = rep3to5(int(colourWord >> 1 & 7));
    }
    if (colourWord & 0x80000000u) {
        c.b[0] = int(colourWord >> 26 & 31);
        c.b[1] = int(colourWord >> 21 & 31);
        c.b[2] = int(colourWord >> 16 & 31);
        c.b[3] = 15;
    } else {
        c.b[3] = int(colourWord >> 28 & 7) * 2;
        c.b[0] = rep4to5(int(colourWord >> 24 & 15));
        c.b[1] = rep4to5(int(colourWord >> 20 & 15));
        c.b[2] = rep4to5(int(colourWord >> 16 & 15));
    }
    return c;
}

} // namespace

void decodeDxt1(const uint8_t* blocks, uint8_t* out, uint32_t width, uint32_t height)
{
    // A side under 4 pixels still takes one block. Larger sides must be multiples of 4, as powers
    // of two are, because the division rounds down. No length is passed, so the caller must supply
    // bw x bh blocks of 8 bytes.
    const uint32_t bw = std::max(1u, width / 4), bh = std::max(1u, height / 4);
    for (uint32_t by = 0; by < bh; ++by)
        for (uint32_t bx = 0; bx < bw; ++bx) {
            const uint8_t* block = blocks + (size_t(by) * bw + bx) * 8;
            Rgb palette[4];
            dxtPalette(block, true, palette);
            const uint32_t indices = le32(block + 4);
            forBlockPixels(bx, by, width, height, [&](uint32_t px, uint32_t py, uint32_t x, uint32_t y) {
                const Rgb& c = palette[indices >> (2 * (4 * y + x)) & 3];
                // Alpha is 255 for every index, so the black entry of the three-colour form comes
                // out opaque.
                put(out, width, px, py, c.r, c.g, c.b, 255);
            });
        }
}

void decodeDxt5(const uint8_t* blocks, uint8_t* out, uint32_t width, uint32_t height)
{
    const uint32_t bw = std::max(1u, width / 4), bh = std::max(1u, height / 4);
    for (uint32_t by = 0; by < bh; ++by)
        for (uint32_t bx = 0; bx < bw; ++bx) {
            const uint8_t* block = blocks + (size_t(by) * bw + bx) * 16;
            const int a0 = block[0], a1 = block[1];
            int alpha[8] = { a0, a1 };
            // With a0 above a1 six values are interpolated between them: 255 and 0 give 219 at
            // index 2 and 36 at index 7. Otherwise, equal endpoints included, there are four
            // steps, and indices 6 and 7 are fixed at 0 and 255.
            if (a1 < a0) {
                for (int i = 1; i < 7; ++i)
                    alpha[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
            } else {
                for (int i = 1; i < 5; ++i)
                    alpha[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
                alpha[6] = 0;
                alpha[7] = 255;
            }
            // The sixteen 3-bit indices fill 48 bits, lowest byte first, and some cross byte
            // borders, so they are gathered into one integer. Pixel 15 uses bits 45 to 47.
            uint64_t alphaBits = 0;
            for (int i = 0; i < 6; ++i)
                alphaBits |= uint64_t(block[2 + i]) << (8 * i);
            Rgb palette[4];
            // DXT5 colour blocks always have four colours, whatever the order of their endpoints.
            dxtPalette(block + 8, false, palette);
            const uint32_t indices = le32(block + 12);
            forBlockPixels(bx, by, width, height, [&](uint32_t px, uint32_t py, uint32_t x, uint32_t y) {
                const uint32_t at = 4 * y + x;
                const Rgb& c = palette[indices >> (2 * at) & 3];
                put(out, width, px, py, c.r, c.g, c.b, alpha[alphaBits >> (3 * at) & 7]);
            });
        }
}

void decodeEtc1(const uint8_t* blocks, uint8_t* out, uint32_t width, uint32_t height, bool alphaImage)
{
    // Partial blocks at the edge count as whole ones: a width of 5 takes 2 blocks.
    const uint32_t bw = (width + 3) / 4, bh = (height + 3) / 4;
    for (uint32_t by = 0; by < bh; ++by)
        for (uint32_t bx = 0; bx < bw; ++bx)
            decodeEtc1Block(blocks + (size_t(by) * bw + bx) * 8, bx, by, width, height,
                [&](uint32_t px, uint32_t py, int r, int g, int b) {
                    // An alpha image carries its values in green, the channel kept here while red
                    // and blue are dropped.
                    if (alphaImage)
                        putAlphaImage(out, width, px, py, g);
                    else
                        put(out, width, px, py, r, g, b, 255);
                });
}

void decodeEtc2(const uint8_t* blocks, uint8_t* out, uint32_t width, uint32_t height, bool rgba)
{
    const uint32_t bw = (width + 3) / 4, bh = (height + 3) / 4;
    const size_t blockBytes = rgba ? 16 : 8;
    // Fetched once, outside the loops, so that the check on the static's initialisation is not
    // repeated for each block.
    const EacProducts& products = eacProducts();
    for (uint32_t by = 0; by < bh; ++by)
        for (uint32_t bx = 0; bx < bw; ++bx) {
            const uint8_t* block = blocks + (size_t(by) * bw + bx) * blockBytes;
            // In the RGBA form the first 8 bytes hold alpha and the last 8 colour. Colour is
            // decoded first because put sets alpha to 255, which the alpha loop below then
            // replaces.
            decodeEtc2ColourBlock(block + (rgba ? 8 : 0), bx, by, width, height,
                [&](uint32_t px, uint32_t py, int r, int g, int b) {
                    put(out, width, px, py, r, g, b, 255);
                });
            if (!rgba)
                continue;
            const int base = block[0], multiplier = block[1] >> 4, table = block[1] & 15;
            uint64_t bits = 0;
            for (int i = 0; i < 6; ++i)
                bits = bits << 8 | block[2 + i];
            forBlockPixels(bx, by, width, height, [&](uint32_t px, uint32_t py, uint32_t x, uint32_t y) {
                // Index number 4x + y, most significant bits first.
                const int index = int(bits >> (45 - 3 * (4 * x + y)) & 7);
                out[(size_t(py) * width + px) * 4 + 3]
                    = uint8_t(clamp255(base + products.value[multiplier][table][index]));
            });
        }
}

// Interleaves the bits of both coordinates, y in the even places and x in the odd ones, up to the
// size of the shorter side; what is left of the longer coordinate goes on top. In an 8 x 4 grid,
// block (5, 1) gives 3 from the low bits plus 1 << 4, so 19. Both sides must be powers of two for
// the indices to fill the grid without gaps.
uint32_t pvrtcTwiddleIndex(uint32_t x, uint32_t y, uint32_t gridWidth, uint32_t gridHeight)
{
    const uint32_t smaller = std::min(gridWidth, gridHeight);
    uint32_t index = 0;
    uint32_t k = 0;
    for (; (1u << k) < smaller; ++k) {
        index |= (y >> k & 1) << (2 * k);
        index |= (x >> k & 1) << (2 * k + 1);
    }
    const uint32_t high = gridWidth > gridHeight ? x >> k : y >> k;
    return index | high << (2 * k);
}

void decodePvrtc(
    const uint8_t* blocks, size_t byteCount, uint8_t* out, uint32_t width, uint32_t height, bool alphaImage)
{
    // PVRTC levels hold at least 2 x 2 blocks, so even a 1 x 1 level takes 32 bytes.
    const uint32_t bw = std::max(2u, width / 4), bh = std::max(2u, height / 4);
    // Share, in quarters, of the right or lower neighbour. Block colours belong to the block's
    // centre, pixel 2, where the share is 0. Pixel 5 lies three pixels past the centre of block 0,
    // so block 1 gets 3 quarters.
    constexpr int kWeight[4] = { 2, 3, 0, 1 };
    // Weight of colour B in eighths, by mode and 2-bit value. In mode 1 value 2 blends like value
    // 1 but also clears alpha, further down.
    constexpr int kModulation[2][4] = { { 0, 3, 5, 8 }, { 0, 4, 4, 8 } };
    auto blockAt = [&](uint32_t bx, uint32_t by) -> const uint8_t* {
        const size_t at = size_t(pvrtcTwiddleIndex(bx, by, bw, bh)) * 8;
        return at + 8 <= byteCount ? blocks + at : nullptr;
    };
    // The four neighbours are unpacked again only when the set changes.
    uint32_t cachedX = UINT32_MAX, cachedY = UINT32_MAX;
    PvrtcColours corner[4];
    for (uint32_t y = 0; y < height; ++y) {
        // Subtracting 2 finds the block whose centre lies at or before the pixel. Signed 64-bit
        // arithmetic is needed because the unsigned difference would wrap in the first two rows.
        const uint32_t yy = uint32_t(std::clamp(int64_t(y) - 2, int64_t(0), int64_t(height) - 1));
        const uint32_t by0 = yy / 4, by1 = std::min(bh - 1, by0 + 1);
        const int wy = kWeight[y % 4];
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t xx = uint32_t(std::clamp(int64_t(x) - 2, int64_t(0), int64_t(width) - 1));
            const uint32_t bx0 = xx / 4, bx1 = std::min(bw - 1, bx0 + 1);
            if (bx0 != cachedX || by0 != cachedY) {
                const uint8_t* p[4]
                    = { blockAt(bx0, by0), blockAt(bx1, by0), blockAt(bx0, by1), blockAt(bx1, by1) };
                // A block that would end past byteCount stops the decoding, and the pixels not yet
                // reached keep their previous contents.
                for (const uint8_t* q : p)
                    if (!q)
                        return;
                for (int i = 0; i < 4; ++i)
                    corner[i] = unpackPvrtc(le32(p[i] + 4));
                cachedX = bx0;
                cachedY = by0;
            }
            const uint8_t* own = blockAt(x / 4, y / 4);
            if (!own)
                return;
            const int wx = kWeight[x % 4];
            // The four weights always add up to 16, so the sums below are 16 times the blended
            // value.
            const int f[4] = { (4 - wx) * (4 - wy), wx * (4 - wy), (4 - wx) * wy, wx * wy };
            int a[4], b[4];
            for (int c = 0; c < 4; ++c) {
                int va = 0, vb = 0;
                for (int i = 0; i < 4; ++i) {
                    va += f[i] * corner[i].a[c];
                    vb += f[i] * corner[i].b[c];
                }
                if (c < 3) {
                    // Scales to 8 bits: a 5-bit 31 sums to 496, halves to 248 and gains 7 to give
                    // 255. Alpha has 4 bits, so 15 sums to 240 and gains 15.
                    a[c] = va / 2 + (va / 2) / 32;
                    b[c] = vb / 2 + (vb / 2) / 32;
                } else {
                    a[c] = va + va / 16;
                    b[c] = vb + vb / 16;
                }
            }
            // Colours are blended from four blocks, but the modulation bits and the mode come from
            // the block that contains the pixel.
            const uint32_t modulation = le32(own);
            const int mode = int(le32(own + 4) & 1);
            const int value = int(modulation >> (2 * (4 * (y % 4) + x % 4)) & 3);
            const int w = kModulation[mode][value];
            int channel[4];
            // Mixes A and B in eighths: with A at 255, B at 0 and w = 3 the result is 1275 >> 3 =
            // 159. It stays between the two colours, so no clamp is needed.
            for (int c = 0; c < 4; ++c)
                channel[c] = (8 * a[c] + w * (b[c] - a[c])) >> 3;
            if (mode == 1 && value == 2)
                channel[3] = 0;
            if (alphaImage)
                putAlphaImage(out, width, x, y, channel[1]);
            else
                put(out, width, x, y, channel[0], channel[1], channel[2], channel[3]);
        }
    }
}
