// platform/linux/decoder/AacSoundDecoder.h
//
// AacSoundDecoder: a stream's AAC for the stream audio player. On the
// device the platform's audio services decode AAC; here libavcodec does,
// on the caller's thread. A block is one message's data after its format
// byte: a packet-type byte (0 a sequence header, which configures the
// decoder; 1 a raw frame), then the codec's bytes. start decodes the
// block's frame at once and sets the definition's samples per frame to
// what it gave; decode hands the PCM out in the format's layout (mono or
// stereo, 8- or 16-bit, at the format's rate, resampled and mixed by
// libswresample when the codec's own differs). Frames before a
// configuration, and frames libavcodec refuses, give nothing.
#pragma once

#include "media/sound/SoundDecoder.h"

#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

class AacSoundDecoder final : public SoundDecoder {
public:
    // Decoded samples held beyond what decode took, at most (a second at
    // 48 kHz): a reader that starts blocks without taking them loses the
    // oldest, never memory.
    static constexpr size_t kMostHeld = 48000;

    AacSoundDecoder();
    ~AacSoundDecoder() override;

    void start(SoundDefinition* definition, bool restart, bool recount) override;
    int32_t decode(uint8_t* destination, int32_t count) override;
    void reset(SoundDefinition* definition) override;
    bool applyConfiguration(const uint8_t* config, int32_t length) override;

    // Samples decoded and not yet taken.
    int32_t heldSamples() const { return int32_t(m_pcm.size() / size_t(m_channels)) - m_read; }

private:
    void adoptFormat(uint32_t format);
    void decodeFrame(const uint8_t* bytes, int32_t length);
    // The frame in m_frame as 16-bit interleaved samples onto m_pcm.
    void convertFrame();

    AVCodecContext* m_codec = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    SwrContext* m_resampler = nullptr;
    int m_resamplerRate = 0;
    int m_resamplerFormat = -1;
    int m_resamplerChannels = 0;
    // What the format word asks for.
    int m_channels = 2;
    int32_t m_rate = 44100;
    bool m_eightBit = false;
    // Interleaved 16-bit samples of m_channels; m_read of them taken.
    std::vector<int16_t> m_pcm;
    int32_t m_read = 0;
};
