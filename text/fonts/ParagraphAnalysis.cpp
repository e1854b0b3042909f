// text/fonts/ParagraphAnalysis.cpp
//
// The bidirectional levels follow the Unicode Bidirectional Algorithm of
// Unicode 7.0: explicit levels and directions (X1-X10), weak types
// (W1-W7), paired brackets (N0), neutrals (N1, N2), implicit levels (I1,
// I2) and the reset of separators and trailing white space at the
// paragraph's end (L1; the reset at line ends belongs to line output).
#include "text/fonts/ParagraphAnalysis.h"

#include "text/fonts/GlyphBuffer.h"
#include "text/fonts/TextBoundaries.h"
#include "text/fonts/UnicodeData.h"

#include <initializer_list>

namespace fontengine {

namespace {

// One position of a paragraph: a record, with groups flattened.
struct BidiPosition {
    // The record's home: for a record inside a group this is the nested buffer, and index counts
    // within it. analyzeParagraph needs the pair to write the level back to the right place.
    GlyphBuffer* buffer;
    int32_t index;
    // Kept unchanged through the passes, because isolate matching, run chaining and the reset at
    // the paragraph's end ask what the character was, not what it resolved to.
    int8_t input; // bidi class of the character (WS for other records)
    // Starts equal to input and is rewritten in place. BidiBN here marks a position that run
    // building and sequences pass over.
    int8_t cls; // resolved class
    uint8_t level;
    uint8_t explicitLevel; // the level of X1-X8, which sos and eos compare
    bool matchedPdi; // a PDI that closes an isolate
    // While matchIsolates runs, this field also serves as the link to the next open initiator
    // below.
    int32_t match; // for an isolate initiator: its PDI, or the paragraph's end
    int32_t bracket; // pair id, 0 for no bracket
};

// Scratch arrays of one paragraph, from the buffer's allocator.
struct BidiScratch {
    FontAllocator* allocator = nullptr;
    BidiPosition* positions = nullptr;
    int32_t* sequence = nullptr; // positions of one isolating run sequence
    int32_t* runStart = nullptr; // level runs: first position
    int32_t* runOfPosition = nullptr; // level run of a run's first position, -1 elsewhere
    int32_t* pairOf = nullptr; // N0: sequence index of an opening bracket's partner

    // Skips null blocks, so a scratch whose allocation failed halfway is released the same way as
    // a full one.
    ~BidiScratch()
    {
        for (void* block :
            { static_cast<void*>(positions), static_cast<void*>(sequence), static_cast<void*>(runStart),
                static_cast<void*>(runOfPosition), static_cast<void*>(pairOf) })
            if (block)
                allocator->free(allocator, block);
    }
};

bool isCharacterRecord(const GlyphBuffer* b, int32_t k)
{
    return glyphBitsGet(b->glyphs[k].attributes, kGlyphKind) == GlyphKindCharacter;
}

// Null for any record that is not a group. A group with a null payload also gives null, so
// counting and filling both treat it as one ordinary record.
GlyphBuffer* groupOf(const GlyphBuffer* b, int32_t k)
{
    return glyphBitsGet(b->glyphs[k].attributes, kGlyphKind) == GlyphKindGroup
        ? static_cast<GlyphBuffer*>(b->glyphs[k].payload)
        : nullptr;
}

bool isIsolateInitiator(int32_t c)
{
    return c == BidiLRI || c == BidiRLI || c == BidiFSI;
}

bool isNeutralOrIsolate(int32_t c)
{
    return c == BidiB || c == BidiS || c == BidiWS || c == BidiON || isIsolateInitiator(c) || c == BidiPDI;
}

// Tests the original class. While levels are resolved, the same positions are recognised by cls ==
// BidiBN, which resolveExplicit sets.
bool isRemovedByX9(int32_t input)
{
    return input == BidiRLE || input == BidiLRE || input == BidiRLO || input == BidiLRO || input == BidiPDF
        || input == BidiBN;
}

// Whether a character might need the bidi steps.
bool mayNeedBidi(int32_t c)
{
    return (c >= 0x0590 && c <= 0x08FF) || c == 0x200F || (c >= 0x202A && c <= 0x202E)
        || (c >= 0x2066 && c <= 0x2069) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFE)
        || (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}

// Decides whether a range can skip the analysis. Without such characters and with base level 0,
// nothing rises: in "a 12" the digits follow L, W7 makes them L, and the level stays 0.
bool rangeMayNeedBidi(const GlyphBuffer* b, int32_t first, int32_t end)
{
    for (int32_t k = first; k < end; ++k) {
        if (const GlyphBuffer* nested = groupOf(b, k)) {
            if (rangeMayNeedBidi(nested, 0, nested->count))
                return true;
        } else if (isCharacterRecord(b, k) && mayNeedBidi(int32_t(b->glyphs[k].glyph))) {
            return true;
        }
    }
    return false;
}

// Sizes the scratch arrays, so it must descend into groups exactly as fillPositions does. Records
// a, group(b, c), d count as 4; an empty group counts as 0.
int32_t countPositions(const GlyphBuffer* b, int32_t first, int32_t end)
{
    int32_t n = 0;
    for (int32_t k = first; k < end; ++k) {
        const GlyphBuffer* nested = groupOf(b, k);
        n += nested ? countPositions(nested, 0, nested->count) : 1;
    }
    return n;
}

// Lays the records out in logical order, nested groups in place, so that the rules see text inside
// and outside a group as one sequence. n is shared by the recursive calls and is the next free
// slot.
void fillPositions(GlyphBuffer* b, int32_t first, int32_t end, BidiPosition* out, int32_t* n)
{
    for (int32_t k = first; k < end; ++k) {
        if (GlyphBuffer* nested = groupOf(b, k)) {
            fillPositions(nested, 0, nested->count, out, n);
            continue;
        }
        BidiPosition& p = out[(*n)++];
        p = BidiPosition {};
        p.buffer = b;
        p.index = k;
        // Records that are not characters act as white space: they take their direction from their
        // surroundings and are reset at the paragraph's end.
        p.input = BidiWS;
        if (isCharacterRecord(b, k)) {
            const int32_t code = int32_t(b->glyphs[k].glyph);
            p.input = int8_t(uniBidiClass(code));
            p.bracket = uniBracketPair(code);
        }
        p.cls = p.input;
        p.match = -1;
    }
}

// BD9: the PDI matching each isolate initiator, through a stack threaded
// through the match fields.
void matchIsolates(BidiPosition* p, int32_t n)
{
    // top is the innermost open initiator, and each open initiator's match holds the one below it.
    // With RLI, LRI, PDI, PDI at 0 to 3, the PDI at 2 closes 1 and restores top to 0, then the PDI
    // at 3 closes 0. A PDI met with an empty stack stays unmatched.
    int32_t top = -1;
    for (int32_t i = 0; i < n; ++i) {
        if (isIsolateInitiator(p[i].input)) {
            p[i].match = top;
            top = i;
        } else if (p[i].input == BidiPDI && top >= 0) {
            const int32_t opener = top;
            top = p[opener].match;
            p[opener].match = i;
            p[i].matchedPdi = true;
        }
    }
    // Initiators still open reach to the paragraph's end. Their match becomes n, which is no valid
    // index, so users must compare it with n before reading a position through it.
    while (top >= 0) {
        const int32_t opener = top;
        top = p[opener].match;
        p[opener].match = n;
    }
}

// P2, P3: the first strong class of start..end, isolates skipped.
int32_t firstStrongOf(const BidiPosition* p, int32_t start, int32_t end)
{
    for (int32_t i = start; i < end; ++i) {
        const int32_t c = p[i].input;
        if (c == BidiL)
            return 0;
        if (c == BidiR || c == BidiAL)
            return 1;
        if (isIsolateInitiator(c))
            i = p[i].match; // the loop steps past the PDI
    }
    return -1;
}

// An entry of the X1-X8 stack, in force while it is on top. A PDF may not pop an entry marked
// isolate; only a PDI does.
struct DirectionalStatus {
    uint8_t level;
    int8_t override; // -1 none, else BidiL or BidiR
    bool isolate;
};

// X1-X8.
void resolveExplicit(BidiPosition* p, int32_t n, int32_t paragraphLevel)
{
    // Each push raises the level by at least 1 and none goes past kBidiMaxDepth, so the base entry
    // and all pushes fit.
    DirectionalStatus stack[kBidiMaxDepth + 2];
    int32_t depth = 0;
    stack[0] = { uint8_t(paragraphLevel), -1, false };
    // The overflow counters stand for initiators that were refused a stack entry. Their closing
    // characters must use up these counts first, or they would pop entries that belong to outer
    // initiators.
    int32_t overflowIsolates = 0;
    int32_t overflowEmbeddings = 0;
    int32_t validIsolates = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t c = p[i].input;
        const DirectionalStatus& top = stack[depth];
        switch (c) {
        case BidiRLE:
        case BidiLRE:
        case BidiRLO:
        case BidiLRO: {
            const bool rtl = c == BidiRLE || c == BidiRLO;
            // The next odd level for right-to-left, the next even one for left-to-right: from 0
            // they are 1 and 2, from 1 they are 3 and 2.
            const int32_t level = rtl ? (top.level + 1) | 1 : (top.level + 2) & ~1;
            p[i].level = top.level;
            // After one refusal the later embeddings are refused as well, even if their level
            // would fit, so that terminators pair up in order. From level 124 an RLE reaches 125
            // and is accepted, while an LRE would need 126 and overflows.
            if (level <= kBidiMaxDepth && overflowIsolates == 0 && overflowEmbeddings == 0) {
                const int8_t override = c == BidiRLO ? int8_t(BidiR)
                    : c == BidiLRO                   ? int8_t(BidiL)
                                                     : int8_t(-1);
                stack[++depth] = { uint8_t(level), override, false };
            } else if (overflowIsolates == 0) {
                // Inside an overflowed isolate nothing is counted, because a PDF has no effect
                // there either.
                ++overflowEmbeddings;
            }
            p[i].cls = BidiBN;
            break;
        }
        case BidiRLI:
        case BidiLRI:
        case BidiFSI: {
            // The initiator itself belongs to the text outside: it takes the level and override in
            // force before the push. Its PDI gets the same after the pop, which lets both sit in
            // one sequence.
            p[i].level = top.level;
            if (top.override >= 0)
                p[i].cls = top.override;
            bool rtl = c == BidiRLI;
            // An FSI takes its direction from its own content, up to its PDI. Content without a
            // strong character gives -1 and so counts as left-to-right.
            if (c == BidiFSI)
                rtl = firstStrongOf(p, i + 1, p[i].match) == 1;
            const int32_t level = rtl ? (top.level + 1) | 1 : (top.level + 2) & ~1;
            if (level <= kBidiMaxDepth && overflowIsolates == 0 && overflowEmbeddings == 0) {
                ++validIsolates;
                // An isolate starts with no override, so an outer RLO or LRO does not reach its
                // content.
                stack[++depth] = { uint8_t(level), -1, true };
            } else {
                ++overflowIsolates;
            }
            break;
        }
        case BidiPDI:
            if (overflowIsolates > 0) {
                --overflowIsolates;
            } else if (validIsolates > 0) {
                // Closing an isolate also ends the embeddings left open inside it, both the
                // overflowed ones and those on the stack. validIsolates > 0 guarantees that the
                // loop meets an isolate entry before the bottom.
                overflowEmbeddings = 0;
                while (!stack[depth].isolate)
                    --depth;
                --depth;
                --validIsolates;
            }
            // Read from the stack again, since top still refers to the entry that was on top
            // before the pops.
            p[i].level = stack[depth].level;
            if (stack[depth].override >= 0)
                p[i].cls = stack[depth].override;
            break;
        case BidiPDF:
            if (overflowIsolates > 0) {
                // an isolate overflow blocks it
            } else if (overflowEmbeddings > 0) {
                // Closes an embedding that never got a stack entry, so the stack stays as it is.
                --overflowEmbeddings;
            } else if (!stack[depth].isolate && depth > 0) {
                // The base entry and isolate entries stay; a PDF without an embedding of its own
                // inside the current isolate changes nothing.
                --depth;
            }
            p[i].level = stack[depth].level;
            p[i].cls = BidiBN;
            break;
        case BidiB:
            p[i].level = uint8_t(paragraphLevel);
            break;
        case BidiBN:
            p[i].level = top.level;
            break;
        default:
            p[i].level = top.level;
            if (top.override >= 0)
                p[i].cls = top.override;
            break;
        }
    }
}

// The side a class stands for in N0 to N2, where numbers count as right-to-left. -1 means the
// class has no direction.
int32_t strongDirection(int32_t c)
{
    if (c == BidiL)
        return BidiL;
    if (c == BidiR || c == BidiAL || c == BidiEN || c == BidiAN)
        return BidiR;
    return -1;
}

// W1-W7, N0-N2, I1-I2 over one isolating run sequence (positions s[0..m)).
void resolveSequence(BidiPosition* p, const int32_t* s, int32_t m, int32_t sos, int32_t eos, int32_t* pairOf)
{
    // The positions of a sequence share one explicit level, so the first one speaks for all.
    const int32_t level = p[s[0]].explicitLevel;
    const int32_t embedding = (level & 1) ? BidiR : BidiL;
    // Returns a reference, so each rule rewrites the classes in place and the next rule works on
    // its result. The order of the steps below therefore matters.
    auto cls = [&](int32_t i) -> int8_t& { return p[s[i]].cls; };

    // W1: marks take the class before them.
    for (int32_t i = 0; i < m; ++i) {
        if (cls(i) != BidiNSM)
            continue;
        // Reads the class already rewritten, so a row of marks all take the class of the character
        // they follow.
        const int32_t before = i == 0 ? sos : cls(i - 1);
        cls(i) = int8_t(isIsolateInitiator(before) || before == BidiPDI ? BidiON : before);
    }
    // W2, W3: European digits after Arabic letters are Arabic; AL is R.
    int32_t lastStrong = sos;
    // Needs AL still distinct from R, which is why AL is turned into R only in a second pass. In
    // AL EN the number becomes AN; in R EN it stays EN.
    for (int32_t i = 0; i < m; ++i) {
        const int32_t c = cls(i);
        if (c == BidiL || c == BidiR || c == BidiAL)
            lastStrong = c;
        else if (c == BidiEN && lastStrong == BidiAL)
            cls(i) = BidiAN;
    }
    for (int32_t i = 0; i < m; ++i)
        if (cls(i) == BidiAL)
            cls(i) = BidiR;
    // W4: one separator between two numbers of a kind.
    for (int32_t i = 1; i + 1 < m; ++i) {
        // Only a single separator qualifies: in "1,2" the comma becomes EN, but in "1,,2" each
        // comma has another comma on one side, so both fall through to ON.
        const int32_t before = cls(i - 1);
        const int32_t after = cls(i + 1);
        if (cls(i) == BidiES && before == BidiEN && after == BidiEN)
            cls(i) = BidiEN;
        else if (cls(i) == BidiCS && before == after && (before == BidiEN || before == BidiAN))
            cls(i) = int8_t(before);
    }
    // W5: terminators next to European digits.
    for (int32_t i = 0; i < m;) {
        if (cls(i) != BidiET) {
            ++i;
            continue;
        }
        // Takes the whole row of terminators at once, so one European number at either end
        // converts all of them: "$$5" and "5%%" become all EN.
        int32_t j = i;
        while (j < m && cls(j) == BidiET)
            ++j;
        if ((i > 0 && cls(i - 1) == BidiEN) || (j < m && cls(j) == BidiEN))
            for (int32_t k = i; k < j; ++k)
                cls(k) = BidiEN;
        i = j;
    }
    // W6, W7.
    for (int32_t i = 0; i < m; ++i)
        if (cls(i) == BidiES || cls(i) == BidiET || cls(i) == BidiCS)
            cls(i) = BidiON;
    // Starts over from sos, since this pass follows L and R only and AL no longer occurs.
    lastStrong = sos;
    for (int32_t i = 0; i < m; ++i) {
        if (cls(i) == BidiL || cls(i) == BidiR)
            lastStrong = cls(i);
        else if (cls(i) == BidiEN && lastStrong == BidiL)
            cls(i) = BidiL;
    }

    // N0: paired brackets. Openers wait on a stack of 63; an opener beyond
    // that ends the pairing for the rest of the sequence.
    int32_t openers[kBidiMaxOpenBrackets];
    // Number of openers waiting; openers[open - 1] is the innermost.
    int32_t open = 0;
    bool anyPair = false;
    for (int32_t i = 0; i < m; ++i)
        pairOf[i] = -1;
    for (int32_t i = 0; i < m; ++i) {
        const int32_t id = p[s[i]].bracket;
        // A bracket that an override has turned into L or R no longer has class ON and takes no
        // part in pairing.
        if (id == 0 || cls(i) != BidiON)
            continue;
        // Even ids are openers; a closer has its opener's id with the lowest bit set.
        if ((id & 1) == 0) {
            if (open == kBidiMaxOpenBrackets)
                break;
            openers[open++] = i;
            continue;
        }
        // Finds the nearest opener of the same kind. In "( [ ) ]" the ")" pairs with "(" and also
        // drops the "[" above it, so the "]" finds no partner.
        for (int32_t k = open - 1; k >= 0; --k) {
            if (p[s[openers[k]]].bracket == (id & ~1)) {
                pairOf[openers[k]] = i;
                anyPair = true;
                open = k; // the pair and every opener above it are done
                break;
            }
        }
    }
    if (anyPair) {
        // Going through the openers in text order resolves an outer pair before the pairs inside
        // it, so the backward search of an inner pair can meet the outer bracket's new direction.
        for (int32_t o = 0; o < m; ++o) {
            const int32_t c = pairOf[o];
            if (c < 0)
                continue;
            bool sameInside = false;
            bool oppositeInside = false;
            for (int32_t k = o + 1; k < c; ++k) {
                const int32_t d = strongDirection(cls(k));
                if (d == embedding)
                    sameInside = true;
                else if (d >= 0)
                    oppositeInside = true;
            }
            // Stays -1 when the pair holds nothing strong. Both brackets then keep class ON and
            // are handled as neutrals by N1 and N2.
            int32_t resolved = -1;
            if (sameInside) {
                resolved = embedding;
            } else if (oppositeInside) {
                // Only the opposite direction occurs inside, so the text before the opener
                // decides. In a left-to-right embedding the brackets of R ( R ) become R, while
                // those of L ( R ) become L.
                int32_t before = sos;
                for (int32_t k = o - 1; k >= 0; --k) {
                    const int32_t d = strongDirection(cls(k));
                    if (d >= 0) {
                        before = d;
                        break;
                    }
                }
                resolved = before != embedding ? before : embedding;
            }
            if (resolved >= 0)
                cls(o) = cls(c) = int8_t(resolved);
        }
    }

    // N1, N2: neutrals between two strong sides of one direction take it,
    // others the embedding direction.
    for (int32_t i = 0; i < m;) {
        if (!isNeutralOrIsolate(cls(i))) {
            ++i;
            continue;
        }
        int32_t j = i;
        while (j < m && isNeutralOrIsolate(cls(j)))
            ++j;
        // The neighbours of a full row of neutrals are not neutral themselves. At the edges of the
        // sequence sos and eos stand in for them.
        const int32_t before = i == 0 ? sos : strongDirection(cls(i - 1));
        const int32_t after = j == m ? eos : strongDirection(cls(j));
        const int32_t resolved = before == after && before >= 0 ? before : embedding;
        for (int32_t k = i; k < j; ++k)
            cls(k) = int8_t(resolved);
        i = j;
    }

    // I1, I2.
    for (int32_t i = 0; i < m; ++i) {
        BidiPosition& q = p[s[i]];
        const int32_t c = q.cls;
        // By now only L, R, EN and AN are left. From level 0, R goes to 1 and numbers to 2; from
        // level 1, L and numbers go to 2 and R stays. The highest possible result is 126, which
        // fits the field.
        if ((q.level & 1) == 0) {
            if (c == BidiR)
                q.level += 1;
            else if (c == BidiAN || c == BidiEN)
                q.level += 2;
        } else if (c == BidiL || c == BidiEN || c == BidiAN) {
            q.level += 1;
        }
    }
}

// False if any block is missing. The blocks obtained are not freed here, since the destructor of s
// does that.
bool allocScratch(GlyphBuffer* b, BidiScratch& s, int32_t n)
{
    FontAllocator* a = b->allocator;
    s.allocator = a;
    s.positions = static_cast<BidiPosition*>(a->alloc(a, size_t(n) * sizeof(BidiPosition)));
    s.sequence = static_cast<int32_t*>(a->alloc(a, size_t(n) * sizeof(int32_t)));
    // One entry more than there can be runs, for the end mark that resolveSequences stores.
    s.runStart = static_cast<int32_t*>(a->alloc(a, (size_t(n) + 1) * sizeof(int32_t)));
    s.runOfPosition = static_cast<int32_t*>(a->alloc(a, size_t(n) * sizeof(int32_t)));
    s.pairOf = static_cast<int32_t*>(a->alloc(a, size_t(n) * sizeof(int32_t)));
    return s.positions && s.sequence && s.runStart && s.runOfPosition && s.pairOf;
}

// X10: level runs chained into isolating run sequences, each resolved.
void resolveSequences(BidiScratch& s, int32_t n, int32_t paragraphLevel)
{
    BidiPosition* p = s.positions;
    // A snapshot, because resolveSequence raises level while later sequences still compare their
    // borders with the levels from before.
    for (int32_t i = 0; i < n; ++i)
        p[i].explicitLevel = p[i].level;
    // Level runs over the positions X9 keeps.
    int32_t runs = 0;
    int32_t previousLevel = -1;
    for (int32_t i = 0; i < n; ++i) {
        s.runOfPosition[i] = -1;
        // Skipped positions neither start nor split a run, so text on both sides of a removed
        // control stays in one run if its level is the same.
        if (p[i].cls == BidiBN)
            continue;
        if (p[i].level != previousLevel) {
            s.runOfPosition[i] = runs;
            s.runStart[runs++] = i;
            previousLevel = p[i].level;
        }
    }
    // Closes the last run, so runEnd needs no special case.
    s.runStart[runs] = n;
    auto runEnd = [&](int32_t r) { return s.runStart[r + 1]; };
    auto levelBefore = [&](int32_t i) {
        for (int32_t k = i - 1; k >= 0; --k)
            if (p[k].cls != BidiBN)
                return int32_t(p[k].explicitLevel);
        return paragraphLevel;
    };
    auto levelAfter = [&](int32_t i) {
        for (int32_t k = i + 1; k < n; ++k)
            if (p[k].cls != BidiBN)
                return int32_t(p[k].explicitLevel);
        return paragraphLevel;
    };
    // Example at paragraph level 0: a, RLI, R, PDI, c have levels 0, 0, 1, 0, 0 and form three
    // runs. The first ends with the RLI, whose PDI starts the third, so positions 0, 1, 3, 4 make
    // one sequence and position 2 another.
    for (int32_t r = 0; r < runs; ++r) {
        const int32_t start = s.runStart[r];
        // A run that starts with the PDI of an isolate continues the
        // initiator's sequence.
        if (p[start].input == BidiPDI && p[start].matchedPdi)
            continue;
        int32_t m = 0;
        int32_t run = r;
        for (;;) {
            int32_t last = -1;
            for (int32_t i = s.runStart[run]; i < runEnd(run); ++i) {
                if (p[i].cls == BidiBN)
                    continue;
                s.sequence[m++] = i;
                last = i;
            }
            // The chain goes on only if the run's last kept position is an initiator that has a
            // PDI; match equals n when there is none.
            if (last < 0 || !isIsolateInitiator(p[last].input) || p[last].match >= n)
                break;
            const int32_t next = s.runOfPosition[p[last].match];
            if (next < 0)
                break;
            run = next;
        }
        if (m == 0)
            continue;
        const int32_t first = s.sequence[0];
        const int32_t last = s.sequence[m - 1];
        const int32_t level = p[first].explicitLevel;
        // The border takes the direction of the higher of the two levels. A level 1 run between
        // level 0 neighbours gets R on both sides.
        const int32_t sosLevel = level > levelBefore(first) ? level : levelBefore(first);
        // A sequence that ends in an initiator has no text of its own after it. The next position
        // belongs to the isolate's content, so the paragraph level is compared instead.
        const int32_t after = isIsolateInitiator(p[last].input) ? paragraphLevel : levelAfter(last);
        const int32_t eosLevel = level > after ? level : after;
        resolveSequence(
            p, s.sequence, m, (sosLevel & 1) ? BidiR : BidiL, (eosLevel & 1) ? BidiR : BidiL, s.pairOf);
    }
    // Positions X9 removed take the level before them.
    for (int32_t i = 0; i < n; ++i)
        if (p[i].cls == BidiBN)
            p[i].level = uint8_t(i > 0 ? p[i - 1].level : paragraphLevel);
}

// L1 at the paragraph's end.
void resetParagraphEnd(BidiPosition* p, int32_t n, int32_t paragraphLevel)
{
    // Walks backwards, with the paragraph's end acting like a separator. White space, isolate
    // controls and removed controls are reset until other text is met, and again in front of each
    // separator.
    bool trailing = true;
    for (int32_t i = n - 1; i >= 0; --i) {
        const int32_t c = p[i].input;
        if (c == BidiS || c == BidiB) {
            p[i].level = uint8_t(paragraphLevel);
            trailing = true;
        } else if (c == BidiWS || isIsolateInitiator(c) || c == BidiPDI || isRemovedByX9(c)) {
            if (trailing)
                p[i].level = uint8_t(paragraphLevel);
        } else {
            trailing = false;
        }
    }
}

// Also stores whether the paragraph level is odd, so a single record tells the paragraph's
// direction.
void writeLevel(GlyphBuffer* b, int32_t k, int32_t level, int32_t paragraphLevel)
{
    uint32_t& a = b->glyphs[k].attributes;
    a = glyphBitsSet(
        glyphBitsSet(a, kGlyphLevel, uint32_t(level)), kGlyphParagraphOdd, uint32_t(paragraphLevel & 1));
}

void writeGroupLevels(GlyphBuffer* b, int32_t first, int32_t end, int32_t paragraphLevel)
{
    for (int32_t k = first; k < end; ++k) {
        if (GlyphBuffer* nested = groupOf(b, k)) {
            // Group records have no position of their own, since their content took their place.
            // They get the paragraph level, at each depth of nesting.
            writeLevel(b, k, paragraphLevel, paragraphLevel);
            writeGroupLevels(nested, 0, nested->count, paragraphLevel);
        }
    }
}

void analyzeParagraph(GlyphBuffer* b, int32_t first, int32_t end)
{
    const int32_t n = countPositions(b, first, end);
    if (n == 0)
        return;
    BidiScratch s;
    if (!allocScratch(b, s, n)) {
        glyphBufferSetError(b, fontErrorCode(FontErrorNoMemory, FontModuleTextAnalysis, __LINE__));
        return;
    }
    int32_t filled = 0;
    fillPositions(b, first, end, s.positions, &filled);
    matchIsolates(s.positions, n);
    // Base level 1 forces right-to-left and a negative one asks the text itself, which falls back
    // to 0 when it has no strong character. Other values give 0.
    int32_t paragraphLevel = b->baseLevel == 1 ? 1 : 0;
    if (b->baseLevel < 0)
        paragraphLevel = firstStrongOf(s.positions, 0, n) == 1 ? 1 : 0;
    // The steps build on each other: matchIsolates must come before any search for strong
    // characters, explicit levels before sequences, and the reset last, because it overwrites
    // resolved levels.
    resolveExplicit(s.positions, n, paragraphLevel);
    resolveSequences(s, n, paragraphLevel);
    resetParagraphEnd(s.positions, n, paragraphLevel);
    for (int32_t i = 0; i < n; ++i)
        writeLevel(s.positions[i].buffer, s.positions[i].index, s.positions[i].level, paragraphLevel);
    writeGroupLevels(b, first, end, paragraphLevel);
}

bool wholeRangeIsOneParagraph(const GlyphBuffer* b)
{
    FontAllocator* a = b->allocator;
    return a && a->queryOption && a->queryOption(a, 3) == 1;
}

} // namespace

int32_t paragraphEnd(GlyphBuffer* buffer, int32_t start, int32_t end)
{
    if (!buffer || start >= end)
        return end;
    if (wholeRangeIsOneParagraph(buffer))
        return end;
    // Looks only at this buffer's own records; a separator inside a group does not end the
    // paragraph.
    for (int32_t k = start; k < end; ++k) {
        if (!isCharacterRecord(buffer, k))
            continue;
        const uint32_t c = buffer->glyphs[k].glyph;
        // CR LF is taken as a unit, so the LF does not become a paragraph of its own.
        if (c == 0x0D && k + 1 < end && isCharacterRecord(buffer, k + 1)
            && buffer->glyphs[k + 1].glyph == 0x0A)
            return k + 2;
        if (c == 0x0A || c == 0x1C || c == 0x85 || c == 0x2029)
            return k + 1;
    }
    return end;
}

int32_t firstStrongDirection(GlyphBuffer* buffer, int32_t start, int32_t end)
{
    if (!buffer || start < 0 || end > buffer->count)
        return -1;
    for (int32_t k = start; k < end; ++k) {
        if (GlyphBuffer* nested = groupOf(buffer, k)) {
            // Searches the group as a range of its own: an isolate left open inside it hides the
            // rest of that group, but not the records after it.
            const int32_t inside = firstStrongDirection(nested, 0, nested->count);
            if (inside >= 0)
                return inside;
            continue;
        }
        if (!isCharacterRecord(buffer, k))
            continue;
        const int32_t c = uniBidiClass(int32_t(buffer->glyphs[k].glyph));
        if (c == BidiL)
            return 0;
        if (c == BidiR || c == BidiAL)
            return 1;
        // Jumps to the PDI, and the loop steps past it. For an unclosed isolate this is end, and
        // the search finishes with -1.
        if (isIsolateInitiator(c))
            k = matchingIsolateEnd(buffer, k, end);
    }
    return -1;
}

int32_t matchingIsolateEnd(GlyphBuffer* buffer, int32_t initiator, int32_t end)
{
    if (!buffer || initiator < 0 || end > buffer->count)
        return end;
    // Counts the isolates opened after initiator, so their PDIs are not taken for the one sought.
    // Groups are passed over without a look inside.
    int32_t depth = 0;
    for (int32_t k = initiator + 1; k < end; ++k) {
        if (!isCharacterRecord(buffer, k))
            continue;
        const int32_t c = uniBidiClass(int32_t(buffer->glyphs[k].glyph));
        if (isIsolateInitiator(c)) {
            ++depth;
        } else if (c == BidiPDI) {
            if (depth == 0)
                return k;
            --depth;
        }
    }
    return end;
}

void analyzeBidiLevels(GlyphBuffer* buffer, int32_t first, int32_t end)
{
    if (!buffer || first < 0 || end > buffer->count || first >= end)
        return;
    // Base level 1 needs the steps even for plain Latin text, whose letters rise to level 2 there.
    if (buffer->baseLevel != 1 && !rangeMayNeedBidi(buffer, first, end))
        return;
    // paragraphEnd returns a position beyond start for a range that is not empty, so the loop
    // advances each time.
    for (int32_t start = first; start < end;) {
        const int32_t stop = paragraphEnd(buffer, start, end);
        analyzeParagraph(buffer, start, stop);
        start = stop;
    }
}

void analyzeText(GlyphBuffer* buffer, int32_t first, int32_t end)
{
    if (!buffer || first < 0 || end > buffer->count || first >= end)
        return;
    // The result is not checked here: if a paragraph runs out of memory, the error is set on the
    // buffer and the passes below still run.
    analyzeBidiLevels(buffer, first, end);
    markAtoms(buffer, first, end);
    markWords(buffer, first, end);
    assignScripts(buffer, first, end);
    resolveAutoKerning(buffer, first, end);
}

} // namespace fontengine
