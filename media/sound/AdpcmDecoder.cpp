// media/sound/AdpcmDecoder.cpp
#include "media/sound/AdpcmDecoder.h"

#include "media/sound/SoundFormat.h"

#include <algorithm>
#include <cstring>

// Turns a packed bit stream into 16-bit sample frames, or moves past frames without output.
// Control runs from decode through decodeFrame to readBits, which takes bits from a small
// reservoir that fill tops up from the data. A reset sets the code size to 0, which makes the next
// decode read it from the stream. The frame counter decides whether packet headers or codes come
// next, so it must advance with the frames consumed.
void AdpcmDecoder::reset(SoundDefinition* definition)
{
    const uint32_t format = definition ? definition->format : 0;
    m_stereo = soundformat::isStereo(format);
    m_sixteenBit = soundformat::isSixteenBit(format);
    m_codeSize = 0;
    m_reservoir = 0;
    m_reservoirBits = 0;
    m_read = m_data;
    m_end = m_data && definition ? m_data + std::max(definition->dataLength, 0) : m_data;
    m_sampleCounter = 0;
    m_channels[0] = m_channels[1] = {};
}

bool AdpcmDecoder::fill(int bits)
{
    // Bytes enter at the low end, so older bits sit higher and spent ones fall off the top. The
    // widest field is 16 bits, so at most 15 + 8 = 23 unread bits wait in the 32.
    while (m_reservoirBits < bits && m_read < m_end) {
        m_reservoir = (m_reservoir << 8) | *m_read++;
        m_reservoirBits += 8;
    }
    return m_reservoirBits >= bits;
}

bool AdpcmDecoder::readBits(int bits, uint32_t* value)
{
    if (!fill(bits))
        return false;
    m_reservoirBits -= bits;
    *value = (m_reservoir >> m_reservoirBits) & ((1u << bits) - 1);
    return true;
}

bool AdpcmDecoder::readCodeSize()
{
    uint32_t bits;
    if (!readBits(2, &bits))
        return false;
    m_codeSize = int(bits) + 2;
    return true;
}

bool AdpcmDecoder::decodeFrame(int16_t* out)
{
    const int channels = m_stereo ? 2 : 1;
    // The header's sample is itself the packet's first frame, so 4,095 codes per channel follow
    // it, not 4,096.
    if (m_sampleCounter % adpcm::kPacketSamples == 0) {
        for (int c = 0; c < channels; ++c) {
            uint32_t sample, index;
            if (!readBits(16, &sample) || !readBits(6, &index))
                return false;
            m_channels[c].sample = int16_t(uint16_t(sample));
            m_channels[c].index = int32_t(std::min<uint32_t>(index, adpcm::kMostIndex));
        }
    } else {
        for (int c = 0; c < channels; ++c) {
            uint32_t code;
            if (!readBits(m_codeSize, &code))
                return false;
            m_channels[c].apply(code, m_codeSize);
        }
    }
    for (int c = 0; c < channels; ++c)
        out[c] = int16_t(m_channels[c].sample);
    ++m_sampleCounter;
    return true;
}

// Must start at a packet boundary: the channel states go stale here and the next header replaces
// them. One mono packet of 4-bit codes takes 22 + 4,095 * 4 = 16,402 bits; with 6 bits in the
// reservoir, 16,396 remain, which is 2,049 bytes and 4 bits.
void AdpcmDecoder::skipPackets(int64_t packets)
{
    const int channels = m_stereo ? 2 : 1;
    int64_t bits
        = packets * channels * (adpcm::kHeaderBits + int64_t(adpcm::kPacketSamples - 1) * m_codeSize);
    // What the reservoir holds first, then whole bytes, then the rest.
    const int fromReservoir = int(std::min<int64_t>(bits, m_reservoirBits));
    m_reservoirBits -= fromReservoir;
    bits -= fromReservoir;
    const int64_t bytes = std::min<int64_t>(bits / 8, m_end - m_read);
    m_read += bytes;
    bits -= bytes * 8;
    // Fewer than 8 bits are left unless the data ended, and then the reservoir is emptied so that
    // nothing more decodes.
    if (bits > 0 && fill(int(bits)))
        m_reservoirBits -= int(bits);
    else if (bits > 0)
        m_reservoirBits = 0;
    m_sampleCounter += packets * adpcm::kPacketSamples;
}

// A growing download buffer may have moved the data: the read position
// keeps its offset.
void AdpcmDecoder::rebase()
{
    const uint8_t* data = currentData();
    if (data == m_data || !data || !m_data)
        return;
    const int64_t offset = m_read - m_data;
    m_data = data;
    m_end = data + currentLength();
    m_read = std::min(data + offset, m_end);
}

int32_t AdpcmDecoder::decode(uint8_t* destination, int32_t count)
{
    if (!m_sixteenBit || count <= 0)
        return 0;
    rebase();
    if (m_codeSize == 0 && !readCodeSize())
        return 0;
    const int channels = m_stereo ? 2 : 1;
    if (!destination) {
        // Skipping: to the next packet start by decoding, whole packets by
        // arithmetic, the rest decoded into scratch and dropped.
        int64_t left = count;
        int16_t scratch[2];
        while (left > 0 && m_sampleCounter % adpcm::kPacketSamples != 0) {
            if (!decodeFrame(scratch))
                return count;
            --left;
        }
        // With the counter at 4,000 and 10,000 frames to skip, 96 are decoded first, 2 packets are
        // jumped, and 1,712 frames are left to decode.
        const int64_t packets = left / adpcm::kPacketSamples;
        if (packets > 0) {
            skipPackets(packets);
            left -= packets * adpcm::kPacketSamples;
        }
        // Either chunk fills at most the 1,024 values of drop: 512 stereo pairs or 1,024 mono
        // samples.
        const int chunk = m_stereo ? 512 : 1024;
        int16_t drop[2 * 512];
        while (left > 0) {
            const int n = int(std::min<int64_t>(left, chunk));
            int done = 0;
            while (done < n && decodeFrame(drop + done * channels))
                ++done;
            if (done < n)
                break;
            left -= n;
        }
        return count;
    }
    int32_t produced = 0;
    int16_t frame[2];
    while (produced < count && decodeFrame(frame)) {
        // Copying bytes puts no 16-bit alignment demand on the destination.
        std::memcpy(destination + size_t(produced) * 2 * channels, frame, size_t(2 * channels));
        ++produced;
    }
    return produced;
}
