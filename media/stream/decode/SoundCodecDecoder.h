// media/stream/decode/SoundCodecDecoder.h
//
// SoundCodecDecoder: the audio decoder behind a stream's threaded decoder.
// It wraps the player's sound decoders (linear PCM, ADPCM, MP3,
// Nellymoser, G.711 and Speex, one per family from a SoundDecoderCache)
// and gives out 16-bit PCM. Speech codecs (Nellymoser, G.711, Speex) are
// decoded a message at a time into a work buffer and, but for Nellymoser
// at its header's rate, stretched to 11025 or 22050 Hz; the others are
// decoded straight into the reader's buffer. MP3 decodes as a stream
// sound: each message's last frame comes out after the next message
// arrives, stamped with its own time. An empty speech message
// stands for a lost one and is filled by the decoder's concealment.
// AAC goes to the platform's decoder (set at start-up); without one AAC
// does not configure.
//
// One sample is held at a time: push refuses while it is being read out.
// The stream serialises push, readAudio and seek (no lock of its own).
#pragma once

#include "media/sound/SoundDecoderCache.h"
#include "media/sound/SoundDefinition.h"
#include "media/stream/decode/MediaDecoder.h"

#include <cstdint>
#include <vector>

class SoundCodecDecoder final : public MediaDecoder {
public:
    // context: the player the decoders are made for.
    static MediaDecoder* create(void* context) { return new SoundCodecDecoder(context); }
    // What makes the platform's AAC decoder; none: AAC is refused.
    using AacDecoderFactory = MediaDecoder* (*)();
    static void setAacDecoderFactory(AacDecoderFactory factory);

    bool getCapabilities(VideoOutputHost* host, DecoderCapabilities& caps) override;
    bool configure(CodecRecord& codecs, AudioFormatRecord& audioFormat) override;
    bool push(MediaSample* sample, bool final) override;
    void endOfData() override;
    bool reconfigure(CodecRecord& codecs, AudioFormatRecord& audioFormat) override;
    void seek(int32_t ms) override;
    bool readAudio(AudioReadRequest& request) override;

    // The samples one message of a sound format decodes to; -1 when the
    // format does not say.
    static int32_t samplesPerMessage(
        int32_t soundFormat, int32_t payloadBytes, const AudioFormatRecord& format);
    // 16-bit mono samples widened in place from count to (int)(count x
    // 1.378125) by linear interpolation; answers the new count.
    static int32_t stretchSpeech(int16_t* samples, int32_t count);

    bool hasSoundDecoder() const { return m_decoder != nullptr || m_aac != nullptr; }
    bool firstPacket() const { return m_firstPacket; }
    bool inputPending() const { return m_inputPending; }
    const AudioFormatRecord& outputFormat() const { return m_format; }

private:
    explicit SoundCodecDecoder(void* context)
        : m_cache(context)
    {
    }
    ~SoundCodecDecoder() override;

    void setup();
    void releaseHeld();
    int32_t soundFormat() const { return m_inputFormat >> 4; }
    bool frameCodec() const;

    SoundDecoderCache m_cache;
    SoundDecoder* m_decoder = nullptr;
    MediaDecoder* m_aac = nullptr;
    SoundDefinition m_input;
    uint8_t m_inputFormat = 0;
    bool m_firstPacket = true;
    CodecRecord m_codecs;
    AudioFormatRecord m_format;
    bool m_speechStretch = false;
    MediaSample* m_held = nullptr;
    // The MP3 message read last, kept until the next one's start has
    // copied the frame held back of it; that frame's length, and the
    // length of the one coming out ahead of the held message's own.
    MediaSample* m_previous = nullptr;
    double m_heldBackMs = 0;
    double m_leadMs = 0;
    bool m_inputPending = false;
    bool m_aacConfigSeen = false;
    int32_t m_bytesPerFrame = 4;
    std::vector<uint32_t> m_work;
    int32_t m_workAvailable = 0;
    int32_t m_readPosition = 0;
    // Raw 8-bit input is widened to 16 bits through this.
    std::vector<uint8_t> m_narrow;
};
