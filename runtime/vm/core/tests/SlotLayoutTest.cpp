// runtime/vm/core/tests/SlotLayoutTest.cpp
#include <gtest/gtest.h>

#include <vector>

#include "runtime/vm/core/SlotLayout.h"

namespace tvmplus {
namespace {

struct LayoutCase {
    const char* name;
    uint32_t start;
    std::vector<SlotStorageKind> slots; // declaration order
    std::vector<uint32_t> offsets;
    uint32_t areaSize;
};

const LayoutCase kLayoutCases[] = {
    { "32-bit first, then references, then doubles", 32,
        { kSlotDouble, kSlotAtom, kSlotInt, kSlotString, kSlotBoolean }, { 56, 40, 32, 48, 36 }, 32 },
    { "odd 32-bit run pads before references", 32, { kSlotUint, kSlotObject }, { 32, 40 }, 16 },
    { "odd 32-bit run without references pads before doubles", 36, { kSlotInt, kSlotDouble }, { 36, 40 },
        12 },
    { "only 32-bit slots: no padding", 36, { kSlotInt, kSlotInt, kSlotInt }, { 36, 40, 44 }, 12 },
    { "nothing", 40, {}, {}, 0 },
};

TEST(SlotLayoutTest, OrderAndAlignment)
{
    for (const LayoutCase& c : kLayoutCases) {
        SCOPED_TRACE(c.name);
        uint32_t n32 = 0, nPtr = 0, nDouble = 0;
        for (SlotStorageKind k : c.slots)
            (k == kSlotDouble ? nDouble : is32BitStorage(k) ? n32 : nPtr)++;
        SlotLayout layout(c.start, n32, nPtr, nDouble);
        std::vector<uint32_t> offsets;
        for (SlotStorageKind k : c.slots)
            offsets.push_back(layout.next(k));
        EXPECT_TRUE(layout.complete());
        EXPECT_EQ(layout.areaSize(), c.areaSize);
        EXPECT_EQ(offsets, c.offsets);
    }
}

TEST(SlotLayoutTest, MismatchedPassesAreIncomplete)
{
    // The counting pass saw one reference slot, the placing pass two.
    SlotLayout tooMany(32, 0, 1, 0);
    tooMany.next(kSlotAtom);
    tooMany.next(kSlotAtom);
    EXPECT_FALSE(tooMany.complete());

    SlotLayout tooFew(32, 2, 0, 0);
    tooFew.next(kSlotInt);
    EXPECT_FALSE(tooFew.complete());

    // Counts that cannot be represented never complete.
    SlotLayout huge(32, 0, 0xFFFFFFFF, 0xFFFFFFFF);
    EXPECT_FALSE(huge.complete());
}

TEST(SlotLayoutTest, OffsetAndKindWord)
{
    const uint32_t w = makeOffsetAndKind(48, kSlotDouble);
    EXPECT_EQ(slotOffset(w), 48u);
    EXPECT_EQ(slotKind(w), kSlotDouble);
    EXPECT_TRUE(isLaidOut(w));
    EXPECT_FALSE(isLaidOut(kSlotDouble)) << "a kind without an offset is not laid out";
}

} // namespace
} // namespace tvmplus
