// runtime/vm/core/tests/MultinameHashtableTest.cpp
//
// The collected multiname table with real names and namespaces.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "runtime/gc/GCRoot.h"
#include "runtime/gc/GCWeakRef.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/MultinameHashtable.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/NamespaceSet.h"
#include "runtime/vm/core/tests/CoreFixture.h"

namespace tvmplus {
namespace {

class MultinameHashtableTest : public CoreFixture {
protected:
    String* name(const char* text) { return core()->internStringLatin1(text); }
    Namespace* ns(const char* uri, Namespace::Kind kind, int32_t api)
    {
        return Namespace::create(gc(), kUndefinedAtom, name(uri), kind, api);
    }
    NamespaceSet* set(std::initializer_list<Namespace*> members)
    {
        NamespaceSet* s = NamespaceSet::create(gc(), uint32_t(members.size()));
        uint32_t i = 0;
        for (Namespace* m : members)
            s->setMember(i++, m);
        return s;
    }
};

TEST_F(MultinameHashtableTest, ApiVersionMatching)
{
    MultinameHashtable* t = MultinameHashtable::create(gc(), 4);
    Namespace* n1 = ns("u", Namespace::kPublic, 5);
    t->add(name("f"), n1, 42);
    EXPECT_EQ(t->get(name("f"), ns("u", Namespace::kPublic, 7)), 42u);
    EXPECT_EQ(t->get(name("f"), ns("u", Namespace::kPublic, 3)), 0u);
    EXPECT_EQ(t->get(name("f"), ns("u", Namespace::kPrivate, 7)), 0u);

    const Namespace* found = nullptr;
    EXPECT_EQ(t->getMulti(Multiname(ns("u", Namespace::kPublic, 9), name("f")), &found), 42u);
    EXPECT_EQ(found, n1);
    EXPECT_EQ(t->getByName(name("f"), &found), 42u);
    EXPECT_EQ(t->getByName(name("g"), &found), 0u);
    EXPECT_EQ(found, nullptr);
}

TEST_F(MultinameHashtableTest, AmbiguousSetLookupGivesAllOnes)
{
    MultinameHashtable* t = MultinameHashtable::create(gc(), 2);
    Namespace* a = ns("a", Namespace::kPublic, 0);
    Namespace* b = ns("b", Namespace::kPublic, 0);
    t->add(name("f"), a, 1);
    t->add(name("f"), b, 2);
    t->add(name("g"), a, 3);
    t->add(name("g"), b, 3);
    EXPECT_EQ(t->getMulti(Multiname(set({ a, b }), name("f"))), MultinameHashtable::kAmbiguous);
    EXPECT_EQ(int64_t(t->getMulti(Multiname(set({ a, b }), name("f")))), -1);
    EXPECT_EQ(t->getMulti(Multiname(set({ a, b }), name("g"))), 3u) << "equal values are not ambiguous";
    EXPECT_EQ(t->getMulti(Multiname(set({ b }), name("f"))), 2u);
    EXPECT_EQ(t->getMulti(Multiname(set({}), name("f"))), 0u);
}

// Growth keeps every entry, and a collection keeps what the table holds:
// names, namespaces and pointer values (uncounted objects, as the
// definition tables hold; a freed one would read as zero).
TEST_F(MultinameHashtableTest, GrowthAndCollection)
{
    MultinameHashtable* t = MultinameHashtable::create(gc(), 1, MultinameHashtable::Values::Pointers);
    VHgc::GCRoot root(gc(), &t, sizeof(t));
    Namespace* space = ns("x", Namespace::kPackageInternal, 0);
    for (int32_t i = 0; i < 100; ++i) {
        const std::string text = "name" + std::to_string(i);
        auto* value = static_cast<int64_t*>(gc()->alloc(sizeof(int64_t), VHgc::AllocZero));
        *value = 1000 + i;
        t->add(latin1(text.c_str()), space, reinterpret_cast<uintptr_t>(value));
    }
    EXPECT_EQ(t->count(), 100u);
    EXPECT_EQ(t->capacity(), 128u);
    collect();
    uint32_t seen = 0;
    for (uint32_t i = t->nextIndex(0); i; i = t->nextIndex(i)) {
        ++seen;
        const std::string key = textOf(t->keyAt(i));
        const auto* value = reinterpret_cast<const int64_t*>(uintptr_t(t->valueAt(i)));
        EXPECT_EQ(*value, 1000 + std::stoi(key.substr(4)));
        EXPECT_EQ(t->namespaceAt(i), space);
    }
    EXPECT_EQ(seen, 100u);
}

// A collection marks what a reachable table holds, through every step of
// its quad array (small arrays, one step, large arrays traced a step at a
// time between other work, arrays grown from smaller ones) and with one
// marker or several; what only a dropped table held dies. Every name and
// namespace below is held by one table only (dynamic strings, namespaces
// made for the entry), and pointer values are an object with pointers
// holding a pointer-free payload, so a quad the trace passes over loses
// its objects.
TEST_F(MultinameHashtableTest, CollectionKeepsWhatLiveTablesHoldAndFreesWhatDroppedOnesHeld)
{
    using Values = MultinameHashtable::Values;
    struct Row {
        const char* what;
        uint32_t hint;
        uint32_t entries;
        Values values;
        int markers;
    };
    const Row rows[] = {
        { "one quad, grown", 1, 1, Values::Pointers, 1 },
        { "part of a step", 8, 5, Values::Pointers, 1 },
        { "one whole step", 64, 45, Values::Pointers, 3 },
        { "grown into a large array", 2, 700, Values::Pointers, 1 },
        { "grown into a large array, three markers", 2, 700, Values::Pointers, 3 },
        { "large, binding words", 4096, 3000, Values::Words, 1 },
        { "large, binding words, three markers", 4096, 3000, Values::Words, 3 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        gc()->setMarkerThreads(row.markers);
        const bool pointers = row.values == Values::Pointers;
        // Per entry: weak references to its name, namespace and value (the
        // value's payload as well), rooted so that they outlive them.
        constexpr size_t kRefsPerEntry = 4;
        std::vector<VHgc::GCWeakRef*> liveRefs(size_t(row.entries) * kRefsPerEntry);
        std::vector<VHgc::GCWeakRef*> droppedRefs(liveRefs.size());
        VHgc::GCRoot liveRoot(gc(), liveRefs.data(), liveRefs.size() * sizeof(void*));
        VHgc::GCRoot droppedRoot(gc(), droppedRefs.data(), droppedRefs.size() * sizeof(void*));
        MultinameHashtable* live = nullptr;
        VHgc::GCRoot tableRoot(gc(), &live, sizeof(live));
        auto fill = [&](const char* prefix, std::vector<VHgc::GCWeakRef*>& refs) {
            MultinameHashtable* t = MultinameHashtable::create(gc(), row.hint, row.values);
            Namespace* shared = ns("shared", Namespace::kPackageInternal, 0);
            for (uint32_t i = 0; i < row.entries; ++i) {
                const std::string text = prefix + std::to_string(i);
                String* key = latin1(text.c_str());
                // Every third entry has a namespace of its own.
                Namespace* space = i % 3 == 0 ? ns("own", Namespace::kPackageInternal, 0) : shared;
                uint64_t value = (uint64_t(i) << 3) | 2; // a slot binding
                VHgc::GCWeakRef** entry = &refs[size_t(i) * kRefsPerEntry];
                if (pointers) {
                    auto* payload = static_cast<int64_t*>(gc()->alloc(sizeof(int64_t), VHgc::AllocZero));
                    *payload = 1000 + i;
                    auto* holder = static_cast<int64_t**>(
                        gc()->alloc(2 * sizeof(void*), VHgc::AllocZero | VHgc::AllocHasPointers));
                    holder[1] = payload;
                    value = reinterpret_cast<uintptr_t>(holder);
                    entry[2] = VHgc::GC::getWeakRef(holder);
                    entry[3] = VHgc::GC::getWeakRef(payload);
                }
                entry[0] = VHgc::GC::getWeakRef(key);
                entry[1] = VHgc::GC::getWeakRef(space);
                t->add(key, space, value);
            }
            EXPECT_EQ(t->count(), row.entries);
            return t;
        };
        live = fill("live", liveRefs);
        fill("dropped", droppedRefs);
        const uint32_t drainsBefore = gc()->parallelDrains();
        collect();
        if (row.markers > 1) {
            EXPECT_GT(gc()->parallelDrains(), drainsBefore) << "the markers shared the pause";
        }

        for (VHgc::GCWeakRef* ref : liveRefs) {
            if (ref) {
                ASSERT_NE(ref->get(), nullptr);
            }
        }
        for (VHgc::GCWeakRef* ref : droppedRefs) {
            if (ref) {
                EXPECT_EQ(ref->get(), nullptr);
            }
        }
        // What survived is what was stored, read through the table.
        std::map<std::string, uint32_t> seen;
        for (uint32_t index = live->nextIndex(0); index; index = live->nextIndex(index)) {
            const std::string key = textOf(live->keyAt(index));
            ASSERT_EQ(key.rfind("live", 0), 0u) << key;
            const uint32_t i = uint32_t(std::stoul(key.substr(4)));
            ASSERT_LT(i, row.entries);
            ++seen[key];
            const VHgc::GCWeakRef* const* entry = &liveRefs[size_t(i) * kRefsPerEntry];
            EXPECT_EQ(live->keyAt(index), entry[0]->get());
            EXPECT_EQ(live->namespaceAt(index), entry[1]->get());
            if (pointers) {
                const auto* holder = reinterpret_cast<int64_t* const*>(uintptr_t(live->valueAt(index)));
                EXPECT_EQ(holder, entry[2]->get());
                EXPECT_EQ(*holder[1], 1000 + int64_t(i));
            } else {
                EXPECT_EQ(live->valueAt(index), (uint64_t(i) << 3) | 2);
            }
        }
        EXPECT_EQ(seen.size(), row.entries);
    }
}

} // namespace
} // namespace tvmplus
