// runtime/vm/exec/tests/FrameStateTest.cpp
//
// The verifier's frame model: a fresh state is empty and untyped, copies
// take the model but not the work-list bookkeeping, and a frame of size 0
// owns no entry memory.
#include <gtest/gtest.h>

#include "runtime/vm/exec/FrameState.h"

namespace tvmplus {
namespace {

// Builds frames of known sizes, sets their fields directly and compares them entry by entry. The
// types are made-up addresses that are only compared, never followed; multiplying by 16 keeps the
// low four bits clear, so fakeType(3) is address 48.
Traits* fakeType(uintptr_t n)
{
    return reinterpret_cast<Traits*>(n * 16);
}

TEST(FrameStateTest, NewStateIsEmptyAndUntyped)
{
    FrameState s(3, 2, 4, nullptr);
    // The three areas lie one after another: 3 + 2 + 4 = 9 entries, with scopes from index 3 and
    // the stack from 3 + 2 = 5.
    EXPECT_EQ(s.entryCount, 9);
    EXPECT_EQ(s.scopeStart, 3);
    EXPECT_EQ(s.stackStart, 5);
    // -1 stands for no such scope, because 0 is a valid scope index.
    EXPECT_EQ(s.firstWithScope, -1);
    EXPECT_EQ(s.scopeCount, 0);
    EXPECT_EQ(s.stackCount, 0);
    EXPECT_FALSE(s.backwardTarget || s.handlerTarget || s.queued);
    EXPECT_EQ(s.position, nullptr);
    EXPECT_EQ(s.nextPending, nullptr);
    for (int32_t i = 0; i < s.entryCount; ++i) {
        EXPECT_EQ(s.entry(i).type, nullptr);
        EXPECT_FALSE(s.entry(i).nonNull || s.entry(i).withScope);
    }
}

TEST(FrameStateTest, CopyTakesTheModelButNotTheWorkListBookkeeping)
{
    FrameState from(2, 1, 2, nullptr);
    // One entry in each area: index 0 is a local, 2 the scope slot and 4 the second stack slot.
    from.entry(0) = { fakeType(1), true, false };
    from.entry(2) = { fakeType(2), true, true };
    from.entry(4) = { fakeType(3), false, false };
    from.scopeCount = 1;
    from.stackCount = 2;
    from.firstWithScope = 0;
    from.backwardTarget = true;
    from.handlerTarget = true;
    from.queued = true;
    const uint8_t code[2] = {};
    from.position = &code[0];

    // Has the same sizes as the source, so that entries correspond index by index.
    FrameState to(2, 1, 2, nullptr);
    FrameState other(0, 0, 0, nullptr);
    // Given values that differ from the source's, so a copy that overwrote them would show.
    to.position = &code[1];
    to.nextPending = &other;
    to.copyFrom(from);
    EXPECT_EQ(to.position, &code[1]);
    EXPECT_EQ(to.nextPending, &other);
    EXPECT_FALSE(to.queued);
    EXPECT_EQ(to.scopeCount, 1);
    EXPECT_EQ(to.stackCount, 2);
    EXPECT_EQ(to.firstWithScope, 0);
    EXPECT_TRUE(to.backwardTarget && to.handlerTarget);
    for (int32_t i = 0; i < to.entryCount; ++i) {
        EXPECT_EQ(to.entry(i).type, from.entry(i).type) << i;
        EXPECT_EQ(to.entry(i).nonNull, from.entry(i).nonNull) << i;
        EXPECT_EQ(to.entry(i).withScope, from.entry(i).withScope) << i;
    }
}

TEST(FrameStateTest, EmptyFrameOwnsNoEntries)
{
    FrameState a(0, 0, 0, nullptr);
    FrameState b(0, 0, 0, nullptr);
    EXPECT_EQ(a.entries, nullptr);
    b.stackCount = 0;
    a.copyFrom(b); // touches no entry memory (the sanitizers would say)
    EXPECT_EQ(a.entries, nullptr);
}

} // namespace
} // namespace tvmplus
