// Half-size levels: their sizes down the chain, building from the nearest
// ancestor with pixels, following a changed rectangle, and the purge rule
// of their cache items by processor count.
#include "render/bitmap/core/HalfLevels.h"
#include "platform/ios/ProcessorCount.h"
#include "render/bitmap/cache/BitmapCache.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The result is valid only while the core is locked: publishedPixels is null otherwise. The row
// offset is taken in bytes, since rowBytes is a byte stride, and only then is the row read as
// 32-bit words, so this suits format 5 alone.
uint32_t& pixelRef(SBitmapCore& core, int32_t x, int32_t y)
{
    return reinterpret_cast<uint32_t*>(core.publishedPixels() + ptrdiff_t(y) * core.rowBytes())[x];
}

// A format-5 core whose pixel (x, y) has channels from x and y.
void fill(SBitmapCore& core, int32_t width, int32_t height)
{
    // A failed ASSERT here returns from fill only; the calling test runs on.
    ASSERT_TRUE(core.setup(SBitmapCore::kFormat32, width, height));
    // The channel products are not masked, so a larger image would spill into the next channel: x
    // * 7 reaches 259 at x = 37. The widest core here is 20, where the largest is 19 * 7 = 133.
    core.lockBits(true);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixelRef(core, x, y)
                = 0xFF000000u | uint32_t(x * 7) << 16 | uint32_t(y * 5) << 8 | uint32_t(x + y);
    core.unlockBits();
}

// Reads one word through a lock of its own. That lock is also what builds a level's pixels on
// first use, so tests call this just to give a level bits.
uint32_t levelWord(SBitmapCore& level, int32_t x, int32_t y)
{
    level.lockBits(false);
    // The fallback has alpha 0, which no average of fill's opaque pixels can give, so a level that
    // failed to build cannot pass for a built one.
    const uint32_t word = level.publishedPixels() ? pixelRef(level, x, y) : 0xDEAD;
    level.unlockBits();
    return word;
}

TEST(HalfLevels, SidesHalveUntilOneIsOdd)
{
    // Declared before the cores so that it is destroyed after them: the cores own cache items.
    BitmapCache cache;
    SBitmapCore core;
    // A size and format are enough here, as levels are made without pixels.
    core.setupWithoutPixels(SBitmapCore::kFormat32, 100, 60);
    SBitmapCore* first = core.makeHalfLevel(&cache);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(core.makeHalfLevel(&cache), first) << "made once";
    SBitmapCore* second = first->makeHalfLevel(&cache);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getWidth(), 50);
    EXPECT_EQ(first->getHeight(), 30);
    EXPECT_EQ(second->getWidth(), 25);
    EXPECT_EQ(second->getHeight(), 15);
    EXPECT_EQ(second->makeHalfLevel(&cache), nullptr) << "25 is odd";
    EXPECT_EQ(second->parent(), first);
    EXPECT_FALSE(first->hasBits()) << "no pixels until first used";

    const struct {
        int32_t width, height;
        bool noLevels;
    } kNone[] = { { 1, 8, false }, { 8, 1, false }, { 0, 0, false }, { 9, 8, false }, { 8, 8, true } };
    for (const auto& row : kNone) {
        SBitmapCore other;
        // The result is ignored because the 0x0 row makes setup return false; makeHalfLevel must
        // still answer null then. The 8x8 row could be halved, so only its flag stops it.
        other.setup(SBitmapCore::kFormat32, row.width, row.height, nullptr, false, row.noLevels);
        EXPECT_EQ(other.makeHalfLevel(&cache), nullptr) << row.width << "x" << row.height;
    }
}

TEST(HalfLevels, LevelsAverageTheirBlocksFromTheNearestAncestorWithPixels)
{
    BitmapCache cache;
    SBitmapCore core;
    fill(core, 16, 8);
    SBitmapCore* first = core.makeHalfLevel(&cache);
    SBitmapCore* second = first->makeHalfLevel(&cache);
    // The second level is built straight from the core: two halvings.
    const uint32_t word = levelWord(*second, 1, 1);
    EXPECT_FALSE(first->hasBits()) << "the walk skips a level without pixels";
    // Pixel (1, 1) of the second level covers core pixels 4 to 7 on both axes. The first halving
    // is redone here by hand, in rows of four words (16 bytes), so that the rounding between the
    // two halvings is the same as in the level.
    std::vector<uint32_t> half(4 * 2);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            core.lockBits(false);
            halveBlock(core.publishedPixels() + ptrdiff_t(4 + 2 * y) * core.rowBytes() + (4 + 2 * x) * 4,
                core.rowBytes(), SBitmapCore::kFormat32, reinterpret_cast<uint8_t*>(&half[size_t(y * 4 + x)]),
                16, 1, 1, nullptr);
            core.unlockBits();
        }
    uint32_t expected = 0;
    halveBlock(reinterpret_cast<const uint8_t*>(half.data()), 16, SBitmapCore::kFormat32,
        reinterpret_cast<uint8_t*>(&expected), 4, 1, 1, nullptr);
    EXPECT_EQ(word, expected);
    EXPECT_TRUE(second->cacheItem()->isListed());
    // The second level is 4x2, so 16 * 2 = 32 bytes; the first level has no bits and adds nothing.
    EXPECT_EQ(cache.totalSize(2), uint64_t(second->rowBytes()) * 2u);
}

TEST(HalfLevels, AChangedPixelRebuildsItsBlockDownTheChain)
{
    BitmapCache cache;
    SBitmapCore core;
    fill(core, 20, 20);
    SBitmapCore* first = core.makeHalfLevel(&cache);
    SBitmapCore* second = first->makeHalfLevel(&cache);
    // Both levels need bits before the change, since updateLevels only refreshes levels that hold
    // some.
    levelWord(*first, 0, 0);
    levelWord(*second, 0, 0);
    ASSERT_TRUE(first->hasBits());
    ASSERT_TRUE(second->hasBits());
    // Core pixel (9, 9) falls in pixel (4, 4) of the first level and (2, 2) of the second. The
    // neighbour (5, 4) covers core columns 10 and 11, so it must stay as it was.
    const uint32_t before1 = levelWord(*first, 4, 4), neighbour1 = levelWord(*first, 5, 4);
    const uint32_t before2 = levelWord(*second, 2, 2);
    core.lockBits(true);
    pixelRef(core, 9, 9) = 0xFFFFFFFF;
    core.unlockBits();
    // Maxima are inclusive, so this rectangle is exactly one pixel.
    core.updateLevels({ 9, 9, 9, 9 });
    EXPECT_NE(levelWord(*first, 4, 4), before1);
    EXPECT_EQ(levelWord(*first, 5, 4), neighbour1);
    EXPECT_NE(levelWord(*second, 2, 2), before2);
    core.lockBits(false);
    const uint32_t a = pixelRef(core, 8, 8), b = pixelRef(core, 9, 8), c = pixelRef(core, 8, 9);
    core.unlockBits();
    // The average is cut, not rounded: (16 + 17 + 17 + 255) >> 2 = 305 >> 2 = 76, where the block
    // gave 68 >> 2 = 17 before the change.
    const uint32_t blue = ((a & 0xFF) + (b & 0xFF) + (c & 0xFF) + 0xFF) >> 2;
    EXPECT_EQ(levelWord(*first, 4, 4) & 0xFF, blue);
}

TEST(HalfLevels, ALockedLevelSurvivesPurgingOnlyWithTwoProcessors)
{
    for (int processors : { 2, 1 }) {
        setProcessorCountForTesting(processors);
        BitmapCache cache;
        SBitmapCore core;
        fill(core, 8, 8);
        SBitmapCore* level = core.makeHalfLevel(&cache);
        // This lock builds the bits and stays held across the purge.
        level->lockBits(false);
        ASSERT_TRUE(level->hasBits());
        cache.purgeOlderThan(BitmapCache::kPurgeAll);
        EXPECT_EQ(level->hasBits(), processors == 2) << processors << " processors";
        // With one processor the bits are already gone, but the lock is still counted and has to
        // be given back.
        level->unlockBits();
        if (processors == 2) {
            cache.purgeOlderThan(BitmapCache::kPurgeAll);
            EXPECT_FALSE(level->hasBits()) << "unlocked it goes";
        }
        EXPECT_EQ(level->getWidth(), 4) << "a purged level keeps its size";
        EXPECT_EQ(levelWord(*level, 0, 0), levelWord(*level, 0, 0));
    }
    // The processor count outlives the test, so the forced value must not carry over to later
    // ones.
    setProcessorCountForTesting(0);
}

// A painter holds its level locked between frames. Whichever way the core
// lets go of its chain, a held level keeps its pixels, detached and out
// of the cache, and goes at its last unlock (the sanitizer's leak check
// sees it go); the levels nobody holds go at once.
TEST(HalfLevels, AHeldLevelOutlivesTheChainThatLetGoOfIt)
{
    // Each way takes the owning pointer by reference, because the last one destroys the core
    // itself.
    const struct {
        const char* how;
        void (*letGo)(std::unique_ptr<SBitmapCore>&);
    } kCases[] = {
        { "destroyLevels", [](std::unique_ptr<SBitmapCore>& c) { c->destroyLevels(); } },
        { "releasePixels", [](std::unique_ptr<SBitmapCore>& c) { c->releasePixels(true); } },
        { "the core's end", [](std::unique_ptr<SBitmapCore>& c) { c.reset(); } },
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.how);
        BitmapCache cache;
        auto core = std::make_unique<SBitmapCore>();
        fill(*core, 16, 16);
        SBitmapCore* first = core->makeHalfLevel(&cache);
        SBitmapCore* second = first->makeHalfLevel(&cache);
        // The first level gets bits but no lock, so it stands for the levels that go at once.
        levelWord(*first, 0, 0);
        ASSERT_TRUE(first->hasBits());
        second->lockBits(false);
        ASSERT_NE(second->publishedPixels(), nullptr);
        const uint32_t word = pixelRef(*second, 3, 2);
        ASSERT_TRUE(second->cacheItem()->isListed());
        // From here on first is dangling, and in the last case core is null: only second may still
        // be touched.
        c.letGo(core);
        EXPECT_EQ(pixelRef(*second, 3, 2), word);
        EXPECT_EQ(second->parent(), nullptr);
        EXPECT_FALSE(second->cacheItem()->isListed());
        EXPECT_EQ(cache.totalSize(2), 0u) << "neither level is left in the cache";
        // The last unlock deletes the detached level, so second must not be used after it.
        second->unlockBits();
    }
}

TEST(HalfLevels, SampleBytesTurnNative)
{
    // Samples come with the high byte first and leave in little-endian order: 0xAA112233 is stored
    // as 33 22 11 AA, and the 16-bit 0x7C00 as 00 7C. One-byte samples have no order to change.
    const struct {
        uint32_t format;
        std::vector<uint8_t> in, out;
    } kRows[] = {
        { SBitmapCore::kFormat32, { 0xAA, 0x11, 0x22, 0x33, 1, 2, 3, 4 },
            { 0x33, 0x22, 0x11, 0xAA, 4, 3, 2, 1 } },
        { SBitmapCore::kFormat16, { 0x7C, 0x00, 0x01, 0x02 }, { 0x00, 0x7C, 0x02, 0x01 } },
        { SBitmapCore::kFormat8, { 1, 2, 3 }, { 1, 2, 3 } },
    };
    for (const auto& row : kRows) {
        // The swap works in place, so it gets a copy and the table row stays intact.
        std::vector<uint8_t> bytes = row.in;
        swapSampleBytes(bytes.data(), bytes.size(), row.format);
        EXPECT_EQ(bytes, row.out) << row.format;
    }
}

} // namespace
