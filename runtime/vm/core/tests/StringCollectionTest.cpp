// runtime/vm/core/tests/StringCollectionTest.cpp
//
// Strings and the intern tables across real reaps and collections: what is
// reachable keeps its characters (through masters and buffers, which only
// other strings refer to), what is not is reclaimed without touching the
// living; the intern tables are weak, and their counted references keep
// entries out of reaps only.
#include <string>

#include "runtime/gc/GCObject.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/GCWeakRef.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/tests/CoreFixture.h"

namespace tvmplus {
namespace {

// A live collected object with one counted field, as script objects hold
// strings and namespaces.
class CountedHolder : public VHgc::GCFinalizedObject {
public:
    static CountedHolder* create(VHgc::GC* gc)
    {
        return new (gc, VHgc::AllocZero | VHgc::AllocHasPointers | VHgc::AllocFinalized) CountedHolder();
    }
    void hold(CountedObject* object) { storeCountedField(VHgc::GC::getGC(this), this, &m_held, object); }
    ~CountedHolder() override { releaseFieldOfDying(this, &m_held); }

private:
    CountedObject* m_held = nullptr;
};

class StringCollectionTest : public CoreFixture {
protected:
    // A reap of the zero-count table that scans no stack.
    void reap() { gc()->zeroCountTable().reap(false); }
    // Keeps a plain collected object (a holder, a weak reference) across
    // collections. A root marks, but it does not count: a counted object
    // needs a counted reference besides to outlive reaps.
    template <class T> T* root(T* object)
    {
        m_rooted[m_nextRooted++] = object;
        return object;
    }
    // The object's weak reference, rooted so that it outlives its target.
    VHgc::GCWeakRef* watch(const void* object) { return root(VHgc::GC::getWeakRef(object)); }
    Namespace* internedNamespace(const char* uri, int32_t apiIndex)
    {
        String* interned = core()->internStringLatin1Len(uri, -1);
        return core()->internNamespace(core()->newNamespaceForIndex(interned, Namespace::kPublic, apiIndex));
    }
    bool isInterned(const std::string& text)
    {
        return core()->stringTable().find(TextView::latin1(text.c_str(), int32_t(text.size()))) != nullptr;
    }

private:
    void* m_rooted[8] = {};
    size_t m_nextRooted = 0;
    VHgc::GCRoot m_root { gc(), m_rooted, sizeof m_rooted };
};

TEST_F(StringCollectionTest, ReachableStringsKeepTheirCharacters)
{
    // The slots hold counted references, as the core holds its constants:
    // the root keeps the strings marked, the counts keep them from reaps.
    String* slots[4] = {};
    VHgc::GCRoot rootOfSlots(gc(), slots, sizeof slots);
    // A dependent string whose master nothing else holds, an in-place
    // append result, and a 16-bit string.
    slots[0] = latin1("a master that only its substring holds")->substring(2, 8);
    String* grown = latin1("pq", 16);
    slots[1] = String::appendString(grown, latin1("rs"));
    grown = nullptr;
    slots[2] = wide(u"\u0100\u0101\u0102");
    slots[3] = String::concatStrings(latin1("left "), latin1("right"));
    for (String* s : slots)
        retainCounted(s);
    // Garbage around them, so reaps and the sweep have something to free.
    for (int i = 0; i < 2000; ++i)
        latin1("short-lived garbage text")->substring(1, 9);
    collect();
    collect();
    EXPECT_EQ(textOf(slots[0]), "master");
    EXPECT_EQ(textOf(slots[1]), "pqrs");
    EXPECT_EQ(unitsOf(slots[2]), u"\u0100\u0101\u0102");
    EXPECT_EQ(textOf(slots[3]), "left right");
    for (String* s : slots)
        releaseCounted(s);
    rootOfSlots.destroy();
}

// The table's counted reference keeps an entry from reaps; only marking
// keeps it through a collection, after which its slot is a deleted marker.
TEST_F(StringCollectionTest, WhatOnlyTheTablesHoldSurvivesReapsButNotACollection)
{
    StringInternTable& strings = core()->stringTable();
    String* name = core()->internStringLatin1Len("held by the table alone", -1);
    Namespace* ns = internedNamespace("urn:held-by-the-table-alone", 5);
    VHgc::GCWeakRef* nameRef = watch(name);
    VHgc::GCWeakRef* nsRef = watch(ns);
    VHgc::GCWeakRef* uriRef = watch(ns->uri());
    const uint32_t live = strings.count();
    const uint32_t deleted = strings.deletedCount();
    const uint32_t namespaces = core()->namespaceTable().count();

    reap();
    EXPECT_EQ(nameRef->peek(), name);
    EXPECT_EQ(nsRef->peek(), ns);
    EXPECT_EQ(textOf(name), "held by the table alone");
    EXPECT_EQ(core()->findNamespace(ns->uriWord(), ns->apiVersion()), ns);

    collect();
    EXPECT_EQ(nameRef->peek(), nullptr) << "the string is freed";
    EXPECT_EQ(nsRef->peek(), nullptr);
    EXPECT_EQ(uriRef->peek(), nullptr) << "the namespace's URI went with it";
    EXPECT_FALSE(isInterned("held by the table alone"));
    EXPECT_FALSE(isInterned("urn:held-by-the-table-alone"));
    EXPECT_EQ(strings.count(), live - 2);
    EXPECT_EQ(strings.deletedCount(), deleted + 2) << "the string and the URI left deleted markers";
    EXPECT_EQ(core()->namespaceTable().count(), namespaces - 1);
    // What the core holds is still interned.
    EXPECT_EQ(core()->internStringLatin1("constructor"), core()->constant(ConstantString::constructor));
    EXPECT_EQ(core()->findNamespace(core()->publicNamespace()->uriWord(), 0), core()->publicNamespace());
}

TEST_F(StringCollectionTest, InternedStringsHeldByALiveObjectSurviveReapsAndCollections)
{
    CountedHolder* stringHolder = root(CountedHolder::create(gc()));
    CountedHolder* nsHolder = root(CountedHolder::create(gc()));
    String* name = core()->internStringLatin1Len("held by a live object", -1);
    Namespace* ns = internedNamespace("urn:held-by-a-live-object", 9);
    stringHolder->hold(name);
    nsHolder->hold(ns);
    VHgc::GCWeakRef* nameRef = watch(name);
    VHgc::GCWeakRef* nsRef = watch(ns);

    for (int round = 0; round < 2; ++round) {
        reap();
        collect();
    }
    EXPECT_EQ(nameRef->peek(), name);
    EXPECT_EQ(core()->internStringLatin1("held by a live object"), name);
    EXPECT_EQ(nsRef->peek(), ns);
    EXPECT_EQ(core()->findNamespace(ns->uriWord(), ns->apiVersion()), ns);
    EXPECT_EQ(textOf(ns->uri()), "urn:held-by-a-live-object") << "the namespace keeps its URI";

    // Once the holders let go, the next collection takes both.
    stringHolder->hold(nullptr);
    nsHolder->hold(nullptr);
    collect();
    EXPECT_EQ(nameRef->peek(), nullptr);
    EXPECT_EQ(nsRef->peek(), nullptr);
    EXPECT_FALSE(isInterned("held by a live object"));
}

// A master is counted by each dependent string: the reap of one dependent
// leaves it to the others, and the last one's reap frees it in the same
// reap. A dependent that dies in a sweep releases a master that survives
// it, so the count stays exact.
TEST_F(StringCollectionTest, AMasterLivesWhileAnyDependentDoes)
{
    CountedHolder* holder = root(CountedHolder::create(gc()));
    String* master = latin1("the master text that three dependent strings share, no less");
    String* reaped = master->substring(0, 45);
    String* swept = core()->internString(master->substring(1, 46)); // long: stays dependent
    String* kept = master->substring(2, 47);
    ASSERT_TRUE(reaped->isDependent() && swept->isDependent() && kept->isDependent());
    holder->hold(kept);
    VHgc::GCWeakRef* masterRef = watch(master);
    VHgc::GCWeakRef* reapedRef = watch(reaped);
    EXPECT_EQ(master->refCount(), 3u);

    reap();
    EXPECT_EQ(reapedRef->peek(), nullptr) << "nothing counted the first dependent";
    EXPECT_EQ(masterRef->peek(), master);
    EXPECT_EQ(master->refCount(), 2u);

    collect(); // the interned dependent is unmarked: presweep drops it, the sweep frees it
    EXPECT_EQ(masterRef->peek(), master);
    EXPECT_EQ(master->refCount(), 1u) << "the swept dependent released its master";
    EXPECT_EQ(textOf(kept), "e master text that three dependent strings sh");

    holder->hold(nullptr);
    reap();
    EXPECT_EQ(masterRef->peek(), nullptr) << "the last dependent's reap frees the master too";
}

} // namespace
} // namespace tvmplus
