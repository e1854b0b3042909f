// media/capture/AudioQueueMicrophoneInput.cpp
#include "media/capture/AudioQueueMicrophoneInput.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/ios/audio/AudioSession.h"

// Turns buffers pushed by a capture source into fixed-size blocks that a reader pulls. The session
// is initialised here because start refuses to record without it. After open, the source calls
// onBuffer, bufferFilled packs the bytes into chunks and queues the full ones, and read copies out
// the oldest and recycles its storage. Separate flags record how far opening got, so close undoes
// just those steps and can be called again or after a failed start.
AudioQueueMicrophoneInput::AudioQueueMicrophoneInput(std::unique_ptr<MicrophoneCaptureSource> source)
    : m_source(std::move(source))
{
    AudioSession::initialize();
}

AudioQueueMicrophoneInput::~AudioQueueMicrophoneInput()
{
    close();
}

bool AudioQueueMicrophoneInput::open(int32_t blockBytes, int32_t sampleRate)
{
    if (!m_listenerRegistered) {
        AudioSession::addInterruptionListener(&AudioQueueMicrophoneInput::onInterruption, this);
        m_listenerRegistered = true;
    }
    AudioSession::addRouteChangeListener();
    if (!m_running) {
        // The size is fixed while recording, since the chunks already queued and free have this
        // length. The minimum of 2 bytes holds one 16-bit sample.
        m_chunkBytes = std::max(blockBytes, 2);
        m_sampleRate = sampleRate;
    }
    if (!start())
        return false;
    // Counted only after start succeeded. A failed start calls close while m_queueCreated is still
    // false, so close does not lower a count that was never raised.
    ++AudioSession::state().activeRecordingCount;
    AudioSession::applySpeakerOverride();
    return true;
}

bool AudioQueueMicrophoneInput::start()
{
    if (m_running)
        return true;
    if (!AudioSession::state().sessionInitialized) {
        m_status = kSessionNotInitialized;
        return false;
    }
    AudioSession::setActive(true);
    m_sessionActivated = true;
    AudioSession::setCategory(AudioSession::kCategoryPlayAndRecord);
    // Eight buffers of a chunk each would be queued to the system; the
    // source fills one chunk's worth at a time.
    m_status = m_source
        ? m_source->start(m_sampleRate, m_chunkBytes, &AudioQueueMicrophoneInput::onBuffer, this)
        : kNoDevice;
    if (m_status != 0) {
        close();
        return false;
    }
    m_queueCreated = true;
    m_running = true;
    return true;
}

void AudioQueueMicrophoneInput::onBuffer(void* self, const uint8_t* bytes, int32_t length)
{
    static_cast<AudioQueueMicrophoneInput*>(self)->bufferFilled(bytes, length);
}

// Source buffers need not match the chunk size. With 320-byte chunks, a 500-byte buffer fills one
// and leaves 180 bytes in m_current; the next 500 bytes complete that one with 140, fill another
// and leave 40.
void AudioQueueMicrophoneInput::bufferFilled(const uint8_t* bytes, int32_t length)
{
    std::lock_guard guard(m_lock);
    if (m_chunkBytes <= 0)
        return;
    while (length > 0) {
        if (!m_current) {
            if (!m_free.empty()) {
                m_current = std::move(m_free.back());
                m_free.pop_back();
            } else {
                m_current = std::make_unique<Chunk>(size_t(m_chunkBytes), uint8_t(0));
            }
            m_currentFill = 0;
        }
        const size_t take = std::min(size_t(length), size_t(m_chunkBytes) - m_currentFill);
        std::memcpy(m_current->data() + m_currentFill, bytes, take);
        m_currentFill += take;
        bytes += take;
        length -= int32_t(take);
        if (m_currentFill == size_t(m_chunkBytes))
            m_filled.push_back(std::move(m_current));
    }
    m_arrived.notify_all();
}

// Returning false means not recording; returning true with *ready false means no whole chunk came
// in time and the caller may try again. The block must have room for m_chunkBytes bytes.
bool AudioQueueMicrophoneInput::read(int16_t* block, bool* ready)
{
    *ready = false;
    if (!m_running)
        return false;
    std::unique_ptr<Chunk> head;
    {
        std::unique_lock guard(m_lock);
        if (m_filled.empty()) {
            // Called with m_lock held; the lock is recursive, so a source that delivers on this
            // same thread can re-enter bufferFilled.
            m_source->drained();
            // At most a buffer's wait: the thread must see its stop request.
            m_arrived.wait_for(guard, std::chrono::milliseconds(20), [this] { return !m_filled.empty(); });
        }
        if (!m_filled.empty()) {
            head = std::move(m_filled.front());
            m_filled.pop_front();
        }
    }
    if (!head)
        return true;
    std::memcpy(block, head->data(), size_t(m_chunkBytes));
    *ready = true;
    std::lock_guard guard(m_lock);
    m_free.push_back(std::move(head));
    return true;
}

void AudioQueueMicrophoneInput::close()
{
    if (m_listenerRegistered) {
        AudioSession::removeInterruptionListener(&AudioQueueMicrophoneInput::onInterruption, this);
        m_listenerRegistered = false;
    }
    if (m_queueCreated) {
        if (m_running) {
            m_running = false;
            // Stopped before m_lock is taken below, so a callback still in bufferFilled can get
            // the lock and finish.
            m_source->stop();
            AudioSession::State& session = AudioSession::state();
            if (--session.activeRecordingCount == 0) {
                // The last recording input gives the session back to the
                // mixer's playback mode (voice keeps play-and-record).
                if (session.playbackMode == 0)
                    AudioSession::setCategory(AudioSession::kCategoryPlayback);
                else if (session.playbackMode == 2)
                    AudioSession::setCategory(AudioSession::kCategoryAmbient);
            }
        }
        m_queueCreated = false;
    }
    if (m_sessionActivated) {
        m_sessionActivated = false;
        if (AudioSession::system().outputPorts.empty())
            AudioSession::setActive(false);
    }
    std::lock_guard guard(m_lock);
    m_filled.clear();
    m_free.clear();
    m_current.reset();
    m_currentFill = 0;
}

void AudioQueueMicrophoneInput::onInterruption(void* self, uint32_t state)
{
    // An interruption that ended finds the session inactive: recording
    // goes on once it is active again.
    if (state == AudioSession::kInterruptionEnded && static_cast<AudioQueueMicrophoneInput*>(self)->m_running)
        AudioSession::setActive(true);
}
