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
    // A stream's own-rate queue is mixed into the mixer's frames.
    if (!queue.isMixerFormat()) {
        if (std::none_of(
                m_streams.begin(), m_streams.end(), [&](const Stream& s) { return s.queue == &queue; }))
            m_streams.push_back({ &queue, 0 });
        return true;
    }
    m_queue = &queue;
    return true;
}

void ClockedAudioSink::stopQueue(AudioQueue& queue)
{
    if (m_queue == &queue)
        m_queue = nullptr;
    std::erase_if(m_streams, [&](const Stream& s) { return s.queue == &queue; });
}

void ClockedAudioSink::mixStreams(uint8_t* chunk, size_t frames)
{
    auto* out = reinterpret_cast<int16_t*>(chunk);
    for (size_t index = 0; index < m_streams.size(); ++index) {
        Stream& stream = m_streams[index];
        AudioQueue* queue = stream.queue;
        if (!queue->isRunning())
            continue;
        const AudioStreamFormat& format = queue->format();
        const int channels = int(format.channelsPerFrame);
        const bool sixteen = format.bitsPerChannel == 16;
        // The stream's frames that fall in these mixer frames, the fraction
        // carried to the next step.
        const int64_t wanted = (stream.phase + int64_t(frames) * int64_t(format.sampleRate)) / 44100;
        stream.phase = (stream.phase + int64_t(frames) * int64_t(format.sampleRate)) % 44100;
        if (wanted <= 0)
            continue;
        std::vector<uint8_t> source(size_t(wanted) * format.bytesPerFrame);
        std::vector<AudioQueueBuffer*> done;
        const size_t got = queue->read(source.data(), source.size(), done) / format.bytesPerFrame;
        for (size_t i = 0; i < frames && got > 0; ++i) {
            const size_t at = std::min<size_t>(i * size_t(wanted) / frames, size_t(wanted) - 1);
            if (at >= got)
                break;
            for (int c = 0; c < 2; ++c) {
                const size_t sample = at * size_t(channels) + size_t(std::min(c, channels - 1));
                const int32_t value = sixteen
                    ? int32_t(reinterpret_cast<const int16_t*>(source.data())[sample])
                    : (int32_t(source[sample]) - 128) << 8; // 8-bit PCM is unsigned
                out[2 * i + size_t(c)]
                    = int16_t(std::clamp<int32_t>(out[2 * i + size_t(c)] + value, -32768, 32767));
            }
        }
        // Refilling may start or stop queues: the list is read afresh after.
        for (AudioQueueBuffer* buffer : done)
            if (index < m_streams.size() && m_streams[index].queue == queue)
                queue->handBack(buffer);
    }
}

void ClockedAudioSink::advanceTo(int32_t ms)
{
    if (!m_clockSet) {
        m_clockSet = true;
        m_clockFrames = int64_t(ms) * 441 / 10;
        return;
    }
    const int64_t target = int64_t(ms) * 441 / 10;
    // The kept storage, taken for this step (a step inside a refill would
    // find none and make its own) and put back after it.
    std::vector<uint8_t> chunk;
    std::vector<AudioQueueBuffer*> done;
    chunk.swap(m_chunk);
    done.swap(m_done);
    while (m_clockFrames < target) {
        AudioQueue* queue = m_queue;
        const bool mixing = queue && queue->isRunning() && queue->queuedBytes() > 0;
        // A stream plays on while the mixer is idle (a microphone's
        // loop-back with no sound started): its frames go over silence.
        const bool streaming = std::any_of(m_streams.begin(), m_streams.end(),
            [](const Stream& s) { return s.queue->isRunning() && s.queue->queuedBytes() > 0; });
        if (!mixing && !streaming)
            break;
        const size_t frames = size_t(std::min<int64_t>(target - m_clockFrames, 1024));
        chunk.resize(frames * 4);
        done.clear();
        size_t framesRead = frames;
        if (mixing)
            framesRead = queue->read(chunk.data(), chunk.size(), done) / 4;
        else
            std::fill(chunk.begin(), chunk.end(), uint8_t(0));
        mixStreams(chunk.data(), framesRead);
        if (m_wav && framesRead > 0) {
            std::fwrite(chunk.data(), 1, framesRead * 4, m_wav);
            m_framesWritten += int64_t(framesRead);
        }
        m_clockFrames += int64_t(framesRead);
        // A buffer refilled now is queued behind what still plays.
        for (AudioQueueBuffer* buffer : done)
            if (m_queue == queue)
                queue->handBack(buffer);
        if (framesRead == 0)
            break;
    }
    chunk.swap(m_chunk);
    done.swap(m_done);
    // Time with nothing queued passes unheard.
    m_clockFrames = std::max(m_clockFrames, target);
}
