// runtime/vm/core/tests/WeakHashtableTest.cpp
//
// Heap tables whose keys or values are held weakly lose the entries whose
// objects were collected.
#include <gtest/gtest.h>

#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/WeakKeyHashtable.h"
#include "runtime/vm/core/WeakValueHashtable.h"
#include "runtime/vm/core/tests/CoreFixture.h"

namespace tvmplus {
namespace {

class WeakHashtableTest : public CoreFixture { };

TEST_F(WeakHashtableTest, WeakKeysDieWithTheirObjects)
{
    WeakKeyHashtable* t = WeakKeyHashtable::create(gc(), 8);
    VHgc::GCRoot root(gc(), &t, sizeof(t));
    // Held the way a real holder holds it: a root and a counted reference.
    String* kept = latin1("kept");
    VHgc::GCRoot keepRoot(gc(), &kept, sizeof(kept));
    retainCounted(kept);
    t->add(kept->toAtom(), intToAtom(1), nullptr);
    t->add(latin1("dropped")->toAtom(), intToAtom(2), nullptr);
    t->add(intToAtom(7), intToAtom(3), nullptr);
    EXPECT_TRUE(t->weakKeys());
    EXPECT_EQ(t->get(kept->toAtom()), intToAtom(1)) << "a lookup finds the same weak reference";
    EXPECT_EQ(t->table().count(), 3u);

    collect(); // no stack scan: only the roots keep anything

    // Enumeration meets the dead key, deletes its pair and steps on.
    std::vector<Atom> keys;
    for (uint32_t i = t->nextIndex(0); i; i = t->nextIndex(i))
        keys.push_back(t->keyAt(i));
    EXPECT_EQ(keys, (std::vector<Atom> { intToAtom(7), kept->toAtom() }));
    EXPECT_TRUE(t->table().hasDeleted());
    EXPECT_EQ(t->get(kept->toAtom()), intToAtom(1));
    EXPECT_TRUE(t->contains(intToAtom(7)));
}

TEST_F(WeakHashtableTest, DeadKeysArePurgedBeforeGrowth)
{
    WeakKeyHashtable* t = WeakKeyHashtable::create(gc(), 16); // the sixth key reaches the threshold
    VHgc::GCRoot root(gc(), &t, sizeof(t));
    for (int i = 0; i < 5; ++i)
        t->add(latin1("transient")->toAtom(), intToAtom(i), nullptr);
    collect();
    t->add(intToAtom(1), intToAtom(1), nullptr);
    EXPECT_EQ(t->table().capacity(), 16u) << "the dead pairs made room: a rehash in place";
    EXPECT_EQ(t->table().count(), 1u);
}

// A method's cache of bound methods: a key per receiver, two dozen receivers
// alive at a time, the oldest dying as each new one comes. A rehash in place
// while the live keys fill the table would rebuild it at every new key.
TEST_F(WeakHashtableTest, KeysDyingAsNewOnesComeRebuildTheTableRarely)
{
    WeakKeyHashtable* t = WeakKeyHashtable::create(gc(), 2);
    VHgc::GCRoot root(gc(), &t, sizeof(t));
    constexpr int kAlive = 24;
    constexpr int kRounds = 120;
    String* alive[kAlive] = {};
    VHgc::GCRoot aliveRoot(gc(), alive, sizeof alive);
    int rebuilds = 0;
    for (int i = 0; i < kRounds; ++i) {
        String*& slot = alive[i % kAlive];
        if (slot)
            releaseCounted(slot);
        slot = latin1("receiver");
        retainCounted(slot);
        collect(); // the receiver that left dies now
        const AtomArray* before = t->table().array();
        t->add(slot->toAtom(), intToAtom(i), nullptr);
        rebuilds += t->table().array() != before;
    }
    EXPECT_LE(rebuilds, kRounds / 8);
    for (int i = kRounds - kAlive; i < kRounds; ++i)
        EXPECT_EQ(t->get(alive[i % kAlive]->toAtom()), intToAtom(i));
    EXPECT_LE(t->table().capacity(), 128u) << "the dead keys made room";
}

TEST_F(WeakHashtableTest, WeakValuesDieWithTheirObjects)
{
    WeakValueHashtable* t = WeakValueHashtable::create(gc(), 8);
    VHgc::GCRoot root(gc(), &t, sizeof(t));
    const Atom number = core()->doubleToAtom(1.5);
    ASSERT_TRUE(atomIsDouble(number));
    Atom keptNumber = number;
    VHgc::GCRoot keepRoot(gc(), &keptNumber, sizeof(keptNumber));
    t->add(intToAtom(1), number, nullptr);
    t->add(intToAtom(2), latin1("value")->toAtom(), nullptr);
    t->add(intToAtom(3), intToAtom(30), nullptr);
    EXPECT_TRUE(t->weakValues());
    EXPECT_EQ(t->get(intToAtom(1)), number) << "a live Number comes back as itself";
    const Atom s = t->get(intToAtom(2));
    ASSERT_TRUE(atomIsString(s));
    EXPECT_TRUE(String::fromAtom(s)->equalsLatin1("value"));

    collect();

    EXPECT_EQ(t->get(intToAtom(1)), number);
    EXPECT_EQ(t->get(intToAtom(2)), kUndefinedAtom) << "the collected value reads undefined";
    EXPECT_TRUE(t->table().hasDeleted()) << "and its pair is gone";
    EXPECT_FALSE(t->contains(intToAtom(2)));
    EXPECT_EQ(t->get(intToAtom(3)), intToAtom(30));
}

} // namespace
} // namespace tvmplus
