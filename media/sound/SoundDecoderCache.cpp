// media/sound/SoundDecoderCache.cpp
#include "media/sound/SoundDecoderCache.h"

#include "media/sound/SoundFormat.h"

// Maps a codec id to one of six slots and fills a slot on first request. Codecs of one family
// share a decoder and its state: 4, 5 and 6 all use slot 3. An unknown id gives -1, which get must
// reject before it indexes.
int SoundDecoderCache::familyOf(uint32_t codec)
{
    using namespace soundformat;
    switch (codec) {
    case kCodecRaw:
    case kCodecRawLittleEndian:
        return 0;
    case kCodecAdpcm:
        return 1;
    case kCodecMp3:
        return 2;
    case kCodecNellymoser16k:
    case kCodecNellymoser8k:
    case kCodecNellymoser:
        return 3;
    case kCodecSpeex:
        return 4;
    case kCodecALaw:
    case kCodecMuLaw:
        return 5;
    default:
        return -1;
    }
}

SoundDecoder* SoundDecoderCache::get(uint32_t codec, bool create)
{
    const int family = familyOf(codec);
    if (family < 0)
        return nullptr;
    std::unique_ptr<SoundDecoder>& slot = m_decoders[family];
    if (!slot && create)
        slot = SoundDecoder::create(codec << 4);
    return slot.get();
}
