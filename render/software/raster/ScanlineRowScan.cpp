// render/software/raster/ScanlineRowScan.cpp: the scan of one sub-row: stepping
// the active edges, placing those that moved back, crossing each, and
// repeating a sub-row whose edges did not move.
#include "render/software/raster/ScanlineRasterizer.h"

#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/ChunkAllocator.h"
#include "player/display/DisplayContextEntry.h"
#include "player/display/DisplayList.h"
#include "render/bitmap/core/IGPUCompositing.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/raster/Compositing.h"
#include "render/software/raster/Curve.h"
#include "render/software/raster/GlyphRunFill.h"
#include "render/software/raster/RasterPools.h"
#include "render/software/raster/RasterRecords.h"
#include "render/software/raster/RasterTables.h"
#include "render/software/raster/ScanlineSteps.h"
#include "runtime/gc/FatalErrors.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace {

// An edge that stepped left of the ones kept before it moves back among
// them now, as an insertion sort of the stepped list would move it: they
// were just crossed, so the walk back finds them in cache, where a sort's
// own pass over a list of thousands (crossing strokes) reads every edge
// from memory again. Answers whether it moved.
[[gnu::always_inline]] inline bool placeStepped(RActiveEdge*& head, RActiveEdge* current, RActiveEdge*& kept)
{
    if (kept && current->x < kept->x) {
        kept->next = current->next;
        if (current->next)
            current->next->prev = kept;
        linkBackInOrder(head, current, kept);
        return true;
    }
    kept = current;
    return false;
}

// Stands in for a missing kept edge: left of every x, with none before it.
constexpr RActiveEdge noKeptEdge()
{
    RActiveEdge edge {};
    edge.x = INT32_MIN;
    return edge;
}

constexpr RActiveEdge kNoKeptEdge = noKeptEdge();

// when ? a : b without a branch. Written as a conditional, the compiler
// made it a branch, the one placeSteppedInScan is there to leave out; a
// mask took five instructions in a row where a conditional move takes one,
// and the placing's tests wait on each choice.
template <typename T> [[gnu::always_inline]] inline T* chooseEdge(bool when, T* a, T* b)
{
#if defined(__x86_64__)
    asm("test %[when], %[when]\n\tcmovnz %[a], %[b]" : [b] "+r"(b) : [a] "r"(a), [when] "q"(when) : "cc");
    return b;
#else
    const uintptr_t mask = 0 - uintptr_t(when);
    return reinterpret_cast<T*>(uintptr_t(b) ^ ((uintptr_t(a) ^ uintptr_t(b)) & mask));
#endif
}

[[gnu::always_inline]] inline const RActiveEdge* keptOrNone(const RActiveEdge* edge)
{
#if defined(__x86_64__)
    asm("test %[edge], %[edge]\n\tcmovz %[none], %[edge]"
        : [edge] "+r"(edge)
        : [none] "r"(&kNoKeptEdge)
        : "cc");
    return edge;
#else
    return chooseEdge<const RActiveEdge>(edge != nullptr, edge, &kNoKeptEdge);
#endif
}

// current, just after last, goes between before (null: the list's head)
// and after (null: its end). Every link is written, also where that is
// current's place already.
[[gnu::always_inline]] inline void linkStepped(
    RActiveEdge*& head, RActiveEdge* current, RActiveEdge* last, RActiveEdge* before, RActiveEdge* after)
{
    RActiveEdge* const next = current->next;
    RActiveEdge* sink;
    last->next = next;
    *(next ? &next->prev : &sink) = last;
    *(before ? &before->next : &head) = current;
    current->prev = before;
    current->next = after;
    *(after ? &after->prev : &sink) = current;
}

// placeStepped for the sub-row scan, with the same list. Crossing strokes
// move half the edges a sub-row steps back among the kept ones, past one
// edge in half of those moves, past two in a quarter, and so on, at
// random: the move's test and the walk's end were missed on nearly every
// other edge. Here the place is counted two kept edges at a time from
// their x (the kept edges lie in x order) and taken without a branch; only
// a move past more than two tests again, and past more than four walks.
// Three at a time was slower: the third load waits on the other two before
// the test can be taken. Where moves are rare (text, small shapes) the
// walk's test is predicted and these loads and stores, each edge waiting on
// the links the edge before wrote, cost frames a fifth of their time, so
// the scan places this way only after a sub-row whose moves were common
// (ScanlineRasterizer::m_movesCommon).
[[gnu::always_inline]] inline bool placeSteppedInScan(
    RActiveEdge*& head, RActiveEdge* current, int32_t x, RActiveEdge*& kept)
{
    RActiveEdge* const last = kept; // current->prev
    if (!last) {
        kept = current;
        return false;
    }
    RActiveEdge* const second = last->prev;
    RActiveEdge* const third = keptOrNone(second)->prev;
    if (keptOrNone(third)->x > x) [[unlikely]] {
        RActiveEdge* const fourth = third->prev;
        RActiveEdge* const fifth = keptOrNone(fourth)->prev;
        if (keptOrNone(fifth)->x > x) [[unlikely]]
            return placeStepped(head, current, kept);
        const bool pastFourth = keptOrNone(fourth)->x > x;
        linkStepped(head, current, last, chooseEdge(pastFourth, fifth, fourth),
            chooseEdge(pastFourth, fourth, third));
        return true;
    }
    const bool pastLast = last->x > x;
    const bool pastSecond = keptOrNone(second)->x > x;
    linkStepped(head, current, last, chooseEdge(pastSecond, third, chooseEdge(pastLast, second, last)),
        chooseEdge(pastSecond, second, chooseEdge(pastLast, last, current->next)));
    kept = chooseEdge(pastLast, last, current);
    return pastLast;
}

// Whether an edge that stepped from x0 to x1 paints otherwise: a crossing
// left of the clip only counts its fill, and one at or right of the clip's
// end paints up to that end, wherever they lie.
[[gnu::always_inline]] inline bool movedInClip(int32_t x0, int32_t x1, int32_t clipStart, int32_t clipEnd)
{
    return x0 != x1 && !(x0 < clipStart && x1 < clipStart) && !(x0 >= clipEnd && x1 >= clipEnd);
}

// Follows the steps of one sub-row's edges, in list order: whether one
// moved where it paints, and the moves a repeat can follow. Edges on one x
// (a shape's side and the rim beside it) leave no span between them whose
// colour could be looked up: they are followed only when all move to one x,
// as one crossing. Nor is a move followed that starts or ends on or outside
// the clip's sides, where the colour beside it is not kept.
constexpr size_t kMaxFollowedMoves = 32;

// The most moves a sub-row the active edges may be expected to make for a
// scan to keep its spans (ScanlineRasterizer::m_keepSpans), in 256ths. At
// 8 the turning swirls lost more repeats than the watch costs them; at 32
// text kept the spans of one sub-row in fifteen and lost 2 % for it.
constexpr int32_t kMaxExpectedMovesForKeptSpans = 16 * 256;

template <typename Moves> struct StepWatch {
    Moves& moves;
    int32_t clipStart;
    int32_t clipEnd;
    // Off where no sub-row repeats; turned off by the first move not
    // followed, after which a step costs what it did without the watch.
    bool follow;
    int32_t lastWas = INT32_MIN;
    int32_t lastNow = INT32_MIN;
    bool lastMoved = false;
    bool moved = false;

    [[gnu::always_inline]] inline void note(int32_t was, int32_t now)
    {
        const bool here = movedInClip(was, now, clipStart, clipEnd);
        moved = moved || here;
        if (!follow)
            return;
        if (was == lastWas) {
            if ((here || lastMoved) && now != lastNow)
                follow = false;
            return;
        }
        lastWas = was;
        lastNow = now;
        lastMoved = here;
        // Past a few dozen moves a scan costs no more than following them.
        if (here) {
            if (was > clipStart && was < clipEnd && now > clipStart && now < clipEnd
                && moves.size() < kMaxFollowedMoves)
                moves.push_back({ was, now, -1, -1 });
            else
                follow = false;
        }
    }
    void reordered()
    {
        moved = true;
        follow = false;
    }
};

} // namespace

bool ScanlineRasterizer::subRowRepeats(int32_t y, bool edgesAdded) const
{
    if (!m_subRowRepeatable || (m_edgesMoved && !m_movesFollow) || edgesAdded || !m_mayPaintSums)
        return false;
    if (m_subRowRecorded && m_edgesMoved)
        return false;
    // The outlines filed away right of the clip paint on their own rows.
    for (const OutlineRight& outline : m_outlinesRight)
        if ((y - 1 >= outline.y0 && y - 1 < outline.y1) != (y >= outline.y0 && y < outline.y1))
            return false;
    return true;
}

void ScanlineRasterizer::addRepeatedSums()
{
    const uint64_t times = m_subRowRepeats;
    m_subRowRepeats = 0;
    if (times == 0 || m_subRowSpans.empty())
        return;
    // The lanes of every pixel's total stay below 2^16, so the changes,
    // taken times the repeats modulo the word, still add up to it.
    uint64_t* sums = m_rowSums.data();
    const uint64_t n = uint64_t(m_scale);
    for (const SpanSum& span : m_subRowSpans) {
        const uint64_t colour = span.colour * times;
        const uint64_t whole = colour * n;
        const uint64_t head = colour * span.head;
        const uint64_t tail = colour * span.tail;
        sums[span.first] += whole - head;
        sums[span.first + 1] += head;
        sums[span.last] += tail - whole;
        sums[span.last + 1] -= tail;
    }
    // The spans lie in x order.
    m_sumsFrom = std::min<size_t>(m_sumsFrom, m_subRowSpans.front().first);
    m_sumsTo = std::max<size_t>(m_sumsTo, size_t(m_subRowSpans.back().last) + 2);
}

void ScanlineRasterizer::moveSubRowSpans()
{
    SpanList& spans = m_subRowSpans;
    const int32_t shift = m_sumShift;
    const int32_t mask = m_scale - 1;
    // Kept apart from the record: the moves' writes could alias it, and it
    // was read again on every span the walk passed.
    const int32_t sumFirst = m_sumFirst;
    // A span's ends in sub-pixels.
    const auto from = [sumFirst, shift](const SpanSum& span) {
        return ((int32_t(span.first) + sumFirst) << shift) + int32_t(span.head);
    };
    const auto to = [sumFirst, shift](const SpanSum& span) {
        return ((int32_t(span.last) + sumFirst) << shift) + int32_t(span.tail);
    };
    // The repeats still to be added are added later with the moved spans,
    // so their share of each move is taken off now; this sub-row's own
    // share is then in the moved spans. Every sum is exact modulo the word.
    const uint64_t undo = 0 - uint64_t(m_subRowRepeats);
    // Looked up before any span moves: an edge may move past another's
    // old x, though not past the edge. The moves lie in x order, as the
    // spans do, so one walk over the spans finds them all.
    const int32_t count = int32_t(spans.size());
    int32_t after = 0; // the first span starting right of x - 1
    for (SubRowMove& move : m_subRowMoves) {
        const int32_t x = move.x0;
        while (after < count && from(spans[size_t(after)]) <= x - 1)
            ++after;
        int32_t next = after;
        while (next < count && from(spans[size_t(next)]) <= x)
            ++next;
        const int32_t left = after - 1;
        const int32_t right = next - 1;
        const int32_t leftEnd = left >= 0 ? to(spans[size_t(left)]) : INT32_MIN;
        const int32_t rightEnd = right >= 0 ? to(spans[size_t(right)]) : INT32_MIN;
        const uint64_t leftColour = leftEnd > x - 1 ? spans[size_t(left)].colour : 0;
        const uint64_t rightColour = rightEnd > x ? spans[size_t(right)].colour : 0;
        move.ending = leftEnd == x ? left : -1;
        move.starting = right >= 0 && from(spans[size_t(right)]) == x ? right : -1;
        if (undo == 0 || leftColour == rightColour)
            continue;
        // Right of the edge lies the colour after its crossing.
        if (move.x1 > x)
            addSampleSums(x, move.x1, (leftColour - rightColour) * undo);
        else
            addSampleSums(move.x1, x, (rightColour - leftColour) * undo);
    }
    bool emptied = false;
    for (const SubRowMove& move : m_subRowMoves) {
        if (move.ending >= 0) {
            SpanSum& span = spans[size_t(move.ending)];
            span.last = uint32_t((move.x1 >> shift) - sumFirst);
            span.tail = uint32_t(move.x1 & mask);
            emptied = emptied || from(span) == move.x1;
        }
        if (move.starting >= 0) {
            SpanSum& span = spans[size_t(move.starting)];
            span.first = uint32_t((move.x1 >> shift) - sumFirst);
            span.head = uint32_t(move.x1 & mask);
            emptied = emptied || to(span) == move.x1;
        }
    }
    // Edges that met leave a span of no samples, which a later lookup
    // would take for the colour beside them.
    if (emptied)
        spans.eraseIf([&](const SpanSum& span) { return from(span) == to(span); });
}

void ScanlineRasterizer::repeatSubRow()
{
    if (m_edgesMoved)
        moveSubRowSpans();
    if (m_subRowRecorded)
        repeatRecordedRuns();
    m_subRowMoves.clear();
    // Added once for all the repeats, before the next scan or the pixel
    // row's resolve.
    ++m_subRowRepeats;
    const int32_t y = m_currentRow;
    const float centre = rowCentre();
    StepWatch<std::vector<SubRowMove>> watch { m_subRowMoves, m_clip.xmin, m_clip.xmax, true };
    RActiveEdge* kept = nullptr;
    for (RActiveEdge* a = m_activeEdges; a;) {
        RActiveEdge* current = a;
        a = a->next;
        if (y + 1 < current->endRow) {
            const int32_t was = current->x;
            if (current->kind == 4)
                stepFloatLine(current, y, centre);
            else if (current->kind == 1)
                stepFixedLine(current);
            else if (current->kind != 0)
                stepActiveEdge(current, y);
            watch.note(was, current->x);
            if (placeStepped(m_activeEdges, current, kept))
                watch.reordered();
        } else {
            retireActiveEdge(current);
            watch.reordered();
        }
    }
    m_edgesMoved = watch.moved;
    m_movesFollow = watch.follow;
}

void ScanlineRasterizer::scanRow()
{
    // Only summed sub-rows repeat.
    const bool keep = m_scale > 1 && m_mayPaintSums && m_expectedMoves <= kMaxExpectedMovesForKeptSpans;
    if (m_movesCommon) {
        if (keep)
            scanRowPlacing<true, true>();
        else
            scanRowPlacing<true, false>();
    } else {
        if (keep)
            scanRowPlacing<false, true>();
        else
            scanRowPlacing<false, false>();
    }
}

template <bool kPlaceWithoutBranch, bool kKeepSpans> void ScanlineRasterizer::scanRowPlacing()
{
    // Read by sumSpan, also where the out-of-line crossings call it.
    m_keepSpans = kKeepSpans;
    if (m_scale == 1) {
        setRow(m_currentRow);
    } else {
        if (!m_runs)
            m_runs = newRun();
        m_runCursor = m_runs;
    }
    m_lastX = m_clip.xmin;
    emptyStack();
    addRepeatedSums();
    m_subRowSpans.clear();
    m_subRowMoves.clear();
    m_subRowAppends.clear();
    m_subRowRunsLost = false;
    const bool recordedBefore = m_rowRecorded;
    m_rowRecorded = false;
    bool moved = false;
    bool reordered = false;
    // Edges that moved back among the kept ones.
    int32_t movedBack = 0;
    const int32_t y = m_currentRow;
    const float centre = rowCentre();
    // Edges that started on this row, sorted apart, are linked in before
    // the first older edge not left of them (before it on equal x, as a
    // merge of the two lists would place them).
    RActiveEdge* fresh = m_freshEdges;
    m_freshEdges = nullptr;
    RActiveEdge* kept = nullptr; // the last edge left in the list
    const int32_t clipStart = m_clip.xmin;
    const int32_t clipEnd = m_clip.xmax;
    bool leftOfClip = true;
    bool rightOfClip = false;
    for (RActiveEdge* a = m_activeEdges; a || fresh;) {
        RActiveEdge* current = nextCrossedEdge(m_activeEdges, a, fresh, kept);
        // The list lies wherever its edges were made: the edge after the
        // next is asked for while this one crosses and steps.
        if (a)
            __builtin_prefetch(a->next);
        if (leftOfClip && current->x < clipStart) {
            countLeftCrossing(current, current->x);
        } else if (!rightOfClip) {
            if (leftOfClip) {
                leftOfClip = false;
                if (!m_leftCrossings.empty())
                    settleLeftCrossings();
            }
            crossAt<kKeepSpans>(current, current->x);
            // The list is crossed in x order: once the span up to the clip's
            // end is painted (a hidden crossing paints nothing), later spans
            // are clipped away, and the stack is emptied at the row's end.
            rightOfClip = m_lastX >= clipEnd;
        }
        if (y + 1 < current->endRow) {
            // The commonest kinds, lines and the quadratics at scales above
            // 1, without the call. Only curves keep their x before the step:
            // a line's is found again from the row or its step, and the
            // store on every line cost frames of small shapes 1-2 %.
            // A scan whose spans are not kept is followed by none and
            // keeps no x.
            // Placed without a branch, an edge's new x is taken on from each
            // kind's step, where the compiler sees the store: read back from
            // the record after the steps, the tests waited on the load. The
            // other scan reads it back as before: taken from every step, the
            // x changed that scan's registers and cost a frame of 1,000
            // curved shapes 5 %.
            const int32_t was = current->x;
            int32_t now = was;
            if (current->kind == 4) {
                stepFloatLine(current, y, centre);
                now = current->x;
            } else if (current->kind == 1) {
                stepFixedLine(current);
                now = current->x;
            } else if (current->kind == 2) {
                if constexpr (kKeepSpans)
                    current->scannedX = was;
                stepQuadratic(current, y);
                now = current->x;
            } else if (current->kind == 5) {
                if constexpr (kKeepSpans)
                    current->scannedX = was;
                stepFloatQuadratic(current, y);
                now = current->x;
            } else if (current->kind != 0) {
                if constexpr (kKeepSpans)
                    current->scannedX = was;
                stepActiveEdge(current, y);
                now = current->x;
            }
            if constexpr (kPlaceWithoutBranch) {
                if constexpr (kKeepSpans)
                    moved = moved || movedInClip(was, now, clipStart, clipEnd);
                movedBack += placeSteppedInScan(m_activeEdges, current, now, kept);
            } else {
                if constexpr (kKeepSpans)
                    moved = moved || movedInClip(was, current->x, clipStart, clipEnd);
                if (placeStepped(m_activeEdges, current, kept))
                    ++movedBack;
            }
        } else {
            retireActiveEdge(current);
            reordered = true;
        }
    }
    reordered = reordered || movedBack != 0;
    // Where the moves are not watched the next sub-row is scanned anyway.
    if constexpr (!kKeepSpans)
        moved = true;
    m_edgesMoved = moved || reordered;
    // The edges left active are the ones stepped.
    const int64_t active = int64_t(m_edgeClassCount[0]) + m_edgeClassCount[1] + m_edgeClassCount[2];
    m_movesCommon = int64_t(movedBack) * 8 > active;
    m_movesFollow = false;
    // What the outlines beside the clip paint depends on the row as well:
    // such a sub-row is not repeated.
    const bool besideOutlines = !rightOfClip && !m_outlinesRight.empty();
    if (besideOutlines)
        paintForOutlinesRight(y, leftOfClip);
    if (!m_leftCrossings.empty())
        dropLeftCrossings();
    emptyStack();
    m_subRowRecorded = m_rowRecorded;
    m_subRowRepeatable = kKeepSpans && !besideOutlines && !m_subRowRunsLost;
    m_rowRecorded = m_rowRecorded || recordedBefore;
    // Watching the steps inside the loop cost frames of many small shapes,
    // whose sub-rows rarely repeat, a fifth of their scan. The pass over
    // the list afterwards is made only where the next sub-row could follow
    // the moves: not where edges start on it, as on most sub-rows of such
    // frames.
    if (m_subRowRepeatable && !m_subRowRecorded && moved && !reordered && !edgesStartBelow())
        m_movesFollow = followScannedMoves();
}

// Whether edges are filed to start on the next sub-row: it is then scanned
// (those that turn out empty or hidden only lose a repeat).
bool ScanlineRasterizer::edgesStartBelow() const
{
    const int64_t index = int64_t(m_currentRow) + 1 - m_clip.ymin;
    return m_buckets && index >= 0 && index < m_rowCount && m_buckets[index];
}

bool ScanlineRasterizer::followScannedMoves()
{
    StepWatch<std::vector<SubRowMove>> watch { m_subRowMoves, m_clip.xmin, m_clip.xmax, true };
    const int32_t y = m_currentRow;
    for (const RActiveEdge* a = m_activeEdges; a && watch.follow; a = a->next) {
        const int32_t was = a->kind == 4 ? floatLineX(a, y, rowCentre())
            : a->kind == 1               ? scanClampTo32((a->px - a->dx + 0x8000) >> 16)
            : a->kind == 0               ? a->x
                                         : a->scannedX;
        watch.note(was, a->x);
    }
    return watch.follow;
}

// A row left with its span to the clip's end unpainted: only a fill that
// its edges never close can be open there (a closed one is closed by edges
// of its own right of the clip, whose crossing paints the span). The first
// crossing of an outline filed away right of the clip painted it when that
// crossing showed: its fill entering above the topmost hiding fill, or a
// clip fill.
void ScanlineRasterizer::paintForOutlinesRight(int32_t y, bool leftOfClip)
{
    bool shows = false;
    for (const OutlineRight& outline : m_outlinesRight) {
        if (y < outline.y0 || y >= outline.y1)
            continue;
        if (leftOfClip && !m_leftCrossings.empty()) {
            // Its crossing would have entered the clip first.
            settleLeftCrossings();
            leftOfClip = false;
        }
        if (!m_stackTop)
            return;
        for (RColor* fill : { outline.fill1, outline.fill2 }) {
            if (!fill)
                continue;
            const RColor* own = fill->cloneForThread(this);
            if (!own)
                continue;
            shows = shows || own->kind == RColor::kClip || !m_topHider || m_topHider == own
                || m_topHider->layerOrder <= own->layerOrder;
        }
        if (shows)
            break;
    }
    if (shows)
        paintTo(m_clip.xmax);
}
