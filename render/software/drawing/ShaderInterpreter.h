// render/software/drawing/ShaderInterpreter.h
//
// ShaderInterpreter runs a pixel-shader program over rows of pixels, four
// pixels ("lanes") per pass, every register holding one 32-bit value per
// lane. Slot 0 is the output image, slots 1 to 15 the inputs.
//
// A program is loaded only when it is sound: its header fits the array,
// every register an instruction writes is one of the program's, every
// register it reads is the program's or a constant, slot numbers are at
// most 15, every else and endif has an open if and an advance ends the
// groups. Anything else leaves the interpreter without a program, and run
// then does nothing; no program text can make it read or write outside
// its registers or its images.
//
// One interpreter is used by one thread at a time; painting threads each
// take their own clone (selectClone).
#pragma once

#include "render/software/drawing/ShaderInstructions.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tvmplus {

union ShaderLane {
    float f;
    int32_t i;
    uint32_t u;
};
struct ShaderRegister {
    ShaderLane lanes[4];
    ShaderLane& operator[](int l) { return lanes[l]; }
    const ShaderLane& operator[](int l) const { return lanes[l]; }
    ShaderLane* begin() { return lanes; }
    ShaderLane* end() { return lanes + 4; }
};

// Registers n+121 to n+128: one value in all four lanes.
constexpr int kShaderConstantOffset = 121;
constexpr int kShaderConstantCount = 8;
constexpr float kShaderConstants[kShaderConstantCount]
    = { 1.0f / 255.0f, 256.0f, 255.0f, 1.0f, -1.0f, 0.5f, 3.0f, 8388608.0f };

constexpr int kShaderCloneCount = 17;

class ShaderInterpreter {
public:
    // program holds count instructions; descriptors is the template of the
    // 16 image descriptors.
    ShaderInterpreter(
        const ShaderInstruction* program, size_t count, const ShaderImageDescriptor* descriptors);

    bool hasProgram() const { return !m_program.empty(); }
    // Output channels of the program's header (0 without a program).
    int32_t outputChannels() const { return m_outputChannels; }
    int32_t registerCount() const { return m_registerCount; }

    // The clone for a painting thread (index thread + 1), holding a copy
    // of this interpreter's slots and descriptors; index 0 is this
    // interpreter itself, as it is. Null above 15 or when the set has no
    // such clone.
    ShaderInterpreter* selectClone(int32_t index);

    // Runs the program over rows x width pixels, lanes at a time; nothing
    // for lanes outside 1..4, without a program, or when a streamed slot
    // or the output has fewer pixels than the run would step over.
    void run(int32_t width, int32_t rows, int32_t lanes);

    ShaderImageDescriptor& descriptor(int slot) { return m_descriptors[slot]; }
    ShaderInputSlot& slot(int slot) { return m_slots[slot]; }
    ShaderRegister& reg(int32_t r) { return m_registers[size_t(r)]; }
    int activeSlotCount() const { return m_activeSlots; }

    // Optional: incremented once per row started; a non-zero byte stops
    // the run before its next row. Either may be touched by other threads.
    void setProgress(std::atomic<int32_t>* progress) { m_progress = progress; }
    void setCancel(const std::atomic<uint8_t>* cancel) { m_cancel = cancel; }

    // The clone table; entry 0 is this interpreter. Filled by the set's
    // factory.
    ShaderInterpreter* m_clones[kShaderCloneCount] = {};

private:
    struct ControlEntry {
        uint32_t skip;
        uint32_t ifIndex;
    };

    bool load(const ShaderInstruction* program, size_t count);
    bool runRow();
    bool streamsFit(int32_t width, int32_t rows, int32_t lanes) const;
    void endRow();
    void advance();
    bool execute(const ShaderInstruction& in, size_t pc);
    bool sample(const ShaderInstruction& in);
    void writeOutput(const ShaderInstruction& in);
    void sampleAt(const ShaderInstruction& in, int slot);
    void recomputeSkipMask();

    // A program without control flow that writes every register it reads
    // in a pass before reading it (constants aside), ends its pass with
    // its one advance and writes its output once, over 8-bit images whose
    // inputs are streamed, runs a block of groups a pass: each instruction
    // over kWideLanes lanes, the groups in turn as the four-lane pass
    // takes them (ShaderWideRun.cpp).
    static constexpr int32_t kWideLanes = 64;
    void planWide();
    bool wideFits() const;
    void startWide();
    void runRowWide();
    void wideSample(const ShaderInstruction& in, int32_t lanes);
    void wideWrite(const ShaderInstruction& in, int32_t lanes);
    void wideAdvance(int32_t groups);
    void finishWide();
    ShaderLane* wideLanes(int32_t r) { return m_wide.data() + size_t(r) * kWideLanes; }

    ShaderInputSlot m_slots[kShaderSlots];
    ShaderImageDescriptor m_descriptors[kShaderSlots];
    // The program's registers, then the constants at n+121..n+128; the
    // numbers in between are never used (load refuses them).
    std::vector<ShaderRegister> m_registers;
    std::vector<ShaderInstruction> m_program;
    // Per instruction: its lane function (null for the others) and whether
    // that reads T, looked up once at load.
    struct Decoded {
        void (*op)(ShaderLane* d, const ShaderLane* s, const ShaderLane* t, int begin, int end);
        bool readsT;
    };
    std::vector<Decoded> m_decoded;
    int32_t m_registerCount = 0;
    int32_t m_outputChannels = 0;

    int32_t m_width = 0;
    int32_t m_rows = 0;
    int32_t m_lanes = 0;
    int32_t m_laneBegin = 0;
    int32_t m_laneEnd = 0;
    int32_t m_lane = 0; // the lane an if runs
    int32_t m_pixelsDone = 0;
    int m_activeSlots = kShaderSlots;
    // Slots whose descriptor can be sampled at coordinates this run.
    bool m_sampleable[kShaderSlots] = {};
    // The end of the current output row: writes stop there.
    uint8_t* m_outputRowEnd = nullptr;
    int32_t m_outputPixelBytes = 0;

    std::atomic<int32_t>* m_progress = nullptr;
    const std::atomic<uint8_t>* m_cancel = nullptr;

    std::unique_ptr<ControlEntry[]> m_stack;
    uint32_t m_stackCapacity = 0;
    uint32_t m_stackDepth = 0;
    uint32_t m_skipMask = 0;

    bool m_wideProgram = false;
    // Per register: written in a pass (its value is the last group's at
    // the end of a run).
    std::vector<uint8_t> m_wideWritten;
    std::vector<ShaderLane> m_wide;
    // Lanes of the last block a wide run painted; 0 before any.
    int32_t m_wideLastLanes = 0;
};

// The bytes of one pixel of an image of this format; 8-bit and 16-bit
// images always hold four components.
int32_t shaderPixelBytes(uint32_t format);

// A set of interpreters for one program: with allClones 17 (the first and
// 16 clones, entered in its clone table), without it one. Null when the
// program cannot be loaded. owner is the player's shader cache owner,
// unused here.
ShaderInterpreter* createShaderInterpreters(void* owner, const ShaderInstruction* program, size_t count,
    const ShaderImageDescriptor* descriptors, bool allClones);
// Destroys a set from its last clone to its first; null does nothing.
void destroyShaderCache(ShaderInterpreter* first);

} // namespace tvmplus
