// text/fonts/fuzz/TrueTypeHintingFuzz.cpp
//
// Fuzz target of the hinting interpreter. Each input is a byte of options
// (bits 0-1 the size: 1, 9, 12 or 33 ppem; bit 2 hint mode 7 with x
// oversampled 8 times; bit 3 a non-square size; bit 4 measure the glyph
// zone's scaled originals; bit 5 grey), three 16-bit lengths, the font
// program, the control value program and a glyph program of those
// lengths, and then the values of the CVT, the storage area and the points
// of both zones. The font program runs once, the control value program
// and the glyph program twice (the second glyph run sees what the first
// left). Whatever the bytes, every run must end with 0 or an error code:
// no crash, hang or out-of-bounds access.
#include "text/fonts/TrueTypeInterpreter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace fontengine;

constexpr uint32_t kPoints = 24;
constexpr uint32_t kTwilightPoints = 8;

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t byte() { return at < size ? data[at++] : 0; }
    int32_t word() { return int16_t(uint16_t(byte() << 8 | byte())); }
    std::vector<uint8_t> bytes(size_t n)
    {
        const size_t take = at < size ? (n < size - at ? n : size - at) : 0;
        std::vector<uint8_t> out(data + at, data + at + take);
        at += take;
        return out;
    }
};

struct Zone {
    std::vector<uint8_t> memory;
    TTZone zone {};
    Zone(uint32_t points, uint32_t contours)
    {
        memory.assign(size_t(ttZoneBytes(points + kPhantomPoints, contours + 1)) + 64, 0);
        ttBindZone(&zone, memory.data(), points + kPhantomPoints, contours + 1);
        ttInitZone(&zone, points, 1);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in { data, size };
    const uint8_t options = in.byte();
    const uint32_t lengths[3]
        = { uint32_t(uint16_t(in.word())), uint32_t(uint16_t(in.word())), uint32_t(uint16_t(in.word())) };
    const std::vector<uint8_t> fpgm = in.bytes(lengths[0]);
    const std::vector<uint8_t> prep = in.bytes(lengths[1]);
    const std::vector<uint8_t> glyphProgram = in.bytes(lengths[2]);

    static constexpr int32_t kPpems[4] = { 1, 9, 12, 33 };
    const int32_t ppem = kPpems[options & 3];
    TTSizeScale scale {};
    ttMakeScaler(&scale.x, ppem << 16, 2048);
    scale.y = scale.cvt = scale.x;
    if (options & 8)
        ttMakeScaler(&scale.y, (ppem << 16) / 2, 2048);

    std::vector<int32_t> stack(48), storage(16), cvt(40);
    std::vector<TTDefinition> functions(12), idefs(4);
    TTGlobalState gs {};
    gs.maxp.maxStorage = uint16_t(storage.size());
    gs.maxp.maxFunctionDefs = uint16_t(functions.size());
    gs.maxp.maxInstructionDefs = uint16_t(idefs.size());
    gs.maxp.maxStackElements = uint16_t(stack.size());
    gs.maxp.maxContours = 3;
    gs.maxp.maxTwilightPoints = kTwilightPoints;
    gs.stack = stack.data();
    gs.stackSize = uint32_t(stack.size());
    gs.storage = storage.data();
    gs.storageSize = uint32_t(storage.size());
    gs.cvt = cvt.data();
    gs.cvtCount = uint16_t(cvt.size());
    gs.functions = functions.data();
    gs.instructionDefs = idefs.data();
    gs.scale = &scale;
    gs.ppem = uint16_t(ppem);
    gs.pointSize = uint16_t(ppem);
    gs.square = options & 8 ? 0 : 1;
    gs.xStretch = 0x10000;
    gs.yStretch = options & 8 ? 0x8000 : 0x10000;
    gs.transformBits = options & 8 ? 2 : 0;
    gs.scaledOriginals = options & 16 ? 1 : 0;
    gs.grayscale = options & 32 ? 1 : 0;
    gs.fontProgram = fpgm.empty() ? nullptr : fpgm.data();
    gs.fontProgramLength = uint32_t(fpgm.size());
    gs.controlValueProgram = prep.empty() ? nullptr : prep.data();
    gs.controlValueProgramLength = uint32_t(prep.size());
    // Small budgets keep each input quick; the checks are the same.
    gs.instructionBudget = 200000;
    ttResetGraphicsDefaults(&gs);
    for (int32_t& v : cvt)
        v = in.word();
    for (int32_t& v : storage)
        v = in.word();

    Zone twilight(kTwilightPoints, 1);
    Zone glyph(kPoints, 3);
    // Three contours of the glyph zone, split where the input says.
    const uint32_t a = in.byte() % kPoints, b = in.byte() % kPoints;
    const uint32_t first = a < b ? a : b, second = a < b ? b : a;
    glyph.zone.contourCount = 3;
    glyph.zone.contourStarts[0] = 0;
    glyph.zone.contourEnds[0] = uint16_t(first);
    glyph.zone.contourStarts[1] = uint16_t(first + 1 > second ? second : first + 1);
    glyph.zone.contourEnds[1] = uint16_t(second);
    glyph.zone.contourStarts[2] = uint16_t(second + 1 > kPoints - 1 ? kPoints - 1 : second + 1);
    glyph.zone.contourEnds[2] = uint16_t(kPoints - 1);
    for (uint32_t i = 0; i < kPoints + kPhantomPoints; ++i) {
        glyph.zone.ux[i] = in.word();
        glyph.zone.uy[i] = in.word();
        glyph.zone.x[i] = glyph.zone.ox[i] = ttScaleValue(scale.x, glyph.zone.ux[i]);
        glyph.zone.y[i] = glyph.zone.oy[i] = ttScaleValue(scale.y, glyph.zone.uy[i]);
        glyph.zone.onCurve[i] = in.byte() & 1;
    }

    TTGlyphRequest request {};
    request.factors.hintMode = options & 4 ? 7 : 0;
    request.factors.xOversample = options & 4 ? 8 : 1;
    request.factors.yOversample = 1;
    ttRunFontProgram(&twilight.zone, &glyph.zone, &gs, &request);
    const uint8_t* program = glyphProgram.data();
    for (int round = 0; round < 2; ++round) {
        ttRunControlValueProgram(&twilight.zone, &glyph.zone, &gs, &request);
        int32_t scanType = 0, scanControl = 0, changed = 0;
        ttRunGlyphProgram(&twilight.zone, &glyph.zone, program, program + glyphProgram.size(), &gs, &scanType,
            &scanControl, &changed, &request);
    }
    return 0;
}
