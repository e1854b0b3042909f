// render/bitmap/filters/natives/ShaderFilterRuntime.h
//
// The shader filter's link to the software renderer's pixel-shader
// interpreter: a compiled program as the filter record holds it, and the
// interpreter table the filter's bands run through.
#pragma once

#include <memory>

struct PixelShaderProgram;

namespace tvmplus {

struct ShaderCode;

// The filter's form of a compiled program (null for none).
std::shared_ptr<const PixelShaderProgram> shaderFilterProgram(std::shared_ptr<const ShaderCode> code);

// Registers the interpreter with the shader filter.
void installShaderFilterInterpreter();

} // namespace tvmplus
