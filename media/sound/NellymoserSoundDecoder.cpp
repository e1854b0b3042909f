// media/sound/NellymoserSoundDecoder.cpp
#include "media/sound/NellymoserSoundDecoder.h"

#include "media/sound/NellyTables.h"

#include <algorithm>
#include <cstring>

// Serves 16-bit samples out of one decoded 256-sample buffer and takes the next 64-byte block once
// m_readPosition reaches its end. reset() marks the buffer used up and rewinds to block 0, so the
// following decode() begins with a fresh block.
NellymoserSoundDecoder::NellymoserSoundDecoder()
{
    NellyDecoder::create(&m_decoder);
}

NellymoserSoundDecoder::~NellymoserSoundDecoder()
{
    if (m_decoder)
        NellyDecoder::destroy(&m_decoder);
}

void NellymoserSoundDecoder::reset(SoundDefinition*)
{
    m_blockOffset = 0;
    m_readPosition = nelly::kBlockSamples;
}

// count is in samples, and a null destination means skip. When a block can't be had midway the
// answer is 0, though samples already copied stay in destination and the positions stay advanced.
int32_t NellymoserSoundDecoder::decode(uint8_t* destination, int32_t count)
{
    int32_t done = 0;
    while (done < count) {
        if (m_readPosition >= nelly::kBlockSamples) {
            const uint8_t* data = currentData();
            if (!data || !m_decoder || currentLength() - m_blockOffset < nelly::kBlockBytes)
                return 0;
            // A skipped block leaves m_buffer stale, which is harmless because the step below then
            // passes all 256 samples. Skipping 600 passes two blocks, then decodes the third and
            // stops at sample 88 of it.
            const bool skipWhole = !destination && count - done > nelly::kBlockSamples;
            if (!skipWhole) {
                uint8_t block[nelly::kBlockBytes];
                std::memcpy(block, data + m_blockOffset, sizeof block);
                NellyStream stream;
                stream.pcm = m_buffer;
                stream.bits = block;
                stream.length = nelly::kBlockBytes;
                NellyDecoder::decodeFrame(m_decoder, &stream);
            }
            m_blockOffset += nelly::kBlockBytes;
            m_readPosition = 0;
        }
        const int32_t n = std::min(count - done, nelly::kBlockSamples - m_readPosition);
        if (destination)
            std::memcpy(destination + size_t(done) * 2, m_buffer + m_readPosition, size_t(n) * 2);
        m_readPosition += n;
        done += n;
    }
    return count;
}
