// media/sound/SoundDecoderCache.h
//
// SoundDecoderCache: one decoder per codec family (raw, ADPCM, MP3,
// Nellymoser, Speex, G.711) for a stream's audio, whose messages may
// switch codec; each is made on demand and lives as long as the cache.
#pragma once

#include "media/sound/SoundDecoder.h"

#include <memory>

class SoundDecoderCache {
public:
    explicit SoundDecoderCache(void* owner = nullptr)
        : m_owner(owner)
    {
    }

    // The family's decoder of a codec id (unshifted), made when missing
    // and create is set; none for codecs outside the six families.
    SoundDecoder* get(uint32_t codec, bool create);
    void* owner() const { return m_owner; }

private:
    static int familyOf(uint32_t codec);

    void* m_owner;
    std::unique_ptr<SoundDecoder> m_decoders[6];
};
