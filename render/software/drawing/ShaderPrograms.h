// render/software/drawing/ShaderPrograms.h
//
// The shader runtime's compile step: a shader's data made into an
// interpreter program for one use. In this system byte code is stored,
// never analysed, so the step yields no program unless a compiler has been
// installed (tests install one that answers hand-built programs).
#pragma once

#include "render/software/drawing/ShaderInstructions.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tvmplus {

class ShaderDataObject;

// A compiled program: its instructions (the header first) and the image
// descriptors its interpreters start from.
struct ShaderCode {
    std::vector<ShaderInstruction> instructions;
    ShaderImageDescriptor descriptors[kShaderSlots] = {};

    // Output channels named by the header (1..4), 0 without one.
    int32_t channels() const
    {
        return instructions.empty() || instructions[0].opcode() != kShaderHeader ? 0 : instructions[0].s;
    }
};

// Uses a program is compiled for.
constexpr int32_t kShaderUseFilter = 1;
constexpr int32_t kShaderUseJob = 2;

using ShaderCompiler
    = std::shared_ptr<const ShaderCode> (*)(ShaderDataObject* data, int32_t use, uint8_t precision);

// Installs the compile step (null: none, as in this system).
void setShaderCompiler(ShaderCompiler compiler);

// Readies a shader's byte code for use; nothing to do here.
void prepareShaderByteCode(ShaderDataObject* byteCode);
// The program made from byteCode for the given use and precision (0 full,
// 1 fast); null when none can be made.
std::shared_ptr<const ShaderCode> createShaderProgram(
    ShaderDataObject* byteCode, int32_t use, uint8_t precision);

} // namespace tvmplus
