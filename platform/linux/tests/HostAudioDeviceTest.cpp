// platform/linux/tests/HostAudioDeviceTest.cpp: a windowed run's sound on a
// machine with no audio device: said once, and the queues still start and
// hand their buffers back, playing silent.
#include "platform/linux/HostAudioDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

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

} // namespace
