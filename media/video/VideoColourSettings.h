// media/video/VideoColourSettings.h
//
// VideoColourSettings: a frame source's colour-conversion settings, handed
// to GPU planes and textures: the YCbCr-to-BGR matrix (rows blue, green,
// red; columns Y, Cb, Cr) carried through the colour space's primaries to
// the output's, the space, the range and the luma offset.
#pragma once

#include <array>
#include <cstdint>

class VideoColourSettings {
public:
    // Space 0 BT.601, 1 BT.709, 2 SMPTE 240M, 3 FCC; any other value is 0.
    void setColourSpace(int32_t space, bool fullRange);

    // Row-major 3 x 3.
    const std::array<float, 9>& matrix() const { return m_matrix; }
    int32_t space() const { return m_space; }
    bool fullRange() const { return m_fullRange; }
    int16_t lumaOffset() const { return m_lumaOffset; }

private:
    std::array<float, 9> m_matrix {};
    int32_t m_space = 0;
    bool m_fullRange = false;
    int16_t m_lumaOffset = 16;
};
