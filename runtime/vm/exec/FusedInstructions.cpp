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
bool intSequenceThenAdd(const uint8_t* code, const std::vector<bool>& starts, const uint8_t* p, const uint8_t*& end)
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
    int form;
    if (*p >= OP_getlocal0 && *p <= OP_getlocal3) {
        read = uint32_t(*p++ - OP_getlocal0);
        form = 0;
    } else if (*p == OP_getlocal) {
        ++p;
        read = decodeVar32Unchecked(p);
        form = 1;
    } else {
        return 0;
    }
    if (read != incremented || !reached(starts, code, p))
        return 0;
    if (*p == OP_pushbyte)
        p += 2;
    else if (localReadForm(p) < 0)
        return 0;
    if (!reached(starts, code, p) || *p != OP_iflt)
        return 0;
    return kIncrementThenLessBytes[size_t(form)];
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
        const int form = localReadForm(p);
        if (form < 0 || !reached(starts, code, p))
            continue;
        const uint8_t* end = nullptr;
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
