// media/stream/file/tests/FilePlaybackTest.cpp
#include "media/stream/file/FilePlayback.h"

#include "media/stream/decode/NetStreamBuffer.h"
#include "media/stream/decode/tests/VqvTestFile.h"
#include "media/stream/file/tests/RecordingPlaybackHost.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "platform/ios/CTFileManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using streamtests::VqvFile;

namespace {

using Host = filetests::RecordingPlaybackHost;

// Drives FilePlayback, which reads on a thread of its own, against a host that records what it
// reports. A case creates the player with make, feeds it a temporary file or bytes through onData,
// waits in settle until the thread is idle, then calls tick, where the statuses come out. The
// session root is new for each case, as are the host and its play buffer. The player is reference
// counted, so a case that releases it must also set playback to null.
class FilePlaybackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = CTFileManager::makeSessionRoot();
        CTFileManager::setHostRoot(root.c_str());
        CTFileManager::clearFaults();
        // Only a buffer time above zero lets messages pass from the player into the play buffer.
        // Cases that want them to stay in the player's ring set it to 0 themselves.
        host.buffer.setBufferTime(100);
    }
    void TearDown() override
    {
        // The player goes first, while its host and the folder with its file still exist. A case
        // that released it has left null here, so it is not released twice.
        if (playback)
            playback->releaseRef();
        CTFileManager::clearFaults();
        CTFileManager::setHostRoot(nullptr);
        std::string command = "rm -rf '" + root + "'";
        (void)std::system(command.c_str());
    }
    std::string writeFile(const std::vector<uint8_t>& bytes)
    {
        // The name is fixed and the file is truncated, so a case has one media file at a time and
        // a second call replaces the first.
        const std::string path = root + "/movie.vqv";
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return path;
    }
    // Overwrites the pointer without releasing what it held, so a loop over versions has to
    // release the old player and set null before its next round.
    void make(int version = 11) { playback = new FilePlayback(&host, version, true); }
    void openLocal(const std::string& path) { playback->open({ "file://" + path, 2, path }); }
    // The path stays empty because the case plays the download itself and supplies the bytes
    // through onData.
    void openHttp() { playback->open({ "http://127.0.0.1/movie.vqv", 0, "" }); }
    // The thread has gone idle: it read all it could.
    void settle()
    {
        // Waits at most about two seconds (400 rounds of 5 ms). Idle is checked again 20 ms later,
        // since the thread may only be between two steps. Running out of rounds reports nothing;
        // the checks that follow have to notice.
        for (int i = 0; i < 400; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (playback->threadIdle() && playback->pendingBytes() == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (playback->threadIdle())
                    return;
            }
        }
    }
    // Ticks until a status code appears (or a while passed).
    void tickUntil(const std::string& code)
    {
        // Looks through all statuses recorded so far, so a code left from an earlier step ends the
        // wait after a single tick.
        for (int i = 0; i < 400; ++i) {
            playback->tick();
            for (const auto& s : host.statuses)
                if (s == code)
                    return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    int count(const std::string& code) const
    {
        return int(std::count(host.statuses.begin(), host.statuses.end(), code));
    }
    // Every message the ring holds, oldest first.
    std::vector<std::shared_ptr<MediaMessageBuffer>> drain()
    {
        std::vector<std::shared_ptr<MediaMessageBuffer>> out;
        // Takes straight from the player, past the host's buffer, and ends at the first null.
        while (auto m = playback->takeMessage())
            out.push_back(std::move(m));
        return out;
    }

    std::string root;
    Host host;
    FilePlayback* playback = nullptr;
};

// Frame i gives an audio tag and then a video tag, both at i * 40 ms, with a key frame in every
// tenth. clip(25) thus ends at 960 ms and has key frames at 0, 400 and 800.
VqvFile clip(int frames)
{
    VqvFile file;
    for (int i = 0; i < frames; ++i) {
        file.audio(uint32_t(i * 40));
        file.video(uint32_t(i * 40), i % 10 == 0);
    }
    return file;
}

TEST_F(FilePlaybackTest, AThreeByteFileIsNeverIdentifiedAndPostsNothing)
{
    make();
    openLocal(writeFile({ 'V', 'Q', 'V' }));
    settle();
    // Statuses are posted by tick, so silence proves something only after some ticks.
    for (int i = 0; i < 10; ++i)
        playback->tick();
    EXPECT_TRUE(host.statuses.empty());
    EXPECT_EQ(playback->kind(), FilePlayback::kUnknown);
}

TEST_F(FilePlaybackTest, AMissingFileIsNotFoundOncePerOpenAndNeverStarts)
{
    make();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        openLocal(root + "/none.vqv");
        tickUntil("NetStream.Play.StreamNotFound");
        // On the second attempt the first status is still recorded and tickUntil returns at once,
        // so this pause and the ticks after it give the new report time to arrive. They would also
        // bring out a repeated one.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        for (int i = 0; i < 10; ++i)
            playback->tick();
        // The list is not cleared between attempts, so the expected count is 1 and then 2.
        EXPECT_EQ(count("NetStream.Play.StreamNotFound"), attempt);
    }
    EXPECT_EQ(count("NetStream.Play.Start"), 0);
}

TEST_F(FilePlaybackTest, ADownloadShorterThanAnnouncedEndsAndStopsOnceTheBufferEmpties)
{
    for (int version : { 10, 11 }) {
        SCOPED_TRACE(version);
        host.statuses.clear();
        host.buffer.clear();
        make(version);
        openHttp();
        const VqvFile file = clip(5);
        // Announces 5000 bytes more than it delivers, so the byte count alone cannot tell the
        // player that the data is complete.
        playback->onData(file.bytes.data(), file.bytes.size(), int64_t(file.bytes.size()) + 5000);
        tickUntil("NetStream.Play.Start");
        settle();
        // A null pointer with zero bytes ends the download, and kEndOfData follows from it.
        playback->onData(nullptr, 0, 0);
        settle();
        EXPECT_TRUE(playback->flags() & FilePlayback::kEndOfData);
        for (int i = 0; i < 5; ++i)
            playback->tick();
        EXPECT_EQ(count("NetStream.Play.Stop"), 0) << "the buffer still holds messages";
        // The decoders take what the buffer holds, tick after tick.
        for (int i = 0; i < 5; ++i) {
            // No decoder runs here, so the case empties every kind by hand. It does so in several
            // rounds because a tick may move further messages in.
            for (int kind = 0; kind < NetStreamBuffer::kKindCount; ++kind)
                host.buffer.takeAll(kind);
            playback->tick();
        }
        EXPECT_EQ(count("NetStream.Play.Stop"), 1);
        // The flush status is the one difference expected between the two versions: one for
        // version 10, none for 11.
        EXPECT_EQ(count("NetStream.Buffer.Flush"), version <= 10 ? 1 : 0);
        playback->releaseRef();
        playback = nullptr;
    }
}

TEST_F(FilePlaybackTest, AHandlerThatClosesOnPlayStartEndsTheTicksStatuses)
{
    make();
    openLocal(writeFile(clip(3).bytes));
    settle();
    host.buffer.setBufferTime(0);
    // The clip ends at 80 ms, so this seek fails and leaves a second status waiting behind the
    // start. Without it the case could not show that closing cuts the tick short.
    playback->requestSeek(999999);
    playback->wake();
    settle();
    host.onStatus = [this](const std::string& code) {
        if (code == "NetStream.Play.Start") {
            // Drops the fixture's reference while tick is still running on the same player; the
            // null keeps TearDown from releasing it again.
            playback->releaseRef();
            playback = nullptr;
        }
    };
    FilePlayback* p = playback;
    p->tick();
    EXPECT_EQ(host.statuses, std::vector<std::string> { "NetStream.Play.Start" });
}

TEST_F(FilePlaybackTest, ABufferTimeOfZeroGetsNoMessages)
{
    host.buffer.setBufferTime(0);
    make();
    openLocal(writeFile(clip(4).bytes));
    settle();
    for (int i = 0; i < 5; ++i)
        playback->tick();
    // Playback still starts; only the hand-over of messages is held back, and they stay queued in
    // the player.
    EXPECT_EQ(count("NetStream.Play.Start"), 1);
    EXPECT_FALSE(host.buffer.hasMedia());
    EXPECT_GT(playback->queuedMessages(), 0u);
}

TEST_F(FilePlaybackTest, MetadataPreloadPassesOnlyDataWithOnePlaceholder)
{
    VqvFile file;
    file.tag(18, 0, { 2, 0, 10, 'o', 'n', 'M', 'e', 't', 'a', 'D', 'a', 't', 'a' });
    file.audio(0).audio(40).video(40, true).audio(80);
    make();
    openLocal(writeFile(file.bytes));
    settle();
    playback->deliverPreloadData();
    // Five tags become two messages: the data tag itself, and one empty data message for the four
    // audio and video tags together.
    ASSERT_EQ(host.data.size(), 2u);
    EXPECT_EQ(host.data[0]->type(), 18);
    EXPECT_GT(host.data[0]->dataSize(), 0u);
    EXPECT_EQ(host.data[1]->type(), 18);
    EXPECT_EQ(host.data[1]->dataSize(), 0u);
    EXPECT_EQ(host.data[1]->timestamp(), 0u);
}

TEST_F(FilePlaybackTest, AHeaderLongerThanTheBytesSoFarWaitsThenStarts)
{
    make();
    openHttp();
    VqvFile file(5, 200);
    file.audio(0).video(0, true);
    // The first 40 bytes end inside the header, so the player has to wait although it knows the
    // total size.
    playback->onData(file.bytes.data(), 40, int64_t(file.bytes.size()));
    settle();
    for (int i = 0; i < 5; ++i)
        playback->tick();
    EXPECT_EQ(count("NetStream.Play.Start"), 0);
    // Continues at offset 40 and repeats the same total, as a later piece of one download.
    playback->onData(file.bytes.data() + 40, file.bytes.size() - 40, int64_t(file.bytes.size()));
    tickUntil("NetStream.Play.Start");
    EXPECT_EQ(count("NetStream.Play.Start"), 1);
    EXPECT_EQ(playback->kind(), FilePlayback::kVqv);
}

TEST_F(FilePlaybackTest, ASeekInTheIndexSnapsForwardToTheNextKeyFrame)
{
    host.buffer.setBufferTime(0);
    make();
    openLocal(writeFile(clip(30).bytes));
    settle();
    // Discards what was read from the start of the file, so the first message drained later can
    // only come from the seek.
    drain();
    // Tags at 0, 40, ... with key frames every 400 ms: 500 ms lands on
    // the tags of 480 and moves on to the key frame of 800, at the first
    // tag of its time (the audio tag).
    playback->requestSeek(500);
    playback->wake();
    settle();
    auto after = drain();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[0]->timestamp(), 800u);
    EXPECT_EQ(after[0]->type(), 8);
    EXPECT_EQ(after[1]->type(), 9);
    // The upper four bits of the first video byte give the frame kind, and 1 is a key frame.
    EXPECT_EQ(after[1]->payload()[0] >> 4, 1);
    playback->tick();
    EXPECT_EQ(count("NetStream.Seek.Notify"), 1);
}

TEST_F(FilePlaybackTest, ASeekPastTheIndexScansTagsThenSeeks)
{
    host.buffer.setBufferTime(0);
    make();
    openLocal(writeFile(clip(300).bytes));
    settle();
    // The ring is full; the index ends far before 10 s.
    const size_t indexed = playback->vqvIndex().size();
    // With two tags per 40 ms, 400 entries reach only 8 s, so the target lies outside the index.
    ASSERT_LT(indexed, 400u);
    playback->requestSeek(10000);
    playback->wake();
    settle();
    // The tag at 10 s belongs to frame 250, behind 500 earlier tags, so the scan must have indexed
    // at least those. Frame 250 is a key frame, hence the exact time below.
    EXPECT_GE(playback->vqvIndex().size(), 500u);
    auto after = drain();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[0]->timestamp(), 10000u);
}

TEST_F(FilePlaybackTest, ASeekPastTheEndIsInvalidFromVersionEightAndPendingBefore)
{
    for (int version : { 7, 8 }) {
        SCOPED_TRACE(version);
        host.statuses.clear();
        // The host keeps the last details it was given, so the previous version's text must not
        // remain.
        host.lastDetails.clear();
        host.buffer.setBufferTime(0);
        make(version);
        openLocal(writeFile(clip(25).bytes));
        settle();
        playback->requestSeek(60000);
        playback->wake();
        settle();
        for (int i = 0; i < 5; ++i)
            playback->tick();
        if (version >= 8) {
            EXPECT_EQ(count("NetStream.Seek.InvalidTime"), 1);
            // The last key frame is the one of 800 ms.
            EXPECT_EQ(host.lastDetails, "0.8");
        } else {
            EXPECT_EQ(count("NetStream.Seek.InvalidTime"), 0);
            // Before version 8 the request stays set and no status tells of it.
            EXPECT_TRUE(playback->flags() & FilePlayback::kSeekRequested);
        }
        playback->releaseRef();
        playback = nullptr;
    }
}

TEST_F(FilePlaybackTest, AFullVolumeFailsTheSpooledWriteAndClosesTheStream)
{
    make();
    openHttp();
    // Set after the open so that the write is what fails. With exactly this much free a scratch
    // write is refused; one byte more would let it through.
    CTFileManager::faults().freeBytes = 104857600;
    const VqvFile file = clip(2);
    playback->onData(file.bytes.data(), file.bytes.size(), -1);
    settle();
    EXPECT_EQ(host.closes, 1);
}

} // namespace
