// runtime/vm/exec/tests/BlockStateMapTest.cpp
//
// The verifier's block table: states kept in position order whatever the
// order they arrive in, found by position, and the block before a position.
#include <gtest/gtest.h>

#include <new>

#include "runtime/gc/SystemAlloc.h"
#include "runtime/vm/core/UnmanagedPointerList.h"
#include "runtime/vm/core/tests/CoreFixture.h"
#include "runtime/vm/exec/BlockStateMap.h"
#include "runtime/vm/exec/FrameState.h"
#include "runtime/vm/exec/SortedPointerSearch.h"

namespace tvmplus {
namespace {

// The lists' storage comes from the heap's FixedMalloc.
class BlockStateMapTest : public ::testing::Test {
    CollectorForTests m_collector;
};

TEST_F(BlockStateMapTest, SortedSearchAnswersIndexOrInsertionPoint)
{
    int cells[5] = {};
    UnmanagedPointerList<int*> list(nullptr, 4);
    for (int i : { 0, 2, 4 })
        list.add(&cells[i]);
    EXPECT_EQ(sortedPointerSearch(list, &cells[2]), 1);
    EXPECT_EQ(sortedPointerSearch(list, &cells[1]), ~1);
    EXPECT_EQ(sortedPointerSearch(list, &cells[3]), ~2);
    EXPECT_EQ(sortedPointerSearch(list, &cells[0] - 0), 0);
    UnmanagedPointerList<int*> empty(nullptr, 4);
    EXPECT_EQ(sortedPointerSearch(empty, &cells[0]), ~0);
}

TEST_F(BlockStateMapTest, KeepsStatesInPositionOrder)
{
    uint8_t code[100] = {};
    BlockStateMap map;
    // More blocks than the initial room, arriving out of order.
    for (int i = 0; i < 90; ++i) {
        const int position = (i * 37) % 90;
        void* memory = VHgc::systemAlloc(sizeof(FrameState));
        FrameState* s = new (memory) FrameState(1, 0, 1, nullptr);
        s->position = &code[position];
        map.insert(s);
    }
    ASSERT_EQ(map.count(), 90u);
    for (uint32_t i = 0; i < map.count(); ++i)
        EXPECT_EQ(map.at(i)->position, &code[i]);
    EXPECT_EQ(map.find(&code[42])->position, &code[42]);
    EXPECT_EQ(map.find(&code[95]), nullptr);
    EXPECT_EQ(map.lastBefore(&code[42])->position, &code[41]);
    EXPECT_EQ(map.lastBefore(&code[95])->position, &code[89]);
    EXPECT_EQ(map.lastBefore(&code[0]), nullptr);
}

} // namespace
} // namespace tvmplus
