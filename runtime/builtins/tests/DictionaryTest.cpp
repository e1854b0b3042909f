// runtime/builtins/tests/DictionaryTest.cpp: Dictionary objects: object
// keys by identity beside ordinary names, weak keys, deletes.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/builtins/classes/DictionaryClass.h"
#include "runtime/builtins/tests/ArrayTestSupport.h"
#include "runtime/vm/core/HeapHashtable.h"
#include "runtime/vm/core/String.h"

namespace tvmplus::dictionary_test {
namespace {

class DictionaryTest : public array_test::ArrayFixture {
protected:
    DictionaryObject* dictionary(bool weakKeys)
    {
        ClassClosure* c = cls(builtinlib::classes::Dictionary);
        Atom argv[2] = { kNullObjectAtom, booleanToAtom(weakKeys) };
        const Atom made = c->construct(1, argv);
        return dynamic_cast<DictionaryObject*>(atomPointer<ScriptObject>(made));
    }
};

TEST_F(DictionaryTest, ObjectKeysByIdentity)
{
    DictionaryObject* d = dictionary(false);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->getHeapHashtable()->weakKeys());
    ScriptObject* a = plainObject();
    ScriptObject* b = plainObject();
    ASSERT_EQ(text(a->toAtom()), text(b->toAtom()));

    d->setAtomProperty(a->toAtom(), intToAtom(1));
    EXPECT_EQ(d->getAtomProperty(a->toAtom()), intToAtom(1));
    EXPECT_TRUE(d->hasAtomProperty(a->toAtom()));
    EXPECT_FALSE(d->hasAtomProperty(b->toAtom()));

    // An absent object key reads undefined even when the prototype chain
    // has a property named like its text.
    ScriptObject* objectPrototype = cls(builtinlib::classes::Object)->prototypePtr();
    objectPrototype->setAtomProperty(core()->atomToString(b->toAtom())->toAtom(), intToAtom(99));
    EXPECT_EQ(d->getAtomProperty(b->toAtom()), kUndefinedAtom);
    objectPrototype->deleteAtomProperty(core()->atomToString(b->toAtom())->toAtom());

    // 1 and "1" are one entry, beside the object key.
    d->setAtomProperty(intToAtom(1), str("int"));
    d->setAtomProperty(str("1"), str("text"));
    EXPECT_EQ(d->getAtomProperty(intToAtom(1)), str("text"));
    int entries = 0;
    for (int32_t i = d->nextNameIndex(0); i > 0; i = d->nextNameIndex(i))
        ++entries;
    EXPECT_EQ(entries, 2);

    EXPECT_TRUE(d->deleteAtomProperty(a->toAtom()));
    EXPECT_TRUE(d->deleteAtomProperty(b->toAtom())) << "delete answers true for an absent key";
    EXPECT_EQ(d->getAtomProperty(a->toAtom()), kUndefinedAtom);
}

constexpr int kGarbageKeys = 64;

// Makes the keys in a frame of its own, so that few stale copies stay
// where the collector scans the stack.
[[gnu::noinline]] void addGarbageKeys(DictionaryObject* d, ClassClosure* objectClass)
{
    for (int i = 0; i < kGarbageKeys; ++i)
        d->setAtomProperty(objectClass->newPlainInstance()->toAtom(), intToAtom(2));
}

[[gnu::noinline]] void scrubStack()
{
    volatile char buffer[16384];
    std::memset(const_cast<char*>(buffer), 0, sizeof buffer);
}

TEST_F(DictionaryTest, WeakKeysDieWithTheirObjects)
{
    DictionaryObject* d = dictionary(true);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->getHeapHashtable()->weakKeys());
    ScriptObject* kept = plainObject();
    d->setAtomProperty(kept->toAtom(), intToAtom(1));
    addGarbageKeys(d, cls(builtinlib::classes::Object));
    scrubStack();
    core()->gc()->collect();

    // Enumeration skips the keys that died; the kept one stays.
    int live = 0;
    bool sawKept = false;
    for (int32_t i = d->nextNameIndex(0); i > 0; i = d->nextNameIndex(i)) {
        const Atom key = d->nextName(i);
        ASSERT_TRUE(atomIsObject(key));
        sawKept = sawKept || key == kept->toAtom();
        ++live;
    }
    EXPECT_TRUE(sawKept);
    EXPECT_LT(live, 1 + kGarbageKeys);
    EXPECT_EQ(d->getAtomProperty(kept->toAtom()), intToAtom(1));
}

} // namespace
} // namespace tvmplus::dictionary_test
