// render/software/drawing/ShaderPrograms.h
//
// The shader runtime's compile step as the shader filter asks for it. In
// this system byte code is stored, never analysed: readying it does
// nothing and no program is ever made from it, so every shader filter is
// refused when it is prepared.
#pragma once

#include <cstdint>
#include <memory>

struct ShaderProgram;

namespace tvmplus {

class ShaderDataObject;

// Readies a shader's byte code for use; nothing to do here.
void prepareShaderByteCode(ShaderDataObject* byteCode);
// The program made from byteCode for the given use (1: a filter) and
// precision (0 full, 1 fast); null when none can be made, which is always.
std::shared_ptr<const ShaderProgram> createShaderProgram(
    ShaderDataObject* byteCode, int32_t use, uint8_t precision);

} // namespace tvmplus
