// text/fonts/CffFont.cpp
#include "text/fonts/CffFont.h"

#include <cstring>

namespace fontengine {

namespace {

// Reads a CFF table into a CffFont and hands out the bytes of its charstrings and subroutines.
// cffFontOpen walks the header and the INDEXes in file order, and parseDict stores the DICT values
// in the font's fields. A CID font loads its private data per glyph, so cffSelectFd has to run
// before a glyph's widths, blues or local subroutines are used. Opened buffers hold a locked span
// of the table until cffBufferClose. The number stack serves both the DICT parser and the
// charstring interpreter, and errors are recorded in the status rather than thrown.
void failCffFont(FontStatus* status, FontErrorKind kind, uint32_t location)
{
    fontSetError(status, fontErrorCode(kind, FontModuleCff, location));
}

// The reader: one position over the table.
struct CffReader {
    FontTable* table;
    FontStatus* status;
    int64_t position;

    // The position advances whether or not the read succeeded, so a loop bounded by position still
    // comes to an end.
    uint32_t card8()
    {
        const uint32_t v = table->readU8(table, status, position);
        position += 1;
        return v;
    }
    uint32_t card16()
    {
        const uint32_t v = table->readU16(table, status, position);
        position += 2;
        return v;
    }
    // Reads size bytes, high byte first. It suits both the INDEX offsets of one to four bytes and
    // the four-byte DICT integers.
    uint32_t offset(uint32_t size)
    {
        uint32_t v = 0;
        for (uint32_t i = 0; i < size; ++i)
            v = v << 8 | card8();
        return v;
    }
};

// In 16.16: 0.039625 * 65536 is 2596.86, rounded up.
constexpr int32_t kDefaultBlueScale = 2597; // 0.039625
// The most values kept from each DICT array; readDelta drops the ones beyond.
constexpr uint32_t kMaxBlueValues = 14;
constexpr uint32_t kMaxOtherBlues = 10;
constexpr uint32_t kMaxStemSnap = 12;

// Reads the INDEX at the reader's position; leaves the reader after it.
void readIndex(CffReader& reader, CffIndex* index)
{
    std::memset(index, 0, sizeof(*index));
    index->count = reader.card16();
    // An empty INDEX is just its two count bytes, with no offset size and no offsets, so reading
    // on would swallow bytes of whatever follows.
    if (index->count == 0) {
        index->end = reader.position;
        return;
    }
    index->offSize = reader.card8();
    if (index->offSize < 1 || index->offSize > 4) {
        failCffFont(reader.status, FontErrorBadData, __LINE__);
        // Gives the arithmetic below a valid size. The error is already recorded.
        index->offSize = 1;
    }
    index->offsetsPos = reader.position;
    // There are count + 1 offsets, the last one marking the end of the data, and they count from
    // the byte before the data. With count 2, one-byte offsets at 100 and a last offset of 11, the
    // data starts at 103 and ends before 113.
    index->dataBase = index->offsetsPos + int64_t(index->count + 1) * index->offSize;
    // Skips to the last offset. The ones before it are not looked at here; indexElement checks an
    // element's pair when it is asked for.
    reader.position = index->offsetsPos + int64_t(index->count) * index->offSize;
    const uint32_t last = reader.offset(index->offSize);
    index->end = index->dataBase + int64_t(last) - 1;
    reader.position = index->end;
}

// Element i's span; false (FontErrorBadData) when out of range or
// malformed.
bool indexElement(CffFont* font, const CffIndex& index, int64_t i, int64_t* start, int64_t* length)
{
    // The index is signed and 64-bit, so a subroutine number that is negative after adding the
    // bias is caught here.
    if (i < 0 || i >= int64_t(index.count)) {
        failCffFont(font->status, FontErrorBadData, __LINE__);
        return false;
    }
    // Two neighbouring offsets are read in a row: the element's start, and the start of the next
    // one, which is its end.
    CffReader reader = { font->table, font->status, index.offsetsPos + i * index.offSize };
    const int64_t first = reader.offset(index.offSize);
    const int64_t next = reader.offset(index.offSize);
    // Offsets start at 1 and never run backwards; a font that says
    // otherwise would hand out a span before the INDEX's data.
    if (first < 1 || next < first) {
        failCffFont(font->status, FontErrorBadData, __LINE__);
        return false;
    }
    *start = index.dataBase + first - 1;
    *length = next - first;
    // The span is not yet compared with the table's size; openElement does that once it has locked
    // it.
    return !fontFailed(font->status);
}

// Subroutine numbers are stored minus this bias, so that small fonts get by with short number
// encodings. With 300 subroutines the bias is 107 and the stored numbers run from -107 to 192.
int32_t bias(uint32_t count)
{
    return count < 1240 ? 107 : count < 33900 ? 1131 : 32768;
}

// A DICT may leave out values that equal their defaults, so these must be set before each Private
// DICT is parsed. Otherwise a CID font would carry values over from the font DICT selected before.
void resetPrivate(CffFont* font)
{
    std::memset(&font->blueValues, 0, sizeof(CffBlues));
    font->otherBlues = font->familyBlues = font->familyOtherBlues = font->blueValues;
    font->stemSnapH = font->stemSnapV = font->blueValues;
    font->defaultWidthX = font->nominalWidthX = 0;
    font->blueScale = kDefaultBlueScale;
    // Shift and fuzz are 16.16 values, 7 and 1.
    font->blueShift = 7 << 16;
    font->blueFuzz = 1 << 16;
    // Marks the standard widths as not given; cffHighContrast relies on this being below zero.
    font->stdHW = font->stdVW = -1;
    font->languageGroup = 0;
    font->privateOffset = font->privateSize = 0;
    font->subrsOffset = 0;
    std::memset(&font->localSubrs, 0, sizeof(CffIndex));
    font->localBias = 0;
}

// A delta array of at most max values; blue arrays keep an even count.
void readDelta(CffOperandStack* stack, CffBlues* out, uint32_t max, bool even)
{
    uint32_t n = stack->count;
    if (n > max) {
        // Drops from the top of the stack, so the first max values are the ones kept.
        cffStackDrop(stack, n - max);
        n = max;
    }
    // The last value is on top, so the array is filled from the back.
    for (uint32_t i = n; i > 0; --i)
        out->values[i - 1] = cffPopFixed(stack);
    // A running sum of font data: it saturates rather than wraps.
    for (uint32_t i = 1; i < n; ++i)
        out->values[i] = fontClamp32(int64_t(out->values[i]) + out->values[i - 1]);
    // Clearing the lowest bit drops an unpaired last value: 7 becomes 6.
    out->count = even ? n & ~1u : n;
}

// A real number (operator 30) at the reader; pushes it or reports
// FontErrorBadData.
void readReal(CffReader& reader, int64_t end, CffOperandStack* stack)
{
    // The number is gathered as an integer mantissa and a power of ten. For 0.039625 these are
    // 39625 and -6.
    uint32_t mantissa = 0;
    int64_t decimalExponent = 0; // one step per nibble: 64 bits cannot overflow
    int32_t exponent = 0;
    bool negative = false, negativeExponent = false;
    bool point = false, inExponent = false, dropping = false, rounded = false;
    bool first = true;
    uint32_t byte = 0;
    for (int64_t nibbleIndex = 0;; ++nibbleIndex) {
        if ((nibbleIndex & 1) == 0) {
            // A read past the table fails and gives 0, a digit: a DICT whose
            // length runs past the table must end here, not at its length.
            if (reader.position >= end || fontFailed(reader.status)) {
                failCffFont(reader.status, FontErrorBadData, __LINE__);
                return;
            }
            byte = reader.card8();
        }
        // Each byte holds two nibbles, the high one first.
        const uint32_t nibble = nibbleIndex & 1 ? byte & 0xF : byte >> 4;
        if (nibble <= 9) {
            if (inExponent) {
                // At this limit one more digit gives at most 2147483639, which still fits.
                if (exponent > 214748363) {
                    failCffFont(reader.status, FontErrorBadData, __LINE__);
                    return;
                }
                exponent = exponent * 10 + int32_t(nibble);
            } else if (!dropping && mantissa <= 214748363) {
                // The same limit keeps the mantissa within 31 bits, even after the rounding step
                // below. A digit behind the point lowers the exponent by one to make up for the
                // multiplication.
                mantissa = mantissa * 10 + nibble;
                if (point)
                    decimalExponent -= 1;
            } else {
                // The first digit that no longer fits rounds the mantissa, and the later ones do
                // not. Each digit dropped before the point still counts as a factor of ten:
                // 12345678901 becomes 1234567890 with exponent 1.
                if (!rounded && nibble >= 5)
                    mantissa += 1;
                rounded = true;
                dropping = true;
                if (!point)
                    decimalExponent += 1;
            }
        } else if (nibble == 0xA) {
            // A second point, or a point inside the exponent, is malformed.
            if (point || inExponent) {
                failCffFont(reader.status, FontErrorBadData, __LINE__);
                return;
            }
            point = true;
        } else if (nibble == 0xB || nibble == 0xC) {
            if (inExponent) {
                failCffFont(reader.status, FontErrorBadData, __LINE__);
                return;
            }
            inExponent = true;
            negativeExponent = nibble == 0xC;
        } else if (nibble == 0xE) {
            // A minus sign is accepted only as the very first nibble; a negative exponent has its
            // own nibble, 0xC.
            if (!first) {
                failCffFont(reader.status, FontErrorBadData, __LINE__);
                return;
            }
            negative = true;
        } else if (nibble == 0xF) {
            // If the end mark is a high nibble, the low nibble of that byte is ignored, as the
            // whole byte is already read.
            break;
        } else {
            failCffFont(reader.status, FontErrorBadData, __LINE__);
            return;
        }
        first = false;
    }
    // Joins the written exponent with the shift from the point: 1.5E-3 has mantissa 15 and a total
    // of -1 - 3 = -4. The range check below allows the cast to 32 bits.
    int64_t total = decimalExponent + (negativeExponent ? -int64_t(exponent) : exponent);
    if (total > 0x7FFFFFFF || total < -0x7FFFFFFF) {
        failCffFont(reader.status, FontErrorBadData, __LINE__);
        return;
    }
    // Zero stays zero whatever its exponent; any other mantissa passes the
    // 32-bit range within ten steps, so the loop below never runs long.
    if (mantissa == 0)
        total = 0;
    // Works off positive powers here, so 12E2 becomes 1200 with exponent 0. Negative powers are
    // left to cffRealToNumber.
    while (total > 0) {
        if (mantissa > 214748363) {
            failCffFont(reader.status, FontErrorBadData, __LINE__);
            return;
        }
        mantissa *= 10;
        total -= 1;
    }
    cffPushNumber(stack, cffRealToNumber(mantissa, int32_t(total), negative));
}

// Parses one DICT of the Top, font or Private kind.
void parseDict(CffFont* font, int64_t start, int64_t length)
{
    // Operands come before their operator, so they are stacked until an operator byte takes them.
    CffOperandStack stack;
    cffStackInit(&stack, font->status);
    CffReader reader = { font->table, font->status, start };
    const int64_t end = start + length;
    // The status has to be checked as well as the position, or a failed read would go on being
    // parsed as DICT data.
    while (reader.position < end && !fontFailed(font->status)) {
        const uint32_t b0 = reader.card8();
        if (b0 >= 32 && b0 <= 246) {
            cffPushInteger(&stack, int32_t(b0) - 139);
        } else if (b0 >= 247 && b0 <= 250) {
            cffPushInteger(&stack, (int32_t(b0) - 247) * 256 + int32_t(reader.card8()) + 108);
        } else if (b0 >= 251 && b0 <= 254) {
            cffPushInteger(&stack, -(int32_t(b0) - 251) * 256 - int32_t(reader.card8()) - 108);
        } else if (b0 == 28) {
            cffPushInteger(&stack, int16_t(reader.card16()));
        } else if (b0 == 29) {
            cffPushInteger(&stack, int32_t(reader.offset(4)));
        } else if (b0 == 30) {
            readReal(reader, end, &stack);
        } else if ((b0 >= 22 && b0 <= 27) || b0 == 31 || b0 == 255) {
            // These byte values are reserved, so there is no telling how many bytes would follow
            // them.
            failCffFont(font->status, FontErrorBadData, __LINE__);
            break;
        } else if (b0 == 12) {
            const uint32_t x = reader.card8();
            switch (x) {
            case 0:
            case 1:
            case 5:
            case 21:
            case 22:
            case 32:
            case 34:
            case 35:
            case 38:
                // The value is not kept; popping it checks that an integer operand is present.
                cffPopInteger(&stack);
                break;
            case 2:
            case 3:
            case 4:
            case 8:
            case 15:
            case 31:
                cffPopFixed(&stack);
                break;
            case 6:
                font->charstringType = cffPopInteger(&stack);
                if (font->charstringType != 2 && font->charstringType != 3)
                    failCffFont(font->status, FontErrorBadData, __LINE__);
                break;
            case 7: {
                int32_t m[6];
                // The last operand is on top, so the matrix is filled backwards. Fract keeps more
                // digits than 16.16, which matters for entries around 0.001.
                for (int32_t i = 5; i >= 0; --i)
                    m[i] = cffPopFract(&stack);
                font->fontMatrix = { m[0], m[1], m[2], m[3], m[4], m[5] };
                break;
            }
            case 9: {
                const int32_t scale = cffPopFixed(&stack);
                // A negative scale is ignored and the value set before it stays.
                if (scale >= 0)
                    font->blueScale = scale;
                break;
            }
            case 10:
                font->blueShift = cffPopFixed(&stack);
                break;
            case 11:
                font->blueFuzz = cffPopFixed(&stack);
                break;
            case 12:
                readDelta(&stack, &font->stemSnapH, kMaxStemSnap, false);
                break;
            case 13:
                readDelta(&stack, &font->stemSnapV, kMaxStemSnap, false);
                break;
            case 16:
                if (cffPopInteger(&stack) != -1)
                    failCffFont(font->status, FontErrorBadData, __LINE__);
                break;
            case 17:
                font->languageGroup = cffPopInteger(&stack);
                break;
            case 30:
                cffPopInteger(&stack);
                cffPopInteger(&stack);
                cffPopInteger(&stack);
                // This operator marks a CID font. Its three operands are checked and dropped; the
                // flag makes cffFontOpen read the FDArray instead of a single Private DICT.
                font->cid = 1;
                break;
            case 33:
                if (cffPopInteger(&stack) != 0)
                    failCffFont(font->status, FontErrorBadData, __LINE__);
                break;
            case 36:
                font->fdArrayOffset = font->tableBase + cffPopInteger(&stack);
                break;
            case 37:
                font->fdSelectOffset = font->tableBase + cffPopInteger(&stack);
                break;
            // Accepted without looking at the operands, which the clear below discards.
            case 14:
            case 18:
            case 19:
            case 23:
            case 40:
            case 41:
                break;
            default: // 20, 24..29, 39, above 41
                failCffFont(font->status, FontErrorBadData, __LINE__);
                break;
            }
            // Leftover operands must not reach the next operator, where they would be taken for
            // its own.
            cffStackClear(&stack);
        } else {
            switch (b0) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4:
            case 13:
                cffPopInteger(&stack);
                break;
            case 5:
                for (int32_t i = 0; i < 4; ++i)
                    cffPopFixed(&stack);
                break;
            case 6:
                readDelta(&stack, &font->blueValues, kMaxBlueValues, true);
                break;
            case 7:
                readDelta(&stack, &font->otherBlues, kMaxOtherBlues, true);
                break;
            case 8:
                readDelta(&stack, &font->familyBlues, kMaxBlueValues, true);
                break;
            case 9:
                readDelta(&stack, &font->familyOtherBlues, kMaxOtherBlues, true);
                break;
            case 10:
                font->stdHW = cffPopFixed(&stack);
                break;
            case 11:
                font->stdVW = cffPopFixed(&stack);
                break;
            case 17:
                font->charStringsOffset = font->tableBase + cffPopInteger(&stack);
                break;
            case 18: {
                // The operator is written as size, then offset, so the offset is popped first.
                const int32_t offset = cffPopInteger(&stack);
                font->privateSize = cffPopInteger(&stack);
                font->privateOffset = font->tableBase + offset;
                break;
            }
            case 19:
                // Unlike the other offsets, this one counts from the start of the DICT that
                // contains it and not from the start of the table.
                font->subrsOffset = start + cffPopInteger(&stack);
                break;
            case 20:
                font->defaultWidthX = cffPopFixed(&stack);
                break;
            case 21:
                font->nominalWidthX = cffPopFixed(&stack);
                break;
            default: // 14, 15, 16 and the reserved operators
                break;
            }
            cffStackClear(&stack);
        }
    }
    // The loop tests the position only between tokens, so a last number or operator can reach past
    // the DICT's length. That is an error.
    if (reader.position > end)
        failCffFont(font->status, FontErrorBadData, __LINE__);
}

// Reads the Private DICT that the DICT parsed before points to, then the local subroutines that it
// points to in turn. A size of 0 is allowed and leaves the defaults in place.
void loadPrivate(CffFont* font)
{
    if (font->privateOffset <= 0 || font->privateSize < 0) {
        failCffFont(font->status, FontErrorBadData, __LINE__);
        return;
    }
    // parseDict accepts the subroutine operator in any DICT, so a value left from the one before
    // is cleared first.
    font->subrsOffset = 0;
    parseDict(font, font->privateOffset, font->privateSize);
    // Without local subroutines the INDEX stays empty as resetPrivate left it, and a call to one
    // fails the range check.
    if (font->subrsOffset && !fontFailed(font->status)) {
        CffReader reader = { font->table, font->status, font->subrsOffset };
        readIndex(reader, &font->localSubrs);
        font->localBias = bias(font->localSubrs.count);
    }
}

// Finds which font DICT a glyph uses. Without a select table it is the first one; on an error it
// is 0 as well, so the caller has to check the status.
uint32_t fdForGlyph(CffFont* font, uint32_t glyph)
{
    if (!font->fdSelectOffset)
        return 0;
    CffReader reader = { font->table, font->status, font->fdSelectOffset };
    const uint32_t format = reader.card8();
    // Format 0 holds one byte per glyph, reached directly.
    if (format == 0) {
        reader.position += glyph;
        return reader.card8();
    }
    if (format != 3) {
        failCffFont(font->status, FontErrorBadData, __LINE__);
        return 0;
    }
    const uint32_t ranges = reader.card16();
    if (ranges == 0)
        return 0;
    // Format 3 lists a first glyph and a DICT number per range, and a range ends where the next
    // begins. With 0, DICT 0, 50, DICT 1, 80, glyph 60 misses 0..49 and is found in 50..79 with
    // DICT 1.
    uint32_t first = reader.card16();
    for (uint32_t i = 0; i < ranges && !fontFailed(font->status); ++i) {
        const uint32_t fd = reader.card8();
        const uint32_t next = reader.card16();
        if (glyph >= first && glyph < next)
            return fd;
        // Once a range ends at or beyond the last glyph, further ranges have nothing to add, so a
        // glyph not found by now is an error.
        if (next >= font->charStrings.count)
            break;
        first = next;
    }
    failCffFont(font->status, FontErrorBadData, __LINE__);
    return 0;
}

// Locks an element's bytes and points the buffer at them. Returns 0 on success and 1 on failure. A
// failed open holds no lock, so the caller has nothing to close.
int32_t openElement(CffFont* font, const CffIndex& index, int64_t element, CffBuffer* buffer)
{
    *buffer = CffBuffer {};
    buffer->table = font->table;
    buffer->status = font->status;
    int64_t start = 0, length = 0;
    if (fontFailed(font->status) || !indexElement(font, index, element, &start, &length))
        return 1;
    buffer->span.offset = start;
    buffer->span.length = length;
    font->table->lockSpan(font->table, font->status, &buffer->span);
    // The lock may yield fewer bytes than asked for when the element runs past the table. That
    // partial lock is given back at once.
    if (!buffer->span.data || buffer->span.length < length) {
        if (buffer->span.token)
            font->table->unlockSpan(font->table, &buffer->span);
        buffer->span = FontTableSpan {};
        failCffFont(font->status, FontErrorBadData, __LINE__);
        return 1;
    }
    buffer->start = buffer->cursor = buffer->span.data;
    buffer->end = buffer->span.data + length;
    return 0;
}

} // namespace

void cffStackInit(CffOperandStack* stack, FontStatus* status)
{
    stack->status = status;
    stack->count = 0;
}

void cffStackFailRange(CffOperandStack* stack)
{
    failCffFont(stack->status, FontErrorRange, __LINE__);
}

// Does not convert: a fixed or fractional number where an integer belongs is an error, stays on
// the stack and yields 0.
int32_t cffPopInteger(CffOperandStack* stack)
{
    if (stack->count == 0 || stack->types[stack->count - 1] != CffNumberInteger) {
        failCffFont(stack->status, FontErrorRange, __LINE__);
        return 0;
    }
    stack->count -= 1;
    return stack->values[stack->count];
}

// Takes a number of any kind and converts it to 16.16. An empty stack records an error and yields
// 0.
int32_t cffPopFixed(CffOperandStack* stack)
{
    if (stack->count == 0) {
        failCffFont(stack->status, FontErrorRange, __LINE__);
        return 0;
    }
    stack->count -= 1;
    return cffNumberAsFixed(stack->values[stack->count], stack->types[stack->count]);
}

int32_t cffPopFract(CffOperandStack* stack)
{
    if (stack->count == 0) {
        failCffFont(stack->status, FontErrorRange, __LINE__);
        return 0;
    }
    stack->count -= 1;
    // Widened to 64 bits so that scaling to 2.30 cannot overflow. A Fixed of 0.5 is 32768, and
    // times 16384 that is 2^29, which is 0.5 in 2.30.
    const int64_t v = stack->values[stack->count];
    const CffNumberType type = stack->types[stack->count];
    // A Fract holds [-2, 2): larger values saturate.
    const int64_t f = type == CffNumberFract ? v
        : type == CffNumberFixed             ? v * 16384
                                             : v * (int64_t(1) << 30);
    // The integer 2 would be 2^31 and becomes the largest value below it, while -2 fits exactly.
    return f > 0x7FFFFFFF ? 0x7FFFFFFF : f < -0x80000000LL ? int32_t(0x80000000) : int32_t(f);
}

// Removes n numbers from the top. Asking for more than there are empties the stack and records an
// error.
void cffStackDrop(CffOperandStack* stack, uint32_t n)
{
    if (n > stack->count) {
        failCffFont(stack->status, FontErrorRange, __LINE__);
        stack->count = 0;
        return;
    }
    stack->count -= n;
}

void cffBufferFailEnd(CffBuffer* buffer)
{
    failCffFont(buffer->status, FontErrorBadData, __LINE__);
}

// Resetting the buffer also forgets the token, so closing it a second time does nothing.
void cffBufferClose(CffBuffer* buffer)
{
    if (buffer->table && buffer->span.token)
        buffer->table->unlockSpan(buffer->table, &buffer->span);
    *buffer = CffBuffer {};
}

int32_t cffSubrBias(uint32_t count)
{
    return bias(count);
}

// Opens the font or returns null with the error in status. The font keeps the status and table
// pointers, so both must outlive it.
CffFont* cffFontOpen(FontAllocator* allocator, FontStatus* status, FontTable* table)
{
    if (!table) {
        failCffFont(status, FontErrorBadArgument, __LINE__);
        return nullptr;
    }
    auto* font = static_cast<CffFont*>(fontAllocZeroed(allocator, status, sizeof(CffFont), FontModuleCff));
    if (!font)
        return nullptr;
    font->allocator = allocator;
    font->status = status;
    font->table = table;
    font->tableBase = 0;
    // No font DICT is selected yet, so the first cffSelectFd for a CID font loads one.
    font->currentFd = -1;
    // 0.001 in 2.30, the usual 1000 units per em, for fonts that give no matrix.
    font->fontMatrix = { 1073742, 0, 0, 1073742, 0, 0 };
    font->charstringType = 2;
    resetPrivate(font);

    CffReader reader = { table, status, 0 };
    font->major = reader.card8();
    font->minor = reader.card8();
    font->hdrSize = reader.card8();
    font->offSize = reader.card8();
    // Errors up to the final check do not return at once; the later steps are skipped by their
    // status tests and the font is freed in one place.
    if (font->major != 1)
        failCffFont(status, FontErrorBadData, __LINE__);
    // The header gives its own size, so any bytes beyond the four read here are skipped.
    reader.position = font->hdrSize;
    readIndex(reader, &font->nameIndex);
    if (font->nameIndex.count != 1)
        failCffFont(status, FontErrorBadData, __LINE__);
    // The INDEXes follow each other without gaps, and each read leaves the reader at the start of
    // the next. This order must not change.
    readIndex(reader, &font->topDictIndex);
    readIndex(reader, &font->stringIndex);
    readIndex(reader, &font->globalSubrs);
    font->globalBias = bias(font->globalSubrs.count);
    if (!fontFailed(status)) {
        int64_t start = 0, length = 0;
        if (indexElement(font, font->topDictIndex, 0, &start, &length))
            parseDict(font, start, length);
    }
    // A font without charstrings has no glyphs to offer, so the offset is required.
    if (!fontFailed(status) && font->charStringsOffset <= 0)
        failCffFont(status, FontErrorBadData, __LINE__);
    // Saved before any font DICT is parsed, since parseDict writes a matrix found there over
    // fontMatrix.
    font->topFontMatrix = font->fontMatrix;
    if (!fontFailed(status)) {
        reader.position = font->charStringsOffset;
        readIndex(reader, &font->charStrings);
    }
    if (!fontFailed(status)) {
        if (font->cid) {
            if (font->fdArrayOffset > 0) {
                reader.position = font->fdArrayOffset;
                readIndex(reader, &font->fdArray);
            }
            // Both select formats store the DICT number in one byte, so no more than 256 can be
            // addressed.
            if (font->fdArray.count < 1 || font->fdArray.count > 256)
                failCffFont(status, FontErrorBadData, __LINE__);
        } else {
            loadPrivate(font);
        }
    }
    if (fontFailed(status)) {
        cffFontClose(font);
        return nullptr;
    }
    return font;
}

// Frees the font record and accepts null. The table is not closed here and stays with the caller.
void cffFontClose(CffFont* font)
{
    if (font)
        fontFree(font->allocator, font);
}

uint32_t cffGlyphCount(const CffFont* font)
{
    return font ? font->charStrings.count : 0;
}

// Loads the private data of the glyph's font DICT. Returns 1 when it was replaced, so that values
// derived from it can be rebuilt, and 0 when it is unchanged or loading failed.
int32_t cffSelectFd(CffFont* font, uint32_t glyph)
{
    if (!font->cid)
        return 0;
    const uint32_t fd = fdForGlyph(font, glyph);
    // The status is tested too, because a failed lookup gives 0, which could match the current
    // DICT and hide the error.
    if (int32_t(fd) == font->currentFd && !fontFailed(font->status))
        return 0;
    resetPrivate(font);
    // A font DICT may have no matrix of its own, and the one from the DICT selected before must
    // not remain.
    font->fontMatrix = font->topFontMatrix;
    int64_t start = 0, length = 0;
    if (!fontFailed(font->status) && indexElement(font, font->fdArray, fd, &start, &length)) {
        font->privateOffset = 0;
        parseDict(font, start, length);
        if (!fontFailed(font->status))
            loadPrivate(font);
    }
    if (fontFailed(font->status)) {
        // The fields may be half filled now. Forgetting the selection forces a full load next
        // time.
        font->currentFd = -1;
        return 0;
    }
    font->currentFd = int32_t(fd);
    return 1;
}

int32_t cffOpenCharstring(CffFont* font, uint32_t glyph, CffBuffer* buffer)
{
    return openElement(font, font->charStrings, glyph, buffer);
}

// Takes the number as written in the charstring and adds the bias in 64 bits, so an extreme number
// fails the range check instead of wrapping.
int32_t cffOpenGlobalSubr(CffFont* font, int32_t number, CffBuffer* buffer)
{
    return openElement(font, font->globalSubrs, int64_t(number) + font->globalBias, buffer);
}

int32_t cffOpenLocalSubr(CffFont* font, int32_t number, CffBuffer* buffer)
{
    return openElement(font, font->localSubrs, int64_t(number) + font->localBias, buffer);
}

// True when the vertical standard width is more than twice the horizontal one: 40 against 100 is,
// 50 against 100 is not. A horizontal width that was never given is -1 and makes this false.
bool cffHighContrast(const CffFont* font)
{
    return font->stdHW > 0 && int64_t(2) * font->stdHW < font->stdVW;
}

} // namespace fontengine
