// media/stream/decode/tests/VqvTestFile.h: VQV files of the stream tests,
// built tag by tag: a 9-byte header (flags: 4 audio, 1 video), the first
// previous-tag size, then each tag with the size after it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace streamtests {

class VqvFile {
public:
    explicit VqvFile(uint8_t flags = 5, uint32_t headerLength = 9)
    {
        bytes = { 'V', 'Q', 'V', 1, flags };
        put32(headerLength);
        bytes.resize(headerLength, 0);
        put32(0);
    }
    VqvFile& tag(uint8_t type, uint32_t time, std::vector<uint8_t> payload, uint32_t streamId = 0)
    {
        const size_t start = bytes.size();
        bytes.push_back(type);
        put24(uint32_t(payload.size()));
        put24(time & 0xFFFFFF);
        bytes.push_back(uint8_t(time >> 24));
        put24(streamId);
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        put32(uint32_t(bytes.size() - start));
        tagStarts.push_back(start);
        return *this;
    }
    // A Sorenson video tag (key or inter frame) and an MP3 audio tag.
    VqvFile& video(uint32_t time, bool key) { return tag(9, time, { uint8_t(key ? 0x12 : 0x22), 0, 0, 0 }); }
    VqvFile& audio(uint32_t time) { return tag(8, time, { 0x2F, 0xFF, 0xFB }); }

    std::vector<uint8_t> bytes;
    std::vector<size_t> tagStarts;

private:
    void put24(uint32_t v)
    {
        bytes.push_back(uint8_t(v >> 16));
        bytes.push_back(uint8_t(v >> 8));
        bytes.push_back(uint8_t(v));
    }
    void put32(uint32_t v)
    {
        bytes.push_back(uint8_t(v >> 24));
        put24(v & 0xFFFFFF);
    }
};

} // namespace streamtests
