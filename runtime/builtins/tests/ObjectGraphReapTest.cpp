// runtime/builtins/tests/ObjectGraphReapTest.cpp: one reap of dropped
// graphs of script objects (plain objects with member tables, arrays with
// dense lists), wide and deep, beside objects that survive: every object of
// the dropped graphs dies in that reap, and right after it a child that
// many of them shared holds exactly the references of the survivors.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/tests/PrototypeTestSupport.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/GCWeakRef.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus::object_graph_reap_test {
namespace {

using prototype_test::PrototypeFixture;

// How one dropped graph is built. Members and elements hold small ints,
// fresh arrays of two ints, or the shared child every `shareEvery`-th
// slot; tables of `members` members span one line or many.
struct GraphCase {
    const char* name;
    uint32_t width; // elements of the root array (wide graphs)
    uint32_t members; // members of each element object
    uint32_t depth; // levels of the chain below the root (deep graphs)
    uint32_t shareEvery;
};

const GraphCase kCases[] = {
    { "wide, one-line tables", 300, 3, 0, 7 },
    { "wide, tables of many lines", 120, 40, 0, 29 },
    { "one huge table", 1, 400, 0, 5 },
    { "deep chain", 0, 0, 600, 11 },
    { "wide and deep", 60, 9, 200, 4 },
};

// Weak references live in collected memory: a root holds them.
struct WeakRefs {
    VHgc::GCWeakRef* refs[8] = {};
    uint32_t count = 0;
    void add(VHgc::GCWeakRef* ref)
    {
        ASSERT_LT(count, 8u);
        refs[count++] = ref;
    }
};

class ObjectGraphReapTest : public PrototypeFixture {
protected:
    void SetUp() override
    {
        PrototypeFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The member names are made and held (as a class's names would be:
        // counted, and reachable for marking) before the graphs are built,
        // so no reap or collection finds a name among its dead.
        namesRoot = std::make_unique<VHgc::GCRoot>(core()->gc(), names, sizeof names);
        for (uint32_t i = 0; i < kNames; ++i) {
            names[i] = str(("m" + std::to_string(i)).c_str());
            retainAtom(names[i]);
        }
    }
    void TearDown() override
    {
        for (Atom name : names)
            releaseAtom(name);
        namesRoot.reset();
        PrototypeFixture::TearDown();
    }

    ScriptObject* newObject()
    {
        ScriptObject* object = ObjectCreators::current()->newObject(toplevel());
        made.push_back(object);
        return object;
    }
    ArrayObject* newArray()
    {
        ArrayObject* array = ObjectCreators::current()->newArray(toplevel(), nullptr, 0)->asArray();
        made.push_back(array);
        return array;
    }

    // The value of slot k: the shared child, a fresh pair of ints, or an int.
    Atom valueFor(uint32_t k, uint32_t shareEvery, ScriptObject* shared)
    {
        if (k % shareEvery == 0) {
            ++sharedReferences;
            return shared->toAtom();
        }
        if (k % 5 == 1) {
            ArrayObject* pair = newArray();
            pair->setUintProperty(0, intToAtom(int32_t(k)));
            pair->setUintProperty(1, intToAtom(-1));
            return pair->toAtom();
        }
        return intToAtom(int32_t(k));
    }

    // The root of a dropped graph; weak references to a few of its objects
    // go into weak.
    ScriptObject* build(const GraphCase& c, ScriptObject* shared, WeakRefs& weak)
    {
        ArrayObject* root = newArray();
        weak.add(VHgc::GC::getWeakRef(root));
        uint32_t slot = 0;
        for (uint32_t i = 0; i < c.width; ++i) {
            ScriptObject* element = newObject();
            for (uint32_t m = 0; m < c.members; ++m)
                element->setAtomProperty(names[m], valueFor(slot++, c.shareEvery, shared));
            root->setUintProperty(i, element->toAtom());
            if (i == 0 || i + 1 == c.width)
                weak.add(VHgc::GC::getWeakRef(element));
        }
        // The chain alternates plain objects (member m0) and arrays
        // (element 0), each also holding one slot's value.
        ScriptObject* above = root;
        for (uint32_t level = 0; level < c.depth; ++level) {
            const bool plain = level % 2 == 0;
            ScriptObject* next = plain ? newObject() : newArray();
            if (plain) {
                next->setAtomProperty(names[1], valueFor(slot++, c.shareEvery, shared));
            } else {
                next->setUintProperty(1, valueFor(slot++, c.shareEvery, shared));
            }
            if (above->asArray())
                above->setUintProperty(above == root ? c.width : 0, next->toAtom());
            else
                above->setAtomProperty(names[0], next->toAtom());
            if (level + 1 == c.depth)
                weak.add(VHgc::GC::getWeakRef(next));
            above = next;
        }
        return root;
    }

    VHgc::ZeroCountTable& table() { return core()->gc()->zeroCountTable(); }

    static constexpr uint32_t kNames = 400;
    Atom names[kNames] = {};
    std::unique_ptr<VHgc::GCRoot> namesRoot;
    // Not scanned: the graphs are held by their counts alone.
    std::vector<ScriptObject*> made;
    uint32_t sharedReferences = 0;
};

TEST_F(ObjectGraphReapTest, OneReapDestroysTheDroppedGraphAndLeavesSurvivorsExactCounts)
{
    for (const GraphCase& c : kCases) {
        SCOPED_TRACE(c.name);
        WeakRefs weak;
        VHgc::GCWeakRef* kept[2] = {};
        VHgc::GCRoot root(core()->gc(), kept, sizeof kept);
        VHgc::GCRoot weakRoot(core()->gc(), weak.refs, sizeof weak.refs);

        // The survivor (held as a global would be, by a count) holds the
        // shared child, which holds a fresh array of its own.
        ScriptObject* survivor = ObjectCreators::current()->newObject(toplevel());
        retainCounted(survivor);
        ScriptObject* shared = ObjectCreators::current()->newObject(toplevel());
        survivor->setAtomProperty(names[0], shared->toAtom());
        ArrayObject* own = ObjectCreators::current()->newArray(toplevel(), nullptr, 0)->asArray();
        own->setUintProperty(0, intToAtom(7));
        shared->setAtomProperty(names[1], own->toAtom());
        kept[0] = VHgc::GC::getWeakRef(shared);
        kept[1] = VHgc::GC::getWeakRef(own);
        // Whatever the set-up left at zero goes first, so the reap below
        // finds only the dropped graph.
        table().reap(false);
        ASSERT_EQ(shared->refCount(), 1u);

        made.clear();
        sharedReferences = 0;
        build(c, shared, weak);
        // A reap or collection that scanned the stack while the graph was
        // built may have pinned objects that were counted then; such a pin
        // outlasts it (it is dropped when the object enters the table
        // outside a reap), so it is cleared here, and the reaps below decide
        // on counts alone.
        for (ScriptObject* object : made)
            object->setPinned(false);
        for (ScriptObject* object : { survivor, shared, static_cast<ScriptObject*>(own) })
            object->setPinned(false);
        ASSERT_EQ(shared->refCount(), 1 + sharedReferences) << "counted before the reap";
        ASSERT_LT(shared->refCount(), 254u) << "the case must not make the child sticky";

        // The root lies only on the stack, which this reap does not scan.
        table().reap(false);
        EXPECT_EQ(table().lastReapedObjects(), made.size());
        EXPECT_EQ(shared->refCount(), 1u) << "each dead holder released it once";
        EXPECT_FALSE(shared->isInTable());
        EXPECT_EQ(own->refCount(), 1u);
        EXPECT_EQ(kept[0]->peek(), shared);
        EXPECT_EQ(kept[1]->peek(), own);
        EXPECT_EQ(own->getUintProperty(0), intToAtom(7));
        for (uint32_t i = 0; i < weak.count; ++i)
            EXPECT_EQ(weak.refs[i]->peek(), nullptr) << "weak reference " << i;
        EXPECT_TRUE(table().checkInvariants());

        // The survivor let go: it, the shared child and its array die in
        // the next reap.
        releaseCounted(survivor);
        table().reap(false);
        EXPECT_EQ(table().lastReapedObjects(), 3u);
        EXPECT_EQ(kept[0]->peek(), nullptr);
        EXPECT_EQ(kept[1]->peek(), nullptr);
        weakRoot.destroy();
        root.destroy();
    }
}

} // namespace
} // namespace tvmplus::object_graph_reap_test
