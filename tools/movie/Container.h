// tools/movie/Container.h
//
// The movie file: the 8-byte container header (signature, version byte,
// length of the whole uncompressed movie with these 8 bytes), then the body
// (frame rectangle, 8.8 frame rate, frame count, tags) as it stands for
// "VMQ", as one zlib stream for "CMQ", or for "ZMQ" as a 4-byte count of the
// raw LZMA bytes, the 5 LZMA property bytes and raw LZMA1 data ending with
// its end marker.
#pragma once

#include "tools/movie/Records.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qmvwriter {

enum class Compression : uint8_t { None, Zlib, Lzma };

// The first version whose movies may be "ZMQ".
inline constexpr uint32_t kFirstLzmaVersion = 13;

struct MovieHeader {
    Compression compression = Compression::None;
    uint32_t version = 10; // 1 to 255
    Rect frame {};
    uint32_t rate = 24 * 256; // frames per second, 8.8
    uint32_t frameCount = 0;
};

// One zlib stream (window bits 15) of the bytes at the strongest level, so
// that the same bytes always give the same stream: the "CMQ" body and the
// pixels of lossless bitmaps.
std::vector<uint8_t> deflateBytes(std::span<const uint8_t> bytes);

// tags: the movie's tags, its End tag included.
std::vector<uint8_t> writeMovie(const MovieHeader& header, std::span<const uint8_t> tags);

} // namespace qmvwriter
