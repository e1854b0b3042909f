// render/software/drawing/ShaderArithmetic.h
//
// The straight-line operations of the pixel-shader interpreter, one
// function per opcode over a range of lanes, and which registers each
// opcode writes and reads (the program check and the interpreter share
// the one table).
#pragma once

#include "render/software/drawing/ShaderInterpreter.h"

#include <cstdint>

namespace tvmplus {

// Which operands of an instruction name registers, and how.
struct ShaderOperandUse {
    bool writesD = false;
    bool readsS = false;
    bool readsT = false;
    bool readsU = false;
    bool readsD = false;
    // D names four registers, D to D+3 (samples and output writes).
    bool fourD = false;
    // Byte 3 names a slot.
    bool slot = false;
};

using ShaderLaneOp = void (*)(ShaderLane* d, const ShaderLane* s, const ShaderLane* t, int begin, int end);

ShaderOperandUse shaderOperandUse(uint8_t opcode);
// The lane function of an arithmetic, comparison or bit opcode; null for
// the others (no-operation opcodes included).
ShaderLaneOp shaderLaneOp(uint8_t opcode);

} // namespace tvmplus
