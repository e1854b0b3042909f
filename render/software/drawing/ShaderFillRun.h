// render/software/drawing/ShaderFillRun.h
//
// Shader fills of the raster run by the pixel-shader interpreter: the fill's
// instance is a ShaderInterpreter set (one clone per band thread); each run
// binds the span as slot 0, a 16-bit four-channel image one row high, and
// places slot 0's coordinate lanes where the raster says.
#pragma once

namespace tvmplus {

// Registers the interpreter with the raster's shader fills.
void installShaderFill();

} // namespace tvmplus
