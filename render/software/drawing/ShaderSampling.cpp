// render/software/drawing/ShaderSampling.cpp: reading input slots into
// registers (at the cursor or at coordinates, nearest or bilinear) and
// writing registers to the output cursor.
//
// Invariant: every pixel read lies inside its descriptor (coordinates are
// clamped to the image, streamed reads stop at the row's end) and every
// write stays inside the current output row.
#include "render/software/drawing/ShaderInterpreter.h"

#include <cmath>
#include <cstring>

namespace tvmplus {

namespace {

// Channel j (0 red, 1 green, 2 blue, 3 alpha) and its mask bit.
constexpr uint8_t channelBit(int j)
{
    return uint8_t(8 >> j);
}

// round(v × 256) in 1/256 units; NaN and negative values give 0.
int32_t fixed8(float v)
{
    const double r = std::nearbyint(double(v) * 256.0);
    if (!(r > 0))
        return 0;
    return r >= double(INT32_MAX) ? INT32_MAX : int32_t(r);
}

int32_t nearestIndex(float v, int32_t size)
{
    const int32_t i = fixed8(v + 0.5f) >> 8;
    return i < size ? i : size - 1;
}

// A pixel as red, green, blue and alpha floats; float images with fewer
// than four channels fill the enabled channels in order.
void readPixel(const uint8_t* p, uint32_t type, uint32_t channels, uint8_t mask, float rgba[4], bool* present)
{
    for (int j = 0; j < 4; ++j)
        present[j] = (mask & channelBit(j)) != 0;
    if (type == kShaderBytes) {
        rgba[0] = float(p[2]) / 255.0f;
        rgba[1] = float(p[1]) / 255.0f;
        rgba[2] = float(p[0]) / 255.0f;
        rgba[3] = float(p[3]) / 255.0f;
        return;
    }
    if (type == kShaderShorts) {
        uint16_t v[4];
        std::memcpy(v, p, sizeof v);
        rgba[0] = float(v[2]) / 255.0f;
        rgba[1] = float(v[1]) / 255.0f;
        rgba[2] = float(v[0]) / 255.0f;
        rgba[3] = float(v[3]) / 255.0f;
        return;
    }
    if (channels >= 4) {
        std::memcpy(rgba, p, 4 * sizeof(float));
        return;
    }
    uint32_t stored = 0;
    for (int j = 0; j < 4; ++j) {
        if (!present[j])
            continue;
        if (stored < channels)
            std::memcpy(&rgba[j], p + 4 * stored++, sizeof(float));
        else
            present[j] = false;
    }
}

// Four floats of a float image at (column, row), in the enabled-channel
// order of readPixel.
void bilinearFloats(const ShaderImageDescriptor& image, int32_t c0, int32_t c1, int32_t r0, int32_t r1,
    float wx, float wy, uint8_t mask, float rgba[4], bool* present)
{
    const uint32_t stride = image.rowStride(), pixel = uint32_t(shaderPixelBytes(image.format));
    auto at = [&](int32_t c, int32_t r) { return image.pixels + size_t(r) * stride + size_t(c) * pixel; };
    float q[4][4];
    bool unused[4];
    readPixel(at(c0, r0), kShaderFloats, image.channels(), mask, q[0], present);
    readPixel(at(c1, r0), kShaderFloats, image.channels(), mask, q[1], unused);
    readPixel(at(c0, r1), kShaderFloats, image.channels(), mask, q[2], unused);
    readPixel(at(c1, r1), kShaderFloats, image.channels(), mask, q[3], unused);
    for (int j = 0; j < 4; ++j) {
        if (!present[j])
            continue;
        const float top = q[0][j] + (q[1][j] - q[0][j]) * wx;
        const float bottom = q[2][j] + (q[3][j] - q[2][j]) * wx;
        rgba[j] = top + (bottom - top) * wy;
    }
}

// 8-bit bilinear in 8.8 fixed point, horizontally on both rows, then
// vertically; exact at pixel centres (weights 0).
void bilinearBytes(const ShaderImageDescriptor& image, int32_t c0, int32_t c1, int32_t r0, int32_t r1,
    int32_t wx, int32_t wy, float rgba[4])
{
    const uint32_t stride = image.rowStride();
    auto at = [&](int32_t c, int32_t r) { return image.pixels + size_t(r) * stride + size_t(c) * 4; };
    const uint8_t *a = at(c0, r0), *b = at(c1, r0), *c = at(c0, r1), *d = at(c1, r1);
    // Stored B, G, R, A; registers red first.
    static constexpr int kByteOf[4] = { 2, 1, 0, 3 };
    for (int j = 0; j < 4; ++j) {
        const int k = kByteOf[j];
        const int32_t top = a[k] * 256 + (b[k] - a[k]) * wx;
        const int32_t bottom = c[k] * 256 + (d[k] - c[k]) * wx;
        const int32_t v = top * 256 + (bottom - top) * wy;
        rgba[j] = float(v) / (65536.0f * 255.0f);
    }
}

float clamp01(float v, float hi)
{
    if (!(v > 0))
        return 0;
    return v > hi ? hi : v;
}

} // namespace

bool ShaderInterpreter::sample(const ShaderInstruction& in)
{
    // 1. The instruction's input slot must be active.
    const int k = in.slot();
    if (k >= m_activeSlots || !m_descriptors[k].pixels)
        return false;
    ShaderInputSlot& slot = m_slots[k];
    const ShaderImageDescriptor& image = m_descriptors[k];
    // 2. A streamed input reads the next pixels in turn.
    if (slot.flags & kSlotStreamed) {
        slot.flags |= kSlotStreamRead;
        if (m_skipMask)
            return true;
        if (slot.pixelBytes != 0 && m_pixelsDone + m_lanes > m_width)
            return false;
        for (int l = m_laneBegin; l < m_laneEnd; ++l) {
            float rgba[4];
            bool present[4];
            readPixel(slot.cursor + int64_t(l) * slot.pixelBytes, image.type(), image.channels(), in.mask(),
                rgba, present);
            for (int j = 0; j < 4; ++j)
                if (present[j])
                    m_registers[size_t(in.d) + size_t(j)][l].f = rgba[j];
        }
        return true;
    }
    // 3. Otherwise sample at the coordinates.
    if (m_skipMask)
        return true;
    if (!m_sampleable[k])
        return false;
    sampleAt(in, k);
    return true;
}

void ShaderInterpreter::sampleAt(const ShaderInstruction& in, int k)
{
    const ShaderInputSlot& slot = m_slots[k];
    const ShaderImageDescriptor& image = m_descriptors[k];
    const int32_t w = image.width, h = image.height;
    const uint32_t stride = image.rowStride(), pixel = uint32_t(shaderPixelBytes(image.format));
    const bool bilinear = in.mode() & 1;
    if (bilinear && image.type() == kShaderShorts)
        return;
    for (int l = m_laneBegin; l < m_laneEnd; ++l) {
        const float x = m_registers[size_t(in.s)][l].f + slot.origin.x;
        const float y = m_registers[size_t(in.t)][l].f + slot.origin.y;
        float rgba[4] = {};
        bool present[4];
        if (!bilinear) {
            const int32_t c = nearestIndex(x, w), r = nearestIndex(y, h);
            readPixel(image.pixels + size_t(r) * stride + size_t(c) * pixel, image.type(), image.channels(),
                in.mask(), rgba, present);
        } else {
            const int32_t fx = fixed8(x), fy = fixed8(y);
            const int32_t c0 = (fx >> 8) < w ? fx >> 8 : w - 1, r0 = (fy >> 8) < h ? fy >> 8 : h - 1;
            const int32_t c1 = c0 + 1 < w ? c0 + 1 : c0, r1 = r0 + 1 < h ? r0 + 1 : r0;
            if (image.type() == kShaderBytes) {
                for (int j = 0; j < 4; ++j)
                    present[j] = (in.mask() & channelBit(j)) != 0;
                bilinearBytes(image, c0, c1, r0, r1, fx & 255, fy & 255, rgba);
            } else {
                bilinearFloats(image, c0, c1, r0, r1, float(fx & 255) / 256.0f, float(fy & 255) / 256.0f,
                    in.mask(), rgba, present);
            }
        }
        for (int j = 0; j < 4; ++j)
            if (present[j])
                m_registers[size_t(in.d) + size_t(j)][l].f = rgba[j];
    }
}

void ShaderInterpreter::writeOutput(const ShaderInstruction& in)
{
    ShaderInputSlot& out = m_slots[0];
    const ShaderImageDescriptor& image = m_descriptors[0];
    const uint32_t type = image.type();
    const uint8_t mask = in.mask();
    ShaderRegister* d = &m_registers[size_t(in.d)];
    for (int l = 0; l < m_lanes; ++l) {
        if (type > kShaderFloats || m_outputPixelBytes == 0)
            continue;
        if (out.cursor + m_outputPixelBytes > m_outputRowEnd)
            return;
        if (type == kShaderFloats) {
            const uint32_t channels = image.channels();
            for (uint32_t j = 0; j < channels; ++j) {
                const float v = j < 4 && (mask & channelBit(int(j))) ? d[j][l].f : 0.0f;
                std::memcpy(out.cursor + 4 * j, &v, sizeof v);
            }
            out.cursor += m_outputPixelBytes;
            continue;
        }
        float alpha = 1.0f;
        if (mask & kShaderAlpha)
            alpha = clamp01(d[3][l].f, 1.0f);
        else
            d[3][l].f = 1.0f;
        uint32_t v[4]; // B, G, R, A
        for (int j = 0; j < 3; ++j) {
            const float c = (mask & channelBit(j)) ? clamp01(d[j][l].f, alpha) : 0.0f;
            v[2 - j] = uint32_t(std::floor(c * 255.0f + 0.5f));
        }
        v[3] = uint32_t(std::floor(alpha * 255.0f + 0.5f));
        if (type == kShaderBytes) {
            for (int k = 0; k < 4; ++k)
                out.cursor[k] = uint8_t(v[k]);
        } else {
            const uint16_t s[4] = { uint16_t(v[0]), uint16_t(v[1]), uint16_t(v[2]), uint16_t(v[3]) };
            std::memcpy(out.cursor, s, sizeof s);
        }
        out.cursor += m_outputPixelBytes;
    }
}

} // namespace tvmplus
