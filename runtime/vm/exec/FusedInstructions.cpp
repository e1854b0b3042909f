// runtime/vm/exec/FusedInstructions.cpp
#include "runtime/vm/exec/FusedInstructions.h"

#include <cstring>

#include "runtime/gc/GC.h"
#include "runtime/vm/core/TqbEncoding.h"
#include "runtime/vm/exec/BytecodeVerifier.h"

namespace tvmplus {

namespace fused {

void ReachedInstructions::beginMethod(const FrameState* s, const uint8_t* pc, BytecodeVerifier* verifier)
{
    m_code = verifier->codeStart();
    m_starts.assign(size_t(verifier->codeEnd() - m_code), false);
    ForwardingCodeWriter::beginMethod(s, pc, verifier);
}

void ReachedInstructions::afterInstruction(const FrameState* s, const uint8_t* pc, uint32_t opcode)
{
    if (m_code && pc >= m_code && size_t(pc - m_code) < m_starts.size())
        m_starts[size_t(pc - m_code)] = true;
    ForwardingCodeWriter::afterInstruction(s, pc, opcode);
}

namespace {

// The register form of a local read at p (0-3 the short forms, 4 the long
// one), or -1; p steps over it.
int localReadForm(const uint8_t*& p)
{
    const uint8_t op = *p++;
    if (op >= OP_getlocal0 && op <= OP_getlocal3)
        return op - OP_getlocal0;
    if (op != OP_getlocal)
        return -1;
    decodeVar32Unchecked(p);
    return 4;
}

bool reached(const std::vector<bool>& starts, const uint8_t* code, const uint8_t* p)
{
    return size_t(p - code) < starts.size() && starts[size_t(p - code)];
}

// Whether p, reached, starts a local read, a second local or small
// constant and an int kind that an int add or subtraction follows, all
// reached; end is then past that add or subtraction.
bool intSequenceThenAdd(
    const uint8_t* code, const std::vector<bool>& starts, const uint8_t* p, const uint8_t*& end)
{
    if (localReadForm(p) < 0 || !reached(starts, code, p))
        return false;
    if (*p == OP_pushbyte)
        p += 2;
    else if (localReadForm(p) < 0)
        return false;
    if (!reached(starts, code, p))
        return false;
    const uint8_t kind = *p++;
    const bool intKind = kind == OP_add_i || kind == OP_subtract_i || kind == OP_bitand || kind == OP_bitor
        || kind == OP_bitxor;
    if (!intKind || !reached(starts, code, p) || (*p != OP_add_i && *p != OP_subtract_i))
        return false;
    end = p + 1;
    return true;
}

// The register of a local read at p, stepped over, and whether the read is
// short (0) or long (1); -1 for another instruction.
int localRead(const uint8_t*& p, uint32_t& reg)
{
    if (*p >= OP_getlocal0 && *p <= OP_getlocal3) {
        reg = uint32_t(*p++ - OP_getlocal0);
        return 0;
    }
    if (*p != OP_getlocal)
        return -1;
    ++p;
    reg = decodeVar32Unchecked(p);
    return 1;
}

// The step-and-test byte of an inclocal_i at p that a less-than branch on
// its register follows, all reached, or 0.
uint8_t incrementThenLessByte(const uint8_t* code, const std::vector<bool>& starts, const uint8_t* p)
{
    if (*p++ != OP_inclocal_i)
        return 0;
    const uint32_t incremented = decodeVar32Unchecked(p);
    if (!reached(starts, code, p))
        return 0;
    uint32_t read;
    const int form = localRead(p, read);
    if (form < 0 || read != incremented || !reached(starts, code, p))
        return 0;
    if (*p == OP_pushbyte)
        p += 2;
    else if (localReadForm(p) < 0)
        return 0;
    if (!reached(starts, code, p) || *p != OP_iflt)
        return 0;
    return kIncrementThenLessBytes[size_t(form)];
}

// The read, add and write step's byte of a local read at p, all reached,
// or 0; end is then past the write's opcode.
uint8_t readModifyWriteByte(
    const uint8_t* code, const std::vector<bool>& starts, const uint8_t* p, const uint8_t*& end)
{
    uint32_t object;
    uint32_t again;
    const int form = localRead(p, object);
    if (form < 0 || !reached(starts, code, p) || localRead(p, again) < 0 || again != object
        || !reached(starts, code, p) || *p++ != OP_getproperty)
        return 0;
    const uint32_t name = decodeVar32Unchecked(p);
    if (!reached(starts, code, p))
        return 0;
    if (*p == OP_pushbyte)
        p += 2;
    else if (localReadForm(p) < 0)
        return 0;
    if (!reached(starts, code, p) || *p++ != OP_add || !reached(starts, code, p) || *p++ != OP_setproperty
        || decodeVar32Unchecked(p) != name)
        return 0;
    end = p;
    return kReadModifyWriteBytes[size_t(form)];
}

} // namespace

std::vector<Fusion> findFusions(const uint8_t* code, uint32_t length, const std::vector<bool>& starts)
{
    std::vector<Fusion> out;
    if (starts.size() != length)
        return out;
    uint32_t freeFrom = 0; // sequences never overlap: the bytes they read stay the block's
    for (uint32_t offset = 0; offset < length; ++offset) {
        if (!starts[offset] || offset < freeFrom)
            continue;
        // Every instruction below was reached, so each is whole.
        const uint8_t* p = code + offset;
        // The test after a step keeps its own fusion: the step reads none
        // of its first byte.
        if (const uint8_t byte = incrementThenLessByte(code, starts, p)) {
            out.push_back(Fusion { offset, byte });
            continue;
        }
        const uint8_t* end = nullptr;
        if (const uint8_t byte = readModifyWriteByte(code, starts, p, end)) {
            out.push_back(Fusion { offset, byte });
            freeFrom = uint32_t(end - code);
            continue;
        }
        const int form = localReadForm(p);
        if (form < 0 || !reached(starts, code, p))
            continue;
        if (intSequenceThenAdd(code, starts, p, end)) {
            out.push_back(Fusion { offset, kBelowBytes[size_t(form)] });
            freeFrom = uint32_t(end - code);
            continue;
        }
        if (*p == OP_pushbyte) {
            p += 2;
        } else if (localReadForm(p) < 0) {
            continue;
        }
        if (!reached(starts, code, p))
            continue;
        const int kind = kindOf(*p);
        if (kind < 0)
            continue;
        out.push_back(Fusion { offset, fusedByte(form, kind) });
        freeFrom = uint32_t(p - code) + 1;
    }
    return out;
}

uint8_t* makeRunCode(VHgc::GC* gc, const uint8_t* code, uint32_t length, const std::vector<Fusion>& fusions)
{
    if (fusions.empty())
        return nullptr;
    auto* copy = static_cast<uint8_t*>(gc->alloc(length));
    std::memcpy(copy, code, length);
    for (const Fusion& f : fusions)
        copy[f.offset] = f.byte;
    return copy;
}

} // namespace fused

} // namespace tvmplus
