// media/video/VideoColourSettings.cpp: the colour settings' matrix.
#include "media/video/VideoColourSettings.h"

#include "media/video/LumaWeights.h"

#include <cstddef>

namespace {

using Matrix = std::array<float, 9>;

// RGB to XYZ of each space's primaries (spaces 2 and 3 share theirs).
constexpr Matrix kPrimaries[] = {
    { 0.4306f, 0.3415f, 0.1783f, 0.2220f, 0.7066f, 0.0713f, 0.0202f, 0.1296f, 0.9391f },
    { 0.4125f, 0.3576f, 0.1804f, 0.2127f, 0.7152f, 0.0722f, 0.0193f, 0.1192f, 0.9503f },
    { 0.3936f, 0.3652f, 0.1916f, 0.2124f, 0.7010f, 0.0865f, 0.0187f, 0.1119f, 0.9582f },
};
// XYZ to the output's RGB.
constexpr Matrix kXyzToOutput
    = { 3.2405f, -1.5371f, -0.4985f, -0.9683f, 1.8760f, 0.0416f, 0.0556f, -0.2040f, 1.0572f };

// Row by column in single precision, as the GPU side takes the matrix.
Matrix multiply(const Matrix& a, const Matrix& b)
{
    Matrix out {};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k)
                sum += a[size_t(r * 3 + k)] * b[size_t(k * 3 + c)];
            out[size_t(r * 3 + c)] = sum;
        }
    return out;
}

} // namespace

void VideoColourSettings::setColourSpace(int32_t space, bool fullRange)
{
    const int32_t known = space >= 1 && space <= 3 ? space : 0;
    // 1. The space's weights and the range's scales.
    const LumaWeights w = lumaWeightsOf(known);
    const float lumaScale = fullRange ? 1.0f : 1.1643835f;
    const double chromaScale = fullRange ? 1.0 : 255.0 / 224.0;
    const float kr = float(w.kr), kb = float(w.kb);
    const float kg = 1.0f - kr - kb;
    // 2. Blue, green and red rows; the chroma products and the division by
    // Kg in double precision.
    const float blueCb = float((2.0 - 2.0 * double(kb)) * chromaScale);
    const float redCr = float((2.0 - 2.0 * double(kr)) * chromaScale);
    const float greenCb = kg != 0.0f ? float(-double(kb) * double(blueCb) / double(kg)) : 0.0f;
    const float greenCr = kg != 0.0f ? float(-double(kr) * double(redCr) / double(kg)) : 0.0f;
    const Matrix yuv = { lumaScale, blueCb, 0.0f, lumaScale, greenCb, greenCr, lumaScale, 0.0f, redCr };
    // 3. Through the space's primaries to the output's.
    const Matrix& primaries = kPrimaries[known < 2 ? known : 2];
    m_matrix = multiply(multiply(yuv, primaries), kXyzToOutput);
    // 4. The rest of the settings.
    m_space = space;
    m_fullRange = fullRange;
    m_lumaOffset = fullRange ? 0 : 16;
}
