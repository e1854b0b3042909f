// text/fonts/CffFont.h
//
// The CFF table of a CFF-flavoured font, as far as the glyph scaler needs
// it: header, INDEXes, the Top DICT, the Private DICT (for CID-keyed fonts
// the FDArray, FDSelect and the Private DICT of each glyph's font DICT),
// and byte cursors over charstrings and subroutines. Glyphs are addressed
// by index only, so charset and Encoding are not read.
//
// Invariants of a CffFont that cffFontOpen returned: the header's major
// version is 1, the Name INDEX holds one font, the CharStrings INDEX is
// located, and a CID-keyed font has an FDArray of 1 to 256 font DICTs. The
// Private values are those of the font DICT currentFd (of the font itself
// when it is not CID-keyed).
#pragma once

#include "text/fonts/FixedPoint.h"
#include "text/fonts/FontTable.h"

namespace fontengine {

struct CffIndex {
    uint32_t count;
    uint32_t offSize;
    int64_t offsetsPos;
    int64_t dataBase;
    int64_t end; // the position just after the INDEX
};

// The operand stack of DICTs and charstrings.
struct CffOperandStack {
    FontStatus* status;
    uint32_t count;
    int32_t values[48];
    CffNumberType types[48];
};

void cffStackInit(CffOperandStack* stack, FontStatus* status);
// FontErrorRange for the stack's owner: the failing half of the inline
// operations, which the charstring interpreter runs for every operand.
void cffStackFailRange(CffOperandStack* stack);
inline void cffPushNumber(CffOperandStack* stack, CffNumber number)
{
    if (stack->count >= 48) {
        cffStackFailRange(stack);
        return;
    }
    stack->values[stack->count] = number.value;
    stack->types[stack->count] = number.type;
    stack->count += 1;
}
inline void cffPushInteger(CffOperandStack* stack, int32_t value)
{
    cffPushNumber(stack, { value, CffNumberInteger });
}
inline void cffPushFixed(CffOperandStack* stack, int32_t value)
{
    cffPushNumber(stack, { value, CffNumberFixed });
}
// An operand as Fixed; integers beyond the Fixed range saturate rather
// than wrap.
inline int32_t cffNumberAsFixed(int32_t value, CffNumberType type)
{
    if (type == CffNumberInteger) {
        if (value > 32767)
            return 0x7FFFFFFF;
        if (value < -32768)
            return int32_t(0x80000000);
        return int32_t(uint32_t(value) << 16);
    }
    if (type == CffNumberFract)
        return int32_t((int64_t(value) + 8192) >> 14);
    return value;
}
int32_t cffPopInteger(CffOperandStack* stack);
int32_t cffPopFixed(CffOperandStack* stack);
int32_t cffPopFract(CffOperandStack* stack);
// Entry index from the bottom, as Fixed.
inline int32_t cffStackFixed(CffOperandStack* stack, uint32_t index)
{
    if (index >= stack->count) {
        cffStackFailRange(stack);
        return 0;
    }
    return cffNumberAsFixed(stack->values[index], stack->types[index]);
}
void cffStackDrop(CffOperandStack* stack, uint32_t n);
inline void cffStackClear(CffOperandStack* stack)
{
    stack->count = 0;
}

// A cursor over one charstring or subroutine, its bytes locked.
struct CffBuffer {
    FontTable* table;
    FontStatus* status;
    FontTableSpan span;
    const uint8_t* start;
    const uint8_t* end;
    const uint8_t* cursor;
};

// FontErrorBadData for the buffer's owner.
void cffBufferFailEnd(CffBuffer* buffer);
// Past the end: FontErrorBadData, 0.
inline uint8_t cffBufferRead(CffBuffer* buffer)
{
    if (buffer->cursor >= buffer->end) {
        cffBufferFailEnd(buffer);
        return 0;
    }
    return *buffer->cursor++;
}
inline bool cffBufferAtEnd(const CffBuffer* buffer)
{
    return buffer->cursor >= buffer->end;
}
void cffBufferClose(CffBuffer* buffer);

struct CffBlues {
    uint32_t count;
    int32_t values[14];
};

struct CffFont {
    FontAllocator* allocator;
    FontStatus* status;
    FontTable* table;
    int64_t tableBase;
    uint32_t major, minor, hdrSize, offSize;
    CffIndex nameIndex, topDictIndex, stringIndex, globalSubrs;
    int32_t globalBias;
    CffIndex charStrings, fdArray, localSubrs;
    int32_t localBias;
    int32_t cid;
    int64_t charStringsOffset;
    int64_t privateOffset, privateSize;
    int64_t subrsOffset; // 0: none
    int64_t fdArrayOffset, fdSelectOffset; // 0: none
    int32_t currentFd;
    FractMatrix fontMatrix;
    FractMatrix topFontMatrix;
    int32_t charstringType;
    // Private values.
    CffBlues blueValues, otherBlues, familyBlues, familyOtherBlues;
    CffBlues stemSnapH, stemSnapV;
    int32_t defaultWidthX, nominalWidthX;
    int32_t blueScale, blueShift, blueFuzz;
    int32_t stdHW, stdVW;
    int32_t languageGroup;
};

// Opens the CFF table read through table (which stays the caller's).
CffFont* cffFontOpen(FontAllocator* allocator, FontStatus* status, FontTable* table);
void cffFontClose(CffFont* font);
uint32_t cffGlyphCount(const CffFont* font);
// 1 when another font DICT was loaded (darkening and blue zones must be
// recomputed), else 0.
int32_t cffSelectFd(CffFont* font, uint32_t glyph);
// 0 on success. Subroutine numbers are the charstring's operands; the bias
// is added here.
int32_t cffOpenCharstring(CffFont* font, uint32_t glyph, CffBuffer* buffer);
int32_t cffOpenGlobalSubr(CffFont* font, int32_t number, CffBuffer* buffer);
int32_t cffOpenLocalSubr(CffFont* font, int32_t number, CffBuffer* buffer);
// StdHW > 0 and 2 * StdHW < StdVW.
bool cffHighContrast(const CffFont* font);
// The bias of a subroutine INDEX of count entries.
int32_t cffSubrBias(uint32_t count);

} // namespace fontengine
