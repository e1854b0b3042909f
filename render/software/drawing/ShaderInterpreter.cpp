// render/software/drawing/ShaderInterpreter.cpp: loading and checking a
// program, the run over rows, the group advance and the control flow.
// Sampling and output writes are in ShaderSampling.cpp.
#include "render/software/drawing/ShaderInterpreter.h"

#include "render/software/drawing/ShaderArithmetic.h"

#include <algorithm>
#include <cstring>

namespace tvmplus {

namespace {

// Register counts past this are refused: a program's file is sized from
// it (n + 129 registers of 16 bytes).
constexpr int64_t kMaxRegisters = int64_t(1) << 20;

} // namespace

// The channel count matters for floats only: three float channels take 12 bytes, while the 8-bit
// and 16-bit types ignore it. An unknown type gives 0, which streamsFit refuses for streamed
// inputs and run marks as not sampleable.
int32_t shaderPixelBytes(uint32_t format)
{
    const uint32_t type = format & 15, channels = (format >> 4) & 15;
    switch (type) {
    case kShaderBytes:
        return 4;
    case kShaderShorts:
        return 8;
    case kShaderFloats:
        return int32_t(channels) * 4;
    default:
        return 0;
    }
}

ShaderInterpreter::ShaderInterpreter(
    const ShaderInstruction* program, size_t count, const ShaderImageDescriptor* descriptors)
{
    // 1. Slots start cleared with origin (-0.5, -0.5) (their initialiser).
    if (descriptors)
        std::copy(descriptors, descriptors + kShaderSlots, m_descriptors);
    // 2. Load the program; a bad one leaves the interpreter empty.
    if (!load(program, count)) {
        // hasProgram looks at m_program alone, so an empty vector is what makes run return at
        // once.
        m_program.clear();
        m_decoded.clear();
        m_registers.clear();
        m_registerCount = 0;
        m_outputChannels = 0;
    }
}

// Every check comes before the first member is assigned, so a refused program stores nothing. The
// run relies on these checks: execute indexes registers and slots without testing them again.
bool ShaderInterpreter::load(const ShaderInstruction* program, size_t available)
{
    if (!program || available == 0 || program[0].opcode() != kShaderHeader)
        return false;
    // The count includes the header, so instructions start at index 1. Going through uint32_t
    // makes a negative word a huge count, not a negative one.
    const int64_t count = int64_t(uint32_t(program[0].d));
    const int64_t n = program[0].t;
    if (count == 0 || uint64_t(count) > available
        || count * int64_t(sizeof(ShaderInstruction)) > int64_t(UINT32_MAX))
        return false;
    if (n < 0 || n > kMaxRegisters)
        return false;
    // With n = 10 the program owns registers 0 to 9 and the constants sit at 131 to 138; numbers
    // 10 to 130 are refused. The sums are 64-bit, so an operand near the int32_t limit cannot wrap
    // into range.
    const int64_t constants = n + kShaderConstantOffset;
    auto writable = [&](int64_t r, int64_t span) { return r >= 0 && r + span <= n; };
    auto readable = [&](int64_t r, int64_t span) {
        return writable(r, span) || (r >= constants && r + span <= constants + kShaderConstantCount);
    };
    int64_t openIfs = 0;
    bool advances = false;
    for (int64_t i = 1; i < count; ++i) {
        const ShaderInstruction& in = program[i];
        const uint8_t op = in.opcode();
        const ShaderOperandUse use = shaderOperandUse(op);
        // Some opcodes use D as four consecutive registers. With n = 10, D = 6 is the last that
        // fits, covering 6 to 9.
        const int64_t span = use.fourD ? 4 : 1;
        if (use.writesD && !writable(in.d, span))
            return false;
        if (use.readsD && !readable(in.d, span))
            return false;
        if ((use.readsS && !readable(in.s, 1)) || (use.readsT && !readable(in.t, 1))
            || (use.readsU && !readable(in.u, 1)))
            return false;
        if (use.slot && in.slot() >= kShaderSlots)
            return false;
        if (op == kShaderIf) {
            ++openIfs;
            // S of an if is the control stack size that runRow allocates, so it must be positive,
            // and the instruction count bounds it.
            if (in.s <= 0 || in.s > count)
                return false;
        } else if (op == kShaderElse && openIfs == 0) {
            return false;
        } else if (op == kShaderEndIf && openIfs-- == 0) {
            return false;
        } else if (op == kShaderAdvance) {
            advances = true;
        }
    }
    // Only an advance raises m_pixelsDone; without one the row loop in runRow would never end.
    if (!advances)
        return false;
    m_program.assign(program, program + count);
    m_decoded.resize(size_t(count));
    for (size_t i = 0; i < size_t(count); ++i)
        m_decoded[i] = { shaderLaneOp(program[i].opcode()), shaderOperandUse(program[i].opcode()).readsT };
    m_registerCount = int32_t(n);
    m_outputChannels = program[0].s;
    // The file holds n + 129 registers, all zero at first; the last eight then receive the
    // constants in every lane.
    m_registers.assign(size_t(constants + kShaderConstantCount), ShaderRegister {});
    for (int c = 0; c < kShaderConstantCount; ++c)
        for (ShaderLane& lane : m_registers[size_t(constants + c)])
            lane.f = kShaderConstants[c];
    planWide();
    return true;
}

// Only slots and descriptors are copied; registers, control stack and active slot count stay the
// clone's own, and the pixel pointers refer to the same images. The copy overwrites the clone's
// cursors and coordinates, so it must not happen while the clone runs. Table entry 16 exists but
// cannot be selected here.
ShaderInterpreter* ShaderInterpreter::selectClone(int32_t index)
{
    if (index < 0 || index > 15)
        return nullptr;
    ShaderInterpreter* clone = m_clones[index];
    if (!clone || index == 0)
        return index == 0 ? this : clone;
    std::copy(m_slots, m_slots + kShaderSlots, clone->m_slots);
    std::copy(m_descriptors, m_descriptors + kShaderSlots, clone->m_descriptors);
    return clone;
}

// Checks the output and the streamed inputs, which are stepped through by pointer. Inputs sampled
// at coordinates are passed over here and judged by m_sampleable instead.
bool ShaderInterpreter::streamsFit(int32_t width, int32_t rows, int32_t lanes) const
{
    for (int i = 0; i < m_activeSlots; ++i) {
        const ShaderInputSlot& slot = m_slots[i];
        const bool streamed = i != 0 && (slot.flags & kSlotStreamed);
        if (i != 0 && !streamed)
            continue;
        const ShaderImageDescriptor& image = m_descriptors[i];
        const int64_t pixel = shaderPixelBytes(image.format);
        if (image.width == 0 || image.height == 0 || (streamed && (pixel == 0 || pixel > image.rowStride())))
            return false;
        // A constant source never moves its cursor, so one whole pixel is enough, whatever the
        // size of the run.
        if (streamed && (slot.flags & kSlotConstant))
            continue;
        // A streamed cursor moves a whole group at a time: the row must be
        // whole groups, or the last group would read past it.
        if (streamed && width % lanes != 0)
            return false;
        // The products are 64-bit. A run 100 pixels wide over an 8-bit image needs a row stride of
        // at least 400 bytes.
        if (width > image.width || rows > image.height || width * pixel > int64_t(image.rowStride()))
            return false;
    }
    return true;
}

void ShaderInterpreter::run(int32_t width, int32_t rows, int32_t lanes)
{
    // 1. Check the run and record its size.
    if (lanes < 1 || lanes > 4 || !hasProgram() || width <= 0 || rows <= 0)
        return;
    m_width = width;
    m_rows = rows;
    m_lanes = lanes;
    m_laneBegin = 0;
    m_laneEnd = lanes;
    m_lane = 0;
    // 2. Set up each input slot's cursor; the first without pixels ends the list.
    for (int i = 0; i < m_activeSlots; ++i) {
        const ShaderImageDescriptor& image = m_descriptors[i];
        ShaderInputSlot& slot = m_slots[i];
        // The count is lowered for good, as run never raises it again: an image bound after a run
        // that lacked it is not picked up. Bind the output and all inputs before the first run.
        if (!image.pixels) {
            m_activeSlots = i;
            break;
        }
        // With a pixel step of 1 and four lanes at 0.5, 1.5, 2.5 and 3.5, the group step moves
        // them to 4.5 through 7.5.
        slot.groupStep = { 4 * slot.pixelStep.x, 4 * slot.pixelStep.y };
        slot.cursor = image.pixels;
        slot.flags &= ~kSlotStreamRead;
        if (i == 0 || (slot.flags & kSlotStreamed)) {
            const int32_t pixel = shaderPixelBytes(image.format);
            // A constant source stays on its one pixel from row to row too.
            const bool constant = i != 0 && (slot.flags & kSlotConstant);
            slot.pixelBytes = constant ? 0 : pixel;
            // The bytes from the end of the painted width to the next row: stride 512 and 100
            // pixels of 4 bytes give 112.
            slot.rowSkip = constant ? 0 : int32_t(int64_t(image.rowStride()) - int64_t(width) * pixel);
        } else {
            slot.pixelBytes = 0;
            slot.rowSkip = 0;
        }
    }
    // This check follows the loop above because streamsFit walks m_activeSlots, which that loop
    // may have shortened. It must precede the rows, since the cursors are not yet known to stay
    // inside their images.
    if (m_activeSlots == 0 || !streamsFit(width, rows, lanes))
        return;
    m_outputPixelBytes = shaderPixelBytes(m_descriptors[0].format);
    for (int i = 0; i < m_activeSlots; ++i) {
        const ShaderImageDescriptor& image = m_descriptors[i];
        const int64_t pixel = shaderPixelBytes(image.format);
        // Here the image's full width must fit its stride, not just the width of the run, because
        // coordinates can reach any column.
        m_sampleable[i] = image.width > 0 && image.height > 0 && pixel > 0
            && int64_t(image.width) * pixel <= int64_t(image.rowStride());
    }
    // 3. Fill the constant registers.
    for (const ShaderInstruction& in : m_program)
        if (in.opcode() == kShaderConstant)
            for (ShaderLane& lane : m_registers[size_t(in.d)])
                lane.i = in.u;
    // 4. A straight-line program over 8-bit images takes blocks of groups.
    const bool wide = wideFits();
    if (wide)
        startWide();
    // 5. Run each row, stopping when cancelled.
    for (int32_t row = 0; row < rows; ++row) {
        // Relaxed order is enough, as the flag guards no other data. Rows painted before the
        // cancel stay painted.
        if (m_cancel && m_cancel->load(std::memory_order_relaxed))
            break;
        if (m_progress)
            m_progress->fetch_add(1, std::memory_order_relaxed);
        if (wide) {
            runRowWide();
            endRow();
        } else if (runRow()) {
            endRow();
        }
    }
    // Reached after a cancel as well, since the loop is left by break.
    if (wide)
        finishWide();
}

// Repeats the program until the row is covered: width 10 with four lanes takes three passes.
// Outside an if, an instruction works on all lanes at once; from an outermost if to its endif, the
// body is run once per lane, because lanes may take different branches.
bool ShaderInterpreter::runRow()
{
    m_pixelsDone = 0;
    m_stackDepth = 0;
    m_skipMask = 0;
    m_lane = 0;
    m_laneBegin = 0;
    m_laneEnd = m_lanes;
    ShaderInputSlot& output = m_slots[0];
    // Measured from the run's width, not the stride, so the surplus lanes of a last partial group
    // lie beyond it.
    m_outputRowEnd = output.cursor + int64_t(m_width) * m_outputPixelBytes;
    const size_t count = m_program.size();
    while (m_pixelsDone < m_width) {
        for (size_t pc = 1; pc < count; ++pc) {
            const ShaderInstruction& in = m_program[pc];
            switch (in.opcode()) {
            case kShaderIf: {
                if (m_stackDepth == 0) {
                    // Allocated at the first if met and kept for later rows and runs, so that if's
                    // S sets the capacity for the whole program. Deeper nesting ends the row.
                    if (!m_stack) {
                        m_stackCapacity = uint32_t(in.s);
                        m_stack.reset(new ControlEntry[m_stackCapacity]);
                    }
                    m_laneBegin = m_lane;
                    m_laneEnd = m_lane + 1;
                }
                if (m_stackDepth >= m_stackCapacity)
                    return false;
                // An integer test on the current lane alone: any non-zero bit pattern takes the
                // branch.
                m_stack[m_stackDepth].skip = m_registers[size_t(in.d)][m_lane].i == 0 ? 1 : 0;
                // Each level carries the index of the outermost if, which is where the next lane
                // has to restart.
                m_stack[m_stackDepth].ifIndex = m_stackDepth == 0 ? uint32_t(pc) : m_stack[0].ifIndex;
                ++m_stackDepth;
                recomputeSkipMask();
                break;
            }
            case kShaderElse:
                if (m_stackDepth == 0)
                    return false;
                // Flips the innermost level only. If an outer level is skipped, its bit keeps the
                // mask set and neither branch runs.
                m_stack[m_stackDepth - 1].skip ^= 1;
                recomputeSkipMask();
                break;
            case kShaderEndIf:
                if (m_stackDepth == 0)
                    return false;
                // Popping leaves the entry's contents in place, so m_stack[0].ifIndex can still be
                // read below.
                --m_stackDepth;
                recomputeSkipMask();
                if (m_stackDepth == 0) {
                    if (m_lane + 1 < m_lanes) {
                        // The loop's own increment follows, hence the index less one: for an if at
                        // 5, pc becomes 4 and then 5.
                        ++m_lane;
                        // Back to the outermost if, which runs the next lane.
                        pc = m_stack[0].ifIndex - 1;
                    } else {
                        // The last lane is done, so the instructions after the endif work on the
                        // full group again.
                        m_lane = 0;
                        m_laneBegin = 0;
                        m_laneEnd = m_lanes;
                    }
                }
                break;
            default:
                if (!execute(in, pc))
                    return false;
            }
        }
    }
    return true;
}

// Built anew from every open level, so it is non-zero while any of them is skipped and zero once
// the stack is empty.
void ShaderInterpreter::recomputeSkipMask()
{
    uint32_t mask = 0;
    for (uint32_t i = 0; i < m_stackDepth; ++i)
        mask |= m_stack[i].skip;
    m_skipMask = mask;
}

// False ends the row; of the opcodes handled here only a sample can return it.
bool ShaderInterpreter::execute(const ShaderInstruction& in, size_t pc)
{
    const uint8_t op = in.opcode();
    switch (op) {
    // Handled ahead of the skip test, so an advance inside a skipped branch still moves the row
    // forward.
    case kShaderAdvance:
        advance();
        return true;
    case kShaderSample:
        return sample(in);
    case kShaderWriteOutput:
        writeOutput(in);
        return true;
    default:
        break;
    }
    if (m_skipMask)
        return true;
    switch (op) {
    case kShaderCoordX:
    case kShaderCoordY: {
        ShaderInputSlot& slot = m_slots[in.slot()];
        // The first read switches on the stepping in advance and endRow for this slot; slots whose
        // coordinates are never read are spared that work.
        slot.flags |= kSlotCoordinates;
        const float* lanes = op == kShaderCoordX ? slot.x : slot.y;
        for (int l = m_laneBegin; l < m_laneEnd; ++l)
            m_registers[size_t(in.d)][l].f = lanes[l];
        return true;
    }
    case kShaderSelect: {
        ShaderRegister& d = m_registers[size_t(in.d)];
        const ShaderRegister& s = m_registers[size_t(in.s)];
        const ShaderRegister& t = m_registers[size_t(in.t)];
        const ShaderRegister& u = m_registers[size_t(in.u)];
        // Picks T only when S is exactly 1, unlike an if, which accepts any non-zero value. Bits
        // are copied unchanged, and each lane is read before it is written, so D may be one of the
        // operands.
        for (int l = m_laneBegin; l < m_laneEnd; ++l)
            d[l].u = s[l].i == 1 ? t[l].u : u[l].u;
        return true;
    }
    default:
        break;
    }
    const Decoded& decoded = m_decoded[pc];
    // An opcode without a lane function does nothing here and still counts as success.
    if (decoded.op) {
        // Unary operations never read T; load checked only what is read.
        const ShaderLane* t = decoded.readsT ? m_registers[size_t(in.t)].lanes : nullptr;
        decoded.op(
            m_registers[size_t(in.d)].lanes, m_registers[size_t(in.s)].lanes, t, m_laneBegin, m_laneEnd);
    }
    return true;
}

void ShaderInterpreter::advance()
{
    m_pixelsDone += m_lanes;
    for (int i = 0; i < m_activeSlots; ++i) {
        ShaderInputSlot& slot = m_slots[i];
        // A cursor moves only if its slot was read in this group, then the mark is cleared for the
        // next one. Four lanes of 8-bit pixels move it 16 bytes.
        if (slot.flags & kSlotStreamRead) {
            slot.cursor += int64_t(slot.pixelBytes) * m_lanes;
            slot.flags &= ~kSlotStreamRead;
        }
        if (slot.flags & kSlotCoordinates) {
            for (int l = 0; l < 4; ++l) {
                slot.x[l] += slot.groupStep.x;
                if (!(slot.flags & kSlotStreamed))
                    slot.y[l] += slot.groupStep.y;
            }
        }
    }
}

// Coordinates restart from the saved row start, not from where the row ended, so rounding from the
// group steps does not build up down the image. With a row step of (0, 1), a row starting at (0.5,
// 0.5) is followed by one at (0.5, 1.5).
void ShaderInterpreter::endRow()
{
    for (int i = 0; i < m_activeSlots; ++i) {
        ShaderInputSlot& slot = m_slots[i];
        // The skip is relative to where the row left the cursor, so this must run once after each
        // finished row.
        if (i == 0 || (slot.flags & kSlotStreamed))
            slot.cursor += slot.rowSkip;
        if (slot.flags & kSlotCoordinates) {
            for (int l = 0; l < 4; ++l) {
                slot.rowX[l] += slot.rowStep.x;
                slot.rowY[l] += slot.rowStep.y;
                slot.x[l] = slot.rowX[l];
                slot.y[l] = slot.rowY[l];
            }
        }
    }
}

} // namespace tvmplus
