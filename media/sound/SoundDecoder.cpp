// media/sound/SoundDecoder.cpp
#include "media/sound/SoundDecoder.h"

#include "media/sound/AdpcmDecoder.h"
#include "media/sound/DynamicSoundSource.h"
#include "media/sound/G711SoundDecoder.h"
#include "media/sound/Mp3Decoder.h"
#include "media/sound/NellymoserSoundDecoder.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/SpeexSoundDecoder.h"

#include <algorithm>
#include <cstring>

// Holds the base behaviour the decoders share, the choice of a decoder from a codec id, and the
// raw PCM reader. start stores the definition before it calls the virtual reset, so an override
// can already use m_definition. The raw reader keeps a frame position and works out the byte
// offset from it at each call, so a skip and a copy move through the sound alike.
void SoundDecoder::start(SoundDefinition* definition, bool, bool)
{
    m_definition = definition;
    m_data = definition ? definition->data : nullptr;
    reset(definition);
}

int32_t SoundDecoder::decode(uint8_t*, int32_t)
{
    return 0;
}

int32_t SoundDecoder::decodeConcealing(uint8_t*, int32_t)
{
    return 0;
}

bool isExtractableCodec(uint32_t format)
{
    // codec() masks to 12 bits, so without this test a word with higher bits set would pass:
    // 0x10020 would read as codec 2.
    if (format >= 192)
        return false;
    const uint32_t codec = soundformat::codec(format);
    return codec <= 8 || codec == 10 || codec == 11;
}

std::unique_ptr<SoundDecoder> SoundDecoder::create(uint32_t shiftedCodec)
{
    switch (shiftedCodec >> 4) {
    case soundformat::kCodecRaw:
    case soundformat::kCodecRawLittleEndian:
        return std::make_unique<RawPcmDecoder>();
    case soundformat::kCodecAdpcm:
        return std::make_unique<AdpcmDecoder>();
    case soundformat::kCodecMp3:
        return std::make_unique<Mp3Decoder>();
    case soundformat::kCodecNellymoser16k:
    case soundformat::kCodecNellymoser8k:
    case soundformat::kCodecNellymoser:
        return std::make_unique<NellymoserSoundDecoder>();
    case soundformat::kCodecALaw:
    case soundformat::kCodecMuLaw:
        return std::make_unique<G711SoundDecoder>();
    case soundformat::kCodecSpeex:
        return std::make_unique<SpeexSoundDecoder>();
    case soundformat::kCodecDynamic:
        return std::make_unique<DynamicSoundSource>();
    default:
        // 9, 10 (AAC), 12-15 and above 16 never have one.
        return nullptr;
    }
}

void RawPcmDecoder::reset(SoundDefinition* definition)
{
    m_bytesPerFrame = definition ? soundformat::bytesPerFrame(definition->format) : 1;
    m_position = 0;
    m_limit = definition ? std::max(definition->sampleCount, 0) : 0;
}

int32_t RawPcmDecoder::decode(uint8_t* destination, int32_t count)
{
    int32_t n = std::max(count, 0);
    // With a limit of 1,000 and the position at 900, a request for 512 gives 100; at the limit it
    // gives 0.
    if (m_limit > 0)
        n = std::min(n, std::max(m_limit - m_position, 0));
    if (destination) {
        const SoundDefinition* definition = m_definition;
        // The data may have moved (a stream's next block): read it anew.
        const uint8_t* data = definition ? definition->data : nullptr;
        if (!data)
            return 0;
        const int64_t offset = int64_t(m_position) * m_bytesPerFrame;
        const int64_t left = std::max<int64_t>(int64_t(definition->dataLength) - offset, 0);
        const int64_t bytes = std::min<int64_t>(left, int64_t(n) * m_bytesPerFrame);
        if (bytes > 0)
            std::memcpy(destination, data + offset, size_t(bytes));
        // Data shorter than its sample count reads as silence, never as
        // what the block held before.
        const int64_t wanted = int64_t(n) * m_bytesPerFrame;
        if (bytes < wanted)
            std::memset(destination + bytes, soundformat::isSixteenBit(definition->format) ? 0 : 128,
                size_t(wanted - bytes));
    }
    // Skipped frames and frames filled with silence count too, so the position follows the
    // declared sample count and not the bytes present.
    m_position += n;
    return n;
}
