// platform/linux/tests/HostAudioDeviceTest.cpp: a windowed run's sound on a
// machine with no audio device: said once, and the queues still start and
// hand their buffers back, playing silent; and a stream's own-rate queue
// heard over the mixer's frames.
#include "platform/linux/HostAudioDevice.h"
#include "platform/ios/audio/AudioEntryGate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

void countPlayed(void* played, AudioQueue*, AudioQueueBuffer*)
{
    ++*static_cast<int*>(played);
}

size_t countOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(HostAudioDeviceTest, WithNoDeviceSoundIsOffIsSaidOnceAndQueuesPlaySilent)
{
    // A driver no build has: the audio system cannot start.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStderr();
    int played = 0;
    {
        HostAudioDevice device;
        setAudioOutputSink(&device);
        AudioQueue* queues[2] = {};
        for (AudioQueue*& queue : queues) {
            ASSERT_EQ(AudioQueue::newOutput(AudioStreamFormat {}, &countPlayed, &played, &queue), 0);
            EXPECT_EQ(queue->start(), 0);
            queue->stop();
            EXPECT_EQ(queue->start(), 0);
        }
        AudioQueueBuffer* buffer = nullptr;
        ASSERT_EQ(queues[1]->allocateBuffer(4, &buffer), 0);
        buffer->byteSize = 4; // one frame
        int32_t startMs = 0;
        ASSERT_EQ(queues[1]->enqueue(buffer, &startMs), 0);
        // Handed back once the clock has passed it; a bound, not a pace.
        for (int i = 0; i < 5000 && played == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            device.deliverPending();
        }
        for (AudioQueue* queue : queues)
            AudioQueue::dispose(queue);
        setAudioOutputSink(nullptr);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(played, 1);
    EXPECT_EQ(countOf(said, "no audio device: sound is off\n"), 1u) << said;
}

// The window's device plays a stream's own-rate queue over the mixer's
// frames as the headless sink does: here through the audio system's own
// file device, which writes what the device plays.
TEST(HostAudioDeviceTest, AStreamQueueIsMixedOverTheMixersFramesAtItsOwnRate)
{
    const std::string path = "/tmp/host-audio-" + std::to_string(getpid()) + ".raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    int played = 0;
    {
        HostAudioDevice device;
        setAudioOutputSink(&device);
        // The mixer: 100 ms of 0x0100; a stream at 11025 Hz mono: 100 ms of
        // 0x1100. Together they are heard as 0x1200 on both sides (the two
        // start one after the other, so an edge may hear one alone).
        AudioQueue* mixer = nullptr;
        AudioQueue* stream = nullptr;
        AudioStreamFormat voice;
        voice.sampleRate = 11025;
        voice.channelsPerFrame = 1;
        voice.bytesPerFrame = voice.bytesPerPacket = 2;
        ASSERT_EQ(AudioQueue::newOutput(AudioStreamFormat {}, &countPlayed, &played, &mixer), 0);
        ASSERT_EQ(AudioQueue::newOutput(voice, &countPlayed, &played, &stream), 0);
        const auto fillWith = [](AudioQueue* queue, int32_t samples, int16_t value) {
            AudioQueueBuffer* buffer = nullptr;
            ASSERT_EQ(queue->allocateBuffer(samples * 2, &buffer), 0);
            std::fill_n(reinterpret_cast<int16_t*>(buffer->data.get()), samples, value);
            buffer->byteSize = samples * 2;
            ASSERT_EQ(queue->enqueue(buffer, nullptr), 0);
        };
        fillWith(mixer, 4410 * 2, 0x0100);
        fillWith(stream, 1102, 0x1100);
        ASSERT_EQ(mixer->start(), 0);
        ASSERT_EQ(stream->start(), 0);
        // A bound, not a pace.
        for (int i = 0; i < 5000 && played < 2; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::lock_guard gate(audioEntryGate());
            device.deliverPending();
        }
        AudioQueue::dispose(stream);
        AudioQueue::dispose(mixer);
        setAudioOutputSink(nullptr);
    }
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> raw { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
    std::remove(path.c_str());
    EXPECT_EQ(played, 2);
    const auto* samples = reinterpret_cast<const int16_t*>(raw.data());
    size_t both = 0;
    size_t mixerOnly = 0;
    size_t streamOnly = 0;
    for (size_t i = 0; i + 1 < raw.size() / 2; i += 2) {
        ASSERT_EQ(samples[i], samples[i + 1]) << i;
        ASSERT_TRUE(samples[i] == 0 || samples[i] == 0x0100 || samples[i] == 0x1100 || samples[i] == 0x1200)
            << samples[i];
        both += samples[i] == 0x1200;
        mixerOnly += samples[i] == 0x0100;
        streamOnly += samples[i] == 0x1100;
    }
    // The mixer's 4410 frames whole; 1102 frames at a quarter of the rate
    // span 4408 of the device's (the last short of a whole step may stay).
    EXPECT_EQ(both + mixerOnly, 4410u);
    EXPECT_GE(both + streamOnly, 4400u);
    EXPECT_LE(both + streamOnly, 4410u);
    EXPECT_GT(both, 4000u);
}

} // namespace
