// runtime/gc/tests/GCParallelMarkTest.cpp: the final pause marked by several
// threads finds exactly what one finds, on a large mixed graph.
#include "runtime/gc/GCParallelMark.h"
#include "runtime/gc/GCWeakRef.h"
#include "runtime/gc/os/ThreadPrimitives.h"
#include "runtime/gc/tests/GCFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace VHgc {
namespace {

// Holds a marker thread in a trace while its stack has segments below the
// one it works in, as a marker whose core another process took, until the
// other markers have taken them all. Gives up after two seconds: then the
// work it held would have waited for it.
struct HoldBack {
    std::atomic<bool> armed { false };
    std::atomic<int> holds { 0 };
    std::atomic<int> takenWhileHeld { 0 };

    void traced()
    {
        if (!armed.load(std::memory_order_relaxed))
            return;
        auto* helper = t_helperMarker;
        if (!helper || helper->stack.itemsBelow() == 0 || !armed.exchange(false))
            return;
        ++holds;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (helper->stack.itemsBelow() > 0 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (helper->stack.itemsBelow() == 0)
            ++takenWhileHeld;
    }
};
HoldBack g_holdBack;

// Holds one marker thread that found its drain ended, before it leaves, as
// one whose core another process took just then, until the pause's thread
// traces a node in a later collection (the thread then comes back during a
// drain not its own) or the test lets it go after its pauses. Gives up
// after five seconds: then a pause waited for it.
struct HoldLeaving {
    std::atomic<bool> armed { false };
    std::atomic<bool> releaseWhenTraced { false };
    std::atomic<bool> released { false };
    std::atomic<int> holding { 0 };
    std::atomic<int> holds { 0 };
    std::atomic<int> outlasted { 0 };

    static void hook();
    void leaving()
    {
        if (!armed.load(std::memory_order_relaxed) || !armed.exchange(false))
            return;
        ++holding;
        ++holds;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!released.load() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (released.load())
            ++outlasted;
        --holding;
    }
    void traced()
    {
        if (!releaseWhenTraced.load(std::memory_order_relaxed) || t_helperMarker || holding.load() == 0)
            return;
        // Back on its way while this drain still has work.
        released = true;
        while (holding.load() > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    void arm()
    {
        releaseWhenTraced = false;
        released = false;
        GCMarkerPool::s_leavingHookForTesting = hook;
        armed = true;
    }
    void letGo()
    {
        armed = false;
        releaseWhenTraced = false;
        released = true;
        while (holding.load() > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        GCMarkerPool::s_leavingHookForTesting = nullptr;
    }
};
HoldLeaving g_holdLeaving;
void HoldLeaving::hook()
{
    g_holdLeaving.leaving();
}

// A node of the graph: its edges follow it in the same item. Allocated
// traced, its edges are reported a few per call (a large one continues
// between other marking work); allocated without, they are scanned
// conservatively (a large one in pieces); without pointers, it holds none.
class GraphNode : public GCFinalizedObject {
public:
    static constexpr size_t kEdgesPerStep = 8;

    static GraphNode* make(GC* gc, uint32_t flags, std::vector<int>* died, int index, size_t edges)
    {
        return new (gc, flags, edges * sizeof(void*)) GraphNode(died, index, edges);
    }
    ~GraphNode() override { m_died->push_back(m_index); }

    bool gcTrace(GC* gc, size_t cursor) override
    {
        if (cursor == 0) {
            g_holdBack.traced();
            g_holdLeaving.traced();
        }
        const size_t begin = cursor * kEdgesPerStep;
        const size_t end = std::min(m_count, begin + kEdgesPerStep);
        for (size_t i = begin; i < end; ++i)
            gc->traceObjectPointer(edges[i]);
        return end < m_count;
    }

private:
    GraphNode(std::vector<int>* died, int index, size_t count)
        : m_died(died)
        , m_index(index)
        , m_count(count)
    {
        std::memset(edges, 0, count * sizeof(void*));
    }

    std::vector<int>* m_died;
    int m_index;
    size_t m_count;

public:
    void* edges[1]; // m_count of them; last member
};

enum class Kind { Traced, Conservative, PointerFree };

struct NodeShape {
    Kind kind;
    size_t edges;
};

// The share of large nodes in a graph, in percent of its nodes: traced
// ones (their edges reported in steps between other marking work) and
// conservative ones (scanned in pieces).
struct LargeNodes {
    unsigned traced = 1;
    size_t tracedEdges = 300;
    unsigned conservative = 1;
    // Every 97th edge of a large node, from its first step to its last, is
    // the only way to a node of its own: a step or piece that is lost
    // between markers loses that node.
    bool ownLeaves = false;
};

// The graph, the same for every row: shapes, edges by index, roots. Its
// first 60 % link among themselves and hold the first roots, the next 10 %
// too and hold the last root; the rest link anywhere and nothing links to
// them.
struct Graph {
    std::vector<NodeShape> shapes;
    std::vector<std::vector<int>> edges;
    std::vector<int> roots;
    std::vector<int> weaklyHeld;

    explicit Graph(int count, LargeNodes large = LargeNodes())
    {
        std::mt19937 random(20270103);
        for (int i = 0; i < count; ++i) {
            const unsigned pick = random() % 100;
            NodeShape shape { Kind::Traced, random() % 5 };
            if (pick < 30)
                shape.kind = Kind::Conservative;
            else if (pick < 40)
                shape = { Kind::PointerFree, 0 };
            else if (pick < 40 + large.traced)
                shape.edges = large.tracedEdges; // traced in steps, a large object
            else if (pick < 40 + large.traced + large.conservative)
                shape = { Kind::Conservative, 800 }; // scanned in pieces
            shapes.push_back(shape);
            const int firstEnd = count * 6 / 10;
            const int secondEnd = count * 7 / 10;
            const int begin = i < firstEnd ? 0 : i < secondEnd ? firstEnd : 0;
            const int end = i < firstEnd ? firstEnd : i < secondEnd ? secondEnd : count;
            std::vector<int> out;
            for (size_t e = 0; e < shape.edges; ++e)
                out.push_back(random() % 4 == 0 ? -1 : begin + int(random() % unsigned(end - begin)));
            edges.push_back(out);
            if (i % 11 == 0)
                weaklyHeld.push_back(i);
        }
        for (int i = 0; large.ownLeaves && i < count; ++i) {
            if (shapes[i].edges < 300)
                continue;
            for (size_t e = 96; e < shapes[i].edges; e += 97) {
                edges[i][e] = int(shapes.size());
                const Kind kinds[] = { Kind::PointerFree, Kind::Traced, Kind::Conservative };
                shapes.push_back({ kinds[e % 3], 0 });
                edges.emplace_back();
            }
        }
        for (int r = 0; r < 5; ++r)
            roots.push_back(int(random() % unsigned(count * 6 / 10)));
        roots.push_back(count * 6 / 10 + int(random() % unsigned(count / 10)));
    }

    // The nodes reachable from the roots, from the last one only when
    // the others are cut.
    std::vector<bool> reachable(bool firstRootsCut) const
    {
        std::vector<bool> seen(shapes.size());
        std::vector<int> work;
        for (size_t r = firstRootsCut ? roots.size() - 1 : 0; r < roots.size(); ++r)
            work.push_back(roots[r]);
        while (!work.empty()) {
            const int at = work.back();
            work.pop_back();
            if (seen[at])
                continue;
            seen[at] = true;
            for (int to : edges[at])
                if (to >= 0)
                    work.push_back(to);
        }
        return seen;
    }
};

// What one collector made of the graph in two collections: the second after
// all roots but the last are cut.
struct Outcome {
    std::vector<int> firstDeaths;
    std::vector<int> secondDeaths;
    std::vector<bool> weakAfterFirst;
    std::vector<bool> weakAfterSecond;
    uint64_t objectsMarked = 0;
    uint64_t bytesMarked = 0;
};

class GCParallelMarkTest : public GCFixture {
protected:
    Outcome run(
        const Graph& graph, GCMode mode, int markers, int segmentLimit, bool holdBack, bool holdLeaving)
    {
        // Before the collector: its destruction runs the nodes left.
        std::vector<int> died;
        GCInitialSettings settings;
        settings.mode = mode;
        auto gc = std::make_unique<GC>(heap(), settings);
        GC* g = gc.get();
        g->setMarkerThreads(markers);
        g->markStack().setSegmentLimitForTesting(segmentLimit);

        // Held while the graph is made (its allocations may collect).
        std::vector<GraphNode*> nodes(graph.shapes.size(), nullptr);
        auto making = std::make_unique<GCRoot>(g, nodes.data(), nodes.size() * sizeof(void*));
        for (size_t i = 0; i < graph.shapes.size(); ++i) {
            const NodeShape& shape = graph.shapes[i];
            uint32_t flags = AllocFinalized;
            if (shape.kind == Kind::Traced)
                flags |= AllocTraced | AllocHasPointers;
            else if (shape.kind == Kind::Conservative)
                flags |= AllocHasPointers;
            nodes[i] = GraphNode::make(g, flags, &died, int(i), shape.edges);
        }
        // Through the barrier, as the program stores: the allocations above
        // may have started a cycle whose slices scanned some nodes already.
        for (size_t i = 0; i < nodes.size(); ++i)
            for (size_t e = 0; e < graph.edges[i].size(); ++e)
                if (graph.edges[i][e] >= 0)
                    g->writeBarrier(
                        nodes[i], &nodes[i]->edges[e], static_cast<void*>(nodes[graph.edges[i][e]]));

        RootSlots<6> roots(g);
        for (size_t r = 0; r < graph.roots.size(); ++r)
            roots.slots[r] = nodes[graph.roots[r]];
        std::vector<void*> refs;
        for (int index : graph.weaklyHeld)
            refs.push_back(GC::getWeakRef(nodes[index]));
        GCRoot refRoot(g, refs.data(), refs.size() * sizeof(void*));
        auto weakState = [&] {
            std::vector<bool> alive;
            for (void* ref : refs)
                alive.push_back(static_cast<GCWeakRef*>(ref)->peek() != nullptr);
            return alive;
        };

        // A cycle the allocations started would count the making's root:
        // it ends first, so that the collections below start their own.
        if (g->isMarking())
            g->collect(false, true);
        making.reset();
        died.clear();

        Outcome outcome;
        const uint32_t rescansBefore = g->overflowRescans();
        g_holdBack.armed = holdBack;
        // Held into the second collection: the later drains start while it
        // is still in an earlier one's code, and it comes back in one.
        if (holdLeaving)
            g_holdLeaving.arm();
        g->collect(false, true);
        outcome.firstDeaths = died;
        outcome.weakAfterFirst = weakState();
        g_holdLeaving.releaseWhenTraced = holdLeaving;
        died.clear();
        for (size_t r = 0; r + 1 < graph.roots.size(); ++r)
            roots.slots[r] = nullptr;
        g_holdBack.armed = holdBack;
        g->collect(false, true);
        g_holdBack.armed = false;
        if (holdLeaving)
            g_holdLeaving.letGo();
        outcome.secondDeaths = died;
        outcome.weakAfterSecond = weakState();
        outcome.objectsMarked = g->policy().objectsMarked();
        outcome.bytesMarked = g->policy().bytesMarked();

        EXPECT_TRUE(g->checkBlocks());
        EXPECT_FALSE(g->markStackOverflowed());
        if (segmentLimit > 0) {
            EXPECT_GT(g->overflowRescans(), rescansBefore) << "the pushes did fail";
        }
        if (markers > 1) {
            EXPECT_GT(g->parallelDrains(), 0u) << "the pauses were shared";
        } else {
            EXPECT_EQ(g->parallelDrains(), 0u);
        }
        return outcome;
    }

    struct Row {
        GCMode mode;
        int markers;
        int segmentLimit; // 0: none; 1: every push past one segment fails
        bool holdBack = false; // a marker thread held while it holds work
        bool holdLeaving = false; // a marker thread held once out of work
    };

    // Each row's collections against the graph's reachability: the dead,
    // the weak references, and (but for incremental rows) the destructors'
    // order and the marked counts of the first row, which has one marker.
    void expectEveryRowAsTheModelSays(const Graph& graph, const std::vector<Row>& rows)
    {
        // What the model says dies, and the weak references that read null.
        const std::vector<bool> liveFirst = graph.reachable(false);
        const std::vector<bool> liveSecond = graph.reachable(true);
        std::vector<int> deadFirst;
        std::vector<int> deadSecond;
        for (size_t i = 0; i < liveFirst.size(); ++i) {
            if (!liveFirst[i])
                deadFirst.push_back(int(i));
            else if (!liveSecond[i])
                deadSecond.push_back(int(i));
        }
        ASSERT_FALSE(deadFirst.empty());
        ASSERT_FALSE(deadSecond.empty());
        ASSERT_EQ(rows.front().markers, 1);
        ASSERT_NE(rows.front().mode, GCMode::Incremental);

        Outcome serial; // the first row's: one marker
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message()
                << "mode " << int(row.mode) << ", " << row.markers << " markers, limit " << row.segmentLimit
                << (row.holdBack ? ", one held" : "") << (row.holdLeaving ? ", one held leaving" : ""));
            const Outcome outcome
                = run(graph, row.mode, row.markers, row.segmentLimit, row.holdBack, row.holdLeaving);
            std::vector<int> first = outcome.firstDeaths;
            std::vector<int> second = outcome.secondDeaths;
            std::sort(first.begin(), first.end());
            std::sort(second.begin(), second.end());
            EXPECT_EQ(first, deadFirst);
            EXPECT_EQ(second, deadSecond);
            for (size_t r = 0; r < graph.weaklyHeld.size(); ++r) {
                EXPECT_EQ(outcome.weakAfterFirst[r], bool(liveFirst[graph.weaklyHeld[r]])) << "node " << r;
                EXPECT_EQ(outcome.weakAfterSecond[r], bool(liveSecond[graph.weaklyHeld[r]])) << "node " << r;
            }
            // The destructors run in the same order, whoever marked. (An
            // incremental cycle's sweep goes on in timed steps, which sets its
            // order by the clock: its rows compare the sets only.)
            if (row.mode == GCMode::Incremental)
                continue;
            if (&row == &rows[0]) {
                serial = outcome;
                continue;
            }
            EXPECT_EQ(outcome.firstDeaths, serial.firstDeaths);
            EXPECT_EQ(outcome.secondDeaths, serial.secondDeaths);
            // Each object counted once, by the marker that took it (a rescan
            // counts again).
            if (row.segmentLimit == 0) {
                EXPECT_EQ(outcome.objectsMarked, serial.objectsMarked);
                EXPECT_EQ(outcome.bytesMarked, serial.bytesMarked);
            }
        }
    }
};

TEST_F(GCParallelMarkTest, EveryMarkerCountFindsTheSameSurvivorsAndDestructors)
{
    makeHeap();
    EnterFrame frame;
    const Graph graph(20000);
    expectEveryRowAsTheModelSays(graph,
        {
            { GCMode::NonIncremental, 1, 0 },
            { GCMode::NonIncremental, 2, 0 },
            { GCMode::NonIncremental, 4, 0 },
            { GCMode::NonIncremental, 8, 0 },
            { GCMode::NonIncremental, 1, 1 },
            { GCMode::NonIncremental, 4, 1 },
            { GCMode::Incremental, 3, 0 },
            { GCMode::Incremental, 3, 1 },
        });
}

// A marker thread stops while its stack holds segments of work, as one
// whose core another process took: the others take those segments and
// mark what they lead to while it is held, and the pauses find what one
// marker finds.
TEST_F(GCParallelMarkTest, AHeldMarkersSegmentsAreTakenByTheOthers)
{
    makeHeap();
    EnterFrame frame;
    const Graph graph(20000);
    g_holdBack.holds = 0;
    g_holdBack.takenWhileHeld = 0;
    expectEveryRowAsTheModelSays(graph,
        {
            { GCMode::NonIncremental, 1, 0 },
            { GCMode::NonIncremental, 2, 0, true },
            { GCMode::NonIncremental, 3, 0, true },
            { GCMode::NonIncremental, 4, 0, true },
            { GCMode::NonIncremental, 8, 0, true },
            { GCMode::Incremental, 3, 0, true },
        });
    // Whether a helper's stack grows past a segment while it runs is the
    // scheduler's choice: on busy processors, more pauses until one does.
    // (With a single processor allowed, a helper seldom runs while the
    // pause's thread has work, and none may be held.)
    const bool helpersRunAlongside = processorsAvailable() > 1;
    for (int more = 0; helpersRunAlongside && g_holdBack.holds.load() == 0 && more < 30; ++more)
        expectEveryRowAsTheModelSays(
            graph, { { GCMode::NonIncremental, 1, 0 }, { GCMode::NonIncremental, 3, 0, true } });
    if (helpersRunAlongside) {
        EXPECT_GT(g_holdBack.holds.load(), 0) << "no marker was held";
    }
    EXPECT_EQ(g_holdBack.takenWhileHeld.load(), g_holdBack.holds.load())
        << "a held marker's segments waited for it";
}

// A marker thread stops once its drain's work has run out, before it
// leaves, as one whose core another process took just then: the pauses end
// without it, its counts and overflow taken in for it, and the later drains
// run while it is still on its way out of an earlier one; they find what
// one marker finds.
TEST_F(GCParallelMarkTest, APauseEndsWithoutAMarkerHeldOnItsWayOut)
{
    makeHeap();
    EnterFrame frame;
    const Graph graph(20000);
    g_holdLeaving.holds = 0;
    g_holdLeaving.outlasted = 0;
    expectEveryRowAsTheModelSays(graph,
        {
            { GCMode::NonIncremental, 1, 0 },
            { GCMode::NonIncremental, 2, 0, false, true },
            { GCMode::NonIncremental, 3, 0, false, true },
            { GCMode::NonIncremental, 4, 1, false, true },
            { GCMode::NonIncremental, 8, 0, false, true },
            { GCMode::Incremental, 3, 0, false, true },
        });
    // A helper joins a drain only if it wakes before the work runs out.
    const bool helpersRunAlongside = processorsAvailable() > 1;
    for (int more = 0; helpersRunAlongside && g_holdLeaving.holds.load() == 0 && more < 30; ++more)
        expectEveryRowAsTheModelSays(
            graph, { { GCMode::NonIncremental, 1, 0 }, { GCMode::NonIncremental, 3, 0, false, true } });
    if (helpersRunAlongside) {
        EXPECT_GT(g_holdLeaving.holds.load(), 0) << "no marker was held";
    }
    EXPECT_EQ(g_holdLeaving.outlasted.load(), g_holdLeaving.holds.load())
        << "a pause waited for a marker that had no work left";
}

// Most of the work in large objects: their steps and pieces go between the
// markers in packets (and, with a one-segment stack, fail to be pushed back
// where they land), and still every object is marked once.
TEST_F(GCParallelMarkTest, LargeObjectsSharedInStepsFindTheSameSurvivors)
{
    makeHeap();
    EnterFrame frame;
    const Graph graph(3000, LargeNodes { 25, 1200, 10, true });
    expectEveryRowAsTheModelSays(graph,
        {
            { GCMode::NonIncremental, 1, 0 },
            { GCMode::NonIncremental, 2, 0 },
            { GCMode::NonIncremental, 3, 0 },
            { GCMode::NonIncremental, 8, 0 },
            { GCMode::NonIncremental, 3, 1 },
            { GCMode::Incremental, 3, 0 },
            { GCMode::Incremental, 4, 1 },
        });
}

} // namespace
} // namespace VHgc
