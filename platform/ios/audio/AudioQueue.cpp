// platform/ios/audio/AudioQueue.cpp
#include "platform/ios/audio/AudioQueue.h"

#include "platform/ios/audio/AudioEntryGate.h"

#include <algorithm>
#include <cstring>

namespace {

AudioOutputSink*& sinkSlot()
{
    static AudioOutputSink* sink = nullptr;
    return sink;
}

} // namespace

std::mutex& audioEntryGate()
{
    static std::mutex gate;
    return gate;
}

void setAudioOutputSink(AudioOutputSink* sink)
{
    sinkSlot() = sink;
}

AudioOutputSink* audioOutputSink()
{
    return sinkSlot();
}

int32_t AudioQueue::newOutput(
    const AudioStreamFormat& format, AudioQueueOutputCallback callback, void* userData, AudioQueue** out)
{
    *out = nullptr;
    if (!audioOutputSink())
        return kNoDevice;
    const bool layoutOk = (format.bitsPerChannel == 8 || format.bitsPerChannel == 16)
        && (format.channelsPerFrame == 1 || format.channelsPerFrame == 2)
        && format.bytesPerFrame == format.bitsPerChannel / 8 * format.channelsPerFrame;
    if (format.formatId != fourCharCode("lpcm") || !layoutOk || !(format.sampleRate >= 1000)
        || !(format.sampleRate <= 192000) || !callback)
        return kBadFormat;
    auto* queue = new AudioQueue();
    queue->m_format = format;
    queue->m_callback = callback;
    queue->m_userData = userData;
    *out = queue;
    return 0;
}

bool AudioQueue::isMixerFormat() const
{
    const AudioStreamFormat mixer;
    return m_format.sampleRate == mixer.sampleRate && m_format.bytesPerFrame == mixer.bytesPerFrame
        && m_format.channelsPerFrame == mixer.channelsPerFrame
        && m_format.bitsPerChannel == mixer.bitsPerChannel;
}

void AudioQueue::dispose(AudioQueue* queue)
{
    if (!queue)
        return;
    queue->stop();
    delete queue;
}

int32_t AudioQueue::allocateBuffer(int32_t capacity, AudioQueueBuffer** out)
{
    auto buffer = std::make_unique<AudioQueueBuffer>();
    buffer->capacity = std::max(capacity, 0);
    buffer->data = std::make_unique<uint8_t[]>(size_t(buffer->capacity));
    *out = buffer.get();
    m_buffers.push_back(std::move(buffer));
    return 0;
}

int32_t AudioQueue::start()
{
    if (m_running)
        return 0;
    AudioOutputSink* sink = audioOutputSink();
    if (!sink || !sink->startQueue(*this))
        return kCannotStart;
    m_running = true;
    return 0;
}

void AudioQueue::stop()
{
    if (!m_running)
        return;
    m_running = false;
    if (AudioOutputSink* sink = audioOutputSink())
        sink->stopQueue(*this);
    std::lock_guard hold(m_lock);
    m_queued.clear();
}

int32_t AudioQueue::enqueue(AudioQueueBuffer* buffer, int32_t* startMs)
{
    if (!buffer)
        return kBadFormat;
    buffer->byteSize = std::clamp(buffer->byteSize, 0, buffer->capacity);
    size_t ahead;
    {
        std::lock_guard hold(m_lock);
        ahead = 0;
        for (const Queued& q : m_queued)
            ahead += size_t(q.buffer->byteSize - q.consumed);
        m_queued.push_back({ buffer, 0 });
    }
    if (startMs) {
        const AudioOutputSink* sink = audioOutputSink();
        *startMs = (sink ? sink->nowMs() : 0) + int32_t(ahead / 4 * 1000 / 44100);
    }
    return 0;
}

size_t AudioQueue::read(uint8_t* out, size_t bytes, std::vector<AudioQueueBuffer*>& done)
{
    std::lock_guard hold(m_lock);
    size_t copied = 0;
    while (copied < bytes && !m_queued.empty()) {
        Queued& head = m_queued.front();
        const size_t left = size_t(head.buffer->byteSize - head.consumed);
        const size_t n = std::min(left, bytes - copied);
        if (n > 0)
            std::memcpy(out + copied, head.buffer->data.get() + head.consumed, n);
        copied += n;
        head.consumed += int32_t(n);
        if (head.consumed >= head.buffer->byteSize) {
            done.push_back(head.buffer);
            m_queued.pop_front();
        }
    }
    return copied;
}

void AudioQueue::handBack(AudioQueueBuffer* buffer)
{
    if (m_callback)
        m_callback(m_userData, this, buffer);
}

size_t AudioQueue::headBytes() const
{
    std::lock_guard hold(m_lock);
    return m_queued.empty() ? 0 : size_t(m_queued.front().buffer->byteSize - m_queued.front().consumed);
}

size_t AudioQueue::queuedBytes() const
{
    std::lock_guard hold(m_lock);
    size_t bytes = 0;
    for (const Queued& q : m_queued)
        bytes += size_t(q.buffer->byteSize - q.consumed);
    return bytes;
}
