// text/fonts/tests/TrueTypeHintingTestSupport.h
//
// An interpreter state with its buffers, a twilight zone and a glyph zone
// of a few points, for running small programs: results come back through
// the storage area (storeTop writes the top k stack entries into
// storage[k-1..0]), points through the zones.
#pragma once

#include "text/fonts/TrueTypeInterpreter.h"

#include <cstdint>
#include <vector>

namespace fontengine::test {

using Program = std::vector<uint8_t>;

// Joins two programs end to end; a is taken by value, so neither operand of the caller changes.
// Program is a plain std::vector, so only code whose name lookup reaches this namespace finds this
// operator.
inline Program operator+(Program a, const Program& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// PUSHB of each value (0..255).
inline Program pushB(std::initializer_list<int> values)
{
    Program p;
    for (int v : values) {
        p.push_back(0xB0);
        p.push_back(uint8_t(v));
    }
    return p;
}
// PUSHW of one signed 16-bit value.
inline Program pushW(int v)
{
    // High byte first: -3 is 0xFFFD and becomes B8 FF FD.
    return { 0xB8, uint8_t(uint16_t(v) >> 8), uint8_t(v) };
}

// Moves the top k entries into storage[k-1..0] (the top into k-1).
inline Program storeTop(int k)
{
    Program p;
    // Each round pushes the index, swaps it under the value and stores with WS, consuming the
    // entry. With k = 2 the top goes to storage[1] and the next to storage[0], so storage reads in
    // push order.
    for (int i = k - 1; i >= 0; --i)
        p = p + Program { 0xB0, uint8_t(i), 0x23, 0x42 };
    return p;
}

// The zone is bound to memory's buffer, so memory must not be resized afterwards.
struct TTZoneBuffer {
    std::vector<uint8_t> memory;
    TTZone zone {};
    TTZoneBuffer(uint32_t points, uint32_t contours)
    {
        memory.assign(size_t(ttZoneBytes(points + kPhantomPoints, contours + 1)) + 64, 0);
        ttBindZone(&zone, memory.data(), points + kPhantomPoints, contours + 1);
        ttInitZone(&zone, points, contours);
    }
    // Sets current, scaled original and unscaled positions alike, so the point counts as unmoved;
    // writing zone.x alone afterwards imitates a moved one. Touch flags stay as they were.
    void set(uint32_t p, int32_t x, int32_t y)
    {
        zone.x[p] = zone.ox[p] = x;
        zone.y[p] = zone.oy[p] = y;
        zone.ux[p] = x;
        zone.uy[p] = y;
    }
};

// Storage, definitions and result flags carry over between runs of one instance, so call runFont
// before a glyph program that uses its functions. gs points into this object's own members, so a
// copy would still refer to the source.
struct Hinter {
    std::vector<int32_t> stack = std::vector<int32_t>(64);
    std::vector<int32_t> storage = std::vector<int32_t>(32);
    std::vector<int32_t> cvt = std::vector<int32_t>(50);
    std::vector<TTDefinition> functions = std::vector<TTDefinition>(8);
    std::vector<TTDefinition> idefs = std::vector<TTDefinition>(4);
    TTSizeScale scale {};
    TTZoneBuffer twilight { 8, 1 };
    TTZoneBuffer glyph { 8, 1 };
    TTGlobalState gs {};
    TTGlyphRequest request {};
    Program fpgm, prep;

    explicit Hinter(int ppem = 12)
    {
        gs.maxp.maxStorage = uint16_t(storage.size());
        gs.maxp.maxFunctionDefs = uint16_t(functions.size());
        gs.maxp.maxInstructionDefs = uint16_t(idefs.size());
        gs.maxp.maxStackElements = uint16_t(stack.size());
        gs.maxp.maxContours = 4;
        gs.stack = stack.data();
        gs.stackSize = uint32_t(stack.size());
        gs.storage = storage.data();
        gs.storageSize = uint32_t(storage.size());
        gs.cvt = cvt.data();
        gs.cvtCount = uint16_t(cvt.size());
        gs.functions = functions.data();
        gs.instructionDefs = idefs.data();
        // The size is 16.16 pixels over a 1000-unit em: 12 ppem passes 786432.
        ttMakeScaler(&scale.x, ppem << 16, 1000);
        scale.y = scale.cvt = scale.x;
        gs.scale = &scale;
        gs.ppem = uint16_t(ppem);
        gs.pointSize = uint16_t(ppem);
        gs.square = 1;
        gs.xStretch = gs.yStretch = 0x10000;
        gs.scaledOriginals = 1;
        ttResetGraphicsDefaults(&gs);
        for (TTDefinition& f : functions)
            f.owner = kTTUndefined;
        // Glyph point i starts at x = 100 * i on the baseline, so point 5 is at 500; twilight
        // points start at the origin.
        for (uint32_t i = 0; i < 8; ++i) {
            glyph.set(i, int32_t(i) * 100, 0);
            twilight.set(i, 0, 0);
        }
        request.factors.xOversample = request.factors.yOversample = 1;
    }
    // Repeated before each run because assigning fpgm or prep can move their bytes.
    void setPrograms()
    {
        gs.fontProgram = fpgm.empty() ? nullptr : fpgm.data();
        gs.fontProgramLength = uint32_t(fpgm.size());
        gs.controlValueProgram = prep.empty() ? nullptr : prep.data();
        gs.controlValueProgramLength = uint32_t(prep.size());
    }
    int32_t runFont()
    {
        setPrograms();
        return ttRunFontProgram(&twilight.zone, &glyph.zone, &gs, &request);
    }
    int32_t runPrep()
    {
        setPrograms();
        return ttRunControlValueProgram(&twilight.zone, &glyph.zone, &gs, &request);
    }
    int32_t runGlyph(const Program& program)
    {
        setPrograms();
        return ttRunGlyphProgram(&twilight.zone, &glyph.zone, program.data(), program.data() + program.size(),
            &gs, nullptr, nullptr, nullptr, &request);
    }
};

} // namespace fontengine::test
