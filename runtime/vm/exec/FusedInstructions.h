// runtime/vm/exec/FusedInstructions.h
//
// The interpreter's run copy of a method's code, in which a local read, a
// second local read or a small constant, and an integer compare-and-branch,
// an integer operation or a property read or write that follow each other
// run as one step: the copy is
// the block's code with the first byte of each such sequence replaced by a
// fused opcode, a byte no valid instruction uses. Every other byte is the
// block's, so the copy has the same length and offsets: a branch into the
// middle of a sequence runs its instructions one by one, handler ranges,
// inline-cache sites and the running instruction's offset are the same as
// in the block, and a fused int step whose values are not both ints runs
// only its first instruction and goes on with the second. A property step
// pushes both values and then runs the access as that instruction alone
// does, as the running one: its inline cache, miss path, getter or setter
// and errors are the instruction's own.
//
// The first instruction is getlocal0..getlocal3 or getlocal (the form), the
// second getlocal0..getlocal3, getlocal or pushbyte, the third one of the
// kinds below. Only a sequence whose first instruction the verifier reached
// is fused, so the sequence is whole instructions of reachable code.
//
// A local read before such an int sequence fuses with it when an int add or
// subtraction of the two follows (getlocal a; getlocal b; a local or small
// constant; an int kind; add_i or subtract_i), as in s = s + (i ^ j): the
// step reads a into a register where the sequence's own step would find it
// on the stack, so the loop's running value makes no trip through the stack.
// The sequence then keeps the block's bytes (the step decodes them); with
// three ints the step runs all five instructions and a store to one of the
// first four registers after them, else it runs the read alone and goes on
// with the sequence one instruction at a time.
//
// A loop's step and test fuse too: inclocal_i of a register that a fused
// less-than branch on that register follows (inclocal_i r; getlocal r; a
// second local or small constant; iflt). Its byte replaces the inclocal_i's
// alone; the branch keeps its own fused byte, which a jump to the test
// runs, and the step reads none of it: the step's byte says whether the
// test reads r by a short getlocal or by getlocal. With an int in r and an
// int second operand the step increments, tests and branches; else it runs
// the increment alone and goes on with the test.
//
// A property's read, an add and its write back fuse (getlocal o; getlocal
// o; getproperty x; a local or small constant; add; setproperty x, as in
// o.x = o.x + k): its byte replaces the first read's and the rest keep the
// block's. The step runs the read as the fused read does; with two ints
// whose sum stays an int it adds, and a write site whose cache entry holds
// what the read's does stores into the place the read found. Else it goes
// on at the first instruction it did not run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/vm/exec/ForwardingCodeWriter.h"
#include "runtime/vm/exec/OpcodeTable.h"

namespace VHgc {
class GC;
}

namespace tvmplus {

namespace fused {

// The third instructions that fuse, in the order of their handlers.
#define TVM_FUSED_KINDS(X)                                                                                   \
    X(iflt)                                                                                                  \
    X(ifnlt)                                                                                                 \
    X(ifle)                                                                                                  \
    X(ifnle)                                                                                                 \
    X(ifgt)                                                                                                  \
    X(ifngt)                                                                                                 \
    X(ifge)                                                                                                  \
    X(ifnge)                                                                                                 \
    X(add_i)                                                                                                 \
    X(subtract_i)                                                                                            \
    X(bitand)                                                                                                \
    X(bitor)                                                                                                 \
    X(bitxor)                                                                                                \
    X(getproperty)                                                                                           \
    X(setproperty)

#define TVM_FUSED_KIND_OPCODE(name) OP_##name,
inline constexpr std::array<uint8_t, 15> kKindOpcodes = { TVM_FUSED_KINDS(TVM_FUSED_KIND_OPCODE) };
#undef TVM_FUSED_KIND_OPCODE
inline constexpr int kKindCount = int(kKindOpcodes.size());
// Forms 0-3: getlocal0..getlocal3; form 4: getlocal with its register.
inline constexpr int kFormCount = 5;
inline constexpr int kFusedCount = kKindCount * kFormCount;

// The fused opcode of (form, kind) is kFusedBytes[kind * kFormCount + form];
// none of them is a valid instruction (checked where the table is used).
inline constexpr std::array<uint8_t, kFusedCount> kFusedBytes = { 0x3F, 0x69, 0x6B, 0x7C, 0x7D, 0x7E, 0x7F,
    0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F, 0xB5, 0xB6, 0xB7,
    0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD8,
    0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9,
    0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xF6, 0xF7, 0x00, 0xF5, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF };

// The bytes of a local read fused with the int sequence after it, by the
// read's form.
inline constexpr std::array<uint8_t, kFormCount> kBelowBytes = { 0x22, 0x33, 0x34, 0x4B, 0x4D };

// The step-and-test bytes: the test's read of r short (0) or long (1).
inline constexpr std::array<uint8_t, 2> kIncrementThenLessBytes = { 0x0A, 0x0B };

// The read, add and write steps' bytes: the first read short (0) or long (1).
inline constexpr std::array<uint8_t, 2> kReadModifyWriteBytes = { 0x54, 0x5B };

inline constexpr uint8_t fusedByte(int form, int kind)
{
    return kFusedBytes[size_t(kind * kFormCount + form)];
}

// The kind index of a third instruction's opcode, or -1.
inline constexpr int kindOf(uint8_t opcode)
{
    for (int k = 0; k < kKindCount; ++k)
        if (kKindOpcodes[size_t(k)] == opcode)
            return k;
    return -1;
}

// Records which code offsets begin an instruction the verifier reached.
class ReachedInstructions final : public ForwardingCodeWriter {
public:
    using ForwardingCodeWriter::ForwardingCodeWriter;

    void beginMethod(const FrameState* s, const uint8_t* pc, BytecodeVerifier* verifier) override;
    void afterInstruction(const FrameState* s, const uint8_t* pc, uint32_t opcode) override;

    const uint8_t* code() const { return m_code; }
    const std::vector<bool>& starts() const { return m_starts; }

private:
    const uint8_t* m_code = nullptr;
    std::vector<bool> m_starts;
};

// The offset of each fused sequence of length bytes of code whose first
// instruction starts reports reached, in increasing order, with its byte.
struct Fusion {
    uint32_t offset;
    uint8_t byte;
};
std::vector<Fusion> findFusions(const uint8_t* code, uint32_t length, const std::vector<bool>& starts);

// The run copy of code with fusions applied, in memory of gc that holds no
// pointers; null when there are none.
uint8_t* makeRunCode(VHgc::GC* gc, const uint8_t* code, uint32_t length, const std::vector<Fusion>& fusions);

} // namespace fused

} // namespace tvmplus
