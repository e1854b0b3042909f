// text/fonts/TrueTypeHintCorrections.cpp
//
// Corrections keyed to the exact bytes of glyph and control value programs
// that misbehave under oversampled hinting (hint mode 7): their hints move
// points by whole pixels along an axis the rasteriser samples at a finer
// grid. Each rule compares bytes only; no rule applies under other modes
// except the MIRP one, which is independent of the mode.
#include "text/fonts/TrueTypeExecContext.h"

#include <cstring>

namespace fontengine {

namespace {

struct ProgramBytes {
    const uint8_t* data;
    uint32_t length;
};
template <size_t N> constexpr ProgramBytes bytesOf(const uint8_t (&a)[N])
{
    return { a, uint32_t(N) };
}

constexpr uint8_t kShpixStill1[] = { 0x4B, 0x54, 0x58, 0x38, 0x1B, 0x21, 0x21, 0x59 };
constexpr uint8_t kShpixSmallY[] = { 0x4B, 0x53, 0x23, 0x4B, 0x51, 0x5A, 0x58, 0x38, 0x1B, 0x21, 0x21, 0x59 };
constexpr uint8_t kShpixStill2[] = { 0x23, 0x4B, 0x54, 0x58, 0x20, 0x20, 0x60, 0xB0, 0x01, 0x60, 0x25, 0x8A,
    0x38, 0x1B, 0x23, 0x21, 0x59, 0xB8, 0xFF, 0xFF, 0x60 };
constexpr uint8_t kShpixStill3[] = { 0x20, 0x2F, 0xB0, 0x07, 0x2B, 0x5C, 0x58, 0x20, 0x20, 0x47, 0x23, 0x46,
    0x61, 0x6A, 0x20, 0x58, 0x20, 0x64, 0x62, 0x38, 0x1B, 0x21, 0x21, 0x59, 0x1B, 0x21, 0x59 };
constexpr uint8_t kRs22[] = { 0xB0, 0x16, 0x43, 0x58 };
constexpr uint8_t kRs24a[] = { 0x01, 0x18, 0xB0, 0x18, 0x43, 0x58 };
constexpr uint8_t kRs24b[] = { 0x01, 0xB0, 0x18, 0x43, 0x58 };
constexpr uint8_t kIfFalse[] = { 0x01, 0x20, 0xB0, 0x03, 0x25, 0x23, 0x4A, 0xB0, 0x40, 0x60, 0xB0, 0x20, 0x63,
    0x20, 0xB0, 0x00, 0x52, 0x58 };
constexpr uint8_t kIfBlock[] = { 0xBD, 0x00, 0x0C, 0xFF, 0xFB, 0x00, 0x08, 0xFF, 0xD6, 0x00, 0x02, 0xFF, 0xD6,
    0x38, 0x38, 0x38, 0x59 };
constexpr uint8_t kWcvtfTail[] = { 0xB0, 0x00, 0x45, 0xB0, 0x0A, 0x8B, 0x1B, 0xB0, 0x00, 0x59, 0xB1, 0x21,
    0x01, 0x88, 0x52, 0x58, 0xB0, 0x08, 0x63, 0x59, 0x42 };
constexpr uint8_t kMirpPlain[] = { 0x20, 0x20, 0xB0, 0x01, 0x60, 0x46, 0xB0, 0x40, 0x23, 0x42, 0x2F, 0xB0,
    0x01, 0x60, 0x20, 0xB0, 0x64, 0xE0, 0x00, 0xB0, 0x03, 0xE0, 0x01 };

bool oversampled(const TTExecContext& c)
{
    return c.hintMode == 7;
}

// The range being run is exactly these bytes: the glyph's program, or the
// body of a function it called. The exact-match rules are function bodies
// that take their arguments from the stack, which a glyph's own program
// (starting on an empty stack) could never be.
bool rangeIs(const TTExecContext& c, ProgramBytes b)
{
    return c.start && uint64_t(c.end - c.start) == b.length && std::memcmp(c.start, b.data, b.length) == 0;
}
bool glyphProgramStartsWith(const TTExecContext& c, ProgramBytes b)
{
    return c.glyphProgram && c.glyphProgramLength > b.length
        && std::memcmp(c.glyphProgram, b.data, b.length) == 0;
}

} // namespace

bool ttStorageReadsZero(const TTExecContext& c, int32_t index)
{
    if (!oversampled(c) || !ttInGlyphProgram(c))
        return false;
    if (index == 22)
        return glyphProgramStartsWith(c, bytesOf(kRs22));
    if (index == 24)
        return glyphProgramStartsWith(c, bytesOf(kRs24a)) || glyphProgramStartsWith(c, bytesOf(kRs24b));
    return false;
}

bool ttControlValueProgramStops(const TTExecContext& c, const uint8_t* ip, int32_t index)
{
    if (!oversampled(c) || index != 0 || c.gs->programKind != TTProgramControlValue)
        return false;
    const uint64_t rest = uint64_t(c.end - (ip + 1));
    return rest == sizeof(kWcvtfTail) && std::memcmp(ip + 1, kWcvtfTail, sizeof(kWcvtfTail)) == 0;
}

bool ttIfTakesFalseBranch(const TTExecContext& c, const uint8_t* ip)
{
    if (!oversampled(c) || !ttInGlyphProgram(c))
        return false;
    if (glyphProgramStartsWith(c, bytesOf(kIfFalse)))
        return true;
    return uint64_t(c.end - (ip + 1)) > sizeof(kIfBlock)
        && std::memcmp(ip + 1, kIfBlock, sizeof(kIfBlock)) == 0;
}

void ttCorrectShpix(const TTExecContext& c, int32_t* moveX, int32_t* moveY)
{
    if (!oversampled(c) || !ttInGlyphProgram(c))
        return;
    if (rangeIs(c, bytesOf(kShpixStill1)) || rangeIs(c, bytesOf(kShpixStill2))
        || rangeIs(c, bytesOf(kShpixStill3))) {
        *moveX = 0;
        *moveY = 0;
    } else if (rangeIs(c, bytesOf(kShpixSmallY))) {
        *moveX = 0;
        if (*moveY > 64 || *moveY < -64)
            *moveY = 0;
    }
}

bool ttSkipsSoftCutIn(const TTExecContext& c)
{
    return oversampled(c) && ttInGlyphProgram(c) && rangeIs(c, bytesOf(kMirpPlain));
}

// MIRP[0xE4] at offset 177 of a 231-byte range, at 10 ppem or less, holds
// its point: the one instruction whose move breaks the glyph at small sizes.
bool ttMirpHolds(const TTExecContext& c, const uint8_t* ip)
{
    return *ip == 0xE4 && c.gs->ppem <= 10 && c.end - c.start == 231 && ip - c.start == 177;
}

} // namespace fontengine
