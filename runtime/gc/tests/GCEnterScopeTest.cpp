// runtime/gc/tests/GCEnterScopeTest.cpp: entering and leaving a collector
// from one and two threads, pending work at the outermost leave, the
// out-of-memory abort through a scope, running with the GC let go, roots
// that change while they are scanned in pieces, and collection callbacks.
#include "runtime/gc/GCEnterScope.h"
#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/FixedMalloc.h"
#include "runtime/gc/GCCallback.h"
#include "runtime/gc/RCObject.h"
#include "runtime/gc/tests/GCFixture.h"

#include <gmock/gmock.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace VHgc {
namespace {

constexpr uint32_t kCountedFlags = AllocZero | AllocHasPointers | AllocFinalized | AllocCounted;

class CountedProbe : public RCObject {
public:
    explicit CountedProbe(DeathLog* log)
        : m_log(log)
    {
    }
    ~CountedProbe() override { m_log->died.push_back(this); }

private:
    DeathLog* m_log;
};

// Runs body on a thread of its own, with its own entry frame.
template <class Body> void onOtherThread(Body&& body)
{
    std::thread thread([&] {
        EnterFrame frame;
        body();
    });
    thread.join();
}

class GCEnterScopeTest : public GCFixture {
protected:
    GC* currentGC() { return EnterFrame::current()->currentGC(); }
    [[gnu::noinline]] void makeGarbage()
    {
        new (gc(), AllocFinalized) Probe(&deaths);
        new (gc(), kCountedFlags) CountedProbe(&deaths);
    }
};

TEST_F(GCEnterScopeTest, ReentryDoesNothing)
{
    GC* g = makeGC();
    ASSERT_FALSE(g->isHeldByCurrentThread());
    {
        GCEnterScope outer(g);
        EXPECT_TRUE(outer.entered());
        EXPECT_TRUE(g->isHeldByCurrentThread());
        EXPECT_EQ(g->entryCount(), 1);
        EXPECT_EQ(currentGC(), g);
        {
            GCEnterScope inner(g);
            EXPECT_FALSE(inner.entered());
            EXPECT_TRUE(inner.available());
            EXPECT_EQ(g->entryCount(), 1);
        }
        EXPECT_EQ(g->entryCount(), 1);
        EXPECT_TRUE(g->isHeldByCurrentThread());
    }
    EXPECT_EQ(g->entryCount(), 0);
    EXPECT_FALSE(g->isHeldByCurrentThread());
    EXPECT_EQ(currentGC(), nullptr);
}

TEST_F(GCEnterScopeTest, SecondThreadTryOnlyEntryFailsWhileHeld)
{
    GC* g = makeGC();
    bool availableWhileHeld = true;
    bool availableAfterwards = false;
    {
        GCEnterScope hold(g);
        onOtherThread([&] {
            GCEnterScope attempt(g, GCEnterScope::kTryOnly);
            availableWhileHeld = attempt.available();
        });
    }
    onOtherThread([&] {
        GCEnterScope attempt(g, GCEnterScope::kTryOnly);
        availableAfterwards = attempt.entered() && g->isHeldByCurrentThread();
    });
    EXPECT_FALSE(availableWhileHeld);
    EXPECT_TRUE(availableAfterwards);
    EXPECT_FALSE(g->isHeldByCurrentThread());
}

// The outermost leave runs a full collection when one was requested, and
// otherwise only a reap; neither scans the stack.
TEST_F(GCEnterScopeTest, OutermostLeaveRunsThePendingWork)
{
    GC* g = makeGC();
    {
        GCEnterScope enter(g);
        makeGarbage();
    }
    EXPECT_EQ(deaths.died.size(), 1u) << "the reap freed the counted object only";
    const uint32_t sweeps = g->sweepCount();

    {
        GCEnterScope enter(g);
        g->policy().setFullCollectionRequest(true);
        {
            GCEnterScope inner(g);
        }
        EXPECT_EQ(g->sweepCount(), sweeps) << "only the outermost leave does pending work";
    }
    EXPECT_EQ(g->sweepCount(), sweeps + 1);
    EXPECT_FALSE(g->policy().fullCollectionRequested());
    EXPECT_EQ(deaths.died.size(), 2u) << "the collection freed the plain one";
}

// An out-of-memory abort while the GC is entered and marking: the scope's
// unwind drops the cycle's marks and lets go of the GC.
TEST(GCEnterScopeAbortTest, AbortAbandonsMarkingAndLetsGo)
{
    GCHeapSettings settings;
    settings.hardLimit = ~size_t(0);
    settings.softLimit = 0;
    GCHeap* heap = GCHeap::create(settings);
    ASSERT_NE(heap, nullptr);
    heap->addClient(); // look at the GC after the abort
    GCInitialSettings gcSettings;
    gcSettings.mode = GCMode::Incremental;
    bool completed = true;
    testing::internal::CaptureStdout();
    {
        EnterFrame frame;
        auto* g = new GC(heap, gcSettings);
        auto* memory = new void* [1] {};
        GCRoot root(g, memory, sizeof(void*));
        auto* reached = new (g, AllocHasPointers) GCObject;
        memory[0] = reached;
        completed = frame.run([&] {
            GCEnterScope outer(g);
            GCEnterScope nested(g); // finds the GC current: nothing to undo
            g->startIncrementalMark();
            g->drainMarkStack();
            ASSERT_TRUE(g->isMarking());
            ASSERT_TRUE(GC::isMarked(reached));
            abortTooLargeAllocation();
        });
        EXPECT_FALSE(g->isMarking());
        EXPECT_FALSE(g->isSweeping());
        EXPECT_EQ(g->markWorkDepth(), 0);
        EXPECT_TRUE(g->markStack().isEmpty());
        EXPECT_EQ(GC::markState(reached), kMarkUnmarked);
        EXPECT_FALSE(g->isHeldByCurrentThread());
        EXPECT_EQ(g->entryCount(), 0);
        bool otherThreadEntered = false;
        std::thread other([&] {
            GCEnterScope attempt(g, GCEnterScope::kTryOnly);
            otherThreadEntered = attempt.entered();
        });
        other.join();
        EXPECT_TRUE(otherThreadEntered);
        root.destroy();
        delete g;
        delete[] memory;
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(completed);
    EXPECT_THAT(out, testing::HasSubstr("Implementation limit exceeded"));
    heap->removeClient();
    GCHeap::destroy();
}

struct ReleasedCallContext {
    GC* gc;
    bool otherThreadEntered = false;
};

// While this thread waits with the GC let go, another thread enters it,
// collects and reaps; what this thread's stack references survives both.
TEST_F(GCEnterScopeTest, CallWithGCReleasedKeepsTheCallersStackObjects)
{
    GC* g = makeGC();
    GCEnterScope enter(g);
    Probe* volatile plain = new (g, AllocFinalized) Probe(&deaths);
    CountedProbe* volatile counted = new (g, kCountedFlags) CountedProbe(&deaths);
    GCStackMemoryRoot* const stackMemoryBefore = g->stackMemoryList();
    ReleasedCallContext context { g };
    g->callWithGCReleased(
        [](void* data) {
            auto* c = static_cast<ReleasedCallContext*>(data);
            std::thread other([c] {
                EnterFrame frame;
                GCEnterScope otherEnter(c->gc, GCEnterScope::kTryOnly);
                c->otherThreadEntered = otherEnter.entered();
                if (!c->otherThreadEntered)
                    return;
                c->gc->collect(false, true);
                c->gc->zeroCountTable().reap(false);
            });
            other.join();
        },
        &context);
    EXPECT_TRUE(context.otherThreadEntered) << "the GC was let go";
    EXPECT_FALSE(deaths.contains(plain));
    EXPECT_FALSE(deaths.contains(counted));
    EXPECT_TRUE(g->isHeldByCurrentThread()) << "taken back";
    EXPECT_EQ(g->entryCount(), 1);
    EXPECT_EQ(g->stackMemoryList(), stackMemoryBefore) << "the stack's root is gone";
}

// Pointing a root at other memory, or destroying it, while its pieces are
// queued cancels them: the marker never reads memory the root left.
TEST_F(GCEnterScopeTest, ChangedOrDestroyedRootLeavesNoQueuedPiece)
{
    GC* g = makeGC();
    auto oldMemory = std::make_unique<std::vector<void*>>(600, nullptr);
    std::vector<void*> newMemory(700, nullptr);
    Probe* onlyInOld = new (g, AllocFinalized) Probe(&deaths);
    Probe* inNew = new (g, AllocFinalized) Probe(&deaths);
    (*oldMemory)[599] = onlyInOld;
    newMemory[650] = inNew;
    auto root = std::make_unique<GCRoot>(g, oldMemory->data(), oldMemory->size() * sizeof(void*));

    auto noItemNames = [&](const void* start, size_t bytes) {
        GCMarkStack& stack = g->markStack();
        const auto from = reinterpret_cast<uintptr_t>(start);
        for (size_t i = 0; i < stack.size(); ++i) {
            const uintptr_t word = stack.at(i) & ~uintptr_t(3);
            if (word == (reinterpret_cast<uintptr_t>(root.get()) & ~uintptr_t(3))
                || (word >= from && word < from + bytes))
                return false;
        }
        return true;
    };

    g->markRoots(false, 0);
    ASSERT_FALSE(noItemNames(oldMemory->data(), 4800)) << "the root is scanned in pieces";
    root->setMemory(newMemory.data(), newMemory.size() * sizeof(void*));
    EXPECT_TRUE(noItemNames(oldMemory->data(), 4800));
    oldMemory.reset();
    g->drainMarkStack();

    g->markRoots(false, 0);
    ASSERT_FALSE(noItemNames(newMemory.data(), 5600));
    root.reset();
    EXPECT_TRUE(noItemNames(newMemory.data(), 5600));
    g->drainMarkStack();
    g->abandonMarking();
    collectWithoutStack();
    EXPECT_TRUE(deaths.contains(onlyInOld));
    EXPECT_TRUE(deaths.contains(inNew));
}

// A root made with the GC alone covers the FixedMalloc block that holds it.
struct HeldByFixedMalloc : GCRoot {
    explicit HeldByFixedMalloc(GC* gc)
        : GCRoot(gc)
    {
    }
    void* held = nullptr;
};

TEST_F(GCEnterScopeTest, RootOverItsOwnFixedMallocBlock)
{
    GC* g = makeGC();
    void* block = FixedMalloc::instance()->alloc(sizeof(HeldByFixedMalloc));
    auto* root = new (block) HeldByFixedMalloc(g);
    EXPECT_EQ(root->memory(), block);
    EXPECT_GE(root->storedSize(), sizeof(HeldByFixedMalloc));
    root->held = new (g, AllocFinalized) Probe(&deaths);
    collectWithoutStack();
    EXPECT_TRUE(deaths.died.empty());
    root->~HeldByFixedMalloc();
    FixedMalloc::instance()->free(block);
    collectWithoutStack();
    EXPECT_EQ(deaths.died.size(), 1u);
}

// Callbacks are called newest first around sweeps and reaps; one may
// detach itself while called; the GC's destruction detaches the rest.
class RecordingCallback : public GCCallback {
public:
    RecordingCallback(GC* gc, std::string& log, char name)
        : GCCallback(gc)
        , m_log(log)
        , m_name(name)
    {
    }
    void presweep() override { note("presweep"); }
    void postsweep() override { note("postsweep"); }
    void prereap() override { note("prereap"); }
    void reapObject(RCObject*) override { note("reapObject"); }
    void postreap() override
    {
        note("postreap");
        if (detachOnPostreap)
            detach();
    }
    bool detachOnPostreap = false;

private:
    void note(const char* what)
    {
        m_log += m_name;
        m_log += what;
        m_log += ' ';
    }
    std::string& m_log;
    char m_name;
};

TEST_F(GCEnterScopeTest, CallbacksRunNewestFirstAroundSweepsAndReaps)
{
    GC* g = makeGC();
    std::string log;
    RecordingCallback older(g, log, 'a');
    RecordingCallback newer(g, log, 'b');
    newer.detachOnPostreap = true;
    new (g, kCountedFlags) CountedProbe(&deaths);
    g->zeroCountTable().reap(false);
    EXPECT_EQ(log, "bprereap aprereap breapObject areapObject bpostreap apostreap ");
    EXPECT_EQ(newer.gc(), nullptr);
    log.clear();
    collectWithoutStack();
    EXPECT_EQ(log, "apresweep apostsweep ") << "a table with nothing to reap is not reaped";
    destroyGC();
    EXPECT_EQ(older.gc(), nullptr);
}

// Callbacks that keep the base's reap-object stop being called per object
// once they have said so; those that override it see every reaped object,
// whichever callbacks come and go around them.
class ReapedObjectsCallback : public GCCallback {
public:
    using GCCallback::GCCallback;
    void reapObject(RCObject* object) override { seen.push_back(object); }
    std::vector<RCObject*> seen;
};

TEST_F(GCEnterScopeTest, EveryOverridingCallbackSeesEachReapedObjectBesideQuietOnes)
{
    GC* g = makeGC();
    std::vector<RCObject*> reaped;
    auto reapSome = [&](int n) {
        for (int i = 0; i < n; ++i)
            reaped.push_back(new (g, kCountedFlags) CountedProbe(&deaths));
        g->zeroCountTable().reap(false);
    };
    auto quietOlder = std::make_unique<GCCallback>(g);
    ReapedObjectsCallback first(g);
    GCCallback quietNewer(g);
    using ::testing::UnorderedElementsAreArray;
    reapSome(3);
    EXPECT_THAT(first.seen, UnorderedElementsAreArray(reaped));
    // A quiet callback that already said so leaves without taking an
    // overriding one's place.
    quietOlder.reset();
    reapSome(2);
    EXPECT_THAT(first.seen, UnorderedElementsAreArray(reaped));
    auto late = std::make_unique<ReapedObjectsCallback>(g);
    const size_t lateFrom = reaped.size();
    reapSome(2);
    EXPECT_THAT(first.seen, UnorderedElementsAreArray(reaped));
    first.detach();
    reapSome(1);
    EXPECT_EQ(first.seen.size(), reaped.size() - 1);
    EXPECT_THAT(late->seen, UnorderedElementsAreArray(reaped.begin() + lateFrom, reaped.end()));
    late.reset();
    reapSome(1);
    EXPECT_EQ(deaths.died.size(), reaped.size());
}

} // namespace
} // namespace VHgc
