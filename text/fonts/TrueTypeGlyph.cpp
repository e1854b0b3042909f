// text/fonts/TrueTypeGlyph.cpp
#include "text/fonts/TrueTypeGlyph.h"

#include "text/fonts/FontInstance.h"

namespace fontengine {

namespace {

// Reads a font's tables into a loader, finds and parses glyphs in glyf, and works out oversampling
// factors. ttLoadTableDirectory has to run first, because later steps take table lengths from it;
// ttLoadFontHeader then sets longLoca, which ttLocateGlyph needs to read loca. ttLoadGlyph yields
// a window over the fetched bytes with the ten-byte glyph header already consumed, and the parse
// functions advance its position. Functions that can fail return 0 on success and a nonzero code
// otherwise. Instruction pointers taken from a window point into its bytes, so they last until
// ttReleaseGlyph.
constexpr uint32_t kTableTags[TTTableCount] = { fontTag("loca"), fontTag("maxp"), fontTag("cvt "),
    fontTag("prep"), fontTag("glyf"), fontTag("fpgm"), fontTag("hdmx") };

// Runs parallel to kTableTags: ttLoadTableDirectory uses one index for both, and the other
// functions look lengths up by the TTTable constants. All three orders have to agree.
FontTable* (*const kTableReaders[TTTableCount])(FontInstance*) = { fontGetLocaTable, fontGetMaxpTable,
    fontGetCvtTable, fontGetPrepTable, fontGetGlyfTable, fontGetFpgmTable, fontGetHdmxTable };

uint32_t glyphU16(const uint8_t* p)
{
    return uint32_t(p[0]) << 8 | p[1];
}

uint32_t glyphU32(const uint8_t* p)
{
    return glyphU16(p) << 16 | glyphU16(p + 2);
}

// The sum is taken in 64 bits, so a large n cannot wrap round and pass.
bool has(const TTGlyphWindow* w, uint64_t n)
{
    return uint64_t(w->position) + n <= w->limit;
}

// This reader and the two after it do not check the limit; a caller must have tested the bytes
// with has or by the window's length.
uint32_t readU8(TTGlyphWindow* w)
{
    return w->start[w->position++];
}

uint32_t readU16(TTGlyphWindow* w)
{
    const uint32_t v = glyphU16(w->start + w->position);
    w->position += 2;
    return v;
}

int32_t readS16(TTGlyphWindow* w)
{
    return int16_t(readU16(w));
}

// One loca entry as a glyf offset; false when loca is too short for it.
bool locaEntry(TTLoader* loader, const uint8_t* loca, uint32_t locaLength, uint32_t i, uint32_t* value)
{
    // Short entries hold half the offset and are doubled below: a stored 0x0010 means byte 32.
    // Long entries hold the offset itself.
    const uint64_t size = loader->longLoca ? 4 : 2;
    if ((uint64_t(i) + 1) * size > locaLength)
        return false;
    *value = loader->longLoca ? glyphU32(loca + 4 * uint64_t(i)) : 2 * glyphU16(loca + 2 * uint64_t(i));
    return true;
}

} // namespace

// Reads 32 bytes, the 4-byte version and fourteen 16-bit fields, with no length to check against,
// so the caller must supply that many. The order of the pointers below is the order of the fields
// in the table.
void ttReadMaxp(const uint8_t* bytes, TTMaxp* maxp)
{
    maxp->version = glyphU32(bytes);
    uint16_t* fields[] = { &maxp->numGlyphs, &maxp->maxPoints, &maxp->maxContours, &maxp->maxCompositePoints,
        &maxp->maxCompositeContours, &maxp->maxZones, &maxp->maxTwilightPoints, &maxp->maxStorage,
        &maxp->maxFunctionDefs, &maxp->maxInstructionDefs, &maxp->maxStackElements,
        &maxp->maxSizeOfInstructions, &maxp->maxComponentElements, &maxp->maxComponentDepth };
    for (uint32_t i = 0; i < 14; ++i)
        *fields[i] = uint16_t(glyphU16(bytes + 4 + 2 * i));
}

int32_t ttLoadTableDirectory(TTLoader* loader)
{
    for (uint32_t i = 0; i < TTTableCount; ++i) {
        FontTable* table = kTableReaders[i](loader->font);
        const int64_t length = table ? table->length(table) : 0;
        loader->directory.tag[i] = kTableTags[i];
        // A missing table, or one too long for 32 bits, is recorded with length 0, which the other
        // functions treat as absent.
        loader->directory.length[i] = length > 0 && length <= 0xFFFFFFFF ? uint32_t(length) : 0;
        fontReleaseTable(loader->font);
    }
    return 0;
}

int32_t ttLoadFontHeader(TTLoader* loader, int32_t* outUnitsPerEm, int32_t* outIntegerPpem, TTMaxp* outMaxp)
{
    FontStatus status = 0;
    FontInstance* font = loader->font;
    const int32_t unitsPerEm = fontGetUnitsPerEm(&status, font);
    if (unitsPerEm < kMinUnitsPerEm || unitsPerEm > kMaxUnitsPerEm)
        return 0x140E;
    loader->unitsPerEm = unitsPerEm;
    loader->integerPpem = fontHasIntegerPpem(font) ? 1 : 0;
    loader->longLoca = fontGetIndexToLocFormat(font) != 0;
    int32_t lineGap = 0;
    fontGetLineMetrics(&status, font, &loader->ascent, &loader->descent, &lineGap);
    loader->hheaDescender = fontGetHheaDescender(font);
    // Tested before the fetch, so a short maxp is told apart (0x1409) from one that could not be
    // fetched (0x1408). The out parameters are written at the very end and stay untouched on every
    // failure, though the loader's own fields may already be set.
    if (loader->directory.length[TTTableMaxp] < kMaxpLength)
        return 0x1409;
    const uint8_t* bytes = loader->fetch(loader->client, fontTag("maxp"), 0, kMaxpLength);
    if (!bytes)
        return 0x1408;
    ttReadMaxp(bytes, &loader->maxp);
    loader->release(loader->client, bytes);
    *outUnitsPerEm = unitsPerEm;
    *outIntegerPpem = loader->integerPpem;
    *outMaxp = loader->maxp;
    return 0;
}

// On success the caller owns both ranges and has to release each non-null one through the loader.
// An absent program is no error: it gives a null pointer and length 0.
int32_t ttLoadPrograms(TTLoader* loader, const uint8_t** fontProgram, uint32_t* fontProgramLength,
    const uint8_t** controlValueProgram, uint32_t* controlValueProgramLength)
{
    const uint32_t indexes[2] = { TTTableFpgm, TTTablePrep };
    const uint8_t** bytes[2] = { fontProgram, controlValueProgram };
    uint32_t* lengths[2] = { fontProgramLength, controlValueProgramLength };
    for (uint32_t i = 0; i < 2; ++i) {
        *bytes[i] = nullptr;
        *lengths[i] = loader->directory.length[indexes[i]];
        if (*lengths[i] == 0)
            continue;
        *bytes[i] = loader->fetch(loader->client, kTableTags[indexes[i]], 0, *lengths[i]);
        if (!*bytes[i]) {
            // When the second fetch fails the first program is still held, so it is given back
            // here and its pointer cleared; the caller has nothing to release after an error.
            if (i == 1 && *fontProgram)
                loader->release(loader->client, *fontProgram);
            *fontProgram = nullptr;
            return 0x1408;
        }
    }
    return 0;
}

// values must have room for half the table's length in entries. An odd last byte is ignored, so 5
// bytes give 2 values; a table under 2 bytes succeeds and leaves values untouched.
int32_t ttLoadCvt(TTLoader* loader, int32_t* values)
{
    const uint32_t length = loader->directory.length[TTTableCvt];
    if (length < 2)
        return 0;
    const uint8_t* bytes = loader->fetch(loader->client, fontTag("cvt "), 0, length);
    if (!bytes)
        return 0x1408;
    for (uint32_t i = 0; i < length / 2; ++i)
        values[i] = int16_t(glyphU16(bytes + 2 * uint64_t(i)));
    loader->release(loader->client, bytes);
    return 0;
}

int32_t ttLocateGlyph(
    TTLoader* loader, uint32_t glyphIndex, uint32_t* outOffset, uint32_t* outLength, uint32_t glyphCount)
{
    *outOffset = *outLength = 0;
    const uint32_t locaLength = loader->directory.length[TTTableLoca];
    const uint32_t glyfLength = loader->directory.length[TTTableGlyf];
    const uint64_t entrySize = loader->longLoca ? 4 : 2;
    // A glyph needs its own entry and the next one, hence the + 2: glyph 0 with short entries
    // takes 4 bytes of loca. Once this has passed, the two locaEntry calls below cannot fail.
    if (locaLength == 0 || (uint64_t(glyphIndex) + 2) * entrySize > locaLength)
        return 0x1409;
    const uint8_t* loca = loader->fetch(loader->client, fontTag("loca"), 0, locaLength);
    if (!loca)
        return 0x1408;
    uint32_t offset = 0, next = 0;
    locaEntry(loader, loca, locaLength, glyphIndex, &offset);
    locaEntry(loader, loca, locaLength, glyphIndex + 1, &next);
    uint32_t length = next - offset; // unsigned: a backward short entry fails the range check
    // Long entries alone are repaired this way. Example: with offset 100, next 40 and a following
    // entry of 160, the search stops at 160 and the length is 60.
    if (loader->longLoca && next < offset) {
        // The next entry above this glyph's own gives its end; none up to the
        // glyph count means the glyph runs to the end of glyf.
        length = 0xFFFFFFFF;
        for (uint32_t i = glyphIndex + 2; i <= glyphCount; ++i) {
            uint32_t later = 0;
            if (!locaEntry(loader, loca, locaLength, i, &later))
                break;
            next = later;
            if (later > offset)
                break;
        }
        if (next > offset)
            length = next - offset;
        else if (next == offset)
            length = 0;
        else
            length = offset < glyfLength ? glyfLength - offset : 0;
    }
    loader->release(loader->client, loca);
    // An offset at or past the end of glyf makes the glyph empty rather than an error.
    if (offset >= glyfLength) {
        // Example of the backward short entry: offset 200 and next 100 give a length of 2^32 -
        // 100, and since next is below offset it is not cut here.
        length = 0;
    } else if (next >= offset && uint64_t(offset) + length > glyfLength) {
        // Cut at the end; a short entry that ran backwards keeps its wrapped
        // length, which ttLoadGlyph refuses.
        length = glyfLength - offset;
    }
    *outOffset = offset;
    *outLength = length;
    return 0;
}

// On success the window holds fetched bytes that the caller must release, except for an empty
// glyph, where it is left empty. An empty glyph reports one contour, a zero box and neither the
// simple nor the composite flag.
int32_t ttLoadGlyph(TTLoader* loader, uint32_t glyphIndex, TTGlyphWindow* window, int32_t* outIsComposite,
    int32_t* outIsSimple, int32_t* outContours, TTBox* outBox, uint32_t glyphCount)
{
    *window = {};
    *outIsComposite = *outIsSimple = 0;
    *outContours = 1;
    *outBox = { 0, 0, 0, 0 };
    uint32_t offset = 0, length = 0;
    if (int32_t code = ttLocateGlyph(loader, glyphIndex, &offset, &length, glyphCount))
        return code;
    if (length == 0)
        return 0;
    // The contour count and the four box values take ten bytes, so the five unchecked reads below
    // stay inside the window.
    if (length < 10)
        return 0x140D;
    if (uint64_t(offset) + length > loader->directory.length[TTTableGlyf])
        return 0x1409;
    const uint8_t* bytes = loader->fetch(loader->client, fontTag("glyf"), offset, length);
    if (!bytes)
        return 0x1408;
    window->start = bytes;
    window->limit = length;
    const int32_t contours = readS16(window);
    TTBox box;
    box.xMin = readS16(window);
    box.yMin = readS16(window);
    box.xMax = readS16(window);
    box.yMax = readS16(window);
    int32_t code = 0;
    if (contours < -1)
        code = 0x1407;
    else if (box.xMax < box.xMin || box.yMax < box.yMin)
        code = 0x1400;
    // The window already owns the bytes at this point, so they have to be released before the
    // error leaves.
    if (code) {
        ttReleaseGlyph(loader, window);
        return code;
    }
    *outBox = box;
    *outContours = contours;
    if (contours == -1) {
        *outIsComposite = 1;
    } else if (contours == 0 && length == 10) {
        *outContours = 1;
        *outBox = { 0, 0, 0, 0 };
        ttReleaseGlyph(loader, window);
    } else {
        *outIsSimple = 1;
    }
    return 0;
}

// Fills the zone from index 0. loadedPoints and loadedContours count what is already loaded and
// are used just for the limits on the total. The zone's counts are set at the very end, but its
// arrays may be partly overwritten when an error is returned.
int32_t ttParseSimpleGlyph(TTGlyphWindow* w, const TTMaxp& maxp, TTZone* zone, int32_t contours,
    uint32_t loadedPoints, uint32_t loadedContours, const uint8_t** outInstructions, uint32_t* outLength)
{
    if (contours < 1 || contours > maxp.maxContours)
        return 0x1403;
    // Covers the contour ends and the instruction length after them, so neither is checked again
    // when read.
    if (!has(w, 2 * uint64_t(contours) + 2))
        return 0x140D;
    const uint64_t contourLimit
        = maxp.maxContours > maxp.maxCompositeContours ? maxp.maxContours : maxp.maxCompositeContours;
    if (uint64_t(loadedContours) + uint32_t(contours) > contourLimit
        || uint32_t(contours) > zone->contourCapacity)
        return 0x1403;
    const uint64_t pointLimit
        = maxp.maxPoints > maxp.maxCompositePoints ? maxp.maxPoints : maxp.maxCompositePoints;
    int32_t previous = -1;
    for (int32_t i = 0; i < contours; ++i) {
        const int32_t end = readS16(w);
        const bool last = i == contours - 1;
        // Ends must rise strictly, which rules out empty contours. Ends of 3 and 7 give contours 0
        // to 3 and 4 to 7, eight points in all. The last end is exempt from maxPoints here because
        // the total is checked against pointLimit below.
        if (end <= previous || (!last && end >= maxp.maxPoints) || end < 0)
            return 0x1401;
        zone->contourStarts[i] = uint16_t(previous + 1);
        zone->contourEnds[i] = uint16_t(end);
        previous = end;
    }
    const uint32_t points = uint32_t(previous) + 1;
    if (uint64_t(loadedPoints) + points > pointLimit || points > zone->pointCapacity)
        return 0x1401;
    const uint32_t instructionLength = readU16(w);
    if (!has(w, instructionLength))
        return 0x140D;
    *outInstructions = w->start + w->position;
    *outLength = instructionLength;
    w->position += instructionLength;

    // The flags, expanded into the on-curve array (reduced to bit 0 once
    // the coordinates are read).
    uint8_t* flags = zone->onCurve;
    // A flag with bit 8 is followed by a count of further copies: with four points, one flag and a
    // count of 3 fill them all. A count beyond the remaining points is refused before writing, so
    // the array cannot be overrun.
    for (uint32_t i = 0; i < points;) {
        if (!has(w, 1))
            return 0x140D;
        const uint8_t flag = uint8_t(readU8(w));
        flags[i++] = flag;
        if (flag & 8) {
            if (!has(w, 1))
                return 0x140D;
            const uint32_t repeat = readU8(w);
            if (repeat > points - i)
                return i == points ? 0x1401 : 0x140D;
            for (uint32_t r = 0; r < repeat; ++r)
                flags[i++] = flag;
        }
    }
    int32_t* axes[2] = { zone->ux, zone->uy };
    // All x values come before the y values in the data, so the axes cannot be read together.
    for (uint32_t axis = 0; axis < 2; ++axis) {
        const uint8_t shortBit = axis ? 4 : 2, sameBit = axis ? 32 : 16;
        int16_t value = 0;
        for (uint32_t i = 0; i < points; ++i) {
            const uint8_t flag = flags[i];
            // With the short bit, the delta is one unsigned byte and the same bit is its sign, set
            // for plus. Without it, a set same bit repeats the previous value and takes no bytes,
            // and a clear one reads a signed 16-bit delta. From 100, a short byte of 30 with the
            // same bit clear gives 70.
            if (flag & shortBit) {
                if (!has(w, 1))
                    return 0x140D;
                const int32_t delta = int32_t(readU8(w));
                value = int16_t(value + (flag & sameBit ? delta : -delta));
            } else if (!(flag & sameBit)) {
                if (!has(w, 2))
                    return 0x140D;
                value = int16_t(value + readS16(w));
            }
            axes[axis][i] = value;
        }
    }
    // Has to wait until both axes are done, because the y pass still needs bits 4 and 32 of each
    // flag.
    for (uint32_t i = 0; i < points; ++i)
        flags[i] &= 1;
    zone->pointCount = points;
    zone->contourCount = uint32_t(contours);
    return 0;
}

int32_t ttParseComponent(TTGlyphWindow* w, TTComponent* c)
{
    // Counts whole 16-bit words, so an odd last byte does not count as available.
    const uint32_t available = (w->position <= w->limit ? w->limit - w->position : 0) & ~1u;
    if (available < 4)
        return 0x140D;
    const uint32_t flags = glyphU16(w->start + w->position);
    // The size of the whole record: 6 bytes for the flags, glyph and two byte arguments, 2 more
    // for word arguments, then the scale. Flags 0x43 need 6 + 2 + 4 = 12 bytes. The scale bits are
    // tested in the same order as in the reading below, and the two must stay in step, since those
    // reads are unchecked.
    uint32_t needed = 6 + (flags & 1 ? 2 : 0);
    needed += flags & 0x80 ? 8 : flags & 0x40 ? 4 : flags & 8 ? 2 : 0;
    if (available < needed)
        return 0x140D;
    w->position += 2;
    c->flags = flags;
    c->glyph = readU16(w);
    c->argsAreOffsets = flags & 2 ? 1 : 0;
    int32_t a1, a2;
    if (flags & 1) {
        a1 = readS16(w);
        a2 = readS16(w);
    } else if (c->argsAreOffsets) {
        // Byte arguments are signed as offsets but unsigned as point numbers: 0xFE is -2 here and
        // 254 in the other branch.
        a1 = int8_t(readU8(w));
        a2 = int8_t(readU8(w));
    } else {
        a1 = int32_t(readU8(w));
        a2 = int32_t(readU8(w));
    }
    if (c->argsAreOffsets) {
        c->dx = a1;
        c->dy = a2;
        c->parentPoint = c->childPoint = 0;
    } else {
        c->dx = c->dy = 0;
        // Word arguments were read as signed, so the mask restores large point numbers: -1 becomes
        // 65535.
        c->parentPoint = uint32_t(a1) & 0xFFFF;
        c->childPoint = uint32_t(a2) & 0xFFFF;
    }
    // Turns 2.14 into 16.16: 0x4000 becomes 0x10000, which is 1.0, and 0x2000 becomes 0x8000,
    // which is 0.5.
    auto f2Dot14 = [w] { return readS16(w) * 4; };
    c->transform = { 0x10000, 0, 0, 0x10000 };
    c->hasScale = (flags & (0x08 | 0x40 | 0x80)) ? 1 : 0;
    if (flags & 0x80) {
        c->transform.a = f2Dot14();
        c->transform.b = f2Dot14();
        c->transform.c = f2Dot14();
        c->transform.d = f2Dot14();
    } else if (flags & 0x40) {
        c->transform.a = f2Dot14();
        c->transform.d = f2Dot14();
    } else if (flags & 0x08) {
        c->transform.a = c->transform.d = f2Dot14();
    }
    c->roundToGrid = flags & 0x04 ? 1 : 0;
    c->hasInstructions = flags & 0x100 ? 1 : 0;
    c->useMyMetrics = flags & 0x200 ? 1 : 0;
    // With neither bit set, scaledOffset keeps the value the caller put there, so the caller
    // supplies the default. With both set, the result is 0.
    if (flags & (0x800 | 0x1000))
        c->scaledOffset = (flags & 0x800) && !(flags & 0x1000) ? 1 : 0;
    c->isLast = flags & 0x20 ? 0 : 1;
    return w->position > w->limit ? 0x140D : 0;
}

// Expects the window to stand just after the last component. The pointer it returns borrows the
// window's bytes; nothing is copied.
int32_t ttParseCompositeInstructions(TTGlyphWindow* w, const uint8_t** outInstructions, uint32_t* outLength)
{
    if (!has(w, 2))
        return 0x140D;
    const uint32_t length = readU16(w);
    if (!has(w, length))
        return 0x140D;
    *outInstructions = w->start + w->position;
    *outLength = length;
    w->position += length;
    return 0;
}

int32_t ttGetHorizontalMetrics(TTLoader* loader, uint32_t glyph, int32_t* advance, int32_t* leftSideBearing)
{
    FontStatus status = 0;
    *advance = fontGetAdvanceWidth(&status, loader->font, glyph);
    *leftSideBearing = fontGetLeftSideBearing(&status, loader->font, glyph);
    return 0;
}

int32_t ttGetVerticalMetrics(
    TTLoader* loader, uint32_t glyph, const TTBox& box, int32_t* advance, int32_t* topSideBearing)
{
    if (box.xMax < box.xMin || box.yMax < box.yMin)
        return 0x1400;
    FontStatus status = 0;
    // Without vertical metrics the line's ascent and descent stand in: ascent 1900, descent -500
    // and a yMax of 1500 give an advance of 2400 and a top side bearing of 400.
    if (fontHasVerticalMetrics(loader->font)) {
        *advance = fontGetAdvanceHeight(&status, loader->font, glyph);
        *topSideBearing = fontGetTopSideBearing(&status, loader->font, glyph);
    } else {
        *advance = loader->ascent - loader->descent;
        *topSideBearing = loader->ascent - box.yMax;
    }
    return 0;
}

// Clears the window as well, so a second call, or a call on the window of an empty glyph, does
// nothing.
void ttReleaseGlyph(TTLoader* loader, TTGlyphWindow* window)
{
    if (window->start)
        loader->release(loader->client, window->start);
    *window = {};
}

int32_t ttCheckRenderFactors(TTRenderFactors* f)
{
    static constexpr int32_t kTotals[] = { 1, 2, 3, 4, 6, 8, 9, 10, 16 };
    bool known = false;
    for (int32_t t : kTotals)
        known = known || t == f->total;
    if (!known || f->xDivisor < 1 || f->xDivisor > f->total || f->yDivisor < 1 || f->yDivisor > f->total
        || (f->hintMode != 0 && f->hintMode != 7))
        return -13;
    // Example: a total of 8 with divisors 1 and 4 gives 8 and 2, and the smaller becomes 1,
    // leaving 8 by 1. When both are equal, x keeps its factor and y becomes 1.
    int32_t x = f->total / f->xDivisor, y = f->total / f->yDivisor;
    // Oversampling runs along one axis only: the smaller factor becomes 1.
    if (x < y)
        x = 1;
    else
        y = 1;
    f->xOversample = x;
    f->yOversample = y;
    f->maxOversample = x > y ? x : y;
    return 0;
}

int32_t ttRenderModeFactors(int32_t renderMode, TTRenderFactors* f)
{
    struct Row {
        int32_t hintMode, total, xDivisor, yDivisor;
    };
    static constexpr Row kRows[] = { { 0, 1, 1, 1 }, { 7, 8, 1, 4 }, { 7, 6, 1, 3 } };
    // A mode outside 0 to 2 leaves the factors as the caller set them, so custom factors can be
    // passed in; they still go through the check below.
    if (renderMode >= 0 && renderMode < 3) {
        const Row& row = kRows[renderMode];
        f->hintMode = row.hintMode;
        f->total = row.total;
        f->xDivisor = row.xDivisor;
        f->yDivisor = row.yDivisor;
    }
    return ttCheckRenderFactors(f);
}

} // namespace fontengine
