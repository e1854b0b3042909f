// The media the program tests send through the media-server peer: the
// audio and video tags of a tagged-media file the ffmpeg CLI wrote, their
// bodies as the peer's script takes them, and libavcodec's decoder of the
// same packets as the reference.
#pragma once

#include "media/sound/NellyCodec.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace linuxhost::programmedia {

using Bytes = std::vector<uint8_t>;

struct Tag {
    uint8_t type;
    uint32_t time;
    Bytes body;
};

// The audio and video tags of a tagged-media file, in file order.
inline std::vector<Tag> tagsOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const Bytes all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<Tag> tags;
    for (size_t at = 13; at + 11 <= all.size();) {
        const size_t size = size_t(all[at + 1]) << 16 | size_t(all[at + 2]) << 8 | all[at + 3];
        if (at + 11 + size > all.size())
            break;
        const uint32_t time = uint32_t(all[at + 4]) << 16 | uint32_t(all[at + 5]) << 8 | all[at + 6]
            | uint32_t(all[at + 7]) << 24;
        if ((all[at] == 8 || all[at] == 9) && size > 1)
            tags.push_back(
                { all[at], time, Bytes(all.begin() + long(at + 11), all.begin() + long(at + 11 + size)) });
        at += 11 + size + 4;
    }
    return tags;
}

inline std::string hex(const Bytes& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The media-server peer's script that, once the movie asks to play,
// begins the stream, says its buffer is ready and sends the tags at their
// times, then stays until the program is done.
inline std::string playScriptOf(const std::vector<Tag>& tags)
{
    std::ostringstream script;
    script << "await-command play\nusercontrol 0 1\nusercontrol 4 1\n";
    for (const Tag& tag : tags)
        script << "send " << int(tag.type) << " 1 " << hex(tag.body) << " " << tag.time << "\n";
    script << "sleep 10000\n";
    return script.str();
}

// libavcodec's decoder of one codec, fed one packet at a time.
class AvDecoder {
public:
    explicit AvDecoder(AVCodecID id, int rate = 0)
        : m_codec(avcodec_find_decoder(id))
        , m_context(avcodec_alloc_context3(m_codec))
    {
        if (m_context && rate) {
            m_context->sample_rate = rate;
            av_channel_layout_default(&m_context->ch_layout, 1);
        }
        m_ready = m_codec && m_context && avcodec_open2(m_context, m_codec, nullptr) == 0;
    }
    ~AvDecoder()
    {
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_context);
    }
    AvDecoder(const AvDecoder&) = delete;
    AvDecoder& operator=(const AvDecoder&) = delete;
    const AVFrame* decode(const Bytes& bytes)
    {
        Bytes padded = bytes;
        padded.resize(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        m_packet->data = padded.data();
        m_packet->size = int(bytes.size());
        if (!m_ready || avcodec_send_packet(m_context, m_packet) != 0
            || avcodec_receive_frame(m_context, m_frame) != 0)
            return nullptr;
        return m_frame;
    }

private:
    const AVCodec* m_codec;
    AVCodecContext* m_context;
    AVPacket* m_packet = av_packet_alloc();
    AVFrame* m_frame = av_frame_alloc();
    bool m_ready = false;
};

// Our own Nellymoser decoder's samples of the audio tags (each a format
// byte, then 64-byte blocks of 256 samples), one decoder for the stream
// as the stream's channel keeps one.
inline std::vector<int16_t> nellymoserDecodeOf(const std::vector<Tag>& tags)
{
    std::vector<int16_t> samples;
    NellyHandle* decoder = nullptr;
    if (NellyDecoder::create(&decoder) != nellyerror::kOk)
        return samples;
    for (const Tag& tag : tags) {
        if (tag.type != 8 || tag.body.size() < 1 + 64)
            continue;
        Bytes blocks(tag.body.begin() + 1, tag.body.end());
        for (size_t at = 0; at + 64 <= blocks.size(); at += 64) {
            int16_t pcm[256];
            NellyStream stream;
            stream.pcm = pcm;
            stream.bits = blocks.data() + at;
            stream.length = 64;
            if (NellyDecoder::decodeFrame(decoder, &stream) == nellyerror::kOk)
                samples.insert(samples.end(), pcm, pcm + 256);
        }
    }
    NellyDecoder::destroy(&decoder);
    return samples;
}

} // namespace linuxhost::programmedia
