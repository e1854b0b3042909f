// platform/ios/audio/ClockedAudioSink.cpp
#include "platform/ios/audio/ClockedAudioSink.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

void put32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

void put16(uint8_t* at, uint16_t value)
{
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

constexpr int kHeaderBytes = 44;

} // namespace

ClockedAudioSink::~ClockedAudioSink()
{
    finish();
}

bool ClockedAudioSink::writeWav(const std::string& path)
{
    finish();
    m_wav = std::fopen(path.c_str(), "wb");
    if (!m_wav)
        return false;
    m_framesWritten = 0;
    patchHeader();
    return true;
}

void ClockedAudioSink::patchHeader()
{
    uint8_t header[kHeaderBytes] = {};
    const uint32_t dataBytes = uint32_t(m_framesWritten * 4);
    std::memcpy(header, "RIFF", 4);
    put32(header + 4, 36 + dataBytes);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    put32(header + 16, 16);
    put16(header + 20, 1); // linear PCM
    put16(header + 22, 2);
    put32(header + 24, 44100);
    put32(header + 28, 44100 * 4);
    put16(header + 32, 4);
    put16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    put32(header + 40, dataBytes);
    std::fseek(m_wav, 0, SEEK_SET);
    std::fwrite(header, 1, sizeof header, m_wav);
    std::fseek(m_wav, 0, SEEK_END);
}

void ClockedAudioSink::finish()
{
    if (!m_wav)
        return;
    patchHeader();
    std::fclose(m_wav);
    m_wav = nullptr;
}

bool ClockedAudioSink::startQueue(AudioQueue& queue)
{
    std::lock_guard hold(m_lock);
    // A stream's own-rate queue is mixed into the mixer's frames from the
    // time the clock has reached: started once the clock moved on but
    // before the step that plays up to it, it sounds from that step's end,
    // not in the span the step plays.
    if (!queue.isMixerFormat()) {
        if (m_clockAheadFrames.load() <= m_playedFrames.load()) {
            m_streams.add(queue);
            return true;
        }
        if (std::find(m_starting.begin(), m_starting.end(), &queue) == m_starting.end())
            m_starting.push_back(&queue);
        return true;
    }
    m_queue = &queue;
    return true;
}

void ClockedAudioSink::stopQueue(AudioQueue& queue)
{
    std::lock_guard hold(m_lock);
    if (m_queue == &queue)
        m_queue = nullptr;
    m_streams.remove(queue);
    std::erase(m_starting, &queue);
    // Its buffers go with it: a queue made later at the same address must
    // not be handed them.
    std::erase_if(m_owed, [&](const Owed& owed) { return owed.played.queue == &queue; });
}

void ClockedAudioSink::noteClock(int32_t ms)
{
    m_clockAheadFrames = int64_t(ms) * 441 / 10;
}

void ClockedAudioSink::admitStarting()
{
    std::lock_guard hold(m_lock);
    m_playedFrames = m_clockFrames.load();
    for (AudioQueue* queue : m_starting)
        m_streams.add(*queue);
    m_starting.clear();
}

void ClockedAudioSink::advanceTo(int32_t ms)
{
    if (!m_clockSet) {
        m_clockSet = true;
        m_clockFrames = int64_t(ms) * 441 / 10;
        admitStarting();
        return;
    }
    const int64_t target = int64_t(ms) * 441 / 10;
    m_stepTarget = target;
    // The kept storage, taken for this step (a step inside a refill would
    // find none and make its own) and put back after it.
    std::vector<uint8_t> chunk;
    std::vector<AudioQueueBuffer*> done;
    std::vector<StreamQueueMix::Played> streamsDone;
    chunk.swap(m_chunk);
    done.swap(m_done);
    streamsDone.swap(m_streamsDone);
    while (m_clockFrames < target) {
        AudioQueue* queue = nullptr;
        size_t framesRead = 0;
        {
            // Held while the queues are read: the feeder's start and stop
            // wait only for this copy, and this one only for their updates.
            std::lock_guard hold(m_lock);
            queue = m_queue;
            const bool mixing = queue && queue->isRunning() && queue->queuedBytes() > 0;
            // A stream plays on while the mixer is idle (a microphone's
            // loop-back with no sound started): its frames go over silence.
            const bool streaming = m_streams.anyQueued();
            if (!mixing && !streaming)
                break;
            const size_t frames = size_t(std::min<int64_t>(target - m_clockFrames, 1024));
            chunk.resize(frames * 4);
            done.clear();
            streamsDone.clear();
            framesRead = frames;
            if (mixing)
                framesRead = queue->read(chunk.data(), chunk.size(), done) / 4;
            else
                std::fill(chunk.begin(), chunk.end(), uint8_t(0));
            m_streams.mixInto(reinterpret_cast<int16_t*>(chunk.data()), framesRead, streamsDone);
            const int64_t chunkStart = m_clockFrames;
            for (const StreamQueueMix::Played& played : streamsDone)
                m_owed.push_back({ played, chunkStart + int64_t(played.endFrame) });
        }
        if (m_wav && framesRead > 0) {
            std::fwrite(chunk.data(), 1, framesRead * 4, m_wav);
            m_framesWritten += int64_t(framesRead);
        }
        m_clockFrames += int64_t(framesRead);
        // A buffer refilled now is queued behind what still plays. Refilling
        // may start or stop queues: each is looked for afresh. The mixer's
        // queue starts and stops on this thread only.
        for (AudioQueueBuffer* buffer : done)
            if (m_queue == queue)
                queue->handBack(buffer);
        // Each stream buffer is handed back under the lock, so its queue is
        // not disposed during the refill.
        for (;;) {
            std::lock_guard hold(m_lock);
            if (m_owed.empty())
                break;
            const Owed owed = m_owed.front();
            m_owed.erase(m_owed.begin());
            // The refill learns how long ago in this step it ended.
            m_handBackAt = owed.endFrame;
            owed.played.queue->handBack(owed.played.buffer);
            m_handBackAt = -1;
        }
        if (framesRead == 0)
            break;
    }
    chunk.swap(m_chunk);
    done.swap(m_done);
    streamsDone.swap(m_streamsDone);
    // Time with nothing queued passes unheard.
    m_clockFrames = std::max(m_clockFrames.load(), target);
    m_stepTarget = 0;
    admitStarting();
}
