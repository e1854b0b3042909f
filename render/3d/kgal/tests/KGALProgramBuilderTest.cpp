// The native builds of the two smallest profiles: what a program costs in
// native instruction slots and registers, the limit each profile sets, the
// first excess reported with the program's kind, and the programs the
// build cannot express (not held to the limits).
#include "render/3d/kgal/KGALProgramBuilder.h"

#include "render/3d/kgal/tests/KGALTestSupport.h"

#include <string>

namespace {

using kgaltest::program;

// n copies of a line.
std::string lines(int n, const std::string& line)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += line + "\n";
    return out;
}

struct Built {
    bool built = false;
    NativeShaderStats stats;
    uint32_t firstWord = 0;
    uint32_t lastWord = 0;
};

Built build(const std::string& text, bool constrained)
{
    const std::vector<uint8_t> bytes = program(text);
    kgal::KGALProgramUsage usage;
    kgal::analyzeProgram(bytes.data(), bytes.size(), usage);
    kgal::KGALProgramBuilder builder(constrained);
    Built b;
    b.built = builder.build(bytes[6], bytes.data(), bytes.size(), usage);
    b.stats = builder.stats();
    if (builder.tokens().count() > 0) {
        b.firstWord = builder.tokens().words()[0];
        b.lastWord = builder.tokens().words()[builder.tokens().count() - 1];
    }
    return b;
}

struct Reported : Stage3DErrorReporter {
    void report(int32_t e, int32_t s, int32_t d, const char* k) override
    {
        error = e;
        supported = s;
        detected = d;
        kind = k;
    }
    int32_t error = 0;
    int32_t supported = 0;
    int32_t detected = 0;
    std::string kind;
};

} // namespace

TEST(KGALProgramBuilderTest, CountsWhatTheNativeFormCosts)
{
    const struct {
        const char* what;
        std::string text;
        bool constrained;
        int32_t instructions;
        int32_t temporaries;
        uint32_t version;
    } cases[] = {
        // One slot each; the output's own register is not a temporary.
        { "moves", "fragment 1\n" + lines(9, "mov t0, v0") + "mov o0, t0", true, 10, 1, 0xFFFF0200 },
        { "moves on baseline", "fragment 1\n" + lines(9, "mov t0, v0") + "mov o0, t0", false, 10, 1,
            0xFFFF0201 },
        // Four slots for the matrix, one for the position's adjustment into
        // the output temporary r(T + 4).
        { "a vertex matrix", "vertex 1\nm44 o0, a0, c0\nmov v0, a0", true, 6, 1, 0xFFFE0200 },
        // The angle's reduction (4 slots), then a sincos (8) and a move per
        // written component.
        { "a sine of two components", "fragment 1\nsin t0.xy, v0\nmov o0, t0", false, 4 + 2 * 9 + 1, 3,
            0xFFFF0201 },
        { "version 2 builds model 3", "fragment 2\nmov o0, v0", false, 1, 0, 0xFFFF0300 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Built b = build(c.text, c.constrained);
        ASSERT_TRUE(b.built);
        EXPECT_EQ(b.stats.instructions, c.instructions);
        EXPECT_EQ(b.stats.temporaries, c.temporaries);
        EXPECT_EQ(b.firstWord, c.version);
        EXPECT_EQ(b.lastWord, 0x0000FFFFu) << "the end token";
    }
}

TEST(KGALProgramBuilderTest, EachProfileRefusesTheFirstExcessOnly)
{
    const struct {
        const char* what;
        std::string text;
        bool constrained;
        int32_t error;
        int32_t supported;
        int32_t detected;
        const char* kind;
    } cases[] = {
        { "97 slots on the constrained profile", "fragment 1\n" + lines(96, "mov t0, v0") + "mov o0, t0",
            true, 3715, 96, 97, "fragment" },
        { "97 slots on baseline", "fragment 1\n" + lines(96, "mov t0, v0") + "mov o0, t0", false, 0, 0, 0,
            "" },
        // Arithmetic slots have a lower limit there.
        { "64 arithmetic slots", "fragment 1\n" + lines(63, "mov t0, v0") + "mov o0, t0", true, 0, 0, 0, "" },
        { "65 arithmetic slots", "fragment 1\n" + lines(64, "mov t0, v0") + "mov o0, t0", true, 3716, 64, 65,
            "fragment" },
        // Each read through a texture result is dependent: four reach the
        // constrained limit, which reports one less.
        { "four dependent reads",
            "fragment 1\ntex t0, v0, s0\ntex t1, t0, s0\ntex t2, t1, s0\ntex t3, t2, s0\ntex t4, t3, s0\n"
            "mov o0, t4",
            true, 3721, 3, 4, "fragment" },
        { "three dependent reads",
            "fragment 1\ntex t0, v0, s0\ntex t1, t0, s0\ntex t2, t1, s0\ntex t3, t2, s0\nmov o0, t3", true, 0,
            0, 0, "" },
        // Thirteen temporaries against twelve, on both profiles.
        { "thirteen temporaries",
            [] {
                std::string t = "vertex 2\nmov o0, a0\n";
                for (int i = 0; i < 13; ++i)
                    t += "mov t" + std::to_string(i) + ", a0\n";
                for (int i = 0; i < 13; ++i)
                    t += "add v0, t" + std::to_string(i) + ", t" + std::to_string((i + 1) % 13) + "\n";
                return t;
            }(),
            false, 3719, 12, 14, "vertex" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Built b = build(c.text, c.constrained);
        ASSERT_TRUE(b.built);
        Reported reported;
        const bool fragment = c.kind == std::string("fragment") || (c.error == 0 && c.text[0] == 'f');
        EXPECT_EQ(checkNativeShaderLimits(b.stats, reported, fragment), c.error == 0);
        EXPECT_EQ(reported.error, c.error);
        EXPECT_EQ(reported.supported, c.supported);
        EXPECT_EQ(reported.detected, c.detected);
        EXPECT_EQ(reported.kind, c.kind);
    }
}

TEST(KGALProgramBuilderTest, WhatHasNoNativeFormIsNotBuilt)
{
    for (const auto& [what, text] : {
             std::pair<const char*, std::string> {
                 "a vertex texture read", "vertex 3\ntld t0, a0, s0\nmov o0, t0" },
             { "a sign", "fragment 2\nsgn t0, v0\nmov o0, t0" },
         }) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(build(text, false).built);
    }
    kgal::KGALProgramUsage usage;
    kgal::KGALProgramBuilder builder(false);
    const uint8_t shortProgram[] = { 0xA0, 1, 0, 0, 0 };
    EXPECT_FALSE(builder.build(0, shortProgram, sizeof shortProgram, usage));
    EXPECT_FALSE(builder.build(2, shortProgram, sizeof shortProgram, usage));
    EXPECT_EQ(builder.tokens().count(), 0u);
}
