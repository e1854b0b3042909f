// platform/linux/tests/HostMediaDecoderProgramTest.cpp: the stand-in
// hardware decoder as the main program reaches it: the view hands it out,
// a stream that prefers hardware decoding takes it, and the player's
// network step runs the stream's update, which feeds it and reads back the
// picture size. With the host's setting off, the stream plays on its own
// clock through the threaded decoder.
#include "media/stream/decode/ThreadedDecoder.h"
#include "media/stream/netstream/NetStream.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/decoder/HostMediaDecoder.h"
#include "player/display/DisplayList.h"
#include "player/input/View.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The AVC tags of a file the ffmpeg CLI writes (VQV tags).
std::vector<std::shared_ptr<MediaMessageBuffer>> avcMessages(const fs::path& dir)
{
    const std::string path = (dir / "clip.vqv").string();
    const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25 -t 1 -c:v libx264 "
                             "-preset fast -pix_fmt yuv420p -f flv "
        + path;
    std::vector<std::shared_ptr<MediaMessageBuffer>> messages;
    if (std::system(make.c_str()) != 0)
        return messages;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    for (size_t at = 13; at + 11 <= file.size();) {
        const uint8_t* h = &file[at];
        const uint32_t size = uint32_t(h[1]) << 16 | uint32_t(h[2]) << 8 | h[3];
        if (at + 11 + size > file.size())
            break;
        if (h[0] == 9) {
            auto message = std::make_shared<MediaMessageBuffer>(size);
            message->setType(9);
            message->setTimestamp(uint32_t(h[7]) << 24 | uint32_t(h[4]) << 16 | uint32_t(h[5]) << 8 | h[6]);
            message->append(h + 11, size);
            message->setSizeField(size);
            messages.push_back(std::move(message));
        }
        at += 11 + size + 4;
    }
    return messages;
}

class HostMediaDecoderProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("host-decoder-program-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        ASSERT_TRUE(session.open(VH_DEMO_MOVIE, nullptr)) << session.error();
        // The view's display context, whose decoder hook is asked, comes
        // with the first painted frame.
        session.runFrame();
    }
    void TearDown() override
    {
        unsetenv("VH_HOST_MEDIA_DECODER");
        fs::remove_all(dir);
    }
    View& view() { return session.player()->mainDisplayList()->view(); }

    fs::path dir;
    HostSession session;
};

TEST_F(HostMediaDecoderProgramTest, TheViewHandsOutTheStandInUnlessTheSettingIsOff)
{
    MediaDecoder* decoder = view().createVideoDecoder(7, true);
    ASSERT_NE(dynamic_cast<HostMediaDecoder*>(decoder), nullptr);
    decoder->release();
    EXPECT_EQ(view().createVideoDecoder(4, true), nullptr) << "VP6 is no codec of the stand-in";
    setenv("VH_HOST_MEDIA_DECODER", "0", 1);
    EXPECT_EQ(view().createVideoDecoder(7, true), nullptr);
}

TEST_F(HostMediaDecoderProgramTest, APlayerStepFeedsTheStandInAndReadsItsPictureSize)
{
    const auto messages = avcMessages(dir);
    if (messages.empty())
        GTEST_SKIP() << "the ffmpeg CLI could not write the clip";
    struct Case {
        bool standIn;
    } cases[] = { { true }, { false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.standIn ? "stand-in on" : "stand-in off");
        if (!c.standIn)
            setenv("VH_HOST_MEDIA_DECODER", "0", 1);
        auto stream = std::make_unique<NetStream>(session.player(), nullptr, nullptr);
        stream->setDecodeOptions(NetStream::kPreferHardware | NetStream::kReplayQueueOn);
        for (const auto& message : messages)
            stream->playBuffer().push(message);
        stream->playBuffer().setReachedEnd(true);
        stream->setEndReachedByServer(true);
        stream->requestDecoderStart();
        const double before = stream->time();
        for (int frame = 0; frame < 30; ++frame)
            session.runFrame();
        if (c.standIn) {
            ASSERT_NE(stream->decoder(), nullptr);
            auto* decoder = dynamic_cast<HostMediaDecoder*>(stream->decoder());
            ASSERT_NE(decoder, nullptr);
            EXPECT_EQ(stream->decodingMode(), kModeHardware);
            // Every picture message (packet type 1; not the header or the
            // end of sequence) is decoded.
            const size_t pictures = size_t(std::count_if(messages.begin(), messages.end(),
                [](const auto& m) { return m->dataSize() > 1 && m->payload()[1] == 1; }));
            // The stand-in decodes on a thread of its own, on the wall
            // clock, while these frames follow each other as fast as they
            // are made: they go on, resting a little, until every picture
            // was decoded or a few seconds passed.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (decoder->decodedPictures() < pictures && std::chrono::steady_clock::now() < deadline) {
                session.runFrame();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            EXPECT_EQ(decoder->decodedPictures(), pictures);
            stream->currentVideoDecoder();
            EXPECT_EQ(stream->codecs().videoWidth, 160);
            EXPECT_EQ(stream->codecs().videoHeight, 120);
        } else {
            // The threaded decoder finds no AVC decoder without the
            // platform's, so the play fails and no decoder is kept.
            EXPECT_EQ(stream->decoder(), nullptr);
            EXPECT_EQ(stream->decodingMode(), kModeSoftware);
            EXPECT_TRUE(stream->currentFrame().empty());
            EXPECT_GE(stream->time(), before);
        }
    }
}

// A stream with no hardware preference decodes in software: the threaded
// decoder takes the view's AVC decoder as its platform entry and the
// pictures come out of its pool. With the host's setting off it lists no
// AVC, so the stream keeps its clock on the null decoder.
TEST_F(HostMediaDecoderProgramTest, ASoftwareStreamDecodesAvcThroughThePlatformEntry)
{
    const auto messages = avcMessages(dir);
    if (messages.empty())
        GTEST_SKIP() << "the ffmpeg CLI could not write the clip";
    for (const bool standIn : { true, false }) {
        SCOPED_TRACE(standIn ? "stand-in on" : "stand-in off");
        if (!standIn)
            setenv("VH_HOST_MEDIA_DECODER", "0", 1);
        auto stream = std::make_unique<NetStream>(session.player(), nullptr, nullptr);
        stream->setDecodeOptions(NetStream::kReplayQueueOn);
        for (const auto& message : messages)
            stream->playBuffer().push(message);
        stream->playBuffer().setReachedEnd(true);
        stream->setEndReachedByServer(true);
        stream->requestDecoderStart();
        const double before = stream->time();
        // The pictures come from the decoder's thread: the steps wait for
        // the first one (at most a few seconds) rather than racing it.
        bool shown = false;
        for (int frame = 0; frame < (standIn ? 400 : 30) && !shown; ++frame) {
            session.runFrame();
            shown = !stream->currentFrame().empty();
            if (!shown)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_NE(stream->decoder(), nullptr);
        EXPECT_EQ(stream->decodingMode(), kModeSoftware);
        if (standIn) {
            auto* wrapper = dynamic_cast<ThreadedDecoder*>(stream->decoder());
            ASSERT_NE(wrapper, nullptr);
            EXPECT_EQ(wrapper->decoderIndex(), 0);
            EXPECT_NE(dynamic_cast<HostMediaDecoder*>(wrapper->videoDecoder()), nullptr);
            EXPECT_TRUE(shown);
            ASSERT_NE(stream->currentFrame().planarImage, nullptr);
            EXPECT_EQ(stream->currentFrame().planarImage->width, 160);
            EXPECT_EQ(stream->currentFrame().planarImage->height, 120);
        } else {
            EXPECT_EQ(typeid(*stream->decoder()), typeid(MediaDecoder));
            EXPECT_FALSE(shown);
            EXPECT_GT(stream->time(), before);
        }
    }
}

} // namespace
