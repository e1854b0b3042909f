// render/3d/kgal/tests/KGALRewriterTest.cpp: the rewriting pass on small
// programs, token by token.
#include "render/3d/kgal/KGALRewriter.h"
#include "render/3d/kgal/KGALFormat.h"
#include "render/3d/kgal/tests/KGALTestSupport.h"

namespace {

using kgaltest::program;

// With this word the rewriter expands matrix opcodes and gives a starting value to a varying that
// is written only inside a block.
constexpr uint64_t kGlslVertexFlags = 0x20009;
constexpr uint64_t kGlslFragmentFlags = 0x9;

// An unchanged program leaves bytes and tokens empty with ok still true, so ok has to be read
// together with bytes.
struct Rewritten {
    bool ok = false;
    std::vector<uint8_t> bytes;
    std::vector<kgal::Token> tokens;
};

// Assembles the text, analyses it and runs the rewriter, then splits the output into tokens. The
// usage has to be filled before rewriteTokens, which takes it; pass is the number of the pass to
// start from.
Rewritten rewrite(const std::string& text, uint64_t flags, uint32_t pass = 0)
{
    const std::vector<uint8_t> bytes = program(text);
    kgal::KGALProgramUsage usage;
    kgal::analyzeProgram(bytes.data(), bytes.size(), usage);
    Rewritten out;
    out.ok = kgal::rewriteTokens(bytes.data(), bytes.size(), flags, out.bytes, usage, pass);
    // Tokens follow the header back to back. Adding on the left of the comparison keeps an empty
    // output from wrapping the unsigned size, so the loop then does not run.
    for (size_t at = kgal::kHeaderSize; at + kgal::kTokenSize <= out.bytes.size(); at += kgal::kTokenSize)
        out.tokens.push_back(kgal::Token::read(out.bytes.data() + at));
    return out;
}

TEST(KGALRewriter, AProgramWithoutMatricesPassesUnchanged)
{
    const Rewritten plain = rewrite("vertex 1\nadd t0, a0, c0\nmov o0, t0\nmov v0, a1", kGlslVertexFlags);
    EXPECT_TRUE(plain.ok);
    EXPECT_TRUE(plain.bytes.empty());

    // A varying written only inside a block starts as 0.
    const Rewritten conditional
        = rewrite("vertex 2\nmov o0, a0\nife a0.x, a1.x\nmov v3, a1\neif", kGlslVertexFlags);
    ASSERT_TRUE(conditional.ok);
    // The four tokens of the source (mov, ife, mov, eif) and the one put in front of them.
    ASSERT_EQ(conditional.tokens.size(), 5u);
    const kgal::Token& first = conditional.tokens[0];
    EXPECT_EQ(first.opcode, kgal::kMov);
    EXPECT_EQ(first.destType, kgal::kVarying);
    EXPECT_EQ(first.destNumber, 3);
    EXPECT_EQ(first.destMask, 15);
    EXPECT_EQ(first.a.type(), kgal::kInternalConstant);
    // A swizzle holds two bits a component, lowest first, so 0x00 reads x four times and 0xE4
    // reads x, y, z, w.
    EXPECT_EQ(first.a.swizzle(), 0x00);
}

TEST(KGALRewriter, AMatrixBecomesOneDotProductARow)
{
    const Rewritten m44 = rewrite("vertex 1\nm44 o0, a0, c0", kGlslVertexFlags);
    ASSERT_TRUE(m44.ok);
    // Four dot products and the mov that copies their result to the output.
    ASSERT_EQ(m44.tokens.size(), 5u);
    for (int row = 0; row < 4; ++row) {
        const kgal::Token& t = m44.tokens[size_t(row)];
        EXPECT_EQ(t.opcode, kgal::kDp4);
        EXPECT_EQ(t.destType, kgal::kInternalTemporary);
        EXPECT_EQ(t.destNumber, 0);
        // Each row writes one component, x, y, z, w as 1, 2, 4, 8, and reads the next constant, c0
        // to c3. They gather in an internal temporary, so the output is written once and whole.
        EXPECT_EQ(t.destMask, 1 << row);
        EXPECT_EQ(t.a.type(), kgal::kAttribute);
        EXPECT_EQ(t.b.number(), row);
    }
    EXPECT_EQ(m44.tokens[4].opcode, kgal::kMov);
    EXPECT_EQ(m44.tokens[4].destType, kgal::kOutput);
    EXPECT_EQ(m44.tokens[4].a.type(), kgal::kInternalTemporary);
    EXPECT_EQ(m44.tokens[4].a.swizzle(), 0xE4);

    // Read indirectly, the rows advance the offset.
    const Rewritten m33 = rewrite("vertex 1\nm33 t0.xyz, a0, c[a1.x+8]\nmov o0, t0.xyzz", kGlslVertexFlags);
    ASSERT_TRUE(m33.ok);
    // Guards the reads of tokens 0 to 3 below.
    ASSERT_GE(m33.tokens.size(), 4u);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(m33.tokens[size_t(row)].opcode, kgal::kDp3);
        // c[a1.x+8] becomes offsets 8, 9 and 10 under the same index register.
        EXPECT_EQ(m33.tokens[size_t(row)].b.offset(), 8 + row);
        EXPECT_EQ(m33.tokens[size_t(row)].b.number(), 1) << "the index register stays";
    }
    // 0xA4 is x, y, z, z: three rows write no w, so none is read.
    EXPECT_EQ(m33.tokens[3].a.swizzle(), 0xA4);
}

// Not equal is built as max(a < b, b < a). For 0.25 and 0.5 the two sets give 1 and 0, and max
// gives 1; for equal values both are 0.
TEST(KGALRewriter, ComparisonsBySetsUseTwoTemporariesAndPassesEndAfterTwentySix)
{
    const Rewritten sne = rewrite("fragment 1\nsne t0, v0, v1\nmov o0, t0", 0x80000000, 0);
    ASSERT_TRUE(sne.ok);
    ASSERT_EQ(sne.tokens.size(), 4u);
    EXPECT_EQ(sne.tokens[0].opcode, kgal::kSlt);
    EXPECT_EQ(sne.tokens[0].destNumber, 0);
    EXPECT_EQ(sne.tokens[1].opcode, kgal::kSlt);
    EXPECT_EQ(sne.tokens[1].destNumber, 1);
    EXPECT_EQ(sne.tokens[1].a.number(), 1) << "the sources swapped";
    EXPECT_EQ(sne.tokens[2].opcode, kgal::kMax);
    EXPECT_EQ(sne.tokens[2].b.number(), 1);

    // A pass that changes the stream needs one more to see nothing change.
    EXPECT_TRUE(rewrite("fragment 1\nsne t0, v0, v1\nmov o0, t0", 0x80000000, 24).ok);
    // Passes are numbered from 0, so 25 is the twenty-sixth. Started at 24, the change is made
    // there and pass 25 finds nothing to do; started at 25, the confirming pass would be one too
    // many and the rewrite fails.
    EXPECT_FALSE(rewrite("fragment 1\nsne t0, v0, v1\nmov o0, t0", 0x80000000, 25).ok);
}

TEST(KGALRewriter, EachRewrittenStreamIsValid)
{
    // Each text holds an instruction that its flag word rewrites. Apart from the two builder
    // words, each word has a single bit set, so a failure points at one rewrite.
    const struct {
        const char* name;
        const char* text;
        uint64_t flags;
    } cases[] = {
        { "division", "fragment 1\ndiv t0, v0, v1\nmov o0, t0", 0x10 },
        { "saturation", "fragment 1\nsat t0, v0\nmov o0, t0", 0x20 },
        { "normalise", "fragment 1\nnrm t0.xyz, v0\nmov o0, t0.xyzz", 0x2 },
        { "square root", "fragment 1\nsqt t0, v0\nmov o0, t0", 0x200 },
        { "scalar-only", "fragment 1\nrcp t0, v0\nmov o0, t0", 0x10000 },
        { "kill", "fragment 1\nkil v0.x\nmov o0, v0", 0x2000 },
        { "an output through a temporary", "vertex 1\nadd o0, a0, c0", 0x400000 },
        { "an address register", "vertex 1\nadd o0, a0, c[a1.y+2]\nmov t0, c[a1.y]\nmov v0, t0", 0x100 },
        { "native swizzles", "vertex 1\nmov t0, a0.zyxw\nmov o0, t0", 0x8000000 },
        { "separate alpha", "fragment 1\ntex t0, v0, s0<format=2>\nmov o0, t0", 0x40000000 },
        { "single channel", "fragment 1\ntex t0, v0, s0<format=5>\nmov o0, t0", 0x100000000 },
        { "the native-limit builder's fragment word",
            "fragment 1\ntex t0, v0.yx, s0<format=1>\ndiv t1, t0, v1\nsat t1, t1\nmov o0, t1", 0x1B31DD321B },
        { "the native-limit builder's vertex word",
            "vertex 1\nm44 t0, a0, c0\nm33 t1.xyz, a1, c4\nnrm t2.xyz, t1.xyzz\nmov v0, t2.xyzz\nadd o0, t0, "
            "c[a2.x+8]",
            0x7B34370 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A text that is itself invalid would make the check of the output meaningless.
        ASSERT_EQ(kgaltest::validate(program(c.text)).id, 0) << "the input is valid";
        const Rewritten out = rewrite(c.text, c.flags);
        ASSERT_TRUE(out.ok);
        EXPECT_FALSE(out.bytes.empty()) << "something changed";
        // The rewriter brings in internal register types, so the output is validated with internal
        // set, at the highest level used here.
        EXPECT_EQ(kgaltest::validate(out.bytes, 5, true).id, 0);
    }
}

} // namespace
