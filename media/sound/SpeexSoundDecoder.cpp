// media/sound/SpeexSoundDecoder.cpp
//
// Appending the whole block at every call would decode a defined sound's
// first frames again and again, and resetting a reader of over 10,000
// bits would drop the rest of a long sound: input goes in 512-byte
// stretches when the reader runs low, and the reset stays as a bound on
// what a broken stream can leave behind.
#include "media/sound/SpeexSoundDecoder.h"

#include <speex/speex.h>

#include <algorithm>
#include <cstring>

namespace {
constexpr int kStretchBytes = 512;
constexpr int kLeastFrameBits = 20;
constexpr int kMostHeldBits = 10000;
} // namespace

SpeexSoundDecoder::SpeexSoundDecoder()
{
    speex_bits_init(&m_bits);
    m_state = speex_decoder_init(speex_lib_get_mode(SPEEX_MODEID_WB));
    if (m_state) {
        int on = 1;
        speex_decoder_ctl(m_state, SPEEX_SET_ENH, &on);
    }
}

SpeexSoundDecoder::~SpeexSoundDecoder()
{
    if (m_state)
        speex_decoder_destroy(m_state);
    speex_bits_destroy(&m_bits);
}

void SpeexSoundDecoder::reset(SoundDefinition*)
{
    speex_bits_reset(&m_bits);
    m_readPosition = kFrameSamples;
    m_appendedData = nullptr;
    m_appendedBytes = 0;
}

void SpeexSoundDecoder::appendInput()
{
    const uint8_t* data = currentData();
    if (!data)
        return;
    if (data != m_appendedData) {
        m_appendedData = data;
        m_appendedBytes = 0;
    }
    const int32_t n = std::min(currentLength() - m_appendedBytes, kStretchBytes);
    if (n <= 0)
        return;
    speex_bits_read_whole_bytes(&m_bits, reinterpret_cast<const char*>(data + m_appendedBytes), n);
    m_appendedBytes += n;
}

int32_t SpeexSoundDecoder::decode(uint8_t* destination, int32_t count)
{
    if (!m_state)
        return 0;
    int32_t done = 0;
    while (done < count) {
        if (m_readPosition >= kFrameSamples) {
            if (speex_bits_remaining(&m_bits) < kStretchBytes * 8)
                appendInput();
            if (speex_bits_remaining(&m_bits) < kLeastFrameBits)
                break;
            std::memset(m_buffer, 0, sizeof m_buffer);
            if (speex_decode_int(m_state, &m_bits, m_buffer) < 0)
                break;
            m_readPosition = 0;
        }
        const int32_t n = std::min(count - done, kFrameSamples - m_readPosition);
        if (destination)
            std::memcpy(destination + size_t(done) * 2, m_buffer + m_readPosition, size_t(n) * 2);
        m_readPosition += n;
        done += n;
    }
    if (speex_bits_remaining(&m_bits) > kMostHeldBits)
        speex_bits_reset(&m_bits);
    return done;
}

int32_t SpeexSoundDecoder::decodeConcealing(uint8_t* destination, int32_t count)
{
    if (!m_state)
        return 0;
    int16_t frame[kFrameSamples] {};
    speex_decode_int(m_state, nullptr, frame);
    const int32_t n = std::clamp(count, 0, kFrameSamples);
    if (destination)
        std::memcpy(destination, frame, size_t(n) * 2);
    return n;
}

int SpeexSoundDecoder::activity() const
{
    int level = 100;
    if (m_state)
        speex_decoder_ctl(m_state, SPEEX_GET_ACTIVITY, &level);
    return level;
}
