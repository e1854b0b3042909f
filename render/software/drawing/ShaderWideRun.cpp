// render/software/drawing/ShaderWideRun.cpp: the straight-line programs
// of 8-bit images, run a block of groups a pass. Each value a lane
// computes is the one the four-lane pass computes for that pixel: the
// operations are the same single-precision ones in the same order, a pass
// reads no register before writing it, and the cursors, coordinates and
// registers stand after a run as the four-lane pass leaves them.
#include "render/software/drawing/ShaderInterpreter.h"

#include "render/software/drawing/ShaderArithmetic.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tvmplus {

namespace {

// Registers past this (the program's and the constants) keep the
// four-lane pass: the block's file would grow past some 130 KB.
constexpr int64_t kWideRegisterLimit = 512;

// NaN fails v > 0 and so becomes 0, as a negative value does. The SSE clamp in wideWrite gives the
// same results, so a pixel comes out alike from either loop.
float clampTo(float v, float hi)
{
    if (!(v > 0))
        return 0;
    return v > hi ? hi : v;
}

// wideSample reads bytes straight from the cursor, so a slot qualifies when it is streamed, has
// pixels and holds 8-bit channels.
bool streamedBytes(const ShaderInputSlot& slot, const ShaderImageDescriptor& image)
{
    return (slot.flags & kSlotStreamed) && image.pixels && image.type() == kShaderBytes;
}

} // namespace

// Decides from the program alone whether a block of lanes can run it; wideFits then checks the
// slots and sizes of a run. An early return leaves m_wideProgram false. What has to be shown is
// that a pass takes no register value from the pass before it, since the groups of a block run
// side by side.
void ShaderInterpreter::planWide()
{
    m_wideProgram = false;
    const int32_t n = m_registerCount;
    const size_t count = m_program.size();
    const int64_t total = int64_t(n) + kShaderConstantOffset + kShaderConstantCount;
    // The last instruction must be the advance, because runRowWide stops before it and calls
    // wideAdvance instead.
    if (total > kWideRegisterLimit || count < 2 || m_program[count - 1].opcode() != kShaderAdvance)
        return;
    // Registers a constant instruction fills before the run; a pass that
    // writes one would carry the value to the next.
    std::vector<uint8_t> constant(size_t(n), 0), written(size_t(n), 0);
    for (const ShaderInstruction& in : m_program)
        if (in.opcode() == kShaderConstant)
            constant[size_t(in.d)] = 1;
    // Numbers from n up lie past the program's own registers and count as filled. Below n, a
    // register counts once a constant or an earlier instruction of the same pass has filled it.
    auto readable = [&](int64_t r) { return r >= n || constant[size_t(r)] || written[size_t(r)]; };
    auto write = [&](int64_t r) {
        if (constant[size_t(r)])
            return false;
        written[size_t(r)] = 1;
        return true;
    };
    int writes = 0;
    for (size_t pc = 1; pc + 1 < count; ++pc) {
        const ShaderInstruction& in = m_program[pc];
        const uint8_t op = in.opcode();
        switch (op) {
        // The block keeps no skip mask, and a slot holds coordinates for four lanes, so branches
        // and coordinate reads rule a program out. An advance in the middle would move the cursors
        // before the pass is over.
        case kShaderIf:
        case kShaderElse:
        case kShaderEndIf:
        case kShaderCoordX:
        case kShaderCoordY:
        case kShaderSelect:
        case kShaderAdvance:
            return;
        case kShaderConstant:
            continue;
        // Channels in the mask count as written, the others do not: mask 8 marks d alone, mask 15
        // marks d to d + 3.
        case kShaderSample:
            // A streamed sample reads no register.
            for (int j = 0; j < 4; ++j)
                if ((in.mask() & uint8_t(8 >> j)) && !write(int64_t(in.d) + j))
                    return;
            continue;
        case kShaderWriteOutput:
            // A block finishes one instruction for its lanes before starting the next. With two
            // writes, eight lanes would put out A0 to A7 and then B0 to B7, where groups of four
            // put out A0 to A3, B0 to B3, A4 to A7, B4 to B7.
            if (++writes > 1)
                return;
            for (int j = 0; j < 4; ++j)
                if (!readable(int64_t(in.d) + j))
                    return;
            // Without the alpha bit the write stores 1.0 in d + 3, so that register is a result
            // too and must not be a constant.
            if (!(in.mask() & kShaderAlpha) && !write(int64_t(in.d) + 3))
                return;
            continue;
        default:
            break;
        }
        // runRowWide also passes over an instruction without a decoded operation, so its operands
        // need no check.
        if (!m_decoded[pc].op)
            continue;
        const ShaderOperandUse use = shaderOperandUse(op);
        // Reads are checked before the write is recorded. An instruction that adds to its own d
        // needs d filled earlier in the pass; otherwise it would accumulate from group to group.
        if ((use.readsS && !readable(in.s)) || (use.readsT && !readable(in.t))
            || (use.readsU && !readable(in.u)) || (use.readsD && !readable(in.d)))
            return;
        if (use.writesD && !write(in.d))
            return;
    }
    m_wideWritten = std::move(written);
    m_wideProgram = true;
}

bool ShaderInterpreter::wideFits() const
{
    // wideAdvance counts in groups of four, so the width must divide evenly: 12 is three groups,
    // while 10 would leave two pixels over.
    if (!m_wideProgram || m_lanes != 4 || m_width % 4 != 0 || m_outputPixelBytes != 4
        || m_descriptors[0].type() != kShaderBytes)
        return false;
    for (const ShaderInstruction& in : m_program) {
        if (in.opcode() != kShaderSample)
            continue;
        const int k = in.slot();
        // Slot 0 is the output. One sampled slot of another kind rules out the whole run, as
        // wideSample has no path for it.
        if (k == 0 || k >= m_activeSlots || !streamedBytes(m_slots[k], m_descriptors[k]))
            return false;
    }
    return true;
}

// Must run before runRowWide, which works in m_wide. Lane l starts with the value of lane l & 3,
// so lane 5 gets lane 1's. Registers that a pass writes are skipped, since planWide has shown they
// are written before they are read.
void ShaderInterpreter::startWide()
{
    // Registers no pass writes (the constants) hold their four lanes'
    // values in every lane of the block.
    m_wide.resize(m_registers.size() * size_t(kWideLanes));
    for (size_t r = 0; r < m_registers.size(); ++r) {
        if (r < m_wideWritten.size() && m_wideWritten[r])
            continue;
        ShaderLane* lanes = wideLanes(int32_t(r));
        for (int32_t l = 0; l < kWideLanes; ++l)
            lanes[l] = m_registers[r][l & 3];
    }
    m_wideLastLanes = 0;
}

void ShaderInterpreter::runRowWide()
{
    m_pixelsDone = 0;
    // wideWrite moves the output cursor as it goes, so the row's end is fixed here, while the
    // cursor still stands at the row's start.
    m_outputRowEnd = m_slots[0].cursor + int64_t(m_width) * m_outputPixelBytes;
    const size_t count = m_program.size();
    while (m_pixelsDone < m_width) {
        const int32_t lanes = std::min(kWideLanes, m_width - m_pixelsDone);
        for (size_t pc = 1; pc + 1 < count; ++pc) {
            const ShaderInstruction& in = m_program[pc];
            switch (in.opcode()) {
            case kShaderSample:
                wideSample(in, lanes);
                continue;
            case kShaderWriteOutput:
                wideWrite(in, lanes);
                continue;
            default:
                break;
            }
            const Decoded& decoded = m_decoded[pc];
            // An operation that does not read T gets a null pointer, and in.t is then not used as
            // a register number.
            if (decoded.op)
                decoded.op(
                    wideLanes(in.d), wideLanes(in.s), decoded.readsT ? wideLanes(in.t) : nullptr, 0, lanes);
        }
        wideAdvance(lanes / 4);
        m_wideLastLanes = lanes;
    }
}

void ShaderInterpreter::wideSample(const ShaderInstruction& in, int32_t lanes)
{
    ShaderInputSlot& slot = m_slots[in.slot()];
    // The flag makes wideAdvance move this cursor after the pass. Until then it stays put, so a
    // second sample of the slot in the same pass gets the same pixels.
    slot.flags |= kSlotStreamRead;
    const uint8_t mask = in.mask();
    ShaderLane* out[4] = {};
    for (int j = 0; j < 4; ++j)
        out[j] = (mask & uint8_t(8 >> j)) ? wideLanes(in.d + j) : nullptr;
    // Stored B, G, R, A; registers red first.
    static constexpr int kByteOf[4] = { 2, 1, 0, 3 };
    int32_t l = 0;
#if defined(__SSE2__)
    // Four pixels are loaded as adjacent words, which holds for a step of 4 bytes. Other steps
    // take the loop below; a step of 0 gives each lane the same pixel.
    if (slot.pixelBytes == 4) {
        const __m128i low = _mm_set1_epi32(0xFF);
        const __m128 scale = _mm_set1_ps(255.0f);
        for (; l + 4 <= lanes; l += 4) {
            const __m128i words
                = _mm_loadu_si128(reinterpret_cast<const __m128i*>(slot.cursor + int64_t(l) * 4));
            for (int j = 0; j < 4; ++j) {
                if (!out[j])
                    continue;
                // Red is byte 2, so it is shifted down by 16: the word 0xFF804020 gives 0x80, and
                // 128 / 255 is about 0.502. Dividing, instead of multiplying by a rounded 1 / 255,
                // keeps the bits equal to the scalar loop's.
                const __m128i channel = _mm_and_si128(_mm_srli_epi32(words, 8 * kByteOf[j]), low);
                _mm_storeu_ps(&out[j][l].f, _mm_div_ps(_mm_cvtepi32_ps(channel), scale));
            }
        }
    }
#endif
    for (; l < lanes; ++l) {
        const uint8_t* p = slot.cursor + int64_t(l) * slot.pixelBytes;
        for (int j = 0; j < 4; ++j)
            if (out[j])
                out[j][l].f = float(p[kByteOf[j]]) / 255.0f;
    }
}

void ShaderInterpreter::wideWrite(const ShaderInstruction& in, int32_t lanes)
{
    ShaderInputSlot& output = m_slots[0];
    const uint8_t mask = in.mask();
    ShaderLane* d[4] = { wideLanes(in.d), wideLanes(in.d + 1), wideLanes(in.d + 2), wideLanes(in.d + 3) };
    const bool alphaShown = mask & kShaderAlpha;
    int32_t l = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const __m128 full = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
    // NaN compares false and is masked to 0 before the minimum. level truncates, which equals
    // floor because its input is never negative.
    auto clamp = [&](__m128 v, __m128 hi) { return _mm_min_ps(_mm_and_ps(_mm_cmpgt_ps(v, zero), v), hi); };
    auto level = [&](__m128 c) { return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c, full), half)); };
    for (; l + 4 <= lanes && output.cursor + 16 <= m_outputRowEnd; l += 4) {
        __m128 alpha = one;
        if (alphaShown)
            alpha = clamp(_mm_loadu_ps(&d[3][l].f), one);
        else
            _mm_storeu_ps(&d[3][l].f, one);
        __m128i word = _mm_slli_epi32(level(alpha), 24);
        for (int j = 0; j < 3; ++j) {
            if (!(mask & uint8_t(8 >> j)))
                continue;
            // Colours are held down to alpha. With alpha 0.5, red 0.8, green 0.25 and blue 0, red
            // becomes 0.5, the levels are 128, 128, 64 and 0, and the word is 0x80804000.
            const __m128i v = level(clamp(_mm_loadu_ps(&d[j][l].f), alpha));
            word = _mm_or_si128(word, _mm_slli_epi32(v, 16 - 8 * j));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(output.cursor), word);
        output.cursor += 16;
    }
#endif
    // Takes the lanes left over: all of them without SSE2, or those for which fewer than 16 bytes
    // remain in the row.
    for (; l < lanes; ++l) {
        if (output.cursor + 4 > m_outputRowEnd)
            return;
        float alpha = 1.0f;
        if (alphaShown)
            alpha = clampTo(d[3][l].f, 1.0f);
        else
            d[3][l].f = 1.0f;
        uint8_t bytes[4]; // B, G, R, A
        for (int j = 0; j < 3; ++j) {
            const float c = (mask & uint8_t(8 >> j)) ? clampTo(d[j][l].f, alpha) : 0.0f;
            bytes[2 - j] = uint8_t(uint32_t(std::floor(c * 255.0f + 0.5f)));
        }
        bytes[3] = uint8_t(uint32_t(std::floor(alpha * 255.0f + 0.5f)));
        std::memcpy(output.cursor, bytes, 4);
        output.cursor += 4;
    }
}

void ShaderInterpreter::wideAdvance(int32_t groups)
{
    m_pixelsDone += 4 * groups;
    for (int i = 0; i < m_activeSlots; ++i) {
        ShaderInputSlot& slot = m_slots[i];
        // Slots that no sample read keep their cursor. The output is not moved here, as wideWrite
        // has already done so.
        if (slot.flags & kSlotStreamRead) {
            slot.cursor += int64_t(slot.pixelBytes) * 4 * groups;
            slot.flags &= ~kSlotStreamRead;
        }
        if (slot.flags & kSlotCoordinates) {
            // Stepped group by group: the sums round as the groups' do.
            for (int32_t g = 0; g < groups; ++g)
                for (int l = 0; l < 4; ++l) {
                    slot.x[l] += slot.groupStep.x;
                    if (!(slot.flags & kSlotStreamed))
                        slot.y[l] += slot.groupStep.y;
                }
        }
    }
}

void ShaderInterpreter::finishWide()
{
    // No block has run since startWide, and going on would index from lane -4.
    if (m_wideLastLanes == 0)
        return;
    // The last group of the last block becomes the four lanes of m_registers: with 8 lanes, last
    // is 4 and lanes 4 to 7 are copied. Registers no pass wrote still hold their values there.
    const int32_t last = m_wideLastLanes - 4;
    for (size_t r = 0; r < m_wideWritten.size(); ++r)
        if (m_wideWritten[r])
            for (int l = 0; l < 4; ++l)
                m_registers[r][l] = wideLanes(int32_t(r))[last + l];
}

} // namespace tvmplus
