// text/fonts/BreakMachine.cpp
#include "text/fonts/BreakMachine.h"

#include <array>
#include <cstddef>

namespace fontengine {

namespace {

// A table as written down: per state the action letter of every column and
// the columns whose next state differs from the table's default row.
//   .  nothing       b  0x20 (break here)       m  0x10 (mandatory here)
//   r  0x08 (remember)  B  0xA0  P  0x80  Q  0x90
struct NextException {
    uint8_t column;
    uint8_t state;
};

// The actions string has one letter per column. The count says how many exceptions are real:
// unused slots are zero and would otherwise be applied as "column 0 goes to state 0".
struct StateRow {
    const char* actions;
    std::array<NextException, 6> exceptions;
    size_t exceptionCount;
};

// The capitals combine two reports: B is 0x80 with 0x20, so the remembered and the current
// position both get kind 1; Q is 0x80 with 0x10, so the current one gets kind 2.
constexpr uint8_t actionBits(char letter)
{
    switch (letter) {
    case 'b':
        return 0x20;
    case 'm':
        return 0x10;
    case 'r':
        return 0x08;
    case 'B':
        return 0xA0;
    case 'P':
        return 0x80;
    case 'Q':
        return 0x90;
    default:
        return 0;
    }
}

template <size_t N, size_t S>
constexpr std::array<uint8_t, 1 + 2 * N * S> buildTable(
    const std::array<uint8_t, N>& defaultNext, const std::array<StateRow, S>& rows)
{
    std::array<uint8_t, 1 + 2 * N * S> t {};
    // Column count and next states are single bytes, so neither can go beyond 255.
    t[0] = uint8_t(N);
    for (size_t s = 0; s < S; ++s) {
        for (size_t c = 0; c < N; ++c) {
            // With 18 columns, state 1 and column 2 fall on entry 20: action at byte 41, next
            // state at byte 42. A string one letter short reads its terminator here and quietly
            // means "nothing"; a shorter one does not compile, and surplus letters are ignored.
            t[1 + 2 * (s * N + c)] = actionBits(rows[s].actions[c]);
            t[2 + 2 * (s * N + c)] = defaultNext[c];
        }
        // Applied after the defaults, which they overwrite.
        for (size_t e = 0; e < rows[s].exceptionCount; ++e)
            t[2 + 2 * (s * N + rows[s].exceptions[e].column)] = rows[s].exceptions[e].state;
    }
    return t;
}

// Takes the exception count from the argument list so that it cannot disagree with it. More than
// six exceptions do not compile.
template <typename... E> constexpr StateRow row(const char* actions, E... exceptions)
{
    return StateRow { actions, { exceptions... }, sizeof...(E) };
}

// The state a column leads to unless the row says otherwise. For columns 2 and 11, states 1 to 7
// and 9 to 12 do nothing and stay where they are, so such characters are passed over.
constexpr std::array<uint8_t, 18> kWordNext { 0, 1, 5, 2, 3, 5, 5, 6, 5, 8, 0, 5, 5, 0, 5, 5, 9, 11 };
// Columns 4, 5, 4 from state 0: a break at 0, then r remembers 1 and enters state 4, then column 4
// returns to state 3 without a break. If the range ends after column 5 instead, B reports both 1
// and 2. The B states 4, 7 and 12 are entered from other states only through an r, so the
// remembered position is set by then.
constexpr std::array<StateRow, 13> kWordRows { {
    row("bbbbbbbbbbbbbbbbbb"),
    row("b....bb.bbb.bbbb.b", NextException { 2, 1 }, NextException { 11, 1 }),
    row("b...bbbbbbb.bbbbbb", NextException { 2, 2 }, NextException { 11, 2 }),
    row("b..b.rb.bbb.rbrb.b", NextException { 2, 3 }, NextException { 5, 4 }, NextException { 11, 3 },
        NextException { 12, 4 }, NextException { 14, 4 }),
    row("BB.B.BBBBBB.BBBB.B", NextException { 2, 4 }, NextException { 11, 4 }),
    row("bb.bbbbbbbb.bbbbbb"),
    row("b..b.br.bbb.rbrb.b", NextException { 2, 6 }, NextException { 6, 7 }, NextException { 11, 6 },
        NextException { 12, 7 }, NextException { 14, 7 }),
    row("BB.BBBB.BBB.BBBBBB", NextException { 2, 7 }, NextException { 11, 7 }),
    row("bbbbbbbbbb.bbbbbbb"),
    row("b..b.rb.bbb.rb.r.b", NextException { 2, 9 }, NextException { 5, 4 }, NextException { 11, 9 },
        NextException { 12, 4 }, NextException { 14, 10 }, NextException { 15, 12 }),
    row("bb.b.bbbbbb.bbbb.b", NextException { 2, 10 }, NextException { 11, 10 }),
    row("bb.bbbbbbbb.bbbbb.", NextException { 2, 11 }, NextException { 11, 11 }),
    row("BB.BBBBBBBB.BBBB.B", NextException { 2, 12 }, NextException { 11, 12 }),
} };

// Column 20 leads by default to state 12, as column 12 does. Rows whose exception for column 20
// names their own state absorb it instead.
constexpr std::array<uint8_t, 36> kLineNext { 0, 1, 2, 3, 4, 5, 5, 5, 6, 7, 9, 10, 12, 13, 14, 15, 16, 17, 18,
    19, 12, 4, 20, 21, 22, 20, 21, 23, 24, 25, 24, 24, 26, 27, 29, 30 };
constexpr NextException ne(uint8_t column, uint8_t state)
{
    return NextException { column, state };
}
// State 8 decides late: after column 9, column 1 is remembered, and the next column allows a break
// before that position unless it is 11, or is 20, which waits on. It is entered from other states
// only through an r. Column 29 leads to state 25, where column 30 alone gets no break, so that
// pair stays together and the mandatory break follows it.
constexpr std::array<StateRow, 37> kLineRows { {
    row("...................................."),
    row("m...................................", ne(20, 1), ne(32, 35)),
    row("mb.......bbbbbb..bb...bbbbbb......bb", ne(20, 2), ne(32, 28)),
    row("m...................................", ne(20, 3), ne(32, 36)),
    row("m...................................", ne(20, 4)),
    row("mb.......bbbbbb..bb...bbbbbb......bb", ne(20, 5)),
    row("mb.......bbb.bb..bb...bbbbbb.......b", ne(20, 6)),
    row("mr.......bb...b..bb........b.......b", ne(1, 8), ne(20, 7)),
    row("QPPPPPPPPPP.PPPPPPPP.PPPPPPPPPPPPPPP", ne(20, 8), ne(32, 35)),
    row("mr.......bb..bb..bb...bbbbbb.......b", ne(1, 8), ne(20, 9)),
    row("m............b...bb...bbbbbb.......b", ne(2, 11), ne(7, 32), ne(8, 33), ne(20, 10), ne(33, 34)),
    row("mb.........bbbb..bb...bbbbbb......bb", ne(20, 11), ne(32, 28)),
    row("m........bb..b...bb...bbbbbb.......b"),
    row("mb.......b.bbb...bb...bbbbbb......bb", ne(20, 13)),
    row("mb.......bbbbb...bb...bbbbbb......bb", ne(20, 14)),
    row("mb..b....bb.bbb..bb...bbbbbb......bb", ne(20, 15)),
    row("mb..b....bbbbbb..bb...bbbbbb......bb", ne(20, 16)),
    row("m..........................b........", ne(20, 17)),
    row("mb.......bbbbbb..b....bbbbbb......bb", ne(20, 18), ne(32, 31)),
    row("mbbbbbbbbbbbbbbbbbb.bbbbbbbb.....bbb", ne(32, 19)),
    row("mb.......b.bbb...bb...bbb..b......bb", ne(20, 20)),
    row("mb.......b.bbb...bb...bbbb.b......bb", ne(20, 21)),
    row("mb.......b.bbb...bb.......bb......bb", ne(20, 22)),
    row("mb...b...bbbbbbbbbb...bbbbbb......bb", ne(20, 23)),
    row("mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm"),
    row("mmmmmmmmmmmmmmmmmmmmmmmmmmmmmm.mmmmm"),
    row("mb.bbb...bbbbbbbbbb.b.bbbbbb......bb"),
    row("mb.......bb..bb..bb...bbbbbb.......b", ne(20, 27), ne(32, 28)),
    row("mb.bb....bbbbbbbbbb.b.bbbbbb......bb", ne(32, 28)),
    row("m........bb..b...bb...bbbbbb.......b", ne(15, 17), ne(16, 17), ne(20, 29)),
    row("mb.......bbbbbb..bb...bbbbbb......b.", ne(20, 30)),
    row("mb.bbb...bbbbbbbbb..b.bbbbbb......bb", ne(32, 31)),
    row("mb..........bbb..bb...bbbbbb......bb", ne(2, 11), ne(7, 32), ne(8, 33), ne(20, 32), ne(33, 34)),
    row("mb...........bb..bb...bbbbbb.......b", ne(2, 11), ne(7, 32), ne(8, 33), ne(20, 33), ne(33, 34)),
    row("mb...........bb..bb...bbbbbb.......b", ne(20, 34), ne(32, 28)),
    row("m...................................", ne(32, 35)),
    row("m..bbb...bbbbbbbbbb.b.bbbbbb......bb", ne(32, 36)),
} };

constexpr auto kWordTableBytes = buildTable(kWordNext, kWordRows);
constexpr auto kLineTableBytes = buildTable(kLineNext, kLineRows);

// State 1, column 32 is entry 68: no action, next state 35, stored as 35 * 36 = 1260 above the low
// 8 action bits. A walk adds the next column to 1260 to reach its entry. The assertion ties the
// header's constant to the table, since callers index with it.
constexpr auto kLineSteps = [] {
    constexpr size_t columns = kLineNext.size();
    static_assert(columns == size_t(kLineBreakColumns));
    std::array<uint32_t, columns * kLineRows.size()> t {};
    for (size_t e = 0; e < t.size(); ++e)
        t[e] = kLineTableBytes[1 + 2 * e] | uint32_t(kLineTableBytes[2 + 2 * e]) * uint32_t(columns) << 8;
    return t;
}();

constexpr int32_t kWordOther = 7;

// Classes 0 to 16 fill columns 1 to 17. Anything else becomes class 7 here; left alone it would be
// clamped to the last column, which is class 16.
int32_t mapWordClass(int32_t klass)
{
    return klass >= 0 && klass < 17 ? klass : kWordOther;
}

} // namespace

// Const objects are local to their file by default; the extern declarations in the header are what
// make these three visible outside.
const uint8_t* const kWordBreakTable = kWordTableBytes.data();
const uint8_t* const kLineBreakTable = kLineTableBytes.data();
const uint32_t* const kLineBreakSteps = kLineSteps.data();

// Wraps the function pointers for breakMachineWalk, which itself handles a null table and a
// reversed range. Each callback receives the struct it came from, so a caller can place its own
// data behind it.
void breakMachineRun(
    int32_t start, int32_t end, BreakCallbacks* callbacks, const uint8_t* table, BreakClassMap mapClass)
{
    if (!callbacks)
        return;
    breakMachineWalk(
        start, end, table, [&](int32_t i) { return callbacks->classify(callbacks, i); },
        [&](int32_t klass) { return mapClass ? mapClass(klass) : klass; },
        [&](int32_t position, int32_t kind) { callbacks->report(callbacks, position, kind); });
}

// The first position and the end are both reported, as state 0 breaks before every column and
// every state breaks at column 0. An empty range therefore reports its one position once.
void breakRunWordTable(int32_t start, int32_t end, BreakCallbacks* callbacks)
{
    breakMachineRun(start, end, callbacks, kWordBreakTable, mapWordClass);
}

// State 0 has no actions, so the start is not reported and an empty range reports nothing. Every
// other state makes the end of the range a mandatory break.
void breakRunLineTable(int32_t start, int32_t end, BreakCallbacks* callbacks)
{
    breakMachineRun(start, end, callbacks, kLineBreakTable, breakMapLineClass);
}

} // namespace fontengine
