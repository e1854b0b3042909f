// platform/linux/decoder/tests/HostMediaDecoderTest.cpp: the host's
// stand-in decoder against the ffmpeg CLI (libavcodec) decoding the same
// file. The file, AVC video with B-frames and AAC audio in VQV tags, is
// written by the CLI at test time.
#include "platform/linux/decoder/HostMediaDecoder.h"
#include "media/stream/decode/MediaDecoder.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Pushes FLV-style tags through a HostMediaDecoder and compares what comes out with raw pictures
// and samples that the ffmpeg CLI decoded from the same movie. The fixture writes the movie and
// both references once per suite, then gives each test its own tag list, client and configured
// decoder. Tags become samples through sampleOf, and pushAll feeds one type, ends the data and
// waits for the client's drained count before a test takes pictures or sound. The width and height
// here must match the size in the ffmpeg command line, since plane sizes are computed from them.
constexpr int kWidth = 160;
constexpr int kHeight = 120;

// A file that can't be opened gives an empty vector, and readTags then returns no tags for it.
std::vector<uint8_t> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The body leaves out the 11 header bytes and the 4 bytes that follow the tag in the file. The
// time is in milliseconds.
struct Tag {
    uint8_t type;
    uint32_t time;
    std::vector<uint8_t> body;
};

// The tags of a VQV file: a 9-byte header, then size-linked tags.
std::vector<Tag> readTags(const std::vector<uint8_t>& file)
{
    std::vector<Tag> tags;
    // The first tag starts at byte 13, after the header and the 4-byte size field that comes
    // before any tag.
    size_t at = 9 + 4;
    while (at + 11 <= file.size()) {
        const uint8_t* h = &file[at];
        const uint32_t size = uint32_t(h[1]) << 16 | uint32_t(h[2]) << 8 | h[3];
        // The low 24 bits of the time come first and the high 8 bits sit in the fourth byte, h[7].
        // Bytes 00 03 20 00 at h[4] to h[7] give 0x320, or 800 ms.
        const uint32_t time = uint32_t(h[7]) << 24 | uint32_t(h[4]) << 16 | uint32_t(h[5]) << 8 | h[6];
        // A last tag whose body runs past the end of the file is dropped, which keeps the copy
        // below inside the buffer.
        if (at + 11 + size > file.size())
            break;
        tags.push_back({ h[0], time, std::vector<uint8_t>(h + 11, h + 11 + size) });
        // Steps over header, body and the trailing 4-byte size: a tag at 13 with a 100-byte body
        // is followed by one at 128.
        at += 11 + size + 4;
    }
    return tags;
}

// Builds a sample the way stream data arrives, over a message buffer holding the tag's body. The
// header length is worked out from the sample's type and the body's first byte, with 0 standing in
// when the body is empty. The sample goes to push, and after a refusal it is still the caller's to
// push again.
MediaSample* sampleOf(const Tag& tag)
{
    auto message = std::make_shared<MediaMessageBuffer>(uint32_t(tag.body.size()));
    message->setType(tag.type);
    message->setTimestamp(tag.time);
    message->append(tag.body.data(), uint32_t(tag.body.size()));
    message->setSizeField(uint32_t(tag.body.size()));
    MediaSample* sample = MediaSample::overMessage(std::move(message));
    sample->headerLength = MediaSample::headerLengthFor(sample->type, tag.body.empty() ? 0 : tag.body[0]);
    return sample;
}

// Counts and keeps the decoder's reports for the tests to check. The fields are atomic because
// tests poll them while the decoder works on its own. For errors only the latest kind and code are
// kept, beside the running count.
class RecordingClient final : public DecoderClient {
public:
    void renderModeChanged(int32_t, int32_t) override { }
    void drained(int32_t) override { drainedCount++; }
    void videoSizeChanged(int32_t w, int32_t h) override
    {
        width = w;
        height = h;
    }
    void audioFormatChanged(int64_t, const AudioFormatRecord&) override { }
    void error(int32_t kind, int32_t code) override
    {
        errors++;
        errorKind = kind;
        lastCode = code;
    }
    void stateChanged(int32_t, int32_t state) override { lastState = state; }
    void setAuxiliaryValue(int64_t) override { }
    void discardShownFrame() override { }
    void exclusivePlaybackStarted() override { }
    void replayNeeded() override { }
    void firstFrameReady() override { firstFrame++; }
    void setPresentationAllowed(uint8_t) override { }

    // Starting lastState and errorKind at -1 keeps "nothing reported yet" apart from a reported 0.
    std::atomic<int> drainedCount { 0 }, errors { 0 }, firstFrame { 0 }, lastState { -1 };
    std::atomic<int32_t> width { 0 }, height { 0 }, errorKind { -1 }, lastCode { 0 };
};

class HostMediaDecoderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process id in the name keeps test processes running at the same time out of each
        // other's files.
        dir = fs::temp_directory_path() / ("host-media-decoder-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        const std::string d = dir.string();
        // 1.6 s at 25 pictures a second is about 40 pictures. The B-frames make decoding order
        // differ from presentation order, so the picture test also covers reordering.
        const std::string make
            = "ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25 -f lavfi -i "
              "sine=frequency=440:sample_rate=44100 -t 1.6 -c:v libx264 -preset fast -bf 2 "
              "-pix_fmt yuv420p -c:a aac -ac 1 -b:a 64k -f flv "
            + d + "/movie.vqv";
        // Passthrough keeps ffmpeg from repeating or dropping pictures to even out the rate, so
        // picture n of the reference is picture n of the stream.
        const std::string video = "ffmpeg -v error -y -i " + d
            + "/movie.vqv -map 0:v -vsync passthrough -f rawvideo -pix_fmt yuv420p " + d + "/movie.yuv";
        const std::string audio = "ffmpeg -v error -y -i " + d
            + "/movie.vqv -map 0:a -f s16le -c:a pcm_s16le " + d + "/movie.pcm";
        // The commands run in order and stop at the first failure, as the two decodes read the
        // movie the first one writes. A failure leaves made false and the tests are skipped.
        made = std::system(make.c_str()) == 0 && std::system(video.c_str()) == 0
            && std::system(audio.c_str()) == 0;
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }

    void SetUp() override
    {
        if (!made)
            GTEST_SKIP() << "the ffmpeg CLI could not write the fixture";
        tags = readTags(readFile(dir / "movie.vqv"));
        decoder = HostMediaDecoder::create();
        codecs.client = &client;
        codecs.videoCodec = kCodecAvc;
        codecs.audioCodec = kFormatAac;
        ASSERT_TRUE(decoder->configure(codecs, codecs.audioFormat));
    }
    void TearDown() override
    {
        // The decoder is null when SetUp skipped before creating it. Releasing it here, before the
        // fixture's members are destroyed, means the client outlives the decoder that reports to
        // it.
        if (decoder)
            decoder->release();
    }
    // Every tag of type in order; a refusal is retried (the decoder's
    // queue is full while it works).
    void pushAll(uint8_t type)
    {
        for (const Tag& tag : tags) {
            if (tag.type != type)
                continue;
            MediaSample* sample = sampleOf(tag);
            // The same sample is offered again until taken, so the order of the tags is kept.
            while (!decoder->push(sample, true))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        decoder->endOfData();
        // Waits for the drained report for 10000 sleeps of 1 ms, so a decoder that never drains
        // fails the check below instead of hanging. The count must be zero on entry, or an earlier
        // drain would end the wait at once.
        for (int i = 0; i < 10000 && client.drainedCount == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_GT(client.drainedCount.load(), 0);
    }

    static inline fs::path dir;
    static inline bool made = false;
    std::vector<Tag> tags;
    HostMediaDecoder* decoder = nullptr;
    RecordingClient client;
    CodecRecord codecs;
};

TEST_F(HostMediaDecoderTest, ListsAvcAndAacAndTakesTheMediaDirectly)
{
    int32_t video[16], audio[16];
    // Each list has room for 16 entries and starts with a count of 0, for the decoder to fill.
    DecoderCapabilities caps { video, 16, 0, audio, 16, 0, 0 };
    ASSERT_TRUE(decoder->getCapabilities(nullptr, caps));
    EXPECT_TRUE(caps.listsVideo(kCodecAvc) && caps.listsVideo(kNoCodec));
    EXPECT_TRUE(caps.listsAudio(kFormatAac) && caps.listsAudio(kNoCodec));
    EXPECT_FALSE(caps.listsVideo(2));
    EXPECT_TRUE(caps.flags & DecoderCapabilities::kTakesMediaDirectly);
    std::string name;
    ASSERT_TRUE(decoder->getCodecName(name));
    // Searching backwards from position 0 can only match at the start, so this checks that the
    // name begins with the vendor string.
    EXPECT_EQ(name.rfind(HostMediaDecoder::kVendor, 0), 0u) << name;
    CodecRecord sorenson;
    sorenson.videoCodec = 2;
    // A codec that isn't listed must also be refused by configure, and a decoder that refused is
    // still released.
    HostMediaDecoder* other = HostMediaDecoder::create();
    EXPECT_FALSE(other->configure(sorenson, sorenson.audioFormat));
    other->release();
}

TEST_F(HostMediaDecoderTest, EveryPictureEqualsTheCliDecodeOfTheSameFile)
{
    pushAll(9);
    const std::vector<uint8_t> reference = readFile(dir / "movie.yuv");
    // In 4:2:0 a picture takes 160 * 120 = 19200 bytes of luma and two chroma planes of 80 * 60 =
    // 4800, together 28800.
    const size_t frameBytes = size_t(kWidth) * kHeight * 3 / 2;
    const int frames = int(reference.size() / frameBytes);
    ASSERT_GE(frames, 31);
    ASSERT_EQ(reference.size(), frameBytes * size_t(frames));
    EXPECT_EQ(client.width.load(), kWidth);
    EXPECT_EQ(client.height.load(), kHeight);
    EXPECT_EQ(client.firstFrame.load(), 1);
    EXPECT_EQ(client.errors.load(), 0);
    int32_t lastTime = -1;
    for (int n = 0; n < frames; ++n) {
        DecodedFrame frame;
        // None is due before the start: force gives the earliest.
        ASSERT_TRUE(decoder->getFrame(-1, frame, true)) << n;
        // Pictures come out in presentation order, 40 ms apart.
        EXPECT_GT(frame.time, lastTime);
        lastTime = frame.time;
        ASSERT_NE(frame.planarImage, nullptr);
        const PlanarImage& image = *frame.planarImage;
        ASSERT_EQ(image.width, kWidth);
        const uint8_t* expected = reference.data() + frameBytes * size_t(n);
        const size_t planeBytes[3] = { size_t(kWidth) * kHeight, size_t(kWidth / 2) * (kHeight / 2),
            size_t(kWidth / 2) * (kHeight / 2) };
        for (int p = 0; p < 3; ++p) {
            // The plane is compared as one run of bytes, so this also requires rows packed without
            // padding.
            EXPECT_EQ(std::memcmp(image.planes[p], expected, planeBytes[p]), 0)
                << "frame " << n << " plane " << p;
            expected += planeBytes[p];
        }
        decoder->releaseFrame(frame);
    }
    // At a later time only the newest due picture comes; the older go.
    DecodedFrame none;
    // The loop has taken as many pictures as the reference holds, so even a forced request at a
    // huge time must find nothing.
    EXPECT_FALSE(decoder->getFrame(0x7FFFFFFE, none, true));
}

// Caught up once every sample pushed is decoded and, after the end, the
// decoders flushed: a headless frame then takes all there is to take.
TEST_F(HostMediaDecoderTest, CaughtUpOnceEverySamplePushedIsDecodedAndTheEndFlushed)
{
    auto caughtUp = [&] {
        for (int i = 0; i < 10000 && !decoder->caughtUp(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Asks once more after the wait, so running out of time gives false.
        return decoder->caughtUp();
    };
    int pushed = 0;
    for (const Tag& tag : tags)
        if (tag.type == 9 && pushed < 12) {
            // There is no retry here: the decoder is expected to take these twelve tags without
            // refusing one.
            ASSERT_TRUE(decoder->push(sampleOf(tag), true));
            ++pushed;
        }
    ASSERT_TRUE(caughtUp());
    const uint32_t decoded = decoder->decodedPictures();
    EXPECT_GT(decoded, 0u);
    // Being caught up must mean that no work is left over, so the picture count may not move
    // during this pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(decoder->decodedPictures(), decoded) << "a picture was still in flight";
    decoder->endOfData();
    ASSERT_TRUE(caughtUp());
    // Checked without waiting, so the drained report has to come before caughtUp turns true.
    EXPECT_GT(client.drainedCount.load(), 0);
    // The B-frames the decoder held came out with the flush.
    EXPECT_GT(decoder->decodedPictures(), decoded);
}

TEST_F(HostMediaDecoderTest, TheSoundEqualsTheCliDecodeOfTheSameFile)
{
    pushAll(8);
    const std::vector<uint8_t> reference = readFile(dir / "movie.pcm");
    std::vector<uint8_t> decoded;
    uint8_t buffer[4092];
    AudioReadRequest request { buffer, int32_t(sizeof buffer), 0, 0 };
    while (decoder->readAudio(request)) {
        decoded.insert(decoded.end(), buffer, buffer + request.bytesDelivered);
        // The request is reused, so its count is cleared before the next read.
        request.bytesDelivered = 0;
    }
    ASSERT_FALSE(decoded.empty());
    ASSERT_EQ(decoded.size(), reference.size());
    size_t differing = 0;
    for (size_t i = 0; i + 1 < decoded.size(); i += 2) {
        // Samples are 16-bit, low byte first. The cast restores the sign before subtracting: FF FF
        // becomes -1, not 65535.
        const int a = int16_t(decoded[i] | decoded[i + 1] << 8);
        const int b = int16_t(reference[i] | reference[i + 1] << 8);
        // A difference of 1 is allowed for rounding between the two conversions to 16 bits.
        differing += std::abs(a - b) > 1;
    }
    EXPECT_EQ(differing, 0u);
}

// A reader set up for stereo (what the AAC sound byte says) gets the mono
// stream's every sample in both channels, at the stream's own pace.
TEST_F(HostMediaDecoderTest, MonoSoundFillsBothChannelsOfAStereoReader)
{
    decoder->release();
    decoder = HostMediaDecoder::create();
    // Only this copy asks for two channels; the codec record keeps its own format.
    AudioFormatRecord stereo = codecs.audioFormat;
    stereo.channels = 2;
    ASSERT_TRUE(decoder->configure(codecs, stereo));
    pushAll(8);
    const std::vector<uint8_t> reference = readFile(dir / "movie.pcm");
    std::vector<uint8_t> decoded;
    uint8_t buffer[4092];
    AudioReadRequest request { buffer, int32_t(sizeof buffer), 0, 0 };
    int32_t lastTime = -1;
    while (decoder->readAudio(request)) {
        // A stereo frame is two 16-bit samples, so a read may not end in the middle of one.
        EXPECT_EQ(request.bytesDelivered % 4, 0);
        EXPECT_GT(request.mediaTime, lastTime);
        lastTime = request.mediaTime;
        decoded.insert(decoded.end(), buffer, buffer + request.bytesDelivered);
        request.bytesDelivered = 0;
    }
    ASSERT_EQ(decoded.size(), 2 * reference.size());
    size_t differing = 0;
    for (size_t i = 0; i + 1 < reference.size(); i += 2) {
        const int mono = int16_t(reference[i] | reference[i + 1] << 8);
        for (size_t channel = 0; channel < 2; ++channel) {
            // Maps a mono byte offset to its place in the interleaved output: mono sample 3 is at
            // i = 6, so its left copy is at byte 12 and its right copy at 14.
            const size_t at = 2 * i + 2 * channel;
            differing += std::abs(int16_t(decoded[at] | decoded[at + 1] << 8) - mono) > 1;
        }
    }
    EXPECT_EQ(differing, 0u);
    // Over a second and a half of 44.1 kHz sound: the clock moved by it.
    EXPECT_GE(lastTime, 1000);
}

// 48 kHz sound for a reader of 44.1 kHz (what the AAC sound byte says):
// as many frames as a second takes at the reader's rate, the tone at its
// own pitch rather than slowed by the ratio of the rates.
TEST_F(HostMediaDecoderTest, SoundOfAnotherRateIsResampledForItsReader)
{
    const std::string file = (dir / "tone48.vqv").string();
    const std::string make = "ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=48000 -t 1 "
                             "-c:a aac -ac 1 -b:a 64k -f flv "
        + file;
    ASSERT_EQ(std::system(make.c_str()), 0);
    // Replaces the movie's tags, so pushAll below feeds the 48 kHz tone.
    tags = readTags(readFile(file));
    decoder->release();
    decoder = HostMediaDecoder::create();
    CodecRecord sound = codecs;
    sound.videoCodec = kNoCodec;
    AudioFormatRecord reader = codecs.audioFormat;
    reader.rate = 44100;
    reader.channels = 1;
    ASSERT_TRUE(decoder->configure(sound, reader));
    pushAll(8);
    std::vector<int16_t> samples;
    uint8_t buffer[4092];
    AudioReadRequest request { buffer, int32_t(sizeof buffer), 0, 0 };
    while (decoder->readAudio(request)) {
        for (int32_t i = 0; i + 1 < request.bytesDelivered; i += 2)
            samples.push_back(int16_t(buffer[i] | buffer[i + 1] << 8));
        request.bytesDelivered = 0;
    }
    // The 5 percent margin is 2205 samples. Sound passed through without resampling would give
    // about 48000, which is 3900 too many, and fail.
    EXPECT_NEAR(double(samples.size()), 44100.0, 44100.0 * 0.05);
    // Measures the amplitude of one frequency by correlating the samples with a cosine and a sine,
    // which makes the result independent of phase. The range leaves out 0.1 s at either end of a
    // one-second tone, where the sound may not be steady. With too few samples the range is empty
    // and the level is 0, so the 440 Hz check fails.
    auto level = [&](double hz) {
        double re = 0, im = 0;
        const size_t from = 4410, to = std::min<size_t>(samples.size(), 39690);
        for (size_t i = from; i < to; ++i) {
            re += samples[i] / 32768.0 * std::cos(2 * M_PI * hz * double(i) / 44100);
            im += samples[i] / 32768.0 * std::sin(2 * M_PI * hz * double(i) / 44100);
        }
        return to > from ? 2 * std::hypot(re, im) / double(to - from) : 0;
    };
    EXPECT_GT(level(440), 0.1);
    // 440 * 44100 / 48000 = 404.25 Hz is where the tone would land if 48 kHz samples were played
    // unchanged at 44.1 kHz.
    EXPECT_LT(level(440 * 44100.0 / 48000), 0.02);
}

TEST_F(HostMediaDecoderTest, ABrokenPictureIsReportedAndASeekDropsWhatWasDecoded)
{
    // In an AVC tag a second byte of 0 marks the configuration record. Only that is sent first, so
    // the decoder is set up when the bad pictures arrive.
    for (const Tag& tag : tags)
        if (tag.type == 9 && tag.body.size() > 1 && tag.body[1] == 0) {
            ASSERT_TRUE(decoder->push(sampleOf(tag), true));
            break;
        }
    Tag broken { 9, 40,
        { 0x17, 1, 0, 0, 0, 0, 0, 0, 9, 0x65, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF } };
    Tag truncated { 9, 80, { 0x17, 1, 0, 0, 0, 0, 0, 0x40, 0, 0x65 } };
    ASSERT_TRUE(decoder->push(sampleOf(broken), true));
    ASSERT_TRUE(decoder->push(sampleOf(truncated), true));
    decoder->endOfData();
    for (int i = 0; i < 5000 && client.drainedCount == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(client.errors.load(), 0);
    EXPECT_EQ(client.errorKind.load(), 1);
    // Good pictures, then a seek: nothing decoded before it is shown.
    client.drainedCount = 0;
    // The cleared count makes pushAll wait for a new drain. The decoder has to accept samples
    // again after the earlier end of data.
    pushAll(9);
    decoder->seek(800);
    DecodedFrame frame;
    // The pictures were decoded and left untaken before the seek, so a forced request that finds
    // none shows that the seek dropped them.
    EXPECT_FALSE(decoder->getFrame(0x7FFFFFFE, frame, true));
}

} // namespace
