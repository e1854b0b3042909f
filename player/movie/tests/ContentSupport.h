// player/movie/tests/ContentSupport.h: content that is no movie (PNG
// headers, MP3 frames) and a walk over the tags of the movies the intake
// makes of it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class CorePlayer;

namespace contenttest {

// A PNG's signature and IHDR chunk (enough for a header read; the CRC is
// left zero, the size reader does not check it).
inline std::vector<uint8_t> pngHeader(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> out
        = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R' };
    for (uint32_t v : { width, height })
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(uint8_t(v >> s));
    const uint8_t rest[] = { 8, 6, 0, 0, 0, 0, 0, 0, 0 };
    out.insert(out.end(), rest, rest + sizeof rest);
    return out;
}

// A size reader for PNG data only, standing in for the bitmap codecs.
inline bool readPngSize(CorePlayer*, int32_t type, const uint8_t* data, uint32_t length, int32_t* width,
    int32_t* height, std::string*)
{
    if (type != 2 || length < 24)
        return false;
    auto be = [&](int at) {
        return int32_t(uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8
            | data[at + 3]);
    };
    *width = be(16);
    *height = be(20);
    return true;
}

// count MPEG-1 layer III frames of 128 kbit/s at 44.1 kHz: 417 bytes each,
// the payload bytes set to index-dependent values.
inline std::vector<uint8_t> mp3Frames(int count)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < count; ++i) {
        const size_t start = out.size();
        out.resize(start + 417, uint8_t(i + 1));
        out[start] = 0xFF;
        out[start + 1] = 0xFB;
        out[start + 2] = 0x90;
        out[start + 3] = 0x00;
    }
    return out;
}

struct Tag {
    uint16_t code;
    size_t start; // of the body
    uint32_t length;
};

struct ParsedMovie {
    bool valid = false;
    uint8_t version = 0;
    uint32_t fileLength = 0;
    int32_t rect[4] = {};
    uint16_t rate = 0;
    uint16_t frames = 0;
    std::vector<Tag> tags;
    size_t count(uint16_t code) const
    {
        size_t n = 0;
        for (const Tag& t : tags)
            n += t.code == code;
        return n;
    }
};

// Reads bits most significant first.
struct Bits {
    const uint8_t* data;
    size_t size;
    size_t bit = 0;
    uint32_t read(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++bit)
            v = (v << 1) | (bit / 8 < size ? (data[bit / 8] >> (7 - bit % 8)) & 1 : 0);
        return v;
    }
    int32_t readSigned(int n)
    {
        const uint32_t v = read(n);
        return n && (v >> (n - 1)) ? int32_t(v | ~((1u << (n - 1)) * 2 - 1)) : int32_t(v);
    }
};

// Walks a movie; tags after the header up to an End tag or the end of the
// bytes (a growing movie has none yet). withHeader false: bytes are tags
// only.
inline ParsedMovie parseMovie(const std::vector<uint8_t>& bytes, bool withHeader = true)
{
    ParsedMovie movie;
    size_t at = 0;
    if (withHeader) {
        if (bytes.size() < 8 || std::memcmp(bytes.data(), "VMQ", 3) != 0)
            return movie;
        movie.version = bytes[3];
        movie.fileLength = uint32_t(bytes[4]) | uint32_t(bytes[5]) << 8 | uint32_t(bytes[6]) << 16
            | uint32_t(bytes[7]) << 24;
        Bits bits { bytes.data() + 8, bytes.size() - 8 };
        const int n = int(bits.read(5));
        for (int32_t& v : movie.rect)
            v = bits.readSigned(n);
        at = 8 + (bits.bit + 7) / 8;
        if (at + 4 > bytes.size())
            return movie;
        movie.rate = uint16_t(bytes[at] | bytes[at + 1] << 8);
        movie.frames = uint16_t(bytes[at + 2] | bytes[at + 3] << 8);
        at += 4;
    }
    while (at + 2 <= bytes.size()) {
        const uint16_t word = uint16_t(bytes[at] | bytes[at + 1] << 8);
        at += 2;
        uint32_t length = word & 63;
        if (length == 63) {
            if (at + 4 > bytes.size())
                return movie;
            length = uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16
                | uint32_t(bytes[at + 3]) << 24;
            at += 4;
        }
        if (at + length > bytes.size())
            return movie;
        movie.tags.push_back({ uint16_t(word >> 6), at, length });
        at += length;
        if (word >> 6 == 0)
            break;
    }
    movie.valid = true;
    return movie;
}

} // namespace contenttest
