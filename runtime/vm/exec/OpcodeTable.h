// runtime/vm/exec/OpcodeTable.h
//
// The bytecode instruction set: one entry per opcode byte with its operand
// count, whether it can throw, its net effect on the operand stack and its
// name. The verifier, the interpreter, the debugger's code scan and the
// instruction printer all read this one table.
//
// Invariants:
//  1. Exactly 167 entries are valid (operandCount >= 0); every other entry
//     has operandCount -1 and must be refused wherever code is read.
//  2. Every entry has a name: the instruction's own, a reserved name kept
//     for the verifier's rewritten forms and disabled extensions, or the
//     byte in hexadecimal ("0x3F").
//  3. operandCount counts operands, not bytes: "debug" has four (a byte,
//     a u30, a byte, a u30), the branches one s24, lookupswitch two (an s24
//     and a u30) before its case table.
#pragma once

#include <array>
#include <cstdint>

namespace tvmplus {

// The valid instructions: X(byte, name, operands, canThrow, stackEffect).
#define TVM_VALID_OPCODES(X)                                                                                 \
    X(0x01, bkpt, 0, false, 0)                                                                               \
    X(0x02, nop, 0, false, 0)                                                                                \
    X(0x03, throw, 0, true, -1)                                                                              \
    X(0x04, getsuper, 1, true, 0)                                                                            \
    X(0x05, setsuper, 1, true, -2)                                                                           \
    X(0x06, dxns, 1, true, 0)                                                                                \
    X(0x07, dxnslate, 0, true, -1)                                                                           \
    X(0x08, kill, 1, false, 0)                                                                               \
    X(0x09, label, 0, false, 0)                                                                              \
    X(0x0C, ifnlt, 1, true, -2)                                                                              \
    X(0x0D, ifnle, 1, true, -2)                                                                              \
    X(0x0E, ifngt, 1, true, -2)                                                                              \
    X(0x0F, ifnge, 1, true, -2)                                                                              \
    X(0x10, jump, 1, false, 0)                                                                               \
    X(0x11, iftrue, 1, false, -1)                                                                            \
    X(0x12, iffalse, 1, false, -1)                                                                           \
    X(0x13, ifeq, 1, true, -2)                                                                               \
    X(0x14, ifne, 1, true, -2)                                                                               \
    X(0x15, iflt, 1, true, -2)                                                                               \
    X(0x16, ifle, 1, true, -2)                                                                               \
    X(0x17, ifgt, 1, true, -2)                                                                               \
    X(0x18, ifge, 1, true, -2)                                                                               \
    X(0x19, ifstricteq, 1, false, -2)                                                                        \
    X(0x1A, ifstrictne, 1, false, -2)                                                                        \
    X(0x1B, lookupswitch, 2, false, -1)                                                                      \
    X(0x1C, pushwith, 0, true, -1)                                                                           \
    X(0x1D, popscope, 0, false, 0)                                                                           \
    X(0x1E, nextname, 0, true, -1)                                                                           \
    X(0x1F, hasnext, 0, true, -1)                                                                            \
    X(0x20, pushnull, 0, false, 1)                                                                           \
    X(0x21, pushundefined, 0, false, 1)                                                                      \
    X(0x23, nextvalue, 0, true, -1)                                                                          \
    X(0x24, pushbyte, 1, false, 1)                                                                           \
    X(0x25, pushshort, 1, false, 1)                                                                          \
    X(0x26, pushtrue, 0, false, 1)                                                                           \
    X(0x27, pushfalse, 0, false, 1)                                                                          \
    X(0x28, pushnan, 0, false, 1)                                                                            \
    X(0x29, pop, 0, false, -1)                                                                               \
    X(0x2A, dup, 0, false, 1)                                                                                \
    X(0x2B, swap, 0, false, 0)                                                                               \
    X(0x2C, pushstring, 1, false, 1)                                                                         \
    X(0x2D, pushint, 1, false, 1)                                                                            \
    X(0x2E, pushuint, 1, false, 1)                                                                           \
    X(0x2F, pushdouble, 1, false, 1)                                                                         \
    X(0x30, pushscope, 0, true, -1)                                                                          \
    X(0x31, pushnamespace, 1, false, 1)                                                                      \
    X(0x32, hasnext2, 2, true, 1)                                                                            \
    X(0x35, li8, 0, true, 0)                                                                                 \
    X(0x36, li16, 0, true, 0)                                                                                \
    X(0x37, li32, 0, true, 0)                                                                                \
    X(0x38, lf32, 0, true, 0)                                                                                \
    X(0x39, lf64, 0, true, 0)                                                                                \
    X(0x3A, si8, 0, true, -2)                                                                                \
    X(0x3B, si16, 0, true, -2)                                                                               \
    X(0x3C, si32, 0, true, -2)                                                                               \
    X(0x3D, sf32, 0, true, -2)                                                                               \
    X(0x3E, sf64, 0, true, -2)                                                                               \
    X(0x40, newfunction, 1, true, 1)                                                                         \
    X(0x41, call, 1, true, -1)                                                                               \
    X(0x42, construct, 1, true, 0)                                                                           \
    X(0x43, callmethod, 2, true, 0)                                                                          \
    X(0x44, callstatic, 2, true, 0)                                                                          \
    X(0x45, callsuper, 2, true, 0)                                                                           \
    X(0x46, callproperty, 2, true, 0)                                                                        \
    X(0x47, returnvoid, 0, false, 0)                                                                         \
    X(0x48, returnvalue, 0, true, -1)                                                                        \
    X(0x49, constructsuper, 1, true, -1)                                                                     \
    X(0x4A, constructprop, 2, true, 0)                                                                       \
    X(0x4C, callproplex, 2, true, 0)                                                                         \
    X(0x4E, callsupervoid, 2, true, -1)                                                                      \
    X(0x4F, callpropvoid, 2, true, -1)                                                                       \
    X(0x50, sxi1, 0, true, 0)                                                                                \
    X(0x51, sxi8, 0, true, 0)                                                                                \
    X(0x52, sxi16, 0, true, 0)                                                                               \
    X(0x53, applytype, 1, true, 0)                                                                           \
    X(0x55, newobject, 1, true, 1)                                                                           \
    X(0x56, newarray, 1, true, 1)                                                                            \
    X(0x57, newactivation, 0, true, 1)                                                                       \
    X(0x58, newclass, 1, true, 0)                                                                            \
    X(0x59, getdescendants, 1, true, 0)                                                                      \
    X(0x5A, newcatch, 1, true, 1)                                                                            \
    X(0x5D, findpropstrict, 1, true, 1)                                                                      \
    X(0x5E, findproperty, 1, true, 1)                                                                        \
    X(0x5F, finddef, 1, true, 1)                                                                             \
    X(0x60, getlex, 1, true, 1)                                                                              \
    X(0x61, setproperty, 1, true, -2)                                                                        \
    X(0x62, getlocal, 1, false, 1)                                                                           \
    X(0x63, setlocal, 1, false, -1)                                                                          \
    X(0x64, getglobalscope, 0, false, 1)                                                                     \
    X(0x65, getscopeobject, 1, false, 1)                                                                     \
    X(0x66, getproperty, 1, true, 0)                                                                         \
    X(0x67, getouterscope, 1, false, 1)                                                                      \
    X(0x68, initproperty, 1, true, -2)                                                                       \
    X(0x6A, deleteproperty, 1, true, 0)                                                                      \
    X(0x6C, getslot, 1, true, 0)                                                                             \
    X(0x6D, setslot, 1, true, -2)                                                                            \
    X(0x6E, getglobalslot, 1, false, 1)                                                                      \
    X(0x6F, setglobalslot, 1, true, -1)                                                                      \
    X(0x70, convert_s, 0, true, 0)                                                                           \
    X(0x71, esc_xelem, 0, true, 0)                                                                           \
    X(0x72, esc_xattr, 0, true, 0)                                                                           \
    X(0x73, convert_i, 0, true, 0)                                                                           \
    X(0x74, convert_u, 0, true, 0)                                                                           \
    X(0x75, convert_d, 0, true, 0)                                                                           \
    X(0x76, convert_b, 0, true, 0)                                                                           \
    X(0x77, convert_o, 0, true, 0)                                                                           \
    X(0x78, checkfilter, 0, true, 0)                                                                         \
    X(0x80, coerce, 1, true, 0)                                                                              \
    X(0x81, coerce_b, 0, true, 0)                                                                            \
    X(0x82, coerce_a, 0, true, 0)                                                                            \
    X(0x83, coerce_i, 0, true, 0)                                                                            \
    X(0x84, coerce_d, 0, true, 0)                                                                            \
    X(0x85, coerce_s, 0, true, 0)                                                                            \
    X(0x86, astype, 1, true, 0)                                                                              \
    X(0x87, astypelate, 0, true, -1)                                                                         \
    X(0x88, coerce_u, 0, true, 0)                                                                            \
    X(0x89, coerce_o, 0, true, 0)                                                                            \
    X(0x90, negate, 0, true, 0)                                                                              \
    X(0x91, increment, 0, true, 0)                                                                           \
    X(0x92, inclocal, 1, true, 0)                                                                            \
    X(0x93, decrement, 0, true, 0)                                                                           \
    X(0x94, declocal, 1, true, 0)                                                                            \
    X(0x95, typeof, 0, false, 0)                                                                             \
    X(0x96, not, 0, false, 0)                                                                                \
    X(0x97, bitnot, 0, true, 0)                                                                              \
    X(0xA0, add, 0, true, -1)                                                                                \
    X(0xA1, subtract, 0, true, -1)                                                                           \
    X(0xA2, multiply, 0, true, -1)                                                                           \
    X(0xA3, divide, 0, true, -1)                                                                             \
    X(0xA4, modulo, 0, true, -1)                                                                             \
    X(0xA5, lshift, 0, true, -1)                                                                             \
    X(0xA6, rshift, 0, true, -1)                                                                             \
    X(0xA7, urshift, 0, true, -1)                                                                            \
    X(0xA8, bitand, 0, true, -1)                                                                             \
    X(0xA9, bitor, 0, true, -1)                                                                              \
    X(0xAA, bitxor, 0, true, -1)                                                                             \
    X(0xAB, equals, 0, true, -1)                                                                             \
    X(0xAC, strictequals, 0, true, -1)                                                                       \
    X(0xAD, lessthan, 0, true, -1)                                                                           \
    X(0xAE, lessequals, 0, true, -1)                                                                         \
    X(0xAF, greaterthan, 0, true, -1)                                                                        \
    X(0xB0, greaterequals, 0, true, -1)                                                                      \
    X(0xB1, instanceof, 0, true, -1)                                                                         \
    X(0xB2, istype, 1, true, 0)                                                                              \
    X(0xB3, istypelate, 0, true, -1)                                                                         \
    X(0xB4, in, 0, true, -1)                                                                                 \
    X(0xC0, increment_i, 0, true, 0)                                                                         \
    X(0xC1, decrement_i, 0, true, 0)                                                                         \
    X(0xC2, inclocal_i, 1, true, 0)                                                                          \
    X(0xC3, declocal_i, 1, true, 0)                                                                          \
    X(0xC4, negate_i, 0, true, 0)                                                                            \
    X(0xC5, add_i, 0, true, -1)                                                                              \
    X(0xC6, subtract_i, 0, true, -1)                                                                         \
    X(0xC7, multiply_i, 0, true, -1)                                                                         \
    X(0xD0, getlocal0, 0, false, 1)                                                                          \
    X(0xD1, getlocal1, 0, false, 1)                                                                          \
    X(0xD2, getlocal2, 0, false, 1)                                                                          \
    X(0xD3, getlocal3, 0, false, 1)                                                                          \
    X(0xD4, setlocal0, 0, false, -1)                                                                         \
    X(0xD5, setlocal1, 0, false, -1)                                                                         \
    X(0xD6, setlocal2, 0, false, -1)                                                                         \
    X(0xD7, setlocal3, 0, false, -1)                                                                         \
    X(0xEF, debug, 4, true, 0)                                                                               \
    X(0xF0, debugline, 1, true, 0)                                                                           \
    X(0xF1, debugfile, 1, true, 0)                                                                           \
    X(0xF2, bkptline, 1, false, 0)                                                                           \
    X(0xF3, timestamp, 0, false, 0)

// Invalid bytes that still carry a name: the verifier's rewritten forms,
// reserved instructions and disabled extensions. X(byte, enumName, "text").
#define TVM_NAMED_INVALID_OPCODES(X)                                                                         \
    X(0x0A, DISABLED_lf32x4, "DISABLED_lf32x4")                                                              \
    X(0x0B, DISABLED_sf32x4, "DISABLED_sf32x4")                                                              \
    X(0x22, DISABLED_pushfloat, "DISABLED_pushfloat")                                                        \
    X(0x33, lix8, "lix8")                                                                                    \
    X(0x34, lix16, "lix16")                                                                                  \
    X(0x4B, callsuperid, "callsuperid")                                                                      \
    X(0x4D, callinterface, "callinterface")                                                                  \
    X(0x54, DISABLED_pushfloat4, "DISABLED_pushfloat4")                                                      \
    X(0x5B, findpropglobalstrict, "findpropglobalstrict")                                                    \
    X(0x5C, findpropglobal, "findpropglobal")                                                                \
    X(0x79, DISABLED_convert_f, "DISABLED_convert_f")                                                        \
    X(0x7A, DISABLED_unplus, "DISABLED_unplus")                                                              \
    X(0x7B, DISABLED_convert_f4, "DISABLED_convert_f4")                                                      \
    X(0xF4, restargc, "restargc")                                                                            \
    X(0xF5, restarg, "restarg")

enum Opcode : uint8_t {
#define TVM_OPCODE_ENUM(byte, name, operands, canThrow, stack) OP_##name = byte,
    TVM_VALID_OPCODES(TVM_OPCODE_ENUM)
#undef TVM_OPCODE_ENUM
#define TVM_OPCODE_ENUM(byte, name, text) OP_##name = byte,
        TVM_NAMED_INVALID_OPCODES(TVM_OPCODE_ENUM)
#undef TVM_OPCODE_ENUM
};

struct OpcodeInfo {
    int8_t operandCount; // -1: not a valid instruction
    bool canThrow;
    int8_t stackEffect; // net change of the operand stack depth
    const char* name;
};

inline constexpr int kOpcodeCount = 256;
inline constexpr int kValidOpcodeCount = 167;

extern const std::array<OpcodeInfo, kOpcodeCount> kOpcodeTable;

inline const OpcodeInfo& opcodeInfo(uint8_t opcode)
{
    return kOpcodeTable[opcode];
}
inline bool isValidOpcode(uint8_t opcode)
{
    return kOpcodeTable[opcode].operandCount >= 0;
}
// The conditional and unconditional branches, whose one operand is an s24
// offset from the next instruction.
inline bool isBranchOpcode(uint8_t opcode)
{
    return opcode >= OP_ifnlt && opcode <= OP_ifstrictne;
}

} // namespace tvmplus
