// platform/ios/audio/StreamQueueMix.cpp
#include "platform/ios/audio/StreamQueueMix.h"

#include <algorithm>

namespace {

constexpr int64_t kMixerRate = 44100;

} // namespace

void StreamQueueMix::add(AudioQueue& queue)
{
    // A second add keeps the stream's entry and its carried phase. The queue is held by plain
    // pointer, so it must be removed before it is destroyed.
    if (!contains(&queue))
        m_streams.push_back({ &queue, 0 });
}

void StreamQueueMix::remove(AudioQueue& queue)
{
    std::erase_if(m_streams, [&](const Stream& s) { return s.queue == &queue; });
}

bool StreamQueueMix::contains(const AudioQueue* queue) const
{
    return std::any_of(m_streams.begin(), m_streams.end(), [&](const Stream& s) { return s.queue == queue; });
}

bool StreamQueueMix::anyQueued() const
{
    return std::any_of(m_streams.begin(), m_streams.end(),
        [](const Stream& s) { return s.queue->isRunning() && s.queue->queuedBytes() > 0; });
}

void StreamQueueMix::mixInto(int16_t* out, size_t frames, std::vector<Played>& played)
{
    for (Stream& stream : m_streams) {
        AudioQueue* queue = stream.queue;
        if (!queue->isRunning())
            continue;
        const AudioStreamFormat& format = queue->format();
        const int channels = int(format.channelsPerFrame);
        const bool sixteen = format.bitsPerChannel == 16;
        // The stream's frames that fall in these mixer frames, the fraction
        // carried to the next step.
        const int64_t span = stream.phase + int64_t(frames) * int64_t(format.sampleRate);
        // At 8,000 Hz, 512 mixer frames span 4,096,000: 92 stream frames with 38,800 carried. The
        // next 512 then give 93, so no time is lost to rounding.
        const int64_t wanted = span / kMixerRate;
        stream.phase = span % kMixerRate;
        // A step too short for one stream frame plays nothing, but its phase is already kept for
        // the next.
        if (wanted <= 0)
            continue;
        m_source.resize(size_t(wanted) * format.bytesPerFrame);
        // Read buffer by buffer, so each played one is known by where in
        // these frames it ended.
        size_t bytes = 0;
        while (bytes < m_source.size()) {
            const size_t head = queue->headBytes();
            // The queue ran dry: what was read so far still plays, and the rest of the step gets
            // nothing from this stream.
            if (head == 0)
                break;
            m_done.clear();
            bytes += queue->read(m_source.data() + bytes, std::min(head, m_source.size() - bytes), m_done);
            // Stream frames scaled back to mixer frames: a buffer ending after 46 of 92 wanted
            // frames, in a step of 512, ends at 256.
            const size_t endFrame = bytes / format.bytesPerFrame * frames / size_t(wanted);
            for (AudioQueueBuffer* buffer : m_done)
                played.push_back({ queue, buffer, std::min(endFrame, frames) });
        }
        const size_t got = bytes / format.bytesPerFrame;
        for (size_t i = 0; i < frames && got > 0; ++i) {
            // The stream frame at or before this moment, without interpolation: at 22,050 Hz mixer
            // frames 0 and 1 both take stream frame 0, 2 and 3 take 1.
            const size_t at = std::min<size_t>(i * size_t(wanted) / frames, size_t(wanted) - 1);
            if (at >= got)
                break;
            for (int c = 0; c < 2; ++c) {
                // Mono has channel 0 alone, so both sides read it; past two channels, the rest are
                // not heard.
                const size_t sample = at * size_t(channels) + size_t(std::min(c, channels - 1));
                const int32_t value = sixteen
                    ? int32_t(reinterpret_cast<const int16_t*>(m_source.data())[sample])
                    : (int32_t(m_source[sample]) - 128) << 8; // 8-bit PCM is unsigned
                // Added to what is already there and held to the 16-bit range: 30,000 plus 10,000
                // gives 32,767 rather than wrapping to a negative sample.
                out[2 * i + size_t(c)]
                    = int16_t(std::clamp<int32_t>(out[2 * i + size_t(c)] + value, -32768, 32767));
            }
        }
    }
}
