// render/software/drawing/ShaderBlend.h
//
// Blend mode 15 run by the pixel-shader interpreter: the instance the
// compositor hands over (a ShaderInterpreter, one per painting thread) runs
// one pixel with slots 0 and 1 the destination and slot 2 the source.
#pragma once

#include "render/software/raster/Pixel.h"

namespace tvmplus {

IPixel runBlendShader(void* interpreter, IPixel src, IPixel dst);

// Registers runBlendShader with the span compositor.
void installShaderBlend();

} // namespace tvmplus
