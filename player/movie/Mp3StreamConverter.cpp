// player/movie/Mp3StreamConverter.cpp
#include "player/movie/Mp3StreamConverter.h"

#include "media/sound/Mp3FrameHeader.h"
#include "player/movie/TagCodes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Feeds MP3 bytes through a ring buffer and writes each recognised frame out as movie tags.
// convert() cuts a delivery into slices, and convertSlice() finds frames in the ring, writing the
// head once before the first of them. Ring contents, sample remainder and totals persist between
// calls, so one converter serves one stream and its deliveries must come in order. Each call
// clears the output, so the caller has to take the bytes before the next call.
constexpr int32_t kHeadFrames = 1000;
constexpr uint16_t kFrameRate12 = 0x0C00;
// Where the 16-bit frame rate sits in the head (after the 8-byte header
// and the 9-byte rectangle of {0, 200, 0, 200}).
constexpr size_t kRateOffset = 17;
// MP3, 44 kHz, 16-bit, stereo.
constexpr uint8_t kStreamFormat = (2 << 4) | (3 << 2) | (1 << 1) | 1;

} // namespace

bool Mp3StreamConverter::write(const uint8_t* bytes, int32_t count)
{
    // A slice that does not fit is dropped whole.
    if (count >= kRingSize - m_count)
        return false;
    // Copies in two parts when the data wraps. Writing 5000 bytes at position 8000 puts 2000 at
    // the end and 3000 at the start, leaving m_write at 3000.
    const int32_t first = std::min(count, kRingSize - m_write);
    std::memcpy(m_ring + m_write, bytes, size_t(first));
    std::memcpy(m_ring, bytes + first, size_t(count - first));
    m_write = (m_write + count) % kRingSize;
    m_count += count;
    return true;
}

void Mp3StreamConverter::peek(int32_t offset, uint8_t* dest, int32_t count) const
{
    const int32_t from = (m_read + offset) % kRingSize;
    const int32_t first = std::min(count, kRingSize - from);
    std::memcpy(dest, m_ring + from, size_t(first));
    std::memcpy(dest + first, m_ring, size_t(count - first));
}

void Mp3StreamConverter::copyOut(int32_t count, ContentMovieWriter& out) const
{
    // Leaves the read position alone; the caller must consume() the same count afterwards.
    const int32_t first = std::min(count, kRingSize - m_read);
    out.writeBytes(m_ring + m_read, size_t(first));
    out.writeBytes(m_ring, size_t(count - first));
}

void Mp3StreamConverter::consume(int32_t count)
{
    // Clamped because the skip over an overlong frame may ask for more bytes than the ring holds.
    count = std::min(count, m_count);
    m_read = (m_read + count) % kRingSize;
    m_count -= count;
}

void Mp3StreamConverter::convert(
    const uint8_t* bytes, int64_t length, ContentMovieWriter& out, int movieVersion, double clockMs)
{
    out.clear();
    if (!bytes || length <= 0)
        return;
    // The rate can be patched only in the call that writes the head, since only then does the
    // output begin with it.
    const bool headBefore = m_headWritten;
    for (int64_t at = 0; at < length;) {
        const int32_t slice = int32_t(std::min<int64_t>(kSliceSize, length - at));
        convertSlice(bytes + at, slice, at + slice < length, out, movieVersion, clockMs);
        at += slice;
    }
    if (!headBefore && m_headWritten && m_durationMs > 0) {
        // The rate is stored in 1/256ths of a frame per second. Frames averaging 26.1 ms give
        // 38.3, floored to 38 and stored as 9728; the cap of 255 keeps the product within 16 bits.
        const double rate = std::floor(double(m_frames) * 1000.0 / m_durationMs);
        out.patch16(kRateOffset, uint16_t(std::min(rate, 255.0) * 256));
    }
}

void Mp3StreamConverter::convertSlice(const uint8_t* bytes, int32_t count, bool moreInput,
    ContentMovieWriter& out, int movieVersion, double clockMs)
{
    if (!write(bytes, count))
        return;
    while (m_count >= 4) {
        uint8_t head[4];
        peek(0, head, 4);
        Mp3FrameHeader header;
        // A rejected position costs one byte, and the search resumes at the next.
        if (head[0] != 0xFF || !parseMp3FrameHeader(head, &header)) {
            consume(1);
            continue;
        }
        const int32_t n = header.lengthBytes();
        // While more slices follow, the frame waits until the next header can be checked as well.
        // On the last slice a 417-byte frame passes with exactly 417 bytes held, but with 419 it
        // stays in the ring for the next delivery.
        if (m_count < n || (moreInput && m_count < n + 4))
            return;
        if (m_count >= n + 4) {
            uint8_t next[4];
            peek(n, next, 4);
            Mp3FrameHeader following;
            if (!parseMp3FrameHeader(next, &following)) {
                consume(1);
                continue;
            }
        } else if (m_count != n)
            return;
        if (header.lengthBits > kLongestFrameBits) {
            consume(kLongFrameSkip);
            return;
        }
        // For 1152 samples at 48000 Hz, 50803200 / 48000 gives 1058 with 19200 carried. The second
        // frame gives 1058 again, and the third reaches 1059 with 9600 left over.
        const int64_t total = m_carry + int64_t(header.samplesPerFrame) * 44100;
        const int32_t samples = int32_t(total / header.sampleRate);
        m_carry = total % header.sampleRate;
        if (!m_headWritten)
            writeHead(out, movieVersion, samples, clockMs);
        m_frameDuration = header.durationMs;
        m_durationMs += header.durationMs;
        ++m_frames;
        // Also consumes the frame's n bytes, which is what moves this loop forward.
        writeFrame(out, n, samples);
    }
}

void Mp3StreamConverter::writeHead(
    ContentMovieWriter& out, int movieVersion, int32_t samplesPerFrame, double clockMs)
{
    m_headWritten = true;
    m_startTime = clockMs;
    const uint8_t signature[3] = { 'V', 'M', 'Q' };
    out.writeBytes(signature, 3);
    out.write8(uint8_t(movieVersion == 8 || movieVersion == 7 ? movieVersion : 6));
    // The signature, version and this word make up the 8 header bytes that kRateOffset counts, so
    // a change in size here must be matched there.
    out.write32(0);
    out.writeRect(0, 200, 0, 200);
    out.write16(kFrameRate12);
    out.write16(kHeadFrames);
    out.beginTag(kTagSoundStreamHead, true);
    out.write8(kStreamFormat);
    out.write8(kStreamFormat);
    out.write16(uint16_t(samplesPerFrame));
    out.write16(0);
    out.endTag();
}

void Mp3StreamConverter::writeFrame(ContentMovieWriter& out, int32_t length, int32_t samples)
{
    out.beginTag(kTagShowFrame, false);
    out.endTag();
    // The very first frame is preceded by a block of zeros with the same length and sample count,
    // so two sound blocks follow the first ShowFrame.
    if (!m_firstBlockWritten) {
        m_firstBlockWritten = true;
        out.beginTag(kTagSoundStreamBlock, true);
        out.write16(uint16_t(samples));
        out.write16(uint16_t(samples));
        out.writeZeros(size_t(length));
        out.endTag();
    }
    out.beginTag(kTagSoundStreamBlock, true);
    out.write16(uint16_t(samples));
    out.write16(uint16_t(samples));
    // The copy must come before consume(), which moves the read position past these bytes.
    copyOut(length, out);
    consume(length);
    out.endTag();
}

void Mp3StreamConverter::writeEnd(ContentMovieWriter& out)
{
    out.clear();
    // A zero 16-bit word is a tag with code 0 and length 0, which ends the tag list.
    out.write16(0);
}
