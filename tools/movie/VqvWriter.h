// tools/movie/VqvWriter.h
//
// VqvWriter: a VQV file of the payloads the movie's video and sound tags
// carry: the 9-byte header (flags 4 audio, 1 video; the data offset), the
// first previous-tag size, an optional onMetaData data tag (one ECMA array
// of number properties), then each tag followed by its own size. A video
// tag's payload starts with its frame-type and codec byte, an audio tag's
// with its sound-format byte, as the stream's decoders read them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qmvwriter {

class VqvWriter {
public:
    // headerLength: the data offset, 9 or more (the bytes after the nine
    // are zeros).
    explicit VqvWriter(uint8_t flags = 5, uint32_t headerLength = 9);

    // onMetaData with the properties in order.
    VqvWriter& metaData(const std::vector<std::pair<std::string, double>>& properties, uint32_t time = 0);
    VqvWriter& tag(uint8_t type, uint32_t time, std::span<const uint8_t> payload, uint32_t streamId = 0);
    // A video frame (key or inter) of codec, its frame data after the
    // frame-type byte.
    VqvWriter& video(uint32_t time, bool key, uint8_t codec, std::span<const uint8_t> frame);
    // A sound block of format byte soundFormat (e.g. 0x2F: MP3, 44.1 kHz,
    // 16-bit, stereo).
    VqvWriter& audio(uint32_t time, uint8_t soundFormat, std::span<const uint8_t> data);

    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    // Where each tag's header starts.
    const std::vector<size_t>& tagStarts() const { return m_tagStarts; }

private:
    void put24(uint32_t v);
    void put32(uint32_t v);
    std::vector<uint8_t> m_bytes;
    std::vector<size_t> m_tagStarts;
};

} // namespace qmvwriter
