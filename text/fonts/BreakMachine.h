// text/fonts/BreakMachine.h
//
// The pair-table boundary engine: a small state machine walks positions
// start..end, asks the caller for each position's class and reports
// boundaries back. Two transition tables are built in, one for word
// boundaries (run with word-break classes) and one for line breaks (run
// with line-break classes).
//
// A table is one byte N (columns), then N * S two-byte entries, state-major:
// entry (state, column) is {action, next state}. Column 0 is the end of the
// range, column k >= 1 is class k - 1. Action bits: 0x80 report the
// remembered position with kind 1, else 0x40 with kind 2; 0x20 report the
// current position with kind 1, else 0x10 with kind 2; 0x08 remember the
// current position.
#pragma once

#include <cstdint>

namespace fontengine {

struct BreakCallbacks {
    int32_t (*classify)(BreakCallbacks* callbacks, int32_t position);
    // For line breaks kind 1 allows a break before position, kind 2 makes
    // it mandatory.
    void (*report)(BreakCallbacks* callbacks, int32_t position, int32_t kind);
};

using BreakClassMap = int32_t (*)(int32_t klass);

extern const uint8_t* const kWordBreakTable;
extern const uint8_t* const kLineBreakTable;

// The line table again with each next state made the offset of its row:
// entry (state, column) is kLineBreakSteps[state * kLineBreakColumns +
// column] = action | next state * kLineBreakColumns << 8. The paragraph's
// line breaks step every position after the one before, and a multiply
// between the two loads made the step the slowest part of the walk.
constexpr int32_t kLineBreakColumns = 36;
extern const uint32_t* const kLineBreakSteps;

// Runs the machine over start..end, end included as the end-of-range step;
// nothing when end < start. mapClass may be null (classes as they are). A
// class beyond the table's columns acts as the table's last column.
void breakMachineRun(
    int32_t start, int32_t end, BreakCallbacks* callbacks, const uint8_t* table, BreakClassMap mapClass);

// The machine one position at a time, for a caller that finds the classes
// in a pass of its own: step(i, column, report) for start..end-1 in order,
// where column is the mapped class + 1 (clamped as above), then step(end,
// 0, report) for the end of the range.
struct BreakStepper {
    const uint8_t* table;
    int32_t columns;
    int32_t state;
    int32_t remembered;

    explicit BreakStepper(const uint8_t* t)
        : table(t)
        , columns(t[0])
        , state(0)
        , remembered(-1)
    {
    }
    // The table column of a mapped class.
    int32_t column(int32_t mapped) const
    {
        const int32_t c = mapped + 1;
        return c < 1 || c >= columns ? columns - 1 : c;
    }
    template <typename Report> void step(int32_t i, int32_t column, Report report)
    {
        const uint8_t* entry = table + 1 + 2 * (state * columns + column);
        const uint8_t action = entry[0];
        if (action & 0x80)
            report(remembered, 1);
        else if (action & 0x40)
            report(remembered, 2);
        if (action & 0x20)
            report(i, 1);
        else if (action & 0x10)
            report(i, 2);
        if (action & 0x08)
            remembered = i;
        state = entry[1];
    }
};

// The same machine with the class, its mapping and the report known to the
// compiler: the paragraph's line breaks ask for every position, and calls
// through pointers there cost more than the step itself. classify(i) gives
// the class of position i, report(position, kind) a boundary.
template <typename Classify, typename Map, typename Report>
void breakMachineWalk(
    int32_t start, int32_t end, const uint8_t* table, Classify classify, Map mapClass, Report report)
{
    if (!table || end < start)
        return;
    BreakStepper walk(table);
    for (int32_t i = start; i < end; ++i)
        walk.step(i, walk.column(mapClass(classify(i))), report);
    walk.step(end, 0, report);
}
void breakRunWordTable(int32_t start, int32_t end, BreakCallbacks* callbacks);
// CJ (39) acts as NS (4), AI, SA, SG and XX (35-38) as AL (11).
void breakRunLineTable(int32_t start, int32_t end, BreakCallbacks* callbacks);
inline int32_t breakMapLineClass(int32_t klass)
{
    if (klass == 39)
        return 4;
    if (klass >= 35 && klass <= 38)
        return 11;
    return klass >= 0 && klass < 35 ? klass : 11;
}

} // namespace fontengine
