// bench/gc/CollectorBench.cpp: the collector beside the system's
// conservative collector library (Debian's libgc), doing the same work.
//
//   BM_BinaryTrees/<max depth 14, 16, 18>/<decommit>
//       the binary-trees allocation workload: a stretch tree, a long-lived
//       tree, and many short-lived trees of growing depth, a round of ours
//       and a round of the reference in turn, each side warmed by one
//       untimed round first. The time is ours per round; the counters
//       ours_ms and reference_ms give each side's time per round, ratio
//       ours / reference, and ours_collections and reference_collections
//       each side's collections per round. decommit 0 runs ours on a heap
//       that keeps its free pages, which shows what the heap's decommit
//       after every sweep costs.
//   BM_LongestPause/{ours,reference}/<live MB>/<decommit>
//       incremental mode (the reference collector in its incremental mode
//       too): a long-lived tree of 16, 64 or 256 MB is built and kept, then
//       short-lived trees are made and dropped, every allocation timed. The
//       counter max_pause_ms is the longest stop the program saw once the
//       tree stood and two collection cycles had finished with it
//       (build_pause_ms while it was built, settle_pause_ms during those two
//       cycles), the time is the total; for ours, the longest phase of each
//       kind too.
//
// Our collector needs the process heap to itself: these benchmarks create
// and destroy it, so they are registered before the other gc benchmarks.
//
// Run from the release build: scripts/bench.sh gc --benchmark_filter=Trees
#include "bench/BenchSmoke.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/platform/MonotonicClock.h"

#include <benchmark/benchmark.h>
#include <gc/gc.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

struct Node {
    Node* left;
    Node* right;
};

// Allocation through our collector.
class OurNodes {
public:
    OurNodes(bool incremental, bool decommit)
    {
        if (!VHgc::GCHeap::instance()) {
            VHgc::GCHeapSettings settings;
            settings.hardLimit = ~size_t(0);
            settings.softLimit = 0;
            settings.returnMemory = decommit;
            VHgc::GCHeap::create(settings);
            m_ownsHeap = true;
        }
        VHgc::GCInitialSettings settings;
        settings.mode = incremental ? VHgc::GCMode::Incremental : VHgc::GCMode::NonIncremental;
        m_gc = std::make_unique<VHgc::GC>(VHgc::GCHeap::instance(), settings);
        m_root = std::make_unique<VHgc::GCRoot>(m_gc.get(), &m_longLived, sizeof(m_longLived));
    }
    ~OurNodes()
    {
        m_root.reset();
        m_gc.reset();
        if (m_ownsHeap)
            VHgc::GCHeap::destroy();
    }

    Node* alloc() { return static_cast<Node*>(m_gc->alloc(sizeof(Node), VHgc::AllocHasPointers)); }
    // The longest phase of each kind, for the pause report.
    void reportPhases(benchmark::State& state)
    {
        const VHgc::GCPolicy& policy = m_gc->policy();
        const double perMs = double(tvmplus::monotonicTicksPerSecond()) / 1000.0;
        state.counters["start_ms"] = double(policy.phaseMaxTicks(VHgc::GCPolicy::kStartKind)) / perMs;
        state.counters["slice_ms"] = double(policy.phaseMaxTicks(VHgc::GCPolicy::kSliceKind)) / perMs;
        state.counters["final_ms"] = double(policy.phaseMaxTicks(VHgc::GCPolicy::kFinalKind)) / perMs;
        state.counters["sweep_ms"] = double(policy.phaseMaxTicks(VHgc::GCPolicy::kSweepKind)) / perMs;
    }
    // Stored only once the tree is complete: the marker may already be
    // scanning the roots, and no stored-into object is rescanned.
    void keepLongLived(Node* tree) { m_longLived = tree; }
    uint64_t cyclesFinished() const { return m_gc->policy().phaseCount(VHgc::GCPolicy::kFinalKind); }

private:
    std::unique_ptr<VHgc::GC> m_gc;
    std::unique_ptr<VHgc::GCRoot> m_root;
    Node* m_longLived = nullptr;
    bool m_ownsHeap = false;
};

// Allocation through the reference collector.
Node* g_referenceLongLived; // scanned as part of the program's data

class ReferenceNodes {
public:
    ReferenceNodes(bool incremental, bool)
    {
        static bool initialised = [] {
            GC_INIT();
            return true;
        }();
        (void)initialised;
        if (incremental)
            GC_enable_incremental(); // cannot be undone: the pause benchmarks run last
    }
    ~ReferenceNodes()
    {
        g_referenceLongLived = nullptr;
        GC_gcollect();
    }

    Node* alloc() { return static_cast<Node*>(GC_MALLOC(sizeof(Node))); }
    void reportPhases(benchmark::State&) { }
    void keepLongLived(Node* tree) { g_referenceLongLived = tree; }
    uint64_t cyclesFinished() const { return GC_get_gc_no(); }
};

// Times every allocation and keeps the longest.
template <class Nodes> class TimedNodes {
public:
    explicit TimedNodes(Nodes& nodes)
        : m_nodes(nodes)
    {
    }
    Node* alloc()
    {
        const uint64_t start = tvmplus::monotonicTicks();
        Node* node = m_nodes.alloc();
        m_longest = std::max(m_longest, tvmplus::monotonicTicks() - start);
        return node;
    }
    void keepLongLived(Node* tree) { m_nodes.keepLongLived(tree); }
    uint64_t cyclesFinished() const { return m_nodes.cyclesFinished(); }
    uint64_t longestTicks() const { return m_longest; }
    void resetLongest() { m_longest = 0; }
    Nodes& nodes() { return m_nodes; }

private:
    Nodes& m_nodes;
    uint64_t m_longest = 0;
};

template <class Nodes> Node* makeTree(Nodes& nodes, int depth)
{
    Node* node = nodes.alloc();
    if (depth > 0) {
        node->left = makeTree(nodes, depth - 1);
        node->right = makeTree(nodes, depth - 1);
    }
    return node;
}

int checkTree(const Node* node)
{
    return node->left ? 1 + checkTree(node->left) + checkTree(node->right) : 1;
}

// One round of the workload; returns the nodes checked.
template <class Nodes> int64_t binaryTrees(Nodes& nodes, int maxDepth, int longLivedDepth)
{
    constexpr int kMinDepth = 4;
    int64_t checked = checkTree(makeTree(nodes, maxDepth + 1));
    Node* longLived = makeTree(nodes, longLivedDepth);
    nodes.keepLongLived(longLived);
    for (int depth = kMinDepth; depth <= maxDepth; depth += 2) {
        const int iterations = 1 << (maxDepth - depth + kMinDepth);
        for (int i = 0; i < iterations; ++i)
            checked += checkTree(makeTree(nodes, depth));
    }
    checked += checkTree(longLived);
    nodes.keepLongLived(nullptr);
    return checked;
}

// Both collectors run their rounds in turn in one benchmark, each round
// timed on its own, so that a change of machine load during the run falls
// on both alike. And both are timed from the same state: the reference
// collector keeps the heap it has grown (the smaller depths run before grow
// it, and nothing resets it), so each side first runs one untimed round at
// this depth, ours in the heap it is then timed in.
void BM_BinaryTrees(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const int maxDepth = int(state.range(0));
    OurNodes ours(false, state.range(1) != 0);
    ReferenceNodes reference(false, true);
    // Both walk the same trees: a count that differs means a collector freed
    // a node still in use.
    const int64_t expected = binaryTrees(reference, maxDepth, maxDepth);
    if (binaryTrees(ours, maxDepth, maxDepth) != expected) {
        state.SkipWithError("ours and the reference checked different node counts");
        return;
    }
    Clock::duration oursTime {};
    Clock::duration referenceTime {};
    int64_t rounds = 0;
    bool countsAgree = true;
    // Collections in the timed rounds: the reference's number per round
    // follows the heap it has grown, and most of each side's time follows it.
    const uint64_t oursCyclesBefore = ours.cyclesFinished();
    const uint64_t referenceCyclesBefore = reference.cyclesFinished();
    for (auto _ : state) {
        // Taking turns at going first, so that neither always runs in what
        // the other left in the caches.
        const bool oursFirst = rounds % 2 == 0;
        Clock::duration ourRound {};
        for (int turn = 0; turn < 2; ++turn) {
            const auto start = Clock::now();
            int64_t checked = 0;
            if ((turn == 0) == oursFirst) {
                checked = binaryTrees(ours, maxDepth, maxDepth);
                ourRound = Clock::now() - start;
            } else {
                checked = binaryTrees(reference, maxDepth, maxDepth);
                referenceTime += Clock::now() - start;
            }
            countsAgree = countsAgree && checked == expected;
        }
        oursTime += ourRound;
        state.SetIterationTime(std::chrono::duration<double>(ourRound).count());
        ++rounds;
    }
    if (!countsAgree) {
        state.SkipWithError("ours and the reference checked different node counts");
        return;
    }
    const double oursMs = std::chrono::duration<double, std::milli>(oursTime).count();
    const double referenceMs = std::chrono::duration<double, std::milli>(referenceTime).count();
    state.counters["ours_ms"] = oursMs / double(rounds);
    state.counters["reference_ms"] = referenceMs / double(rounds);
    state.counters["ratio"] = referenceMs > 0 ? oursMs / referenceMs : 0;
    state.counters["ours_collections"] = double(ours.cyclesFinished() - oursCyclesBefore) / double(rounds);
    state.counters["reference_collections"]
        = double(reference.cyclesFinished() - referenceCyclesBefore) / double(rounds);
    state.SetItemsProcessed(rounds * expected);
}

// Depth of a long-lived tree of 16-byte nodes that keeps about liveMb alive.
int longLivedDepth(int64_t liveMb)
{
    int depth = 0;
    while ((int64_t(2) << (depth + 1)) * int64_t(sizeof(Node)) <= liveMb * 1024 * 1024)
        ++depth;
    return depth;
}

// The steady state at a given live size: the long-lived tree is built and
// kept first (its building pauses are reported apart, as build_pause_ms:
// while it grows it is reachable only from the stack, which marking sees
// only in the final pause; so are the pauses of the two cycles that settle
// it, as settle_pause_ms), then short-lived trees are made and dropped
// while every allocation is timed.
template <class Nodes> void BM_LongestPause(benchmark::State& state)
{
    constexpr int kMinDepth = 4;
    const int maxDepth = int(vhbench::smokeOr(14, 4));
    Nodes nodes(true, state.range(1) != 0);
    TimedNodes<Nodes> timed(nodes);
    Node* longLived = makeTree(timed, longLivedDepth(state.range(0)));
    timed.keepLongLived(longLived);
    const double msPerTick = 1000.0 / double(tvmplus::monotonicTicksPerSecond());
    state.counters["build_pause_ms"] = double(timed.longestTicks()) * msPerTick;
    timed.resetLongest();
    // The cycle running when the tree was stored, and the one after it,
    // catch up with a structure that became reachable all at once: their
    // final pauses mark what the slices had no allowance left for.
    int64_t settling = 0;
    // (Bounded, in case a collector finishes no cycle at all.)
    for (const uint64_t settled = timed.cyclesFinished() + 2;
         timed.cyclesFinished() < settled && settling < (int64_t(1) << 28);)
        settling += checkTree(makeTree(timed, kMinDepth));
    benchmark::DoNotOptimize(settling);
    state.counters["settle_pause_ms"] = double(timed.longestTicks()) * msPerTick;
    timed.resetLongest();
    int64_t checked = 0;
    for (auto _ : state) {
        for (int round = 0; round < 4; ++round) {
            for (int depth = kMinDepth; depth <= maxDepth; depth += 2) {
                const int iterations = 1 << (maxDepth - depth + kMinDepth);
                for (int i = 0; i < iterations; ++i)
                    checked += checkTree(makeTree(timed, depth));
            }
        }
    }
    checked += checkTree(longLived);
    timed.keepLongLived(nullptr);
    benchmark::DoNotOptimize(checked);
    state.counters["max_pause_ms"] = double(timed.longestTicks()) * msPerTick;
    nodes.reportPhases(state);
    state.SetItemsProcessed(checked);
}

BENCHMARK(BM_BinaryTrees)
    ->ArgNames({ "depth", "decommit" })
    ->ArgsProduct({ { vhbench::smokeOr(14, 4), vhbench::smokeOr(16, 6), vhbench::smokeOr(18, 8) }, { 1, 0 } })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
void pauseSizes(benchmark::internal::Benchmark* b, bool decommitOff)
{
    b->ArgNames({ "live_mb", "decommit" });
    if (vhbench::benchSmoke()) {
        b->Args({ 1, 1 });
    } else {
        for (int64_t mb : { 16, 64, 256 })
            b->Args({ mb, 1 });
        if (decommitOff)
            b->Args({ 16, 0 });
    }
    b->Unit(benchmark::kMillisecond)->Iterations(1);
}

BENCHMARK(BM_LongestPause<OurNodes>)
    ->Name("BM_LongestPause/ours")
    ->Apply([](benchmark::internal::Benchmark* b) { pauseSizes(b, true); });
BENCHMARK(BM_LongestPause<ReferenceNodes>)
    ->Name("BM_LongestPause/reference")
    ->Apply([](benchmark::internal::Benchmark* b) { pauseSizes(b, false); });

} // namespace
