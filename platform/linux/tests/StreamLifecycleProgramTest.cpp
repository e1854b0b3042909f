// platform/linux/tests/StreamLifecycleProgramTest.cpp: the player's walks
// of its streams as the main program reaches them. A movie plays an MP4
// file on a NetStream of a connection to null (HostFileStreamVideo); its
// stream, set to hold the hardware exclusively, gives its decoder up when
// the application leaves the screen and decodes again when it is back
// (the life-cycle listener stops and restarts the player's video), and
// likewise around a pause event and the player's own resume event.
#include "media/stream/netstream/NetStream.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostSession.h"
#include "player/core/PlayerStreams.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace linuxhost::streamlifecycle {
namespace {

namespace fs = std::filesystem;

// The first NetStream of the player's connections.
struct FirstStream final : StreamVisitor {
    NetStream* found = nullptr;
    bool visitStream(NetStreamHooks* stream) override
    {
        found = dynamic_cast<NetStream*>(stream);
        return found != nullptr;
    }
};

class StreamLifecycleProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("vh-stream-lifecycle-" + std::to_string(getpid()));
        fs::create_directories(dir);
        fs::copy_file(std::string(VH_MP4_FIXTURES) + "/faststart.mp4", dir / "faststart.mp4");
        fs::copy_file(VH_FILE_STREAM_VIDEO_MOVIE, dir / "file-stream-video.qmv");
        ASSERT_TRUE(session.open((dir / "file-stream-video.qmv").string(), nullptr)) << session.error();
    }
    void TearDown() override { fs::remove_all(dir); }

    NetStream* stream()
    {
        FirstStream first;
        session.player()->forEachStream(first);
        return first.found;
    }
    // Frames until the stream decodes (or a bound of them).
    bool framesUntilDecoding()
    {
        for (int frame = 0; frame < 200; ++frame) {
            if (NetStream* s = stream(); s && s->decoder())
                return true;
            session.runFrame();
        }
        return false;
    }

    fs::path dir;
    HostSession session;
};

TEST_F(StreamLifecycleProgramTest, TheStreamGivesItsDecoderUpOffScreenAndWhilePausedAndDecodesAgainAfter)
{
    ASSERT_TRUE(framesUntilDecoding()) << "the movie's stream never decoded";
    NetStream* playing = stream();
    playing->setDecodeOptions(playing->decodeOptions() | NetStream::kExclusiveHardware);
    CTPlayer* player = session.player();

    struct Case {
        const char* name;
        int leave;
        int back;
    } cases[] = {
        // The application resigns active and becomes active again.
        { "off screen and back", 7, 8 },
        // A pause event, then the player's own resume event (no data).
        { "paused and resumed", 12, 13 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->handlePlayerEvent(c.leave, nullptr);
        EXPECT_EQ(playing->decoder(), nullptr) << "the stream gave its decoder up";
        for (int frame = 0; frame < 5; ++frame)
            session.runFrame();
        EXPECT_EQ(playing->decoder(), nullptr) << "and does not take one while away";
        player->handlePlayerEvent(c.back, nullptr);
        EXPECT_FALSE(player->paused());
        EXPECT_TRUE(framesUntilDecoding()) << "it decodes again";
        EXPECT_EQ(stream(), playing);
        // and plays on from where it was.
        const double before = playing->time();
        for (int frame = 0; frame < 10; ++frame)
            session.runFrame();
        EXPECT_GT(playing->time(), before);
        EXPECT_NE(playing->decoder(), nullptr);
    }
}

} // namespace
} // namespace linuxhost::streamlifecycle
