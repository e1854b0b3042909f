// text/fonts/GlyphBuffer.cpp
#include "text/fonts/GlyphBuffer.h"

#include "text/fonts/UnicodeData.h"

#include <cstring>

namespace fontengine {

// Stores text as an array of glyph records with a parallel map, and edits both in step. Entry k of
// the map describes the boundary before record k, and the entry at count is a sentinel after the
// last record. Appending decodes text into records; expansion, ligation, deletion, moves, grouping
// and substitution then rewrite them. Records move as raw bytes, so each edit settles which copy
// owns the nested data. The first error sticks and stops later allocating edits, and
// lastSubstituted bounds the search for saved records to restore.
const GlyphExtra kGlyphExtraDefault = [] {
    GlyphExtra e {};
    e.dominantBaseline = 3;
    e.alignmentBaseline = 3;
    e.ligatureComponentCount = 1;
    return e;
}();

namespace {

// Map entry of a record made by expansion: no offset, no boundary; no break
// before it, every ligature allowed, kerned.
constexpr uint32_t kJoinExpanded = 1u << 4 | 0xF | 1u << 7;

uint32_t bufferError(uint32_t line, FontErrorKind kind = FontErrorNoMemory)
{
    return fontErrorCode(kind, FontModuleGlyphBuffer, line);
}

// The starting state of each appended record; glyphBufferAppendText replaces glyph with the
// decoded code point. The const_cast lets records point at the shared default, which must not be
// written through: code that changes an extra first obtains a private one.
GlyphRecord templateRecord()
{
    GlyphRecord r {};
    r.glyph = 32;
    r.fontSize = 2048;
    r.attributes2 = glyphBitsSet(glyphBitsSet(0, kGlyphSqueeze, 3), kGlyphScript, kGlyphScriptUnassigned);
    r.extra = const_cast<GlyphExtra*>(&kGlyphExtraDefault);
    return r;
}

bool isDefaultExtra(const GlyphExtra* extra)
{
    // Identity decides, not contents: a private extra filled with default values still has one
    // owner and has to be freed.
    return extra == &kGlyphExtraDefault;
}

void* allocBytes(GlyphBuffer* buffer, uint64_t size, uint32_t line)
{
    // After the first error no further allocation is tried, so a caller's null check covers both
    // an old error and a new failure.
    if (buffer->error)
        return nullptr;
    // The size arrives as 64 bits so that the callers' products do not wrap where size_t is
    // narrower. A size that does not fit is treated like a failed allocation.
    void* block = size > SIZE_MAX ? nullptr : buffer->allocator->alloc(buffer->allocator, size_t(size));
    if (!block)
        glyphBufferSetError(buffer, bufferError(line));
    return block;
}

void freeBytes(FontAllocator* allocator, void* block)
{
    if (block)
        allocator->free(allocator, block);
}

// This recurses: the saved substitution is a whole buffer, whose records may have extras and saved
// substitutions of their own.
void releaseExtra(FontAllocator* allocator, GlyphExtra* extra)
{
    if (!extra || isDefaultExtra(extra))
        return;
    glyphBufferDestroy(extra->substituted);
    freeBytes(allocator, extra->componentMap);
    freeBytes(allocator, extra);
}

// Everything a record owns: its extra record, and a group's nested buffer
// and geometry or a graphic's box.
void releaseRecord(FontAllocator* allocator, GlyphRecord& r)
{
    releaseExtra(allocator, r.extra);
    // Each reference is reset after it is freed, so a second release of the same record finds
    // nothing to free.
    r.extra = const_cast<GlyphExtra*>(&kGlyphExtraDefault);
    const uint32_t kind = glyphBitsGet(r.attributes, kGlyphKind);
    if (kind == GlyphKindGroup) {
        glyphBufferDestroy(static_cast<GlyphBuffer*>(r.payload));
        // font is freed for a group alone, where the field is memory the record owns. In other
        // records the pointer is left as it is.
        freeBytes(allocator, r.font);
        r.payload = nullptr;
        r.font = nullptr;
    } else if (kind == GlyphKindGraphic) {
        freeBytes(allocator, r.payload);
        r.payload = nullptr;
    }
}

// An owned copy of extra without what must have one owner (the saved
// substitution and the component map); null on failure.
GlyphExtra* copyExtra(GlyphBuffer* buffer, const GlyphExtra* extra, uint32_t line)
{
    auto* copy = static_cast<GlyphExtra*>(allocBytes(buffer, sizeof(GlyphExtra), line));
    if (copy) {
        *copy = *extra;
        copy->substituted = nullptr;
        copy->substitutedCount = 0;
        copy->componentMap = nullptr;
    }
    return copy;
}

bool holdsSubstitution(const GlyphRecord& r)
{
    return r.extra && r.extra->substituted;
}

void moveRecords(GlyphBuffer* b, int32_t to, int32_t from, int32_t n)
{
    // The ranges can overlap, hence memmove. Ownership moves with the bytes, so a slot left behind
    // still has stale pointers and must be overwritten or fall beyond count.
    if (n > 0)
        std::memmove(b->glyphs + to, b->glyphs + from, size_t(n) * sizeof(GlyphRecord));
}

void moveEntries(GlyphBuffer* b, int32_t to, int32_t from, int32_t n)
{
    if (n > 0)
        std::memmove(b->charMap + to, b->charMap + from, size_t(n) * sizeof(CharMapEntry));
}

// Removes records first..end-1 (already released) and their map entries;
// entry end moves down to first.
void removeRange(GlyphBuffer* b, int32_t first, int32_t end)
{
    const int32_t n = end - first;
    moveRecords(b, first, end, b->count - end);
    // One entry more than the records moves, so the sentinel comes along. With count 5, first 1
    // and end 3, records 3 and 4 go to 1 and 2, entries 3, 4 and 5 go to 1, 2 and 3, and count
    // becomes 3.
    moveEntries(b, first, end, b->count + 1 - end);
    b->count -= n;
}

// Releases record k and leaves it in place, removed, for the compaction.
void holdRemoval(GlyphBuffer* b, int32_t k)
{
    GlyphRecord& r = b->glyphs[k];
    releaseRecord(b->allocator, r);
    r.attributes = glyphBitsSet(r.attributes, kGlyphKind, GlyphKindRemoved);
    r.payload = nullptr;
    // The lowest held index is where glyphBufferCompact starts; records below it stay in place.
    if (b->heldCount == 0 || k < b->firstHeld)
        b->firstHeld = k;
    ++b->heldCount;
}

// Whether a ligature whose first record is first may leave its other
// records for the compaction: only when no index it would renumber is kept.
bool mayHold(const GlyphBuffer* b, int32_t first)
{
    // With lastSubstituted at or below first, none of the records about to be dropped should hold
    // a saved substitution, and no such index above them needs shifting.
    return b->holdRemovals && b->lastSubstituted <= first;
}

bool validIndex(const GlyphBuffer* b, int32_t index)
{
    return b && index >= 0 && index < b->count;
}

bool validRange(const GlyphBuffer* b, int32_t first, int32_t end)
{
    return b && first >= 0 && first < end && end <= b->count;
}

// The component map a ligature of records first..end-1 gets, or null when
// there is no inner boundary (or the allocation failed; then the error is
// set). member picks the records that are components.
LigatureComponentMap* buildComponentMap(
    GlyphBuffer* b, int32_t first, int32_t end, const int32_t* members, int32_t memberCount, bool* failed)
{
    *failed = false;
    // Without a member list each record in the range is a component. With one, the records between
    // the members are still walked for their boundaries but add no component flags.
    auto isMember = [&](int32_t k) {
        if (!members)
            return true;
        for (int32_t i = 0; i < memberCount; ++i)
            if (members[i] == k)
                return true;
        return false;
    };
    // Count first, then fill the same walk.
    int32_t boundaries = 0;
    // Entry first is skipped because it stays in the buffer's own map as the boundary before the
    // ligature. A component that is itself a ligature brings along the inner boundaries it already
    // has.
    for (int32_t k = first; k < end; ++k) {
        if (k > first && (b->charMap[k].low & (kMapAtomBoundary | kMapWordBoundary)))
            ++boundaries;
        if (isMember(k) && b->glyphs[k].extra->componentMap)
            boundaries += b->glyphs[k].extra->componentMap->words[0];
    }
    if (boundaries == 0)
        return nullptr;
    auto* map = static_cast<LigatureComponentMap*>(
        allocBytes(b, (uint64_t(boundaries) * 2 + 2) * sizeof(int32_t), __LINE__));
    if (!map) {
        *failed = true;
        return nullptr;
    }
    int32_t* w = map->words;
    // words[0] is the boundary count and words[1] the flags of the stretch before the first inner
    // boundary. After them come pairs: a boundary word and the flags of the stretch it opens.
    // Three non-control glyphs without maps of their own, with boundaries b1 and b2 before the
    // second and third, give 2, 1, b1, 1, b2, 1.
    w[0] = boundaries;
    w[1] = 0;
    // flag follows the current stretch, so components with no boundary between them OR into the
    // same word.
    int32_t* flag = &w[1];
    int32_t at = 2;
    for (int32_t k = first; k < end; ++k) {
        if (k > first && (b->charMap[k].low & (kMapAtomBoundary | kMapWordBoundary))) {
            w[at] = int32_t(b->charMap[k].low);
            w[at + 1] = 0;
            flag = &w[at + 1];
            at += 2;
        }
        if (!isMember(k))
            continue;
        const GlyphRecord& r = b->glyphs[k];
        // The first flags of an earlier ligature join the current stretch, then its pairs are
        // copied. flag ends on the last pair, which is the stretch a following component belongs
        // to when no boundary precedes it.
        if (const LigatureComponentMap* own = r.extra->componentMap) {
            *flag |= own->words[1];
            for (int32_t j = 0; j < own->words[0]; ++j) {
                w[at] = own->words[2 + 2 * j];
                w[at + 1] = own->words[3 + 2 * j];
                flag = &w[at + 1];
                at += 2;
            }
        } else if (!glyphBitsGet(r.attributes, kGlyphControl)) {
            *flag |= 1;
        }
    }
    return map;
}

// Gives the first record of a ligature its glyph, zero-advance bit and
// component map; false when an allocation failed (nothing changed then).
bool ligateFirst(GlyphBuffer* b, int32_t first, int32_t end, const int32_t* members, int32_t memberCount,
    uint32_t glyph, uint32_t zeroAdvance)
{
    bool failed = false;
    // The map is built while the records are still untouched. Null without failure also means that
    // the first record has no older map to drop, since the boundaries of such a map would have
    // been counted.
    LigatureComponentMap* map = buildComponentMap(b, first, end, members, memberCount, &failed);
    if (failed)
        return false;
    GlyphRecord& r = b->glyphs[first];
    if (map) {
        GlyphExtra* extra = glyphBufferMakeExtraPrivate(b, first);
        // Getting the shared default back means that no private copy could be allocated. The new
        // map has no owner then and is freed here.
        if (isDefaultExtra(extra)) {
            freeBytes(b->allocator, map);
            return false;
        }
        // The old map can go, because its contents were copied into the new one.
        freeBytes(b->allocator, extra->componentMap);
        extra->componentMap = map;
    }
    r.glyph = glyph;
    r.attributes = glyphBitsSet(r.attributes, kGlyphZeroAdvance, zeroAdvance);
    return true;
}

// With out null this only counts, so one walk both sizes the list and fills it. The position n
// runs on through the nested calls.
void appendBoundaries(const GlyphBuffer* b, uint32_t* out, int32_t* n)
{
    for (int32_t k = 0; k < b->count; ++k) {
        const GlyphRecord& r = b->glyphs[k];
        // The group's outer entry is passed over, since glyphBufferMakeGroup copied it to the
        // nested buffer as entry 0. The nested sentinel lies outside the loop; the next outer
        // entry stands for it.
        if (glyphBitsGet(r.attributes, kGlyphKind) == GlyphKindGroup && r.payload) {
            // A group stands for its nested entries.
            appendBoundaries(static_cast<const GlyphBuffer*>(r.payload), out, n);
            continue;
        }
        if (b->charMap[k].low & kMapAtomBoundary) {
            if (out)
                out[*n] = b->charMap[k].low;
            ++*n;
        }
        if (const LigatureComponentMap* map = r.extra ? r.extra->componentMap : nullptr) {
            for (int32_t j = 0; j < map->words[0]; ++j) {
                const uint32_t word = uint32_t(map->words[2 + 2 * j]);
                if (word & kMapAtomBoundary) {
                    if (out)
                        out[*n] = word;
                    ++*n;
                }
            }
        }
    }
}

bool buildBoundaries(GlyphBuffer* b)
{
    // The list is built on the first boundary query and kept until the buffer is destroyed. A
    // total of 0 is not remembered, so such a buffer is walked again on the next query.
    if (b->boundaryCount > 0)
        return true;
    int32_t n = 0;
    appendBoundaries(b, nullptr, &n);
    // The entry at count lies outside the walk but closes the text, so it is counted and appended
    // separately.
    const bool sentinel = (b->charMap[b->count].low & kMapAtomBoundary) != 0;
    const int32_t total = n + (sentinel ? 1 : 0);
    if (total == 0)
        return false;
    auto* list = static_cast<uint32_t*>(allocBytes(b, uint64_t(total) * sizeof(uint32_t), __LINE__));
    if (!list)
        return false;
    n = 0;
    appendBoundaries(b, list, &n);
    if (sentinel)
        list[n++] = b->charMap[b->count].low;
    b->boundaries = list;
    b->boundaryCount = total;
    return true;
}

uint32_t offsetOf(uint32_t word)
{
    // The low word of a map entry packs a text offset together with boundary flags; the mask
    // leaves the offset.
    return word & kMapTextOffset;
}

} // namespace

int32_t glyphDecodeUtf16(const void* text, int32_t* position, int32_t end)
{
    // The address of this function has a second use: glyphBufferAppendText compares its decoder
    // with it to choose the path that reads units directly.
    return uniNextCodePoint(static_cast<const uint16_t*>(text), position, end);
}

GlyphBuffer* glyphBufferCreate(FontAllocator* allocator, uint32_t* error, int32_t baseLevel)
{
    if (!allocator) {
        fontSetError(error, bufferError(__LINE__, FontErrorBadArgument));
        return nullptr;
    }
    auto* b = static_cast<GlyphBuffer*>(allocator->alloc(allocator, sizeof(GlyphBuffer)));
    // Each allocation is tried only after the one before it succeeded, so testing map alone covers
    // all three, and freeBytes accepts the nulls.
    auto* glyphs = b ? static_cast<GlyphRecord*>(allocator->alloc(allocator, sizeof(GlyphRecord))) : nullptr;
    auto* map = glyphs ? static_cast<CharMapEntry*>(allocator->alloc(allocator, 2 * sizeof(CharMapEntry)))
                       : nullptr;
    if (!map) {
        freeBytes(allocator, glyphs);
        freeBytes(allocator, b);
        fontSetError(error, bufferError(__LINE__));
        return nullptr;
    }
    *b = GlyphBuffer {};
    b->allocator = allocator;
    // Room for one record goes with two map entries: the map is kept at least one entry longer
    // than the capacity.
    b->capacity = 1;
    b->glyphs = glyphs;
    b->charMap = map;
    b->baseLevel = baseLevel;
    // -1 stands for no record with a saved substitution.
    b->lastSubstituted = -1;
    // Even an empty buffer has its sentinel; the first append overwrites it.
    map[0] = CharMapEntry { 0, kJoinDefault };
    return b;
}

void glyphBufferDestroy(GlyphBuffer* buffer)
{
    if (!buffer)
        return;
    // Copied out because the last call frees the buffer that holds it.
    FontAllocator* allocator = buffer->allocator;
    // Only records below count are released. glyphBufferMakeGroup and glyphBufferSubstitute rely
    // on this: when they fail, they destroy a helper buffer whose count is still 0, and the
    // records stay with the original.
    for (int32_t k = 0; k < buffer->count; ++k)
        releaseRecord(allocator, buffer->glyphs[k]);
    freeBytes(allocator, buffer->boundaries);
    freeBytes(allocator, buffer->glyphs);
    freeBytes(allocator, buffer->charMap);
    freeBytes(allocator, buffer);
}

void glyphBufferReserve(GlyphBuffer* buffer, int32_t n)
{
    // A smaller n does not shrink anything. Growth may move both arrays, so references and
    // pointers into them must be taken again afterwards.
    if (!buffer || buffer->error || n <= buffer->capacity)
        return;
    FontAllocator* a = buffer->allocator;
    // Grown to exactly n; the map first, so that a failure of the second
    // step leaves a larger map and the old records.
    auto* map
        = static_cast<CharMapEntry*>(a->realloc(a, buffer->charMap, (size_t(n) + 1) * sizeof(CharMapEntry)));
    if (!map) {
        glyphBufferSetError(buffer, bufferError(__LINE__));
        return;
    }
    buffer->charMap = map;
    auto* glyphs = static_cast<GlyphRecord*>(a->realloc(a, buffer->glyphs, size_t(n) * sizeof(GlyphRecord)));
    if (!glyphs) {
        glyphBufferSetError(buffer, bufferError(__LINE__));
        return;
    }
    buffer->glyphs = glyphs;
    // Capacity rises only after both arrays have grown, so it does not overstate either of them.
    buffer->capacity = n;
}

void glyphBufferAppendText(GlyphBuffer* buffer, const void* text, int32_t start, int32_t end,
    GlyphTextDecoder decoder, int32_t firstOffset)
{
    if (!buffer || buffer->error)
        return;
    // Null text is accepted when the range is empty.
    if (!decoder || (!text && end > start)) {
        glyphBufferSetError(buffer, bufferError(__LINE__, FontErrorBadArgument));
        return;
    }
    // UTF-16 without surrogates, the common text: a unit is a code point,
    // read without the decoder's call.
    const auto* units = static_cast<const uint16_t*>(text);
    bool plain = decoder == glyphDecodeUtf16;
    // A single unit from 0xD800 to 0xDFFF anywhere in the range sends the whole text through the
    // decoder.
    for (int32_t at = start; plain && at < end; ++at)
        plain = units[at] < 0xD800 || units[at] > 0xDFFF;
    // Count first: a malformed sequence anywhere appends nothing.
    int64_t codePoints = plain ? int64_t(end > start ? end - start : 0) : 0;
    for (int32_t at = start; !plain && at < end;) {
        if (decoder(text, &at, end) < 0) {
            glyphBufferSetError(buffer, bufferError(__LINE__, FontErrorBadArgument));
            return;
        }
        ++codePoints;
    }
    // The limit is one below INT32_MAX because the map needs count + 1 entries, and that number
    // has to fit int32_t too.
    if (buffer->count + codePoints > INT32_MAX - 1) {
        glyphBufferSetError(buffer, bufferError(__LINE__));
        return;
    }
    glyphBufferReserve(buffer, buffer->count + int32_t(codePoints));
    if (buffer->error)
        return;
    int32_t offset = firstOffset;
    const GlyphRecord blank = templateRecord();
    for (int32_t at = start; at < end;) {
        const int32_t before = at;
        const int32_t code = plain ? units[at++] : decoder(text, &at, end);
        GlyphRecord& r = buffer->glyphs[buffer->count];
        r = blank;
        r.glyph = uint32_t(code);
        // The first new entry overwrites the old sentinel, so that boundary takes firstOffset.
        // Offsets advance by the positions the decoder consumed: a single unit, a surrogate pair
        // and a single unit from firstOffset 10 get 10, 11 and 13, and the new sentinel gets 14.
        buffer->charMap[buffer->count]
            = CharMapEntry { (uint32_t(offset) & kMapTextOffset) | kMapClusterStart, kJoinDefault };
        offset += at - before;
        ++buffer->count;
    }
    // This is written even when the range was empty; the sentinel then just takes firstOffset.
    buffer->charMap[buffer->count]
        = CharMapEntry { (uint32_t(offset) & kMapTextOffset) | kMapClusterStart, kJoinDefault };
}

uint32_t glyphBufferError(const GlyphBuffer* buffer)
{
    // A null buffer reports a bad argument, so it does not pass for success.
    return buffer ? buffer->error : bufferError(__LINE__, FontErrorBadArgument);
}

void glyphBufferSetError(GlyphBuffer* buffer, uint32_t code)
{
    // The first code wins; codes set later are dropped.
    if (buffer && buffer->error == 0)
        buffer->error = code;
}

FontAllocator* glyphBufferAllocator(const GlyphBuffer* buffer)
{
    return buffer ? buffer->allocator : nullptr;
}

int32_t glyphBufferCount(const GlyphBuffer* buffer)
{
    return buffer ? buffer->count : 0;
}

uint32_t glyphBufferAttribute(const GlyphBuffer* buffer, int32_t index, GlyphBits field)
{
    // An index out of range reads as 0, the same answer as a field that is 0.
    return validIndex(buffer, index) ? glyphBitsGet(buffer->glyphs[index].attributes, field) : 0;
}

void glyphBufferSetAttribute(GlyphBuffer* buffer, int32_t index, GlyphBits field, uint32_t value)
{
    if (validIndex(buffer, index))
        buffer->glyphs[index].attributes = glyphBitsSet(buffer->glyphs[index].attributes, field, value);
}

uint32_t glyphBufferAttribute2(const GlyphBuffer* buffer, int32_t index, GlyphBits field)
{
    return validIndex(buffer, index) ? glyphBitsGet(buffer->glyphs[index].attributes2, field) : 0;
}

void glyphBufferSetAttribute2(GlyphBuffer* buffer, int32_t index, GlyphBits field, uint32_t value)
{
    if (validIndex(buffer, index))
        buffer->glyphs[index].attributes2 = glyphBitsSet(buffer->glyphs[index].attributes2, field, value);
}

uint32_t glyphBufferJoin(const GlyphBuffer* buffer, int32_t index, GlyphBits field)
{
    // index may equal count here, unlike in the attribute calls, because the sentinel has join
    // fields too.
    if (!buffer || index < 0 || index > buffer->count)
        return 0;
    return glyphBitsGet(buffer->charMap[index].high, field);
}

void glyphBufferSetJoin(GlyphBuffer* buffer, int32_t index, GlyphBits field, uint32_t value)
{
    if (buffer && index >= 0 && index <= buffer->count)
        buffer->charMap[index].high = glyphBitsSet(buffer->charMap[index].high, field, value);
}

GlyphExtra* glyphBufferMakeExtraPrivate(GlyphBuffer* buffer, int32_t index)
{
    if (!validIndex(buffer, index))
        return const_cast<GlyphExtra*>(&kGlyphExtraDefault);
    GlyphRecord& r = buffer->glyphs[index];
    if (!isDefaultExtra(r.extra))
        return r.extra;
    // A bad index and a failed allocation both return the shared default, so a caller that writes
    // through the result has to compare it with kGlyphExtraDefault first, as ligateFirst does.
    if (GlyphExtra* copy = copyExtra(buffer, &kGlyphExtraDefault, __LINE__))
        r.extra = copy;
    return r.extra;
}

void glyphBufferSetTrackingLeft(GlyphBuffer* buffer, int32_t index, int32_t value)
{
    if (!validIndex(buffer, index))
        return;
    // The flag is only raised: setting a tracking value back to 0 leaves it at 1.
    if (value != 0)
        buffer->hasTracking = 1;
    glyphBufferSetExtra(buffer, index, &GlyphExtra::trackingLeft, value);
}

void glyphBufferSetTrackingRight(GlyphBuffer* buffer, int32_t index, int32_t value)
{
    if (!validIndex(buffer, index))
        return;
    if (value != 0)
        buffer->hasTracking = 1;
    glyphBufferSetExtra(buffer, index, &GlyphExtra::trackingRight, value);
}

void glyphBufferSetPosition(
    GlyphBuffer* buffer, int32_t index, int32_t xOffset, int32_t yOffset, int32_t advance, int32_t yAdvance)
{
    if (!validIndex(buffer, index))
        return;
    glyphBufferSetExtra(buffer, index, &GlyphExtra::xOffset, xOffset);
    glyphBufferSetExtra(buffer, index, &GlyphExtra::yOffset, yOffset);
    glyphBufferSetExtra(buffer, index, &GlyphExtra::yAdvance, yAdvance);
    // The advance is a field of the record itself, while the other three values are in its extra.
    buffer->glyphs[index].advance = advance;
}

void glyphBufferAddPosition(
    GlyphBuffer* buffer, int32_t index, int32_t xOffset, int32_t yOffset, int32_t advance, int32_t yAdvance)
{
    if (!validIndex(buffer, index))
        return;
    const GlyphRecord& r = buffer->glyphs[index];
    // Wrapping sums of font data are computed unsigned.
    auto add = [](int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); };
    // Unsigned addition wraps, so 2147483647 plus 1 gives -2147483648 where a signed sum would be
    // undefined.
    glyphBufferSetPosition(buffer, index, add(r.extra->xOffset, xOffset), add(r.extra->yOffset, yOffset),
        add(r.advance, advance), add(r.extra->yAdvance, yAdvance));
    // A vertical shift clears the chain-root bit; a shift of 0 leaves it as it was.
    if (yOffset != 0)
        glyphBufferSetAttribute2(buffer, index, kGlyphChainRoot, 0);
}

void glyphBufferExpand(GlyphBuffer* buffer, int32_t index, const uint32_t* items, int32_t n)
{
    if (!validIndex(buffer, index) || buffer->error || n < 1 || !items)
        return;
    // Only characters and glyphs split: a group's nested buffer or a
    // graphic's box has one owner.
    const uint32_t kind = glyphBitsGet(buffer->glyphs[index].attributes, kGlyphKind);
    if (kind == GlyphKindGroup || kind == GlyphKindGraphic) {
        glyphBufferSetError(buffer, bufferError(__LINE__, FontErrorBadArgument));
        return;
    }
    // A single item replaces the glyph number alone; extra, map entry and count stay.
    if (n == 1) {
        buffer->glyphs[index].glyph = items[0];
        return;
    }
    if (int64_t(buffer->count) + n - 1 > INT32_MAX - 1) {
        glyphBufferSetError(buffer, bufferError(__LINE__));
        return;
    }
    // The copies' extra records first, so that a failure changes nothing.
    const GlyphExtra* extra = buffer->glyphs[index].extra;
    GlyphExtra** copies = nullptr;
    // copies[0] stays unused, because the first record keeps the original extra with its component
    // map and saved substitution.
    if (!isDefaultExtra(extra)) {
        copies = static_cast<GlyphExtra**>(allocBytes(buffer, uint64_t(n) * sizeof(GlyphExtra*), __LINE__));
        if (!copies)
            return;
        for (int32_t i = 1; i < n; ++i) {
            copies[i] = copyExtra(buffer, extra, __LINE__);
            if (!copies[i]) {
                // Slots from i up were never filled, so the cleanup stops before i.
                for (int32_t j = 1; j < i; ++j)
                    freeBytes(buffer->allocator, copies[j]);
                freeBytes(buffer->allocator, copies);
                return;
            }
        }
    }
    glyphBufferReserve(buffer, buffer->count + n - 1);
    if (buffer->error) {
        if (copies) {
            for (int32_t j = 1; j < n; ++j)
                freeBytes(buffer->allocator, copies[j]);
            freeBytes(buffer->allocator, copies);
        }
        return;
    }
    // What follows index shifts up by n - 1, the sentinel included. With count 4, index 1 and n 3,
    // records 2 and 3 go to 4 and 5, entries 2, 3 and 4 go to 4, 5 and 6, and count becomes 6.
    moveRecords(buffer, index + n, index + 1, buffer->count - index - 1);
    moveEntries(buffer, index + n, index + 1, buffer->count - index);
    // Read only now, because the reserve may have moved the array.
    const GlyphRecord base = buffer->glyphs[index];
    for (int32_t i = 1; i < n; ++i) {
        GlyphRecord& r = buffer->glyphs[index + i];
        r = base;
        r.glyph = items[i];
        // The copied bytes still point at the first record's extra. Each copy gets its own or the
        // shared default, or one extra would be freed several times.
        r.extra = copies ? copies[i] : const_cast<GlyphExtra*>(&kGlyphExtraDefault);
        buffer->charMap[index + i] = CharMapEntry { 0, kJoinExpanded };
    }
    buffer->glyphs[index].glyph = items[0];
    buffer->count += n - 1;
    freeBytes(buffer->allocator, copies);
    // An equal index needs no change, since the saved substitution stays with the first record.
    if (buffer->lastSubstituted > index)
        buffer->lastSubstituted += n - 1;
}

void glyphBufferLigate(GlyphBuffer* buffer, int32_t first, int32_t end, uint32_t glyph)
{
    if (!validRange(buffer, first, end) || buffer->error)
        return;
    // Starting at 1 and ANDing leaves 1 only if each record in the range has the bit.
    uint32_t zeroAdvance = 1;
    for (int32_t k = first; k < end; ++k)
        zeroAdvance &= glyphBitsGet(buffer->glyphs[k].attributes, kGlyphZeroAdvance);
    if (end - first == 1) {
        buffer->glyphs[first].glyph = glyph;
        return;
    }
    // This must come before the records are released or moved, since the component map is read
    // from them and from their entries.
    if (!ligateFirst(buffer, first, end, nullptr, 0, glyph, zeroAdvance))
        return;
    // Held records leave count and the other indices as they are until glyphBufferCompact runs.
    if (mayHold(buffer, first)) {
        for (int32_t k = first + 1; k < end; ++k)
            holdRemoval(buffer, k);
        return;
    }
    for (int32_t k = first + 1; k < end; ++k)
        releaseRecord(buffer->allocator, buffer->glyphs[k]);
    removeRange(buffer, first + 1, end);
    // With first 2 and end 5 two records go: an index of 7 becomes 5, while an index of 3 lay
    // inside the ligature and falls back to 2.
    if (buffer->lastSubstituted > first)
        buffer->lastSubstituted
            = buffer->lastSubstituted >= end ? buffer->lastSubstituted - (end - first - 1) : first;
}

void glyphBufferLigateList(GlyphBuffer* buffer, const int32_t* indices, int32_t n, uint32_t glyph)
{
    if (!buffer || buffer->error || !indices || n < 1)
        return;
    // Indices must rise strictly, which rules out duplicates, and the whole list is checked before
    // anything changes.
    for (int32_t i = 0; i < n; ++i)
        if (!validIndex(buffer, indices[i]) || (i > 0 && indices[i] <= indices[i - 1]))
            return glyphBufferSetError(buffer, bufferError(__LINE__, FontErrorBadArgument));
    const int32_t first = indices[0];
    uint32_t zeroAdvance = 1;
    for (int32_t i = 0; i < n; ++i)
        zeroAdvance &= glyphBitsGet(buffer->glyphs[indices[i]].attributes, kGlyphZeroAdvance);
    if (n == 1) {
        buffer->glyphs[first].glyph = glyph;
        return;
    }
    // The range runs through the last component, so the boundaries before skipped records in
    // between are seen as well.
    if (!ligateFirst(buffer, first, indices[n - 1] + 1, indices, n, glyph, zeroAdvance))
        return;
    if (mayHold(buffer, first)) {
        for (int32_t i = 1; i < n; ++i)
            holdRemoval(buffer, indices[i]);
        return;
    }
    // Remove from the top so that the lower indices stay valid.
    for (int32_t i = n - 1; i >= 1; --i) {
        releaseRecord(buffer->allocator, buffer->glyphs[indices[i]]);
        removeRange(buffer, indices[i], indices[i] + 1);
        if (buffer->lastSubstituted >= indices[i])
            --buffer->lastSubstituted;
    }
}

void glyphBufferDelete(GlyphBuffer* buffer, int32_t index)
{
    // Nothing is allocated here, so a deletion goes ahead even when the buffer already has an
    // error.
    if (!validIndex(buffer, index))
        return;
    releaseRecord(buffer->allocator, buffer->glyphs[index]);
    moveRecords(buffer, index, index + 1, buffer->count - index - 1);
    if (index == 0) {
        // The first text offset stays: entry 0 is kept, entry 1 dropped.
        moveEntries(buffer, 1, 2, buffer->count - 1);
    } else {
        // The boundary before the deleted record disappears with it; the entries moved down
        // include the sentinel.
        moveEntries(buffer, index, index + 1, buffer->count - index);
    }
    --buffer->count;
    if (buffer->lastSubstituted >= index)
        --buffer->lastSubstituted;
}

void glyphBufferHoldRemovals(GlyphBuffer* buffer, int32_t hold)
{
    // Only the mode changes. Records already held remain until glyphBufferCompact, whichever value
    // is set.
    if (buffer)
        buffer->holdRemovals = hold != 0;
}

int32_t glyphBufferCompact(GlyphBuffer* buffer)
{
    if (!buffer || buffer->heldCount == 0)
        return 0;
    // Each run of kept records moves down once, with its map entries; the
    // sentinel entry follows the last.
    int32_t to = buffer->firstHeld;
    int32_t belowLast = 0;
    for (int32_t from = buffer->firstHeld; from < buffer->count;) {
        if (glyphBufferIsRemoved(buffer, from)) {
            // These are counted against the old lastSubstituted and applied after the walk;
            // changing it midway would upset the comparison.
            belowLast += from < buffer->lastSubstituted;
            ++from;
            continue;
        }
        int32_t runEnd = from + 1;
        while (runEnd < buffer->count && !glyphBufferIsRemoved(buffer, runEnd))
            ++runEnd;
        // For A x x B C x, with x held, the run B C moves from 3 to 1, to ends at 3, the sentinel
        // goes from entry 6 to entry 3, and the result is 3.
        moveRecords(buffer, to, from, runEnd - from);
        moveEntries(buffer, to, from, runEnd - from);
        to += runEnd - from;
        from = runEnd;
    }
    buffer->charMap[to] = buffer->charMap[buffer->count];
    const int32_t removed = buffer->count - to;
    buffer->count = to;
    buffer->lastSubstituted -= belowLast;
    buffer->heldCount = 0;
    buffer->firstHeld = 0;
    return removed;
}

void glyphBufferMove(GlyphBuffer* buffer, int32_t first, int32_t end, int32_t target)
{
    if (!validRange(buffer, first, end) || target < 0 || target > buffer->count)
        return;
    // A target from first to end is where the range already lies, so nothing moves.
    if (target >= first && target <= end)
        return;
    // At most two records move; from a longer range the first two are taken.
    const int32_t span = end - first >= 2 ? 2 : 1;
    GlyphRecord records[2];
    CharMapEntry entries[2];
    for (int32_t i = 0; i < span; ++i) {
        records[i] = buffer->glyphs[first + i];
        entries[i] = buffer->charMap[first + i];
    }
    const bool backwards = target < first;
    // target counts in the old numbering. On a forward move the span leaves its positions below
    // target, so it lands span places lower.
    const int32_t destination = backwards ? target : target - span;
    // Where the record (and entry) at old position k lands.
    auto landing = [&](int32_t k) {
        if (k >= first && k < first + span)
            return destination + (k - first);
        if (backwards && k >= target && k < first)
            return k + span;
        if (!backwards && k >= first + span && k < target)
            return k - span;
        return k;
    };
    // The place the destination's old entry moves to, which the swap at the end needs.
    const int32_t displaced = landing(destination);
    if (backwards) {
        moveRecords(buffer, target + span, target, first - target);
        moveEntries(buffer, target + span, target, first - target);
    } else {
        moveRecords(buffer, first, first + span, target - first - span);
        moveEntries(buffer, first, first + span, target - first - span);
    }
    for (int32_t i = 0; i < span; ++i) {
        buffer->glyphs[destination + i] = records[i];
        buffer->charMap[destination + i] = entries[i];
    }
    // The destination's first slot keeps its entry (a cluster start stays
    // put); the span's first entry takes the place that entry was moved to.
    if (displaced != destination) {
        // Moving record 3 to target 1 first leaves entries e3, e1, e2 in slots 1 to 3. The swap
        // makes them e1, e3, e2, so slot 1 has its original entry again.
        const CharMapEntry kept = buffer->charMap[displaced];
        buffer->charMap[displaced] = buffer->charMap[destination];
        buffer->charMap[destination] = kept;
    }
}

void glyphBufferMakeGroup(GlyphBuffer* buffer, int32_t first, int32_t end)
{
    if (!validRange(buffer, first, end) || buffer->error)
        return;
    const int32_t n = end - first;
    // A failed creation writes its code straight into buffer->error.
    GlyphBuffer* group = glyphBufferCreate(buffer->allocator, &buffer->error, buffer->baseLevel);
    if (!group)
        return;
    glyphBufferReserve(group, n);
    const GlyphExtra* firstExtra = buffer->glyphs[first].extra;
    GlyphExtra* outerExtra = const_cast<GlyphExtra*>(&kGlyphExtraDefault);
    // The group record needs an extra of its own, because the first record's extra goes into the
    // nested buffer together with its saved substitution and component map.
    if (!group->error && !isDefaultExtra(firstExtra))
        outerExtra = copyExtra(group, firstExtra, __LINE__);
    if (group->error || !outerExtra) {
        glyphBufferSetError(buffer, group->error);
        glyphBufferDestroy(group);
        return;
    }
    std::memcpy(group->glyphs, buffer->glyphs + first, size_t(n) * sizeof(GlyphRecord));
    // With n + 1 entries copied, the one at end becomes the nested sentinel, and it also stays in
    // the outer map.
    std::memcpy(group->charMap, buffer->charMap + first, size_t(n + 1) * sizeof(CharMapEntry));
    group->count = n;
    group->hasTracking = buffer->hasTracking;
    for (int32_t k = n - 1; k >= 0; --k) {
        if (holdsSubstitution(group->glyphs[k])) {
            group->lastSubstituted = k;
            break;
        }
    }
    // The slot still has the bytes of the record just handed to the group. Payload, font and extra
    // are all replaced, or two buffers would own the same data.
    GlyphRecord& r = buffer->glyphs[first];
    r.attributes = glyphBitsSet(r.attributes, kGlyphKind, GlyphKindGroup);
    r.payload = group;
    r.font = nullptr;
    r.extra = outerExtra;
    // These records are not released first, because the nested buffer owns them now.
    removeRange(buffer, first + 1, end);
    if (buffer->lastSubstituted >= first) {
        // With first 2 and end 5, an index of 6 becomes 4. An index inside the range went into the
        // group, so the nearest holder below first is searched for, down to -1.
        if (buffer->lastSubstituted >= end) {
            buffer->lastSubstituted -= n - 1;
        } else {
            buffer->lastSubstituted = first - 1;
            while (
                buffer->lastSubstituted >= 0 && !holdsSubstitution(buffer->glyphs[buffer->lastSubstituted]))
                --buffer->lastSubstituted;
        }
    }
}

int32_t glyphBufferSubstitute(
    GlyphBuffer* buffer, int32_t index, int32_t end, GlyphBuffer* source, int32_t from, int32_t to)
{
    if (!validRange(buffer, index, end) || !validRange(source, from, to)) {
        glyphBufferSetError(buffer, bufferError(__LINE__, FontErrorBadArgument));
        return 0;
    }
    if (buffer->error)
        return 0;
    const int32_t saved = end - index;
    const int32_t put = to - from;
    if (int64_t(buffer->count) - saved + put > INT32_MAX - 1) {
        glyphBufferSetError(buffer, bufferError(__LINE__));
        return 0;
    }
    GlyphBuffer* keep = glyphBufferCreate(buffer->allocator, &buffer->error, buffer->baseLevel);
    if (!keep)
        return 0;
    glyphBufferReserve(keep, saved);
    // Both reserves come before any record is copied, so a failure leaves the buffer's records as
    // they were.
    glyphBufferReserve(buffer, buffer->count - saved + put);
    GlyphExtra* firstExtra = nullptr;
    // The first new record needs a private extra to carry the saved records. The source's own is
    // taken over if it has one; otherwise a copy of the default is made.
    if (!keep->error && !buffer->error)
        firstExtra = isDefaultExtra(source->glyphs[from].extra)
            ? copyExtra(buffer, &kGlyphExtraDefault, __LINE__)
            : source->glyphs[from].extra;
    if (keep->error || buffer->error || !firstExtra) {
        glyphBufferSetError(buffer, keep->error);
        glyphBufferDestroy(keep);
        return 0;
    }
    // The saved records keep their map entries, with entry end as sentinel.
    std::memcpy(keep->glyphs, buffer->glyphs + index, size_t(saved) * sizeof(GlyphRecord));
    std::memcpy(keep->charMap, buffer->charMap + index, size_t(saved + 1) * sizeof(CharMapEntry));
    keep->count = saved;
    for (int32_t k = saved - 1; k >= 0; --k) {
        if (holdsSubstitution(keep->glyphs[k])) {
            keep->lastSubstituted = k;
            break;
        }
    }
    // The boundary before the replaced range is the same text position whatever replaces it, so
    // this entry is kept in place of the source's entry at from.
    const CharMapEntry firstEntry = buffer->charMap[index];
    // Replacing 3 records at index 2 by 1 in a buffer of 8 moves records 5 to 7 down to 3 to 5,
    // leaves count at 6 and returns -2.
    moveRecords(buffer, index + put, end, buffer->count - end);
    moveEntries(buffer, index + put, end, buffer->count + 1 - end);
    for (int32_t i = 0; i < put; ++i) {
        // Extras, groups and boxes change owner here and are later freed with this buffer's
        // allocator, so the source must use the same one. The source record is emptied below to
        // keep its own destruction from freeing them again; the source's count does not change.
        GlyphRecord& s = source->glyphs[from + i];
        buffer->glyphs[index + i] = s;
        if (i > 0)
            buffer->charMap[index + i] = source->charMap[from + i];
        // The source keeps empty references.
        s.extra = const_cast<GlyphExtra*>(&kGlyphExtraDefault);
        const uint32_t kind = glyphBitsGet(s.attributes, kGlyphKind);
        if (kind == GlyphKindGroup || kind == GlyphKindGraphic) {
            s.payload = nullptr;
            if (kind == GlyphKindGroup)
                s.font = nullptr;
        }
    }
    buffer->charMap[index] = firstEntry;
    buffer->glyphs[index].extra = firstExtra;
    // A record of the source that held its own substitution: that one is
    // replaced by this one (the source form is a fresh trial form).
    glyphBufferDestroy(firstExtra->substituted);
    firstExtra->substituted = keep;
    // glyphBufferRestore removes this many records, from the first one on, before it puts the
    // saved ones back.
    firstExtra->substitutedCount = put;
    buffer->count += put - saved;
    if (buffer->lastSubstituted < index)
        buffer->lastSubstituted = index;
    else
        buffer->lastSubstituted += put - saved;
    // 0 means either a swap of equal size or a failure; the buffer's error tells them apart.
    return put - saved;
}

int32_t glyphBufferRestore(GlyphBuffer* buffer, int32_t index, int32_t all)
{
    int32_t gained = 0;
    // With all set, the loop goes on while the record that came back at index has an earlier
    // substitution of its own.
    while (validIndex(buffer, index) && holdsSubstitution(buffer->glyphs[index])) {
        GlyphExtra* extra = buffer->glyphs[index].extra;
        GlyphBuffer* keep = extra->substituted;
        // The stored count is limited to 0 through the number of records left from index on.
        const int32_t put = extra->substitutedCount < 0       ? 0
            : extra->substitutedCount > buffer->count - index ? buffer->count - index
                                                              : extra->substitutedCount;
        const int32_t back = keep->count;
        if (back > put)
            glyphBufferReserve(buffer, buffer->count - put + back);
        if (buffer->error)
            return gained;
        // The saved buffer is detached first, because releasing the record at index would
        // otherwise destroy it before its records are copied back.
        extra->substituted = nullptr;
        for (int32_t i = 0; i < put; ++i)
            releaseRecord(buffer->allocator, buffer->glyphs[index + i]);
        moveRecords(buffer, index + back, index + put, buffer->count - index - put);
        // With count 5, index 2, put 1 and back 3, records 3 and 4 go to 5 and 6, entries 3, 4 and
        // 5 go to 5, 6 and 7, and count becomes 7.
        moveEntries(buffer, index + back, index + put, buffer->count + 1 - index - put);
        std::memcpy(buffer->glyphs + index, keep->glyphs, size_t(back) * sizeof(GlyphRecord));
        // The saved sentinel is left out: the entry after the range is still in the buffer and has
        // just moved with the tail.
        std::memcpy(buffer->charMap + index, keep->charMap, size_t(back) * sizeof(CharMapEntry));
        buffer->count += back - put;
        gained += back - put;
        if (buffer->lastSubstituted > index) {
            buffer->lastSubstituted += back - put;
        } else if (buffer->lastSubstituted == index) {
            // The records now at index are the saved ones, so the saved buffer's own index is
            // translated: 1 there becomes index + 1 here, and none gives index - 1.
            buffer->lastSubstituted = keep->lastSubstituted >= 0 ? index + keep->lastSubstituted : index - 1;
        }
        keep->count = 0; // its records are back in place
        glyphBufferDestroy(keep);
        if (!all)
            break;
    }
    return gained;
}

int32_t glyphBufferRestoreFrom(GlyphBuffer* buffer, int32_t start)
{
    if (!buffer)
        return 0;
    int32_t gained = 0;
    const int32_t top
        = buffer->lastSubstituted < buffer->count - 1 ? buffer->lastSubstituted : buffer->count - 1;
    // Going down means that a restore at k shifts no index still to be visited.
    for (int32_t k = top; k >= start && k >= 0; --k)
        if (holdsSubstitution(buffer->glyphs[k]))
            gained += glyphBufferRestore(buffer, k, 1);
    return gained;
}

int32_t glyphBufferNextBoundary(GlyphBuffer* buffer, int32_t offset, int32_t word)
{
    if (!buffer || !buildBoundaries(buffer) || buffer->boundaryCount < 2)
        return -1;
    const uint32_t* e = buffer->boundaries;
    const int32_t n = buffer->boundaryCount;
    // The last boundary has none after it, so an offset there gives -1. A negative offset is
    // caught before the unsigned cast would make it large.
    if (offset < 0 || uint32_t(offset) < offsetOf(e[0]) || uint32_t(offset) >= offsetOf(e[n - 1]))
        return -1;
    // The pair with e[i] <= offset < e[i + 1].
    int32_t lo = 0;
    int32_t hi = n - 1;
    // The search needs offsets that rise along the list. With 0, 3, 5, 9 and offset 4, lo settles
    // at 1 and hi at 2, and the scan starts at 5.
    while (hi - lo > 1) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (offsetOf(e[mid]) <= uint32_t(offset))
            lo = mid;
        else
            hi = mid;
    }
    const uint32_t flag = word ? kMapWordBoundary : kMapAtomBoundary;
    // The scan may pass over several atom boundaries before it meets a word boundary; with none
    // left the result is -1.
    for (int32_t i = lo + 1; i < n; ++i)
        if (e[i] & flag)
            return int32_t(offsetOf(e[i]));
    return -1;
}

int32_t glyphBufferPreviousBoundary(GlyphBuffer* buffer, int32_t offset, int32_t word)
{
    if (!buffer || !buildBoundaries(buffer) || buffer->boundaryCount < 2)
        return -1;
    const uint32_t* e = buffer->boundaries;
    const int32_t n = buffer->boundaryCount;
    // The last boundary is allowed here and the first is not: with 0, 3, 5, 9, offset 9 gives atom
    // boundary 5, and offset 0 gives -1.
    if (offset < 0 || uint32_t(offset) <= offsetOf(e[0]) || uint32_t(offset) > offsetOf(e[n - 1]))
        return -1;
    // The pair with e[i] < offset <= e[i + 1].
    int32_t lo = 0;
    int32_t hi = n - 1;
    while (hi - lo > 1) {
        const int32_t mid = lo + (hi - lo) / 2;
        // The comparison is strict, so an offset that lies on a boundary answers the one before
        // it: 5 gives 3.
        if (offsetOf(e[mid]) < uint32_t(offset))
            lo = mid;
        else
            hi = mid;
    }
    const uint32_t flag = word ? kMapWordBoundary : kMapAtomBoundary;
    for (int32_t i = lo; i >= 0; --i)
        if (e[i] & flag)
            return int32_t(offsetOf(e[i]));
    return -1;
}

int32_t glyphBufferAtomStart(const GlyphBuffer* buffer, int32_t index)
{
    if (!buffer || index <= 0)
        return 0;
    if (index > buffer->count)
        index = buffer->count;
    // index may be count, since the sentinel entry can be read. Index 0 counts as a start whatever
    // its flags.
    while (index > 0 && !(buffer->charMap[index].low & kMapAtomBoundary))
        --index;
    return index;
}

int32_t glyphBufferNextAtom(const GlyphBuffer* buffer, int32_t index, int32_t end)
{
    if (!buffer)
        return end;
    if (end > buffer->count)
        end = buffer->count;
    // The search begins after index, so a boundary at index itself is not reported.
    int32_t k = index + 1;
    while (k < end && !(buffer->charMap[k].low & kMapAtomBoundary))
        ++k;
    return k < end ? k : end;
}

namespace {

// The first index after index whose member differs from index's, or end.
template <typename T>
int32_t runEnd(const GlyphBuffer* buffer, int32_t index, int32_t end, T GlyphRecord::*member)
{
    if (!validIndex(buffer, index))
        return end;
    int32_t k = index + 1;
    // Members are compared with ==, so for fonts the pointer decides: two different pointers end
    // the run even if their contents match.
    while (k < end && k < buffer->count && buffer->glyphs[k].*member == buffer->glyphs[index].*member)
        ++k;
    return k < end ? k : end;
}

} // namespace

int32_t glyphBufferFontRunEnd(const GlyphBuffer* buffer, int32_t index, int32_t end)
{
    return runEnd(buffer, index, end, &GlyphRecord::font);
}

int32_t glyphBufferSizeRunEnd(const GlyphBuffer* buffer, int32_t index, int32_t end)
{
    return runEnd(buffer, index, end, &GlyphRecord::fontSize);
}

GlyphBuffer* glyphBufferGroup(const GlyphBuffer* buffer, int32_t index)
{
    if (!validIndex(buffer, index)
        || glyphBitsGet(buffer->glyphs[index].attributes, kGlyphKind) != GlyphKindGroup)
        return nullptr;
    // The record keeps ownership, so the pointer must not be destroyed by the caller or used after
    // the record is released.
    return static_cast<GlyphBuffer*>(buffer->glyphs[index].payload);
}

} // namespace fontengine
