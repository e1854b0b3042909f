// platform/ios/audio/AudioQueueStreamOutput.cpp
#include "platform/ios/audio/AudioQueueStreamOutput.h"

#include "media/sound/SoundFormat.h"
#include "media/sound/StreamAudioPlayer.h"
#include "platform/ios/audio/AudioSession.h"
#include "platform/ios/audio/VoiceProcessingStreamOutput.h"
#include "player/core/base/CriticalSectionLocker.h"

#include <algorithm>
#include <cstring>

using namespace soundformat;

AudioQueueStreamOutput::AudioQueueStreamOutput(StreamAudioPlayer& player)
    : m_player(player)
{
    AudioSession::initialize();
}

AudioQueueStreamOutput::~AudioQueueStreamOutput()
{
    close();
}

bool AudioQueueStreamOutput::open()
{
    if (!m_listenerRegistered) {
        AudioSession::addInterruptionListener(&AudioQueueStreamOutput::onInterruption, this);
        m_listenerRegistered = true;
    }
    AudioSession::addRouteChangeListener();
    if (!m_paused)
        createQueue();
    return true;
}

void AudioQueueStreamOutput::createQueue()
{
    if (!prepareQueue())
        return;
    // Started outside the lock: the sink hands a buffer back holding its
    // own lock, and the refill takes this one. Only the player's thread
    // makes or stops the queue, so it is still ours when the start returns.
    const bool running = m_queue->start() == 0;
    CriticalSectionLocker locker(&m_lock);
    if (!running) {
        AudioQueue::dispose(m_queue);
        m_queue = nullptr;
        for (auto& buffer : m_buffers)
            buffer = nullptr;
        m_idle.clear();
        m_inQueue = 0;
        m_order.clear();
        return;
    }
    m_started = true;
    tellHeadStarts();
}

bool AudioQueueStreamOutput::prepareQueue()
{
    CriticalSectionLocker locker(&m_lock);
    if (m_started || m_queue)
        return false;
    const uint32_t format = m_player.format();
    AudioStreamFormat stream;
    stream.sampleRate = m_player.outputSampleRate();
    stream.channelsPerFrame = isStereo(format) ? 2 : 1;
    stream.bitsPerChannel = isSixteenBit(format) ? 16 : 8;
    stream.bytesPerFrame = stream.bytesPerPacket = stream.bitsPerChannel * stream.channelsPerFrame / 8;
    stream.framesPerPacket = 1;
    const double bytesPerSecond = stream.sampleRate * stream.bitsPerChannel * 0.125 * stream.channelsPerFrame;
    const uint32_t id = codec(format);
    // Voice codecs keep the queue short: 40 ms a buffer, else 100 ms.
    const bool voice = id == kCodecALaw || id == kCodecMuLaw || id == kCodecSpeex;
    m_bufferBytes = uint32_t(voice ? bytesPerSecond / 100 * 4 : bytesPerSecond / 10);
    m_bufferMs = voice ? 40 : 100;
    if (AudioQueue::newOutput(stream, &AudioQueueStreamOutput::onBufferDone, this, &m_queue) != 0) {
        m_queue = nullptr;
        return false;
    }
    m_queue->setVolume(1.0f);
    m_fillEnabled = true;
    m_idle.clear();
    m_inQueue = 0;
    m_order.clear();
    for (int i = 0; i < kBuffers; ++i) {
        if (m_queue->allocateBuffer(int32_t(m_bufferBytes), &m_buffers[i]) != 0)
            return false;
        m_buffers[i]->userData = i;
        m_idle.push_back(m_buffers[i]);
    }
    // Primed with the sound already pending; with none, one buffer of
    // silence sets the queue turning.
    feedIdle();
    if (m_inQueue == 0 && !m_idle.empty()) {
        AudioQueueBuffer* first = m_idle.front();
        m_idle.pop_front();
        fill(first);
    }
    return true;
}

void AudioQueueStreamOutput::onBufferDone(void* self, AudioQueue*, AudioQueueBuffer* buffer)
{
    auto* output = static_cast<AudioQueueStreamOutput*>(self);
    CriticalSectionLocker locker(&output->m_lock);
    output->m_inQueue = std::max(output->m_inQueue - 1, 0);
    output->handBackCarried(buffer);
    if (!output->m_order.empty() && output->m_order.front() == buffer->userData) {
        output->m_order.pop_front();
        output->tellHeadStarts();
    }
    output->fill(buffer);
    // What did not fit in this one goes out in the buffers kept aside.
    output->feedIdle();
}

void AudioQueueStreamOutput::handBackCarried(AudioQueueBuffer* buffer)
{
    std::vector<AudioBufferNode*>& carried = m_carried[size_t(buffer->userData)];
    for (AudioBufferNode* node : carried) {
        m_heldMs -= node->duration;
        m_player.bufferPlayed(node);
    }
    carried.clear();
}

void AudioQueueStreamOutput::tellHeadStarts()
{
    if (m_order.empty())
        return;
    const size_t head = size_t(m_order.front());
    const AudioOutputSink* sink = audioOutputSink();
    if (m_hasSound[head])
        m_player.soundReached(m_soundStart[head], sink ? sink->behindMs() : 0);
}

int32_t AudioQueueStreamOutput::takePending(AudioQueueBuffer* buffer, int32_t capacity)
{
    const size_t index = size_t(buffer->userData);
    int32_t used = 0;
    while (!m_pending.empty() && used < capacity) {
        AudioBufferNode* node = m_pending.front();
        const int32_t left = node->bytes - m_pendingOffset;
        // Nodes go whole while they fit a buffer, into the next one when
        // this one lacks room; a larger one (a long raw message) could never
        // fit and would hold the stream silent behind it, so it is split
        // across buffers in order.
        if (left > capacity - used && node->bytes <= capacity)
            break;
        const int32_t n = std::min(left, capacity - used);
        if (used == 0 && n > 0) {
            // Where in the node's sound this buffer starts (its time is that
            // of the end of its sound).
            const int64_t into
                = node->bytes > 0 ? int64_t(m_pendingOffset) * node->duration / node->bytes : 0;
            m_soundStart[index] = node->timestamp - node->duration + int32_t(into);
            m_hasSound[index] = true;
        }
        std::memcpy(buffer->data.get() + used, node->data.get() + m_pendingOffset, size_t(n));
        used += n;
        // Held from its first bytes queued.
        if (m_pendingOffset == 0)
            m_heldMs += node->duration;
        if (n < left) {
            m_pendingOffset += n;
            break;
        }
        m_pending.pop_front();
        --m_pendingCount;
        m_pendingOffset = 0;
        // Handed back once the buffer with its last bytes has played: till
        // then its sound is still the player's queue, and its time not yet
        // heard.
        m_carried[index].push_back(node);
    }
    return used;
}

void AudioQueueStreamOutput::fill(AudioQueueBuffer* buffer)
{
    CriticalSectionLocker locker(&m_lock);
    buffer->byteSize = 0;
    m_hasSound[size_t(buffer->userData)] = false;
    if (!m_fillEnabled)
        return;
    const int32_t capacity = std::min(buffer->capacity, int32_t(m_bufferBytes));
    // Silence queued while other buffers still play would sound ahead of
    // the nodes given next: a pushed player's buffer waits aside instead.
    const bool pulled = m_player.usesJitterBuffer();
    const bool keepsTurning = pulled || m_inQueue == 0;
    if (m_paused) {
        if (!keepsTurning) {
            m_idle.push_back(buffer);
            return;
        }
        std::memset(buffer->data.get(), 0, size_t(capacity));
        buffer->byteSize = capacity;
    } else {
        int32_t used = takePending(buffer, capacity);
        if (used == 0) {
            if (!keepsTurning) {
                m_idle.push_back(buffer);
                return;
            }
            used = capacity / 2;
            std::memset(buffer->data.get(), 0, size_t(used));
        }
        buffer->byteSize = used;
    }
    // Voice pulls its frames: keep up to two decoded ahead.
    if (pulled)
        for (int round = 0; round < 2 && m_pendingCount <= 4; ++round) {
            AudioBufferNode* node = m_player.takeFreeBuffer(int32_t(m_bufferBytes));
            if (!node)
                break;
            if (m_player.decodeVoiceFrame(node) < 1) {
                m_player.bufferPlayed(node);
                break;
            }
            m_pending.push_back(node);
            ++m_pendingCount;
        }
    // Under the lock, so a stop on the player's thread cannot take the
    // queue away in between (the queue's own lock is never held around this
    // call).
    if (!m_queue)
        return;
    if (m_queue->enqueue(buffer, nullptr) != 0) {
        m_queue->stop();
        return;
    }
    ++m_inQueue;
    m_order.push_back(buffer->userData);
    // Sound going out into a queue that holds nothing else starts at once.
    if (m_started && m_order.size() == 1)
        tellHeadStarts();
}

void AudioQueueStreamOutput::feedIdle()
{
    CriticalSectionLocker locker(&m_lock);
    if (!m_queue || !m_fillEnabled)
        return;
    const bool pulled = m_player.usesJitterBuffer();
    // Pending nodes go out at once only while the queue holds less than a
    // buffer's sound; beyond that they wait to be packed into the buffers
    // handed back, so the queue is not spread thin over all eight. The rest
    // of a node split over buffers goes out behind its start at once: its
    // whole sound already counts as held, and its next part would otherwise
    // be queued only once the one before has played, leaving a gap.
    while (!m_idle.empty()
        && (pulled || (!m_paused && !m_pending.empty() && (m_heldMs < m_bufferMs || m_pendingOffset > 0)))) {
        AudioQueueBuffer* buffer = m_idle.front();
        m_idle.pop_front();
        fill(buffer);
        // Put aside again with nothing taken: the rest waits too.
        if (!pulled && buffer->byteSize == 0)
            break;
    }
}

void AudioQueueStreamOutput::stop()
{
    std::deque<AudioBufferNode*> handBack;
    AudioQueue* queue = nullptr;
    {
        CriticalSectionLocker locker(&m_lock);
        // Nodes kept while held before the queue was made go back too: the
        // player frees its nodes on a reset.
        handBack.swap(m_pending);
        m_pendingCount = 0;
        m_pendingOffset = 0;
        if (m_started) {
            m_started = false;
            m_fillEnabled = false;
            queue = m_queue;
            m_queue = nullptr;
            for (auto& buffer : m_buffers)
                buffer = nullptr;
            m_idle.clear();
            m_inQueue = 0;
            m_order.clear();
            m_heldMs = 0;
            // And those the queue still held.
            for (std::vector<AudioBufferNode*>& carried : m_carried) {
                handBack.insert(handBack.end(), carried.begin(), carried.end());
                carried.clear();
            }
        }
    }
    // Disposed outside the lock: the sink hands a buffer back holding its
    // own lock, and that refill takes this one; once the queue is gone from
    // the sink no refill of it runs, and one that ran meanwhile found
    // filling off.
    AudioQueue::dispose(queue);
    for (AudioBufferNode* node : handBack)
        m_player.bufferPlayed(node);
}

void AudioQueueStreamOutput::close()
{
    if (m_listenerRegistered) {
        AudioSession::removeInterruptionListener(&AudioQueueStreamOutput::onInterruption, this);
        m_listenerRegistered = false;
    }
    stop();
}

void AudioQueueStreamOutput::pause()
{
    CriticalSectionLocker locker(&m_lock);
    m_paused = true;
}

void AudioQueueStreamOutput::resume()
{
    bool make;
    {
        CriticalSectionLocker locker(&m_lock);
        m_paused = false;
        make = m_listenerRegistered && !m_started;
    }
    // Opened while held, the queue is made now: the player lets go once
    // its delay is queued, and the next message may be due only once that
    // has played. Made without the lock held (see createQueue).
    if (make)
        createQueue();
    // What was held goes out now, not behind the silence of a refill.
    CriticalSectionLocker locker(&m_lock);
    feedIdle();
}

bool AudioQueueStreamOutput::isPaused() const
{
    CriticalSectionLocker locker(&m_lock);
    return m_paused;
}

void AudioQueueStreamOutput::enqueue(AudioBufferNode* node)
{
    // Kept while paused too: a held output plays silence and keeps what it
    // is given for when the player lets it go.
    CriticalSectionLocker locker(&m_lock);
    m_pending.push_back(node);
    ++m_pendingCount;
    feedIdle();
}

int32_t AudioQueueStreamOutput::heldMs() const
{
    CriticalSectionLocker locker(&m_lock);
    return m_heldMs;
}

void AudioQueueStreamOutput::onInterruption(void* self, uint32_t state)
{
    auto* output = static_cast<AudioQueueStreamOutput*>(self);
    if (state != AudioSession::kInterruptionEnded || !output->m_started || !output->m_queue)
        return;
    if (output->m_queue->start() != 0)
        output->close();
}

namespace {

// The voice-processing device while the echo-cancelling microphone is on,
// for content newer than version 20.
std::unique_ptr<StreamAudioOutput> makeStreamOutput(StreamAudioPlayer& player)
{
    const auto& microphone = VoiceProcessingStreamOutput::enhancedMicrophone();
    if (microphone.active && microphone.active() && player.contentVersion() > 20)
        return std::make_unique<VoiceProcessingStreamOutput>(player);
    return std::make_unique<AudioQueueStreamOutput>(player);
}

} // namespace

void registerStreamAudioOutputs()
{
    setStreamOutputFactory(&makeStreamOutput);
}
