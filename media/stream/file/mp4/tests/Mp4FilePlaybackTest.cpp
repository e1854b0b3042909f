// media/stream/file/mp4/tests/Mp4FilePlaybackTest.cpp: MP4 files played by
// the file player through the installed container reader.
#include "media/stream/file/FilePlayback.h"
#include "media/stream/file/mp4/Mp4ContainerReader.h"
#include "media/stream/file/tests/RecordingPlaybackHost.h"

#include "media/stream/decode/NetStreamBuffer.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "platform/ios/CTFileManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace mp4playback {

using Host = filetests::RecordingPlaybackHost;

// Plays two fixture files through a FilePlayback whose host records statuses and details, once as
// a download fed in pieces and once from a local copy. The test fixture installs the container
// factory, creates the player and releases it afterwards. In the tests, data or a seek goes in,
// settle waits for the player's thread, tick runs, and only then are statuses counted and messages
// drained. The expectations read the payload bytes of the drained messages.
std::vector<uint8_t> fixture(const char* name)
{
    std::ifstream in(std::string(VH_MP4_FIXTURES) + "/" + name, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The end of the top-level movie box.
size_t movieBoxEnd(const std::vector<uint8_t>& file)
{
    // The walk adds up big-endian 32-bit box sizes from offset 0. A size below 8 cannot cover the
    // box's own header, so it stops the walk there, and the result 0 means that no movie box was
    // found.
    size_t at = 0;
    while (at + 8 <= file.size()) {
        const size_t size
            = size_t(file[at]) << 24 | size_t(file[at + 1]) << 16 | size_t(file[at + 2]) << 8 | file[at + 3];
        if (std::equal(file.begin() + long(at) + 4, file.begin() + long(at) + 8, "moov"))
            return at + size;
        if (size < 8)
            break;
        at += size;
    }
    return 0;
}

bool hasText(const MediaMessageBuffer& m, const std::string& text)
{
    const uint8_t* p = m.payload();
    // With an empty payload both pointers are equal, so a non-empty text is reported as absent.
    return std::search(p, p + m.dataSize(), text.begin(), text.end()) != p + m.dataSize();
}

class Mp4FilePlaybackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The factory is set before the player exists and is cleared in TearDown only after the
        // player has been released.
        setMp4ContainerFactory(&makeMp4ContainerReader);
        host.buffer.setBufferTime(0);
        playback = new FilePlayback(&host, 11, true);
    }
    void TearDown() override
    {
        playback->releaseRef();
        setMp4ContainerFactory(nullptr);
    }
    void settle()
    {
        // Polls every 5 ms for at most 400 rounds, about two seconds of sleep. Idle with nothing
        // pending must still hold for the thread 20 ms later, which covers a thread caught between
        // two pieces of work. On a timeout it returns without failing, and the expectations that
        // follow decide the test.
        for (int i = 0; i < 400; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (playback->threadIdle() && playback->pendingBytes() == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (playback->threadIdle())
                    return;
            }
        }
    }
    int count(const std::string& code) const
    {
        // Counts over all statuses recorded so far, so an expected 1 late in a test means once
        // since the test began.
        return int(std::count(host.statuses.begin(), host.statuses.end(), code));
    }
    std::vector<std::shared_ptr<MediaMessageBuffer>> drain()
    {
        std::vector<std::shared_ptr<MediaMessageBuffer>> out;
        // Stops at the first null message and leaves the queue empty, so a later drain sees only
        // what was queued after this one.
        while (auto m = playback->takeMessage())
            out.push_back(std::move(m));
        return out;
    }

    Host host;
    FilePlayback* playback = nullptr;
};

TEST_F(Mp4FilePlaybackTest, ADownloadStartsOnlyOnceItsMovieBoxHasArrived)
{
    const std::vector<uint8_t> file = fixture("moov-last.mp4");
    const size_t moovEnd = movieBoxEnd(file);
    // Keeps the test meaningful: the movie box has to end in the second half of the file. It also
    // catches the 0 that movieBoxEnd returns when it finds no box.
    ASSERT_GT(moovEnd, file.size() / 2);
    playback->open({ "http://127.0.0.1/movie.mp4", 0, "" });
    const size_t piece = 4096;
    for (size_t at = 0; at < file.size(); at += piece) {
        // The last piece is cut to what remains; a file of 10000 bytes arrives as 4096, 4096 and
        // 1808.
        const size_t n = std::min(piece, file.size() - at);
        playback->onData(file.data() + at, n, int64_t(file.size()));
        settle();
        playback->tick();
        // The piece that completes the movie box is exempt, since playback may start from that
        // moment on.
        if (at + n < moovEnd) {
            ASSERT_EQ(count("NetStream.Play.Start"), 0) << "after " << at + n << " bytes";
        }
    }
    EXPECT_EQ(count("NetStream.Play.Start"), 1);
    EXPECT_EQ(playback->kind(), FilePlayback::kMp4);
    auto messages = drain();
    ASSERT_GT(messages.size(), 30u);
    EXPECT_EQ(messages[0]->type(), 15);
    EXPECT_TRUE(hasText(*messages[0], "onMetaData"));
    // The AVC configuration record, then the first picture, a sync sample.
    auto firstVideo = std::find_if(messages.begin(), messages.end(), [](auto& m) { return m->type() == 9; });
    ASSERT_NE(firstVideo, messages.end());
    // 0x17 joins frame type 1, a key frame, with codec 7, AVC. The second byte is 0 for a
    // configuration, 1 for a picture and 2 for the end of sequence.
    EXPECT_EQ((*firstVideo)->payload()[0], 0x17);
    EXPECT_EQ((*firstVideo)->payload()[1], 0x00);
    EXPECT_EQ(messages.back()->type(), 9);
    EXPECT_EQ(messages.back()->payload()[1], 0x02) << "the end of sequence closes the file";
}

TEST_F(Mp4FilePlaybackTest, ALocalFilePlaysItsTextAndSeeksToASyncSampleOrFailsPastTheEnd)
{
    const std::vector<uint8_t> file = fixture("faststart.mp4");
    const std::string root = CTFileManager::makeSessionRoot();
    const std::string path = root + "/faststart.mp4";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the player opens the path.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), long(file.size()));
    playback->open({ "file://" + path, 2, path });
    settle();
    playback->tick();
    EXPECT_EQ(count("NetStream.Play.Start"), 1);
    auto messages = drain();
    EXPECT_TRUE(
        std::any_of(messages.begin(), messages.end(), [](auto& m) { return hasText(*m, "onTextData"); }));
    EXPECT_TRUE(playback->flags() & FilePlayback::kEndOfData);

    // GOPs of 7 pictures at 10 fps: 1.5 s resumes at the sync picture of
    // 1.4 s, behind the AVC and AAC configurations stamped with its time.
    playback->requestSeek(1500);
    playback->wake();
    settle();
    playback->tick();
    EXPECT_EQ(count("NetStream.Seek.Notify"), 1);
    auto after = drain();
    ASSERT_GE(after.size(), 3u);
    auto configAt = [&](uint8_t type, uint8_t second) {
        // The size test comes before payload()[1] is read, because a message may have fewer than
        // two bytes.
        return std::find_if(after.begin(), after.end(),
            [&](auto& m) { return m->type() == type && m->dataSize() > 1 && m->payload()[1] == second; });
    };
    auto avc = configAt(9, 0x00);
    auto aac = configAt(8, 0x00);
    ASSERT_NE(avc, after.end());
    ASSERT_NE(aac, after.end());
    EXPECT_EQ((*avc)->timestamp(), 1400u);
    EXPECT_EQ((*aac)->timestamp(), 1400u);
    auto picture = configAt(9, 0x01);
    ASSERT_NE(picture, after.end());
    // Iterators into the same vector compare by position, so this checks that the configuration
    // was queued ahead of the picture.
    EXPECT_GT(picture, avc);
    EXPECT_EQ((*picture)->payload()[0], 0x17);

    playback->requestSeek(60000);
    playback->wake();
    settle();
    playback->tick();
    EXPECT_EQ(count("NetStream.Seek.InvalidTime"), 1);
    // Sync pictures fall at 0, 700, 1400, 2100 and 2800 ms, so the detail reported with the failed
    // seek equals the time of the last one, in seconds.
    EXPECT_EQ(host.lastDetails, "2.8");
    std::system(("rm -rf '" + root + "'").c_str());
}

} // namespace mp4playback
