// render/software/drawing/tests/ShaderProgramKit.h: hand-built shader
// programs and images for the interpreter's tests.
#pragma once

#include "render/software/drawing/ShaderInterpreter.h"

#include <cstring>
#include <initializer_list>
#include <vector>

namespace tvmplus::shaderkit {

// A program of the given body behind a header naming its count, output
// channels and register count.
inline std::vector<ShaderInstruction> program(
    int32_t registers, std::initializer_list<ShaderInstruction> body, int32_t channels = 4)
{
    std::vector<ShaderInstruction> p;
    p.push_back(shaderInstruction(kShaderHeader, int32_t(body.size() + 1), channels, registers));
    p.insert(p.end(), body.begin(), body.end());
    return p;
}

inline ShaderInstruction advance()
{
    return shaderInstruction(kShaderAdvance);
}

inline ShaderInstruction write(int32_t d, uint8_t mask = 15)
{
    return shaderInstruction(kShaderWriteOutput, d, 0, 0, 0, 0, mask);
}

inline ShaderInstruction sample(
    int32_t d, int32_t x, int32_t y, uint8_t slot, uint8_t mode = 0, uint8_t mask = 15)
{
    return shaderInstruction(kShaderSample, d, x, y, 0, mode, mask, slot);
}

inline ShaderInstruction constant(int32_t d, float value)
{
    int32_t raw;
    std::memcpy(&raw, &value, sizeof raw);
    return shaderInstruction(kShaderConstant, d, 0, 0, raw);
}

inline ShaderInstruction op(uint8_t opcode, int32_t d, int32_t s, int32_t t = 0, int32_t u = 0)
{
    return shaderInstruction(opcode, d, s, t, u);
}

// An 8-bit B, G, R, A image of w x h pixels, each pixel a 32-bit word.
struct Image {
    int32_t w = 0, h = 0;
    std::vector<uint32_t> px;
    Image(int32_t w, int32_t h, uint32_t fill = 0)
        : w(w)
        , h(h)
        , px(size_t(w) * size_t(h), fill)
    {
    }
    ShaderImageDescriptor descriptor()
    {
        ShaderImageDescriptor d;
        d.width = uint16_t(w);
        d.height = uint16_t(h);
        d.format = shaderFormat(kShaderBytes, 4, uint32_t(w) * 4);
        d.pixels = reinterpret_cast<uint8_t*>(px.data());
        return d;
    }
    uint32_t at(int32_t x, int32_t y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

inline ShaderInterpreter* build(const std::vector<ShaderInstruction>& p, bool allClones = false)
{
    ShaderImageDescriptor none[kShaderSlots] = {};
    return createShaderInterpreters(nullptr, p.data(), p.size(), none, allClones);
}

// Slot 0 bound to out, pixel steps (1, 0), row steps (0, 1), lane l at
// (x + l + 0.5, y + 0.5).
inline void bindOutput(ShaderInterpreter* in, Image& out, float x = 0, float y = 0)
{
    in->descriptor(0) = out.descriptor();
    ShaderInputSlot& s = in->slot(0);
    s.pixelStep = { 1, 0 };
    s.rowStep = { 0, 1 };
    s.startAt(x + 0.5f, y + 0.5f);
}

inline void setLanes(ShaderInterpreter* in, int32_t r, std::initializer_list<float> values)
{
    int l = 0;
    for (float v : values)
        in->reg(r)[l++].f = v;
}

inline void setIntLanes(ShaderInterpreter* in, int32_t r, std::initializer_list<int32_t> values)
{
    int l = 0;
    for (int32_t v : values)
        in->reg(r)[l++].i = v;
}

} // namespace tvmplus::shaderkit
