// render/bitmap/filters/tests/ShaderFilterTest.cpp: the shader filter's
// area, its bordered copy, and how it drives an interpreter (a recording
// double: no program can be compiled in this system).
#include "render/bitmap/filters/tests/FilterFixture.h"

#include "render/bitmap/filters/FilterBands.h"
#include "render/bitmap/filters/ShaderInterpreterHooks.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using filtertest::fillSolid;
using filtertest::surface;

// What the recording interpreter was last told. It has to be a global because the hooks below are
// lambdas without captures. A second run of a filter in one test would overwrite the images and
// add to runs and destroyed.
struct Recorded {
    void* runtimeContext = nullptr;
    ShaderImage output, input;
    std::vector<ShaderRun> runs;
    int destroyed = 0;
};
Recorded g_recorded;
// Its address is the context handed back to the filter, a non-null pointer that needs no freeing.
// The value itself is not read.
int g_contextToken = 0;

// The order of the entries matters: create a context, set the output, set an input, run, destroy.
const ShaderInterpreterHooks kRecorder {
    [](void* runtimeContext, const PixelShaderProgram&) -> void* {
        g_recorded.runtimeContext = runtimeContext;
        return &g_contextToken;
    },
    [](void*, const ShaderImage& image) { g_recorded.output = image; },
    [](void*, int32_t input, const ShaderImage& image) {
        // Other inputs are dropped, so that they cannot overwrite the image that the size checks
        // look at.
        if (input == 0)
            g_recorded.input = image;
    },
    [](void*, const ShaderRun& run) { g_recorded.runs.push_back(run); },
    [](void*) { ++g_recorded.destroyed; },
};

class ShaderFilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs are appended and destroyed is counted up, so leftovers of an earlier test would
        // spoil the counts.
        g_recorded = {};
        setShaderInterpreterHooks(&kRecorder);
    }
    // The hooks outlive the fixture object, so they are taken out again before other tests run.
    void TearDown() override { setShaderInterpreterHooks(nullptr); }
};

std::shared_ptr<const PixelShaderProgram> programWithBytecode()
{
    // Static, so the byte outlives the programs that are given it. Its value does not matter,
    // since the recorder ignores the program.
    static const uint8_t kBytecode[] = { 1 };
    auto program = std::make_shared<PixelShaderProgram>();
    program->bytecode = kBytecode;
    return program;
}

TEST_F(ShaderFilterTest, ExtensionsGrowTheSourceBounds)
{
    SShaderFilter f(nullptr);
    f.leftExtension = 2;
    f.topExtension = 3;
    SurfaceRect out;
    // Rects are written xmin, xmax, ymin, ymax. The result grows from the first rect, not the
    // second: xmin is 0 - 2 = -2, where the second would give 3 - 2 = 1. The right and bottom
    // extensions were not set, so those edges stay at 10.
    ASSERT_TRUE(f.generateRect({ 0, 10, 0, 10 }, { 3, 4, 3, 4 }, &out, 1, {}));
    EXPECT_EQ(out.xmin, -2);
    EXPECT_EQ(out.xmax, 10);
    EXPECT_EQ(out.ymin, -3);
    EXPECT_EQ(out.ymax, 10);
}

TEST_F(ShaderFilterTest, BorderedCopyHasTransparentRing)
{
    auto src = surface(5, 4);
    fillSolid(*src, 0xFF123456);
    std::unique_ptr<PixelSurface> copy = borderedCopy(*src);
    ASSERT_TRUE(copy);
    const filterref::Image image = filterref::readSurface(*copy);
    ASSERT_EQ(image.w, 7);
    ASSERT_EQ(image.h, 6);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 7; ++x) {
            // The 5 × 4 source becomes 7 × 6, so its pixel (0, 0) sits at (1, 1) and the ring is
            // column 0 and 6, row 0 and 5.
            const bool ring = x == 0 || y == 0 || x == 6 || y == 5;
            ASSERT_EQ(image.at(x, y), ring ? 0u : 0xFF123456u) << x << "," << y;
        }
}

TEST_F(ShaderFilterTest, RunsFourPixelStepsThenTheRest)
{
    // Only the address is used, to see that the filter passes the same pointer on to the
    // interpreter.
    int runtime = 0;
    SShaderFilter f(&runtime);
    f.setShader(&runtime, programWithBytecode());
    f.leftExtension = 2;
    f.topExtension = 3;
    auto src = surface(5, 4);
    auto dst = surface(7, 4);
    // dstRect moved back by the extensions: the bands write (0, 0) on.
    ASSERT_TRUE(f.apply(src.get(), { 0, 5, 0, 4 }, dst.get(), { -2, 5, -3, 1 }, { 0, 5, 0, 4 }, {}, {}));
    EXPECT_EQ(g_recorded.runtimeContext, &runtime);
    EXPECT_EQ(g_recorded.output.width, 7);
    EXPECT_EQ(g_recorded.input.width, 7); // the bordered copy
    EXPECT_EQ(g_recorded.input.height, 6);
    // Seven columns split into one run of 4 and one of the remaining 3, each covering all four
    // rows.
    ASSERT_EQ(g_recorded.runs.size(), 2u);
    const ShaderRun& four = g_recorded.runs[0];
    const ShaderRun& rest = g_recorded.runs[1];
    EXPECT_EQ(four.lanes, 4);
    EXPECT_EQ(four.column, 0);
    EXPECT_EQ(four.columns, 4);
    EXPECT_EQ(four.rows, 4);
    // Positions are pixel centres in source coordinates: -2 + 0.5 across and -3 + 0.5 down. The
    // second run starts four pixels further on, at -1.5 + 4 = 2.5.
    EXPECT_EQ(four.x, -1.5);
    EXPECT_EQ(four.y, -2.5);
    EXPECT_EQ(rest.lanes, 3);
    EXPECT_EQ(rest.column, 4);
    EXPECT_EQ(rest.columns, 3);
    EXPECT_EQ(rest.x, 2.5);
    // One context was made for the call and it must be released once, after both runs.
    EXPECT_EQ(g_recorded.destroyed, 1);
}

TEST_F(ShaderFilterTest, WithoutProgramTheBandFails)
{
    auto src = surface(4, 4);
    auto dst = surface(4, 4);
    const SurfaceRect all { 0, 4, 0, 4 };
    SShaderFilter f(nullptr);
    EXPECT_FALSE(f.apply(src.get(), all, dst.get(), all, all, {}, {}));
    f.setShader(&f, std::make_shared<PixelShaderProgram>()); // no bytecode record
    EXPECT_FALSE(f.apply(src.get(), all, dst.get(), all, all, {}, {}));
    // Neither failure may get as far as a run.
    EXPECT_TRUE(g_recorded.runs.empty());
    // A program, but no interpreter: the band writes nothing and succeeds.
    setShaderInterpreterHooks(nullptr);
    f.setShader(&f, programWithBytecode());
    // A known colour, so that any write by the band would show.
    fillSolid(*dst, 0xFF00FF00);
    EXPECT_TRUE(f.apply(src.get(), all, dst.get(), all, all, {}, {}));
    for (uint32_t p : filterref::readSurface(*dst).px)
        ASSERT_EQ(p, 0xFF00FF00u);
}

TEST_F(ShaderFilterTest, ClonesShareProgramAndCompareByShader)
{
    int shader = 0;
    SShaderFilter f(&shader);
    auto program = programWithBytecode();
    f.setShader(&shader, program);
    f.rightExtension = 4;
    std::unique_ptr<SBitmapFilter> copy(f.clone());
    const auto& c = static_cast<const SShaderFilter&>(*copy);
    EXPECT_EQ(c.program, program);
    EXPECT_EQ(c.runtimeContext, &shader);
    EXPECT_EQ(c.rightExtension, 4);
    EXPECT_TRUE(f.equals(c));
    SShaderFilter other(&shader);
    // Sharing the program does not make two filters equal: this one has another pointer and leaves
    // rightExtension unset.
    other.setShader(&other, program);
    EXPECT_FALSE(f.equals(other));
}

} // namespace
