// text/fonts/fuzz/TrueTypeFontProgramsFuzz.cpp
//
// Fuzz target of hinting over real programs: the font, control value and
// glyph programs of the fixture fonts (DejaVu Sans, Liberation Sans, from
// the Debian packages the tests use), with bytes of them overwritten as
// the input says, run through the glyph scaler at several sizes and
// render modes. Each input is a byte of options (bit 0 the font; bits 1-2
// the size: 9, 12, 17 or 33 ppem; bits 3 and 6 the render mode, mono,
// grey or LCD; bit 4 a non-square size; bit 5 a sheared one), a 16-bit
// glyph index (taken modulo the glyph count), and then edits of four bytes
// each: the program (0 fpgm, 1 prep, 2 the glyph's own), a 16-bit offset
// (modulo the program's length) and the new byte. Glyph and the seven
// after it load as outlines and bitmaps, hinted. Whatever the bytes, every
// load must end with a status: no crash, hang or out-of-bounds access.
#include "text/fonts/GlyphScaler.h"
#include "text/fonts/fuzz/FuzzFontTables.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using namespace fontengine;

const char* const kFonts[2] = { "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf" };

uint32_t be16(const std::vector<uint8_t>& b, uint64_t at)
{
    return at + 2 <= b.size() ? uint32_t(b[at]) << 8 | b[at + 1] : 0;
}
uint32_t be32(const std::vector<uint8_t>& b, uint64_t at)
{
    return be16(b, at) << 16 | be16(b, at + 2);
}

struct Range {
    uint64_t offset = 0, length = 0;
};

// A fixture and where its programs lie in the file.
struct Fixture {
    std::vector<uint8_t> file;
    Range fpgm, prep, glyf, loca, head, maxp;

    explicit Fixture(const char* path)
    {
        std::ifstream in(path, std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        const uint32_t tables = be16(file, 4);
        for (uint32_t i = 0; i < tables; ++i) {
            const uint64_t entry = 12 + 16 * uint64_t(i);
            const uint32_t tag = be32(file, entry);
            Range r { be32(file, entry + 8), be32(file, entry + 12) };
            if (r.offset + r.length > file.size())
                continue;
            struct Named {
                const char* tag;
                Range* range;
            } const named[] = { { "fpgm", &fpgm }, { "prep", &prep }, { "glyf", &glyf }, { "loca", &loca },
                { "head", &head }, { "maxp", &maxp } };
            for (const Named& n : named)
                if (tag
                    == (uint32_t(uint8_t(n.tag[0])) << 24 | uint32_t(uint8_t(n.tag[1])) << 16
                        | uint32_t(uint8_t(n.tag[2])) << 8 | uint8_t(n.tag[3])))
                    *n.range = r;
        }
    }

    uint32_t glyphCount() const { return be16(file, maxp.offset + 4); }

    // The instructions of a simple glyph, or an empty range.
    Range glyphProgram(uint32_t glyph) const
    {
        const bool longLoca = be16(file, head.offset + 50) != 0;
        const uint64_t start = longLoca ? be32(file, loca.offset + 4 * uint64_t(glyph))
                                        : 2 * uint64_t(be16(file, loca.offset + 2 * uint64_t(glyph)));
        const uint64_t end = longLoca ? be32(file, loca.offset + 4 * uint64_t(glyph) + 4)
                                      : 2 * uint64_t(be16(file, loca.offset + 2 * uint64_t(glyph) + 2));
        if (end <= start + 10 || end > glyf.length)
            return {};
        const uint64_t record = glyf.offset + start;
        const int16_t contours = int16_t(be16(file, record));
        if (contours <= 0)
            return {};
        const uint64_t lengthAt = record + 10 + 2 * uint64_t(contours);
        const Range r { lengthAt + 2, be16(file, lengthAt) };
        return r.offset + r.length <= glyf.offset + end ? r : Range {};
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Fixture fixtures[2] = { Fixture(kFonts[0]), Fixture(kFonts[1]) };
    if (size < 3)
        return 0;
    const uint8_t options = data[0];
    const Fixture& fixture = fixtures[options & 1];
    const uint32_t count = fixture.glyphCount();
    if (fixture.file.empty() || count == 0)
        return 0;
    const uint32_t glyph = (uint32_t(data[1]) << 8 | data[2]) % count;
    std::vector<uint8_t> file = fixture.file;
    const Range programs[3] = { fixture.fpgm, fixture.prep, fixture.glyphProgram(glyph) };
    for (size_t at = 3; at + 4 <= size; at += 4) {
        const Range& r = programs[data[at] % 3];
        if (r.length)
            file[r.offset + ((uint32_t(data[at + 1]) << 8 | data[at + 2]) % r.length)] = data[at + 3];
    }

    fuzz::FuzzFont open(std::move(file), false);
    if (!open.font)
        return 0;
    static constexpr int32_t kPpems[4] = { 9, 12, 17, 33 };
    const int32_t ppem = kPpems[options >> 1 & 3];
    const int32_t mode = (options >> 3 & 1) + (options >> 6 & 1);
    FontStatus status = 0;
    GlyphScaler* scaler = glyphScalerCreate(
        fontHeapAllocator(), &status, open.font, fontHeapAllocator(), mode, ScalerHinting);
    if (!scaler)
        return 0;
    const int32_t x = options & 16 ? ppem * 3 << 14 : ppem << 16;
    const int32_t shear = options & 32 ? ppem << 14 : 0;
    const GlyphTransform t = { x, 0, shear, ppem << 16, 0x4000, 0 };
    GlyphOutline outline = {};
    GlyphBitmap bitmap = {};
    for (uint32_t i = 0; i < 8; ++i) {
        FontStatus s = 0;
        glyphScalerGetOutline(scaler, &s, (glyph + i) % count, &t, &outline);
        s = 0;
        glyphScalerGetBitmap(scaler, &s, (glyph + i) % count, &t, &bitmap);
    }
    std::free(outline.words);
    std::free(bitmap.pixels);
    glyphScalerDestroy(scaler);
    return 0;
}
