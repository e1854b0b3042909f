// render/3d/glsl/NativeShaderLimits.cpp
#include "render/3d/glsl/NativeShaderLimits.h"

#include "render/3d/glsl/NativeTokenBuffer.h"

#include <array>
#include <bitset>
#include <initializer_list>

namespace {

constexpr uint32_t kLastCostedOpcode = 96;
constexpr uint32_t kRegisterCount = 2048;

// --- Costs ---------------------------------------------------------------------------------

struct Cost {
    uint8_t alu = 0;
    uint8_t texture = 0;
};

struct CostRow {
    uint8_t alu;
    uint8_t texture;
    std::initializer_list<uint8_t> opcodes;
};

// Opcodes not listed cost nothing.
const CostRow kCostRows[] = {
    { 1, 0,
        { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19, 28, 34, 35, 42, 43, 44, 46, 78,
            79, 80, 88, 94 } },
    { 2, 0, { 18, 24, 25, 29, 33, 39, 89, 90, 91, 92 } },
    { 3, 0, { 21, 23, 26, 27, 32, 36, 38, 40, 41, 45 } },
    { 4, 0, { 20, 22 } },
    { 8, 0, { 37 } },
    { 5, 0, { 96 } },
    { 0, 1, { 64, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 82, 83, 84, 85, 86, 87 } },
    { 0, 2, { 65 } },
    { 0, 3, { 93 } },
    { 0, 5, { 95 } },
};

const std::array<Cost, kLastCostedOpcode + 1>& costTable()
{
    static const auto table = [] {
        std::array<Cost, kLastCostedOpcode + 1> t {};
        for (const CostRow& row : kCostRows)
            for (uint8_t op : row.opcodes)
                t[op] = { row.alu, row.texture };
        return t;
    }();
    return table;
}

// --- Which operands name registers -----------------------------------------------------------

enum class Marking : uint8_t {
    kNone,
    kFirst,
    kFirstTwo,
    kFirstThree,
    // Operands 1 and 2, and 3 and 4 when the token has at least three.
    kPairs,
    kTextureRead,
    kDependentRead,
};

struct MarkingRow {
    Marking marking;
    std::initializer_list<uint8_t> opcodes;
};

const MarkingRow kMarkingRows[] = {
    { Marking::kFirstTwo, { 1, 6, 7, 14, 15, 19, 26, 34, 35, 36, 46, 91, 92, 41, 45 } },
    { Marking::kFirstThree, { 2, 3, 5, 8, 9, 10, 11, 12, 13, 20, 21, 22, 23, 24, 32, 33, 94 } },
    { Marking::kPairs, { 4, 18, 37, 88, 90 } },
    { Marking::kFirst, { 25, 30, 38, 40, 96, 31, 47, 48, 81 } },
    { Marking::kTextureRead, { 65 } },
    { Marking::kDependentRead, { 66, 95 } },
};

// Every listed opcode is below 256; the rest mark nothing.
constexpr size_t kOpcodeSpace = 256;

const std::array<Marking, kOpcodeSpace>& markingTable()
{
    static const auto table = [] {
        std::array<Marking, kOpcodeSpace> t {};
        for (const MarkingRow& row : kMarkingRows)
            for (uint8_t op : row.opcodes)
                t[op] = row.marking;
        return t;
    }();
    return table;
}

// --- Registers -----------------------------------------------------------------------------

enum RegisterClass : uint32_t { kTemporary = 0, kVarying = 1, kConstant = 2, kCountedClasses = 3 };

uint32_t registerIndex(uint32_t word)
{
    return word & 0x7ff;
}

uint32_t registerClass(uint32_t word)
{
    return ((word >> 28) & 0x7) + 8 * ((word >> 11) & 0x3);
}

bool isTemporary(uint32_t word)
{
    return registerClass(word) == kTemporary;
}

class RegisterMarks {
public:
    void mark(uint32_t word)
    {
        const uint32_t cls = registerClass(word);
        if (cls < kCountedClasses)
            m_used[cls].set(registerIndex(word));
    }
    int32_t used(RegisterClass cls) const { return int32_t(m_used[cls].count()); }

    // Temporaries holding the result of a texture read.
    std::bitset<kRegisterCount> textureResults;

private:
    std::bitset<kRegisterCount> m_used[kCountedClasses];
};

} // namespace

void setNativeShaderLimits(NativeShaderStats& stats, NativeShaderProfile profile)
{
    struct Limits {
        int32_t fragmentInstructions, vertexInstructions, alu, texture, fragmentConstants, vertexConstants,
            temporaries, varyings, indirectReads, samplerWeight;
    };
    static constexpr Limits kConstrained { 96, 256, 64, 32, 32, 256, 12, 8, 4, 8 };
    static constexpr Limits kBaseline { 2048, 2048, 2048, 2048, 1024, 1024, 12, 16, 2048, 8 };
    const Limits& l = profile == NativeShaderProfile::kBaselineConstrained ? kConstrained : kBaseline;
    stats.fragmentInstructionLimit = l.fragmentInstructions;
    stats.vertexInstructionLimit = l.vertexInstructions;
    stats.aluLimit = l.alu;
    stats.textureLimit = l.texture;
    stats.fragmentConstantLimit = l.fragmentConstants;
    stats.vertexConstantLimit = l.vertexConstants;
    stats.temporaryLimit = l.temporaries;
    stats.varyingLimit = l.varyings;
    stats.indirectReadLimit = l.indirectReads;
    stats.samplerWeightLimit = l.samplerWeight;
}

void measureNativeShader(const uint32_t* words, uint32_t count, NativeShaderStats& stats)
{
    stats.instructions = 0;
    stats.aluInstructions = 0;
    stats.textureInstructions = 0;
    stats.constants = 0;
    stats.temporaries = 0;
    stats.varyings = 0;
    stats.indirectReads = 0;
    stats.samplerWeight = 0;
    if (!words || count < 2)
        return;
    const auto& costs = costTable();
    const auto& markings = markingTable();
    RegisterMarks marks;
    // Word 0 is the header.
    for (uint64_t at = 1; at < count;) {
        const uint32_t head = words[at];
        const uint32_t opcode = head & 0xffff;
        const uint32_t n = (head >> 24) & 0xf;
        if (at + 1 + n > count)
            break;
        const uint32_t* operand = words + at; // operand[k]: operand k, 1-based
        if (opcode <= kLastCostedOpcode) {
            const Cost cost = costs[opcode];
            stats.instructions += cost.alu + cost.texture;
            stats.aluInstructions += cost.alu;
            stats.textureInstructions += cost.texture;
        }
        const auto markUpTo = [&](uint32_t last) {
            for (uint32_t k = 1; k <= last && k <= n; ++k)
                marks.mark(operand[k]);
        };
        switch (opcode < kOpcodeSpace ? markings[opcode] : Marking::kNone) {
        case Marking::kNone:
            break;
        case Marking::kFirst:
            markUpTo(1);
            break;
        case Marking::kFirstTwo:
            markUpTo(2);
            break;
        case Marking::kFirstThree:
            markUpTo(3);
            break;
        case Marking::kPairs:
            markUpTo(n >= 3 ? 4 : 2);
            break;
        case Marking::kTextureRead:
            if (n >= 1) {
                if (isTemporary(operand[1]))
                    ++stats.indirectReads;
                marks.textureResults.set(registerIndex(operand[1]));
                marks.mark(operand[1]);
            }
            break;
        case Marking::kDependentRead:
            if (n >= 1 && isTemporary(operand[1])) {
                const uint32_t index = registerIndex(operand[1]);
                if (marks.textureResults.test(index))
                    ++stats.indirectReads;
                else
                    marks.textureResults.set(index);
            }
            if (n >= 2 && isTemporary(operand[2]))
                ++stats.indirectReads;
            markUpTo(3);
            break;
        }
        at += 1 + n;
    }
    stats.constants = marks.used(kConstant);
    stats.temporaries = marks.used(kTemporary);
    stats.varyings = marks.used(kVarying);
}

void measureNativeShader(const NativeTokenBuffer& buffer, NativeShaderStats& stats)
{
    measureNativeShader(buffer.words(), buffer.count(), stats);
}

bool checkNativeShaderLimits(const NativeShaderStats& s, Stage3DErrorReporter& reporter, bool fragment)
{
    struct Rule {
        int32_t error;
        int32_t detected;
        int32_t limit;
        // Indirect reads fail at the limit and report one less.
        bool exclusive;
    };
    const Rule fragmentRules[] = {
        { kTooManyInstructions, s.instructions, s.fragmentInstructionLimit, false },
        { kTooManyALUInstructions, s.aluInstructions, s.aluLimit, false },
        { kTooManyTextureInstructions, s.textureInstructions, s.textureLimit, false },
        { kTooManyConstants, s.constants, s.fragmentConstantLimit, false },
    };
    const Rule vertexRules[] = {
        { kTooManyInstructions, s.instructions, s.vertexInstructionLimit, false },
        { kTooManyConstants, s.constants, s.vertexConstantLimit, false },
    };
    const Rule sharedRules[] = {
        { kTooManyVaryings, s.varyings, s.varyingLimit, false },
        { kTooManyTemporaries, s.temporaries, s.temporaryLimit, false },
        { kTooManyIndirectReads, s.indirectReads, s.indirectReadLimit, true },
        { kTooManyTextureInstructions, s.samplerWeight, s.samplerWeightLimit, false },
    };
    const char* kind = fragment ? "fragment" : "vertex";
    const auto failed = [&](const Rule& rule) {
        const bool over = rule.exclusive ? rule.detected >= rule.limit : rule.detected > rule.limit;
        if (over)
            reporter.report(rule.error, rule.exclusive ? rule.limit - 1 : rule.limit, rule.detected, kind);
        return over;
    };
    if (fragment) {
        for (const Rule& rule : fragmentRules)
            if (failed(rule))
                return false;
    } else {
        for (const Rule& rule : vertexRules)
            if (failed(rule))
                return false;
    }
    for (const Rule& rule : sharedRules)
        if (failed(rule))
            return false;
    return true;
}
