// media/sound/SoundDecoder.h
//
// SoundDecoder: the one interface through which the mixer reads a sound.
// A decoder is pointed at a SoundDefinition with start and then asked, a
// block at a time, for samples at the sound's own rate (decode into a
// destination) or to skip them (decode into none). A sample is one frame:
// a stereo frame counts once. Raw PCM comes out in the sound's own layout
// (8-bit stays unsigned); compressed codecs give 16-bit little-endian.
// Decoders are plain heap objects owned by their channel, a Sound or a
// SoundDecoderCache; none allocates after construction except the MP3
// decoder's libmad state, made at its first start. No C++ exception
// leaves a decoder, and none crosses the C libraries under them.
//
// Codec classes: RawPcmDecoder (0, 3, here), AdpcmDecoder (1), Mp3Decoder
// (2), NellymoserSoundDecoder (4-6), G711SoundDecoder (7, 8),
// SpeexSoundDecoder (11), each in its own file. AAC (10) is the
// platform's: the player's decoder hook supplies it for streams.
#pragma once

#include "media/sound/SoundDefinition.h"

#include <cstdint>
#include <memory>

class SoundDecoder {
public:
    // What state() answers that the mixer tests.
    static constexpr int kNoData = 3;
    static constexpr int kError = 4;

    SoundDecoder() = default;
    virtual ~SoundDecoder() = default;
    SoundDecoder(const SoundDecoder&) = delete;
    SoundDecoder& operator=(const SoundDecoder&) = delete;

    // Remembers definition and its data, then reset.
    virtual void start(SoundDefinition* definition, bool restart, bool recount);
    // A stream block decoded short (the decoder may restart).
    virtual void shortDecodeNotice(SoundDefinition*) { }
    // Up to count samples into destination, or skipped when it is null;
    // answers the samples produced.
    virtual int32_t decode(uint8_t* destination, int32_t count);
    // The most samples one decode call produces (G.711's concealment frame
    // limit); the mixer asks for a block in calls of at most this many.
    virtual int32_t mostPerCall() const { return INT32_MAX; }
    virtual int state() const { return 0; }
    // Moves on count samples unheard, so that what is decoded after comes
    // out exactly as if they had been decoded; answers the samples passed,
    // or -1 when this decoder cannot now (the caller decodes them).
    virtual int32_t pass(int32_t) { return -1; }
    // Stream audio: a block was lost; count samples that stand in for it
    // (G.711's concealment, Speex's lost-frame decoding), or 0.
    virtual int32_t decodeConcealing(uint8_t* destination, int32_t count);
    virtual int32_t bufferedSamples() const { return 1073741824; }
    // Voice activity 0..100 (Speex asks its decoder).
    virtual int activity() const { return 100; }
    virtual void reset(SoundDefinition*) { }
    // Stream AAC: the codec's configuration (the bytes after a sequence
    // header's format and packet-type bytes), taken before the first
    // block; false when this decoder takes none or cannot use it.
    virtual bool applyConfiguration(const uint8_t*, int32_t) { return false; }

    // The decoder for a codec id shifted left by 4 (low bits zero); null
    // for a codec with no decoder here.
    static std::unique_ptr<SoundDecoder> create(uint32_t shiftedCodec);

    // The definition's data as it stands now (a stream's next block or a
    // growing download buffer may have replaced what start saw).
    const uint8_t* currentData() const { return m_definition ? m_definition->data : nullptr; }
    int32_t currentLength() const
    {
        return m_definition && m_definition->data ? m_definition->dataLength : 0;
    }

protected:
    SoundDefinition* m_definition = nullptr;
    const uint8_t* m_data = nullptr;
};

// Codec id of a format word that a Sound may extract samples from: 0-8,
// 10 and 11 (a word of 192 or more never).
bool isExtractableCodec(uint32_t format);

// Codecs 0 (native order) and 3 (little-endian): the bytes as they stand.
class RawPcmDecoder final : public SoundDecoder {
public:
    int32_t decode(uint8_t* destination, int32_t count) override;
    void reset(SoundDefinition* definition) override;

private:
    int32_t m_bytesPerFrame = 1;
    int32_t m_position = 0;
    // The definition's sampleCount; 0 for none.
    int32_t m_limit = 0;
};
