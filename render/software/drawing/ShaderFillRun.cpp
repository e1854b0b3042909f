// render/software/drawing/ShaderFillRun.cpp: an intermediate pixel is four
// 16-bit lanes, blue first, each 0..255 premultiplied, which is exactly
// what the interpreter writes into a 16-bit B, G, R, A output.
#include "render/software/drawing/ShaderFillRun.h"

#include "render/software/drawing/ShaderInterpreter.h"
#include "render/software/raster/ShaderFill.h"

namespace tvmplus {

namespace {

void prepare(void* instance)
{
    auto* in = static_cast<ShaderInterpreter*>(instance);
    for (int i = 0; i < kShaderSlots; ++i) {
        ShaderInputSlot& slot = in->slot(i);
        slot.pixelStep = { 1, 0 };
        slot.rowStep = { 0, 1 };
        slot.origin = { -0.5f, -0.5f };
        slot.flags &= ~kSlotStreamed;
    }
    in->descriptor(0).pixels = nullptr;
}

void shareSetup(void* instance)
{
    auto* in = static_cast<ShaderInterpreter*>(instance);
    for (int32_t i = 1; i < kShaderCloneCount - 1; ++i)
        in->selectClone(i);
}

void* threadInstance(void* instance, int32_t index)
{
    auto* in = static_cast<ShaderInterpreter*>(instance);
    return index >= 1 && index < kShaderCloneCount - 1 ? in->m_clones[index] : nullptr;
}

void run(
    void* instance, IPixel* out, int32_t pixels, int32_t lanes, float x, float y, float stepX, float stepY)
{
    auto* in = static_cast<ShaderInterpreter*>(instance);
    ShaderImageDescriptor& output = in->descriptor(0);
    output.width = uint16_t(pixels);
    output.height = 1;
    output.format = shaderFormat(kShaderShorts, 4, uint32_t(pixels) * uint32_t(sizeof(IPixel)));
    output.pixels = reinterpret_cast<uint8_t*>(out);
    ShaderInputSlot& slot = in->slot(0);
    slot.pixelStep = { stepX, stepY };
    slot.startAt(x, y);
    in->run(pixels, 1, lanes);
    // The span is the raster's buffer: nothing may write it after this run.
    output.pixels = nullptr;
}

const ShaderFillHooks kHooks = { prepare, shareSetup, threadInstance, run };

} // namespace

void installShaderFill()
{
    setShaderFillHooks(&kHooks);
}

} // namespace tvmplus
