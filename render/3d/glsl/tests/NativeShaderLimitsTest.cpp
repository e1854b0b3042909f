// The native-limit check: what the measurement counts on a token stream,
// the order in which the limits are compared, and the two profiles.
#include "render/3d/glsl/NativeShaderLimits.h"
#include "render/3d/glsl/NativeTokenBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A register operand word of class cls (low three bits in 28-30, the
// rest in 11-12).
uint32_t reg(uint32_t index, uint32_t cls)
{
    return (index & 0x7ff) | ((cls & 7) << 28) | ((cls >> 3) << 11);
}
constexpr uint32_t kTemp = 0;
constexpr uint32_t kVarying = 1;
constexpr uint32_t kConst = 2;

class Stream {
public:
    Stream() { m_buffer.append(0xffff0200); }
    Stream& token(uint32_t opcode, std::vector<uint32_t> operands)
    {
        m_buffer.append(NativeTokenBuffer::head(opcode, uint32_t(operands.size())));
        m_buffer.append(operands.data(), uint32_t(operands.size()));
        return *this;
    }
    NativeShaderStats measure() const
    {
        NativeShaderStats stats;
        measureNativeShader(m_buffer, stats);
        return stats;
    }
    NativeTokenBuffer& buffer() { return m_buffer; }

private:
    NativeTokenBuffer m_buffer;
};

struct Report {
    int32_t error = 0;
    int32_t supported = 0;
    int32_t detected = 0;
    std::string kind;
    int32_t calls = 0;
};

class RecordingReporter final : public Stage3DErrorReporter {
public:
    void report(int32_t error, int32_t supported, int32_t detected, const char* kind) override
    {
        last = { error, supported, detected, kind, last.calls + 1 };
    }
    Report last;
};

NativeShaderStats generousLimits()
{
    NativeShaderStats s;
    s.vertexInstructionLimit = s.fragmentInstructionLimit = 100;
    s.aluLimit = s.textureLimit = 100;
    s.vertexConstantLimit = s.fragmentConstantLimit = 100;
    s.temporaryLimit = s.varyingLimit = 100;
    s.indirectReadLimit = 100;
    s.samplerWeightLimit = 100;
    return s;
}

TEST(NativeShaderLimits, TheFirstExceededLimitIsReportedInTheCheckOrder)
{
    const struct {
        const char* name;
        void (*set)(NativeShaderStats&);
        bool fragment;
        int32_t error; // 0: accepted
        int32_t supported;
        int32_t detected;
    } cases[] = {
        { "fragment instructions beat varyings",
            [](NativeShaderStats& s) {
                s.instructions = 101;
                s.varyings = 200;
            },
            true, 3715, 100, 101 },
        { "vertex instructions", [](NativeShaderStats& s) { s.instructions = 150; }, false, 3715, 100, 150 },
        { "fragment ALU", [](NativeShaderStats& s) { s.aluInstructions = 101; }, true, 3716, 100, 101 },
        { "vertex ALU is not limited", [](NativeShaderStats& s) { s.aluInstructions = 500; }, false, 0, 0,
            0 },
        { "fragment texture", [](NativeShaderStats& s) { s.textureInstructions = 101; }, true, 3717, 100,
            101 },
        { "vertex texture is not limited", [](NativeShaderStats& s) { s.textureInstructions = 500; }, false,
            0, 0, 0 },
        { "fragment constants",
            [](NativeShaderStats& s) {
                s.constants = 40;
                s.fragmentConstantLimit = 32;
            },
            true, 3718, 32, 40 },
        { "vertex constants use the vertex limit",
            [](NativeShaderStats& s) {
                s.constants = 40;
                s.fragmentConstantLimit = 32;
            },
            false, 0, 0, 0 },
        { "varyings before temporaries",
            [](NativeShaderStats& s) {
                s.varyings = 101;
                s.temporaries = 101;
            },
            false, 3720, 100, 101 },
        { "temporaries",
            [](NativeShaderStats& s) {
                s.temporaries = 13;
                s.temporaryLimit = 12;
            },
            true, 3719, 12, 13 },
        { "indirect reads at the limit", [](NativeShaderStats& s) { s.indirectReads = 100; }, true, 3721, 99,
            100 },
        { "indirect reads below the limit", [](NativeShaderStats& s) { s.indirectReads = 99; }, true, 0, 0,
            0 },
        { "sampler weight", [](NativeShaderStats& s) { s.samplerWeight = 101; }, false, 3717, 100, 101 },
        { "everything at its limit",
            [](NativeShaderStats& s) {
                s.instructions = s.aluInstructions = s.textureInstructions = s.constants = 100;
                s.temporaries = s.varyings = s.samplerWeight = 100;
            },
            true, 0, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NativeShaderStats stats = generousLimits();
        c.set(stats);
        RecordingReporter reporter;
        const bool accepted = checkNativeShaderLimits(stats, reporter, c.fragment);
        EXPECT_EQ(accepted, c.error == 0);
        if (c.error == 0) {
            EXPECT_EQ(reporter.last.calls, 0);
            continue;
        }
        EXPECT_EQ(reporter.last.calls, 1);
        EXPECT_EQ(reporter.last.error, c.error);
        EXPECT_EQ(reporter.last.supported, c.supported);
        EXPECT_EQ(reporter.last.detected, c.detected);
        EXPECT_EQ(reporter.last.kind, c.fragment ? "fragment" : "vertex");
    }
}

TEST(NativeShaderLimits, OpcodeCostsReachTheThreeCounters)
{
    const struct {
        uint32_t opcode;
        int32_t instructions, alu, texture;
    } cases[] = {
        { 0, 1, 1, 0 },
        { 18, 2, 2, 0 },
        { 21, 3, 3, 0 },
        { 20, 4, 4, 0 },
        { 37, 8, 8, 0 },
        { 96, 5, 5, 0 },
        { 64, 1, 0, 1 },
        { 65, 2, 0, 2 },
        { 93, 3, 0, 3 },
        { 95, 5, 0, 5 },
        { 30, 0, 0, 0 },
        { 81, 0, 0, 0 },
        { 97, 0, 0, 0 },
        { 0x1234, 0, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opcode);
        Stream s;
        s.token(c.opcode, {}).token(c.opcode, {});
        const NativeShaderStats stats = s.measure();
        EXPECT_EQ(stats.instructions, 2 * c.instructions);
        EXPECT_EQ(stats.aluInstructions, 2 * c.alu);
        EXPECT_EQ(stats.textureInstructions, 2 * c.texture);
    }
}

TEST(NativeShaderLimits, RegistersCountOncePerClassAndOnlyForTheFirstThreeClasses)
{
    Stream s;
    for (int i = 0; i < 10; ++i)
        s.token(1, { reg(3, kTemp), reg(3, kTemp) });
    // Classes 3 to 31, in both halves of the class field, never count.
    for (uint32_t cls : { 3u, 5u, 7u, 8u, 9u, 10u, 17u, 31u })
        s.token(2, { reg(4, cls), reg(5, cls), reg(6, cls) });
    s.token(2, { reg(7, kVarying), reg(1, kConst), reg(2047, kConst) });
    // Only the operands of the group are marked: the third of opcode 1 is not.
    s.token(1, { reg(8, kTemp), reg(9, kTemp), reg(10, kTemp) });
    const NativeShaderStats stats = s.measure();
    EXPECT_EQ(stats.temporaries, 3);
    EXPECT_EQ(stats.varyings, 1);
    EXPECT_EQ(stats.constants, 2);
}

TEST(NativeShaderLimits, PairedOperandGroupsMarkTheSecondPairOnlyWithThreeOperandWords)
{
    Stream two;
    two.token(4, { reg(1, kTemp), reg(2, kTemp) });
    EXPECT_EQ(two.measure().temporaries, 2);
    Stream four;
    four.token(4, { reg(1, kTemp), reg(2, kTemp), reg(3, kTemp), reg(4, kTemp) });
    EXPECT_EQ(four.measure().temporaries, 4);
    // Three operand words: the fourth operand is not there to mark.
    Stream three;
    three.token(4, { reg(1, kTemp), reg(2, kTemp), reg(3, kTemp) });
    EXPECT_EQ(three.measure().temporaries, 3);
}

TEST(NativeShaderLimits, IndirectTextureReadsFollowTextureResults)
{
    const struct {
        const char* name;
        std::vector<std::pair<uint32_t, std::vector<uint32_t>>> tokens;
        int32_t indirect;
    } cases[] = {
        { "a read through constants is direct", { { 66, { reg(0, kVarying), reg(0, kConst), reg(0, 5) } } },
            0 },
        { "a read into a temporary only flags it", { { 66, { reg(0, kTemp), reg(0, kVarying), reg(0, 5) } } },
            0 },
        { "a second read into a flagged temporary counts",
            { { 66, { reg(0, kTemp), reg(0, kVarying) } }, { 66, { reg(0, kTemp), reg(0, kVarying) } } }, 1 },
        { "a temporary coordinate counts", { { 95, { reg(0, kVarying), reg(1, kTemp) } } }, 1 },
        { "opcode 65 into a temporary counts and flags",
            { { 65, { reg(2, kTemp) } }, { 66, { reg(2, kTemp), reg(0, kVarying) } } }, 2 },
        { "opcode 65 into a varying", { { 65, { reg(2, kVarying) } } }, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stream s;
        for (const auto& [op, operands] : c.tokens)
            s.token(op, operands);
        EXPECT_EQ(s.measure().indirectReads, c.indirect);
    }
}

TEST(NativeShaderLimits, ShortAndTruncatedStreamsMeasureOnlyWhatIsThere)
{
    NativeShaderStats stats;
    stats.instructions = 9;
    stats.temporaries = 9;
    stats.fragmentInstructionLimit = 5;
    const uint32_t header = 0xffff0200;
    measureNativeShader(&header, 1, stats);
    EXPECT_EQ(stats.instructions, 0);
    EXPECT_EQ(stats.temporaries, 0);
    EXPECT_EQ(stats.fragmentInstructionLimit, 5); // limits are the caller's
    measureNativeShader(nullptr, 0, stats);
    EXPECT_EQ(stats.instructions, 0);
    // The second token promises three operands and has one.
    const uint32_t words[] = { header, NativeTokenBuffer::head(1, 2), reg(1, kTemp), reg(2, kTemp),
        NativeTokenBuffer::head(2, 3), reg(3, kTemp) };
    measureNativeShader(words, 6, stats);
    EXPECT_EQ(stats.instructions, 1);
    EXPECT_EQ(stats.temporaries, 2);
}

TEST(NativeShaderLimits, TheConstrainedProfileRefusesWhatTheBaselineTakes)
{
    Stream big;
    for (int i = 0; i < 97; ++i)
        big.token(0, {});
    Stream dependent;
    for (int i = 0; i < 4; ++i)
        dependent.token(95, { reg(0, kVarying), reg(uint32_t(i), kTemp) });
    Stream threeDependent;
    for (int i = 0; i < 3; ++i)
        threeDependent.token(95, { reg(0, kVarying), reg(uint32_t(i), kTemp) });
    const struct {
        const char* name;
        Stream* stream;
        NativeShaderProfile profile;
        int32_t error, supported, detected;
    } cases[] = {
        { "97 slots constrained", &big, NativeShaderProfile::kBaselineConstrained, 3715, 96, 97 },
        { "97 slots baseline", &big, NativeShaderProfile::kBaseline, 0, 0, 0 },
        { "4 dependent reads constrained", &dependent, NativeShaderProfile::kBaselineConstrained, 3721, 3,
            4 },
        { "3 dependent reads constrained", &threeDependent, NativeShaderProfile::kBaselineConstrained, 0, 0,
            0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NativeShaderStats stats = c.stream->measure();
        setNativeShaderLimits(stats, c.profile);
        RecordingReporter reporter;
        EXPECT_EQ(checkNativeShaderLimits(stats, reporter, true), c.error == 0);
        EXPECT_EQ(reporter.last.error, c.error);
        EXPECT_EQ(reporter.last.supported, c.supported);
        EXPECT_EQ(reporter.last.detected, c.detected);
    }
}

TEST(NativeTokenBuffer, GrowsInStepsOfThirtyTwoAndKeepsItsWords)
{
    NativeTokenBuffer buffer;
    EXPECT_EQ(buffer.capacity(), 16u);
    for (uint32_t i = 0; i < 17; ++i)
        buffer.append(i * 7);
    // 1 + 16 + 32 rounded down to 32.
    EXPECT_EQ(buffer.capacity(), 32u);
    std::vector<uint32_t> many(100, 5);
    buffer.append(many.data(), 100);
    EXPECT_EQ(buffer.capacity(), 160u);
    ASSERT_EQ(buffer.count(), 117u);
    for (uint32_t i = 0; i < 17; ++i)
        EXPECT_EQ(buffer.words()[i], i * 7);
    EXPECT_EQ(buffer.words()[116], 5u);
}

} // namespace
