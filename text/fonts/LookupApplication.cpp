// text/fonts/LookupApplication.cpp
#include "text/fonts/LookupApplication.h"

#include "text/fonts/FontInstance.h"
#include "text/fonts/FontTable.h"
#include "text/fonts/GlyphBuffer.h"
#include "text/fonts/LayoutTables.h"
#include "text/fonts/NameTable.h"

#include <algorithm>
#include <bit>

namespace fontengine {

namespace {
// What the walk over a lookup reads of a subtable once rather than at every
// glyph: its format, its coverage's offset and decoded form. known is 0
// when a read failed; the subtable is then read at each glyph, which
// reports the failure there.
// screened: the subtable is supported and its coverage decoded (for a rule
// of coverages, its first input's), so a glyph outside [decoded->lowest,
// decoded->highest] is passed over unread.
struct SubtableHeader {
    int32_t known;
    int32_t screened;
    uint32_t format;
    // Counted from the start of the table, with the subtable's offset already added. It has no
    // meaning for contextual format 3, which keeps a glyph count at that place.
    uint32_t coverage;
    // Null when no decoded form was obtained; applyResolved then looks the glyph up through
    // coverage instead.
    const OtDecodedCoverage* decoded;
    // Filled only for format 2 of GPOS pair adjustment. Either both are set or both are null.
    const OtDecodedCoverage* pairClasses[2];
};

bool subtableSupported(bool gsub, uint32_t lookupType, uint32_t format)
{
    // Extension types are not in the list because resolveExtension has replaced them by the type
    // they name before this is asked. GSUB type 8 is not in it either, and applyResolved reports
    // such a subtable as unsupported.
    if (gsub)
        return (lookupType == 1 && (format == 1 || format == 2))
            || (lookupType >= 2 && lookupType <= 4 && format == 1)
            || ((lookupType == 5 || lookupType == 6) && format >= 1 && format <= 3);
    return ((lookupType == 1 || lookupType == 2) && (format == 1 || format == 2))
        || (lookupType >= 3 && lookupType <= 6 && format == 1)
        || ((lookupType == 7 || lookupType == 8) && format >= 1 && format <= 3);
}
} // namespace

// The two halves of otApplySubtable, which the walk over a lookup calls apart.
static OtSubtableResult applyResolved(
    OtLookupContext* c, uint32_t lookupType, const SubtableHeader* header = nullptr);
static bool resolveExtension(OtLookupContext* c, uint32_t* lookupType);

namespace {

constexpr uint32_t kLookupGsub = fontTag("GSUB");
constexpr uint32_t kLookupGpos = fontTag("GPOS");
// Matches of up to this many glyphs cost no allocation.
constexpr int32_t kLookupStackPositions = 64;
// Nested lookups that name contextual lookups again stop at this depth, so
// a font whose lookups call each other cannot recurse without end.
constexpr int32_t kMaxNesting = 8;

uint32_t lookupError(FontErrorKind kind, uint32_t line)
{
    return fontErrorCode(kind, FontModuleLookups, line);
}

void lkFail(OtLookupContext* c, FontErrorKind kind, uint32_t line)
{
    // The error goes to the word c->status points at in that moment. readSubtableHeader and
    // applyListAt swap that pointer, and so decide whether an error stays private or reaches the
    // caller.
    fontSetError(c->status, lookupError(kind, line));
}

// Every handler reads the table at nearly every glyph: bytes already
// fetched are read inline, with the reader's own bounds; anything else goes
// through the reader, which reports it.
[[gnu::always_inline]] inline uint32_t lkU16(const OtLookupContext* c, int64_t offset)
{
    const FontTable* t = c->table;
    // The cast to unsigned turns a negative offset into a huge one, which fails the comparison and
    // goes to the reader. With 10 bytes fetched, offset 8 is read here and offset 9 is left to the
    // reader.
    if (t->bytes && t->byteLength >= 2 && uint64_t(offset) <= uint64_t(t->byteLength - 2))
        return uint32_t(t->bytes[offset]) << 8 | t->bytes[offset + 1];
    return c->table->readU16(c->table, c->status, offset);
}

int32_t lkS16(const OtLookupContext* c, int64_t offset)
{
    // Narrowing to 16 bits before widening brings the sign back: 0xFFF6 becomes -10.
    return int32_t(int16_t(uint16_t(lkU16(c, offset))));
}

uint32_t lkU32(const OtLookupContext* c, int64_t offset)
{
    return c->table->readU32(c->table, c->status, offset);
}

GlyphRecord& lkRecord(OtLookupContext* c, int32_t i)
{
    return c->buffer->glyphs[i];
}

uint32_t lkGlyph(OtLookupContext* c, int32_t i)
{
    return c->buffer->glyphs[i].glyph;
}

bool lkAtomStart(const OtLookupContext* c, int32_t i)
{
    return (c->buffer->charMap[i].low & kMapAtomBoundary) != 0;
}

// The GDEF class and the skip test are asked at nearly every glyph of every
// lookup: their common answers stay inline, marks under a filtering set or
// an attachment type go out of line.
[[gnu::always_inline]] inline uint32_t lkGlyphClass(const OtLookupContext* c, uint32_t glyph)
{
    if (!c->gdef)
        return 0;
    // The summary gives a single class for a whole range of glyphs, so text inside that range
    // needs no table access. Glyphs outside it go on to the decoded table, or to the font's own
    // lookup if there is none.
    if (const GdefGlyphClassSummary* s = c->gdefSummary; s && glyph >= s->firstGlyph && glyph <= s->lastGlyph)
        return s->glyphClass;
    if (c->glyphClasses)
        return otDecodedClassOf(c->glyphClasses, c->status, glyph);
    return otFontGlyphClass(c->font, c->gdef, c->status, glyph);
}

int32_t markSkipped(OtLookupContext* c, uint32_t glyph);

[[gnu::always_inline]] inline int32_t lkSkipped(OtLookupContext* c, int32_t position)
{
    const uint32_t flag = c->lookupFlag;
    // The mask holds the ignore bits for bases, ligatures and marks, the filtering-set bit and the
    // attachment type in the high byte. Bit 0, right to left, is left out because it skips
    // nothing. Without a GDEF table no glyph has a class, so nothing can be skipped.
    if (!c->gdef || !(flag & 0xFF1E))
        return 0;
    const uint32_t glyph = c->buffer->glyphs[position].glyph;
    const uint32_t glyphClass = lkGlyphClass(c, glyph);
    if (glyphClass == GdefLigature)
        return (flag & 4) != 0;
    if (glyphClass == GdefBase)
        return (flag & 2) != 0;
    if (glyphClass != GdefMark)
        return 0;
    // Ignoring all marks is decided before the narrower filters, so a lookup that sets both does
    // not consult the filtering set or the attachment type.
    if (flag & kLookupIgnoreMarks)
        return 1;
    return markSkipped(c, glyph);
}

uint32_t lkCoverage(OtLookupContext* c, uint32_t glyph, int64_t coverage)
{
    return otFontCoverageIndex(c->font, c->table, c->status, glyph, uint32_t(coverage));
}

uint32_t lkClass(OtLookupContext* c, uint32_t glyph, int64_t classDef)
{
    return otFontClassOf(c->font, c->table, c->status, glyph, uint32_t(classDef));
}

// The matched positions of one rule: on the stack for short rules.
struct PositionList {
    int32_t local[kLookupStackPositions];
    // This points into the object itself until reserve moves it to the heap, so a list must be
    // used where it is declared and not copied.
    int32_t* items = local;
    FontAllocator* allocator = nullptr;

    bool reserve(OtLookupContext* c, int64_t n)
    {
        // A list holds its items uninitialised. reserve is called once per list, and the caller
        // writes items[0] before reading anything back.
        if (n <= kLookupStackPositions)
            return true;
        allocator = c->allocator;
        items = static_cast<int32_t*>(
            fontAlloc(allocator, c->status, size_t(n) * sizeof(int32_t), FontModuleLookups));
        if (!items) {
            // Going back to the local array and a null allocator means the destructor has nothing
            // to release after a failed allocation.
            items = local;
            allocator = nullptr;
            return false;
        }
        return true;
    }
    ~PositionList()
    {
        if (allocator)
            fontFree(allocator, items);
    }
};

// The search starts after from and stops before limit, giving -1 when only skipped glyphs remain.
// The limit chosen by the caller matters: matched input stays within rangeEnd, while lookahead may
// go on to contextEnd.
int32_t nextUnskipped(OtLookupContext* c, int32_t from, int32_t limit)
{
    for (int32_t k = from + 1; k < limit; ++k)
        if (!lkSkipped(c, k))
            return k;
    return -1;
}

int32_t previousUnskipped(OtLookupContext* c, int32_t from, int32_t floor)
{
    // Behind the walk lie the records its ligatures removed, until the
    // lookup ends.
    for (int32_t k = from - 1; k >= floor; --k)
        if (!glyphBufferIsRemoved(c->buffer, k) && !lkSkipped(c, k))
            return k;
    return -1;
}

bool lkAllowed(OtLookupContext* c, const int32_t* positions, int32_t n)
{
    // The gate can refuse a match that the font would allow, knowing the matched positions and the
    // feature requests behind the lookup. The handlers ask it after a complete match and before
    // they touch the buffer, so a refusal needs nothing undone.
    if (!c->gate)
        return true;
    return c->gate->allow(c->gate, c->buffer, positions, n, c->requestIndices, c->requestCount) != 0;
}

constexpr OtSubtableResult kNotApplied { 0, 0, 0 };

// next is where the walk goes on, already counted in the changed buffer. change is how many
// records were added or removed, and the caller moves its range and context ends by it.
OtSubtableResult appliedAt(int32_t next, int32_t change = 0)
{
    return OtSubtableResult { 1, next, change };
}

// A substitution that would grow the range past its limit is refused: a
// font whose multiple substitutions feed each other must not fill memory.
bool mayGrow(OtLookupContext* c, int64_t change)
{
    // Records removed by ligatures but not yet compacted still lie in the range, so they are taken
    // off first. With rangeEnd 120, 20 held records and a change of 2, the figure compared is 102.
    if (change <= 0 || int64_t(c->rangeEnd) - c->buffer->heldCount + change <= c->growthLimit)
        return true;
    lkFail(c, FontErrorBadData, __LINE__);
    return false;
}

// ---- GSUB ----

OtSubtableResult gsubSingle(OtLookupContext* c, uint32_t format)
{
    const int32_t p = c->position;
    uint32_t glyph;
    if (format == 1) {
        // The delta is added modulo 65536, which is how a font expresses a step backwards: glyph 5
        // with delta 0xFFFE becomes 3.
        glyph = (lkGlyph(c, p) + lkU16(c, c->subtable + 4)) & 0xFFFF;
    } else {
        // The coverage table and the substitute array are separate pieces of font data, so an
        // index from the one is checked against the length of the other before it is used.
        if (c->coverageIndex >= lkU16(c, c->subtable + 4))
            return kNotApplied;
        glyph = lkU16(c, c->subtable + 6 + 2 * int64_t(c->coverageIndex));
    }
    // Reads do not stop at a failure, they only mark the status. It is tested here so that a value
    // from a failed read is not written into the glyph.
    if (fontFailed(c->status) || !lkAllowed(c, &p, 1))
        return kNotApplied;
    lkRecord(c, p).glyph = glyph;
    return appliedAt(p + 1);
}

OtSubtableResult gsubMultiple(OtLookupContext* c)
{
    const int32_t p = c->position;
    if (c->coverageIndex >= lkU16(c, c->subtable + 4))
        return kNotApplied;
    const int64_t sequence = c->subtable + int64_t(lkU16(c, c->subtable + 6 + 2 * int64_t(c->coverageIndex)));
    const uint32_t n = lkU16(c, sequence);
    if (fontFailed(c->status))
        return kNotApplied;
    // An empty sequence would delete the glyph. It is treated as bad data and the glyph stays.
    if (n == 0) {
        lkFail(c, FontErrorBadData, __LINE__);
        return kNotApplied;
    }
    if (!lkAllowed(c, &p, 1) || !mayGrow(c, int64_t(n) - 1))
        return kNotApplied;
    uint32_t local[kLookupStackPositions];
    // Up to 64 replacement glyphs use the stack. The pointer comparison further down tells whether
    // a heap block has to be freed.
    uint32_t* items = local;
    if (n > kLookupStackPositions) {
        items = static_cast<uint32_t*>(
            fontAlloc(c->allocator, c->status, n * sizeof(uint32_t), FontModuleLookups));
        if (!items)
            return kNotApplied;
    }
    for (uint32_t i = 0; i < n; ++i)
        items[i] = lkU16(c, sequence + 2 + 2 * int64_t(i));
    // The change is measured from the buffer and not taken from n, so an expansion that did not
    // happen reports 0. When one glyph at position 4 becomes three, the change is 2 and the walk
    // goes on at 7, past the glyphs just made.
    const int32_t before = c->buffer->count;
    if (!fontFailed(c->status))
        glyphBufferExpand(c->buffer, p, items, int32_t(n));
    if (items != local)
        fontFree(c->allocator, items);
    const int32_t change = c->buffer->count - before;
    return appliedAt(p + 1 + change, change);
}

OtSubtableResult gsubAlternate(OtLookupContext* c)
{
    const int32_t p = c->position;
    if (c->coverageIndex >= lkU16(c, c->subtable + 4))
        return kNotApplied;
    const int64_t set = c->subtable + int64_t(lkU16(c, c->subtable + 6 + 2 * int64_t(c->coverageIndex)));
    if (lkU16(c, set) == 0 || fontFailed(c->status))
        return kNotApplied;
    // The first alternate of the set is the one used; the others are not looked at. An empty set
    // leaves the glyph as it is.
    const uint32_t glyph = lkU16(c, set + 2);
    if (fontFailed(c->status) || !lkAllowed(c, &p, 1))
        return kNotApplied;
    lkRecord(c, p).glyph = glyph;
    return appliedAt(p + 1);
}

// Renumbers the marks that follow each component and merges the
// components into the ligature glyph.
void formLigature(OtLookupContext* c, const int32_t* positions, int32_t n, uint32_t ligatureGlyph)
{
    GlyphBuffer* buffer = c->buffer;
    // Only a glyph that GDEF classes as a ligature keeps component numbers for its marks. For any
    // other result the marks are reset to component 0 and the component count becomes 1.
    const bool isLigatureClass = c->gdef && lkGlyphClass(c, ligatureGlyph) == GdefLigature;
    // Counts the components contributed by the glyphs before the current one. If a two-component
    // ligature joins a single glyph, marks after the first keep their numbers, marks after the
    // second get 2 added, and the new glyph counts 3 components.
    uint32_t sum = 0;
    if (c->gdef) {
        for (int32_t j = 0; j < n; ++j) {
            // Marks after the last component are renumbered too, up to the end of the range. The
            // loop ends at the first glyph that is not a mark, since marks beyond it belong to
            // something else.
            const int32_t stop = j + 1 < n ? positions[j + 1] : c->rangeEnd;
            for (int32_t k = positions[j] + 1; k < stop; ++k) {
                if (lkGlyphClass(c, lkGlyph(c, k)) != GdefMark)
                    break;
                const uint32_t value = isLigatureClass ? sum + lkRecord(c, k).extra->ligatureComponent : 0;
                // Numbers that would not fit below 0xFFFF are not stored, and the mark then keeps
                // the number it had.
                if (value <= 0xFFFE)
                    glyphBufferSetExtra(buffer, k, &GlyphExtra::ligatureComponent, uint16_t(value));
            }
            sum += lkRecord(c, positions[j]).extra->ligatureComponentCount;
        }
    }
    // The renumbering has to come before the merge, because the positions refer to the buffer as
    // it was when matched. Components that stand side by side merge as one range; with skipped
    // glyphs between them the list form is used, so that those glyphs stay.
    bool contiguous = true;
    for (int32_t j = 1; j < n; ++j)
        contiguous = contiguous && positions[j] == positions[j - 1] + 1;
    if (contiguous)
        glyphBufferLigate(buffer, positions[0], positions[n - 1] + 1, ligatureGlyph);
    else
        glyphBufferLigateList(buffer, positions, n, ligatureGlyph);
    const uint32_t count = isLigatureClass ? sum : 1;
    // The first component's position now holds the ligature, so the count goes there. It is left
    // out once the buffer reports an error.
    if (count <= 0xFFFE && !buffer->error)
        glyphBufferSetExtra(buffer, positions[0], &GlyphExtra::ligatureComponentCount, uint16_t(count));
}

OtSubtableResult gsubLigature(OtLookupContext* c)
{
    const int32_t p = c->position;
    if (c->coverageIndex >= lkU16(c, c->subtable + 4))
        return kNotApplied;
    const int64_t set = c->subtable + int64_t(lkU16(c, c->subtable + 6 + 2 * int64_t(c->coverageIndex)));
    const uint32_t ligatureCount = lkU16(c, set);
    // Ligatures are tried in the font's order and the first one that matches and is allowed wins.
    // A longer ligature therefore has to stand before a shorter one that starts the same way.
    for (uint32_t l = 0; l < ligatureCount && !fontFailed(c->status); ++l) {
        const int64_t ligature = set + int64_t(lkU16(c, set + 2 + 2 * int64_t(l)));
        const uint32_t ligatureGlyph = lkU16(c, ligature);
        const uint32_t n = lkU16(c, ligature + 2);
        if (n == 0 || fontFailed(c->status))
            continue;
        PositionList positions;
        if (!positions.reserve(c, n))
            return kNotApplied;
        positions.items[0] = p;
        // The first component was already matched by the coverage table, so matching starts at 1.
        // The font stores only the components from the second on, hence the index matched - 1.
        uint32_t matched = 1;
        for (; matched < n; ++matched) {
            const int32_t k = nextUnskipped(c, positions.items[matched - 1], c->rangeEnd);
            if (k < 0 || lkGlyph(c, k) != lkU16(c, ligature + 4 + 2 * int64_t(matched - 1)))
                break;
            positions.items[matched] = k;
        }
        if (matched < n || fontFailed(c->status))
            continue;
        // A refusal by the gate rules out only this ligature; shorter or later ones in the set
        // still get their chance.
        if (!lkAllowed(c, positions.items, int32_t(n)))
            continue;
        // The last matched position is noted before the merge. If glyphs 5 to 7 merge and the
        // records go at once, the change is -2 and the walk goes on at 8 - 2 = 6; while removals
        // are held, the count does not move and it goes on at 8.
        const int32_t last = positions.items[n - 1];
        const int32_t before = c->buffer->count;
        formLigature(c, positions.items, int32_t(n), ligatureGlyph);
        const int32_t change = c->buffer->count - before;
        return appliedAt(last + 1 + change, change);
    }
    return kNotApplied;
}

// ---- GPOS ----

int32_t valueSize(uint32_t format)
{
    // Each set bit in the low byte stands for one 16-bit field, so format 0x0005 takes 4 bytes.
    // Device-table fields are counted as well although they are not applied, because the step to
    // the next record depends on them.
    return 2 * std::popcount(format & 0xFF);
}

void applyValueRecord(OtLookupContext* c, int32_t index, int64_t at, uint32_t format)
{
    // Fields that the format leaves out are not stored at all, so the offset moves only past those
    // present. Format 4 has a single number, which lands in values[2], the horizontal advance.
    int32_t values[4] = {};
    for (int32_t bit = 0; bit < 4; ++bit) {
        if (format & (1u << bit)) {
            values[bit] = lkS16(c, at);
            at += 2;
        }
    }
    if (fontFailed(c->status))
        return;
    // A record of zeros does not touch the glyph's position.
    if (values[0] || values[1] || values[2] || values[3])
        glyphBufferAddPosition(c->buffer, index, values[0], values[1], values[2], values[3]);
}

OtSubtableResult gposSingle(OtLookupContext* c, uint32_t format)
{
    const int32_t p = c->position;
    const uint32_t valueFormat = lkU16(c, c->subtable + 4);
    // Format 1 has one value record that serves each covered glyph. Format 2 has an array indexed
    // by coverage: index 3 with 4-byte records lies at subtable + 8 + 12.
    int64_t at = c->subtable + 6;
    if (format == 2) {
        if (c->coverageIndex >= lkU16(c, c->subtable + 6))
            return kNotApplied;
        at = c->subtable + 8 + int64_t(c->coverageIndex) * valueSize(valueFormat);
    }
    if (fontFailed(c->status) || !lkAllowed(c, &p, 1))
        return kNotApplied;
    applyValueRecord(c, p, at, valueFormat);
    return appliedAt(p + 1);
}

OtSubtableResult gposPair(OtLookupContext* c, uint32_t format)
{
    const int32_t p = c->position;
    // The partner is the next glyph that the lookup flags do not skip, so with marks ignored two
    // letters still kern across a mark standing between them.
    const int32_t second = nextUnskipped(c, p, c->rangeEnd);
    if (second < 0)
        return kNotApplied;
    const uint32_t format1 = lkU16(c, c->subtable + 4);
    const uint32_t format2 = lkU16(c, c->subtable + 6);
    const int32_t size1 = valueSize(format1);
    const int32_t size2 = valueSize(format2);
    // Stays negative until a value record for the pair is found, since no real offset is.
    int64_t at = -1;
    if (format == 1) {
        if (c->coverageIndex >= lkU16(c, c->subtable + 8))
            return kNotApplied;
        const int64_t pairSet
            = c->subtable + int64_t(lkU16(c, c->subtable + 10 + 2 * int64_t(c->coverageIndex)));
        const uint32_t count = lkU16(c, pairSet);
        const uint32_t secondGlyph = lkGlyph(c, second);
        // A record is the second glyph's ID followed by both value records; with value formats 4
        // and 0 that makes 2 + 2 + 0 = 4 bytes. The records are searched from the front and the
        // first with the right glyph is used.
        const int64_t recordSize = 2 + size1 + size2;
        for (uint32_t i = 0; i < count && !fontFailed(c->status); ++i) {
            const int64_t candidate = pairSet + 2 + recordSize * i;
            if (lkU16(c, candidate) == secondGlyph) {
                at = candidate + 2;
                break;
            }
        }
    } else {
        // The decoded class tables were found when the lookup was resolved. applyResolved clears
        // the pointers when it has no header, and the classes are then read through the font.
        const OtDecodedCoverage* const* known = c->pairClasses;
        const uint32_t class1 = known[0] ? otDecodedClassOf(known[0], c->status, lkGlyph(c, p))
                                         : lkClass(c, lkGlyph(c, p), c->subtable + lkU16(c, c->subtable + 8));
        const uint32_t class2 = known[1]
            ? otDecodedClassOf(known[1], c->status, lkGlyph(c, second))
            : lkClass(c, lkGlyph(c, second), c->subtable + lkU16(c, c->subtable + 10));
        // The records form a matrix with a row for each first class. With 5 second classes,
        // classes 2 and 3 choose record 5 * 2 + 3 = 13.
        const uint32_t class1Count = lkU16(c, c->subtable + 12);
        const uint32_t class2Count = lkU16(c, c->subtable + 14);
        // A class beyond the declared counts would read another lkRecord.
        if (class1 < class1Count && class2 < class2Count)
            at = c->subtable + 16 + int64_t(size1 + size2) * (int64_t(class2Count) * class1 + class2);
    }
    if (at < 0 || fontFailed(c->status))
        return kNotApplied;
    const int32_t positions[2] = { p, second };
    if (!lkAllowed(c, positions, 2))
        return kNotApplied;
    if (format1)
        applyValueRecord(c, p, at, format1);
    // The second value record starts where the first ends, which is why size1 counts even the
    // fields that are not applied.
    if (format2)
        applyValueRecord(c, second, at + size1, format2);
    // If the second glyph has no value format it was only looked at, and the walk goes on at it so
    // that it can be the first of the next pair. Once it has a format of its own, the walk goes
    // past it.
    return appliedAt(format2 ? second + 1 : second);
}

struct Anchor {
    int32_t x;
    int32_t y;
};

bool readAnchor(OtLookupContext* c, int64_t at, Anchor* anchor)
{
    const uint32_t format = lkU16(c, at);
    if (fontFailed(c->status))
        return false;
    // The three formats begin alike, so only the two coordinates are read. The contour point of
    // format 2 and the device tables of format 3 are not used.
    if (format < 1 || format > 3) {
        lkFail(c, FontErrorBadData, __LINE__);
        return false;
    }
    anchor->x = lkS16(c, at + 2);
    anchor->y = lkS16(c, at + 4);
    return !fontFailed(c->status);
}

int32_t lkLevel(OtLookupContext* c, int32_t i)
{
    return int32_t(glyphBitsGet(lkRecord(c, i).attributes, kGlyphLevel));
}

void markChain(OtLookupContext* c, int32_t firstGlyph, int32_t secondGlyph, int32_t attached)
{
    // The attached glyph no longer starts a chain. Each join between the two glyphs is marked as
    // well: for glyphs 3 and 6 these are the joins at 4, 5 and 6, so the glyphs in between are
    // held together with them.
    glyphBufferSetAttribute2(c->buffer, attached, kGlyphChainRoot, 0);
    for (int32_t k = firstGlyph + 1; k <= secondGlyph; ++k)
        glyphBufferSetJoin(c->buffer, k, kJoinChainAttached, 1);
}

void attachMark(OtLookupContext* c, int32_t b, Anchor base, int32_t m, Anchor mark)
{
    const GlyphExtra* be = lkRecord(c, b).extra;
    const GlyphExtra* me = lkRecord(c, m).extra;
    // This is the move that would bring the two anchors together if both glyphs had the same
    // origin. The mark's present offset is subtracted because the result is added to it below, so
    // an earlier shift of the mark cancels out.
    int32_t dx = base.x + be->xOffset - mark.x - me->xOffset;
    int32_t dy = base.y + be->yOffset - mark.y - me->yOffset;
    // At an even level the mark is drawn after the base, so the advances from the base up to the
    // mark are taken back. Base anchor 300, mark anchor 100 and a base advance of 500 give 300 -
    // 100 - 500 = -300.
    if (lkLevel(c, b) % 2 == 0) {
        for (int32_t k = b; k < m; ++k) {
            dx -= lkRecord(c, k).advance;
            dy -= lkRecord(c, k).extra->yAdvance;
        }
    } else {
        // At an odd level the later glyph stands to the left, so the base's origin is reached
        // after the advances of the glyphs behind it, the mark's own included, and these are
        // added.
        for (int32_t k = b + 1; k <= m; ++k) {
            dx += lkRecord(c, k).advance;
            dy += lkRecord(c, k).extra->yAdvance;
        }
    }
    glyphBufferAddPosition(c->buffer, m, dx, dy, 0, 0);
    markChain(c, b, m, m);
}

void attachCursive(OtLookupContext* c, int32_t e, Anchor exit, int32_t n, Anchor entry)
{
    GlyphBuffer* buffer = c->buffer;
    const GlyphRecord& er = lkRecord(c, e);
    const GlyphRecord& nr = lkRecord(c, n);
    // The values are taken before the first write, so both updates are worked out from the
    // positions as they stood before the join.
    const int32_t eX = er.extra->xOffset, eY = er.extra->yOffset, eAdvance = er.advance,
                  eYAdvance = er.extra->yAdvance;
    const int32_t nX = nr.extra->xOffset, nY = nr.extra->yOffset, nAdvance = nr.advance,
                  nYAdvance = nr.extra->yAdvance;
    if (lkLevel(c, e) % 2 == 0) {
        // Horizontally, the first glyph's advance is made to end at its exit anchor, and the
        // second is drawn so that its entry anchor lies there. With no earlier offsets, exit x
        // 480, entry x 30 and a second advance of 500, the advances become 480 and 470 and the
        // second offset -30.
        glyphBufferSetPosition(buffer, e, eX, eY, eX + exit.x, exit.y - eY);
        glyphBufferSetPosition(
            buffer, n, -entry.x, -entry.y, nAdvance - (nX + entry.x), nYAdvance - (nY + entry.y));
    } else {
        glyphBufferSetPosition(
            buffer, e, -exit.x, -exit.y, eAdvance - (eX + exit.x), eYAdvance + exit.y - eY);
        glyphBufferSetPosition(buffer, n, nX, nY, nX + entry.x, nY + entry.y);
    }
    // The lookup's right-to-left flag picks which end hangs on the other: with it the first glyph
    // is attached to the second, without it the second to the first.
    markChain(c, e, n, (c->lookupFlag & kLookupRightToLeft) ? e : n);
}

OtSubtableResult gposCursive(OtLookupContext* c)
{
    const int32_t p = c->position;
    const int32_t n = nextUnskipped(c, p, c->rangeEnd);
    if (n < 0)
        return kNotApplied;
    const uint32_t count = lkU16(c, c->subtable + 4);
    // The coverage index in the context belongs to the current glyph. The next one needs a lookup
    // of its own in the same coverage table, as its record supplies the entry anchor.
    const uint32_t nextIndex = lkCoverage(c, lkGlyph(c, n), c->subtable + lkU16(c, c->subtable + 2));
    if (nextIndex == kNotCovered || nextIndex >= count || c->coverageIndex >= count)
        return kNotApplied;
    // Each record is 4 bytes, the entry offset followed by the exit offset. The join takes the
    // exit of this glyph and the entry of the next; a zero offset means that side has no anchor,
    // so the pair is left alone.
    const uint32_t exitOffset = lkU16(c, c->subtable + 6 + 4 * int64_t(c->coverageIndex) + 2);
    const uint32_t entryOffset = lkU16(c, c->subtable + 6 + 4 * int64_t(nextIndex));
    if (!exitOffset || !entryOffset || fontFailed(c->status))
        return kNotApplied;
    Anchor exit, entry;
    if (!readAnchor(c, c->subtable + exitOffset, &exit) || !readAnchor(c, c->subtable + entryOffset, &entry))
        return kNotApplied;
    const int32_t positions[2] = { p, n };
    if (lkAllowed(c, positions, 2))
        attachCursive(c, p, exit, n, entry);
    // The lookup's other subtables still get their turn at this glyph.
    return kNotApplied;
}

enum class MarkKind { Base, Ligature, Mark };

OtSubtableResult gposMark(OtLookupContext* c, MarkKind kind)
{
    const int32_t m = c->position;
    int32_t b = -1;
    // The search goes back to contextStart and not to rangeStart, so a mark at the start of the
    // range can attach to a base just before it.
    for (int32_t k = m - 1; k >= c->contextStart; --k) {
        if (lkSkipped(c, k))
            continue;
        // For bases and ligatures, marks in between are passed over even if the lookup flags do
        // not skip them, so a second mark still finds its letter. For mark-to-mark the nearest
        // unskipped glyph is the candidate, and the coverage test then decides.
        if (kind != MarkKind::Mark && c->gdef && lkGlyphClass(c, lkGlyph(c, k)) == GdefMark)
            continue;
        b = k;
        break;
    }
    if (b < 0)
        return kNotApplied;
    const uint32_t baseIndex = lkCoverage(c, lkGlyph(c, b), c->subtable + lkU16(c, c->subtable + 4));
    if (baseIndex == kNotCovered)
        return kNotApplied;
    const uint32_t markComponent = lkRecord(c, m).extra->ligatureComponent;
    // Two marks stack only when they carry the same component number. Marks over different parts
    // of a ligature are not attached to each other.
    if (kind == MarkKind::Mark && lkRecord(c, b).extra->ligatureComponent != markComponent)
        return kNotApplied;
    const uint32_t classCount = lkU16(c, c->subtable + 6);
    const int64_t markArray = c->subtable + int64_t(lkU16(c, c->subtable + 8));
    if (c->coverageIndex >= lkU16(c, markArray))
        return kNotApplied;
    // A mark record is 4 bytes, the mark's class and then the offset of its anchor. The class
    // chooses a column in the base's row of anchors and is checked against classCount, as a larger
    // one would read from the next row.
    const uint32_t markClass = lkU16(c, markArray + 2 + 4 * int64_t(c->coverageIndex));
    const uint32_t markAnchor = lkU16(c, markArray + 2 + 4 * int64_t(c->coverageIndex) + 2);
    const int64_t baseArray = c->subtable + int64_t(lkU16(c, c->subtable + 10));
    if (markClass >= classCount || baseIndex >= lkU16(c, baseArray) || fontFailed(c->status))
        return kNotApplied;
    int64_t baseAnchorAt = 0;
    if (kind == MarkKind::Ligature) {
        const int64_t attach = baseArray + int64_t(lkU16(c, baseArray + 2 + 2 * int64_t(baseIndex)));
        // Each ligature has its own table with a row of anchors for each component, so one more
        // offset is followed here than for bases and marks.
        const uint32_t components = lkU16(c, attach);
        if (components == 0)
            return kNotApplied;
        // A mark numbered past the ligature's components belongs to its last.
        const uint32_t component = std::min(markComponent, components - 1);
        const uint32_t offset = lkU16(c, attach + 2 + 2 * (int64_t(classCount) * component + markClass));
        baseAnchorAt = offset ? attach + offset : 0;
    } else {
        // Anchors lie row by row, one row for each base and one column for each mark class. With 2
        // classes, base 3 and class 1 the slot is 7, found 2 + 14 = 16 bytes into the array.
        const uint32_t offset = lkU16(c, baseArray + 2 + 2 * (int64_t(classCount) * baseIndex + markClass));
        baseAnchorAt = offset ? baseArray + offset : 0;
    }
    const int32_t positions[2] = { b, m };
    if (fontFailed(c->status) || !lkAllowed(c, positions, 2))
        return kNotApplied;
    Anchor base, mark;
    // If either anchor is absent the mark is not moved, yet the subtable counts as applied. Later
    // subtables of the lookup then do not try this mark.
    if (baseAnchorAt && markAnchor && readAnchor(c, baseAnchorAt, &base)
        && readAnchor(c, markArray + markAnchor, &mark))
        attachMark(c, b, base, m, mark);
    return appliedAt(m + 1);
}

// ---- Contextual rules ----

enum class MatchBy { Glyph, Class, Coverage };

// One sequence of a rule: count values at `at` (glyph IDs, classes, or
// coverage offsets from the subtable), compared through classDef.
struct RuleSequence {
    int64_t at;
    uint32_t count;
    MatchBy by;
    int64_t classDef;
};

bool lkMatches(OtLookupContext* c, int32_t position, const RuleSequence& s, uint32_t i, uint32_t subtable)
{
    const uint32_t value = lkU16(c, s.at + 2 * int64_t(i));
    const uint32_t glyph = lkGlyph(c, position);
    switch (s.by) {
    case MatchBy::Glyph:
        return glyph == value;
    case MatchBy::Class:
        return lkClass(c, glyph, s.classDef) == value;
    case MatchBy::Coverage:
        // Coverage offsets in a rule are counted from the subtable and not from the rule, which is
        // why the subtable is passed along.
        return lkCoverage(c, glyph, int64_t(subtable) + value) != kNotCovered;
    }
    return false;
}

OtSubtableResult applyNestedLookups(
    OtLookupContext* c, int32_t* positions, uint32_t inputCount, int64_t records, uint32_t recordCount);

// Matches backtrack, input (after the current glyph unless inputIncludesFirst)
// and lookahead; calls the gate with the input and applies the nested
// lookups.
OtSubtableResult applyRule(OtLookupContext* c, const RuleSequence& backtrack, const RuleSequence& input,
    bool inputIncludesFirst, const RuleSequence& lookahead, int64_t records, uint32_t recordCount)
{
    const uint32_t subtable = c->subtable;
    // Formats 1 and 2 store the input without its first glyph, as that was used to find the rule
    // set. Format 3 lists each input glyph, the first included.
    const uint32_t inputCount = inputIncludesFirst ? input.count : input.count + 1;
    if (inputCount == 0 || (!inputIncludesFirst && input.count == 0xFFFF)) {
        lkFail(c, FontErrorBadData, __LINE__);
        return kNotApplied;
    }
    PositionList positions;
    if (!positions.reserve(c, inputCount))
        return kNotApplied;
    const int32_t p = c->position;
    positions.items[0] = p;
    // No coverage test has been made for format 3 before this, so the current glyph is checked
    // here.
    if (inputIncludesFirst && !lkMatches(c, p, input, 0, subtable))
        return kNotApplied;
    for (uint32_t i = 1; i < inputCount; ++i) {
        const int32_t k = nextUnskipped(c, positions.items[i - 1], c->rangeEnd);
        // The matched list includes the current glyph, but the font's list may not, so the value
        // index is one lower when it does not: the second input glyph is then compared with value
        // 0.
        if (k < 0 || !lkMatches(c, k, input, inputIncludesFirst ? i : i - 1, subtable))
            return kNotApplied;
        positions.items[i] = k;
    }
    // Backtrack values are stored nearest glyph first, so they are read forwards while the search
    // moves backwards. It may leave the range but not the context.
    int32_t k = p;
    for (uint32_t i = 0; i < backtrack.count; ++i) {
        k = previousUnskipped(c, k, c->contextStart);
        if (k < 0 || !lkMatches(c, k, backtrack, i, subtable))
            return kNotApplied;
    }
    // Lookahead starts after the last matched input glyph and may read past rangeEnd up to
    // contextEnd. Those glyphs are only looked at; the gate and the nested lookups are given the
    // input alone.
    k = positions.items[inputCount - 1];
    for (uint32_t i = 0; i < lookahead.count; ++i) {
        k = nextUnskipped(c, k, c->contextEnd);
        if (k < 0 || !lkMatches(c, k, lookahead, i, subtable))
            return kNotApplied;
    }
    if (fontFailed(c->status) || !lkAllowed(c, positions.items, int32_t(inputCount)))
        return kNotApplied;
    return applyNestedLookups(c, positions.items, inputCount, records, recordCount);
}

// Rule sets of formats 1 and 2: the first rule that lkMatches is applied.
OtSubtableResult applyRuleSet(OtLookupContext* c, int64_t ruleSet, bool chained, MatchBy by,
    int64_t backtrackClassDef, int64_t inputClassDef, int64_t lookaheadClassDef)
{
    const uint32_t ruleCount = lkU16(c, ruleSet);
    for (uint32_t r = 0; r < ruleCount && !fontFailed(c->status); ++r) {
        int64_t at = ruleSet + int64_t(lkU16(c, ruleSet + 2 + 2 * int64_t(r)));
        RuleSequence backtrack { 0, 0, by, backtrackClassDef };
        if (chained) {
            // A chained rule is stored as backtrack, input and lookahead, each with its count in
            // front, then the record count and the records. Each offset depends on the counts
            // before it, so the parts must be read in this order.
            backtrack.count = lkU16(c, at);
            backtrack.at = at + 2;
            at += 2 + 2 * int64_t(backtrack.count);
        }
        const uint32_t glyphCount = lkU16(c, at);
        if (glyphCount == 0) {
            // A rule without input glyphs ends the subtable's rules.
            lkFail(c, FontErrorBadData, __LINE__);
            return kNotApplied;
        }
        // The stored count includes the first glyph, whose value is not in the list. The zero test
        // above keeps this subtraction from wrapping around.
        RuleSequence input { 0, glyphCount - 1, by, inputClassDef };
        RuleSequence lookahead { 0, 0, by, lookaheadClassDef };
        uint32_t recordCount;
        if (chained) {
            input.at = at + 2;
            at += 2 + 2 * int64_t(input.count);
            lookahead.count = lkU16(c, at);
            lookahead.at = at + 2;
            at += 2 + 2 * int64_t(lookahead.count);
            recordCount = lkU16(c, at);
            at += 2;
        } else {
            // An unchained rule has both counts in front, then the input values, then the records.
            recordCount = lkU16(c, at + 2);
            input.at = at + 4;
            at += 4 + 2 * int64_t(input.count);
        }
        if (fontFailed(c->status))
            return kNotApplied;
        const OtSubtableResult result = applyRule(c, backtrack, input, false, lookahead, at, recordCount);
        // A rule that does not match, or that the gate refuses, leaves the next one to be tried.
        // One that matches ends the search even if its nested lookups changed nothing.
        if (result.applied || fontFailed(c->status))
            return result;
    }
    return kNotApplied;
}

OtSubtableResult applyContext(OtLookupContext* c, uint32_t format, bool chained)
{
    const int64_t s = c->subtable;
    if (format == 3) {
        if (!chained) {
            const uint32_t glyphCount = lkU16(c, s + 2);
            const uint32_t recordCount = lkU16(c, s + 4);
            // An unchained rule has no glyphs around its input. An empty sequence lets it go
            // through the same matcher as a chained one.
            const RuleSequence none { 0, 0, MatchBy::Coverage, 0 };
            const RuleSequence input { s + 6, glyphCount, MatchBy::Coverage, 0 };
            return applyRule(c, none, input, true, none, s + 6 + 2 * int64_t(glyphCount), recordCount);
        }
        int64_t at = s + 2;
        const RuleSequence backtrack { at + 2, lkU16(c, at), MatchBy::Coverage, 0 };
        at += 2 + 2 * int64_t(backtrack.count);
        const RuleSequence input { at + 2, lkU16(c, at), MatchBy::Coverage, 0 };
        at += 2 + 2 * int64_t(input.count);
        const RuleSequence lookahead { at + 2, lkU16(c, at), MatchBy::Coverage, 0 };
        at += 2 + 2 * int64_t(lookahead.count);
        const uint32_t recordCount = lkU16(c, at);
        if (fontFailed(c->status))
            return kNotApplied;
        return applyRule(c, backtrack, input, true, lookahead, at + 2, recordCount);
    }
    if (format == 1) {
        if (c->coverageIndex >= lkU16(c, s + 4))
            return kNotApplied;
        const int64_t ruleSet = s + int64_t(lkU16(c, s + 6 + 2 * int64_t(c->coverageIndex)));
        return applyRuleSet(c, ruleSet, chained, MatchBy::Glyph, 0, 0, 0);
    }
    // Format 2: the current glyph's input class picks the rule set.
    const int64_t backtrackClassDef = chained ? s + lkU16(c, s + 4) : 0;
    // The chained layout has the backtrack class table in front and the lookahead one behind, so
    // the input class table moves from offset 4 to 6 and the set count from 6 to 10.
    const int64_t inputClassDef = s + lkU16(c, s + (chained ? 6 : 4));
    const int64_t lookaheadClassDef = chained ? s + lkU16(c, s + 8) : 0;
    const int64_t countAt = s + (chained ? 10 : 6);
    // A glyph that no class lists has class 0, which can have a rule set of its own. The coverage
    // test made earlier is what keeps unrelated glyphs out.
    const uint32_t inputClass = lkClass(c, lkGlyph(c, c->position), inputClassDef);
    if (inputClass >= lkU16(c, countAt) || fontFailed(c->status))
        return kNotApplied;
    const uint32_t setOffset = lkU16(c, countAt + 2 + 2 * int64_t(inputClass));
    // A zero offset says that no rule begins with this class.
    if (setOffset == 0)
        return kNotApplied;
    return applyRuleSet(
        c, s + setOffset, chained, MatchBy::Class, backtrackClassDef, inputClassDef, lookaheadClassDef);
}

// The lookup list's offset stands at byte 8 of both the GSUB and GPOS header. An index past the
// list gives 0, which cannot be a lookup since the header is there, and the caller skips that
// record.
uint32_t lookupOffset(OtLookupContext* c, uint32_t lookupIndex)
{
    const uint32_t lookupList = lkU16(c, 8);
    if (lookupIndex >= lkU16(c, lookupList))
        return 0;
    return lookupList + lkU16(c, lookupList + 2 + 2 * int64_t(lookupIndex));
}

void readLookupHeader(OtLookupContext* c, uint32_t lookup, uint32_t* type, uint32_t* subtableCount)
{
    *type = lkU16(c, lookup);
    // The flags and filtering set are written into the context, where lkSkipped reads them. A
    // caller in the middle of another lookup has to put the old values back, as applyNestedLookups
    // does.
    c->lookupFlag = lkU16(c, lookup + 2);
    *subtableCount = lkU16(c, lookup + 4);
    // The filtering set stands behind the subtable offsets, so with 3 subtables it is at lookup +
    // 12. It is present only when flag 0x10 is set.
    c->markFilteringSet
        = (c->lookupFlag & 0x10) ? lkU16(c, lookup + 6 + 2 * int64_t(*subtableCount)) : 0xFFFF;
}

// A lookup's subtables with extensions followed, read once per lookup
// rather than once per glyph.
struct ResolvedSubtable {
    uint32_t type;
    uint32_t offset;
    SubtableHeader header;
};

SubtableHeader readSubtableHeader(OtLookupContext* c, uint32_t type)
{
    SubtableHeader h {};
    // These are early reads, so they use a private status word. A failure sets known to 0 and is
    // otherwise dropped; the caller's pointer has to be back in place before returning.
    FontStatus* outer = c->status;
    FontStatus own = 0;
    c->status = &own;
    h.format = lkU16(c, c->subtable);
    h.coverage = c->subtable + lkU16(c, c->subtable + 2);
    c->status = outer;
    h.known = !fontFailed(&own);
    const bool contextual = c->tableTag == kLookupGsub ? type >= 5 : type >= 7;
    if (h.known && !(contextual && h.format == 3))
        h.decoded = otDecodedCoverage(c->font, c->table, h.coverage);
    h.screened = h.decoded && subtableSupported(c->tableTag == kLookupGsub, type, h.format);
    if (h.known && c->tableTag == kLookupGpos && type == 2 && h.format == 2) {
        // The pair's ClassDefs, found once; only both or neither.
        c->status = &own;
        const uint32_t first = c->subtable + lkU16(c, c->subtable + 8);
        const uint32_t second = c->subtable + lkU16(c, c->subtable + 10);
        c->status = outer;
        if (!fontFailed(&own)) {
            h.pairClasses[0] = otDecodedClassDef(c->font, c->table, first);
            h.pairClasses[1] = otDecodedClassDef(c->font, c->table, second);
            if (!h.pairClasses[0] || !h.pairClasses[1])
                h.pairClasses[0] = h.pairClasses[1] = nullptr;
        }
    }
    if (h.known && contextual && h.format == 3) {
        // A rule of coverages fails at its first input glyph unless that
        // glyph is covered; it screens the subtable when every count the
        // rule reads before is there and the match needs no allocation.
        const int64_t s = c->subtable;
        c->status = &own;
        uint32_t inputCount;
        int64_t firstInput;
        if ((type == 6 && c->tableTag == kLookupGsub) || (type == 8 && c->tableTag == kLookupGpos)) {
            // In the chained form the input part begins after the backtrack list: with 2 backtrack
            // offsets its count is at s + 4 + 4 = s + 8.
            const int64_t input = s + 4 + 2 * int64_t(lkU16(c, s + 2));
            inputCount = lkU16(c, input);
            const int64_t lookahead = input + 2 + 2 * int64_t(inputCount);
            // The value is not needed. The read tests whether the rule's record count can be
            // reached, and a failure in own keeps the subtable unscreened, so that the walk meets
            // the error itself.
            lkU16(c, lookahead + 2 + 2 * int64_t(lkU16(c, lookahead)));
            firstInput = input + 2;
        } else {
            inputCount = lkU16(c, s + 2);
            lkU16(c, s + 4);
            firstInput = s + 6;
        }
        const uint32_t coverage = uint32_t(s + int64_t(lkU16(c, firstInput)));
        c->status = outer;
        if (!fontFailed(&own) && inputCount >= 1 && inputCount <= kLookupStackPositions) {
            const OtDecodedCoverage* first = otDecodedCoverage(c->font, c->table, coverage);
            h.screened = first != nullptr;
            h.decoded = first;
        }
    }
    return h;
}

struct SubtableList {
    ResolvedSubtable local[16];
    ResolvedSubtable* items = local;
    uint32_t count = 0;
    // Every subtable screened: no glyph outside [lowest, highest] applies.
    bool screened = true;
    // An empty interval to begin with: each screened subtable widens it, and a list without
    // subtables covers no glyph.
    uint32_t lowest = 0xFFFF;
    uint32_t highest = 0;
    FontAllocator* allocator = nullptr;
    ~SubtableList()
    {
        if (allocator)
            fontFree(allocator, items);
    }
};

// False when the list could not be allocated.
bool resolveSubtables(
    OtLookupContext* c, uint32_t lookup, uint32_t type, uint32_t subtableCount, SubtableList* list)
{
    // Up to 16 subtables fit in the list itself. Only a larger array is given an allocator, which
    // is what tells the destructor to free it.
    if (subtableCount > 16) {
        list->items = static_cast<ResolvedSubtable*>(
            fontAlloc(c->allocator, c->status, subtableCount * sizeof(ResolvedSubtable), FontModuleLookups));
        if (!list->items) {
            list->items = list->local;
            return false;
        }
        list->allocator = c->allocator;
    }
    for (uint32_t i = 0; i < subtableCount; ++i) {
        const uint32_t offset = lkU16(c, lookup + 6 + 2 * int64_t(i));
        if (offset == 0)
            continue;
        c->subtable = lookup + offset;
        uint32_t real = type;
        // A broken extension is reported on the caller's status once and then dropped, so count
        // can be lower than the lookup's subtable count.
        if (!resolveExtension(c, &real))
            continue;
        // resolveExtension has moved c->subtable, so the offset and the header stored here belong
        // to the real subtable and not to its wrapper.
        const ResolvedSubtable item { real, c->subtable, readSubtableHeader(c, real) };
        list->items[list->count++] = item;
        // One subtable without screening is enough to turn it off for the list, because a glyph
        // outside the interval might still apply there.
        list->screened = list->screened && item.header.screened;
        if (item.header.screened) {
            list->lowest = std::min(list->lowest, item.header.decoded->lowest);
            list->highest = std::max(list->highest, item.header.decoded->highest);
        }
    }
    return true;
}

// Whether a subtable of a screened list covers glyph.
bool listCovers(const SubtableList& list, uint32_t glyph)
{
    // The interval is a cheap first test, and the coverage tables are searched only for glyphs
    // inside it. The caller must have checked list.screened, since decoded may be null otherwise.
    if (glyph < list.lowest || glyph > list.highest)
        return false;
    FontStatus clean = 0;
    for (uint32_t i = 0; i < list.count; ++i)
        if (otDecodedCoverageIndex(list.items[i].header.decoded, &clean, glyph) != kNotCovered)
            return true;
    return false;
}

OtSubtableResult applyListAt(OtLookupContext* c, const SubtableList& list, bool* failed)
{
    FontStatus* outer = c->status;
    const uint32_t glyph = lkGlyph(c, c->position);
    FontStatus clean = 0;
    for (uint32_t i = 0; i < list.count; ++i) {
        // A screened subtable has nothing to report before its coverage
        // (or its first input's) turns the glyph away.
        if (const SubtableHeader& h = list.items[i].header;
            h.screened && otDecodedCoverageIndex(h.decoded, &clean, glyph) == kNotCovered)
            continue;
        // Each subtable starts with a clear status, because the handlers return without applying
        // as soon as the word holds an error. Without this, one bad subtable would silence those
        // after it.
        FontStatus local = 0;
        c->subtable = list.items[i].offset;
        c->status = &local;
        const OtSubtableResult result = applyResolved(c, list.items[i].type, &list.items[i].header);
        c->status = outer;
        if (local) {
            fontSetError(outer, local);
            *failed = true;
        }
        // The first subtable that applies ends the lookup for this glyph. Cursive attachment
        // returns not applied on purpose, so the loop goes on after it.
        if (result.applied)
            return result;
    }
    return kNotApplied;
}

// Tries the lookup's subtables at the context's position until one applies.
// Each subtable reads on a status word of its own, so that one unsupported
// or broken subtable does not stop the others; the first error still
// reaches the caller's word. failed tells whether this application met one.
OtSubtableResult applyLookupAt(
    OtLookupContext* c, uint32_t lookup, uint32_t type, uint32_t subtableCount, bool* failed = nullptr)
{
    FontStatus* outer = c->status;
    OtSubtableResult result = kNotApplied;
    for (uint32_t i = 0; i < subtableCount; ++i) {
        // A nested lookup usually runs at one position, so its subtables are read directly instead
        // of being resolved into a list first.
        const uint32_t offset = lkU16(c, lookup + 6 + 2 * int64_t(i));
        if (offset == 0)
            continue;
        FontStatus local = 0;
        c->subtable = lookup + offset;
        c->status = &local;
        result = otApplySubtable(c, type);
        c->status = outer;
        if (local) {
            fontSetError(outer, local);
            if (failed)
                *failed = true;
        }
        if (result.applied)
            return result;
    }
    return kNotApplied;
}

OtSubtableResult applyNestedLookups(
    OtLookupContext* c, int32_t* positions, uint32_t inputCount, int64_t records, uint32_t recordCount)
{
    const int32_t last = positions[inputCount - 1];
    int32_t totalChange = 0;
    // At the deepest level the rule still counts as applied, but its records are not carried out.
    // The walk passes the matched input as usual.
    if (c->nesting >= kMaxNesting)
        return appliedAt(last + 1);
    // The rule's later records name glyphs by position, so what its nested
    // lookups remove goes at once.
    const int32_t hold = c->buffer->holdRemovals;
    glyphBufferHoldRemovals(c->buffer, 0);
    // The copy serves to restore single fields after each record. The context is not restored as a
    // whole, because nestedBudget must keep what the nested calls have used up.
    const OtLookupContext saved = *c;
    for (uint32_t r = 0; r < recordCount && !c->buffer->error; ++r) {
        const uint32_t sequenceIndex = lkU16(c, records + 4 * int64_t(r));
        const uint32_t lookupIndex = lkU16(c, records + 4 * int64_t(r) + 2);
        // An index past the matched input has no position to work on. It ends this rule's records,
        // while the changes already made stay.
        if (sequenceIndex >= inputCount) {
            lkFail(c, FontErrorBadData, __LINE__);
            break;
        }
        const uint32_t lookup = lookupOffset(c, lookupIndex);
        if (!lookup)
            continue;
        // Rules that name rules again could multiply the work without end;
        // each call has a budget in proportion to its range.
        if (--c->nestedBudget < 0) {
            lkFail(c, FontErrorBadData, __LINE__);
            break;
        }
        uint32_t type, subtableCount;
        readLookupHeader(c, lookup, &type, &subtableCount);
        // The nested lookup may change only what lies between the first and last matched glyph.
        // The context bounds stay wider, so its own backtrack and lookahead can still see the
        // surrounding text.
        c->rangeStart = positions[0];
        c->rangeEnd = positions[inputCount - 1] + 1;
        c->position = positions[sequenceIndex];
        c->nesting = saved.nesting + 1;
        // The position can fall outside once earlier records have shortened the input. The skip
        // test uses the nested lookup's flags, which may ignore a glyph that the outer rule
        // matched.
        if (c->position < c->rangeEnd && !lkSkipped(c, c->position)) {
            const OtSubtableResult result = applyLookupAt(c, lookup, type, subtableCount);
            if (result.applied && result.change) {
                totalChange += result.change;
                // Later matched glyphs moved with the change; those the change
                // consumed now name the glyph that replaced them.
                const int32_t at = positions[sequenceIndex];
                // Traced for positions 4, 5, 6 with a change at the first: growing by 2 gives 4,
                // 7, 8, while merging all three, a change of -2, gives 4, 4, 4, as none may fall
                // before the glyph that replaced them.
                for (uint32_t k = sequenceIndex + 1; k < inputCount; ++k)
                    positions[k] = std::max(positions[k] + result.change, at);
            }
        }
        // The ends are set from the saved values plus the total so far, not from their present
        // values, because the nested call had narrowed the range.
        const int32_t change = totalChange;
        c->rangeStart = saved.rangeStart;
        c->rangeEnd = saved.rangeEnd + change;
        c->contextEnd = saved.contextEnd + change;
        c->lookupFlag = saved.lookupFlag;
        c->markFilteringSet = saved.markFilteringSet;
        c->subtable = saved.subtable;
        c->position = saved.position;
        c->nesting = saved.nesting;
    }
    // Brought back to 0 so that the next rule's first record takes it below zero again and stops
    // there too, instead of the counter sinking further.
    if (c->nestedBudget < 0)
        c->nestedBudget = 0;
    // The ends go back to their old values because the total change is returned, and the caller
    // adds it. Leaving them moved would count the change twice.
    c->rangeEnd = saved.rangeEnd;
    c->contextEnd = saved.contextEnd;
    // The outer lookup may have been holding its removals, so the earlier setting is put back.
    glyphBufferHoldRemovals(c->buffer, hold);
    return appliedAt(last + 1 + totalChange, totalChange);
}

bool markAttachment(uint32_t tableTag, uint32_t type)
{
    // These are the mark-to-base, mark-to-ligature and mark-to-mark types. In GSUB the same
    // numbers mean other things, hence the test of the table tag.
    return tableTag == kLookupGpos && type >= 4 && type <= 6;
}

} // namespace

void otPrepareSkipTest(OtLookupContext* c)
{
    OtSkipTest& t = c->skip;
    // The old answers are cleared first. Each early return below leaves ready at 0, and
    // markSkipped then reads the tables itself.
    t = OtSkipTest {};
    t.lookupFlag = c->lookupFlag;
    t.markFilteringSet = c->markFilteringSet;
    FontTable* gdef = c->gdef;
    // Only the font's own GDEF has decoded tables.
    if (!gdef || !c->font || gdef != c->font->gdefTable || !(c->lookupFlag & 0xFF10))
        return;
    // Errors met while preparing are kept private. markSkipped repeats the failing reads on the
    // real status if a mark ever asks for them.
    FontStatus own = 0;
    if (c->lookupFlag & 0x10) {
        const uint32_t sets = gdef->readU16(gdef, &own, 12);
        // The lookup wants a filtering set but GDEF has none. That is a finished answer and not a
        // failure: each mark counts as outside the set.
        t.noMarkSets = sets == 0;
        if (sets) {
            const uint32_t format = gdef->readU16(gdef, &own, sets);
            if (fontFailed(&own) || format != 1 || c->markFilteringSet >= gdef->readU16(gdef, &own, sets + 2))
                return;
            const int64_t coverage
                = int64_t(sets) + gdef->readU32(gdef, &own, sets + 4 + 4 * int64_t(c->markFilteringSet));
            if (fontFailed(&own) || !(t.markSet = otDecodedCoverage(c->font, gdef, uint32_t(coverage))))
                return;
        }
    }
    if (c->lookupFlag >> 8) {
        const uint32_t classDef = gdef->readU16(gdef, &own, 10);
        // A zero offset means there is no attachment class table, and each mark then has class 0.
        // Only a table that exists but could not be decoded prevents the test from being ready.
        if (fontFailed(&own) || (classDef && !(t.markClasses = otDecodedClassDef(c->font, gdef, classDef))))
            return;
    }
    t.ready = !fontFailed(&own);
}

namespace {

int32_t markSkipped(OtLookupContext* c, uint32_t glyph)
{
    // A nested lookup puts its own flags into the context without preparing again. The prepared
    // tables are used only when both the flags and the filtering set are those they were made for.
    if (const OtSkipTest& t = c->skip;
        t.ready && t.lookupFlag == c->lookupFlag && t.markFilteringSet == c->markFilteringSet) {
        // The same answers as the reads below, from the same decoded tables.
        if ((c->lookupFlag & 0x10)
            && (t.noMarkSets || otDecodedCoverageIndex(t.markSet, c->status, glyph) == kNotCovered))
            return 1;
        if (const uint32_t attachType = c->lookupFlag >> 8)
            return (t.markClasses ? otDecodedClassOf(t.markClasses, c->status, glyph) : 0) != attachType;
        return 0;
    }
    FontTable* gdef = c->gdef;
    if (c->lookupFlag & 0x10) {
        const uint32_t sets = gdef->readU16(gdef, c->status, 12);
        // With no sets in GDEF no mark can be a member of one, so the mark is skipped.
        if (sets == 0)
            return 1;
        const uint32_t format = gdef->readU16(gdef, c->status, sets);
        // A set that cannot be found is reported, and the mark is skipped as if it were not in the
        // set.
        if (format != 1 || c->markFilteringSet >= gdef->readU16(gdef, c->status, sets + 2)) {
            lkFail(c, FontErrorBadData, __LINE__);
            return 1;
        }
        const int64_t coverage
            = int64_t(sets) + gdef->readU32(gdef, c->status, sets + 4 + 4 * int64_t(c->markFilteringSet));
        if (otFontCoverageIndex(c->font, gdef, c->status, glyph, uint32_t(coverage)) == kNotCovered)
            return 1;
    }
    if (const uint32_t attachType = c->lookupFlag >> 8) {
        const uint32_t classDef = gdef->readU16(gdef, c->status, 10);
        const uint32_t markClass = classDef ? otFontClassOf(c->font, gdef, c->status, glyph, classDef) : 0;
        // The attachment type is not zero here, so a mark without a class, which has class 0, is
        // skipped.
        return markClass != attachType;
    }
    return 0;
}

} // namespace

uint32_t otGlyphClass(const OtLookupContext* context, uint32_t glyph)
{
    return lkGlyphClass(context, glyph);
}

int32_t otIsSkipped(OtLookupContext* c, int32_t position)
{
    return lkSkipped(c, position);
}

// Follows an extension subtable to the one it names: the real type and the
// context's subtable; false (with the error) when it names none.
static bool resolveExtension(OtLookupContext* c, uint32_t* lookupType)
{
    const bool gsub = c->tableTag == kLookupGsub;
    // Only the extension type needs work, 7 in GSUB and 9 in GPOS. Any other type is already the
    // real one and the context stays as it is.
    if (!((gsub && *lookupType == 7) || (!gsub && *lookupType == 9)))
        return true;
    if (lkU16(c, c->subtable) != 1) {
        lkFail(c, FontErrorUnsupported, __LINE__);
        return false;
    }
    const uint32_t type = lkU16(c, c->subtable + 2);
    // The 32-bit offset is counted from the extension subtable, and the sum is formed in 64 bits
    // so that the limit test sees the true value and not a wrapped one.
    const uint64_t moved = uint64_t(c->subtable) + lkU32(c, c->subtable + 4);
    // An extension naming an extension, or a subtable past 4 GiB, is no
    // subtable.
    if (moved > 0xFFFFFFFFu || (gsub && type == 7) || (!gsub && type == 9)) {
        lkFail(c, FontErrorBadData, __LINE__);
        return false;
    }
    *lookupType = type;
    c->subtable = uint32_t(moved);
    return !fontFailed(c->status);
}

OtSubtableResult otApplySubtable(OtLookupContext* c, uint32_t lookupType)
{
    // The caller must have set the context's subtable, position and status. Both the subtable and
    // the type may be replaced by what the extension names before the subtable is applied.
    if (!resolveExtension(c, &lookupType))
        return kNotApplied;
    return applyResolved(c, lookupType);
}

static OtSubtableResult applyResolved(OtLookupContext* c, uint32_t lookupType, const SubtableHeader* header)
{
    const bool known = header && header->known;
    const uint32_t format = known ? header->format : lkU16(c, c->subtable);
    // Set at each call, to null if there is no header. gposPair reads these pointers from the
    // context and would otherwise use the classes of an earlier subtable.
    c->pairClasses[0] = known ? header->pairClasses[0] : nullptr;
    c->pairClasses[1] = known ? header->pairClasses[1] : nullptr;
    const bool gsub = c->tableTag == kLookupGsub;
    if (fontFailed(c->status))
        return kNotApplied;
    // Checked before coverage, so an unsupported subtable is reported even for glyphs that it does
    // not cover.
    if (!subtableSupported(gsub, lookupType, format)) {
        lkFail(c, FontErrorUnsupported, __LINE__);
        return kNotApplied;
    }
    // A glyph that begins an atom has nothing before it in its cluster to sit on, so mark
    // attachment passes it by.
    if (markAttachment(c->tableTag, lookupType) && lkAtomStart(c, c->position))
        return kNotApplied;
    const bool contextual = gsub ? lookupType >= 5 : lookupType >= 7;
    // Format 3 of the contextual types has no coverage table for the whole subtable. Its glyphs
    // are matched one by one in applyRule, the current one included.
    if (!(contextual && format == 3)) {
        const uint32_t glyph = lkGlyph(c, c->position);
        if (known && header->decoded)
            c->coverageIndex = otDecodedCoverageIndex(header->decoded, c->status, glyph);
        else if (known)
            c->coverageIndex = lkCoverage(c, glyph, header->coverage);
        else
            c->coverageIndex = lkCoverage(c, glyph, c->subtable + lkU16(c, c->subtable + 2));
        if (c->coverageIndex == kNotCovered || fontFailed(c->status))
            return kNotApplied;
    }
    if (gsub) {
        switch (lookupType) {
        case 1:
            return gsubSingle(c, format);
        case 2:
            return gsubMultiple(c);
        case 3:
            return gsubAlternate(c);
        case 4:
            return gsubLigature(c);
        default:
            return applyContext(c, format, lookupType == 6);
        }
    }
    switch (lookupType) {
    case 1:
        return gposSingle(c, format);
    case 2:
        return gposPair(c, format);
    case 3:
        return gposCursive(c);
    case 4:
        return gposMark(c, MarkKind::Base);
    case 5:
        return gposMark(c, MarkKind::Ligature);
    case 6:
        return gposMark(c, MarkKind::Mark);
    default:
        return applyContext(c, format, lookupType == 8);
    }
}

int32_t otApplyLookups(FontAllocator* allocator, FontStatus* status, GlyphBuffer* buffer, uint32_t tableTag,
    FontTable* table, FontTable* gdef, GdefGlyphClassSummary* gdefSummary, OtLookupSelection* selection,
    int32_t contextStart, int32_t contextEnd, int32_t first, int32_t end, OtGate* gate, OtStampTest stampTest,
    FontInstance* font)
{
    // The bounds must satisfy 0 <= contextStart <= first <= end <= contextEnd <= count. A call
    // that breaks this changes nothing and gets its own end back.
    if (!allocator || !status || !buffer || !table || !selection
        || (tableTag != kLookupGsub && tableTag != kLookupGpos) || first < 0 || end > buffer->count
        || first > end || contextStart > first || contextEnd < end || contextStart < 0
        || contextEnd > buffer->count) {
        fontSetError(status, lookupError(FontErrorBadArgument, __LINE__));
        return end;
    }
    OtLookupContext c {};
    c.buffer = buffer;
    c.gate = gate;
    c.tableTag = tableTag;
    c.table = table;
    c.status = status;
    c.gdef = gdef;
    c.gdefSummary = gdefSummary;
    // The decoded class table is asked for only when the given GDEF is the font's own, the
    // condition otPrepareSkipTest sets as well.
    if (gdef && font && gdef == font->gdefTable) {
        // Read once for the call: the offset does not change, and a read
        // that fails leaves the glyphs to the reads that report it.
        FontStatus own = 0;
        const uint32_t classDef = gdef->readU16(gdef, &own, 4);
        if (!fontFailed(&own) && classDef)
            c.glyphClasses = otDecodedClassDef(font, gdef, classDef);
    }
    c.stampTest = tableTag == kLookupGsub ? stampTest : nullptr;
    c.font = font;
    c.contextStart = contextStart;
    c.contextEnd = contextEnd;
    c.rangeStart = first;
    c.rangeEnd = end;
    c.allocator = allocator;
    // A range of 100 glyphs starting at 0 may grow until its end reaches 100 * 32 + 1024 + 100 =
    // 4324. Half of INT32_MAX caps the limit for very long ranges.
    c.growthLimit = int32_t(std::min<int64_t>(INT32_MAX / 2, int64_t(end - first) * 32 + 1024 + end));
    // Up to 256 glyphs the floor of 16384 applies, since 256 * 64 is just that; longer ranges get
    // 64 nested lookups for each glyph.
    c.nestedBudget = std::max<int64_t>(16384, int64_t(end - first) * 64);
    // Mark attachment needs a glyph inside a grapheme cluster.
    int32_t insideCluster = -1;
    for (int32_t i = 0; i < selection->count && !buffer->error;) {
        int32_t groupEnd = i + 1;
        // Entries that name the same lookup form a group, so the lookup runs once, with all their
        // request indices open to the gate. Only neighbours are compared, so equal offsets have to
        // stand next to each other in the selection.
        while (
            groupEnd < selection->count && selection->lookupOffsets[groupEnd] == selection->lookupOffsets[i])
            ++groupEnd;
        const uint32_t lookup = selection->lookupOffsets[i];
        c.requestIndices = selection->requestIndices + i;
        c.requestCount = groupEnd - i;
        i = groupEnd;
        uint32_t type, subtableCount;
        readLookupHeader(&c, lookup, &type, &subtableCount);
        if (markAttachment(tableTag, type)) {
            if (insideCluster < 0) {
                insideCluster = 0;
                for (int32_t k = c.rangeStart; k < c.rangeEnd && !insideCluster; ++k)
                    insideCluster = !lkAtomStart(&c, k);
            }
            if (!insideCluster)
                continue;
        }
        // Nested lookups write their own flags into the context, so the lookup's values are kept
        // here and put back after each application.
        const uint32_t flag = c.lookupFlag, markSet = c.markFilteringSet;
        // Has to follow readLookupHeader, because it prepares for the flags and filtering set now
        // in the context.
        otPrepareSkipTest(&c);
        SubtableList list;
        if (!resolveSubtables(&c, lookup, type, subtableCount, &list))
            continue;
        // The records a ligature removes wait for the end of the lookup, so
        // that ligating all over a paragraph stays linear in it.
        glyphBufferHoldRemovals(buffer, 1);
        auto compact = [&] {
            const int32_t removed = glyphBufferCompact(buffer);
            glyphBufferHoldRemovals(buffer, 0);
            // Both ends still count the held records while the lookup runs, so they are shortened
            // once those records are really gone.
            c.rangeEnd -= removed;
            c.contextEnd -= removed;
        };
        // A skip test that can report nothing may wait for the screening,
        // which turns most glyphs away.
        const bool quietSkip = !gdef || !(flag & 0xFF1E)
            || (c.glyphClasses && ((flag & kLookupIgnoreMarks) || !(flag & 0xFF10) || c.skip.ready));
        for (c.position = c.rangeStart; c.position < c.rangeEnd;) {
            // The cheap coverage test may go ahead of the skip test only if the latter has no read
            // errors to report. Otherwise the order stays skip test first, so that a damaged GDEF
            // is still noticed at glyphs the lookup does not cover.
            if (quietSkip && list.screened && !listCovers(list, lkGlyph(&c, c.position))) {
                ++c.position;
                continue;
            }
            if (list.count == 0 || lkSkipped(&c, c.position)) {
                ++c.position;
                continue;
            }
            if (const uint32_t glyph = lkGlyph(&c, c.position);
                list.screened && (glyph < list.lowest || glyph > list.highest)) {
                ++c.position;
                continue;
            }
            bool failed = false;
            const OtSubtableResult result = applyListAt(&c, list, &failed);
            c.lookupFlag = flag;
            c.markFilteringSet = markSet;
            if (!result.applied) {
                ++c.position;
                continue;
            }
            c.rangeEnd += result.change;
            c.contextEnd += result.change;
            // When the buffer grew and an error came up in the same step, the whole call ends and
            // the remaining lookups are not run. The held records are removed first, so the
            // returned end fits the buffer.
            if (result.change > 0 && (failed || buffer->error)) {
                compact();
                return c.rangeEnd;
            }
            // Every handler moves forward, so no lookup can hold the walk.
            c.position = std::max(result.next, c.position + 1);
        }
        // Done after each lookup, so the next one walks over live records only.
        compact();
    }
    // The end of the range after all growth and shrinking. Callers have to use it in place of the
    // end they passed in.
    return c.rangeEnd;
}

int32_t fontApplyFeatures(FontInstance* font, uint32_t tableTag, uint32_t scriptTag, uint32_t languageTag,
    const uint32_t* featureTags, int32_t featureCount, GlyphBuffer* buffer, int32_t contextStart,
    int32_t contextEnd, int32_t first, int32_t end, OtGate* gate)
{
    if (!font || !buffer)
        return end;
    // A tag other than GSUB is taken to mean GPOS, and the call to otApplyLookups below passes the
    // tag on in the same way.
    FontTable* table = tableTag == kLookupGsub ? font->gsubTable : font->gposTable;
    if (!table || featureCount <= 0)
        return end;
    FontAllocator* allocator = buffer->allocator;
    // Errors are gathered in a local word first, so that the kind can be looked at before anything
    // reaches the buffer.
    FontStatus status = 0;
    int32_t addVert = 0;
    // The extra flag for opening the language system is raised only for GSUB, for a font that has
    // a glyph locator, and when "vert" is among the requested features.
    if (tableTag == kLookupGsub && font->glyphLocator)
        for (int32_t i = 0; i < featureCount; ++i)
            addVert |= featureTags[i] == fontTag("vert");
    OtLanguageSystem* system
        = otOpenLanguageSystem(allocator, &status, table, scriptTag, languageTag, addVert);
    OtLookupSelection* selection = nullptr;
    if (!fontFailed(&status))
        selection = otCollectLookups(allocator, &status, table, system, featureTags, featureCount);
    // Stays at the unchanged end unless lookups really run, so a font without a matching feature
    // leaves the caller's range as it was.
    int32_t result = end;
    if (selection && selection->count > 0 && !fontFailed(&status))
        result
            = otApplyLookups(allocator, &status, buffer, tableTag == kLookupGsub ? kLookupGsub : kLookupGpos,
                table, font->gdefTable, font->gdefSummary, selection, contextStart, contextEnd, first, end,
                gate, tableTag == kLookupGsub ? fontIsToolchainStamped : nullptr, font);
    // An unsupported lookup leaves its glyphs alone and the run goes on; in
    // the buffer's sticky word it would stop every later step of the
    // paragraph (the buffer refuses all work once it holds an error).
    if (status && fontErrorKind(status) != FontErrorUnsupported)
        glyphBufferSetError(buffer, status);
    otFreeLookupSelection(selection);
    otCloseLanguageSystem(system);
    return result;
}

} // namespace fontengine
