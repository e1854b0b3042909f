// text/fonts/tests/GlyphBufferTest.cpp
#include "text/fonts/GlyphBuffer.h"
#include "text/fonts/TextBoundaries.h"
#include "text/fonts/tests/TextLayoutTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace fontengine {
namespace {

using test::bufferOf;
using test::TestAllocator;

// Exercises the glyph buffer, which keeps glyph records in step with a character map that has one
// entry more, a sentinel for the end of the text. The tests append code points, then ligate,
// substitute, expand, move or group records and check that offsets and boundary flags still lead
// back to the text. Snapshots from glyphsOf and entriesOf, taken before an edit or from a second
// buffer, are what the results are compared with. Most tests end by destroying their buffers and
// checking that no block is left.
std::vector<uint32_t> glyphsOf(const GlyphBuffer* b)
{
    std::vector<uint32_t> out;
    for (int32_t k = 0; k < b->count; ++k)
        out.push_back(b->glyphs[k].glyph);
    return out;
}

// Packs each map entry into one number, high word above low, so that a whole map can be compared
// or sorted at once.
std::vector<uint64_t> entriesOf(const GlyphBuffer* b)
{
    std::vector<uint64_t> out;
    // Runs to count inclusive: the sentinel is part of the map, and an edit that forgets to move
    // it must show up.
    for (int32_t k = 0; k <= b->count; ++k)
        out.push_back(uint64_t(b->charMap[k].high) << 32 | b->charMap[k].low);
    return out;
}

// 0x1F600 takes two UTF-16 units, so the three records have offsets 0, 1 and 3 and the sentinel
// has 4.
TEST(GlyphBuffer, AppendGivesOneRecordPerCodePoint)
{
    TestAllocator heap;
    GlyphBuffer* b = bufferOf(heap.get(), { 0x41, 0x1F600, 0x42 });
    ASSERT_EQ(b->error, 0u);
    EXPECT_EQ(glyphsOf(b), (std::vector<uint32_t> { 0x41, 0x1F600, 0x42 }));
    // Offsets count code units; every record starts a cluster.
    const uint32_t offsets[] = { 0, 1, 3, 4 };
    for (int32_t k = 0; k <= 3; ++k) {
        EXPECT_EQ(b->charMap[k].low, offsets[k] | kMapClusterStart) << k;
        EXPECT_EQ(b->charMap[k].high, kJoinDefault) << k;
    }
    const GlyphRecord& r = b->glyphs[0];
    EXPECT_EQ(r.fontSize, 2048);
    EXPECT_EQ(glyphBitsGet(r.attributes2, kGlyphSqueeze), 3u);
    EXPECT_EQ(glyphBitsGet(r.attributes2, kGlyphScript), 255u);
    // New records share one default extra. A record gets a block of its own when something in it
    // is set, which later tests check by comparing pointers.
    EXPECT_EQ(r.extra, &kGlyphExtraDefault);

    // An empty range only rewrites the sentinel.
    const uint16_t none[] = { 0 };
    // The 9 is the text offset given to the append, and with no text it goes straight to the
    // sentinel.
    glyphBufferAppendText(b, none, 0, 0, glyphDecodeUtf16, 9);
    EXPECT_EQ(b->count, 3);
    EXPECT_EQ(b->charMap[3].low, 9u | kMapClusterStart);
    glyphBufferDestroy(b);
    EXPECT_EQ(heap.live, 0);
}

// The same decoding through another pointer: the buffer's own reading of
// UTF-16 without surrogates must give what decoding gives.
int32_t decodeThroughACall(const void* text, int32_t* position, int32_t end)
{
    return glyphDecodeUtf16(text, position, end);
}

// UTF-16 without surrogates is read a unit a code point: the records and
// the map of a range from inside the text, after earlier records, are the
// decoder's, and a surrogate pair in the range takes the decoder.
TEST(GlyphBuffer, PlainUnitsAppendWhatTheDecoderAppends)
{
    // 0xE000 is the first unit above the surrogates and 0xFFFF the last of all, the values a wrong
    // range check would misread.
    const uint16_t plain[] = { 0x41, 0x42, 0xE000, 0x20, 0xFFFF, 0x43 };
    // The range 1 to 6 holds a pair, so its five units make four records where the plain text
    // makes five.
    const uint16_t paired[] = { 0x41, 0x42, 0xD83D, 0xDE00, 0x20, 0x43 };
    for (const uint16_t* text : { plain, paired }) {
        TestAllocator heap;
        // The record already there makes the append start at index 1, where it has to take over
        // the old sentinel's entry.
        GlyphBuffer* ours = bufferOf(heap.get(), { 0x61 });
        GlyphBuffer* decoded = bufferOf(heap.get(), { 0x61 });
        glyphBufferAppendText(ours, text, 1, 6, glyphDecodeUtf16, 4);
        // The same text, range and offset; just the function pointer differs, which keeps the
        // buffer from reading the units by itself.
        glyphBufferAppendText(decoded, text, 1, 6, decodeThroughACall, 4);
        ASSERT_EQ(ours->count, decoded->count);
        EXPECT_EQ(glyphsOf(ours), glyphsOf(decoded));
        EXPECT_EQ(entriesOf(ours), entriesOf(decoded));
        for (int32_t k = 0; k < ours->count; ++k) {
            EXPECT_EQ(ours->glyphs[k].attributes2, decoded->glyphs[k].attributes2) << k;
            EXPECT_EQ(ours->glyphs[k].extra, decoded->glyphs[k].extra) << k;
        }
        glyphBufferDestroy(ours);
        glyphBufferDestroy(decoded);
        EXPECT_EQ(heap.live, 0);
    }
}

// The bad unit comes after a good 0x41, and still the count stays 0: an append takes its whole
// range or nothing.
TEST(GlyphBuffer, UnpairedSurrogateAppendsNothing)
{
    TestAllocator heap;
    uint32_t error = 0;
    GlyphBuffer* b = glyphBufferCreate(heap.get(), &error, 0);
    const uint16_t text[] = { 0x41, 0xD800, 0x42 };
    glyphBufferAppendText(b, text, 0, 3, glyphDecodeUtf16, 0);
    EXPECT_EQ(b->count, 0);
    EXPECT_EQ(fontErrorKind(b->error), FontErrorBadArgument);
    // The error sticks: a later, well-formed append does nothing either.
    glyphBufferAppendText(b, text, 0, 1, glyphDecodeUtf16, 0);
    EXPECT_EQ(b->count, 0);
    glyphBufferDestroy(b);
}

// Creation and growth are made to fail in turn. A failed creation reports through the caller's
// error word, a failed append through the buffer's own.
TEST(GlyphBuffer, FailedAllocationsLeaveTheRecords)
{
    TestAllocator heap;
    uint32_t error = 0;
    heap.failAfter = 0;
    EXPECT_EQ(glyphBufferCreate(heap.get(), &error, 0), nullptr);
    EXPECT_EQ(fontErrorKind(error), FontErrorNoMemory);

    heap.failAfter = -1;
    GlyphBuffer* b = bufferOf(heap.get(), { 0x61, 0x62 });
    heap.failAfter = heap.allocations; // the next one fails
    const uint16_t more[] = { 0x63, 0x64, 0x65 };
    // The three new records are dropped together, and the two old ones must still be readable and
    // released normally.
    glyphBufferAppendText(b, more, 0, 3, glyphDecodeUtf16, 2);
    EXPECT_EQ(fontErrorKind(b->error), FontErrorNoMemory);
    EXPECT_EQ(glyphsOf(b), (std::vector<uint32_t> { 0x61, 0x62 }));
    heap.failAfter = -1;
    glyphBufferDestroy(b);
    EXPECT_EQ(heap.live, 0);
}

// A ligature of one component is a plain glyph replacement, so no record is removed and the map
// stays as it was.
TEST(GlyphBuffer, LigatingOneRecordChangesOnlyTheGlyph)
{
    TestAllocator heap;
    GlyphBuffer* b = bufferOf(heap.get(), { 0x66, 0x69 });
    GlyphRecord before[2];
    // The records are copied as raw bytes, so the comparison below catches a change in any field
    // and not just those known to this test.
    std::memcpy(before, b->glyphs, sizeof(before));
    const std::vector<uint64_t> entries = entriesOf(b);
    glyphBufferLigate(b, 0, 1, 77);
    before[0].glyph = 77;
    EXPECT_EQ(std::memcmp(before, b->glyphs, sizeof(before)), 0);
    EXPECT_EQ(entriesOf(b), entries);
    glyphBufferDestroy(b);
}

// Covers both outcomes: a ligature whose components have no boundary between them keeps the shared
// extra, and one that swallows boundaries gets a component map to remember them.
TEST(GlyphBuffer, LigatureComponentMaps)
{
    TestAllocator heap;
    // f, f, i in one atom: no inner boundary, no map.
    GlyphBuffer* b = bufferOf(heap.get(), { 0x66, 0x66, 0x69 });
    // Clears the flag on the two inner entries, which joins the three letters into one atom. Entry
    // 0 keeps its own.
    for (int32_t k = 1; k < 3; ++k)
        b->charMap[k].low &= ~kMapAtomBoundary;
    glyphBufferLigate(b, 0, 3, 500);
    EXPECT_EQ(b->count, 1);
    EXPECT_EQ(b->glyphs[0].extra->componentMap, nullptr);
    EXPECT_EQ(b->glyphs[0].extra, &kGlyphExtraDefault);
    EXPECT_EQ(b->charMap[1].low & kMapTextOffset, 3u) << "the sentinel moved down";
    glyphBufferDestroy(b);

    // "a b" with a word boundary at the b: the ligature keeps it, and the
    // boundary queries still find it.
    b = bufferOf(heap.get(), { 0x61, 0x20, 0x62 });
    markAtoms(b, 0, 3);
    markWords(b, 0, 3);
    // Checks the setup: without a word boundary at the b the rest would test nothing.
    ASSERT_TRUE(b->charMap[2].low & kMapWordBoundary);
    // Just the space has the flag. The ligature takes it when all components have it, so it must
    // come out as 0.
    b->glyphs[1].attributes = glyphBitsSet(b->glyphs[1].attributes, kGlyphZeroAdvance, 1);
    glyphBufferLigate(b, 0, 3, 600);
    ASSERT_EQ(b->count, 1);
    // The first word is the number of inner boundaries. Two words for each of them follow from
    // index 2 on, so words[4] is the low map word of the second, the b at offset 2.
    const LigatureComponentMap* map = b->glyphs[0].extra->componentMap;
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->words[0], 2); // boundaries before the space and the b
    EXPECT_EQ(map->words[1], 1); // the a is no control character
    EXPECT_EQ(uint32_t(map->words[4]) & kMapTextOffset, 2u);
    EXPECT_EQ(glyphBitsGet(b->glyphs[0].attributes, kGlyphZeroAdvance), 0u) << "one component without it";
    // Records 1 and 2 no longer exist, so offsets 1 and 2 can be found only through the component
    // map.
    EXPECT_EQ(glyphBufferNextBoundary(b, 0, 1), 1);
    EXPECT_EQ(glyphBufferNextBoundary(b, 1, 1), 2);
    EXPECT_EQ(glyphBufferPreviousBoundary(b, 3, 1), 2);
    glyphBufferDestroy(b);
    EXPECT_EQ(heap.live, 0);
}

// Ligatures made while removals are held, then one compaction, leave the
// records, map entries, component maps and lastSubstituted that ligating
// at once leaves. Each list names a ligature's records as ligating at once
// sees them, in walk order; a list with gaps skips records, as a ligature
// over marks does.
TEST(GlyphBuffer, HeldRemovalsCompactToWhatLigatingAtOnceGives)
{
    // The indices of a list count the records left after the lists before it. In the first case {
    // 1, 2 } means the second and third records once { 0, 1 } has become one.
    struct Case {
        const char* name;
        std::vector<std::vector<int32_t>> ligatures;
        int32_t lastSubstituted;
    };
    const Case cases[] = {
        { "pairs all along", { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 5, 6, 7 }, { 9, 10 } }, -1 },
        { "over skipped records", { { 1, 3 }, { 3, 5, 6 }, { 6, 7 }, { 8, 11 } }, -1 },
        { "up to the end", { { 3, 4, 5 }, { 11, 12, 13 } }, -1 },
        { "lastSubstituted before", { { 3, 4 }, { 5, 7 }, { 9, 10 } }, 2 },
        { "lastSubstituted inside", { { 1, 2 }, { 4, 5, 6 }, { 7, 9 } }, 6 },
        { "lastSubstituted after", { { 1, 2 }, { 4, 6 }, { 8, 9 } }, 14 },
    };
    TestAllocator heap;
    // Sixteen records with two spaces and a combining mark, so that ligatures cross word
    // boundaries, and some inner positions are no atom boundary.
    const std::vector<int32_t> text
        = { 'a', 'f', 'f', ' ', 'i', 'b', 'c', 0x301, 'd', 'e', ' ', 'g', 'h', 'k', 'l', 'm' };
    for (const Case& c : cases) {
        GlyphBuffer* held = bufferOf(heap.get(), text);
        GlyphBuffer* atOnce = bufferOf(heap.get(), text);
        for (GlyphBuffer* b : { held, atOnce }) {
            markAtoms(b, 0, b->count);
            markWords(b, 0, b->count);
            // Set by hand, so the cases can put it before, inside or after the ligatures; removing
            // records below it has to shift it.
            b->lastSubstituted = c.lastSubstituted;
        }
        // From here on a ligature marks its later components as removed and leaves them in place
        // until the compaction.
        glyphBufferHoldRemovals(held, 1);
        uint32_t glyph = 500;
        for (const std::vector<int32_t>& ligature : c.ligatures) {
            // The same records in the holding buffer, past those it holds.
            std::vector<int32_t> there;
            // Turns indices of the compacted numbering into indices of the holding buffer. After {
            // 0, 1 } record 1 is marked, so { 1, 2 } becomes { 2, 3 }.
            for (int32_t k = 0, seen = 0; k < held->count && there.size() < ligature.size(); ++k) {
                if (glyphBufferIsRemoved(held, k))
                    continue;
                // seen goes up for each record still present, whether it matches or not. The
                // indices in a list must rise for one pass to find them.
                if (seen++ == ligature[there.size()])
                    there.push_back(k);
            }
            // A short list would mean the two buffers no longer agree, and the calls below would
            // then ligate different records.
            ASSERT_EQ(there.size(), ligature.size()) << c.name;
            glyphBufferLigateList(held, there.data(), int32_t(there.size()), glyph);
            glyphBufferLigateList(atOnce, ligature.data(), int32_t(ligature.size()), glyph);
            // Each ligature gets its own glyph, so two swapped ones can't pass for each other.
            ++glyph;
        }
        const int32_t before = held->count;
        // The compaction returns how many records it took out. The first case removes 1 + 1 + 1 +
        // 2 + 1 = 6, leaving 10 of 16.
        EXPECT_EQ(glyphBufferCompact(held), before - atOnce->count) << c.name;
        glyphBufferHoldRemovals(held, 0);
        EXPECT_EQ(held->count, atOnce->count) << c.name;
        EXPECT_EQ(glyphsOf(held), glyphsOf(atOnce)) << c.name;
        EXPECT_EQ(entriesOf(held), entriesOf(atOnce)) << c.name;
        EXPECT_EQ(held->lastSubstituted, atOnce->lastSubstituted) << c.name;
        // A differing count was reported above without ending the test, so the shorter buffer sets
        // the limit for the reads.
        for (int32_t k = 0; k < std::min(held->count, atOnce->count); ++k) {
            const LigatureComponentMap* a = held->glyphs[k].extra->componentMap;
            const LigatureComponentMap* b = atOnce->glyphs[k].extra->componentMap;
            ASSERT_EQ(a == nullptr, b == nullptr) << c.name << " " << k;
            if (a) {
                // A map is two leading words and two per boundary, hence 2 * words[0] + 2. The
                // words are compared by value, as each buffer has its own block.
                EXPECT_EQ(std::vector<int32_t>(a->words, a->words + 2 * a->words[0] + 2),
                    std::vector<int32_t>(b->words, b->words + 2 * b->words[0] + 2))
                    << c.name << " " << k;
            }
            EXPECT_EQ(held->glyphs[k].attributes, atOnce->glyphs[k].attributes) << c.name << " " << k;
        }
        glyphBufferDestroy(held);
        glyphBufferDestroy(atOnce);
    }
    EXPECT_EQ(heap.live, 0);
}

// The other half of the rule from LigatureComponentMaps: both marks have the flag, so the ligature
// keeps it.
TEST(GlyphBuffer, ZeroAdvanceOfALigatureIsTheAndOfItsComponents)
{
    TestAllocator heap;
    GlyphBuffer* b = bufferOf(heap.get(), { 0x64B, 0x651 });
    for (int32_t k = 0; k < 2; ++k)
        b->glyphs[k].attributes = glyphBitsSet(b->glyphs[k].attributes, kGlyphZeroAdvance, 1);
    glyphBufferLigate(b, 0, 2, 9);
    EXPECT_EQ(glyphBitsGet(b->glyphs[0].attributes, kGlyphZeroAdvance), 1u);
    glyphBufferDestroy(b);
}

// Restoring must bring back more than the glyphs, so the buffer first gets an extra block of its
// own and a join value that differs from the default.
TEST(GlyphBuffer, SubstituteAndRestoreGiveBackExactlyTheRecords)
{
    TestAllocator heap;
    GlyphBuffer* b = bufferOf(heap.get(), { 0x61, 0x62, 0x63, 0x64, 0x65 });
    markAtoms(b, 0, 5);
    glyphBufferSetTrackingRight(b, 2, 5); // one private extra record among them
    // Entry 3 lies inside the range replaced below, so a restore that rebuilt entries from
    // defaults would lose this value.
    b->charMap[3].high = glyphBitsSet(b->charMap[3].high, kJoinBreak, JoinBreakAllowed);
    const std::vector<uint32_t> glyphs = glyphsOf(b);
    const std::vector<uint64_t> entries = entriesOf(b);
    // Kept as a pointer: afterwards the same block has to be back in place, not an equal copy.
    GlyphExtra* privateExtra = b->glyphs[2].extra;

    // Records 1..3 become a hyphenated form of two records.
    GlyphBuffer* form = bufferOf(heap.get(), { 0x78, 0x2D });
    // The result is the change in count: three records give way to two, so -1.
    EXPECT_EQ(glyphBufferSubstitute(b, 1, 4, form, 0, 2), -1);
    EXPECT_EQ(glyphsOf(b), (std::vector<uint32_t> { 0x61, 0x78, 0x2D, 0x65 }));
    EXPECT_EQ(b->lastSubstituted, 1);
    EXPECT_EQ(b->charMap[1].low, entries[1] & 0xFFFFFFFF) << "the first position keeps its entry";

    // A second substitution from the same record nests the first.
    GlyphBuffer* inner = bufferOf(heap.get(), { 0x79 });
    // Replaces the two records of the form, again -1. The form's own saved records stay
    // underneath, so there are two layers to undo.
    EXPECT_EQ(glyphBufferSubstitute(b, 1, 3, inner, 0, 1), -1);
    EXPECT_EQ(glyphsOf(b), (std::vector<uint32_t> { 0x61, 0x79, 0x65 }));

    // Restoring with all unwinds both.
    EXPECT_EQ(glyphBufferRestore(b, 1, 1), 2);
    EXPECT_EQ(glyphsOf(b), glyphs);
    EXPECT_EQ(entriesOf(b), entries);
    EXPECT_EQ(b->glyphs[2].extra, privateExtra);
    // No saved records hang on the record any more, so a later restore would find nothing to undo.
    EXPECT_EQ(b->glyphs[1].extra->substituted, nullptr);
    glyphBufferDestroy(form);
    glyphBufferDestroy(inner);
    glyphBufferDestroy(b);
    EXPECT_EQ(heap.live, 0);
}

// Two substitutions at different records, undone by one call that starts at record 0.
TEST(GlyphBuffer, RestoreFromUndoesEverySubstitution)
{
    TestAllocator heap;
    GlyphBuffer* b = bufferOf(heap.get(), { 0x61, 0x62, 0x63, 0x64 });
    const std::vector<uint64_t> entries = entriesOf(b);
    GlyphBuffer* form = bufferOf(heap.get(), { 0x31, 0x32, 0x33 });
    // The later record goes first, while its index is still 3. One record becomes three, which
    // gives +2.
    EXPECT_EQ(glyphBufferSubstitute(b, 3, 4, form, 0, 3), 2);
    EXPECT_EQ(glyphBufferSubstitute(b, 0, 1, form, 0, 1), 0);
    // Stays at 3 although the newest substitution was at 0: it is the highest substituted record,
    // which tells a restore how far to look.
    EXPECT_EQ(b->lastSubstituted, 3);
    // Undoes +2 and 0, so the count changes by -2.
    EXPECT_EQ(glyphBufferRestoreFrom(b, 0), -2);
    EXPECT_EQ(glyphsOf(b), (std::vector<uint32_t> { 0x61, 0x62, 0x63, 0x64 }));
    EXPECT_EQ(entriesOf(b), entries);
    glyphBufferDestroy(form);
    glyphBufferDestroy(b);
    EXPECT_EQ(heap.live, 0);
}

// Follows the map through three edits: one record turned into two, a record deleted and a record
// moved.
TEST(GlyphBuffer, ExpandDeleteAndMove)
{
    TestAllocator heap;
    GlyphBuffer* b = bufferOf(heap.get(), { 0xDF, 0x62 });
    // Gives record 0 an extra block of its own, so that the expansion has something to copy.
    glyphBufferSetTrackingLeft(b, 0, 3);
    const uint32_t upper[] = { 0x53, 0x53 };
    glyphBufferExpand(b, 0, upper, 2);
    ASSERT_EQ(glyphsOf(b), (std::vector<uint32_t> { 0x53, 0x53, 0x62 }));
    // The added record has the text offset of the first, 0, and none of the flags. No cluster or
    // boundary begins between the two.
    EXPECT_EQ(b->charMap[1].low, 0u);
    EXPECT_EQ(b->charMap[1].high, 0x9Fu);
    EXPECT_NE(b->glyphs[1].extra, b->glyphs[0].extra) << "a private copy";
    EXPECT_EQ(b->glyphs[1].extra->trackingLeft, 3);
    // The b is now record 2 but still comes from text offset 1; an expansion adds no text.
    EXPECT_EQ(b->charMap[2].low & kMapTextOffset, 1u);

    // Deleting record 0 keeps the first text offset.
    glyphBufferDelete(b, 0);
    EXPECT_EQ(glyphsOf(b), (std::vector<uint32_t> { 0x53, 0x62 }));
    // The surviving S had offset 0 already, and the b behind it keeps 1.
    EXPECT_EQ(b->charMap[0].low & kMapTextOffset, 0u);
    EXPECT_EQ(b->charMap[1].low & kMapTextOffset, 1u);
    glyphBufferDestroy(b);

    b = bufferOf(heap.get(), { 0x61, 0x62, 0x63, 0x64 });
    const std::vector<uint64_t> entries = entriesOf(b);
    glyphBufferMove(b, 1, 3, 2); // target inside first..end: nothing
    EXPECT_EQ(glyphsOf(b), (std::vector<uint32_t> { 0x61, 0x62, 0x63, 0x64 }));
    // A pre-base vowel moved to the front: the cluster start stays put.
    glyphBufferMove(b, 2, 3, 0);
    EXPECT_EQ(glyphsOf(b), (std::vector<uint32_t> { 0x63, 0x61, 0x62, 0x64 }));
    EXPECT_EQ(b->charMap[0].low, uint32_t(entries[0]));
    std::vector<uint64_t> moved = entriesOf(b);
    // A move may reorder entries but must not drop or repeat one. Sorting both lists compares them
    // as sets with repeats.
    std::sort(moved.begin(), moved.end());
    std::vector<uint64_t> sorted = entries;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(moved, sorted) << "no entry lost";
    glyphBufferDestroy(b);
    EXPECT_EQ(heap.live, 0);
}

// A group folds a range of records into one record that owns a nested buffer.
TEST(GlyphBuffer, GroupsHoldTheirRecords)
{
    TestAllocator heap;
    GlyphBuffer* b = bufferOf(heap.get(), { 0x61, 0x62, 0x63, 0x64 });
    // Set before grouping, to see that the tracking reaches both the outer record and the buffer
    // inside, each with its own extra block.
    glyphBufferSetTrackingLeft(b, 1, 4);
    glyphBufferMakeGroup(b, 1, 3);
    // Records 1 and 2 have become one, so four are now three.
    ASSERT_EQ(b->count, 3);
    GlyphBuffer* group = glyphBufferGroup(b, 1);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(glyphsOf(group), (std::vector<uint32_t> { 0x62, 0x63 }));
    EXPECT_EQ(group->charMap[2].low & kMapTextOffset, 3u) << "the group's sentinel is entry end";
    EXPECT_EQ(group->hasTracking, 1);
    EXPECT_NE(b->glyphs[1].extra, group->glyphs[0].extra);
    EXPECT_EQ(b->glyphs[1].extra->trackingLeft, 4);
    // A group does not split: its nested buffer has one owner.
    const uint32_t two[] = { 1, 2 };
    glyphBufferExpand(b, 1, two, 2);
    EXPECT_EQ(fontErrorKind(b->error), FontErrorBadArgument);
    EXPECT_EQ(b->count, 3);
    // The error sticks and would turn later calls on this buffer into no-ops, so the test clears
    // it by hand before going on.
    b->error = 0;
    markAtoms(b, 0, 3);
    // The boundary list descends into the group.
    EXPECT_EQ(glyphBufferNextBoundary(b, 1, 0), 2);
    EXPECT_EQ(glyphBufferNextBoundary(b, 2, 0), 3);
    // The group is never destroyed on its own: the outer buffer owns it, and the live count below
    // checks that it went too.
    glyphBufferDestroy(b);
    EXPECT_EQ(heap.live, 0);
}

// Checks both directions, the ends of the text and offsets outside it.
TEST(GlyphBuffer, BoundaryQueries)
{
    TestAllocator heap;
    // Fewer than two boundaries: -1.
    GlyphBuffer* empty = bufferOf(heap.get(), {});
    // An empty buffer still has its sentinel entry, which makes one boundary and so nothing to
    // step to.
    markAtoms(empty, 0, 0);
    EXPECT_EQ(glyphBufferNextBoundary(empty, 0, 0), -1);
    EXPECT_EQ(glyphBufferPreviousBoundary(empty, 0, 0), -1);
    glyphBufferDestroy(empty);

    // The accent 0x301 joins the e, so the atom boundaries are 0, 2, 3 and 4, and offset 1 lies
    // inside an atom.
    GlyphBuffer* b = bufferOf(heap.get(), { 0x65, 0x301, 0x20, 0x66 });
    markAtoms(b, 0, 4);
    markWords(b, 0, 4);
    struct Case {
        bool next;
        int32_t offset;
        int32_t word;
        int32_t expected;
    };
    // A query looks strictly past its offset: next from 2 gives 3, and previous from 2 gives 0.
    // From 4 forward or 0 backward nothing is left, and -1 and 5 are outside the text; these four
    // give -1.
    const Case cases[] = {
        { true, 0, 0, 2 },
        { true, 1, 0, 2 },
        { true, 2, 0, 3 },
        { true, 3, 0, 4 },
        { true, 4, 0, -1 },
        { true, -1, 0, -1 },
        { true, 0, 1, 2 },
        { false, 4, 0, 3 },
        { false, 2, 0, 0 },
        { false, 1, 0, 0 },
        { false, 0, 0, -1 },
        { false, 5, 0, -1 },
    };
    for (const Case& c : cases) {
        const int32_t got = c.next ? glyphBufferNextBoundary(b, c.offset, c.word)
                                   : glyphBufferPreviousBoundary(b, c.offset, c.word);
        EXPECT_EQ(got, c.expected) << (c.next ? "next " : "previous ") << c.offset << " word " << c.word;
    }
    // Record 1 is the accent, so its atom starts at the e. The next atom after record 0 is the
    // space at 2.
    EXPECT_EQ(glyphBufferAtomStart(b, 1), 0);
    EXPECT_EQ(glyphBufferNextAtom(b, 0, 4), 2);
    glyphBufferDestroy(b);
}

// Font and size change at different records, 2 and 3, so a run query that looks at the wrong field
// gives a different end.
TEST(GlyphBuffer, RunEnds)
{
    TestAllocator heap;
    GlyphBuffer* b = bufferOf(heap.get(), { 0x61, 0x62, 0x63, 0x64 });
    // The two ints are just distinct addresses to serve as fonts; a run is told apart by the
    // pointer.
    int fontA = 0;
    int fontB = 0;
    b->glyphs[0].font = b->glyphs[1].font = &fontA;
    b->glyphs[2].font = b->glyphs[3].font = &fontB;
    // The other three keep the 2048 that appending gave them.
    b->glyphs[3].fontSize = 4096;
    EXPECT_EQ(glyphBufferFontRunEnd(b, 0, 4), 2);
    EXPECT_EQ(glyphBufferFontRunEnd(b, 2, 4), 4);
    EXPECT_EQ(glyphBufferSizeRunEnd(b, 0, 4), 3);
    // The size run would go on to 3, but the end passed in caps it at 2.
    EXPECT_EQ(glyphBufferSizeRunEnd(b, 0, 2), 2);
    glyphBufferDestroy(b);
}

} // namespace
} // namespace fontengine
