// text/fonts/LineComposer.cpp
//
// A pass measures atoms from the line start in logical order. Each
// measured atom carries the glue of its own advance (its class rule) and of
// its two visual boundaries: the policy's pair rule on each side and the
// tracking where the policy allows it. A boundary with no atom on one side
// is a line edge (class 2). When an atom is measured between two visually
// adjacent atoms, the glue of their boundary is taken out (glue added with
// the negated amount) and that of the two new boundaries put in, so the
// accumulator always holds the measured atoms' glue in their visual order.
//
// Candidates (the last fitting position before any break opportunity, the
// last fitting opportunity, the first overflowing one) are copies of the
// accumulator and the line state; the measured-atom list is only appended
// to, so a candidate keeps its length. What is committed is written back
// into the buffer once: the join flags, the spacing of every atom and the
// advance of a pending tab.
#include "text/fonts/LineComposer.h"

#include "text/fonts/BreakPolicy.h"
#include "text/fonts/GlyphBuffer.h"
#include "text/fonts/ShapingDriver.h"
#include "text/fonts/WidthAccumulator.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace fontengine {

namespace {

uint32_t composeError(uint32_t line, FontErrorKind kind = FontErrorNoMemory)
{
    return fontErrorCode(kind, FontModuleTextAnalysis, line);
}

// Cleared through the library's call: the string instruction the compiler
// puts inline for a structure's clearing starts slowly, and composition
// clears a few hundred bytes for every line.
[[gnu::noinline]] void clearBytes(void* bytes, size_t n)
{
    std::memset(bytes, 0, n);
}

struct MeasuredAtom {
    int32_t first;
    int32_t end;
    int32_t level;
    int32_t klass;
    int32_t size;
    int32_t trackLeft; // layout units
    int32_t trackRight;
    int32_t trackingRight; // the record's ratio, compared between neighbours
    int32_t advance; // the records' advance sum, kept for the spacing written at the end
};

struct PendingTab {
    int32_t alignment; // 0 when none is pending
    int32_t index;
    int32_t remaining;
};

struct LineState {
    PendingTab tab;
    int32_t measuredEnd;
    int32_t deferredEnd;
    int32_t atomCount;
    int32_t lastTab; // index of the last tab record measured, -1 when none
    int32_t uniformLevel; // the level every measured atom has, -1 when mixed, -2 when none
};

struct Candidate {
    bool valid;
    int32_t position;
    LineState state;
    WidthAccumulator acc;
};

// What the policy says of each break class, asked once per line: the
// policy cannot change while a line is composed, and its answers are asked
// for every atom.
struct ClassAnswers {
    // Only the flags are cleared: the rules are written as they are learnt.
    ClassAnswers() { clearBytes(flags, sizeof flags); }
    uint8_t flags[128]; // kClassKnown, kClassAdjustable (kGlyphBreakClass is seven bits)
    const SpacingRule* rule[128];
    int64_t factor[128]; // what an advance adds to the width (x 2048)
};

constexpr uint8_t kClassKnown = 1;
constexpr uint8_t kClassAdjustable = 2;
// Not adjustable, no class rule, not a tab: a letter, to the plain pass.
constexpr uint8_t kClassPlain = 4;

// Most lines hold fewer atoms than this: their atoms stay in the composer
// and a line allocates nothing. Not cleared when the composer is (a line
// writes every atom it reads).
constexpr int32_t kInlineAtoms = 96;

struct InlineAtoms {
    InlineAtoms() { } // left uninitialised
    MeasuredAtom atoms[kInlineAtoms];
    int32_t order[kInlineAtoms];
};

struct Composer {
    GlyphBuffer* b;
    int32_t start;
    int32_t end;
    int32_t width;
    bool fitSomething;
    int32_t mode;
    BreakPolicy* policy;
    TabService* tabs;
    DecimalService* decimals;
    bool boundarySpacing;
    LineState st;
    WidthAccumulator acc;
    MeasuredAtom* atoms;
    int32_t atomCapacity;
    int32_t* order; // scratch of atomCapacity visual positions
    bool failed;
    int32_t ruleAtoms; // the plain pass's atoms with a class rule, in atoms
    ClassAnswers answers;
    InlineAtoms inlineAtoms;

    bool atomsInline() const { return atoms == inlineAtoms.atoms; }
};

[[gnu::noinline]] uint8_t learnClass(Composer& c, int32_t klass)
{
    BreakPolicy* p = c.policy;
    ClassAnswers& a = c.answers;
    const bool adjustable = p->isAdjustable && p->isAdjustable(p, klass);
    const SpacingRule* rule = p->ruleForClass ? p->ruleForClass(p, klass) : nullptr;
    a.rule[klass] = rule;
    a.factor[klass] = rule ? rule->optimum : 2048;
    const bool plain = !adjustable && !rule && klass != BreakClassTab;
    a.flags[klass] = kClassKnown | (adjustable ? kClassAdjustable : 0) | (plain ? kClassPlain : 0);
    return a.flags[klass];
}

inline bool isAdjustableClass(Composer& c, int32_t klass)
{
    if (uint32_t(klass) >= 128) [[unlikely]]
        return c.policy->isAdjustable && c.policy->isAdjustable(c.policy, klass);
    uint8_t flags = c.answers.flags[klass];
    if (!flags)
        flags = learnClass(c, klass);
    return flags & kClassAdjustable;
}

inline const SpacingRule* classRule(Composer& c, int32_t klass)
{
    if (uint32_t(klass) >= 128) [[unlikely]]
        return c.policy->ruleForClass ? c.policy->ruleForClass(c.policy, klass) : nullptr;
    if (!c.answers.flags[klass])
        learnClass(c, klass);
    return c.answers.rule[klass];
}

uint32_t attr(const GlyphBuffer* b, int32_t k, GlyphBits f)
{
    return glyphBitsGet(b->glyphs[k].attributes, f);
}

uint32_t joinBreak(const GlyphBuffer* b, int32_t k)
{
    return glyphBitsGet(b->charMap[k].high, kJoinBreak);
}

int32_t textOffset(const GlyphBuffer* b, int32_t k)
{
    return int32_t(b->charMap[k].low & kMapTextOffset);
}

int32_t classOf(const GlyphBuffer* b, int32_t k)
{
    return int32_t(attr(b, k, kGlyphBreakClass));
}

// glyphBufferNextAtom, inline: it is asked once for every atom measured.
int32_t nextAtom(const GlyphBuffer* b, int32_t k, int32_t end)
{
    if (end > b->count)
        end = b->count;
    ++k;
    while (k < end && !(b->charMap[k].low & kMapAtomBoundary))
        ++k;
    return k < end ? k : end;
}

// nextAtom, summing the advances of the atom's records on the way.
inline int32_t scanAtom(const GlyphBuffer* b, int32_t k, int32_t end, int64_t* total)
{
    if (end > b->count)
        end = b->count;
    const GlyphRecord* g = b->glyphs;
    const CharMapEntry* map = b->charMap;
    int64_t sum = g[k].advance;
    ++k;
    while (k < end && !(map[k].low & kMapAtomBoundary)) {
        sum += g[k].advance;
        ++k;
    }
    *total = sum;
    return k < end ? k : end;
}

bool reserveAtoms(Composer& c, int32_t n)
{
    if (n <= c.atomCapacity)
        return true;
    const int64_t capacity = std::max<int64_t>(int64_t(n), int64_t(c.atomCapacity) * 2 + 16);
    if (capacity > INT32_MAX / int64_t(sizeof(MeasuredAtom))) {
        glyphBufferSetError(c.b, composeError(__LINE__));
        return false;
    }
    FontAllocator* a = c.b->allocator;
    if (c.atomsInline()) {
        // Out of the composer's own storage: the atoms measured so far move.
        auto* atoms = static_cast<MeasuredAtom*>(a->alloc(a, size_t(capacity) * sizeof(MeasuredAtom)));
        auto* order
            = atoms ? static_cast<int32_t*>(a->alloc(a, size_t(capacity) * sizeof(int32_t))) : nullptr;
        if (!order) {
            if (atoms)
                a->free(a, atoms);
            glyphBufferSetError(c.b, composeError(__LINE__));
            return false;
        }
        std::memcpy(atoms, c.atoms, size_t(c.atomCapacity) * sizeof(MeasuredAtom));
        c.atoms = atoms;
        c.order = order;
        c.atomCapacity = int32_t(capacity);
        return true;
    }
    auto* atoms = static_cast<MeasuredAtom*>(a->realloc(a, c.atoms, size_t(capacity) * sizeof(MeasuredAtom)));
    if (!atoms) {
        glyphBufferSetError(c.b, composeError(__LINE__));
        return false;
    }
    c.atoms = atoms;
    auto* order = static_cast<int32_t*>(a->realloc(a, c.order, size_t(capacity) * sizeof(int32_t)));
    if (!order) {
        glyphBufferSetError(c.b, composeError(__LINE__));
        return false;
    }
    c.order = order;
    c.atomCapacity = int32_t(capacity);
    return true;
}

int32_t trackingAmount(int32_t ratio, int32_t size)
{
    return fontSaturate32(int64_t(ratio) * size / 2048);
}

// Tracking is measured only where neighbouring atoms differ in right
// tracking, class or size.
bool sameFormat(const MeasuredAtom* x, const MeasuredAtom* y)
{
    return x && y && x->trackingRight == y->trackingRight && x->klass == y->klass && x->size == y->size;
}

// Adds (sign 1) or takes out (sign -1) the glue of the boundary between x
// on the left and y on the right; a null side is a line edge.
void boundaryGlue(Composer& c, const MeasuredAtom* x, const MeasuredAtom* y, int32_t sign)
{
    if (!c.boundarySpacing)
        return;
    BreakPolicy* p = c.policy;
    const int32_t xc = x ? x->klass : BreakClassLineEdge;
    const int32_t yc = y ? y->klass : BreakClassLineEdge;
    if (x && p->ruleBetween)
        if (const SpacingRule* rule = p->ruleBetween(p, xc, yc, BoundaryRight))
            accumulatorAddGlue(&c.acc, *rule, sign * x->size);
    if (y && p->ruleBetween)
        if (const SpacingRule* rule = p->ruleBetween(p, yc, xc, BoundaryLeft))
            accumulatorAddGlue(&c.acc, *rule, sign * y->size);
    if (sameFormat(x, y) || !p->canSpaceBetween)
        return;
    if (x && x->trackRight && p->canSpaceBetween(p, xc, yc, BoundaryRight))
        accumulatorAddWidth(&c.acc, sign * x->trackRight);
    if (y && y->trackLeft && p->canSpaceBetween(p, yc, xc, BoundaryLeft))
        accumulatorAddWidth(&c.acc, sign * y->trackLeft);
}

// The visual order of atoms[0..n): order[v] is the atom at visual position v.
void visualOrder(const MeasuredAtom* atoms, int32_t n, int32_t* order)
{
    int32_t highest = 0;
    int32_t lowestOdd = INT32_MAX;
    for (int32_t i = 0; i < n; ++i) {
        order[i] = i;
        highest = std::max(highest, atoms[i].level);
        if (atoms[i].level & 1)
            lowestOdd = std::min(lowestOdd, atoms[i].level);
    }
    for (int32_t level = highest; level >= lowestOdd && level > 0; --level) {
        int32_t i = 0;
        while (i < n) {
            if (atoms[order[i]].level < level) {
                ++i;
                continue;
            }
            int32_t j = i;
            while (j < n && atoms[order[j]].level >= level)
                ++j;
            std::reverse(order + i, order + j);
            i = j;
        }
    }
}

// The visual neighbours of the atom just appended (index n - 1).
void neighboursOfLast(Composer& c, int32_t n, const MeasuredAtom** left, const MeasuredAtom** right)
{
    *left = *right = nullptr;
    if (n < 2)
        return;
    const MeasuredAtom& e = c.atoms[n - 1];
    if (c.st.uniformLevel == e.level) {
        (e.level & 1 ? *right : *left) = &c.atoms[n - 2];
        return;
    }
    visualOrder(c.atoms, n, c.order);
    for (int32_t v = 0; v < n; ++v) {
        if (c.order[v] != n - 1)
            continue;
        if (v > 0)
            *left = &c.atoms[c.order[v - 1]];
        if (v + 1 < n)
            *right = &c.atoms[c.order[v + 1]];
        return;
    }
}

// How much of an atom's added width a pending tab gives up: 2 full, 1 half.
int32_t tabShare(const Composer& c, int32_t first)
{
    switch (c.st.tab.alignment) {
    case TabCentre:
        return 1;
    case TabEnd:
        return 2;
    case TabDecimal:
        switch (attr(c.b, first, kGlyphJustifyRole)) {
        case 1:
            return 2;
        case 2:
            return 1;
        default:
            return 0;
        }
    default:
        return 0;
    }
}

// Measures the atom [first, end) of class klass whose records' advances
// sum to total: its glue, and that of the boundaries it makes, goes into
// the accumulator. The class and the sum come from the walk that found the
// atom's end, so a pass reads each record once.
[[gnu::always_inline]] inline void measureOrdinaryInline(
    Composer& c, int32_t first, int32_t end, int32_t klass, int64_t total)
{
    const int32_t n = c.st.atomCount + 1;
    if (n > c.atomCapacity && !reserveAtoms(c, n)) {
        c.failed = true;
        return;
    }
    const int32_t before = c.st.tab.alignment ? accumulatorWidth(&c.acc) : 0;
    const GlyphRecord& head = c.b->glyphs[first];
    const int32_t level = int32_t(glyphBitsGet(head.attributes, kGlyphLevel));
    const int32_t advance = fontSaturate32(total);
    // Written field by field in place: a whole atom built apart and copied
    // in is read back wider than it was written, which stalls every atom.
    MeasuredAtom& e = c.atoms[n - 1];
    e.first = first;
    e.end = end;
    e.level = level;
    e.klass = klass;
    e.size = head.fontSize;
    e.advance = advance;
    if (!c.boundarySpacing) {
        // The tracking is read only by boundary spacing.
        e.trackLeft = e.trackRight = e.trackingRight = 0;
    } else {
        const GlyphRecord& tail = c.b->glyphs[end - 1];
        e.trackLeft = trackingAmount(head.extra->trackingLeft, head.fontSize);
        e.trackRight = trackingAmount(tail.extra->trackingRight, tail.fontSize);
        e.trackingRight = tail.extra->trackingRight;
        const MeasuredAtom* left = nullptr;
        const MeasuredAtom* right = nullptr;
        neighboursOfLast(c, n, &left, &right);
        boundaryGlue(c, left, right, -1);
        boundaryGlue(c, left, &e, 1);
        boundaryGlue(c, &e, right, 1);
    }
    if (const SpacingRule* rule = classRule(c, klass))
        accumulatorAddGlue(&c.acc, *rule, advance);
    else
        accumulatorAddWidth(&c.acc, advance);
    c.st.uniformLevel = c.st.uniformLevel == -2 || c.st.uniformLevel == level ? level : -1;
    c.st.atomCount = n;
    c.st.measuredEnd = end;
    if (c.st.deferredEnd < end)
        c.st.deferredEnd = end;
    if (!c.st.tab.alignment)
        return;
    // A centre, end or decimal tab gives up the width after it.
    const int32_t share = tabShare(c, first);
    if (!share)
        return;
    const int32_t added = accumulatorWidth(&c.acc) - before;
    if (added > 0) {
        const int32_t give = std::min(c.st.tab.remaining, share == 2 ? added : added / 2);
        c.st.tab.remaining -= give;
        accumulatorAddWidth(&c.acc, -give);
    }
}

// The same, for the deferred atoms and tabs.
[[gnu::noinline]] void measureOrdinary(Composer& c, int32_t first, int32_t end, int32_t klass, int64_t total)
{
    measureOrdinaryInline(c, first, end, klass, total);
}

void measureDeferred(Composer& c)
{
    int32_t k = c.st.measuredEnd;
    const int32_t deferredEnd = c.st.deferredEnd;
    while (k < deferredEnd && !c.failed) {
        int64_t total = 0;
        const int32_t next = scanAtom(c.b, k, deferredEnd, &total);
        measureOrdinary(c, k, next, classOf(c.b, k), total);
        k = next;
    }
}

// Marks the justify roles of the atoms after a decimal tab at index;
// false when no decimal character follows before the next tab.
bool markDecimalRoles(Composer& c, int32_t index, int32_t token)
{
    GlyphBuffer* b = c.b;
    int32_t decimal = -1;
    int32_t stop = index + 1;
    for (; stop < c.end; ++stop) {
        const int32_t klass = classOf(b, stop);
        if (klass == BreakClassTab || klass == BreakClassLineEdge)
            break;
        if (decimal < 0 && c.decimals && c.decimals->isDecimal
            && c.decimals->isDecimal(c.decimals, textOffset(b, stop), token))
            decimal = stop;
    }
    if (decimal < 0)
        return false;
    // Before the decimal character in the tab's direction: full; the
    // character itself: half; after it: nothing.
    const bool tabOdd = attr(b, index, kGlyphLevel) & 1;
    for (int32_t k = index + 1; k < stop; ++k) {
        uint32_t role = 2;
        if (k != decimal) {
            const bool sameDirection = bool(attr(b, k, kGlyphLevel) & 1) == tabOdd;
            role = (k < decimal) == sameDirection ? 1 : 0;
        }
        glyphBufferSetAttribute(b, k, kGlyphJustifyRole, role);
    }
    return true;
}

void measureTab(Composer& c, int32_t first, int32_t end)
{
    GlyphBuffer* b = c.b;
    measureDeferred(c);
    for (int32_t k = first; k < end; ++k)
        b->glyphs[k].advance = 0;
    measureOrdinary(c, first, end, BreakClassTab, 0);
    if (c.failed)
        return;
    const int32_t x = accumulatorWidth(&c.acc);
    TabStop stop {};
    const bool found = c.tabs && c.tabs->nextTab && c.tabs->nextTab(c.tabs, x, &stop);
    int64_t space = 0;
    int32_t alignment = TabStart;
    if (found && stop.position > x && stop.position <= c.width) {
        alignment = stop.alignment;
        space = int64_t(stop.position) - x;
    } else {
        // No stop within the line: a start tab to the line's end, which the
        // line may break before.
        space = int64_t(c.width) - x;
        if (joinBreak(b, first) == JoinBreakNone)
            glyphBufferSetJoin(b, first, kJoinBreak, JoinBreakAllowed);
        if (space <= 0)
            space = c.tabs && c.tabs->allowBeyondWidth && c.tabs->allowBeyondWidth(c.tabs) ? 2048 : 0;
    }
    const int32_t tabSpace = fontSaturate32(space);
    accumulatorAddWidth(&c.acc, tabSpace);
    accumulatorClearGlue(&c.acc);
    b->glyphs[first].advance = tabSpace;
    b->glyphs[first].extentAfter = tabSpace;
    c.st.lastTab = first;
    if (alignment == TabDecimal && !markDecimalRoles(c, first, stop.decimalToken))
        alignment = TabEnd;
    if (alignment == TabCentre || alignment == TabEnd || alignment == TabDecimal)
        c.st.tab = { alignment, first, tabSpace };
    else
        c.st.tab = {};
}

// total: the advance sum of the atom's records.
[[gnu::always_inline]] inline void measureAtom(Composer& c, int32_t first, int32_t end, int64_t total)
{
    const int32_t klass = classOf(c.b, first);
    if (klass == BreakClassTab) {
        measureTab(c, first, end);
        return;
    }
    if (isAdjustableClass(c, klass)) {
        c.st.deferredEnd = end;
        return;
    }
    if (c.st.measuredEnd < c.st.deferredEnd)
        measureDeferred(c);
    if (!c.failed)
        measureOrdinaryInline(c, first, end, klass, total);
}

void resetPass(Composer& c, bool boundarySpacing)
{
    c.boundarySpacing = boundarySpacing;
    accumulatorReset(&c.acc);
    c.st = {};
    c.st.measuredEnd = c.st.deferredEnd = c.start;
    c.st.lastTab = -1;
    c.st.uniformLevel = -2;
    c.failed = false;
}

// Candidates are taken at every break opportunity, so one is written in
// place rather than built and copied.
inline void takeSnapshot(Candidate& k, const Composer& c, int32_t position)
{
    k.valid = true;
    k.position = position;
    k.state = c.st;
    accumulatorAssign(&k.acc, &c.acc);
}

Candidate snapshot(const Composer& c, int32_t position)
{
    Candidate k {};
    takeSnapshot(k, c, position);
    return k;
}

void resume(Composer& c, const Candidate& k)
{
    c.st = k.state;
    accumulatorAssign(&c.acc, &k.acc);
    c.failed = false;
}

struct PassResult {
    Candidate fit;
    Candidate opportunity;
    Candidate overflow;
};

bool isClusterStart(const GlyphBuffer* b, int32_t k)
{
    return b->charMap[k].low & kMapClusterStart;
}

void runPass(Composer& c, bool boundarySpacing, PassResult& r)
{
    resetPass(c, boundarySpacing);
    r.fit.valid = r.opportunity.valid = r.overflow.valid = false;
    const bool limited = c.width != INT32_MAX;
    bool seenOpportunity = false;
    int32_t p = c.start;
    while (p < c.end && !(p > c.start && joinBreak(c.b, p) == JoinBreakMandatory)) {
        int64_t total = 0;
        const int32_t next = scanAtom(c.b, p, c.end, &total);
        measureAtom(c, p, next, total);
        p = next;
        if (c.failed) {
            // Out of memory: the line ends at the state reached.
            takeSnapshot(r.opportunity, c, p);
            return;
        }
        if (p < c.end && !isClusterStart(c.b, p))
            continue;
        const bool overflow = limited && accumulatorWidth(&c.acc) > c.width;
        if (!seenOpportunity && limited && (!overflow || (c.fitSomething && !r.fit.valid)))
            takeSnapshot(r.fit, c, p);
        if (p == c.end || joinBreak(c.b, p) >= JoinBreakAllowed) {
            seenOpportunity = true;
            if (!overflow) {
                takeSnapshot(r.opportunity, c, p);
            } else {
                takeSnapshot(r.overflow, c, p);
                break;
            }
        }
    }
}

// Where the plain pass stood at a candidate: what it measured (the atoms
// from the line start to measuredEnd, count of them, of width x 2048) and
// the first atom whose level is not the first one's.
struct PlainMark {
    int32_t position;
    int32_t measuredEnd;
    int32_t count;
    int32_t firstOtherLevel; // INT32_MAX when none
    int64_t width;
};

// The line state runPass has at the mark.
void plainState(const Composer& c, const PlainMark& m, LineState& st)
{
    st = {};
    st.measuredEnd = m.measuredEnd;
    st.deferredEnd = m.position;
    st.atomCount = m.count;
    st.lastTab = -1;
    const int32_t firstLevel = int32_t(attr(c.b, c.start, kGlyphLevel));
    st.uniformLevel = m.count == 0 ? -2 : m.firstOtherLevel < m.measuredEnd ? -1 : firstLevel;
}

// The pass runPass makes without boundary spacing, for a line with no tab
// and no class beyond the policy's answers: the same candidates, states
// and widths. Its atoms are summed into a width, the adjustable ones at
// the end apart until an atom that is not adjustable follows, and a
// candidate is a mark of a few words; only the atoms of a class rule are
// kept, from which the candidates' glue is added when the pass ends and
// the commit writes their spacing. Measure when the line has what only
// runPass measures or more atoms than the composer holds (runPass
// allocates for them); the caller then runs runPass from the start.
// The fitting candidate is chosen only when no opportunity fits (chosenOf):
// the pass follows it (trackFit) only when run again for such a line, and
// the first word of every other line is summed letter by letter as the
// others are.
enum class PlainOutcome { Done, Measure, FollowTheFit };

[[gnu::always_inline]] inline PlainOutcome plainPass(Composer& c, PassResult& r, bool trackFit)
{
    resetPass(c, false);
    r.fit.valid = r.opportunity.valid = r.overflow.valid = false;
    c.ruleAtoms = 0;
    const GlyphRecord* g = c.b->glyphs;
    const CharMapEntry* map = c.b->charMap;
    const int32_t start = c.start;
    const int32_t end = c.end;
    const int32_t capacity = c.atomCapacity;
    const int64_t limit = c.width == INT32_MAX ? INT64_MAX : (int64_t(c.width) << 11) + 1023;
    const bool limited = c.width != INT32_MAX;
    const uint32_t firstLevel = glyphBitsGet(g[start].attributes, kGlyphLevel);
    MeasuredAtom* kept = c.atoms;
    int32_t keptCount = 0;
    int32_t seen = 0;
    // Where the pass stands, in scalars (a structure here is kept in memory
    // and every atom waits on it).
    int64_t width = 0;
    int64_t waiting = 0; // the width of the adjustable atoms not yet measured
    int32_t measuredEnd = start;
    int32_t count = 0;
    int32_t firstOtherLevel = INT32_MAX;
    PlainMark fit {};
    PlainMark opportunity {};
    PlainMark overflow {};
    bool fitValid = false;
    bool opportunityValid = false;
    bool overflowValid = false;
    bool seenOpportunity = false;
    int32_t p = start;
    constexpr uint32_t kLetterEnd = kMapAtomBoundary | kMapClusterStart;
    while (p < end) {
        // Inside a word once the fit is no longer followed: a letter of one
        // record, ending a cluster where the line cannot break, only adds
        // its advance and the waiting atoms' (what the walk below does for
        // it, without its questions).
        if (seenOpportunity || !limited || !trackFit) {
            // Its sums are its own, and the pass's state is set once after
            // it: the registers go to what the loop changes. The first
            // record of another level is looked for only when one was
            // passed and none was known.
            const int32_t stop = std::min(end - 1, p + (capacity - seen));
            int32_t q = p;
            int64_t letters = 0;
            uint32_t levels = 0;
            const uint32_t firstLevelBits = firstLevel << kGlyphLevel.shift;
            constexpr uint32_t kLevelBits = ((1u << kGlyphLevel.width) - 1) << kGlyphLevel.shift;
            while (q < stop) {
                const CharMapEntry after = map[q + 1];
                const GlyphRecord& record = g[q];
                const uint32_t attributes = record.attributes;
                if (!(c.answers.flags[glyphBitsGet(attributes, kGlyphBreakClass)] & kClassPlain)
                    || (after.low & kLetterEnd) != kLetterEnd
                    || glyphBitsGet(after.high, kJoinBreak) >= JoinBreakAllowed)
                    break;
                levels |= (attributes ^ firstLevelBits) & kLevelBits;
                letters += record.advance;
                ++q;
            }
            if (q > p) {
                if (levels && firstOtherLevel == INT32_MAX) [[unlikely]]
                    for (int32_t k = p; k < q && firstOtherLevel == INT32_MAX; ++k)
                        if (glyphBitsGet(g[k].attributes, kGlyphLevel) != firstLevel)
                            firstOtherLevel = k;
                width += waiting + letters * 2048;
                waiting = 0;
                seen += q - p;
                count = seen;
                measuredEnd = p = q;
            }
        }
        // The map entry after the atom gives its end and, there, the
        // cluster start and the join (the map has an entry at the count).
        int64_t total = g[p].advance;
        int32_t next = p + 1;
        CharMapEntry after = map[next];
        while (next < end && !(after.low & kMapAtomBoundary)) {
            total += g[next].advance;
            after = map[++next];
        }
        const uint32_t attributes = g[p].attributes;
        const int32_t klass = int32_t(glyphBitsGet(attributes, kGlyphBreakClass));
        if (klass == BreakClassTab || uint32_t(klass) >= 128 || seen >= capacity) [[unlikely]]
            return PlainOutcome::Measure;
        ++seen;
        uint8_t flags = c.answers.flags[klass];
        if (!flags) [[unlikely]]
            flags = learnClass(c, klass);
        const int32_t advance = fontSaturate32(total);
        if (c.answers.rule[klass]) {
            MeasuredAtom& e = kept[keptCount++];
            e.first = p;
            e.end = next;
            e.klass = klass;
            e.advance = advance;
        }
        if (glyphBitsGet(attributes, kGlyphLevel) != firstLevel)
            firstOtherLevel = std::min(firstOtherLevel, p);
        waiting += int64_t(advance) * c.answers.factor[klass];
        // An atom that is not adjustable is measured with the adjustable
        // ones before it: selected, not branched on, as spaces and letters
        // alternate.
        const bool measures = !(flags & kClassAdjustable);
        width += measures ? waiting : 0;
        waiting = measures ? 0 : waiting;
        measuredEnd = measures ? next : measuredEnd;
        count = measures ? seen : count;
        p = next;
        const uint32_t join = glyphBitsGet(after.high, kJoinBreak);
        if (p < end && !(after.low & kMapClusterStart)) [[unlikely]] {
            if (join == JoinBreakMandatory)
                break;
            continue;
        }
        const PlainMark now { p, measuredEnd, count, firstOtherLevel, width };
        const bool over = width > limit;
        if (trackFit && !seenOpportunity && limited && (!over || (c.fitSomething && !fitValid))) {
            fit = now;
            fitValid = true;
        }
        if (p == end || join >= JoinBreakAllowed) {
            seenOpportunity = true;
            if (!over) {
                opportunity = now;
                opportunityValid = true;
            } else {
                overflow = now;
                overflowValid = true;
                break;
            }
        }
        if (join == JoinBreakMandatory)
            break;
    }
    if (limited && !opportunityValid && !trackFit)
        return PlainOutcome::FollowTheFit;
    const PlainMark now { p, measuredEnd, count, firstOtherLevel, width };
    c.ruleAtoms = keptCount;
    // The candidates follow each other, so one accumulator takes the glue
    // of the kept atoms, in the order runPass adds it, up to each candidate
    // in turn, and each candidate's is a whole copy of it there; the width,
    // a sum, is the pass's.
    // Atoms of one rule that follow each other and have no negative
    // advance add in one call: for them that is what the calls one by one
    // give (the lowest priority's amount included).
    WidthAccumulator& running = c.acc;
    int32_t added = 0;
    auto upTo = [&](int32_t measuredEnd) {
        while (added < keptCount && kept[added].end <= measuredEnd) {
            const SpacingRule* rule = c.answers.rule[kept[added].klass];
            int64_t sum = kept[added++].advance;
            if (sum >= 0)
                for (; added < keptCount && kept[added].end <= measuredEnd && kept[added].advance >= 0
                     && c.answers.rule[kept[added].klass] == rule;
                     ++added)
                    sum += kept[added].advance;
            accumulatorAddGlue(&running, *rule, sum);
        }
    };
    // Kept atoms of one rule with no negative advance (the word spaces of
    // most lines) give each candidate its glue in one call on a copy of the
    // reset accumulator, for their sum up to it: what the calls in turn
    // give, with no accumulator written and at once read back whole. One
    // walk over them finds whether they share a rule and each sum.
    const PlainMark* first = opportunityValid ? &opportunity : fitValid ? &fit : nullptr;
    const SpacingRule* keptRule = keptCount > 0 ? c.answers.rule[kept[0].klass] : nullptr;
    bool keptMixed = false;
    int64_t firstSum = 0;
    int64_t overflowSum = 0;
    int32_t firstKept = 0;
    int32_t overflowKept = 0;
    {
        const int32_t firstEnd = first ? first->measuredEnd : -1;
        const int32_t overflowEnd = overflowValid ? overflow.measuredEnd : -1;
        for (int32_t i = 0; i < keptCount; ++i) {
            const MeasuredAtom& e = kept[i];
            keptMixed |= c.answers.rule[e.klass] != keptRule || e.advance < 0;
            const bool inFirst = e.end <= firstEnd;
            const bool inOverflow = e.end <= overflowEnd;
            firstSum += inFirst ? e.advance : 0;
            firstKept += inFirst;
            overflowSum += inOverflow ? e.advance : 0;
            overflowKept += inOverflow;
        }
    }
    auto candidate = [&](const PlainMark& m, Candidate& k, int32_t n, int64_t sum) {
        if (keptMixed)
            upTo(m.measuredEnd);
        WidthAccumulator& acc = k.acc;
        acc.allocator = running.allocator;
        acc.error = running.error;
        std::memcpy(acc.stretch, running.stretch, sizeof acc.stretch);
        std::memcpy(acc.shrink, running.shrink, sizeof acc.shrink);
        acc.lowestPriority = running.lowestPriority;
        acc.lowestAmount = running.lowestAmount;
        acc.levels = running.levels;
        if (!keptMixed && n > 0)
            accumulatorAddGlue(&acc, *keptRule, sum);
        acc.width = m.width; // the pass's sum, the glue's optimum in it
        k.valid = true;
        k.position = m.position;
        plainState(c, m, k.state);
    };
    // The fitting candidate is read only when there is no opportunity
    // (chosenOf); left out, its atoms' glue joins the next candidate's
    // call, which adds the same.
    if (first)
        candidate(*first, first == &fit ? r.fit : r.opportunity, firstKept, firstSum);
    if (overflowValid)
        candidate(overflow, r.overflow, overflowKept, overflowSum);
    // The composer ends where the pass stood, as after runPass, for a line
    // that ends with no candidate; with one, nothing reads that state.
    if (!fitValid && !opportunityValid && !overflowValid) {
        upTo(now.measuredEnd);
        running.width = now.width;
        plainState(c, now, c.st);
    }
    return PlainOutcome::Done;
}

// The plain pass; false when the line is to be measured by runPass.
bool runPlainPass(Composer& c, PassResult& r)
{
    for (const bool trackFit : { false, true }) {
        const PlainOutcome outcome = plainPass(c, r, trackFit);
        if (outcome != PlainOutcome::FollowTheFit)
            return outcome == PlainOutcome::Done;
    }
    return false;
}

const Candidate& chosenOf(const PassResult& r)
{
    if (r.opportunity.valid)
        return r.opportunity;
    if (r.fit.valid && r.overflow.valid)
        return accumulatorWidth(&r.fit.acc) <= accumulatorWidth(&r.overflow.acc) ? r.fit : r.overflow;
    return r.fit.valid ? r.fit : r.overflow;
}

// Mode 0, the last line under mode 1 and a line ending in a mandatory
// break under mode 3 keep their natural width.
bool keepsNaturalWidth(const Composer& c, int32_t lineEnd)
{
    return c.mode == JustifyNone || (c.mode == JustifyAllButLast && lineEnd >= c.end)
        || (c.mode == JustifyAllButMandatoryBreak && joinBreak(c.b, lineEnd) == JoinBreakMandatory);
}

bool accepts(const Composer& c, const Candidate& k)
{
    return !c.policy->acceptsLevel || c.policy->acceptsLevel(c.policy, &k.acc);
}

// Measures from the committed candidate on, through a substituted form, up
// to the first position whose break opportunity is not "no break".
Candidate measureTrial(Composer& c, const Candidate& from)
{
    resume(c, from);
    int32_t p = from.position;
    while (p < c.end) {
        int64_t total = 0;
        const int32_t next = scanAtom(c.b, p, c.end, &total);
        measureAtom(c, p, next, total);
        p = next;
        if (c.failed)
            break;
        if (p == c.end || (isClusterStart(c.b, p) && joinBreak(c.b, p) != JoinBreakNone))
            break;
    }
    return snapshot(c, p);
}

// Offers the word between the committed end and the overflow position to
// the hyphenator; a form that the policy prefers and that fits replaces the
// committed line, every other form is undone.
void tryHyphenation(Composer& c, Candidate& committed, const Candidate& overflow, Hyphenator* h)
{
    GlyphBuffer* b = c.b;
    const int32_t wordFirst = committed.position;
    const int32_t wordEnd = overflow.state.measuredEnd;
    if (wordEnd <= wordFirst || !h->hyphenate)
        return;
    uint32_t error = 0;
    HyphenCandidates* forms = h->hyphenate(h, &error, textOffset(b, wordFirst), textOffset(b, wordEnd));
    while (forms && !error && !b->error && forms->hasNext && forms->hasNext(forms)) {
        int32_t from = 0;
        int32_t to = 0;
        GlyphBuffer* source = forms->replacement ? forms->replacement(forms, &from, &to) : nullptr;
        if (source && from >= 0 && from < to && to <= source->count) {
            const int32_t change = glyphBufferSubstitute(b, wordFirst, wordEnd, source, from, to);
            if (forms->release)
                forms->release(forms, source);
            if (b->error)
                break;
            c.end += change;
            const Candidate trial = measureTrial(c, committed);
            int32_t choice = 1;
            int32_t level = 0;
            c.policy->chooseBreak(c.policy, &committed.acc, committed.position, &trial.acc, trial.position,
                c.width, b, &choice, &level);
            if (choice == 0 && accumulatorFits(&trial.acc, c.width) && trial.position > committed.position) {
                committed = trial;
                break;
            }
            c.end += glyphBufferRestore(b, wordFirst, 1);
        } else if (source && forms->release) {
            forms->release(forms, source);
        }
        if (forms->advance)
            forms->advance(forms);
    }
    if (forms && h->finish)
        h->finish(h, &error, forms);
    if (error)
        glyphBufferSetError(b, error);
}

void setSpaceBefore(GlyphBuffer* b, int32_t k, int32_t value)
{
    if (b->glyphs[k].extra->spaceBefore != value)
        glyphBufferSetExtra(b, k, &GlyphExtra::spaceBefore, value);
}

// Writes the committed spacing: every atom's pair rules and tracking at
// its visual boundaries and the stretch or shrink of its class rule, over
// records whose spacing is cleared.
void writeSpacing(Composer& c, const Candidate& committed, const GlueSolution& solution)
{
    GlyphBuffer* b = c.b;
    BreakPolicy* p = c.policy;
    const int32_t n = committed.state.atomCount;
    // Without boundary spacing only the class rules apply: no neighbours,
    // nothing before an atom, and nothing after one without a rule, all of
    // which the commit's walk has cleared already.
    if (!c.boundarySpacing) {
        for (int32_t i = 0; i < n; ++i) {
            const MeasuredAtom& e = c.atoms[i];
            const SpacingRule* rule = e.klass == BreakClassTab ? nullptr : classRule(c, e.klass);
            if (!rule)
                continue;
            const bool natural = e.first < committed.state.lastTab;
            b->glyphs[e.end - 1].spaceAfter
                = fontSaturate32(int64_t(glueSpacing(solution, rule, e.advance, natural)) - e.advance);
        }
        return;
    }
    visualOrder(c.atoms, n, c.order);
    for (int32_t v = 0; v < n; ++v) {
        const MeasuredAtom& e = c.atoms[c.order[v]];
        if (e.klass == BreakClassTab)
            continue;
        const MeasuredAtom* left = v > 0 ? &c.atoms[c.order[v - 1]] : nullptr;
        const MeasuredAtom* right = v + 1 < n ? &c.atoms[c.order[v + 1]] : nullptr;
        const bool natural = e.first < committed.state.lastTab;
        const int32_t advance = e.advance;
        const SpacingRule* rule = classRule(c, e.klass);
        int64_t after = rule ? int64_t(glueSpacing(solution, rule, advance, natural)) - advance : 0;
        int64_t before = 0;
        const int32_t lc = left ? left->klass : BreakClassLineEdge;
        const int32_t rc = right ? right->klass : BreakClassLineEdge;
        if (p->ruleBetween) {
            before += glueSpacing(solution, p->ruleBetween(p, e.klass, lc, BoundaryLeft), e.size, natural);
            after += glueSpacing(solution, p->ruleBetween(p, e.klass, rc, BoundaryRight), e.size, natural);
        }
        if (p->canSpaceBetween) {
            if (e.trackLeft && !sameFormat(left, &e) && p->canSpaceBetween(p, e.klass, lc, BoundaryLeft))
                before += e.trackLeft;
            if (e.trackRight && !sameFormat(&e, right) && p->canSpaceBetween(p, e.klass, rc, BoundaryRight))
                after += e.trackRight;
        }
        setSpaceBefore(b, e.first, fontSaturate32(before));
        b->glyphs[e.end - 1].spaceAfter = fontSaturate32(after);
    }
}

// Clears the line-end joins inside the line and the spacing of its
// records (the atoms' own is written after); true when a measured record is
// a group to compose.
bool clearLine(GlyphBuffer* b, int32_t start, int32_t lineEnd, int32_t measuredEnd)
{
    bool hasGroups = measuredEnd > lineEnd;
    GlyphRecord* g = b->glyphs;
    CharMapEntry* map = b->charMap;
    for (int32_t k = start; k < lineEnd; ++k) {
        if (k > start)
            map[k].high = glyphBitsSet(map[k].high, kJoinLineEnd, 0);
        GlyphRecord& r = g[k];
        r.spaceAfter = 0;
        // The shared default record has none and is never written: most
        // records point to it, and its spacing need not be read.
        if (r.extra != &kGlyphExtraDefault) [[unlikely]]
            setSpaceBefore(b, k, 0);
        hasGroups |= k < measuredEnd && glyphBitsGet(r.attributes, kGlyphKind) == GlyphKindGroup;
    }
    return hasGroups;
}

// writeSpacing for a line of the plain pass: only its atoms with a class
// rule were kept, in the order measured, and those measured before the
// committed state are spaced.
void writePlainSpacing(Composer& c, int32_t measuredEnd, const GlueSolution& solution)
{
    GlyphRecord* g = c.b->glyphs;
    // The spacing depends on the rule and the advance alone, and most kept
    // atoms are word spaces of one advance: each such run asks once.
    const SpacingRule* lastRule = nullptr;
    int32_t lastAdvance = 0;
    int32_t lastSpacing = 0;
    for (int32_t i = 0; i < c.ruleAtoms; ++i) {
        const MeasuredAtom& e = c.atoms[i];
        if (e.end > measuredEnd)
            break;
        const SpacingRule* rule = c.answers.rule[e.klass];
        if (rule != lastRule || e.advance != lastAdvance) {
            lastRule = rule;
            lastAdvance = e.advance;
            lastSpacing = fontSaturate32(int64_t(glueSpacing(solution, rule, e.advance, false)) - e.advance);
        }
        g[e.end - 1].spaceAfter = lastSpacing;
    }
}

int32_t composeRange(GlyphBuffer* buffer, int32_t start, int32_t end, int32_t width, bool fitSomething,
    bool onRequest, BreakPolicy* policy, int32_t mode, TabService* tabs, DecimalService* decimals,
    Hyphenator* hyphenator, LineResult* result, int32_t depth);

void composeGroups(Composer& c, int32_t first, int32_t end, int32_t depth)
{
    if (depth >= kMaxGroupNesting)
        return;
    for (int32_t k = first; k < end; ++k) {
        if (attr(c.b, k, kGlyphKind) != GlyphKindGroup)
            continue;
        GlyphBuffer* nested = glyphBufferGroup(c.b, k);
        if (!nested || !nested->count)
            continue;
        LineResult inner {};
        composeRange(nested, 0, nested->count, INT32_MAX, true, false, c.policy, JustifyNone, c.tabs,
            c.decimals, nullptr, &inner, depth + 1);
        if (nested->error)
            glyphBufferSetError(c.b, nested->error);
    }
}

void fillResult(LineResult* result, int32_t contentEnd, int32_t lineEnd, int32_t natural, int32_t final,
    int32_t breakKind)
{
    if (result)
        *result = { contentEnd, lineEnd, natural, final, breakKind, 0 };
}

int32_t composeRange(GlyphBuffer* buffer, int32_t start, int32_t end, int32_t width, bool fitSomething,
    bool onRequest, BreakPolicy* policy, int32_t mode, TabService* tabs, DecimalService* decimals,
    Hyphenator* hyphenator, LineResult* result, int32_t depth)
{
    if (!buffer || !policy || start < 0 || start > end || end > buffer->count || width < 0) {
        if (buffer)
            glyphBufferSetError(buffer, composeError(__LINE__, FontErrorBadArgument));
        fillResult(result, end, end, 0, 0, 0);
        return end;
    }
    // 1. Forms substituted for an earlier trial of this line go back.
    end += glyphBufferRestoreFrom(buffer, start);
    if (end > buffer->count)
        end = buffer->count;
    if (buffer->error || start == end) {
        // A buffer in error is given as one line, so that a caller's loop
        // over the lines still ends.
        fillResult(result, end, end, 0, 0, end < buffer->count ? int32_t(joinBreak(buffer, end)) : 0);
        return end;
    }
    // Set member by member: the composer's atoms and the policy's answers
    // need no clearing, and clearing the whole composer cost more than a
    // short line's measure.
    Composer c;
    c.boundarySpacing = false;
    c.st = {};
    clearBytes(&c.acc, sizeof c.acc);
    c.failed = false;
    c.b = buffer;
    c.start = start;
    c.end = end;
    c.width = width;
    c.fitSomething = fitSomething;
    c.mode = mode;
    c.policy = policy;
    c.tabs = tabs;
    c.decimals = decimals;
    c.acc.allocator = buffer->allocator;
    c.atoms = c.inlineAtoms.atoms;
    c.order = c.inlineAtoms.order;
    c.atomCapacity = kInlineAtoms;
    // 2-4. A pass without boundary spacing first when the policy asks for
    // it and nothing is tracked; a second pass with it when justification
    // may need it.
    const bool spacingOff
        = policy->letterSpacingOff && policy->letterSpacingOff(policy) && !buffer->hasTracking;
    // runPass's candidates must be accumulators (it copies only the levels
    // in use); the plain pass writes its own whole, so the clearing waits
    // for runPass.
    PassResult pass;
    // The plain pass keeps no atoms; hyphenation measures on from a
    // candidate, which needs them.
    bool atomsListed = true;
    if (spacingOff && !hyphenator && runPlainPass(c, pass)) {
        atomsListed = false;
    } else {
        clearBytes(&pass, sizeof pass);
        runPass(c, !spacingOff, pass);
    }
    if (spacingOff && !c.failed) {
        const Candidate& chosen = chosenOf(pass);
        bool again = false;
        if (mode != JustifyNone && pass.overflow.valid)
            again = accepts(c, chosen) || accepts(c, pass.overflow);
        else
            again = chosen.valid && accepts(c, chosen) && !keepsNaturalWidth(c, chosen.position);
        if (again) {
            if (!atomsListed)
                clearBytes(&pass, sizeof pass);
            runPass(c, true, pass);
            atomsListed = true;
        }
    }
    // The committed candidate is pointed at, not copied: a copy each line
    // cost more than a short line's measure.
    Candidate own;
    const Candidate* committed = &chosenOf(pass);
    if (!committed->valid) {
        // Nothing measured (a failure before the first atom).
        own = snapshot(c, nextAtom(buffer, start, end));
        committed = &own;
    }
    // 5. Justification weighs the fitting line against the overflowing one.
    int32_t level = 0;
    const bool overflowDistinct = pass.overflow.valid && pass.overflow.position != committed->position;
    if (mode != JustifyNone && overflowDistinct && policy->chooseBreak) {
        int32_t choice = 1;
        policy->chooseBreak(policy, &committed->acc, committed->position, &pass.overflow.acc,
            pass.overflow.position, width, buffer, &choice, &level);
        if (!choice)
            committed = &pass.overflow;
    }
    // 6. Hyphenated forms of the word that did not fit.
    if (pass.overflow.valid && pass.overflow.position > committed->position && hyphenator
        && policy->chooseBreak && (!onRequest || level != 0) && !c.failed) {
        if (committed != &own)
            own = *committed;
        tryHyphenation(c, own, pass.overflow, hyphenator);
        committed = &own;
    }
    end = c.end;
    // 7. Commit. One walk over the line's records clears their line-end
    // joins and their spacing (the atoms' own is written below) and looks
    // for groups to compose.
    const int32_t lineEnd = committed->position;
    const int32_t measuredEnd = committed->state.measuredEnd;
    const int32_t natural = accumulatorWidth(&committed->acc);
    int32_t target = width;
    if (keepsNaturalWidth(c, lineEnd))
        target = std::min(width, natural);
    const GlueSolution solution = accumulatorSolve(&committed->acc, target, false);
    bool hasGroups = false;
    if (atomsListed) {
        hasGroups = clearLine(buffer, start, lineEnd, measuredEnd);
        // 8. Spacing of the measured content.
        if (reserveAtoms(c, committed->state.atomCount))
            writeSpacing(c, *committed, solution);
    } else {
        hasGroups = clearLine(buffer, start, lineEnd, measuredEnd);
        writePlainSpacing(c, measuredEnd, solution);
    }
    glyphBufferSetJoin(buffer, lineEnd, kJoinLineEnd, 1);
    // 9. A tab still pending takes what is left of its space.
    if (committed->state.tab.alignment) {
        GlyphRecord& tab = buffer->glyphs[committed->state.tab.index];
        tab.advance = committed->state.tab.remaining;
        tab.extentAfter = committed->state.tab.remaining;
    }
    if (hasGroups)
        composeGroups(c, start, measuredEnd, depth);
    fillResult(result, committed->state.measuredEnd, lineEnd, natural, solution.width,
        int32_t(joinBreak(buffer, lineEnd)));
    if (!c.atomsInline()) {
        FontAllocator* a = buffer->allocator;
        a->free(a, c.atoms);
        a->free(a, c.order);
    }
    return end;
}

} // namespace

int32_t composeLine(GlyphBuffer* buffer, int32_t start, int32_t end, int32_t width, int32_t fitSomething,
    int32_t hyphenationOnRequest, BreakPolicy* policy, TabService* tabs, DecimalService* decimals,
    Hyphenator* hyphenator, LineResult* result)
{
    const int32_t mode = policy ? policy->lineJustification : JustifyNone;
    return composeRange(buffer, start, end, width, fitSomething != 0, hyphenationOnRequest != 0, policy, mode,
        tabs, decimals, hyphenator, result, 0);
}

} // namespace fontengine
