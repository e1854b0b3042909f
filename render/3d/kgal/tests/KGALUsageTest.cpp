// render/3d/kgal/tests/KGALUsageTest.cpp: what the usage record keeps and
// the linkage rules between a vertex and a fragment program.
#include "render/3d/kgal/KGALProgramUsage.h"
#include "render/3d/kgal/tests/KGALTestSupport.h"

namespace {

using kgaltest::program;

// The validator isn't run here, so a text only has to assemble. It may break rules that validation
// would refuse, and the test still sees what the analysis alone records.
kgal::KGALProgramUsage usageOf(const std::string& text)
{
    const std::vector<uint8_t> bytes = program(text);
    kgal::KGALProgramUsage usage;
    kgal::analyzeProgram(bytes.data(), bytes.size(), usage);
    return usage;
}

// The id checkLinkage raises for the pair (0: they link) and its %1.
kgaltest::Outcome link(const std::string& fragment, const std::string& vertex)
{
    // The record is not a deferring one, so a broken rule reaches the context at once. An id of -1
    // marks a refusal that raised nothing, which no expected id matches.
    kgaltest::RecordingContext context;
    kgal::KGALValidationResult result(&context);
    kgaltest::Outcome outcome;
    if (!kgal::checkLinkage(usageOf(fragment), usageOf(vertex), result, &context)) {
        outcome.id = context.ids.empty() ? -1 : context.ids.front();
        outcome.args = context.lastArgs;
    }
    return outcome;
}

TEST(KGALUsage, TheLinkageRulesInOrder)
{
    // The base vertex program writes all of o0, v0 and v1, and the base fragment reads exactly
    // those varyings. Each later pair departs from this one, so the id shows which rule spoke.
    const std::string vertex = "vertex 1\nmov o0, a0\nmov v0, a1\nmov v1, a2\n";
    const std::string fragment = "fragment 1\nadd t0, v0, v1\nmov o0, t0\n";
    EXPECT_EQ(link(fragment, vertex).id, 0);
    EXPECT_EQ(link(vertex, vertex).id, 3630);
    EXPECT_EQ(link(fragment, fragment).id, 3631);
    EXPECT_EQ(link("fragment 1\nmov o0, v0", vertex + "mov v2.xyz, a3").id, 3633) << "even unread";
    // The fragment reads v1.x while the vertex program writes only v1.y. Touching the register
    // isn't enough, the component read must be written, and %1 carries the varying's number.
    const kgaltest::Outcome unwritten
        = link("fragment 1\nmul o0, v0, v1.x", "vertex 1\nmov o0, a0\nmov v0, a1\nmov v1.y, a2");
    EXPECT_EQ(unwritten.id, 3632);
    EXPECT_EQ(unwritten.args, (std::vector<std::string> { "1" }));
    // Outputs 0 and 2 without output 1 leave a gap, which has its own id. The next pair writes o1
    // in part and gets another.
    EXPECT_EQ(link("fragment 3\nmov o0, v0\nmov o2, v0", vertex).id, 3775);
    EXPECT_EQ(link("fragment 3\nmov o0, v0\nmov o1.xyz, v0", vertex).id, 3634);
    EXPECT_EQ(link("fragment 1\nmov t0, v0", vertex).id, 3634) << "output 0 not written";
    EXPECT_EQ(link("fragment 1\nmov o0, v0", "vertex 1\nmov o0.xy, a0\nmov v0, a0").id, 3635);
    EXPECT_EQ(link("fragment 2\nmov o0, v0", "vertex 1\nmov o0, a0\nmov v0, a0").id, 3757) << "last of all";
}

TEST(KGALUsage, ConstantsReadAndTheirRanges)
{
    std::string text = "vertex 1\n";
    // The runs are single constants 0, 3, 6 up to 27 with gaps of two, so none can merge. Ten runs
    // against eight ranges force the last range to swallow 21 to 27, which is 7 constants.
    for (int run = 0; run < 10; ++run)
        text += "add t0, a0, c" + std::to_string(run * 3) + "\n";
    text += "mov o0, a0\n";
    const kgal::KGALProgramUsage usage = usageOf(text);
    ASSERT_EQ(usage.rangeCount, 8u);
    EXPECT_EQ(usage.ranges[0].first, 0);
    EXPECT_EQ(usage.ranges[0].count, 1);
    EXPECT_EQ(usage.ranges[7].first, 21);
    EXPECT_EQ(usage.ranges[7].count, 7) << "to the end of the tenth run, constant 27";

    // The index is known only at run time, so every constant counts as read with all four
    // components (mask 15).
    const kgal::KGALProgramUsage indirect = usageOf("vertex 1\nmov o0, c[a0.x+4]");
    EXPECT_TRUE(indirect.indirect);
    for (uint8_t mask : indirect.constantsRead)
        ASSERT_EQ(mask, 15);
    EXPECT_EQ(indirect.attributesRead[0], 1) << "only the index's component";

    // One m44 names c4 but reads four rows, c4 to c7.
    const kgal::KGALProgramUsage matrix = usageOf("vertex 1\nm44 o0, a0, c4\n");
    EXPECT_EQ(matrix.rangeCount, 1u);
    EXPECT_EQ(matrix.ranges[0].first, 4);
    EXPECT_EQ(matrix.ranges[0].count, 4);
}

TEST(KGALUsage, VaryingsWrittenOnlyInBlocksAreKeptApart)
{
    const kgal::KGALProgramUsage usage = usageOf(
        "vertex 2\nmov o0, a0\nmov v0.xy, a0\nife a0.x, a1.x\nmov v0, a1\nmov v1, a1\neif\nmov v2, a2\n");
    // Bits 0 to 3 stand for x to w. The write outside the block gives 3 (xy) and the one inside
    // gives 15, and the conditional mask keeps the whole 15 rather than just the added zw.
    EXPECT_EQ(usage.varyingsUsed[0], 15);
    EXPECT_EQ(usage.conditionalVaryings[0], 15) << "it added components";
    EXPECT_EQ(usage.conditionalVaryings[1], 15);
    EXPECT_EQ(usage.conditionalVaryings[2], 0);
    EXPECT_EQ(usage.varyingCount, 3u);
    const kgal::KGALProgramUsage covered
        = usageOf("vertex 2\nmov v0, a0\nife a0.x, a1.x\nmov v0.x, a1\neif\nmov o0, a0\n");
    EXPECT_EQ(covered.conditionalVaryings[0], 0) << "adds nothing: cleared";
    const kgal::KGALProgramUsage special
        = usageOf("fragment 1\ntex t0, v0, s3<filter=linear>\nsin t1, t0\nkil t1.x\nmov o0, t0\n");
    EXPECT_EQ(special.textureInstructions, 1u);
    EXPECT_EQ(kgal::Sampler { special.samplers[3] }.filter(), 1);
    EXPECT_TRUE(special.sinOrCos && special.kilOrSet);
    EXPECT_EQ(special.kills, 1u);
}

} // namespace
