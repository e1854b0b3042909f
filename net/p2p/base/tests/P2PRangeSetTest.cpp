// net/p2p/base/tests/P2PRangeSetTest.cpp: merging, splitting, the set
// operations up to the top value, value counts and iteration, and counted
// ranges with their counts of other ranges.
#include "net/p2p/base/P2PRangeSet.h"
#include "net/p2p/base/P2PAdoptingList.h"
#include "net/p2p/base/P2PCountedRangeSet.h"
#include "net/p2p/base/tests/P2PFixture.h"

#include <utility>
#include <vector>

namespace p2p {
namespace {

constexpr uint64_t kTop = UINT64_MAX;
using Ranges = std::vector<std::pair<uint64_t, uint64_t>>;

class P2PRangeSetTest : public P2PFixture { };

const P2PRange* rangeOf(const P2PList& list, int32_t h)
{
    return static_cast<const P2PRange*>(static_cast<P2PObject*>(list.itemAt(h)));
}

Ranges rangesOf(const P2PRangeSet& set)
{
    Ranges ranges;
    for (int32_t h = set.ranges().nextHandle(0); h > 0; h = set.ranges().nextHandle(h))
        ranges.emplace_back(rangeOf(set.ranges(), h)->low(), rangeOf(set.ranges(), h)->high());
    return ranges;
}

P2PRangeSet* setOf(const Ranges& ranges)
{
    P2PRangeSet* set = new P2PRangeSet;
    for (const auto& [low, high] : ranges)
        set->addRange(low, high);
    return set;
}

// A set made of start, one range added or removed, and what must be left.
struct EditCase {
    const char* name;
    Ranges start;
    std::pair<uint64_t, uint64_t> edited;
    Ranges expected;
};

template <size_t N>
void expectEdits(const EditCase (&cases)[N], void (P2PRangeSet::*edit)(uint64_t, uint64_t))
{
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        P2PRangeSet* set = setOf(c.start);
        (set->*edit)(c.edited.first, c.edited.second);
        EXPECT_EQ(rangesOf(*set), c.expected);
        p2pRelease(set);
    }
}

TEST_F(P2PRangeSetTest, AddingMergesTouchingRanges)
{
    const EditCase cases[] = {
        { "5, 7 then 6", { { 5, 5 }, { 7, 7 } }, { 6, 6 }, { { 5, 7 } } },
        { "between others", { { 1, 2 }, { 4, 5 }, { 30, 40 } }, { 10, 20 },
            { { 1, 2 }, { 4, 5 }, { 10, 20 }, { 30, 40 } } },
        { "bridging three", { { 1, 2 }, { 4, 5 }, { 10, 20 }, { 30, 40 } }, { 3, 9 },
            { { 1, 20 }, { 30, 40 } } },
        { "in front", { { 10, 20 } }, { 1, 3 }, { { 1, 3 }, { 10, 20 } } },
        { "adjacent below", { { 10, 20 } }, { 1, 9 }, { { 1, 20 } } },
        { "inside", { { 10, 20 } }, { 12, 13 }, { { 10, 20 } } },
        { "up to the top", { { 0, 0 }, { kTop, kTop } }, { 2, kTop - 1 }, { { 0, 0 }, { 2, kTop } } },
        { "everything", { { 5, 9 } }, { 0, kTop }, { { 0, kTop } } },
        { "empty range ignored", { { 5, 9 } }, { 9, 5 }, { { 5, 9 } } },
    };
    expectEdits(cases, &P2PRangeSet::addRange);
}

TEST_F(P2PRangeSetTest, RemovingSplitsTrimsAndDrops)
{
    const EditCase cases[] = {
        { "split", { { 10, 20 } }, { 15, 15 }, { { 10, 14 }, { 16, 20 } } },
        { "everything", { { 10, 20 } }, { 0, 100 }, {} },
        { "across two", { { 1, 5 }, { 8, 12 } }, { 4, 9 }, { { 1, 3 }, { 10, 12 } } },
        { "low end", { { 10, 20 } }, { 10, 12 }, { { 13, 20 } } },
        { "top value", { { 0, kTop } }, { kTop, kTop }, { { 0, kTop - 1 } } },
        { "zero", { { 0, kTop } }, { 0, 0 }, { { 1, kTop } } },
        { "missing", { { 10, 20 } }, { 21, 30 }, { { 10, 20 } } },
        { "empty range ignored", { { 5, 9 } }, { 9, 5 }, { { 5, 9 } } },
    };
    expectEdits(cases, &P2PRangeSet::removeRange);
}

TEST_F(P2PRangeSetTest, ComplementIntersectionAndSubtraction)
{
    P2PRangeSet set;
    P2PRangeSet low;
    low.addRange(0, 9);
    set.addComplement(&low);
    EXPECT_EQ(rangesOf(set), Ranges({ { 10, kTop } }));
    EXPECT_EQ(set.valueCount(), kTop - 9);

    P2PRangeSet wide;
    wide.addRange(0, 100);
    P2PRangeSet pieces;
    pieces.addRange(50, 60);
    pieces.addRange(90, 200);
    wide.intersect(&pieces);
    EXPECT_EQ(rangesOf(wide), Ranges({ { 50, 60 }, { 90, 100 } }));
    wide.intersect(&wide);
    EXPECT_EQ(rangesOf(wide), Ranges({ { 50, 60 }, { 90, 100 } }));
    wide.addAll(&pieces);
    EXPECT_EQ(rangesOf(wide), Ranges({ { 50, 60 }, { 90, 200 } }));
    wide.subtract(&low);
    EXPECT_EQ(wide.rangeCount(), 2u);
    wide.subtract(&wide);
    EXPECT_TRUE(wide.isEmpty());
    EXPECT_EQ(wide.lowestValue(), 0u);
    EXPECT_EQ(wide.firstRange(), nullptr);

    set.addComplement(&set);
    EXPECT_EQ(rangesOf(set), Ranges({ { 0, kTop } }));
    EXPECT_EQ(set.valueCount(), kTop);
}

TEST_F(P2PRangeSetTest, QueriesCountsAndIteration)
{
    P2PRangeSet set;
    set.addRange(1, 3);
    set.add(10);
    EXPECT_EQ(set.valueCount(), 4u);
    EXPECT_EQ(set.lowestValue(), 1u);
    EXPECT_EQ(set.highestValue(), 10u);
    for (uint64_t v : { 1, 2, 3, 10 })
        EXPECT_TRUE(set.contains(v)) << v;
    for (uint64_t v : { 0, 4, 9, 11 })
        EXPECT_FALSE(set.contains(v)) << v;

    std::vector<uint64_t> values;
    EXPECT_EQ(set.forEachValue(
                  [](uint64_t v, void* out) {
                      static_cast<std::vector<uint64_t>*>(out)->push_back(v);
                      return v == 10 ? 2 : 1;
                  },
                  &values),
        0);
    EXPECT_EQ(values, std::vector<uint64_t>({ 1, 2, 3, 10 }));

    // A range ending at the top value ends there rather than wrapping.
    P2PRangeSet top;
    top.addRange(kTop - 1, kTop);
    values.clear();
    EXPECT_EQ(top.forEachValue(
                  [](uint64_t v, void* out) {
                      static_cast<std::vector<uint64_t>*>(out)->push_back(v);
                      return 1;
                  },
                  &values),
        1);
    EXPECT_EQ(values, std::vector<uint64_t>({ kTop - 1, kTop }));

    int calls = 0;
    EXPECT_EQ(set.forEachRange(
                  [](uint64_t, uint64_t, void* n) { return ++*static_cast<int*>(n) == 1 ? 1 : 0; }, &calls),
        0);
    EXPECT_EQ(calls, 2);
}

struct Counted {
    uint64_t low;
    uint64_t high;
    int32_t count;
    bool operator==(const Counted&) const = default;
};

std::vector<Counted> countedOf(const P2PList& list)
{
    std::vector<Counted> out;
    for (int32_t h = list.nextHandle(0); h > 0; h = list.nextHandle(h)) {
        const auto* range = static_cast<const P2PCountedRange*>(static_cast<P2PObject*>(list.itemAt(h)));
        out.push_back({ range->low(), range->high(), P2PCountedRangeSet::countOf(range) });
    }
    return out;
}

void PrintTo(const Counted& c, std::ostream* os)
{
    *os << "[" << c.low << ", " << c.high << "] x" << c.count;
}

TEST_F(P2PRangeSetTest, CountedRangesSplitIntoRunsOfOneCount)
{
    struct Case {
        const char* name;
        Ranges added;
        std::vector<Counted> expected;
    };
    const Case cases[] = {
        { "overlapping", { { 1, 10 }, { 5, 15 } }, { { 1, 4, 1 }, { 5, 10, 2 }, { 11, 15, 1 } } },
        { "inside", { { 1, 10 }, { 3, 4 } }, { { 1, 2, 1 }, { 3, 4, 2 }, { 5, 10, 1 } } },
        { "apart and adjacent", { { 5, 6 }, { 1, 2 }, { 3, 4 } }, { { 1, 2, 1 }, { 3, 4, 1 }, { 5, 6, 1 } } },
        { "over a gap", { { 1, 2 }, { 5, 6 }, { 0, 8 } },
            { { 0, 0, 1 }, { 1, 2, 2 }, { 3, 4, 1 }, { 5, 6, 2 }, { 7, 8, 1 } } },
        // Past the top value nothing is left to count again.
        { "up to the top", { { kTop - 1, kTop }, { 0, kTop } },
            { { 0, kTop - 2, 1 }, { kTop - 1, kTop, 2 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        P2PCountedRangeSet set;
        for (const auto& [low, high] : c.added)
            set.addRange(low, high);
        EXPECT_EQ(countedOf(set.ranges()), c.expected);
    }
}

TEST_F(P2PRangeSetTest, CountsOfCoverTheAskedRangesExactly)
{
    P2PCountedRangeSet counted;
    counted.addRange(1, 10);
    counted.addRange(5, 15);
    counted.addRange(kTop - 2, kTop);
    P2PRangeSet asked;
    asked.addRange(0, 6);
    asked.addRange(12, 20);
    asked.addRange(kTop - 5, kTop);
    P2PAdoptingList out;
    counted.countsOf(&asked, &out);
    EXPECT_EQ(countedOf(out),
        std::vector<Counted>({ { 0, 0, 0 }, { 1, 4, 1 }, { 5, 6, 2 }, { 12, 15, 1 }, { 16, 20, 0 },
            { kTop - 5, kTop - 3, 0 }, { kTop - 2, kTop, 1 } }));

    // A retaining list keeps its own references; the pieces die with it.
    P2PList retained(p2pRetainItem, p2pReleaseItem);
    counted.countsOf(&asked, &retained);
    EXPECT_EQ(retained.count(), out.count());

    P2PCountedRangeSet fromSet;
    fromSet.addAll(&asked);
    fromSet.addAll(&asked);
    fromSet.addAll(nullptr);
    EXPECT_EQ(countedOf(fromSet.ranges()),
        std::vector<Counted>({ { 0, 6, 2 }, { 12, 20, 2 }, { kTop - 5, kTop, 2 } }));
}

} // namespace
} // namespace p2p
