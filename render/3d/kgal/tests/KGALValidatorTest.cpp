// render/3d/kgal/tests/KGALValidatorTest.cpp: the header, operand, block,
// output and sampler rules, each refusal with its id and arguments.
#include "render/3d/kgal/KGALErrors.h"
#include "render/3d/kgal/KGALFormat.h"
#include "render/3d/kgal/tests/KGALTestSupport.h"

namespace {

using kgaltest::program;
using kgaltest::validate;

TEST(KGALValidator, TheHeaderAndTheTokenCount)
{
    // The 31 bytes are a header of 7 and one token of 24. That is why one byte less is refused,
    // and why 23 extra bytes still don't make a second token.
    std::vector<uint8_t> shortest = program("vertex 1\nmov o0, a0\n");
    ASSERT_EQ(shortest.size(), 31u);
    EXPECT_EQ(validate(shortest).id, 0) << "the shortest vertex program";
    std::vector<uint8_t> cut(shortest.begin(), shortest.end() - 1);
    EXPECT_EQ(validate(cut).id, 3615);
    std::vector<uint8_t> trailing = shortest;
    trailing.insert(trailing.end(), 23, 0xFF);
    EXPECT_EQ(validate(trailing).id, 0) << "bytes short of a token are ignored";

    // The program's version is 5, but the second argument is 4.
    const kgaltest::Outcome version5 = validate(program("vertex 5\nmov o0, a0\n"));
    EXPECT_EQ(version5.id, 3617);
    EXPECT_EQ(version5.args.at(1), "4");
    // baselineExtended is profile level 1.
    const kgaltest::Outcome version2 = validate(program("vertex 2\nmov o0, a0\n"), kgal::profileLevelOf(2));
    EXPECT_EQ(version2.id, 3725);
    EXPECT_EQ(version2.args.at(1), "2");
    std::vector<uint8_t> magic = shortest;
    magic[0] = 0xA1;
    EXPECT_EQ(validate(magic).id, 3616);
    // Byte 6, the last of the header, holds the program kind, and 2 is neither of the two kinds.
    std::vector<uint8_t> kind = shortest;
    kind[6] = 2;
    EXPECT_EQ(validate(kind).id, 3619);

    // A vertex program may write o0 repeatedly, so each of these tokens is valid by itself and
    // only their number can be refused. The same bytes pass when the last argument marks them as
    // internal.
    std::string many = "vertex 1\n";
    for (int i = 0; i < 201; ++i)
        many += "mov o0, a0\n";
    const kgaltest::Outcome tooMany = validate(program(many), 0);
    EXPECT_EQ(tooMany.id, 3629);
    EXPECT_EQ(tooMany.args.at(1), "201");
    EXPECT_EQ(validate(program(many), 0, true).id, 0) << "internal streams have no token limit";
}

TEST(KGALValidator, TokenRulesInTheirOrder)
{
    // Most rows hold at the default profile level of 5. Only the attribute 8 rows set their own,
    // to show the same register refused at level 1 and accepted at level 4.
    struct Case {
        const char* name;
        const char* text;
        int32_t id;
        int32_t profileLevel = 5;
    };
    // Rows with id 0 mark the near side of a rule whose far side is a neighbouring row. For
    // example, a temporary written in the if branch alone can't be read after eif (3647), but one
    // written in both branches can. Some texts break a later rule as well: the open block also
    // never writes o0, yet 3739 is expected. Changing the order of the checks can therefore fail
    // rows whose own rule still works.
    const Case cases[] = {
        { "rcp of a constant", "vertex 1\nrcp t0, c0\nmov o0, t0", 3625 },
        { "mov of a constant", "vertex 1\nmov o0, c0", 0 },
        { "add of two constants", "vertex 1\nadd o0, c0, c1", 3625 },
        { "ife of two constants", "vertex 2\nife c0.x, c1.x\nmov t0, a0\neif\nmov o0, a0", 0 },
        { "ife of one field twice", "vertex 2\nife c0.x, c0.x\nmov t0, a0\neif\nmov o0, a0", 3758 },
        { "opcode out of range", "vertex 1\nop47 o0, a0", 3620 },
        { "opcode not implemented", "vertex 1\nop43 o0, a0", 3621 },
        { "kil in a vertex program", "vertex 1\nkil a0.x", 3622 },
        { "ife before version 2", "vertex 1\nife c0.x, c1.x\nmov t0, a0\neif", 3726 },
        { "a fragment writes output 0 twice", "fragment 1\nmov o0, v0\nmov o0, v0", 3744 },
        { "a vertex program may", "vertex 1\nmov o0, a0\nmov o0, a0", 0 },
        { "ife then eif", "vertex 2\nife c0.x, c1.x\neif\nmov o0, a0", 3748 },
        { "els then eif", "vertex 2\nife c0.x, c1.x\nmov t0, a0\nels\neif\nmov o0, a0", 3748 },
        { "ife then els", "vertex 2\nife c0.x, c1.x\nels\nmov t0, a0\neif\nmov o0, a0", 0 },
        { "eif alone", "vertex 2\neif\nmov o0, a0", 3623 },
        { "a second els", "vertex 2\nife c0.x, c1.x\nmov t0, a0\nels\nmov t0, a0\nels\nmov t0, a0\neif",
            3752 },
        { "an open block", "vertex 2\nife c0.x, c1.x\nmov t0, a0", 3739 },
        { "output inside a block", "vertex 2\nife c0.x, c1.x\nmov o0, a0\neif", 3751 },
        { "written in the if only", "vertex 2\nife c0.x, c1.x\nmov t0, a0\neif\nmov o0, t0", 3647 },
        { "written in both branches",
            "vertex 2\nife c0.x, c1.x\nmov t0, a0\nels\nmov t0, a1\neif\nmov o0, t0", 0 },
        { "written in part", "vertex 1\nmov t0.x, a0\nmov o0, t0.xy", 3648 },
        { "the read component was written", "vertex 1\nmov t0.x, a0\nmov o0, t0.x", 0 },
        { "nrm needs xyz", "vertex 1\nnrm t0, a0\nmov o0, t0", 3628 },
        { "a constant written", "vertex 1\nmov c0, a0", 3652 },
        { "an attribute read by a fragment program", "fragment 1\nmov o0, a0", 3645 },
        { "attribute 8 at row 1", "vertex 1\nmov o0, a8", 3658, 1 },
        { "attribute 8 at row 4", "vertex 3\nmov o0, a8", 0, 4 },
        { "indirect in a fragment program", "fragment 1\nmov o0, c[v0.x+1]", 3639 },
        { "indirect by an attribute", "vertex 1\nmov o0, c[a0.x+2]", 0 },
        { "indirect by an unwritten temporary", "vertex 1\nmov o0, c[t0.x]", 3647 },
        // Indirect reads are of constants, so the constants rule speaks first.
        { "both sources indirect", "vertex 1\nadd o0, c[a0.x], c[a1.y]", 3625 },
        { "a scalar swizzle required", "vertex 2\nife c0.xy, c1.x\nmov t0, a0\neif", 3703 },
        { "m44 with a swizzled matrix", "vertex 1\nm44 o0, a0, c0.yxzw", 3689 },
        { "a fragment colour with a mask", "fragment 1\nmov o0.xyz, v0", 3701 },
        { "depth output with more than x", "fragment 3\nmov o0, v0\nmov d0.xy, v0", 3756 },
        { "ddx inside a block", "fragment 2\nmov o0, v0\nife v0.x, v1.x\nddx t0, v0\neif", 3742 },
        { "internal temporaries in a user program", "vertex 1\nmov it0, a0\nmov o0, a0", 3654 },
    };
    // The trace puts the row's name into a failure message, and EXPECT rather than ASSERT lets the
    // remaining rows run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(validate(program(c.text), c.profileLevel).id, c.id);
    }
}

TEST(KGALValidator, SamplersAgreeOnEveryPropertyButTheirSpecialFlags)
{
    // The first two rows use s0 twice. Differing wrap modes are refused, while a special flag on
    // one use alone is accepted. The cube row has two faults, repeat wrapping and filter 9. It
    // expects the cube's id, and the next row shows that filter 9 alone gives 3665, so the cube
    // rule is checked first.
    const struct {
        const char* name;
        const char* text;
        int32_t id;
    } cases[] = {
        { "two wrap modes", "fragment 1\ntex t0, v0, s0<wrap=clamp>\ntex t1, v0, s0<wrap=repeat>\nmov o0, t0",
            3696 },
        { "two special flags", "fragment 1\ntex t0, v0, s0<special=4>\ntex t1, v0, s0\nmov o0, t0", 0 },
        { "a cube with repeat before a bad filter",
            "fragment 1\ntex o0, v0, s0<dim=cube,wrap=repeat,filter=9>", 3662 },
        { "a bad filter", "fragment 1\ntex o0, v0, s0<filter=9>", 3665 },
        { "an unknown special flag", "fragment 1\ntex o0, v0, s0<special=1>", 3668 },
        { "a sampler as the first source", "fragment 1\nmov o0, s0", 3638 },
        { "a constant as the sampler", "fragment 1\ntex o0, v0, c0", 3693 },
        { "a sampler in a vertex program", "vertex 1\ntex o0, a0, s0", 3622 },
        { "tld before version 4", "vertex 3\ntld t0, a0, s0<special=4,filter=0>\nmov o0, a0", 3805 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(validate(program(c.text)).id, c.id);
    }
}

TEST(KGALValidator, ADeferringRecordRaisesOnlyWhenAsked)
{
    kgaltest::RecordingContext context;
    // The second argument makes the record defer: validation stores the id and its arguments but
    // leaves the context alone until raisePendingError is called.
    kgal::KGALValidationResult result(&context, true);
    const std::vector<uint8_t> bytes = program("vertex 1\nop50 o0, a0");
    EXPECT_FALSE(
        kgal::KGALValidator::validate(bytes.data(), bytes.size(), false, 5, result, &context, "vertex"));
    EXPECT_TRUE(context.ids.empty());
    EXPECT_EQ(result.id, 3620);
    kgal::raisePendingError(result);
    // Exactly one id must arrive, so neither the validation nor the later raise may report it
    // twice.
    ASSERT_EQ(context.ids.size(), 1u);
    EXPECT_EQ(context.lastArgs, (std::vector<std::string> { "vertex", "50", "1" }));

    // Without a context nothing is raised; the answer is still false.
    kgal::KGALValidationResult quiet;
    EXPECT_FALSE(
        kgal::KGALValidator::validate(bytes.data(), bytes.size(), false, 5, quiet, nullptr, "vertex"));
    EXPECT_EQ(quiet.id, 3620);

    // This record doesn't defer, so each setter reaches the shared context immediately and
    // replaces lastArgs. The ids pile up from the earlier steps, which is why the next id is taken
    // from the back.
    kgal::KGALValidationResult limit(&context);
    kgal::setNativeLimitError(limit, 3715, 100, 150, true);
    EXPECT_EQ(context.lastArgs, (std::vector<std::string> { "vertex", "100", "150" }));
    // The record already holds 3715 from the line above, and a second error on it must still be
    // raised.
    kgal::setNativeCompileError(limit, 3614, "no program");
    EXPECT_EQ(context.ids.back(), 3614);
    EXPECT_EQ(context.lastArgs, (std::vector<std::string> { "no program" }));
}

} // namespace
