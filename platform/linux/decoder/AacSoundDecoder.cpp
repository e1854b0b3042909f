// platform/linux/decoder/AacSoundDecoder.cpp
#include "platform/linux/decoder/AacSoundDecoder.h"

#include "media/sound/SoundFormat.h"
#include "platform/linux/decoder/LibavCodecs.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>

// Turns AAC blocks into interleaved 16-bit PCM that the caller pulls out in pieces. A block given
// to start holds either codec configuration or one packet; packets pass through libavcodec and
// then a resampler, which matches them to the channel count and rate of the sound definition. The
// result queues in m_pcm, and m_read marks how far decode has handed it out. A configuration block
// has to open the codec before packets yield sound.
AacSoundDecoder::AacSoundDecoder()
    : m_packet(av_packet_alloc())
    , m_frame(av_frame_alloc())
{
}

AacSoundDecoder::~AacSoundDecoder()
{
    avcodec_free_context(&m_codec);
    swr_free(&m_resampler);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
}

bool AacSoundDecoder::applyConfiguration(const uint8_t* config, int32_t length)
{
    if (!config || length <= 0)
        return false;
    AVCodecContext* opened = openLibavDecoder(AV_CODEC_ID_AAC, config, length);
    if (!opened)
        return false;
    // The old codec is released only once the new one has opened, so a rejected configuration
    // leaves the current one working.
    avcodec_free_context(&m_codec);
    m_codec = opened;
    return true;
}

void AacSoundDecoder::adoptFormat(uint32_t format)
{
    const int channels = soundformat::isStereo(format) ? 2 : 1;
    const int32_t rate = soundformat::codecRateHz(format);
    if (channels != m_channels || rate != m_rate) {
        // Held samples and the resampler were of the old layout.
        m_pcm.clear();
        m_read = 0;
        // swr_free also nulls the pointer, which makes convertFrame build a new resampler for the
        // next frame.
        swr_free(&m_resampler);
    }
    m_channels = channels;
    m_rate = rate;
    // Bit depth stays out of the comparison above because m_pcm holds 16-bit values either way;
    // decode narrows them on output.
    m_eightBit = !soundformat::isSixteenBit(format);
}

void AacSoundDecoder::reset(SoundDefinition* definition)
{
    m_pcm.clear();
    m_read = 0;
    if (definition)
        adoptFormat(definition->format);
}

void AacSoundDecoder::start(SoundDefinition* definition, bool, bool)
{
    m_definition = definition;
    m_data = definition ? definition->data : nullptr;
    // What was taken goes; what was not stays ahead of the new block (a
    // restart does not undo the codec's state: frames overlap).
    m_pcm.erase(m_pcm.begin(), m_pcm.begin() + std::min(m_pcm.size(), size_t(m_read) * size_t(m_channels)));
    // m_read counts samples per channel, so with stereo a value of 100 means 200 values were
    // erased above.
    m_read = 0;
    if (!definition)
        return;
    adoptFormat(definition->format);

    const uint8_t* bytes = definition->data;
    const int32_t length = bytes ? definition->dataLength : 0;
    // The first byte selects the block type, 0 for configuration and 1 for a packet; the length
    // check guarantees at least one byte after it.
    if (length >= 2 && bytes[0] == 0)
        applyConfiguration(bytes + 1, length - 1);
    else if (length >= 2 && bytes[0] == 1)
        decodeFrame(bytes + 1, length - 1);
    const size_t most = kMostHeld * size_t(m_channels);
    // Trims from the front, so the oldest samples are lost and the newest stay.
    if (m_pcm.size() > most)
        m_pcm.erase(m_pcm.begin(), m_pcm.end() - ptrdiff_t(most));
    // The count includes samples left over from earlier blocks; when nothing is held, the
    // definition keeps its own count.
    if (heldSamples() > 0)
        definition->sampleCount = heldSamples();
}

void AacSoundDecoder::decodeFrame(const uint8_t* bytes, int32_t length)
{
    if (!m_codec || !m_packet || !m_frame || av_new_packet(m_packet, length) < 0)
        return;
    std::memcpy(m_packet->data, bytes, size_t(length));
    const int sent = avcodec_send_packet(m_codec, m_packet);
    av_packet_unref(m_packet);
    if (sent < 0 && sent != AVERROR(EAGAIN))
        return;
    // One packet may yield no frame or several, so this drains until the codec reports no more.
    while (avcodec_receive_frame(m_codec, m_frame) == 0) {
        convertFrame();
        av_frame_unref(m_frame);
    }
}

void AacSoundDecoder::convertFrame()
{
    const AVFrame& f = *m_frame;
    if (f.nb_samples <= 0 || f.sample_rate <= 0 || f.ch_layout.nb_channels <= 0)
        return;
    // The resampler is kept between frames, since it carries filter state, and rebuilt only when
    // the input rate, sample format or channel count changes.
    if (!m_resampler || m_resamplerRate != f.sample_rate || m_resamplerFormat != f.format
        || m_resamplerChannels != f.ch_layout.nb_channels) {
        swr_free(&m_resampler);
        AVChannelLayout out;
        av_channel_layout_default(&out, m_channels);
        AVChannelLayout in;
        if (av_channel_layout_copy(&in, &f.ch_layout) < 0)
            return;
        const int made = swr_alloc_set_opts2(&m_resampler, &out, AV_SAMPLE_FMT_S16, m_rate, &in,
            AVSampleFormat(f.format), f.sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        if (made < 0 || swr_init(m_resampler) < 0) {
            swr_free(&m_resampler);
            return;
        }
        m_resamplerRate = f.sample_rate;
        m_resamplerFormat = f.format;
        m_resamplerChannels = f.ch_layout.nb_channels;
    }
    // This is an upper bound; the queue grows by it, then shrinks to what was really converted, or
    // to its old size on error.
    const int most = swr_get_out_samples(m_resampler, f.nb_samples);
    if (most <= 0)
        return;
    const size_t at = m_pcm.size();
    m_pcm.resize(at + size_t(most) * size_t(m_channels));
    uint8_t* to = reinterpret_cast<uint8_t*>(m_pcm.data() + at);
    const int made
        = swr_convert(m_resampler, &to, most, const_cast<const uint8_t**>(f.extended_data), f.nb_samples);
    m_pcm.resize(at + size_t(std::max(made, 0)) * size_t(m_channels));
}

int32_t AacSoundDecoder::decode(uint8_t* destination, int32_t count)
{
    // Returns fewer than count when the queue runs short, and 0 for a negative count.
    const int32_t n = std::clamp(heldSamples(), 0, std::max(count, 0));
    if (destination && n > 0) {
        const int16_t* from = m_pcm.data() + size_t(m_read) * size_t(m_channels);
        const size_t values = size_t(n) * size_t(m_channels);
        if (m_eightBit) {
            // 8-bit sound is unsigned.
            for (size_t i = 0; i < values; ++i)
                destination[i] = uint8_t((from[i] >> 8) + 128);
        } else {
            std::memcpy(destination, from, values * sizeof(int16_t));
        }
    }
    // Advances even with a null destination, so those samples are skipped.
    m_read += n;
    return n;
}
