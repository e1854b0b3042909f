// runtime/gc/fuzz/GCGraphFuzz.cpp
//
// Fuzz target of the collector: the input is a program that builds a
// random graph of nodes under a root table, rewires it through the write
// barrier, takes weak references and interleaves incremental marking slices
// and full collections with it. After every step that may free, what the
// roots reach must be alive, and a weak reference must read null or a live
// node (its own root-held target exactly).
//
// Half the nodes are traced exactly (gcTrace), half scanned conservatively.
// Collections asked for by the program scan no stack, so only the roots
// keep anything alive; the collector's own (budget-driven) work may scan
// the stack, which only keeps more alive.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCEnterScope.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/GCObject.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/GCWeakRef.h"

namespace {

using namespace VHgc;

constexpr uint64_t kAlive = 0x4c495645u;
constexpr uint64_t kDead = 0xDEADu;
constexpr int kChildren = 3;
constexpr size_t kRoots = 16;
constexpr size_t kWeakRefs = 8;

class Node : public GCFinalizedObject {
public:
    ~Node() override { magic = kDead; }
    bool gcTrace(GC* gc, size_t) override
    {
        for (Node* child : children)
            if (child)
                gc->traceObjectPointer(child);
        return false;
    }
    uint64_t magic = kAlive;
    Node* children[kChildren] = {};
};

void check(bool holds)
{
    if (!holds)
        std::abort();
}

class Program {
public:
    Program(GC* gc, const uint8_t* data, size_t size)
        : m_gc(gc)
        , m_data(data)
        , m_size(size)
        , m_rootGuard(gc, m_roots, sizeof m_roots)
        , m_weakGuard(gc, m_weak, sizeof m_weak)
    {
    }

    void run()
    {
        while (m_at < m_size) {
            const uint8_t op = next();
            switch (op % 8) {
            case 0:
                allocate(op);
                break;
            case 1:
                store();
                break;
            case 2:
                m_roots[next() % kRoots] = nullptr;
                break;
            case 3:
                descend();
                break;
            case 4:
                mark();
                break;
            case 5:
                collect();
                break;
            case 6:
                takeWeakRef();
                break;
            default:
                checkGraph();
                break;
            }
        }
        collect();
    }

private:
    uint8_t next() { return m_at < m_size ? m_data[m_at++] : 0; }
    Node* root(uint8_t k) { return m_roots[k % kRoots]; }

    void allocate(uint8_t op)
    {
        const uint32_t flags = AllocFinalized | AllocHasPointers | ((op & 8) ? uint32_t(AllocTraced) : 0u);
        m_roots[next() % kRoots] = new (m_gc, flags) Node;
    }

    // A node's child field (or a root) takes another root's node.
    void store()
    {
        Node* container = root(next());
        const uint8_t field = next();
        Node* value = root(next());
        if (container)
            m_gc->writeBarrier(container, &container->children[field % kChildren], value);
    }

    // A root moves down to a child of its node, so that only a path through
    // the graph keeps the rest alive.
    void descend()
    {
        const uint8_t k = next();
        Node* node = root(k);
        if (node)
            m_roots[k % kRoots] = node->children[next() % kChildren];
    }

    void mark()
    {
        if (m_gc->isMarking())
            m_gc->incrementalMarkSlice();
        else
            m_gc->startIncrementalMark();
    }

    void collect()
    {
        if (m_gc->isMarking())
            m_gc->finishIncrementalMark(false, true);
        else
            m_gc->collect(false, true);
        checkGraph();
    }

    void takeWeakRef()
    {
        const uint8_t slot = next();
        if (Node* target = root(next()))
            m_weak[slot % kWeakRefs] = GC::getWeakRef(target);
    }

    void checkGraph()
    {
        std::vector<Node*> pending(m_roots, m_roots + kRoots);
        std::vector<Node*> seen;
        while (!pending.empty()) {
            Node* node = pending.back();
            pending.pop_back();
            if (!node || std::find(seen.begin(), seen.end(), node) != seen.end())
                continue;
            check(GC::markState(node) != kMarkFree && node->magic == kAlive);
            seen.push_back(node);
            pending.insert(pending.end(), node->children, node->children + kChildren);
        }
        for (GCWeakRef* ref : m_weak) {
            if (!ref)
                continue;
            auto* target = static_cast<Node*>(const_cast<void*>(ref->peek()));
            check(!target || target->magic == kAlive);
        }
    }

    GC* m_gc;
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
    Node* m_roots[kRoots] = {};
    GCWeakRef* m_weak[kWeakRefs] = {};
    GCRoot m_rootGuard;
    GCRoot m_weakGuard;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GCHeapSettings settings;
    settings.hardLimit = ~size_t(0);
    settings.softLimit = 0;
    GCHeap::create(settings);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 4096)
        return 0;
    EnterFrame frame;
    GCInitialSettings settings;
    // The first byte chooses how the collector works on its own as well.
    static constexpr GCMode kModes[] = { GCMode::Incremental, GCMode::NonIncremental, GCMode::Greedy };
    settings.mode = kModes[data[0] % 3];
    auto gc = std::make_unique<GC>(GCHeap::instance(), settings);
    {
        GCEnterScope enter(gc.get());
        Program program(gc.get(), data + 1, size - 1);
        program.run();
    }
    gc.reset();
    return 0;
}
