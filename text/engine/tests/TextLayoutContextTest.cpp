// text/engine/tests/TextLayoutContextTest.cpp: the one context, the engine
// lock under memory pressure, error translation and point rotation.
#include <gtest/gtest.h>

#include "text/engine/TextLayoutContext.h"
#include "text/fonts/FontInstance.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// get() makes the context on first use and then returns the same one. current() only looks: after
// destroy() it returns null instead of making another.
TEST(TextLayoutContext, IsMadeOnceAndHasTheBuiltInFallbackFont)
{
    TextLayoutContext* first = TextLayoutContext::get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TextLayoutContext::get(), first);
    EXPECT_EQ(TextLayoutContext::current(), first);
    fontengine::FontInstance* font = first->defaultFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(first->defaultFont(), font);
    EXPECT_NE(first->fallbackRegistry(), nullptr);
    TextLayoutContext::destroy();
    EXPECT_EQ(TextLayoutContext::current(), nullptr);
}

// In these cases the id follows the low byte of the code, whatever stands above it: 0 gives 0, 1
// gives 1000, and 3 and 7 give 2161.
TEST(TextLayoutContext, EngineErrorKindsBecomeScriptErrors)
{
    struct Case {
        uint32_t code;
        int32_t id;
    } const cases[] = { { 0, 0 }, { 0x1A00, 0 }, { 0x1A01, 1000 }, { 0x1A03, 2161 }, { 0x243D01, 1000 },
        { 0x10E3C07, 2161 } };
    for (const Case& c : cases)
        EXPECT_EQ(layoutErrorId(c.code), c.id) << std::hex << c.code;
}

// The offset (3, 4) is turned and added to (10, 20). Code 1 makes it (-4, 3), hence (6, 23). Codes
// wrap modulo 4 for negatives too, so 5 and -3 both act as 1; a plain % would leave -3 as it is.
TEST(TextLayoutContext, RotatePointTurnsTheOffsetByTheCode)
{
    struct Case {
        int32_t code;
        RotatedPoint expected;
    } const cases[] = { { 0, { 13, 24 } }, { 1, { 6, 23 } }, { 2, { 7, 16 } }, { 3, { 14, 17 } },
        { 5, { 6, 23 } }, { -3, { 6, 23 } } };
    for (const Case& c : cases)
        EXPECT_EQ(rotatePoint(10, 20, c.code, 3, 4), c.expected) << c.code;
}

TEST(TextLayoutContext, MemoryPressureDuringLayoutNeitherPurgesNorBlocks)
{
    TextLayoutContext* context = TextLayoutContext::get();
    // Later checks compare with this count, not with 0.
    const uint32_t before = context->purgeCount();
    {
        TextEngineLock layout; // a line being made
        ASSERT_TRUE(layout.acquired());
        std::atomic<bool> returned { false };
        std::thread heap([&] {
            context->memoryStatusChanged(1, 0);
            returned = true;
        });
        // If the call waited for the layout lock, this join would not return, as the lock is held
        // until the block ends.
        heap.join();
        EXPECT_TRUE(returned);
        EXPECT_EQ(context->purgeCount(), before);
        // The lock does not nest: a try fails even on the thread that already holds it.
        TextEngineLock second(TextEngineLock::kTry);
        EXPECT_FALSE(second.acquired());
    }
    // The same call again, now with the lock released by the end of the block, purges once.
    context->memoryStatusChanged(1, 0);
    EXPECT_EQ(context->purgeCount(), before + 1);
    context->memoryStatusChanged(0, 2); // not a request to free memory
    EXPECT_EQ(context->purgeCount(), before + 1);
    TextLayoutContext::destroy();
}

TEST(TextLayoutContext, BlockingLockWaitsForTheHolder)
{
    std::atomic<int> order { 0 };
    // On the heap so that the delete below picks the moment of release.
    auto* holder = new TextEngineLock();
    std::thread waiter([&] {
        TextEngineLock wait;
        EXPECT_EQ(order.load(), 1);
    });
    // Gives the waiter time to reach the lock. The result does not depend on it, since a late
    // waiter also finds order at 1.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Set before the release: the waiter may run as soon as the holder is gone.
    order = 1;
    delete holder;
    waiter.join();
}

} // namespace
