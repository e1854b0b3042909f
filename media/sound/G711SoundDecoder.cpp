// media/sound/G711SoundDecoder.cpp
//
// A defined sound is longer than one block: its data is taken 1,280 bytes
// at a time as the buffer empties, so the whole sound plays, where taking
// one block per definition would stop after its first 1,280 samples.
#include "media/sound/G711SoundDecoder.h"

#include "media/sound/G711.h"
#include "media/sound/SoundFormat.h"

#include <algorithm>
#include <cstring>

// The concealer's history outlives a restart: it starts afresh only when
// the frame size changes.
void G711SoundDecoder::reset(SoundDefinition*)
{
    m_readPosition = 0;
    m_fill = -1;
    m_takenData = nullptr;
    m_takenBytes = 0;
}

void G711SoundDecoder::takeInput()
{
    const uint8_t* data = currentData();
    const int32_t length = currentLength();
    if (!data)
        return;
    if (data != m_takenData) {
        // A new block: into an empty buffer, or behind what is held when
        // it fits, else dropped.
        const int32_t held = m_fill < 0 ? 0 : m_fill - m_readPosition;
        m_takenData = data;
        m_takenBytes = 0;
        if (held > 0) {
            if (held + length >= kInputBytes) {
                m_takenBytes = length;
                return;
            }
            std::memmove(m_input, m_input + m_readPosition, size_t(held));
            std::memcpy(m_input + held, data, size_t(length));
            m_readPosition = 0;
            m_fill = held + length;
            m_takenBytes = length;
            return;
        }
    }
    if (m_fill >= 0 && m_readPosition < m_fill)
        return;
    const int32_t n = std::min(length - m_takenBytes, kInputBytes);
    if (n <= 0)
        return;
    std::memcpy(m_input, data + m_takenBytes, size_t(n));
    m_takenBytes += n;
    m_readPosition = 0;
    m_fill = n;
}

int32_t G711SoundDecoder::expand(int16_t* out, int32_t count)
{
    const bool aLaw = m_definition && soundformat::codec(m_definition->format) == soundformat::kCodecALaw;
    int32_t produced = 0;
    while (produced < count) {
        takeInput();
        if (m_fill < 0 || m_readPosition >= m_fill)
            break;
        const int32_t n = std::min(count - produced, m_fill - m_readPosition);
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t code = m_input[m_readPosition + i];
            out[produced + i] = aLaw ? G711::aLawToLinear(code) : G711::muLawToLinear(code);
        }
        m_readPosition += n;
        produced += n;
    }
    return produced;
}

int32_t G711SoundDecoder::decode(uint8_t* destination, int32_t count)
{
    if (count <= 0 || count > G711Concealer::kHistoryLength)
        return 0;
    const int32_t produced = expand(m_frame, count);
    if (produced <= 0)
        return 0;
    if (produced != m_concealer.frameLength())
        m_concealer.init(produced);
    m_concealer.addGoodFrame(m_frame);
    if (destination)
        std::memcpy(destination, m_frame, size_t(produced) * 2);
    return produced;
}

int32_t G711SoundDecoder::decodeConcealing(uint8_t* destination, int32_t count)
{
    const int32_t produced = decode(destination, count);
    if (produced > 0 || m_concealer.frameLength() == 0)
        return produced;
    const int32_t n = std::min(count, m_concealer.frameLength());
    if (n < m_concealer.frameLength())
        return 0;
    m_concealer.concealFrame(m_frame);
    if (destination)
        std::memcpy(destination, m_frame, size_t(n) * 2);
    return n;
}
