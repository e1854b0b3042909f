// media/video/h263/H263CodeTables.cpp
#include "media/video/h263/H263CodeTables.h"

#include "media/video/h263/H263Errors.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

// Macroblock type 3 then 4 with CBPC 0..3; stuffing.
const char* const kMcbpcIntra[]
    = { "1", "001", "010", "011", "0001", "000001", "000010", "000011", "000000001" };
// 4 x type + CBPC for types 0..4; stuffing.
const char* const kMcbpcInter[] = { "1", "0011", "0010", "000101", "011", "0000111", "0000110", "000000101",
    "010", "0000101", "0000100", "00000101", "00011", "00000100", "00000011", "0000011", "000100",
    "000000100", "000000011", "000000010", "000000001" };
// By the luma pattern of intra macroblocks, first block in bit 3.
const char* const kCbpy[] = { "0011", "00101", "00100", "1001", "00011", "0111", "000010", "1011", "00010",
    "000011", "0101", "1010", "0100", "1000", "0110", "11" };
// Differences -32..31 in half samples.
const char* const kMvd[] = { "0000000000101", "0000000000111", "000000000101", "000000000111", "000000001001",
    "000000001011", "000000001101", "000000001111", "00000001001", "00000001011", "00000001101",
    "00000001111", "00000010001", "00000010011", "00000010101", "00000010111", "00000011001", "00000011011",
    "00000011101", "00000011111", "00000100001", "00000100011", "0000010011", "0000010101", "0000010111",
    "00000111", "00001001", "00001011", "0000111", "00011", "0011", "011", "1", "010", "0010", "00010",
    "0000110", "00001010", "00001000", "00000110", "0000010110", "0000010100", "0000010010", "00000100010",
    "00000100000", "00000011110", "00000011100", "00000011010", "00000011000", "00000010110", "00000010100",
    "00000010010", "00000010000", "00000001110", "00000001100", "00000001010", "00000001000", "000000001110",
    "000000001100", "000000001010", "000000001000", "000000000110", "000000000100", "0000000000110" };
// By TCOEF index (the run/level table below); the last is the escape.
const char* const kTcoef[] = { "10", "1111", "010101", "0010111", "00011111", "000100101", "000100100",
    "0000100001", "0000100000", "00000000111", "00000000110", "00000100000", "110", "010100", "00011110",
    "0000001111", "00000100001", "000001010000", "1110", "00011101", "0000001110", "000001010001", "01101",
    "000100011", "0000001101", "01100", "000100010", "000001010010", "01011", "0000001100", "000001010011",
    "010011", "0000001011", "000001010100", "010010", "0000001010", "010001", "0000001001", "010000",
    "0000001000", "0010110", "000001010101", "0010101", "0010100", "00011100", "00011011", "000100001",
    "000100000", "000011111", "000011110", "000011101", "000011100", "000011011", "000011010", "00000100010",
    "00000100011", "000001010110", "000001010111", "0111", "000011001", "00000000101", "001111",
    "00000000100", "001110", "001101", "001100", "0010011", "0010010", "0010001", "0010000", "00011010",
    "00011001", "00011000", "00010111", "00010110", "00010101", "00010100", "00010011", "000011000",
    "000010111", "000010110", "000010101", "000010100", "000010011", "000010010", "000010001", "0000000111",
    "0000000110", "0000000101", "0000000100", "00000100100", "00000100101", "00000100110", "00000100111",
    "000001011000", "000001011001", "000001011010", "000001011011", "000001011100", "000001011101",
    "000001011110", "000001011111", "0000011" };

// Takes the array by reference so that sizeof sees all of it. Passing a pointer would compile and
// give a wrong count, so hand it only real arrays.
constexpr int32_t countOf(const auto& array)
{
    return int32_t(sizeof(array) / sizeof(array[0]));
}

// The order must follow the H263Table enumerators, because tables, trees and lookups are all
// indexed by int(table). Motion vector differences start at -32, so string 32 of kMvd, the one-bit
// "1", stands for 0.
const H263CodeTable kTables[] = {
    { kMcbpcIntra, countOf(kMcbpcIntra), 0 },
    { kMcbpcInter, countOf(kMcbpcInter), 0 },
    { kCbpy, countOf(kCbpy), 0 },
    { kMvd, countOf(kMvd), -32 },
    { kTcoef, countOf(kTcoef), 0 },
};
constexpr int kTableCount = int(H263Table::Count);

// The run/level table in TCOEF order: per (last, run), the largest level
// with a code; levels run 1..that.
struct RunSpan {
    uint8_t last, run, maxLevel;
};
// The order here fixes the TCOEF indices and must stay in step with the strings of kTcoef. The
// rows with last 0 add up to 58 events and the two with last 1 to 5 more; the remaining runs are
// appended by buildRunLevels.
constexpr RunSpan kRunSpans[] = { { 0, 0, 12 }, { 0, 1, 6 }, { 0, 2, 4 }, { 0, 3, 3 }, { 0, 4, 3 },
    { 0, 5, 3 }, { 0, 6, 3 }, { 0, 7, 2 }, { 0, 8, 2 }, { 0, 9, 2 }, { 0, 10, 2 }, { 0, 11, 1 }, { 0, 12, 1 },
    { 0, 13, 1 }, { 0, 14, 1 }, { 0, 15, 1 }, { 0, 16, 1 }, { 0, 17, 1 }, { 0, 18, 1 }, { 0, 19, 1 },
    { 0, 20, 1 }, { 0, 21, 1 }, { 0, 22, 1 }, { 0, 23, 1 }, { 0, 24, 1 }, { 0, 25, 1 }, { 0, 26, 1 },
    { 1, 0, 3 }, { 1, 1, 2 } };
constexpr int kLastRuns = kH263MaxRunLast1 + 1;

// Expands the spans into one row per event at compile time: 58 rows with last 0, 5 from the last
// spans and 39 from the closing loop, 102 in all. A write past the array would stop the build,
// since the function is evaluated as a constant.
constexpr std::array<H263RunLevel, kH263TcoefEscape> buildRunLevels()
{
    std::array<H263RunLevel, kH263TcoefEscape> table {};
    int index = 0;
    for (const RunSpan& span : kRunSpans)
        for (int level = 1; level <= span.maxLevel; ++level)
            table[size_t(index++)] = { span.last, span.run, uint8_t(level) };
    // Runs 2..40 with last set have a code for level 1 only, so a loop covers them instead of 39
    // spans.
    for (int run = 2; run < kLastRuns; ++run)
        table[size_t(index++)] = { 1, uint8_t(run), 1 };
    return table;
}
constexpr std::array<H263RunLevel, kH263TcoefEscape> kRunLevels = buildRunLevels();
// Pins the boundary between the two halves: index 57 must still be an event with last 0 and index
// 58 the first with last 1.
static_assert(kRunLevels[kH263TcoefFirstLast].last == 1 && kRunLevels[kH263TcoefFirstLast - 1].last == 0);

// Turns a string of 0s and 1s into a right-aligned number, first character highest. Leading zeros
// survive only in the length: "0011" and "011" both give 3, with lengths 4 and 3, so the two
// results must be kept together.
uint32_t codeBits(const char* code, int* length)
{
    uint32_t bits = 0;
    int n = 0;
    for (; code[n]; ++n)
        bits = (bits << 1) | uint32_t(code[n] == '1');
    *length = n;
    return bits;
}

// Zeroed memory is part of the format: length 0 means no code and a null next means no deeper
// level, and both the reader and the free function depend on it.
VlcEntry* newLevel()
{
    return static_cast<VlcEntry*>(std::calloc(256, sizeof(VlcEntry)));
}

// The trees exist or are absent as a set, and trees[0] being non-null is the test for it. The
// generation only counts builds and is not reset when the trees are freed.
struct DecoderTrees {
    VlcTree trees[kTableCount] = {};
    int32_t references = 0;
    uint32_t generation = 0;
};
DecoderTrees g_decoderTrees;

struct EncoderCodes {
    CodeLookup* lookups[kTableCount] = {};
    int32_t references = 0;
};
EncoderCodes g_encoderCodes;

// Both maps hold index + 1, at most 102, which fits a byte. They are all zero until
// h263BuildTcoefIndexMaps has run, so before that every lookup reports that no code exists.
uint8_t g_indexLast0[kH263MaxRunLast0 + 1][kH263MaxLevelLast0 + 1];
uint8_t g_indexLast1[kH263MaxRunLast1 + 1][kH263MaxLevelLast1 + 1];

// Also cleans up a half-built set, since null trees are accepted. The pointers must be cleared,
// because h263AcquireDecoderTrees rebuilds only when trees[0] is null.
void freeDecoderTrees()
{
    for (VlcTree& tree : g_decoderTrees.trees) {
        h263FreeVlcTree(tree);
        tree = nullptr;
    }
}

void freeEncoderCodes()
{
    for (CodeLookup*& lookup : g_encoderCodes.lookups) {
        h263FreeCodeLookup(lookup);
        lookup = nullptr;
    }
}

} // namespace

const uint8_t kH263Zigzag[64] = { 0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40,
    48, 41, 34, 27, 20, 13, 6, 7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63 };

// The argument must be one of the five real tables; Count is not a valid index, and no check is
// made.
const H263CodeTable& h263CodeTable(H263Table table)
{
    return kTables[int(table)];
}

const H263RunLevel& h263RunLevel(int32_t index)
{
    return kRunLevels[size_t(index)];
}

// Builds a trie that consumes eight bits per level. A code that ends inside a level fills every
// entry its unused low bits could select, so a lookup needs no bit-by-bit walk. The caller owns
// the tree, and *out stays null on failure.
int32_t h263BuildVlcTree(const H263CodeTable& table, VlcTree* out)
{
    *out = nullptr;
    VlcTree root = newLevel();
    if (!root)
        return kH263NoMemory;
    for (int32_t k = 0; k < table.count; ++k) {
        int length = 0;
        const uint32_t code = codeBits(table.codes[k], &length);
        VlcEntry* level = root;
        int consumed = 0;
        // A code with exactly 8 bits left ends in this level, so only longer remainders descend.
        // The 9-bit "000000001" goes through entry 0 and leaves one bit for the next level.
        while (length - consumed > 8) {
            VlcEntry& entry = level[(code >> (length - consumed - 8)) & 0xFFu];
            // Codes with the same leading byte share one child, which the first of them creates.
            // On failure the whole tree built so far is released from the root.
            if (!entry.next && !(entry.next = newLevel())) {
                h263FreeVlcTree(root);
                return kH263NoMemory;
            }
            level = entry.next;
            consumed += 8;
        }
        const int remaining = length - consumed;
        // Drops the bits already used by upper levels. For "0011", remaining is 4, prefix 3 and
        // span 16, so entries 48..63 receive the code; for the last bit of "000000001" the span is
        // 128 and entries 128..255 do.
        const uint32_t prefix = code & ((1u << remaining) - 1);
        const uint32_t span = 1u << (8 - remaining);
        for (uint32_t i = prefix * span; i < (prefix + 1) * span; ++i) {
            level[i].value = table.firstValue + k;
            // This is the full code length, not the part within this level, because h263ReadCode
            // advances the position once for the whole code.
            level[i].length = length;
        }
    }
    *out = root;
    return kH263Ok;
}

// Children go first, since their pointers live in the node being freed. The recursion is shallow:
// the longest code has 13 bits, which makes two levels.
void h263FreeVlcTree(VlcTree tree)
{
    if (!tree)
        return;
    for (int i = 0; i < 256; ++i)
        h263FreeVlcTree(tree[i].next);
    std::free(tree);
}

// Looks at 32 bits without consuming them, indexes the root with the top byte and follows child
// levels with the next bytes. The position moves only once a code has matched and is known to fit.
int32_t h263ReadCode(const VlcEntry* tree, H263BitStream* stream, int32_t* value)
{
    const uint32_t bits = h263PeekBits32(stream);
    const VlcEntry* entry = &tree[bits >> 24];
    for (int shift = 16; entry->next && shift >= 0; shift -= 8)
        entry = &entry->next[(bits >> shift) & 0xFFu];
    if (entry->length == 0) {
        stream->error = kH263Invalid;
        return kH263Invalid;
    }
    // The peeked word can reach beyond the data, so a match may rest on bits that are not there.
    // Comparing before the position moves keeps the stream where it was on failure.
    if (uint32_t(entry->length) > h263BitsLeft(stream)) {
        stream->error = kH263Truncated;
        return kH263Truncated;
    }
    stream->position += uint32_t(entry->length);
    *value = entry->value;
    return kH263Ok;
}

// Stores the codes as numbers, with row k holding firstValue + k, so that h263WriteCode finds a
// row by subtraction without a search. The caller owns the result.
int32_t h263BuildCodeLookup(const H263CodeTable& table, CodeLookup** out)
{
    *out = nullptr;
    auto* lookup = static_cast<CodeLookup*>(std::calloc(1, sizeof(CodeLookup)));
    auto* rows = static_cast<CodeLookupRow*>(std::calloc(size_t(table.count), sizeof(CodeLookupRow)));
    // Both allocations are tried before the test, and free accepts null, so one path covers either
    // failure.
    if (!lookup || !rows) {
        std::free(lookup);
        std::free(rows);
        return kH263NoMemory;
    }
    for (int32_t k = 0; k < table.count; ++k) {
        int length = 0;
        rows[k].bits = codeBits(table.codes[k], &length);
        rows[k].length = uint16_t(length);
        rows[k].value = table.firstValue + k;
    }
    lookup->firstValue = table.firstValue;
    lookup->count = table.count;
    lookup->rows = rows;
    *out = lookup;
    return kH263Ok;
}

void h263FreeCodeLookup(CodeLookup* lookup)
{
    if (!lookup)
        return;
    std::free(lookup->rows);
    std::free(lookup);
}

void h263WriteCode(int32_t value, const CodeLookup* lookup, H263BitStream* stream)
{
    // Widened to 64 bits so that the subtraction cannot overflow for extreme values. With
    // firstValue -32, value -32 gives row 0 and value 31 gives row 63, the last one.
    const int64_t row = int64_t(value) - lookup->firstValue;
    if (row < 0 || row >= lookup->count) {
        stream->error = kH263OutsideTable;
        return;
    }
    h263WriteBits(stream, lookup->rows[row].bits, lookup->rows[row].length);
}

// Builds all five trees or none: a failure frees those already made and leaves the reference count
// as it was. Later callers only add a reference, so each success needs one h263ReleaseTables.
int32_t h263AcquireDecoderTrees()
{
    if (!g_decoderTrees.trees[0]) {
        for (int t = 0; t < kTableCount; ++t) {
            if (h263BuildVlcTree(kTables[t], &g_decoderTrees.trees[t]) != kH263Ok) {
                freeDecoderTrees();
                return kH263NoMemory;
            }
        }
        // Raised only after a complete build, so decoders sharing the same trees record the same
        // number.
        ++g_decoderTrees.generation;
    }
    ++g_decoderTrees.references;
    return kH263Ok;
}

// A call with no references outstanding does nothing and answers 0, so the count cannot go
// negative.
int32_t h263ReleaseTables()
{
    if (g_decoderTrees.references == 0)
        return 0;
    if (--g_decoderTrees.references == 0)
        freeDecoderTrees();
    return g_decoderTrees.references;
}

// The pointer is borrowed and stays valid only while the trees are held; fetch it again after a
// release and rebuild.
const VlcEntry* h263DecoderTree(H263Table table)
{
    return g_decoderTrees.trees[int(table)];
}

uint32_t h263DecoderTreeGeneration()
{
    return g_decoderTrees.generation;
}

// Works like the decoder side but keeps no generation; the encoder count is separate, so neither
// side keeps the other's tables alive.
int32_t h263AcquireEncoderCodes()
{
    if (!g_encoderCodes.lookups[0]) {
        for (int t = 0; t < kTableCount; ++t) {
            if (h263BuildCodeLookup(kTables[t], &g_encoderCodes.lookups[t]) != kH263Ok) {
                freeEncoderCodes();
                return kH263NoMemory;
            }
        }
    }
    ++g_encoderCodes.references;
    return kH263Ok;
}

void h263ReleaseEncoderCodes()
{
    if (g_encoderCodes.references == 0)
        return;
    if (--g_encoderCodes.references == 0)
        freeEncoderCodes();
}

const CodeLookup* h263EncoderCode(H263Table table)
{
    return g_encoderCodes.lookups[int(table)];
}

// Index 0 is a real event (last 0, run 0, level 1), so index + 1 is stored to leave 0 free for "no
// code". The loop stops before the escape, which has no run and level of its own.
void h263BuildTcoefIndexMaps()
{
    std::memset(g_indexLast0, 0, sizeof g_indexLast0);
    std::memset(g_indexLast1, 0, sizeof g_indexLast1);
    for (int32_t index = 0; index < kH263TcoefEscape; ++index) {
        const H263RunLevel& event = kRunLevels[size_t(index)];
        if (event.last)
            g_indexLast1[event.run][event.level] = uint8_t(index + 1);
        else
            g_indexLast0[event.run][event.level] = uint8_t(index + 1);
    }
}

// Level is a magnitude, so the sign must be removed first, and run must not be negative. The
// limits are tested before the map is read. With last set, run 5 and level 1 answer 67, which is
// index 66; level 2 there answers 0.
int32_t h263TcoefIndexOf(bool last, int run, int level)
{
    if (level < 1)
        return 0;
    if (last)
        return run <= kH263MaxRunLast1 && level <= kH263MaxLevelLast1 ? g_indexLast1[run][level] : 0;
    return run <= kH263MaxRunLast0 && level <= kH263MaxLevelLast0 ? g_indexLast0[run][level] : 0;
}
