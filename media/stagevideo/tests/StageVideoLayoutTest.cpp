// media/stagevideo/tests/StageVideoLayoutTest.cpp: the per-frame layout of
// a StageVideo's picture: the crop that pan and zoom choose, and what a
// hardware decoder presenting on its own plane is told, only when it
// changed; a stream decoding in software is told nothing.
#include "media/stagevideo/StageVideoObject.h"
#include "media/stream/decode/tests/StreamTestMessages.h"
#include "media/stream/netstream/NetStream.h"
#include "player/input/StageVideoList.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Rect4 = std::array<int32_t, 4>;

TEST(StageVideoLayoutTest, PanAndZoomChooseTheCropOfThePicture)
{
    const SRECT whole { 0, 160, 0, 120 };
    const struct {
        const char* name;
        SRECT dest;
        bool ownPlane;
        double pan[2];
        double zoom[2];
        bool laidOut;
        Rect4 crop; // left, right, top, bottom
    } cases[] = {
        { "all of it", whole, true, { 0, 0 }, { 1, 1 }, true, { 0, 160, 0, 120 } },
        { "zoom 2 shows the middle half", whole, true, { 0, 0 }, { 2, 2 }, true, { 40, 120, 30, 90 } },
        { "pan -1 the left and top edges", whole, true, { -1, -1 }, { 2, 2 }, true, { 0, 80, 0, 60 } },
        { "pan +1 the right and bottom edges", whole, true, { 1, 1 }, { 2, 4 }, true, { 80, 160, 90, 120 } },
        // The display scales the picture into a clipped destination: the
        // decoder gives as much more as the rectangle is larger.
        { "display-scaled into half the width", { 0, 80, 0, 120 }, false, { 0, 0 }, { 2, 1 }, true,
            { 0, 160, 0, 120 } },
        { "an own plane ignores the clip", { 0, 80, 0, 120 }, true, { 0, 0 }, { 1, 1 }, true,
            { 0, 160, 0, 120 } },
        { "display-scaled into nothing", { 0, 0, 0, 120 }, false, { 0, 0 }, { 1, 1 }, false, {} },
        { "display-scaled into an empty rectangle", SRECT {}, false, { 0, 0 }, { 1, 1 }, false, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rect4 crop {};
        EXPECT_EQ(tvmplus::StageVideoObject::cropFor(
                      160, 120, whole, c.dest, c.ownPlane, c.pan, c.zoom, crop.data()),
            c.laidOut);
        if (c.laidOut) {
            EXPECT_EQ(crop, c.crop);
        }
    }
}

// A hardware decoder that presents on a plane of its own and records the
// rectangles it is given.
struct PlaneDecoderLog {
    std::vector<std::pair<Rect4, Rect4>> given;
};

class PlaneDecoder final : public MediaDecoder {
public:
    explicit PlaneDecoder(PlaneDecoderLog& log)
        : m_log(log)
    {
    }
    bool getCapabilities(VideoOutputHost*, DecoderCapabilities& caps) override
    {
        caps.addVideo(kCodecAvc);
        caps.addAudio(kNoCodec);
        caps.flags |= DecoderCapabilities::kTakesMediaDirectly;
        return true;
    }
    bool configure(CodecRecord&, AudioFormatRecord&) override { return true; }
    bool push(MediaSample* sample, bool) override
    {
        sample->release();
        return true;
    }
    int32_t presentationMode() const override { return kPresentsOnOwnPlane; }
    void setDisplayRect(const int32_t rect[4], const int32_t clip[4]) override
    {
        m_log.given.push_back(
            { { rect[0], rect[1], rect[2], rect[3] }, { clip[0], clip[1], clip[2], clip[3] } });
    }

private:
    PlaneDecoderLog& m_log;
};

class QuietStream final : public NetStream {
public:
    QuietStream()
        : NetStream(nullptr, nullptr, nullptr)
    {
    }
    bool notifyStatus(const char*, const char*, const char*, const char*, const ScriptAtom*, bool,
        const char* const*, const ScriptAtom*) override
    {
        return false;
    }
};

PlaneDecoderLog* g_log = nullptr;

// A stream of AVC video decoding on the plane decoder (hardware true) or
// in software, with a 160 x 120 picture.
std::unique_ptr<QuietStream> avcStream(bool hardware)
{
    NetStreamDecoderFactory factory;
    factory.hardware = [](NetStream*, View*, int32_t) -> MediaDecoder* { return new PlaneDecoder(*g_log); };
    factory.wrapper = [](NetStream*) -> MediaDecoder* { return MediaDecoder::createNull(); };
    factory.clock = [](NetStream*) { return 1000; };
    setNetStreamDecoderFactory(factory);
    auto stream = std::make_unique<QuietStream>();
    stream->setDecodeOptions(hardware ? uint32_t(NetStream::kPreferHardware) : 0u);
    stream->playBuffer().push(streamtests::message(9, 0, { 0x17, 0, 0, 0, 0, 1, 0x64 }));
    stream->playBuffer().push(streamtests::message(9, 0, { 0x17, 1, 0, 0, 0, 0xAA }));
    stream->requestDecoderStart();
    stream->startDecoding();
    stream->videoDimensionChanged(160, 120);
    return stream;
}

TEST(StageVideoLayoutTest, APlaneDecoderIsToldWhereAndWhatOnlyWhenEitherChanged)
{
    PlaneDecoderLog log;
    g_log = &log;
    StageVideoEntry entry;
    entry.pixelRect = { 10, 170, 20, 140 };
    int32_t videoRect[4] = {};
    {
        std::unique_ptr<QuietStream> stream = avcStream(true);
        ASSERT_EQ(stream->decodingMode(), kModeHardware);
        ASSERT_NE(stream->hardwareDecoder(), nullptr);
        tvmplus::StageVideoObject::layoutOnStream(stream.get(), entry, nullptr, videoRect);
        tvmplus::StageVideoObject::layoutOnStream(stream.get(), entry, nullptr, videoRect);
        ASSERT_EQ(log.given.size(), 1u) << "the same layout twice is told once";
        EXPECT_EQ(log.given[0].first, (Rect4 { 10, 20, 160, 120 }));
        EXPECT_EQ(log.given[0].second, (Rect4 { 0, 0, 160, 120 }));
        // A zoom changes the crop; a new picture size the destination's
        // record: each is told again.
        entry.zoom[0] = 2;
        tvmplus::StageVideoObject::layoutOnStream(stream.get(), entry, nullptr, videoRect);
        ASSERT_EQ(log.given.size(), 2u);
        EXPECT_EQ(log.given[1].second, (Rect4 { 40, 0, 80, 120 }));
        EXPECT_EQ(
            (Rect4 { videoRect[0], videoRect[1], videoRect[2], videoRect[3] }), (Rect4 { 40, 120, 0, 120 }));
        stream->videoDimensionChanged(160, 120);
        tvmplus::StageVideoObject::layoutOnStream(stream.get(), entry, nullptr, videoRect);
        EXPECT_EQ(log.given.size(), 3u);
    }
    // In software the display scales the picture: nothing is laid out.
    log.given.clear();
    int32_t untouched[4] = { 1, 2, 3, 4 };
    {
        std::unique_ptr<QuietStream> stream = avcStream(false);
        ASSERT_EQ(stream->hardwareDecoder(), nullptr);
        tvmplus::StageVideoObject::layoutOnStream(stream.get(), entry, nullptr, untouched);
    }
    EXPECT_TRUE(log.given.empty());
    EXPECT_EQ((Rect4 { untouched[0], untouched[1], untouched[2], untouched[3] }), (Rect4 { 1, 2, 3, 4 }));
    tvmplus::StageVideoObject::layoutOnStream(nullptr, entry, nullptr, untouched);
    setNetStreamDecoderFactory({});
    g_log = nullptr;
}

// The decode loop tells the StageVideo showing a hardware-decoded stream
// once per change of its path: accelerated, colour space unknown.
TEST(StageVideoLayoutTest, AHardwareStreamsDecodeLoopTellsItsStageVideoOncePerChange)
{
    PlaneDecoderLog log;
    g_log = &log;
    static std::vector<std::pair<int32_t, int32_t>> told;
    static bool shown = true;
    told.clear();
    NetStream::setStageVideoRenderState([](NetStream*, int32_t status, int32_t colourSpace) {
        if (shown)
            told.push_back({ status, colourSpace });
        return shown;
    });
    std::unique_ptr<QuietStream> stream = avcStream(true);
    ASSERT_NE(stream->hardwareDecoder(), nullptr);
    stream->update();
    stream->update();
    EXPECT_EQ(told, (std::vector<std::pair<int32_t, int32_t>> { { 2, 5 } }));
    // No StageVideo shows it: the change waits for one that does.
    shown = false;
    stream->videoDimensionChanged(320, 240);
    stream->update();
    shown = true;
    stream->update();
    EXPECT_EQ(told, (std::vector<std::pair<int32_t, int32_t>> { { 2, 5 }, { 2, 5 } }));
    NetStream::setStageVideoRenderState(nullptr);
    stream.reset();
    setNetStreamDecoderFactory({});
    g_log = nullptr;
}

} // namespace
