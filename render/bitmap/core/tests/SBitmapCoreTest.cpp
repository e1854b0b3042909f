// render/bitmap/core/tests/SBitmapCoreTest.cpp: setup, locks, releases,
// shares, the border check and the background-decode hand-over.
#include "render/bitmap/core/SBitmapCore.h"
#include "render/bitmap/cache/BitmapCache.h"
#include "render/bitmap/core/PixelSurface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

TEST(SBitmapCore, SetupRowBytesPerFormat)
{
    // Width 13 in formats 0 to 6.
    const int32_t kRowBytes[] = { 4, 4, 8, 16, 28, 52, 52 };
    // At 1, 2, 4, 8, 16 and 32 bits a pixel, 13 pixels need 2, 4, 7, 13, 26 and 52 bytes, and each
    // row is rounded up to a multiple of 4. Format 6 reports the row size of 32-bit pixels
    // although it holds no bits.
    for (uint32_t format = 0; format < 7; ++format) {
        SCOPED_TRACE(format);
        SBitmapCore core;
        EXPECT_TRUE(core.setup(format, 13, 2));
        EXPECT_EQ(core.rowBytes(), kRowBytes[format]);
        EXPECT_EQ(core.hasBits(), format != SBitmapCore::kFormatFrameSource) << "format 6 allocates nothing";
    }
    SBitmapCore aligned;
    // The last argument asks for wider row alignment: the same 52 bytes now take 64.
    ASSERT_TRUE(aligned.setup(SBitmapCore::kFormat32, 13, 2, nullptr, true));
    EXPECT_EQ(aligned.rowBytes(), 64);
    // An unknown format gives 0, not an error, so callers have to treat 0 as a refusal.
    EXPECT_EQ(rowBytesFor(9, 13), 0u);
    EXPECT_EQ(bitsPerPixelOfFormat(7), 0u);
}

TEST(SBitmapCore, EmptyAndOversizedImagesAreRefused)
{
    struct Case {
        const char* name;
        uint32_t format;
        int32_t width, height;
    };
    const Case kCases[] = {
        { "width 0", 5, 0, 10 },
        { "height 0", 3, 10, 0 },
        { "negative width", 5, -4, 10 },
        // 131072 row bytes x 32769 rows wraps to 131072 in 32 bits.
        { "byte size past 31 bits", 5, 32768, 32769 },
        { "row bytes past 31 bits", 5, 0x7FFFFFFF, 1 },
    };
    // The last case needs 0x7FFFFFFF x 4 bytes for a single row, so the row size has to be tested
    // before it is multiplied by the height. A refused core keeps the size it was asked for, which
    // means that width and height alone do not prove that there are pixels.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SBitmapCore core;
        EXPECT_FALSE(core.setup(c.format, c.width, c.height));
        EXPECT_FALSE(core.hasBits());
        EXPECT_EQ(core.getWidth(), c.width) << "size kept for the caller to see";
    }
    SBitmapCore empty;
    empty.setup(SBitmapCore::kFormat32, 0, 10);
    // Fetchers are plain function pointers, so comparing with that of a new core shows that the
    // refused core went back to the one that reads no memory.
    EXPECT_EQ(empty.fetchPixel(), SBitmapCore().fetchPixel()) << "the empty fetcher";
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator refuses requests above 1 GiB in this program
// (SanitizerOptions.cpp): an image of 2 GiB that passes the size test must
// come back false from the refused allocation, not end the process.
TEST(SBitmapCore, RefusedAllocationAnswersFalse)
{
    // 65536 row bytes x 32767 rows are 2,147,418,112 bytes, 65,536 short of 2^31, so the size
    // itself is accepted and only the allocation can fail.
    SBitmapCore core;
    EXPECT_FALSE(core.setup(SBitmapCore::kFormat32, 16384, 32767));
    EXPECT_FALSE(core.hasBits());
}
#endif

TEST(SBitmapCore, PaletteTransparency)
{
    uint32_t palette[1 + 3] = { 3, 0xFF102030, 0xFF405060, 0xFF708090 };
    SBitmapCore opaque;
    ASSERT_TRUE(opaque.setup(SBitmapCore::kFormat8, 4, 4, palette));
    EXPECT_FALSE(opaque.isTransparent());
    const uint32_t* copy = opaque.getPalette();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy[3], 0xFF708090u);
    // Element 0 is the count, so element 4 is palette index 3, the first one past the three
    // entries given. A pixel with such an index reads as transparent.
    EXPECT_EQ(copy[4], 0u) << "entries past the count are transparent black";

    // One entry with alpha 0xFE instead of 0xFF is enough to make the whole bitmap count as
    // transparent.
    palette[2] = 0xFE405060;
    SBitmapCore translucent;
    ASSERT_TRUE(translucent.setup(SBitmapCore::kFormat8, 4, 4, palette));
    EXPECT_TRUE(translucent.isTransparent());

    // A count past 256 is cut to the table.
    uint32_t huge[1 + 256] = { 1000 };
    SBitmapCore cut;
    // The array really has only 256 entries, so trusting the count of 1000 would read beyond its
    // end.
    ASSERT_TRUE(cut.setup(SBitmapCore::kFormat8, 4, 4, huge));
    EXPECT_EQ(cut.getPalette()[0], 256u);
}

TEST(SBitmapCore, NestedReadLocksPublishOnce)
{
    SBitmapCore core;
    ASSERT_TRUE(core.setup(SBitmapCore::kFormat32, 4, 4));
    EXPECT_EQ(core.publishedPixels(), nullptr) << "nothing published before a lock";
    core.lockBits(false);
    uint8_t* first = core.getPixelBuffer();
    ASSERT_NE(first, nullptr);
    // A nested lock only raises the count. Pointers taken under the first lock stay good until the
    // last unlock, which withdraws the published address.
    core.lockBits(false);
    EXPECT_EQ(core.getPixelBuffer(), first);
    EXPECT_EQ(core.lockCount(), 2);
    core.unlockBits();
    EXPECT_EQ(core.publishedPixels(), first);
    core.unlockBits();
    EXPECT_EQ(core.publishedPixels(), nullptr);
    core.unlockBits();
    EXPECT_EQ(core.lockCount(), 0) << "an unpaired unlock does not go below zero";

    SBitmapCore frames;
    ASSERT_TRUE(frames.setup(SBitmapCore::kFormatFrameSource, 4, 4));
    // Even a write lock leaves the count at 0, so code that reads the count must not take 0 to
    // mean that a frame source is unusable.
    frames.lockBits(true);
    EXPECT_EQ(frames.lockCount(), 0) << "frame sources need no lock";
}

TEST(SBitmapCore, ReleasePixelsKeepsSizeAndFormat)
{
    SBitmapCore core;
    ASSERT_TRUE(core.setup(SBitmapCore::kFormat16, 6, 5));
    // The half level is handed to the core with a bare new and not deleted here.
    // releasePixels(false) leaves it in place, and only the call with true drops it.
    core.setHalfLevel(new SBitmapCore());
    core.releasePixels(false);
    EXPECT_FALSE(core.hasBits());
    EXPECT_EQ(core.getWidth(), 6);
    EXPECT_EQ(core.getHeight(), 5);
    EXPECT_EQ(core.format(), SBitmapCore::kFormat16);
    EXPECT_NE(core.halfLevel(), nullptr);
    core.releasePixels(true);
    EXPECT_EQ(core.halfLevel(), nullptr);
}

// Rebuilds the bits on request, as a decoded movie bitmap's item does.
class RebuildingItem final : public BitmapCacheItem {
public:
    explicit RebuildingItem(SBitmapCore* core)
        : BitmapCacheItem(1)
        , m_core(core)
    {
    }
    // Computed from the size that the core keeps after a purge, so it still answers when there are
    // no bits. Both factors are widened before they are multiplied.
    uint64_t byteSize() const override
    {
        return uint64_t(m_core->rowBytes()) * uint64_t(m_core->getHeight());
    }
    bool canPurge() const override { return true; }
    void purge() override { m_core->releasePixels(false); }
    // Takes width and height from the core itself, which works only because purge releases the
    // pixels without forgetting the size.
    void rebuild() override
    {
        ++rebuilds;
        m_core->setup(SBitmapCore::kFormat32, m_core->getWidth(), m_core->getHeight());
    }
    void addToCache() override { ++added; }
    void removeFromCache() override { ++removed; }
    int rebuilds = 0, added = 0, removed = 0;

private:
    SBitmapCore* m_core;
};

TEST(SBitmapCore, PurgedBitsAreRebuiltThroughTheCacheItem)
{
    SBitmapCore core;
    ASSERT_TRUE(core.setup(SBitmapCore::kFormat32, 3, 3));
    auto* item = new RebuildingItem(&core);
    core.setCacheItem(item);
    // Releasing the bits also takes the item out of the cache, once. The lock that follows finds
    // no bits and calls rebuild before it publishes an address, so the caller of lockBits notices
    // nothing.
    core.releasePixels(false);
    EXPECT_EQ(item->removed, 1);
    core.lockBits(false);
    EXPECT_NE(core.getPixelBuffer(), nullptr);
    EXPECT_EQ(item->rebuilds, 1);
    core.unlockBits();
}

TEST(SBitmapCore, SharesPurgeOrphanedCoresAndDeleteAtZero)
{
    auto* core = new SBitmapCore();
    ASSERT_TRUE(core->setup(SBitmapCore::kFormat32, 4, 4));
    // Asking for the record does not count as a use: the two retain calls below bring the count to
    // 2.
    BitmapShare* share = core->accessRecord();
    EXPECT_EQ(core->accessRecord(), share) << "made once";
    share->retain();
    share->retain();
    BitmapShare::release(share, false);
    EXPECT_TRUE(core->hasBits()) << "2 to 1 keeps the pixels of a core still in its movie";
    share->retain();
    // Marking alone frees nothing. The pixels go when the next release brings the count from 2 to
    // 1, and size and format outlive them.
    core->markOrphaned();
    BitmapShare::release(share, false);
    EXPECT_FALSE(core->hasBits()) << "2 to 1 purges an orphaned core";
    EXPECT_EQ(core->getWidth(), 4);
    EXPECT_EQ(core->format(), SBitmapCore::kFormat32);
    // The last release frees the share and the core (the sanitizer sees a
    // leak otherwise).
    BitmapShare::release(share, false);

    // A core destroyed first detaches from its share.
    auto* owner = new SBitmapCore();
    BitmapShare* kept = owner->accessRecord();
    kept->retain();
    kept->retain();
    delete owner;
    // The share outlives its core, and a null core tells the remaining holders that the bitmap is
    // gone.
    EXPECT_EQ(kept->core(), nullptr);
    BitmapShare::release(kept, false);
}

TEST(SBitmapCore, BorderCheck)
{
    struct Case {
        const char* name;
        int32_t width, height;
        int32_t opaqueX, opaqueY; // -1: no opaque pixel
        bool checked, border;
    };
    // An opaque pixel inside does not matter, as only the outer ring is examined. Where no check
    // is made, transparentBorder stays false, so an unexamined bitmap is treated as if its border
    // might be opaque.
    const Case kCases[] = {
        { "all transparent", 8, 6, -1, -1, true, true },
        { "opaque pixel inside", 8, 6, 3, 3, true, true },
        { "opaque pixel in the last column", 8, 6, 7, 2, true, false },
        { "opaque pixel in the bottom row", 8, 6, 4, 5, true, false },
        { "513 x 512 is never checked", 513, 512, -1, -1, false, false },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SBitmapCore core;
        ASSERT_TRUE(core.setup(SBitmapCore::kFormat32, c.width, c.height));
        core.lockBits(true);
        if (c.opaqueX >= 0) {
            auto* row = reinterpret_cast<uint32_t*>(core.getPixelBuffer() + c.opaqueY * core.rowBytes());
            row[c.opaqueX] = 0xFF000000;
        }
        core.unlockBits();
        // Has to follow the unlock: the pixel was written under a write lock, and write locks
        // discard the check.
        core.checkTransparentBorder();
        EXPECT_EQ(core.borderChecked(), c.checked);
        EXPECT_EQ(core.transparentBorder(), c.border);
    }
    SBitmapCore core;
    ASSERT_TRUE(core.setup(SBitmapCore::kFormat32, 4, 4));
    core.checkTransparentBorder();
    EXPECT_TRUE(core.borderChecked());
    core.lockBits(true);
    core.unlockBits();
    EXPECT_FALSE(core.borderChecked()) << "a write lock forgets the check";
}

TEST(SBitmapCore, SurfaceBackedCoreStaysLocked)
{
    // Declared before the core, so the surface outlives the core that points into its memory.
    MemoryPixelSurface surface(nullptr, nullptr, 5, 3, kSurface32Premultiplied);
    SBitmapCore core;
    core.initFromSurface(&surface, 5, 3);
    EXPECT_TRUE(core.isSurfaceBacked());
    EXPECT_TRUE(core.isTransparent());
    EXPECT_TRUE(core.noHalfLevels());
    EXPECT_EQ(core.lockCount(), 1);
    EXPECT_EQ(core.rowBytes(), 20);
    ASSERT_NE(core.publishedPixels(), nullptr);
    // A caller's unlock must not take away the core's own lock, or the published address would
    // vanish while the core is still in use. The pair is called here in the wrong order on
    // purpose, and the count stays 1.
    core.unlockBits();
    core.lockBits(true);
    EXPECT_EQ(core.lockCount(), 1) << "locks of a surface-backed core do not count";
    EXPECT_NE(core.publishedPixels(), nullptr);

    SBitmapCore bare;
    // Without a surface the core still has a format and size but publishes nothing.
    bare.initFromSurface(nullptr, 2, 2);
    EXPECT_EQ(bare.format(), SBitmapCore::kFormat32);
    EXPECT_EQ(bare.publishedPixels(), nullptr);
}

// A release asked for while a decode runs on another thread happens at the
// decode's end, with the argument of the last call.
TEST(SBitmapCore, ReleasesDuringADecodeWaitForItsEnd)
{
    for (bool lastDropsLevels : { false, true }) {
        SCOPED_TRACE(lastDropsLevels);
        SBitmapCore core;
        ASSERT_TRUE(core.setup(SBitmapCore::kFormat32, 4, 4));
        core.setHalfLevel(new SBitmapCore());
        // Queued before the thread starts, so the worker finds the core already marked. A second
        // request returns false, which tells the caller not to start another decode.
        ASSERT_TRUE(core.queueDecode());
        EXPECT_FALSE(core.queueDecode()) << "queued once";
        std::thread worker([&] {
            core.beginDecodeRun();
            // The first request carries the opposite argument, so the half level's fate shows
            // which of the two was remembered.
            core.releasePixels(!lastDropsLevels); // asked for while running...
            core.releasePixels(lastDropsLevels);
            EXPECT_TRUE(core.hasBits()) << "...and only recorded";
            core.endDecodeRun();
        });
        worker.join();
        EXPECT_TRUE(core.hasBits());
        // Ending the run on the worker does not release anything yet: the bits are still there
        // after the join. The recorded release is carried out in finishDecode, on the thread that
        // calls it.
        core.finishDecode();
        EXPECT_FALSE(core.hasBits());
        EXPECT_EQ(core.halfLevel() == nullptr, lastDropsLevels);
    }
}

// A thread that needs the bits while a decode is queued waits for it
// instead of decoding a second time.
TEST(SBitmapCore, EnsureBitsWaitsForAQueuedDecode)
{
    SBitmapCore core;
    // Must come before the thread is started; otherwise ensureBits could run first, find nothing
    // queued and return without waiting.
    ASSERT_TRUE(core.queueDecode());
    std::atomic<bool> decoded { false };
    std::thread worker([&] {
        // Gives the main thread time to enter ensureBits and wait there, which is the case of
        // interest. The expectations also hold if it arrives late.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        core.beginDecodeRun();
        core.setup(SBitmapCore::kFormat32, 4, 4);
        // Set before the run is ended, so a thread released by endDecodeRun is sure to see it.
        decoded = true;
        core.endDecodeRun();
    });
    core.ensureBits();
    EXPECT_TRUE(decoded.load());
    EXPECT_TRUE(core.hasBits());
    // The test does not call finishDecode itself, so the cleared mark shows that ensureBits
    // completed the hand-over after its wait.
    EXPECT_FALSE(core.decodeQueued());
    // The checks above use EXPECT, which lets the test go on to this join; leaving the test with
    // the thread still joinable would terminate the program.
    worker.join();
}

using SBitmapCoreDeathTest = ::testing::Test;

// A guarded copy that disagrees with its value ends the process before the
// value is used.
TEST(SBitmapCoreDeathTest, CorruptedGuardedCopyEndsTheProcess)
{
    // In this style the child process runs the test program again from its start instead of
    // continuing from a fork, which also works when other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The object's bytes are copied out, one bit of the last byte is flipped and the bytes are
    // copied back, so the first copy still says 640 and only the comparison in get can notice. The
    // volatile target keeps the read from being optimised away.
    EXPECT_DEATH(
        {
            Guarded<int32_t> width(640);
            // What a stray write into the second copy does.
            unsigned char bytes[sizeof width];
            std::memcpy(bytes, &width, sizeof width);
            bytes[sizeof width - 1] ^= 0x40;
            std::memcpy(static_cast<void*>(&width), bytes, sizeof width);
            volatile int32_t read = width.get();
            (void)read;
        },
        "");
}

} // namespace
