// media/sound/Mp3Decoder.cpp
//
// libmad reads a frame only when the bytes after it (MAD_BUFFER_GUARD) are
// present, so the last frame of the data is fed from a copy with zeros
// behind it. Offsets into the data are kept rather than pointers, which
// also re-bases the input when a growing download buffer moves.
#include "media/sound/Mp3Decoder.h"

#include "media/sound/Mp3FrameHeader.h"
#include "media/sound/SoundFormat.h"

#include <mad.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr int32_t kWalkAhead = 10368; // nine frames of 1,152
constexpr int kPcmCapacityFrames = 2560;
constexpr int kHistory = 32;
// The furthest back a Layer III frame's main data may begin.
constexpr int32_t kReservoirBytes = 511;
// Frames whose offsets a re-priming walk keeps: enough for 511 bytes of
// main data at the lowest bitrates.
constexpr int kPrimingRing = 64;
} // namespace

struct Mp3Decoding {
    mad_stream stream;
    mad_frame frame;
    mad_synth synth;
    // The data's base the stream was fed from, and whether it was the tail.
    const uint8_t* fedBase = nullptr;
    int32_t fedOffset = 0;
    int32_t fedLength = 0;
    uint8_t tail[Mp3Decoder::kCarryCapacity + MAD_BUFFER_GUARD] {};

    Mp3Decoding()
    {
        mad_stream_init(&stream);
        mad_frame_init(&frame);
        mad_synth_init(&synth);
    }
    ~Mp3Decoding()
    {
        mad_synth_finish(&synth);
        mad_frame_finish(&frame);
        mad_stream_finish(&stream);
    }
    Mp3Decoding(const Mp3Decoding&) = delete;
    Mp3Decoding& operator=(const Mp3Decoding&) = delete;

    // A fresh state in this one's memory. A looping sound restarts every
    // loop, on the device's callback thread, where nothing may allocate:
    // the main data and overlap buffers libmad made at the first Layer III
    // frame are kept. The main data holds nothing once its length is 0;
    // the overlap is zeroed, as libmad makes it.
    void reset()
    {
        const auto mainData = stream.main_data;
        const auto overlap = frame.overlap;
        mad_stream_init(&stream);
        mad_frame_init(&frame);
        mad_synth_init(&synth);
        stream.main_data = mainData;
        if (overlap) {
            std::memset(overlap, 0, sizeof *overlap);
            frame.overlap = overlap;
        }
        fedBase = nullptr;
        fedOffset = 0;
        fedLength = 0;
        // tail is cleared whenever it is fed.
    }
};

namespace {

int16_t toSample(mad_fixed_t sample)
{
    // Round at bit 28 - 16, then clamp. A broken stream can synthesise
    // samples near the type's limit, so the rounding is done wide.
    int64_t v = int64_t(sample) + (int64_t(1) << (MAD_F_FRACBITS - 16));
    if (v >= MAD_F_ONE)
        v = MAD_F_ONE - 1;
    else if (v < -MAD_F_ONE)
        v = -MAD_F_ONE;
    return int16_t(v >> (MAD_F_FRACBITS + 1 - 16));
}

// The bytes of a Layer III frame that carry main data: what is left after
// the header, its check word and the side information.
int32_t mainDataBytes(const uint8_t* frame, int32_t length)
{
    const bool mpeg1 = ((frame[1] >> 3) & 3) == 3;
    const bool mono = (frame[3] >> 6) == 3;
    const int32_t side = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    return std::max(length - 4 - ((frame[1] & 1) ? 0 : 2) - side, 0);
}

// Layer III frames alike in version, rate and mode (mono or not) share
// this; anything else answers 0.
uint32_t layerThreeKind(const uint8_t* frame)
{
    if (((frame[1] >> 1) & 3) != 1)
        return 0;
    return 0x1000u | uint32_t((frame[1] >> 3) & 3) << 8 | uint32_t((frame[2] >> 2) & 3) << 4
        | uint32_t((frame[3] >> 6) == 3);
}

} // namespace

Mp3Decoder::Mp3Decoder() = default;
Mp3Decoder::~Mp3Decoder() = default;

void Mp3Decoder::restartDecoding()
{
    if (m_mad)
        m_mad->reset();
    else
        m_mad = std::make_unique<Mp3Decoding>();
    m_pcmFrames = m_pcmRead = 0;
    m_nextFrameOffset = 0;
    m_fedTail = false;
    m_feedingCarry = false;
    m_carryLength = 0;
    m_phase = 0;
    m_historyNewest = 0;
    std::memset(m_history, 0, sizeof m_history);
    m_status = kStatusIdle;
    m_runFromStart = true;
    m_runFrames = 0;
    m_priming = false;
    m_passing = false;
}

void Mp3Decoder::start(SoundDefinition* definition, bool restart, bool recount)
{
    m_definition = definition;
    m_data = definition ? definition->data : nullptr;
    // A seek longer than its block carries over to the next block.
    const int32_t seek = definition ? std::max(definition->seekSamples, 0) : 0;
    m_pendingSkip = restart ? seek : m_pendingSkip + seek;
    if (m_data != m_cleanData || currentLength() != m_cleanLength) {
        // Other data: nothing is known of its frames yet.
        m_cleanData = m_data;
        m_cleanLength = currentLength();
        m_cleanFrames = m_cleanEnd = m_frameSamples = 0;
        m_frameKind = 0;
    }
    if (restart || !m_mad)
        restartDecoding();
    else if (m_mad) {
        // A stream's next block: libmad keeps its reservoir, the input
        // starts at the block's head, after the last block's held frame.
        holdRemainder();
        m_nextFrameOffset = 0;
        m_fedTail = false;
        m_mad->fedBase = nullptr;
        feedCarriedFrame();
    }
    m_blockData = currentData();
    m_blockLength = currentLength();
    if (currentLength() > 4)
        findRateAndChannels();
    if (recount)
        recountSamples();
}

void Mp3Decoder::holdRemainder()
{
    Mp3Decoding& mad = *m_mad;
    uint8_t held[kCarryCapacity];
    int32_t n = 0;
    auto take = [&](const uint8_t* from, int64_t length) {
        if (length <= 0 || n < 0 || !from)
            return;
        if (n + length > kCarryCapacity) {
            n = -1; // more than a few frames: dropped
            return;
        }
        std::memcpy(held + n, from, size_t(length));
        n += int32_t(length);
    };
    if (m_fedTail) {
        take(m_carry, m_carryLength);
    } else if (m_feedingCarry) {
        const uint8_t* at = mad.stream.next_frame ? mad.stream.next_frame : mad.tail;
        take(at, (mad.tail + m_carryFedLength) - at);
        take(m_blockData, m_blockLength);
    } else if (mad.fedBase && mad.stream.next_frame) {
        const int64_t offset = mad.fedOffset + (mad.stream.next_frame - mad.fedBase);
        take(m_blockData + offset, m_blockLength - offset);
    } else {
        take(m_blockData + m_nextFrameOffset, m_blockLength - m_nextFrameOffset);
    }
    m_carryLength = std::max(n, 0);
    std::memcpy(m_carry, held, size_t(m_carryLength));
    m_feedingCarry = false;
}

void Mp3Decoder::feedCarriedFrame()
{
    const uint8_t* data = currentData();
    if (m_carryLength <= 0 || !data)
        return;
    Mp3Decoding& mad = *m_mad;
    std::memset(mad.tail, 0, sizeof mad.tail);
    std::memcpy(mad.tail, m_carry, size_t(m_carryLength));
    std::memcpy(mad.tail + m_carryLength, data, size_t(std::min<int32_t>(currentLength(), MAD_BUFFER_GUARD)));
    mad_stream_buffer(&mad.stream, mad.tail, size_t(m_carryLength) + MAD_BUFFER_GUARD);
    mad.fedBase = mad.tail;
    m_carryFedLength = m_carryLength;
    m_carryLength = 0;
    m_feedingCarry = true;
}

void Mp3Decoder::shortDecodeNotice(SoundDefinition* definition)
{
    start(definition, true, false);
}

void Mp3Decoder::findRateAndChannels()
{
    const SoundDefinition& d = *m_definition;
    if (d.samplesPerFrame) {
        m_mp3Rate = soundformat::rateHz(d.format);
        m_mp3Channels = soundformat::isStereo(d.format) ? 2 : 1;
        return;
    }
    const uint8_t* data = currentData();
    const int32_t length = currentLength();
    Mp3FrameHeader header;
    for (int32_t i = 0; i + 4 <= length; ++i)
        if (parseMp3FrameHeader(data + i, &header)) {
            m_mp3Rate = header.sampleRate;
            m_mp3Channels = header.channels;
            return;
        }
}

void Mp3Decoder::recountSamples()
{
    const uint8_t* data = currentData();
    const int32_t length = currentLength();
    int64_t total = 0;
    int32_t firstRate = 0;
    Mp3FrameHeader header;
    for (int32_t i = 0; i + 4 <= length;) {
        if (!parseMp3FrameHeader(data + i, &header) || (firstRate && header.sampleRate != firstRate)) {
            ++i;
            continue;
        }
        firstRate = header.sampleRate;
        total += header.samplesPerFrame;
        i += std::max(header.lengthBytes(), 1);
    }
    if (firstRate > 0)
        m_definition->sampleCount = int32_t(
            std::llround(double(total) * soundformat::rateHz(m_definition->format) / double(firstRate)));
}

bool Mp3Decoder::feed()
{
    const uint8_t* data = currentData();
    const int32_t length = currentLength();
    Mp3Decoding& mad = *m_mad;
    if (m_feedingCarry) {
        // The held frame is done: the block itself from its head.
        m_feedingCarry = false;
        mad.fedBase = nullptr;
        m_nextFrameOffset = 0;
    } else if (mad.fedBase && mad.stream.next_frame && !m_fedTail) {
        // Where libmad stands, as an offset into the data.
        m_nextFrameOffset = mad.fedOffset + int32_t(mad.stream.next_frame - mad.fedBase);
    }
    if (!data || m_nextFrameOffset >= length || m_fedTail)
        return false;
    const int32_t left = length - m_nextFrameOffset;
    const bool sameBytes = mad.fedBase == data + m_nextFrameOffset && mad.fedLength == left;
    if (sameBytes && left <= kLongestFrame) {
        // libmad asked again for the same bytes: the last frame, which
        // needs the next frame's header behind it. A stream block's last
        // frame waits for the next block's; a whole sound's gets zeros.
        if (m_definition->samplesPerFrame > 0) {
            std::memcpy(m_carry, data + m_nextFrameOffset, size_t(std::min(left, kCarryCapacity)));
            m_carryLength = std::min(left, kCarryCapacity);
            m_fedTail = true;
            return false;
        }
        std::memset(mad.tail, 0, sizeof mad.tail);
        std::memcpy(mad.tail, data + m_nextFrameOffset, size_t(left));
        mad_stream_buffer(&mad.stream, mad.tail, size_t(left) + MAD_BUFFER_GUARD);
        m_fedTail = true;
        m_tailOffset = m_nextFrameOffset;
        return true;
    }
    if (sameBytes)
        return false; // no more bytes yet
    mad.fedBase = data + m_nextFrameOffset;
    mad.fedOffset = m_nextFrameOffset;
    mad.fedLength = left;
    mad_stream_buffer(&mad.stream, mad.fedBase, size_t(left));
    return true;
}

bool Mp3Decoder::refill()
{
    if (!m_mad)
        restartDecoding();
    Mp3Decoding& mad = *m_mad;
    if (mad.fedBase == nullptr && !m_fedTail && !feed()) {
        m_status = kStatusIdle;
        return false;
    }
    // Where the frame libmad just read begins in the data.
    const auto frameOffset = [&] {
        const uint8_t* at = mad.stream.this_frame;
        return m_fedTail ? m_tailOffset + int32_t(at - mad.tail) : mad.fedOffset + int32_t(at - mad.fedBase);
    };
    for (int attempts = 0; attempts < 64; ++attempts) {
        if (mad_frame_decode(&mad.frame, &mad.stream) == 0) {
            noteFrame(frameOffset(), true);
            mad_synth_frame(&mad.synth, &mad.frame);
            const mad_pcm& pcm = mad.synth.pcm;
            m_mp3Rate = int32_t(pcm.samplerate);
            m_mp3Channels = pcm.channels;
            const int n = std::min<int>(pcm.length, kPcmCapacityFrames);
            for (int i = 0; i < n; ++i) {
                m_pcm[2 * i] = toSample(pcm.samples[0][i]);
                m_pcm[2 * i + 1] = toSample(pcm.samples[pcm.channels > 1 ? 1 : 0][i]);
            }
            m_pcmFrames = n;
            m_pcmRead = 0;
            m_status = kStatusPcm;
            if (n > 0)
                return true;
            continue;
        }
        if (mad.stream.error == MAD_ERROR_BUFLEN) {
            if (!feed()) {
                m_status = kStatusNeedsInput;
                return false;
            }
            continue;
        }
        if (mad.stream.error == MAD_ERROR_BADDATAPTR) {
            // A frame whose reservoir bytes are gone (after a restart or
            // a header walk) plays as its length of silence, so sample
            // positions stay where the headers put them.
            noteFrame(frameOffset(), false);
            const int n = std::min<int>(32 * MAD_NSBSAMPLES(&mad.frame.header), kPcmCapacityFrames);
            std::memset(m_pcm, 0, size_t(n) * 4);
            m_pcmFrames = n;
            m_pcmRead = 0;
            m_status = kStatusPcm;
            if (n > 0)
                return true;
            continue;
        }
        if (MAD_RECOVERABLE(mad.stream.error))
            continue;
        // Anything else: the state is discarded, decoding starts again
        // from the next frame.
        m_status = kStatusError;
        const int32_t resume = mad.fedOffset + int32_t(mad.stream.this_frame - mad.stream.buffer) + 1;
        restartDecoding();
        m_nextFrameOffset = std::max(resume, 0);
        m_runFromStart = false;
        return false;
    }
    m_status = kStatusError;
    return false;
}

bool Mp3Decoder::nextInput(int16_t* frame)
{
    if (m_pcmRead >= m_pcmFrames && !refill())
        return false;
    frame[0] = m_pcm[2 * m_pcmRead];
    frame[1] = m_pcm[2 * m_pcmRead + 1];
    ++m_pcmRead;
    return true;
}

int32_t Mp3Decoder::produce(int16_t* out, int32_t count)
{
    const SoundDefinition& d = *m_definition;
    const int32_t nominalRate = soundformat::rateHz(d.format);
    const int outChannels = soundformat::isStereo(d.format) ? 2 : 1;
    const bool sameRate = m_mp3Rate == nominalRate;
    int32_t produced = 0;
    if (sameRate) {
        // Straight copies of what libmad made, a frame's worth at a time.
        while (produced < count) {
            if (m_pcmRead >= m_pcmFrames && !refill())
                break;
            const int32_t n = std::min(count - produced, m_pcmFrames - m_pcmRead);
            const int16_t* from = m_pcm + 2 * size_t(m_pcmRead);
            if (out && outChannels == 2)
                std::memcpy(out + 2 * size_t(produced), from, size_t(n) * 4);
            else if (out)
                for (int32_t i = 0; i < n; ++i)
                    out[produced + i] = int16_t((int32_t(from[2 * i]) + from[2 * i + 1]) / 2);
            m_pcmRead += n;
            produced += n;
        }
        return produced;
    }
    while (produced < count) {
        // Consume input while the phase says the output is ahead.
        m_phase += m_mp3Rate;
        bool ended = false;
        while (m_phase > 0) {
            int16_t in[2];
            if (!nextInput(in)) {
                ended = true;
                break;
            }
            m_historyNewest = (m_historyNewest + 1) % kHistory;
            m_history[m_historyNewest][0] = in[0];
            m_history[m_historyNewest][1] = in[1];
            m_phase -= nominalRate;
        }
        if (ended)
            break;
        const int16_t* frame = m_history[(m_historyNewest + 1) % kHistory];
        if (out) {
            if (outChannels == 2) {
                out[2 * produced] = frame[0];
                out[2 * produced + 1] = frame[1];
            } else {
                out[produced] = int16_t((int32_t(frame[0]) + frame[1]) / 2);
            }
        }
        ++produced;
    }
    return produced;
}

int32_t Mp3Decoder::skip(int32_t count)
{
    int32_t left = count;
    // Drop what is decoded, then walk headers while far ahead.
    const int32_t buffered = m_pcmFrames - m_pcmRead;
    const int32_t nominalRate = m_definition ? soundformat::rateHz(m_definition->format) : 44100;
    if (m_mp3Rate == nominalRate && buffered > 0) {
        const int32_t n = std::min(left, buffered);
        m_pcmRead += n;
        left -= n;
    }
    const uint8_t* data = currentData();
    const int32_t length = currentLength();
    if (left > kWalkAhead && data && m_mad) {
        if (m_mad->fedBase && m_mad->stream.this_frame && !m_fedTail)
            m_nextFrameOffset = m_mad->fedOffset + int32_t(m_mad->stream.this_frame - m_mad->fedBase);
        int32_t offset = m_nextFrameOffset;
        Mp3FrameHeader header;
        bool walked = false;
        while (left > kWalkAhead && offset + 4 <= length) {
            if (!parseMp3FrameHeader(data + offset, &header)) {
                ++offset; // resynchronise on the next 0xFF and a valid header
                continue;
            }
            const int32_t skipped
                = int32_t(int64_t(header.samplesPerFrame) * nominalRate / std::max(header.sampleRate, 1));
            left -= skipped;
            offset += std::max(header.lengthBytes(), 1);
            walked = true;
        }
        if (walked) {
            restartDecoding();
            m_nextFrameOffset = offset;
            m_runFromStart = false;
        }
    }
    while (left > 0) {
        int16_t scratch[2 * 1024];
        const int32_t n = produce(scratch, std::min<int32_t>(left, 1024));
        if (n <= 0)
            break;
        left -= n;
    }
    return count - left;
}

void Mp3Decoder::rebaseIfMoved()
{
    const uint8_t* data = currentData();
    if (data == m_blockData)
        return;
    // libmad is fed again from the same offset of the moved data.
    if (m_mad && m_mad->fedBase && !m_fedTail && !m_feedingCarry) {
        Mp3Decoding& mad = *m_mad;
        const uint8_t* at = mad.stream.next_frame ? mad.stream.next_frame : mad.fedBase;
        m_nextFrameOffset = mad.fedOffset + int32_t(at - mad.fedBase);
        mad.fedBase = nullptr;
    }
    m_blockData = data;
    m_blockLength = currentLength();
}

int32_t Mp3Decoder::decode(uint8_t* destination, int32_t count)
{
    if (!m_definition || !currentData()) {
        m_status = 3;
        return 0;
    }
    rebaseIfMoved();
    if (count <= 0)
        return 0;
    if (m_passing)
        reprime();
    if (m_pendingSkip > 0) {
        m_pendingSkip -= skip(m_pendingSkip);
        if (m_pendingSkip > 0)
            return 0;
    }
    if (!destination)
        return skip(count);
    int16_t* out = reinterpret_cast<int16_t*>(destination);
    const int32_t produced = produce(out, count);
    if (m_status == kStatusError && produced < count) {
        const int channels = soundformat::isStereo(m_definition->format) ? 2 : 1;
        std::memset(out + size_t(produced) * channels, 0, size_t(count - produced) * channels * 2);
        return count;
    }
    return produced;
}

void Mp3Decoder::noteFrame(int32_t offset, bool decoded)
{
    if (!m_runFromStart)
        return;
    const int32_t index = m_runFrames++;
    if (m_priming || index < m_cleanFrames)
        return;
    // The next frame of the data, where the last one ended, decoded: one
    // more clean frame. Anything else ends what this decode can show.
    const uint8_t* data = currentData();
    Mp3FrameHeader header;
    const bool next = decoded && index == m_cleanFrames && m_definition->samplesPerFrame == 0
        && data == m_cleanData && currentLength() == m_cleanLength && offset == m_cleanEnd
        && offset + 4 <= m_cleanLength && parseMp3FrameHeader(data + offset, &header)
        && offset + header.lengthBytes() <= m_cleanLength;
    const uint32_t kind = next ? layerThreeKind(data + offset) : 0;
    if (!next || kind == 0 || (m_cleanFrames > 0 && kind != m_frameKind)) {
        m_runFromStart = false;
        return;
    }
    if (m_cleanFrames == 0) {
        m_frameKind = kind;
        m_frameSamples = header.samplesPerFrame;
    }
    ++m_cleanFrames;
    m_cleanEnd += header.lengthBytes();
}

bool Mp3Decoder::canPass() const
{
    const SoundDefinition* d = m_definition;
    return d && d->samplesPerFrame == 0 && m_mad && m_runFromStart && !m_priming && m_status != kStatusError
        && m_cleanFrames > 0 && m_frameSamples > 0 && currentData() && currentData() == m_cleanData
        && currentLength() == m_cleanLength && m_mp3Rate == soundformat::rateHz(d->format)
        && m_pendingSkip <= kWalkAhead;
}

int32_t Mp3Decoder::pass(int32_t count)
{
    if (count <= 0 || !canPass())
        return -1;
    const int64_t frameSamples = m_frameSamples;
    const int64_t at
        = m_passing ? m_passedTo : int64_t(m_runFrames) * frameSamples - (m_pcmFrames - m_pcmRead);
    const int64_t cleanSamples = int64_t(m_cleanFrames) * frameSamples;
    // The start's delay goes first, as decode skips it first.
    const int64_t wanted = int64_t(m_pendingSkip) + count;
    // Samples of frames not yet shown clean are decoded; past the data's
    // last frame there are none.
    if (m_cleanEnd != m_cleanLength && at + wanted > cleanSamples)
        return -1;
    const int64_t moved = std::clamp<int64_t>(cleanSamples - at, 0, wanted);
    const int32_t skipped = int32_t(std::min<int64_t>(moved, m_pendingSkip));
    m_pendingSkip -= skipped;
    m_passedTo = at + moved;
    m_passing = true;
    return m_pendingSkip > 0 ? 0 : int32_t(moved - skipped);
}

void Mp3Decoder::reprime()
{
    m_passing = false;
    const int32_t frameSamples = m_frameSamples;
    const int32_t target = int32_t(m_passedTo / frameSamples);
    const int32_t within = int32_t(m_passedTo % frameSamples);
    const uint8_t* data = currentData();
    const int32_t length = currentLength();
    // The offsets and main data of the frames just before the target.
    int32_t offsets[kPrimingRing];
    int32_t mainData[kPrimingRing];
    int32_t offset = 0;
    int32_t walked = 0;
    Mp3FrameHeader header;
    for (; walked < target && offset + 4 <= length && parseMp3FrameHeader(data + offset, &header); ++walked) {
        offsets[walked % kPrimingRing] = offset;
        mainData[walked % kPrimingRing] = mainDataBytes(data + offset, header.lengthBytes());
        offset += std::max(header.lengthBytes(), 1);
    }
    // What libmad keeps after a frame comes from that frame alone (its
    // overlap and the synthesis history of its last 16 slots), or for a
    // half-rate frame of 18 slots also the one before; those frames decode
    // exactly behind a full reservoir. Failing that, from the start.
    const int32_t exact = frameSamples == 576 ? 2 : 1;
    int32_t first = std::max(std::min(target, walked) - exact, 0);
    int32_t reservoir = 0;
    while (first > 0 && reservoir < kReservoirBytes && target - first < kPrimingRing) {
        --first;
        reservoir += mainData[first % kPrimingRing];
    }
    if (first > 0 && (reservoir < kReservoirBytes || walked < target))
        first = 0;
    restartDecoding();
    m_nextFrameOffset = first > 0 ? offsets[first % kPrimingRing] : 0;
    m_runFrames = first;
    // The synthesis filter's phase moves on a slot at a time, 16 to a turn.
    const unsigned slots = frameSamples == 576 ? 18 : 36;
    m_priming = true;
    for (int32_t i = first; i < target; ++i) {
        m_mad->synth.phase = slots * unsigned(i) % 16;
        if (!refill())
            break;
    }
    m_priming = false;
    m_mad->synth.phase = slots * unsigned(target) % 16;
    m_pcmRead = m_pcmFrames;
    if (within > 0 && refill())
        m_pcmRead = std::min(within, m_pcmFrames);
}
