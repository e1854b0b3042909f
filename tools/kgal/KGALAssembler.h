// tools/kgal/KGALAssembler.h
//
// The KGAL assembler of the tests and the movie tool: program text to the
// bytes a 3D context uploads. The first line that is not blank or a '#'
// comment is the header, "vertex V" or "fragment V" (V the version, any
// unsigned number, so a test can write a bad one); every later line is one
// token:
//
//     OP [DEST][, SRC1[, SRC2]]
//     raw OPCODE DESTNUMBER MASK TYPE SRC1 SRC2   (numbers; sources in hex)
//
// OP is an opcode name of the table, or "op<N>" for opcode N. Registers are
// a letter code and a number: a attribute, c constant, t temporary, o
// output, v varying, s sampler, d depth output, i instance id, ic internal
// constant, it internal temporary, ar the address register. A destination
// takes a write mask (".xyz", default all four), a source a swizzle (".xy"
// repeats its last letter: .xyyy; default .xyzw). An indirect source reads
// c[t0.x+3] (index register, its component, an offset). A sampler reads
// s0<key=value,...> with the keys dim (2d, cube), wrap (clamp, repeat or a
// number), mip (none, nearest, linear or a number), filter (nearest,
// linear or a number), format, special and bias (numbers).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kgal {

// The program's bytes; false with error "LINE: what is wrong" on a line the
// assembler cannot read.
bool assembleKGAL(const std::string& text, std::vector<uint8_t>& out, std::string& error);

} // namespace kgal
