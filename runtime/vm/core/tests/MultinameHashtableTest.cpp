// runtime/vm/core/tests/MultinameHashtableTest.cpp
//
// The collected multiname table with real names and namespaces.
#include <gtest/gtest.h>

#include <string>

#include "runtime/gc/GCRoot.h"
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

} // namespace
} // namespace tvmplus
