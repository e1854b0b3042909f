// text/fonts/TextBoundaries.cpp
#include "text/fonts/TextBoundaries.h"

#include "text/fonts/BreakMachine.h"
#include "text/fonts/BreakPolicy.h"
#include "text/fonts/GlyphBuffer.h"
#include "text/fonts/UnicodeData.h"

#include <array>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fontengine {

namespace {

bool validSpan(const GlyphBuffer* b, int32_t first, int32_t end)
{
    return b && first >= 0 && first <= end && end <= b->count;
}

uint32_t kindOf(const GlyphBuffer* b, int32_t k)
{
    return glyphBitsGet(b->glyphs[k].attributes, kGlyphKind);
}

bool isCharacter(const GlyphBuffer* b, int32_t k)
{
    return kindOf(b, k) == GlyphKindCharacter;
}

GlyphBuffer* nestedOf(const GlyphBuffer* b, int32_t k)
{
    return kindOf(b, k) == GlyphKindGroup ? static_cast<GlyphBuffer*>(b->glyphs[k].payload) : nullptr;
}

int32_t codeOf(const GlyphBuffer* b, int32_t k)
{
    return int32_t(b->glyphs[k].glyph);
}

bool isVirama(int32_t klass)
{
    return klass == GraphemeVirama || klass == GraphemeViramaFinal;
}

void setAtomBoundary(GlyphBuffer* b, int32_t k, bool boundary)
{
    if (boundary)
        b->charMap[k].low |= kMapAtomBoundary;
    else
        b->charMap[k].low &= ~(kMapAtomBoundary | kMapClusterStart);
}

// Whether an atom boundary falls between a character of class before and
// one of class after; before is -1 at the start of the range.
bool atomBoundaryBetween(int32_t before, int32_t after, int32_t viramaScript, int32_t afterScript)
{
    if (before < 0)
        return true;
    if (before == GraphemeCR && after == GraphemeLF)
        return false;
    const auto isBreaking
        = [](int32_t c) { return c == GraphemeCR || c == GraphemeLF || c == GraphemeControl; };
    if (isBreaking(before) || isBreaking(after))
        return true;
    if (before == GraphemeL
        && (after == GraphemeL || after == GraphemeV || after == GraphemeLV || after == GraphemeLVT))
        return false;
    if ((before == GraphemeLV || before == GraphemeV) && (after == GraphemeV || after == GraphemeT))
        return false;
    if ((before == GraphemeLVT || before == GraphemeT) && after == GraphemeT)
        return false;
    if (after == GraphemeExtend || after == GraphemeSpacingMark || isVirama(after))
        return false;
    // A virama joins the next consonant of its own script: the syllable
    // stays whole.
    if (isVirama(before) && after == GraphemeConsonant && viramaScript == afterScript)
        return false;
    if (before == GraphemeRegionalIndicator && after == GraphemeRegionalIndicator)
        return false;
    return true;
}

// The word-break machine over records, reporting into the map entries.
struct WordRun {
    BreakCallbacks callbacks;
    GlyphBuffer* buffer;
};

int32_t wordClassOf(BreakCallbacks* callbacks, int32_t position)
{
    const GlyphBuffer* b = reinterpret_cast<WordRun*>(callbacks)->buffer;
    return isCharacter(b, position) ? uniWordBreak(codeOf(b, position)) : WordOther;
}

void wordBoundaryAt(BreakCallbacks* callbacks, int32_t position, int32_t)
{
    GlyphBuffer* b = reinterpret_cast<WordRun*>(callbacks)->buffer;
    if (position < 0 || position > b->count)
        return;
    if (b->charMap[position].low & kMapAtomBoundary)
        b->charMap[position].low |= kMapWordBoundary;
}

bool isKernable(const GlyphBuffer* b, int32_t k)
{
    const uint32_t kind = kindOf(b, k);
    if (kind != GlyphKindCharacter && kind != GlyphKindGlyph && kind != GlyphKindSynthesizedSpace)
        return false;
    const uint32_t script = glyphBitsGet(b->glyphs[k].attributes2, kGlyphScript);
    return script != 24 && script != 27 && script != 28 && script != 30; // Han and kana
}

constexpr int32_t kSoftHyphen = 0x00AD;

void lineBreakAt(GlyphBuffer* b, int32_t position, int32_t kind)
{
    if (position < 0 || position > b->count)
        return;
    // The machine takes the soft hyphen as a combining mark, which still
    // breaks after a space; a line never starts with one.
    if (position < b->count && isCharacter(b, position) && codeOf(b, position) == kSoftHyphen)
        return;
    // A value the caller set from the format stays.
    if (glyphBitsGet(b->charMap[position].high, kJoinBreak) == JoinBreakUnresolved)
        b->charMap[position].high = glyphBitsSet(
            b->charMap[position].high, kJoinBreak, kind == 1 ? JoinBreakAllowed : JoinBreakMandatory);
}

// The joins of [first, end) still unresolved after the walk become no
// break. Two map entries at a time where the vector unit allows: this pass
// over every entry of the paragraph was a tenth of the breaks' time.
void resolveRemainingJoins(CharMapEntry* entries, int32_t first, int32_t end)
{
    static_assert(JoinBreakUnresolved == 0 && JoinBreakNone == 1,
        "unresolved is no bit of the value, no break its low one");
    constexpr uint32_t kValue = ((1u << kJoinBreak.width) - 1) << kJoinBreak.shift;
    constexpr uint32_t kNone = JoinBreakNone << kJoinBreak.shift;
    int32_t k = first;
#if defined(__SSE2__)
    static_assert(
        sizeof(CharMapEntry) == 8 && offsetof(CharMapEntry, high) == 4, "an entry is two words, low first");
    // The high words' lanes only; the low words' take nothing.
    const __m128i value = _mm_set_epi32(int(kValue), 0, int(kValue), 0);
    const __m128i none = _mm_set_epi32(int(kNone), 0, int(kNone), 0);
    for (; k + 2 <= end; k += 2) {
        auto* at = reinterpret_cast<__m128i*>(entries + k);
        const __m128i v = _mm_loadu_si128(at);
        const __m128i unresolved = _mm_cmpeq_epi32(_mm_and_si128(v, value), _mm_setzero_si128());
        _mm_storeu_si128(at, _mm_or_si128(v, _mm_and_si128(unresolved, none)));
    }
#endif
    for (; k < end; ++k) {
        const uint32_t high = entries[k].high;
        entries[k].high = glyphBitsGet(high, kJoinBreak) == JoinBreakUnresolved
            ? glyphBitsSet(high, kJoinBreak, JoinBreakNone)
            : high;
    }
}

// The line-table columns of the code points below 0x800 (Latin, Greek,
// Cyrillic, Hebrew, Arabic and their marks), where most text is: one load
// instead of the character data's lookup and the class mapping.
constexpr int32_t kDirectColumns = 0x800;

const uint8_t* directLineColumns()
{
    static const auto table = [] {
        const BreakStepper walk(kLineBreakTable);
        std::array<uint8_t, kDirectColumns> t {};
        for (int32_t c = 0; c < kDirectColumns; ++c)
            t[size_t(c)] = uint8_t(walk.column(breakMapLineClass(uniLineBreakClass(c))));
        return t;
    }();
    return table.data();
}

void assignSqueeze(GlyphBuffer* b, int32_t first, int32_t end, BreakPolicy* policy, uint32_t rotation)
{
    for (int32_t k = first; k < end; ++k) {
        const uint32_t r = (rotation + glyphBitsGet(b->glyphs[k].attributes, kGlyphRotation)) & 3;
        if (GlyphBuffer* nested = nestedOf(b, k)) {
            assignSqueeze(nested, 0, nested->count, policy, r);
            continue;
        }
        if (!isCharacter(b, k))
            continue;
        const int32_t squeeze
            = policy->squeezeClass ? policy->squeezeClass(policy, codeOf(b, k), int32_t(r & 1)) : 3;
        b->glyphs[k].attributes2
            = glyphBitsSet(b->glyphs[k].attributes2, kGlyphSqueeze, uint32_t(squeeze) & 3);
    }
}

void assignBreakClasses(GlyphBuffer* b, int32_t first, int32_t end, BreakPolicy* policy)
{
    int32_t k = first;
    while (k < end) {
        if (isCharacter(b, k)) {
            int32_t runEnd = k + 1;
            while (runEnd < end && isCharacter(b, runEnd))
                ++runEnd;
            if (policy->classify)
                policy->classify(policy, b, k, runEnd);
            k = runEnd;
            continue;
        }
        uint32_t klass = 0;
        if (GlyphBuffer* nested = nestedOf(b, k)) {
            assignBreakClasses(nested, 0, nested->count, policy);
            klass = 4;
        } else if (kindOf(b, k) == GlyphKindGraphic) {
            klass = 3;
        }
        b->glyphs[k].attributes = glyphBitsSet(b->glyphs[k].attributes, kGlyphBreakClass, klass);
        ++k;
    }
}

} // namespace

int32_t markAtoms(GlyphBuffer* buffer, int32_t first, int32_t end)
{
    if (!validSpan(buffer, first, end))
        return 0;
    int32_t atoms = 0;
    int32_t previous = -1;
    int32_t viramaScript = 0;
    for (int32_t k = first; k < end; ++k) {
        if (GlyphBuffer* nested = nestedOf(buffer, k)) {
            // A group is an atom boundary on both sides; its own records
            // are marked within it.
            setAtomBoundary(buffer, k, true);
            atoms += markAtoms(nested, 0, nested->count);
            previous = GraphemeControl;
            continue;
        }
        int32_t klass = GraphemeControl;
        int32_t script = 0;
        if (isCharacter(buffer, k)) {
            klass = uniGraphemeClusterBreak(codeOf(buffer, k));
            // Only viramas and the consonants after them compare scripts.
            if (isVirama(klass) || klass == GraphemeConsonant)
                script = unicodeClassOf(codeOf(buffer, k));
        }
        const bool boundary = atomBoundaryBetween(previous, klass, viramaScript, script);
        setAtomBoundary(buffer, k, boundary);
        if (boundary)
            ++atoms;
        // Marks after a virama leave the virama as what comes before.
        if (!(isVirama(previous) && (klass == GraphemeExtend || klass == GraphemeSpacingMark)))
            previous = klass;
        if (isVirama(klass))
            viramaScript = script;
    }
    setAtomBoundary(buffer, end, true);
    return atoms;
}

void markWords(GlyphBuffer* buffer, int32_t first, int32_t end)
{
    if (!validSpan(buffer, first, end))
        return;
    for (int32_t k = first; k < end; ++k)
        if (GlyphBuffer* nested = nestedOf(buffer, k))
            markWords(nested, 0, nested->count);
    WordRun run { { wordClassOf, wordBoundaryAt }, buffer };
    breakRunWordTable(first, end, &run.callbacks);
}

void assignScripts(GlyphBuffer* buffer, int32_t first, int32_t end)
{
    if (!validSpan(buffer, first, end))
        return;
    // The first real script of the range serves the atoms before it.
    int32_t leading = kScriptLatin;
    for (int32_t k = first; k < end; ++k) {
        if (!isCharacter(buffer, k))
            continue;
        const int32_t script = unicodeClassOf(codeOf(buffer, k));
        if (script != kScriptCommon && script != 0) {
            leading = script;
            break;
        }
    }
    int32_t current = leading;
    int32_t k = first;
    while (k < end) {
        if (GlyphBuffer* nested = nestedOf(buffer, k))
            assignScripts(nested, 0, nested->count);
        const int32_t atomEnd = glyphBufferNextAtom(buffer, k, end);
        for (int32_t j = k; j < atomEnd; ++j) {
            if (!isCharacter(buffer, j))
                continue;
            const int32_t script = unicodeClassOf(codeOf(buffer, j));
            if (script != kScriptCommon && script != 0) {
                current = script;
                break;
            }
        }
        for (int32_t j = k; j < atomEnd; ++j)
            if (isCharacter(buffer, j))
                buffer->glyphs[j].attributes2
                    = glyphBitsSet(buffer->glyphs[j].attributes2, kGlyphScript, uint32_t(current));
        k = atomEnd;
    }
}

void resolveAutoKerning(GlyphBuffer* buffer, int32_t first, int32_t end)
{
    if (!validSpan(buffer, first, end))
        return;
    bool previousKernable = false; // the first record follows a non-kernable one
    for (int32_t k = first; k < end; ++k) {
        if (GlyphBuffer* nested = nestedOf(buffer, k))
            resolveAutoKerning(nested, 0, nested->count);
        const bool kernable = isKernable(buffer, k);
        uint32_t& high = buffer->charMap[k].high;
        if (glyphBitsGet(high, kJoinKerning) == 2)
            high = glyphBitsSet(high, kJoinKerning, previousKernable && kernable ? 1 : 0);
        previousKernable = kernable;
    }
}

void analyzeLineBreaks(GlyphBuffer* buffer, int32_t first, int32_t end, BreakPolicy* policy)
{
    if (!validSpan(buffer, first, end) || buffer->error || first == end)
        return;
    if (!policy) {
        glyphBufferSetError(buffer, fontErrorCode(FontErrorBadArgument, FontModuleTextAnalysis, __LINE__));
        return;
    }
    // The records are read once: each one's squeeze, break class and line
    // class are found where the walk stands (a paragraph's records are far
    // larger than a cache, and each pass over them cost as much as the
    // walk). A policy that classifies only whole runs does so first, as its
    // fixed spaces' joins must be set before the walk reports.
    GlyphBuffer* b = buffer;
    const bool byAtom = policy->classifyAtom != nullptr;
    if (!byAtom)
        assignBreakClasses(b, first, end, policy);
    const uint8_t* direct = directLineColumns();
    const auto squeezeClass = policy->squeezeClass;
    const auto classOverride = policy->classOverride;
    const uint8_t* atomClasses = policy->atomClasses;
    const BreakStepper columns(kLineBreakTable);
    const int32_t otherColumn = columns.column(breakMapLineClass(LineCB));
    // The machine as BreakStepper steps it, its state the offset of its
    // row (kept in a register: each step's load waits on the one before).
    const uint32_t* steps = kLineBreakSteps;
    uint32_t row = 0;
    int32_t remembered = -1;
    // Joins before this are settled: no later step reports them, and those
    // still unresolved become no break once the walk has ended. (The
    // settled joins are not written where the walk stands: a pass over the
    // map entries after it costs less than the walk's loop over the few
    // each step settles.)
    int32_t settled = first;
    const auto step = [&](int32_t i, int32_t column) {
        const uint32_t entry = steps[row + uint32_t(column)];
        row = entry >> 8;
        if (!(entry & 0xF8))
            return;
        // A remembered position that is settled takes no report.
        if (remembered >= settled) {
            if (entry & 0x80)
                lineBreakAt(b, remembered, 1);
            else if (entry & 0x40)
                lineBreakAt(b, remembered, 2);
        }
        if (entry & 0x20)
            lineBreakAt(b, i, 1);
        else if (entry & 0x10)
            lineBreakAt(b, i, 2);
        if (entry & 0x08)
            remembered = i;
    };
    int32_t runFirst = -1; // where the current run of characters started
    int32_t atomEnd = first;
    uint32_t atomClass = 0;
    // Only the remembered position and those after k can still be
    // reported.
    const auto settle = [&](int32_t k) {
        const int32_t limit = remembered >= settled ? remembered : k + 1;
        settled = settled > limit ? settled : limit;
    };
    // Most records are a character below kAtomClassCodes that is an atom of its own,
    // of a class the policy gives without being asked: under a policy that
    // neither squeezes nor overrides classes they take the writes of the
    // path below in a loop of their own, which keeps the walk in registers.
    static_assert(kAtomClassCodes <= kDirectColumns, "the loop takes its line columns from the direct ones");
    const bool plain = byAtom && atomClasses && !squeezeClass && !classOverride;
    GlyphRecord* g = b->glyphs;
    const CharMapEntry* map = b->charMap;
    for (int32_t k = first; k < end; ++k) {
        while (plain && k < end) {
            GlyphRecord& r = g[k];
            const uint32_t attributes = r.attributes;
            const uint32_t code = r.glyph;
            // A record inside an atom takes its atom's class (below).
            if (glyphBitsGet(attributes, kGlyphKind) != GlyphKindCharacter
                || code >= uint32_t(kAtomClassCodes) || k < atomEnd)
                break;
            const uint8_t known = atomClasses[code];
            if (known == kAtomClassAsk
                || (k + 1 < end && !(map[k + 1].low & kMapAtomBoundary) && isCharacter(b, k + 1)))
                break;
            r.attributes2 = glyphBitsSet(r.attributes2, kGlyphSqueeze, 3);
            runFirst = runFirst < 0 ? k : runFirst;
            atomClass = known;
            atomEnd = k + 1;
            r.attributes = glyphBitsSet(attributes, kGlyphBreakClass, known);
            step(k, direct[code]);
            settle(k);
            ++k;
        }
        if (k >= end)
            break;
        GlyphRecord& r = b->glyphs[k];
        const uint32_t kind = glyphBitsGet(r.attributes, kGlyphKind);
        const uint32_t rotation = glyphBitsGet(r.attributes, kGlyphRotation) & 3;
        int32_t column = otherColumn;
        if (kind == GlyphKindCharacter) {
            const int32_t code = int32_t(r.glyph);
            const int32_t squeeze = squeezeClass ? squeezeClass(policy, code, int32_t(rotation & 1)) : 3;
            r.attributes2 = glyphBitsSet(r.attributes2, kGlyphSqueeze, uint32_t(squeeze) & 3);
            if (runFirst < 0)
                runFirst = k;
            if (byAtom) {
                if (k >= atomEnd) {
                    int32_t next = k + 1;
                    while (next < end && !(b->charMap[next].low & kMapAtomBoundary) && isCharacter(b, next))
                        ++next;
                    const uint8_t known
                        = atomClasses && next == k + 1 && uint32_t(code) < uint32_t(kAtomClassCodes)
                        ? atomClasses[code]
                        : kAtomClassAsk;
                    if (known != kAtomClassAsk) {
                        atomClass = known;
                    } else {
                        const bool goesOn = next < end && isCharacter(b, next);
                        atomClass
                            = uint32_t(policy->classifyAtom(policy, b, k, next, runFirst, goesOn ? 1 : 0));
                    }
                    atomEnd = next;
                }
                r.attributes = glyphBitsSet(r.attributes, kGlyphBreakClass, atomClass);
            }
            // A soft hyphen is no break before itself; composition
            // hyphenates there.
            if (code == kSoftHyphen)
                column = columns.column(breakMapLineClass(LineCM));
            else if (classOverride)
                column = columns.column(breakMapLineClass(classOverride(policy, code)));
            else if (uint32_t(code) < uint32_t(kDirectColumns))
                column = direct[code];
            else
                column = columns.column(breakMapLineClass(uniLineBreakClass(code)));
        } else {
            runFirst = -1;
            uint32_t klass = 0;
            if (kind == GlyphKindGroup)
                column = columns.column(breakMapLineClass(LineID));
            if (GlyphBuffer* nested = nestedOf(b, k)) {
                assignSqueeze(nested, 0, nested->count, policy, rotation);
                if (byAtom)
                    assignBreakClasses(nested, 0, nested->count, policy);
                klass = 4;
            } else if (kind == GlyphKindGraphic) {
                klass = 3;
            }
            if (byAtom)
                r.attributes = glyphBitsSet(r.attributes, kGlyphBreakClass, klass);
        }
        step(k, column);
        settle(k);
    }
    step(end, 0);
    resolveRemainingJoins(b->charMap, first, end);
    b->charMap[end].high = glyphBitsSet(b->charMap[end].high, kJoinBreak, JoinBreakMandatory);
}

} // namespace fontengine
