// text/fonts/GlyphBuffer.h
//
// The one working record of text layout: a paragraph's code points, one
// GlyphRecord each, with a CharMapEntry per record (plus an end sentinel)
// that ties it back to the caller's text. Analysis writes levels, scripts
// and boundaries into the records, shaping turns code points into glyphs in
// place, line composition substitutes ranges and undoes them. There is no
// run record: a run is a maximal range of records that agree on what the
// current step cares about, found by scanning.
//
// Invariants: count <= capacity; charMap has capacity + 1 entries and entry
// count is the sentinel; a record's extra is the shared default (never
// written) or owned by that record; a group's nested buffer and a graphic's
// box are owned by their record.
//
// Failure: every operation reports through the sticky error word (first
// error wins); operations that allocate do nothing once it is set, and a
// failed step leaves the records as they were before it.
#pragma once

#include "text/fonts/FontEngine.h"

#include <cstdint>

namespace fontengine {

struct FontInstance;
struct GlyphBuffer;

// A bit field of a 32-bit attribute word.
struct GlyphBits {
    uint32_t shift;
    uint32_t width;
};

constexpr uint32_t glyphBitsGet(uint32_t word, GlyphBits f)
{
    return word >> f.shift & ((1u << f.width) - 1);
}

constexpr uint32_t glyphBitsSet(uint32_t word, GlyphBits f, uint32_t value)
{
    const uint32_t mask = ((1u << f.width) - 1) << f.shift;
    return (word & ~mask) | (value << f.shift & mask);
}

// GlyphRecord::attributes
constexpr GlyphBits kGlyphKind { 0, 3 };
constexpr GlyphBits kGlyphParagraphOdd { 3, 1 };
constexpr GlyphBits kGlyphLevel { 4, 7 };
constexpr GlyphBits kGlyphTrailing { 11, 1 };
constexpr GlyphBits kGlyphJustifyRole { 12, 2 };
constexpr GlyphBits kGlyphRotation { 14, 3 };
constexpr GlyphBits kGlyphBreakClass { 17, 7 };
constexpr GlyphBits kGlyphZeroAdvance { 24, 1 };
constexpr GlyphBits kGlyphControl { 25, 1 };
constexpr GlyphBits kGlyphFromFallback { 26, 1 };
// GlyphRecord::attributes2
constexpr GlyphBits kGlyphSqueeze { 0, 2 };
constexpr GlyphBits kGlyphCaseClass { 2, 3 };
constexpr GlyphBits kGlyphTitling { 5, 1 };
constexpr GlyphBits kGlyphDigitCase { 6, 2 };
constexpr GlyphBits kGlyphDigitWidth { 8, 2 };
constexpr GlyphBits kGlyphSlashedZero { 10, 1 };
constexpr GlyphBits kGlyphChainRoot { 11, 1 };
constexpr GlyphBits kGlyphScript { 12, 8 };
constexpr GlyphBits kGlyphShapeClass { 20, 8 };

enum GlyphKind : uint32_t {
    GlyphKindCharacter = 0, // not yet mapped: glyph holds the code point
    GlyphKindGlyph = 1,
    GlyphKindSynthesizedSpace = 3,
    GlyphKindGroup = 4, // payload is a nested GlyphBuffer
    GlyphKindGraphic = 7, // payload is a GlyphGraphicBox
    // A record a held removal left in place (released, owning nothing);
    // none remains after glyphBufferCompact.
    GlyphKindRemoved = 6,
};

constexpr uint32_t kGlyphScriptUnassigned = 255;

// CharMapEntry::low
constexpr uint32_t kMapTextOffset = 0x0FFFFFFF;
constexpr uint32_t kMapAtomBoundary = 1u << 29;
constexpr uint32_t kMapWordBoundary = 1u << 30;
constexpr uint32_t kMapClusterStart = 1u << 31;
// CharMapEntry::high: the join between the record before and this one.
constexpr GlyphBits kJoinLigatures { 0, 4 };
constexpr GlyphBits kJoinBreak { 4, 2 };
constexpr GlyphBits kJoinLineEnd { 6, 1 };
constexpr GlyphBits kJoinKerning { 7, 2 };
constexpr GlyphBits kJoinChainAttached { 9, 1 };
// Ligatures required and common, kerning automatic.
constexpr uint32_t kJoinDefault = 0x103;

enum JoinBreak : uint32_t {
    JoinBreakUnresolved = 0,
    JoinBreakNone = 1,
    JoinBreakAllowed = 2,
    JoinBreakMandatory = 3
};

struct CharMapEntry {
    uint32_t low;
    uint32_t high;
};

// n inner boundaries of a merged glyph: words[0] = n, words[1] the flag of
// segment 0, then n pairs (the boundary's low map word, flag of segment j).
// A segment's flag is 1 when it holds a character that is no control.
struct LigatureComponentMap {
    int32_t words[1]; // 2n + 2 words
};

struct GlyphExtra {
    int32_t baselineShift;
    uint8_t dominantBaseline;
    uint8_t alignmentBaseline;
    GlyphBuffer* substituted; // the records this glyph's range replaced
    int32_t substitutedCount; // how many records the substitution put in
    int32_t trackingLeft;
    int32_t trackingRight;
    int32_t baselineOffset;
    LigatureComponentMap* componentMap;
    uint16_t ligatureComponent;
    uint16_t ligatureComponentCount;
    int32_t xOffset;
    int32_t yOffset;
    int32_t yAdvance;
    int32_t extentBefore;
    int32_t spaceBefore;
    uint16_t eastAsianOptions;
};

// The one shared default extra record; never written.
extern const GlyphExtra kGlyphExtraDefault;

struct GlyphGraphicBox {
    int32_t left, right, bottom, top;
};

struct GlyphRecord {
    uint32_t glyph;
    uint32_t attributes;
    uint8_t clientData[32];
    GlyphExtra* extra;
    int32_t advance;
    int32_t extentAfter;
    int32_t fontSize;
    int32_t spaceAfter;
    void* payload;
    void* font; // FontInstance for text kinds, group geometry (8 x int32) for groups
    void* fallbackFonts;
    uint32_t attributes2;
};

struct GlyphBuffer {
    uint32_t error;
    FontAllocator* allocator;
    int32_t count;
    int32_t capacity;
    GlyphRecord* glyphs;
    CharMapEntry* charMap;
    int32_t baseLevel; // 0, 1, or -1 to detect from the text
    int32_t boundaryCount;
    uint32_t* boundaries;
    int32_t hasTracking;
    int32_t lastSubstituted;
    // Held removals: how many records wait for glyphBufferCompact, and the
    // lowest of them.
    int32_t holdRemovals;
    int32_t heldCount;
    int32_t firstHeld;
};

// Decodes the code point at *position of text (advancing it), or gives a
// negative value for a malformed sequence.
using GlyphTextDecoder = int32_t (*)(const void* text, int32_t* position, int32_t end);

// The UTF-16 decoder (uniNextCodePoint over uint16_t units).
int32_t glyphDecodeUtf16(const void* text, int32_t* position, int32_t end);

GlyphBuffer* glyphBufferCreate(FontAllocator* allocator, uint32_t* error, int32_t baseLevel);
void glyphBufferDestroy(GlyphBuffer* buffer);
void glyphBufferReserve(GlyphBuffer* buffer, int32_t n);
void glyphBufferAppendText(GlyphBuffer* buffer, const void* text, int32_t start, int32_t end,
    GlyphTextDecoder decoder, int32_t firstOffset);

uint32_t glyphBufferError(const GlyphBuffer* buffer);
void glyphBufferSetError(GlyphBuffer* buffer, uint32_t code);
FontAllocator* glyphBufferAllocator(const GlyphBuffer* buffer);
int32_t glyphBufferCount(const GlyphBuffer* buffer);

// Bit fields of a record's attribute words and of its map entry.
uint32_t glyphBufferAttribute(const GlyphBuffer* buffer, int32_t index, GlyphBits field);
void glyphBufferSetAttribute(GlyphBuffer* buffer, int32_t index, GlyphBits field, uint32_t value);
uint32_t glyphBufferAttribute2(const GlyphBuffer* buffer, int32_t index, GlyphBits field);
void glyphBufferSetAttribute2(GlyphBuffer* buffer, int32_t index, GlyphBits field, uint32_t value);
uint32_t glyphBufferJoin(const GlyphBuffer* buffer, int32_t index, GlyphBits field);
void glyphBufferSetJoin(GlyphBuffer* buffer, int32_t index, GlyphBits field, uint32_t value);

// Replaces the shared default extra record by an owned copy (error 1 on
// failure). Returns the record's extra, private or not.
GlyphExtra* glyphBufferMakeExtraPrivate(GlyphBuffer* buffer, int32_t index);

// Sets one GlyphExtra field, making the extra record private only when the
// value changes.
template <typename T>
void glyphBufferSetExtra(GlyphBuffer* buffer, int32_t index, T GlyphExtra::*member, T value)
{
    if (buffer->glyphs[index].extra->*member == value)
        return;
    if (GlyphExtra* extra = glyphBufferMakeExtraPrivate(buffer, index); extra != &kGlyphExtraDefault)
        extra->*member = value;
}

// The tracking setters also mark the buffer as tracked when the value is
// non-zero (even when it does not change).
void glyphBufferSetTrackingLeft(GlyphBuffer* buffer, int32_t index, int32_t value);
void glyphBufferSetTrackingRight(GlyphBuffer* buffer, int32_t index, int32_t value);

void glyphBufferSetPosition(
    GlyphBuffer* buffer, int32_t index, int32_t xOffset, int32_t yOffset, int32_t advance, int32_t yAdvance);
void glyphBufferAddPosition(
    GlyphBuffer* buffer, int32_t index, int32_t xOffset, int32_t yOffset, int32_t advance, int32_t yAdvance);

void glyphBufferExpand(GlyphBuffer* buffer, int32_t index, const uint32_t* items, int32_t n);
void glyphBufferLigate(GlyphBuffer* buffer, int32_t first, int32_t end, uint32_t glyph);
void glyphBufferLigateList(GlyphBuffer* buffer, const int32_t* indices, int32_t n, uint32_t glyph);
void glyphBufferDelete(GlyphBuffer* buffer, int32_t index);

// While removals are held, the records a ligature merges into its first
// stay in place as GlyphKindRemoved and the count keeps them, so a pass
// that ligates all over a paragraph does not move the rest of it at every
// ligature; glyphBufferCompact then drops them all in one walk and returns
// how many went. The holder must read no removed record as text and move
// no record before one (a lookup's walk only ever ligates ahead of where
// it stands). A ligature that would renumber lastSubstituted is made at once.
void glyphBufferHoldRemovals(GlyphBuffer* buffer, int32_t hold);
int32_t glyphBufferCompact(GlyphBuffer* buffer);
inline bool glyphBufferIsRemoved(const GlyphBuffer* buffer, int32_t index)
{
    return glyphBitsGet(buffer->glyphs[index].attributes, kGlyphKind) == GlyphKindRemoved;
}
void glyphBufferMove(GlyphBuffer* buffer, int32_t first, int32_t end, int32_t target);
void glyphBufferMakeGroup(GlyphBuffer* buffer, int32_t first, int32_t end);

// Puts source records from..to-1 in place of index..end-1, saving these;
// returns the change in count.
int32_t glyphBufferSubstitute(
    GlyphBuffer* buffer, int32_t index, int32_t end, GlyphBuffer* source, int32_t from, int32_t to);
// Puts the saved records of index back (and, with all, those saved inside
// them); returns the number of records gained.
int32_t glyphBufferRestore(GlyphBuffer* buffer, int32_t index, int32_t all);
int32_t glyphBufferRestoreFrom(GlyphBuffer* buffer, int32_t start);

// Text offsets of the next and previous atom (or word) boundary; -1 when
// there is none or the offset lies outside the boundaries.
int32_t glyphBufferNextBoundary(GlyphBuffer* buffer, int32_t offset, int32_t word);
int32_t glyphBufferPreviousBoundary(GlyphBuffer* buffer, int32_t offset, int32_t word);

int32_t glyphBufferAtomStart(const GlyphBuffer* buffer, int32_t index);
int32_t glyphBufferNextAtom(const GlyphBuffer* buffer, int32_t index, int32_t end);
int32_t glyphBufferFontRunEnd(const GlyphBuffer* buffer, int32_t index, int32_t end);
int32_t glyphBufferSizeRunEnd(const GlyphBuffer* buffer, int32_t index, int32_t end);

// The nested buffer of a group record, or null.
GlyphBuffer* glyphBufferGroup(const GlyphBuffer* buffer, int32_t index);

} // namespace fontengine
