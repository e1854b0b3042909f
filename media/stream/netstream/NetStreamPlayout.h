// media/stream/netstream/NetStreamPlayout.h: what the stream playout of
// a stream without a buffer time reads of its stream.
#pragma once

#include "media/sound/StreamAudioPlayer.h"
#include "media/stream/decode/MediaDecoder.h"

#include <cstdint>
#include <vector>

// What the stream audio player reads of the stream: the AAC sequence
// header the stream keeps, for a decoder made after the header went by.
class NetStreamPlayoutFeed final : public StreamAudioFeed {
public:
    explicit NetStreamPlayoutFeed(MediaSample* const& kept)
        : m_kept(kept)
    {
    }
    // Read on the feeder's thread, which holds the stream's queue locks
    // while it plays a message.
    const std::vector<uint8_t>* aacConfiguration() const override
    {
        if (!m_kept || !m_kept->data || m_kept->size < 1)
            return nullptr;
        m_header.assign(m_kept->data, m_kept->data + m_kept->size);
        return &m_header;
    }

private:
    MediaSample* const& m_kept;
    mutable std::vector<uint8_t> m_header;
};
