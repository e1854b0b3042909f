// media/video/vp6/tests/Vp6Oracle.h
//
// libavcodec decoding the same VP6 bytes, the tests' reference: planes of
// each frame as packed rows.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct Vp6OraclePicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> y, u, v, alpha; // packed, width (or width / 2) bytes a row
};

class Vp6Oracle {
public:
    // withAlpha: the VP6-with-alpha decoder, fed a 24-bit colour length,
    // the colour frame and the alpha frame per packet.
    explicit Vp6Oracle(bool withAlpha);
    ~Vp6Oracle();
    // False when libavcodec reports an error or no picture.
    bool decode(const std::vector<uint8_t>& colour, const std::vector<uint8_t>* alpha, Vp6OraclePicture* out);

private:
    struct Impl;
    Impl* m_impl;
};

struct VideoCodecContext;
// A decoder handle that is destroyed with its owner.
struct Vp6HandleDeleter {
    void operator()(VideoCodecContext* handle) const;
};
using Decoder = std::unique_ptr<VideoCodecContext, Vp6HandleDeleter>;

// Our decoder's published planes, packed the same way.
Vp6OraclePicture vp6Packed(VideoCodecContext* handle, int32_t width, int32_t height);
