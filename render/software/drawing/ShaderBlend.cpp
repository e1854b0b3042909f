// render/software/drawing/ShaderBlend.cpp: one intermediate pixel (four
// 16-bit lanes, blue first, each 0..255 premultiplied) is exactly a 16-bit
// four-channel image of one pixel, so both pixels are bound as they are.
#include "render/software/drawing/ShaderBlend.h"

#include "render/software/drawing/ShaderInterpreter.h"
#include "render/software/raster/Compositing.h"

namespace tvmplus {

namespace {

ShaderImageDescriptor onePixel(IPixel* p)
{
    ShaderImageDescriptor d;
    d.width = 1;
    d.height = 1;
    d.format = shaderFormat(kShaderShorts, 4, sizeof(IPixel));
    d.pixels = reinterpret_cast<uint8_t*>(p);
    return d;
}

} // namespace

IPixel runBlendShader(void* interpreter, IPixel src, IPixel dst)
{
    auto* in = static_cast<ShaderInterpreter*>(interpreter);
    IPixel out = dst, destination = dst, source = src;
    in->descriptor(0) = onePixel(&out);
    in->descriptor(1) = onePixel(&destination);
    in->descriptor(2) = onePixel(&source);
    in->slot(1).flags |= kSlotStreamed;
    in->slot(2).flags |= kSlotStreamed | kSlotConstant;
    in->run(1, 1, 1);
    return out;
}

void installShaderBlend()
{
    setShaderBlendPixel(runBlendShader);
}

} // namespace tvmplus
