// media/sound/Id3Reader.h
//
// Id3Reader: the version 2 tag at the head of MP3 data (major versions 2
// to 4; text comes only from 3 and 4), read frame by frame as UTF-8 text.
// parseHeader also tells MP3 loading where the audio starts. A malformed
// tag ends the walk quietly: what was read before stays good.
//
// Invariants:
//  1. No read passes tagEnd (nor the data's end).
//  2. A compressed frame is inflated only as far as its declared length;
//     inflation that would produce more is a malformed frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Id3Reader {
public:
    // A tag's header is 10 bytes.
    static constexpr int32_t kHeaderBytes = 10;
    // A frame body larger than this is refused (its text could not be
    // held as UTF-8).
    static constexpr uint32_t kLargestBody = 715827882;

    Id3Reader(const uint8_t* data, uint32_t length);
    virtual ~Id3Reader() = default;

    // -1: not a usable tag; 0: the tag is longer than the data so far;
    // else the tag's size with its header.
    int32_t parseHeader();
    // Static form for MP3 loading.
    static int32_t tagSize(const uint8_t* data, uint32_t length);

    // The next text frame; false at the end, at padding or on a malformed
    // frame. Call parseHeader first.
    bool nextFrame(std::string& id, std::string& text);
    int version() const { return m_version; }

private:
    bool readByte(uint8_t& out, bool unsync);
    bool readBytes(uint32_t count, std::vector<uint8_t>& out, bool unsync);
    bool skip(uint32_t count);
    bool readNumber(int bytes, bool syncSafe, uint32_t& out);

    const uint8_t* m_data;
    uint32_t m_length;
    uint32_t m_position = 0;
    int64_t m_tagEnd = -1;
    int m_version = 4;
    bool m_unsync = false;
    uint8_t m_lastByte = 0;
};

// Removes trailing spaces, tabs, line feeds and carriage returns.
void trimTrailingSpace(std::string& text);

namespace id3text {
// Text of encoding (0 ISO-8859-1, 1 UTF-16 with a byte-order mark, 2
// UTF-16 big-endian, 3 UTF-8) up to its terminator, as UTF-8; consumed
// answers the bytes used, the terminator included.
std::string decode(int encoding, const uint8_t* bytes, size_t length, size_t& consumed);
} // namespace id3text
