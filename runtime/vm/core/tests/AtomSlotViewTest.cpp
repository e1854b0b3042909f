// runtime/vm/core/tests/AtomSlotViewTest.cpp
//
// The probing, sizing and enumeration rules over bare atom arrays. Keys are
// never dereferenced here, so string keys are made-up aligned addresses.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/vm/core/AtomSlotView.h"

namespace tvmplus {
namespace {

Atom fakeString(uint64_t n)
{
    return (n << 6) | kStringKind;
}

// A bare table: the array and a view over it.
struct Slots {
    explicit Slots(uint32_t capacity, bool markable = false)
        : atoms(capacity, 0)
        , view(atoms.data(), capacity, markable)
    {
    }

    // Stores a new key the way the table does; answers whether it was new.
    bool put(Atom key, Atom value)
    {
        const uint32_t pos = view.find(key);
        const bool isNew = (atoms[pos] & view.keyMask()) != (key & view.keyMask());
        if (isNew)
            atoms[pos] = key;
        atoms[pos + 1] = value;
        return isNew;
    }
    void remove(Atom key)
    {
        const uint32_t pos = view.find(key);
        atoms[pos] = atoms[pos + 1] = kUndefinedAtom;
    }
    std::vector<Atom> enumerationKeys() const
    {
        std::vector<Atom> keys;
        for (uint32_t p = view.firstEnumerable(); p != AtomSlotView::kNoPosition; p = view.nextEnumerable(p))
            keys.push_back(view.keyAt(p & ~AtomSlotView::kIntegerPass));
        return keys;
    }

    std::vector<Atom> atoms;
    AtomSlotView view;
};

TEST(AtomSlotViewTest, SizingRules)
{
    EXPECT_EQ(AtomSlotView::capacityForHint(0), 2u);
    EXPECT_EQ(AtomSlotView::capacityForHint(2), 2u);
    EXPECT_EQ(AtomSlotView::capacityForHint(3), 4u);
    EXPECT_EQ(AtomSlotView::capacityForHint(1u << 29), 1u << 29);
    EXPECT_EQ(AtomSlotView::capacityForHint((1u << 29) + 1), 0u) << "beyond the first-capacity limit";

    // The count is taken after the new key. One pair: the first new key
    // already reaches the threshold.
    EXPECT_TRUE(AtomSlotView::reachesGrowthThreshold(1, 2));
    // Eight words: the first two keys fit, the third triggers growth.
    EXPECT_FALSE(AtomSlotView::reachesGrowthThreshold(1, 8));
    EXPECT_FALSE(AtomSlotView::reachesGrowthThreshold(2, 8));
    EXPECT_TRUE(AtomSlotView::reachesGrowthThreshold(3, 8));
    // No overflow at the largest sizes.
    EXPECT_FALSE(AtomSlotView::reachesGrowthThreshold(0x3FFFFFF, 1u << 29));
    EXPECT_TRUE(AtomSlotView::reachesGrowthThreshold(0xFFFFFFFF, 1u << 29));

    EXPECT_EQ(AtomSlotView::grownCapacity(16, false), 32u);
    EXPECT_EQ(AtomSlotView::grownCapacity(16, true), 16u) << "deleted pairs: rehash in place";
}

// Fill every pair but one with keys that all start at the same pair: the
// probe must still reach the one empty pair.
TEST(AtomSlotViewTest, ProbeReachesEveryPair)
{
    for (uint32_t capacity : { 2u, 4u, 8u, 64u, 1024u }) {
        SCOPED_TRACE(capacity);
        Slots s(capacity);
        // Keys that differ only above the capacity's bits share a start.
        const auto colliding = [&](uint64_t n) { return fakeString(n * capacity); };
        for (uint32_t i = 0; i + 1 < capacity / 2; ++i)
            ASSERT_TRUE(s.put(colliding(i + 1), intToAtom(int32_t(i))));
        const uint32_t pos = s.view.find(colliding(capacity));
        EXPECT_TRUE(s.view.isEmptyAt(pos));
        // Every stored key is still found.
        for (uint32_t i = 0; i + 1 < capacity / 2; ++i)
            EXPECT_EQ(s.view.valueAt(s.view.find(colliding(i + 1))), intToAtom(int32_t(i)));
    }
}

TEST(AtomSlotViewTest, DeletedPairIsPassedOverAndNotReused)
{
    Slots s(16);
    const Atom a = fakeString(16), b = fakeString(32), c = fakeString(48); // same start pair
    s.put(a, intToAtom(1));
    s.put(b, intToAtom(2));
    const uint32_t posA = s.view.find(a);
    s.remove(a);
    EXPECT_TRUE(s.view.isDeletedAt(posA));
    // b is behind the deleted pair and still found.
    EXPECT_EQ(s.view.valueAt(s.view.find(b)), intToAtom(2));
    // A new key goes to an empty pair, not into the deleted one.
    const uint32_t posC = s.view.find(c);
    EXPECT_NE(posC, posA);
    EXPECT_TRUE(s.view.isEmptyAt(posC));

    // A rehash keeps only the live pairs.
    Slots fresh(16);
    EXPECT_EQ(s.view.reinsertLiveInto(fresh.view), 1u);
    EXPECT_EQ(fresh.view.valueAt(fresh.view.find(b)), intToAtom(2));
    EXPECT_TRUE(fresh.view.isEmptyAt(fresh.view.find(a)));
}

TEST(AtomSlotViewTest, EnumerationGivesIntegerKeysFirst)
{
    Slots s(32);
    const Atom b = fakeString(3), a = fakeString(1);
    s.put(b, intToAtom(1));
    s.put(intToAtom(5), intToAtom(2));
    s.put(a, intToAtom(3));
    s.put(intToAtom(-7), intToAtom(4));

    const std::vector<Atom> keys = s.enumerationKeys();
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_TRUE(atomIsInt(keys[0]));
    EXPECT_TRUE(atomIsInt(keys[1]));
    // Within each pass: slot order.
    EXPECT_LT(s.view.find(keys[0]), s.view.find(keys[1]));
    EXPECT_LT(s.view.find(keys[2]), s.view.find(keys[3]));

    // Indices are 1-based positions in that order.
    for (uint32_t n = 1; n <= 4; ++n)
        EXPECT_EQ(s.view.keyAt(s.view.positionOfIndex(n) & ~AtomSlotView::kIntegerPass), keys[n - 1]);
    EXPECT_EQ(s.view.positionOfIndex(5), AtomSlotView::kNoPosition);
    EXPECT_EQ(s.view.positionOfIndex(0), AtomSlotView::kNoPosition);

    // Deleted pairs are not enumerated.
    s.remove(keys[0]);
    EXPECT_EQ(s.enumerationKeys().size(), 3u);
}

TEST(AtomSlotViewTest, MarkedKeysAreFoundButNotEnumerated)
{
    Slots s(16, /*markable=*/true);
    const Atom a = fakeString(1), b = fakeString(2);
    s.put(a, intToAtom(1));
    s.put(b, intToAtom(2));
    s.put(intToAtom(9), intToAtom(3));
    // Mark a and the integer key.
    s.atoms[s.view.find(a)] |= 1;
    s.atoms[s.view.find(intToAtom(9))] |= 1;

    // The probe masks the mark: the unmarked key finds the marked slot, and
    // storing through it keeps the mark.
    const uint32_t posA = s.view.find(a);
    EXPECT_TRUE(s.view.isMarkedAt(posA));
    EXPECT_FALSE(s.put(a, intToAtom(10)));
    EXPECT_TRUE(s.view.isMarkedAt(posA));

    // A marked integer key has tag 7: in neither pass.
    const std::vector<Atom> keys = s.enumerationKeys();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], b);

    // Without the mark, bit 0 is part of the key.
    Slots plain(16);
    plain.put(a, intToAtom(1));
    EXPECT_TRUE(plain.view.isEmptyAt(plain.view.find(a | 1)));
}

} // namespace
} // namespace tvmplus
