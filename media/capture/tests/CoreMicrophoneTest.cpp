// media/capture/tests/CoreMicrophoneTest.cpp: the microphone's formats by
// rate and codec, its gain, silence detection and echo suppression, and
// Speex messages that libspeex's own decoder turns back into the input.
#include "media/capture/CoreMicrophone.h"

#include "media/sound/G711.h"
#include "media/sound/SoundDecoder.h"
#include "media/sound/SoundDefinition.h"

#include <gtest/gtest.h>
#include <speex/speex.h>

#include <cmath>
#include <deque>

namespace {

// Milliseconds, moved on by hand. Nothing sets it back between tests, so they compare differences
// of it, not absolute times.
int64_t g_micNow = 10000;
int64_t micClock()
{
    return g_micNow;
}

// Blocks of a constant level or a tone, one a read.
class TestInput final : public PlatformMicrophoneInput {
public:
    // The test never holds the input, which the microphone makes through a factory. What was
    // opened is therefore kept in static members, where a test can read it after beginCapture().
    bool open(int32_t blockBytes, int32_t sampleRate) override
    {
        samples = blockBytes / 2;
        rate = sampleRate;
        ++opens;
        return true;
    }
    bool read(int16_t* block, bool* ready) override
    {
        for (int32_t i = 0; i < samples; ++i) {
            // The count runs on across blocks, so the tone has no phase jump at a block edge. With
            // produced set to 0 beforehand, sample n of the capture is sin(2 pi 440 n / rate),
            // which the decoding tests rebuild as their reference.
            const double t = double(produced++) / rate;
            block[i] = tone ? int16_t(amplitude * std::sin(2 * M_PI * 440 * t)) : int16_t(amplitude);
        }
        *ready = true;
        return true;
    }
    void close() override { }
    // Levels are measured against this: an amplitude of 16384 is 50 %, and 8000 is about 24 %.
    int32_t fullScale() const override { return 32768; }

    // Being static, these outlast each input and each test. The fixture resets amplitude, tone and
    // produced, while samples and rate hold whatever the last open() set.
    static inline int32_t amplitude = 1000;
    static inline bool tone = false;
    static inline int32_t samples = 0;
    static inline int32_t rate = 0;
    static inline int32_t opens = 0;
    static inline int64_t produced = 0;
};

class Recorder final : public MicrophoneSink {
public:
    // Keeps a copy of each message in arrival order, so that back() is the latest.
    void deliver(const AudioMessage& message) override { messages.push_back(message); }
    int32_t demand() const override { return 1; }
    std::deque<AudioMessage> messages;
};

class CoreMicrophoneTest : public ::testing::Test {
protected:
    CoreMicrophoneTest()
        : mic(
            0, "Test Microphone", 50, false, [] { return std::make_unique<TestInput>(); }, micClock)
    {
        // A test that ran earlier may have left a tone or another level behind in the statics.
        TestInput::amplitude = 1000;
        TestInput::tone = false;
        TestInput::produced = 0;
        mic.addSink(&recorder);
    }
    // Opens the input and captures blocks, the clock moving by each
    // block's length.
    void capture(int blocks)
    {
        // The input is opened by the first call only. Codec and silence settings made before that
        // call are in force from the first block, and later calls go on with the same running
        // input.
        if (!opened) {
            ASSERT_TRUE(mic.beginCapture());
            opened = true;
        }
        for (int i = 0; i < blocks; ++i) {
            ASSERT_TRUE(mic.captureBlock());
            // The clock moves after the block, so a block is captured at the time it starts. 160
            // samples at 8000 Hz move it 20 ms, and 640 at 16000 Hz move it 40 ms. The max keeps
            // the division valid while no rate is set.
            g_micNow += int64_t(TestInput::samples) * 1000 / std::max(TestInput::rate, 1);
        }
    }

    CoreMicrophone mic;
    Recorder recorder;
    bool opened = false;
};

TEST_F(CoreMicrophoneTest, RatesAndCodecsChooseTheHeaderCode)
{
    // Before any capture the two formats differ: the pending one answers to the setters at once,
    // while the current one still has its starting value.
    EXPECT_EQ(mic.pendingFormat(), 0x52) << "8 kHz Nellymoser at first";
    EXPECT_EQ(mic.currentFormat(), 0x66);
    const struct {
        const char* codec;
        // For Nellymoser a rate in between goes up to the next one supported, 9 to 11 and 12 to
        // 16, and 100 stops at the top, 44. Speex stays at 16 and the two G.711 codecs at 8,
        // whatever is asked. The codes 0x62, 0x66 and 0x6E share their high four bits and differ
        // by rate.
        int32_t rate, code, storedRate;
    } cases[] = {
        { "nellymoser", 9, 0x66, 11 },
        { "nellymoser", 12, 0x42, 16 },
        { "nellymoser", 100, 0x6E, 44 },
        { "nellymoser", 3, 0x62, 5 },
        { "SPEEX", 8, 0xB2, 16 },
        { "pcmu", 44, 0x82, 8 },
        { "pcma", 16, 0x72, 8 },
    };
    for (const auto& c : cases) {
        // Zero means the name was accepted. The upper-case SPEEX in the table shows that case does
        // not matter.
        EXPECT_EQ(mic.setCodec(c.codec), 0) << c.codec;
        mic.setRate(c.rate);
        EXPECT_EQ(mic.pendingFormat(), c.code) << c.codec << " at " << c.rate;
        EXPECT_EQ(mic.rate(), c.storedRate) << c.codec << " at " << c.rate;
    }
    EXPECT_EQ(mic.codec(), "pcma");
    // A refused name returns 1, and the codec chosen before stays in use.
    EXPECT_EQ(mic.setCodec("mp3"), 1);
    EXPECT_EQ(mic.codec(), "pcma") << "an unknown name changes nothing";

    mic.setCodec("speex");
    // Values out of range are clamped, not refused: 20 frames become 8, quality 14 becomes 10, and
    // a suppression level above 0 becomes 0.
    mic.setFramesPerPacket(20);
    EXPECT_EQ(mic.framesPerPacket(), 8);
    mic.setEncodeQuality(14);
    EXPECT_EQ(mic.encodeQuality(), 10);
    mic.setNoiseSuppressionLevel(5);
    EXPECT_EQ(mic.noiseSuppressionLevel(), 0);
    mic.setCodec("nellymoser");
    mic.setFramesPerPacket(1);
    EXPECT_EQ(mic.framesPerPacket(), 8) << "ignored for Nellymoser";

    // A timeout of -1 asks for the default of 2000 ms. Any other negative value, such as -9 below,
    // is clamped to 0, so the two must not be treated alike.
    mic.setSilenceLevel(150, -1);
    EXPECT_EQ(mic.silenceLevel(), 100);
    EXPECT_EQ(mic.silenceTimeout(), 2000);
    mic.setSilenceLevel(-4, -9);
    EXPECT_EQ(mic.silenceLevel(), 0);
    EXPECT_EQ(mic.silenceTimeout(), 0);
}

// Each case changes the gain on the running microphone and captures one block, so a new gain has
// to reach the very next block.
TEST_F(CoreMicrophoneTest, GainScalesAndSaturatesTheSamples)
{
    mic.setCodec("pcmu");
    mic.setSilenceLevel(0, -1); // every block is sound
    const struct {
        // Gain 50 leaves samples as they are and 100 multiplies by ten: 5000 becomes 50000 and is
        // held at 32767 instead of wrapping to a negative value. A gain just above zero, 0.0005,
        // must silence as completely as 0.
        double gain;
        int32_t amplitude;
        int16_t expected;
    } cases[] = { { 50, 1000, 1000 }, { 100, 1000, 10000 }, { 100, 5000, 32767 }, { 100, -5000, -32768 },
        { 0, 1000, 0 }, { 0.0005, 1000, 0 } };
    for (const auto& c : cases) {
        mic.setGain(c.gain);
        TestInput::amplitude = c.amplitude;
        // Without this, back() could return a message from an earlier case.
        recorder.messages.clear();
        capture(1);
        ASSERT_FALSE(recorder.messages.empty()) << c.gain;
        // A silenced block is judged by its measured level alone, and the payload checks below are
        // skipped.
        if (c.expected == 0) {
            EXPECT_EQ(mic.activityPercent(), 0) << "silenced";
            continue;
        }
        const AudioMessage& message = recorder.messages.back();
        // One header byte, then one mu-law byte a sample: 160 samples are 20 ms at 8 kHz.
        ASSERT_EQ(message.payload.size(), 1u + 160) << "two 80-sample frames";
        EXPECT_EQ(message.payload[0], 0x82);
        // Back through mu-law: the sample within the code's step.
        const int32_t back = G711::muLawToLinear(message.payload[1]);
        // Mu-law steps widen with the level, so the tolerance does too: 70 at 1000 and 633 at
        // 10000. At 32767 it is 2055, which leaves room for mu-law's largest value, 32124.
        EXPECT_NEAR(back, c.expected, std::abs(c.expected) / 16 + 8) << c.gain << " x " << c.amplitude;
        EXPECT_EQ(mic.gain(), std::min(c.gain, 100.0));
    }
    mic.setGain(50);
    EXPECT_FLOAT_EQ(mic.gainFactor(), 1);
    mic.setGain(100);
    EXPECT_FLOAT_EQ(mic.gainFactor(), 10);
}

TEST_F(CoreMicrophoneTest, QuietForTheTimeoutSendsOneEmptyMessage)
{
    mic.setCodec("pcma");
    mic.setSilenceLevel(10, 2000);
    // 8000 of 32768 is about 24 %, above the threshold of 10, and the 100 used later is about 0.3
    // %, below it.
    TestInput::amplitude = 8000; // above 10 % of full scale
    capture(3);
    EXPECT_FALSE(mic.silent());
    EXPECT_EQ(mic.activityChanges(), 1);
    // Drops the messages of the loud blocks, so that what is counted below comes from the quiet
    // stretch.
    recorder.messages.clear();
    TestInput::amplitude = 100;
    // The time at which the first quiet block will be captured, since the clock has already moved
    // past the last loud one.
    const int64_t quietFrom = g_micNow;
    // 20 ms blocks: 2000 ms is 100 blocks; run well past it.
    capture(150);
    int empties = 0;
    uint32_t emptyAt = 0;
    for (const AudioMessage& message : recorder.messages)
        if (message.payload.empty()) {
            ++empties;
            emptyAt = message.timestamp;
        }
    // 150 blocks are 3000 ms, so about a second of silence follows the timeout. A microphone that
    // repeated the empty message for each silent block would be caught here.
    EXPECT_EQ(empties, 1);
    EXPECT_GE(int64_t(emptyAt) - quietFrom, 2000);
    // Two blocks of 20 ms are allowed for the timeout to be noticed, since it can only be seen
    // when a block is captured.
    EXPECT_LT(int64_t(emptyAt) - quietFrom, 2040);
    EXPECT_TRUE(mic.silent());
    EXPECT_EQ(mic.activityChanges(), 2);
    EXPECT_TRUE(recorder.messages.back().payload.empty()) << "nothing is encoded while silent";
}

TEST_F(CoreMicrophoneTest, EchoSuppressionHalvesTheSamplesButNotTheLevel)
{
    mic.setCodec("pcmu");
    // The second argument marks the setting as an explicit choice, which the last check of this
    // test relies on.
    mic.setUseEchoSuppression(true, true);
    mic.setPlayingOut([] { return true; });
    TestInput::amplitude = 16384;
    capture(1);
    // 16384 of 32768. Had the level been taken after the halving, it would read 25.
    EXPECT_EQ(mic.activityPercent(), 50) << "the level as measured";
    ASSERT_FALSE(recorder.messages.empty());
    EXPECT_NEAR(G711::muLawToLinear(recorder.messages.back().payload[1]), 8192, 512) << "the samples halved";
    // The function is asked again as blocks are captured, so replacing it takes effect on the
    // running input.
    mic.setPlayingOut([] { return false; });
    capture(1);
    EXPECT_NEAR(G711::muLawToLinear(recorder.messages.back().payload[1]), 16384, 1024) << "nothing plays";
    // With false as the second argument this is only a setting, and it must not undo the explicit
    // true from above.
    mic.setUseEchoSuppression(false, false);
    EXPECT_TRUE(mic.echoSuppression()) << "an explicit choice outlasts the settings";
}

TEST_F(CoreMicrophoneTest, SpeexMessagesDecodeBackWithLibspeex)
{
    mic.setCodec("speex");
    mic.setNoiseSuppressionLevel(0);
    mic.setEncodeQuality(8);
    TestInput::tone = true;
    TestInput::amplitude = 8000;
    capture(20);
    ASSERT_GE(recorder.messages.size(), 20u);
    EXPECT_EQ(TestInput::rate, 16000);
    EXPECT_EQ(TestInput::samples, 640) << "two 320-sample wideband frames";

    // One decoder serves the whole run, because Speex carries state from frame to frame. A new one
    // for each message would restart the prediction and spoil the comparison.
    void* decoder = speex_decoder_init(speex_lib_get_mode(SPEEX_MODEID_WB));
    SpeexBits bits;
    speex_bits_init(&bits);
    std::vector<int16_t> decoded;
    for (const AudioMessage& message : recorder.messages) {
        ASSERT_EQ(message.payload[0], 0xB2);
        // The header byte is not part of the Speex bits, so reading starts one byte in.
        speex_bits_read_from(&bits, reinterpret_cast<const char*>(message.payload.data() + 1),
            int(message.payload.size() - 1));
        // Both frames of a message lie in the same bits, and each call takes up where the last one
        // stopped. A result other than 0 means the bits ran out or were corrupt.
        for (int frame = 0; frame < 2; ++frame) {
            int16_t out[320];
            ASSERT_EQ(speex_decode_int(decoder, &bits, out), 0);
            decoded.insert(decoded.end(), out, out + 320);
        }
    }
    speex_bits_destroy(&bits);
    speex_decoder_destroy(decoder);
    // Against the tone, past the codec's start-up and with its delay
    // found by search: at least 10 dB.
    double best = -100;
    // Tries each lag and keeps the best ratio. The tone repeats about every 36 samples (16000 /
    // 440), so the best lag shows a match in phase and need not be the codec's true delay.
    for (int delay = 0; delay < 400; ++delay) {
        double signal = 0, noise = 0;
        // The first 3200 samples, five messages, are left out.
        for (size_t i = 3200; i + size_t(delay) < decoded.size(); ++i) {
            const double expected = 8000 * std::sin(2 * M_PI * 440 * double(i) / 16000);
            const double error = decoded[i + size_t(delay)] - expected;
            signal += expected * expected;
            noise += error * error;
        }
        // Holding the noise at 1 or more avoids a division by zero on an exact match. 10 dB means
        // the error has a tenth of the tone's energy.
        best = std::max(best, 10 * std::log10(signal / std::max(noise, 1.0)));
    }
    EXPECT_GT(best, 10) << "SNR in dB";
}

// Each codec's messages through the player's own decoders give the tone
// back, decoded one message at a time as a stream plays them.
TEST_F(CoreMicrophoneTest, EachCodecsMessagesDecodeBackThroughTheSoundDecoders)
{
    // The G.711 codecs code each sample by itself and must reach 30 dB. Nellymoser and Speex do
    // not keep the waveform as closely, so 8 dB is enough, an error of about a sixth of the tone's
    // energy.
    const struct {
        const char* codec;
        int32_t rate;
        int32_t header;
        double leastSnr;
    } cases[] = {
        { "nellymoser", 8, 0x52, 8 },
        { "nellymoser", 16, 0x42, 8 },
        { "pcma", 8, 0x72, 30 },
        { "pcmu", 8, 0x82, 30 },
        { "speex", 16, 0xB2, 8 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.codec) + " " + std::to_string(c.rate));
        // A new device for each case, so that no encoder state or setting passes from one codec to
        // the next.
        CoreMicrophone device(
            0, "Test Microphone", 50, false, [] { return std::make_unique<TestInput>(); }, micClock);
        Recorder heard;
        device.addSink(&heard);
        device.setCodec(c.codec);
        device.setRate(c.rate);
        device.setNoiseSuppressionLevel(0);
        TestInput::tone = true;
        TestInput::amplitude = 8000;
        // Restarts the tone at phase zero, which the reference below assumes for its sample 0.
        TestInput::produced = 0;
        ASSERT_TRUE(device.beginCapture());
        for (int i = 0; i < 24; ++i) {
            ASSERT_TRUE(device.captureBlock());
            g_micNow += int64_t(TestInput::samples) * 1000 / TestInput::rate;
        }
        // Of 24 blocks, up to four may pass without a message.
        ASSERT_GE(heard.messages.size(), 20u);
        // The high four bits choose the decoder: 0x42 gives 0x40. The sound itself still gets the
        // whole header.
        std::unique_ptr<SoundDecoder> decoder = SoundDecoder::create(uint32_t(c.header) & 0xF0);
        ASSERT_TRUE(decoder);
        SoundDefinition sound;
        sound.format = uint32_t(c.header);
        std::vector<int16_t> decoded;
        for (const AudioMessage& message : heard.messages) {
            ASSERT_EQ(message.payload[0], c.header);
            sound.setData(message.payload.data() + 1, int32_t(message.payload.size() - 1));
            // Counts one message as one captured block, so the encoder must turn each block it
            // sends into a single message.
            sound.sampleCount = TestInput::samples;
            // As the stream audio player starts its decoder on each message.
            decoder->start(&sound, true, false);
            std::vector<int16_t> block(size_t(TestInput::samples));
            const int32_t got = decoder->decode(reinterpret_cast<uint8_t*>(block.data()), TestInput::samples);
            // Only the samples really decoded are added. A negative result counts as none, where
            // it would otherwise put the end of the range before its start.
            decoded.insert(decoded.end(), block.begin(), block.begin() + std::max(got, 0));
        }
        ASSERT_GT(decoded.size(), size_t(TestInput::samples) * 10);
        // Past the codec's start-up, with its delay found by search.
        double best = -100;
        for (int delay = 0; delay < 600; ++delay) {
            double signal = 0, noise = 0;
            // Four blocks are skipped here instead of a fixed number of samples, because block
            // length and rate differ by codec.
            for (size_t i = size_t(TestInput::samples) * 4; i + size_t(delay) < decoded.size(); ++i) {
                const double expected = 8000 * std::sin(2 * M_PI * 440 * double(i) / TestInput::rate);
                const double error = decoded[i + size_t(delay)] - expected;
                signal += expected * expected;
                noise += error * error;
            }
            best = std::max(best, 10 * std::log10(signal / std::max(noise, 1.0)));
        }
        EXPECT_GT(best, c.leastSnr) << "SNR in dB";
        device.endCapture();
        // The sink is declared after the device and so is destroyed first. It is taken off while
        // both still exist.
        device.removeSink(&heard);
    }
}

} // namespace
