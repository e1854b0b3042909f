// runtime/gc/tests/GCWeakRefTest.cpp: one weak reference per target, nulled
// by the sweep that finds the target dead, resurrecting during presweep.
#include "runtime/gc/GCWeakRef.h"
#include "runtime/gc/GCCallback.h"
#include "runtime/gc/tests/GCFixture.h"

#include <functional>

namespace VHgc {
namespace {

class ResurrectingHook : public GCCallback {
public:
    ResurrectingHook(GC* gc, std::function<void()> body)
        : GCCallback(gc)
        , m_body(std::move(body))
    {
    }
    void presweep() override { m_body(); }

private:
    std::function<void()> m_body;
};

struct PairNode : GCObject {
    void* fields[2] = {};
};

class GCWeakRefTest : public GCFixture {
protected:
    Probe* makeProbe() { return new (gc(), AllocFinalized | AllocHasPointers) Probe(&deaths); }
};

TEST_F(GCWeakRefTest, OneReferencePerTarget)
{
    GC* g = makeGC();
    Probe* target = makeProbe();
    GCWeakRef* ref = GC::getWeakRef(target);
    EXPECT_EQ(GC::getWeakRef(target), ref);
    EXPECT_EQ(ref->get(), target);
    EXPECT_TRUE(GC::markByte(target) & kMarkWeakRef);
    EXPECT_TRUE(blockHeaderOf(target)->flags & kBlockHadWeakRef);
    EXPECT_NE(GC::getWeakRef(makeProbe()), ref);
    EXPECT_EQ(g->weakRefTable().live(), 2);
}

// The reference outlives its target (a root holds it) and reads null; a
// target that stays reachable keeps its reference, which the sweep marks.
TEST_F(GCWeakRefTest, SweptTargetReadsNull)
{
    GC* g = makeGC();
    RootSlots<2> roots(g);
    Probe* dying = makeProbe();
    Probe* living = makeProbe();
    roots.slots[0] = GC::getWeakRef(dying);
    roots.slots[1] = living;
    GCWeakRef* livingRef = GC::getWeakRef(living);
    collectWithoutStack();

    auto* deadRef = static_cast<GCWeakRef*>(roots.slots[0]);
    EXPECT_TRUE(deaths.contains(dying));
    EXPECT_EQ(deadRef->get(), nullptr);
    EXPECT_FALSE(deaths.contains(living));
    EXPECT_EQ(livingRef->get(), living) << "kept alive by its target alone";
    EXPECT_EQ(GC::getWeakRef(living), livingRef);
    EXPECT_EQ(g->weakRefTable().live(), 1);
}

// A presweep hook that reads the reference keeps the target, and all it
// reaches, through that sweep; without the read the next sweep frees it.
TEST_F(GCWeakRefTest, ReadDuringPresweepResurrects)
{
    GC* g = makeGC();
    RootSlots<1> roots(g);
    Probe* target = makeProbe();
    Probe* reachedFromTarget = makeProbe();
    target->fields[0] = reachedFromTarget;
    roots.slots[0] = GC::getWeakRef(target);
    bool read = true;
    void* seen = nullptr;
    ResurrectingHook hook(g, [&] {
        if (read)
            seen = static_cast<GCWeakRef*>(roots.slots[0])->get();
    });
    collectWithoutStack();
    EXPECT_EQ(seen, target);
    EXPECT_FALSE(deaths.contains(target));
    EXPECT_FALSE(deaths.contains(reachedFromTarget));
    EXPECT_EQ(static_cast<GCWeakRef*>(roots.slots[0])->peek(), target);

    read = false;
    collectWithoutStack();
    EXPECT_TRUE(deaths.contains(target));
    EXPECT_TRUE(deaths.contains(reachedFromTarget));
    EXPECT_EQ(static_cast<GCWeakRef*>(roots.slots[0])->get(), nullptr);
}

// Asked during the sweep for a target that dies in it, the GC hands out the
// shared empty reference instead of making one.
TEST_F(GCWeakRefTest, DyingTargetGetsTheEmptyReference)
{
    GC* g = makeGC();
    Probe* dying = makeProbe();
    GCWeakRef* handedOut = nullptr;
    ResurrectingHook hook(g, [&] { handedOut = GC::getWeakRef(dying); });
    collectWithoutStack();
    ASSERT_NE(handedOut, nullptr);
    EXPECT_EQ(handedOut, g->emptyWeakRef());
    EXPECT_EQ(handedOut->get(), nullptr);
    EXPECT_EQ(g->weakRefTable().live(), 0);
}

TEST_F(GCWeakRefTest, ExplicitFreeAndRemovalNullTheReference)
{
    GC* g = makeGC();
    RootSlots<2> roots(g);
    auto* freed = new (g, AllocHasPointers) PairNode;
    auto* removed = new (g, AllocHasPointers) PairNode;
    roots.slots[0] = GC::getWeakRef(freed);
    roots.slots[1] = removed;
    g->freeObject(freed);
    EXPECT_EQ(static_cast<GCWeakRef*>(roots.slots[0])->get(), nullptr);

    GCWeakRef* ref = GC::getWeakRef(removed);
    EXPECT_EQ(g->removeWeakRef(removed, true), ref);
    EXPECT_EQ(ref->get(), nullptr);
    EXPECT_FALSE(GC::markByte(removed) & kMarkWeakRef);
    EXPECT_EQ(g->removeWeakRef(removed, true), nullptr);
    EXPECT_NE(GC::getWeakRef(removed), ref) << "a new one is made";
}

} // namespace
} // namespace VHgc
