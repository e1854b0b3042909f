// render/bitmap/codecs/tests/AsyncDecodeTest.cpp: a core decoded by a
// worker: the player's thread waits for it rather than decoding twice, and
// releases asked for while it runs happen when it finishes.
#include "render/bitmap/codecs/AsyncBitmapDecode.h"

#include "render/bitmap/cache/BitmapCache.h"
#include "render/bitmap/codecs/tests/RecordFixture.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace recordtest;

// Takes AsyncBitmapDecode jobs through their possible ends: start ties a job to a core, run
// decodes on a second thread, and complete, abandon or cancel closes it. wordsOf reads the core's
// pixels on the test's own thread, which shows whether a core still delivers them. Checks on a
// job's outcome come after the join, so they do not depend on how the threads interleave.
class AsyncDecode : public Records { };

TEST_F(AsyncDecode, AskingForPixelsDuringTheDecodeWaitsForTheWorker)
{
    const std::vector<uint8_t> tag = jpeg2Tag(pngFile(16, 16, true));
    // A second core over the same tag, decoded without a job, supplies the reference pixels.
    const std::vector<uint32_t> expected = wordsOf(*coreOver(tag));
    SBitmapCore* core = coreOver(tag);
    std::unique_ptr<AsyncBitmapDecode> job(AsyncBitmapDecode::start(core, player(), nullptr));
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(AsyncBitmapDecode::start(core, player(), nullptr), nullptr) << "one job per core";
    std::thread worker([&] {
        // Gives wordsOf time to ask before the decode has begun, so that it meets a queued job and
        // not finished pixels.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        job->run();
    });
    // Blocks until the worker ends; its pixels are the answer.
    const std::vector<uint32_t> words = wordsOf(*core);
    worker.join();
    EXPECT_EQ(words, expected);
    job->complete();
    EXPECT_TRUE(core->cacheItem()->isListed());
    EXPECT_FALSE(core->decodeQueued());
}

TEST_F(AsyncDecode, ReleasesAskedWhileTheDecodeRunsAreDoneByTheFinish)
{
    SBitmapCore* core = coreOver(jpeg2Tag(pngFile(8, 8, false)));
    std::unique_ptr<AsyncBitmapDecode> job(AsyncBitmapDecode::start(core, player(), nullptr));
    ASSERT_NE(job, nullptr);
    // The worker has begun: a release is only recorded.
    core->beginDecodeRun();
    // Asked for before the worker thread exists, with the run marked as begun by hand, so the
    // release falls inside the run whatever the timing.
    core->releasePixels(true);
    std::thread worker([&] { job->run(); });
    worker.join();
    EXPECT_TRUE(core->hasBits()) << "the worker's pixels stand until the finish";
    job->complete();
    EXPECT_FALSE(core->hasBits()) << "the recorded release ran";
    EXPECT_FALSE(core->cacheItem()->isListed());
    EXPECT_FALSE(wordsOf(*core).empty()) << "and the core decodes again on use";
}

TEST_F(AsyncDecode, CancelAndAbandonLeaveNoWaiterBehind)
{
    SBitmapCore* core = coreOver(jpeg2Tag(pngFile(4, 4, false)));
    std::unique_ptr<AsyncBitmapDecode> job(AsyncBitmapDecode::start(core, player(), nullptr));
    // run is never called for this job; a core left queued would make the wordsOf below wait for a
    // worker that never comes.
    job->abandon();
    EXPECT_FALSE(core->decodeQueued());
    EXPECT_FALSE(wordsOf(*core).empty()) << "decoded on the player's thread";

    SBitmapCore* other = coreOver(jpeg2Tag(pngFile(4, 4, false)));
    std::unique_ptr<AsyncBitmapDecode> cancelled(AsyncBitmapDecode::start(other, player(), nullptr));
    std::thread worker([&] { cancelled->run(); });
    // May arrive before, during or after run; the expectations hold for each order.
    cancelled->cancel();
    worker.join();
    EXPECT_TRUE(cancelled->cancelled());
    EXPECT_FALSE(other->decodeQueued());
}

} // namespace
