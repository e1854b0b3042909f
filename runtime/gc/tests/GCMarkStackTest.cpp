// runtime/gc/tests/GCMarkStackTest.cpp: segments, multi-word items and
// moving chains between stacks.
#include "runtime/gc/GCMarkStack.h"
#include "runtime/gc/tests/HeapFixture.h"

#include <algorithm>
#include <vector>

namespace VHgc {
namespace {

class GCMarkStackTest : public HeapFixture { };

TEST_F(GCMarkStackTest, WordsAndItemsComeBackInOrderAcrossSegments)
{
    GCHeap* h = makeHeap();
    GCMarkStack stack(h);
    stack.setFiller(8);
    // 509 words, then a 4-word item that cannot fit in the last free slot.
    for (uintptr_t i = 1; i <= 509; ++i)
        ASSERT_TRUE(stack.pushWord(i * 8));
    const uintptr_t item[] = { 0x1001, 0x2003, 0x3003, uintptr_t(MarkItemKind::InteriorRange) };
    uintptr_t* top = stack.pushItem(item, 4);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(stack.segmentsBelow(), 1) << "the item starts a new segment whole";
    EXPECT_EQ(stack.size(), 513u);
    EXPECT_EQ(*top, item[3]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(stack.at(size_t(i)), item[3 - i]);
    stack.pop(4);
    EXPECT_EQ(stack.segmentsBelow(), 0) << "the emptied segment dropped";
    for (uintptr_t i = 509; i >= 1; --i) {
        ASSERT_FALSE(stack.isEmpty());
        ASSERT_EQ(stack.peek(), i * 8);
        stack.pop(1);
    }
    EXPECT_TRUE(stack.isEmpty());
}

TEST_F(GCMarkStackTest, SegmentLimitMakesPushesFail)
{
    GCHeap* h = makeHeap();
    GCMarkStack stack(h);
    stack.setSegmentLimitForTesting(1);
    for (size_t i = 0; i < GCMarkStack::kItemsPerSegment; ++i)
        ASSERT_TRUE(stack.pushWord(8));
    EXPECT_FALSE(stack.pushWord(8));
    const uintptr_t item[] = { 1, 22 };
    EXPECT_EQ(stack.pushItem(item, 2), nullptr);
    stack.clear();
    EXPECT_TRUE(stack.isEmpty());
    EXPECT_TRUE(stack.pushWord(8));
}

TEST_F(GCMarkStackTest, ChainsMoveBelowTheMarkStack)
{
    GCHeap* h = makeHeap();
    GCMarkStack mark(h);
    GCMarkStack barrier(h);
    mark.pushWord(0x100);
    for (uintptr_t i = 1; i <= 1500; ++i) // three segments
        barrier.pushWord(i * 16);
    ASSERT_EQ(barrier.segmentsBelow(), 2);

    ASSERT_TRUE(mark.appendOneSegmentBelow(barrier));
    EXPECT_EQ(barrier.segmentsBelow(), 1);
    EXPECT_EQ(mark.size(), 1u + 510u);
    EXPECT_EQ(barrier.size(), 1500u - 510u);

    ASSERT_TRUE(mark.appendChainBelow(barrier));
    EXPECT_TRUE(barrier.isEmpty());
    EXPECT_EQ(mark.size(), 1501u);
    // The mark stack's own word first, then the moved words, top to bottom
    // of each moved segment.
    std::vector<uintptr_t> popped;
    while (!mark.isEmpty()) {
        popped.push_back(mark.peek());
        mark.pop(1);
    }
    ASSERT_EQ(popped.size(), 1501u);
    EXPECT_EQ(popped[0], 0x100u);
    std::vector<uintptr_t> sorted(popped.begin() + 1, popped.end());
    std::sort(sorted.begin(), sorted.end());
    for (uintptr_t i = 1; i <= 1500; ++i)
        ASSERT_EQ(sorted[i - 1], i * 16);
    // The barrier stack still works after giving its chain away.
    EXPECT_TRUE(barrier.pushWord(0x200));
    EXPECT_EQ(barrier.peek(), 0x200u);
}

} // namespace
} // namespace VHgc
