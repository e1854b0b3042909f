// tools/kgal/tests/KGALAssemblerTest.cpp: the text forms and the lines the
// assembler refuses.
#include "tools/kgal/KGALAssembler.h"
#include "render/3d/kgal/KGALFormat.h"

#include <gtest/gtest.h>

namespace {

// Checks the assembler from both sides. One test assembles a small program and reads the bytes
// back through the format's own Token and Sampler readers, so text and binary layout are compared
// field by field. The other feeds it texts it must refuse and compares the exact error messages.
TEST(KGALAssembler, WritesTheHeaderAndEachOperandForm)
{
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(kgal::assembleKGAL("# a comment\nvertex 3\nadd t1.xz, a0.yx, c[t2.w+5]\n"
                                   "tex t0, v0, s2<dim=cube,mip=linear,filter=1,special=4,bias=8>\n",
        bytes, error))
        << error;
    // Seven header bytes and two tokens of 24 bytes.
    ASSERT_EQ(bytes.size(), 7u + 48u);
    EXPECT_EQ(bytes[0], 0xA0);
    EXPECT_EQ(kgal::readVersion(bytes.data()), 3u);
    EXPECT_EQ(bytes[5], 0xA1);
    EXPECT_EQ(bytes[6], 0);
    const kgal::Token add = kgal::Token::read(bytes.data() + 7);
    EXPECT_EQ(add.opcode, kgal::kAdd);
    // x is bit 0 and z is bit 2, so .xz is 1 + 4.
    EXPECT_EQ(add.destMask, 5);
    EXPECT_EQ(add.destType, kgal::kTemporary);
    EXPECT_EQ(add.destNumber, 1);
    EXPECT_EQ(add.a.swizzle(), 0x01 | 0x00 << 2 | 0x00 << 4 | 0x00 << 6) << ".yx is .yxxx";
    EXPECT_TRUE(add.b.indirect());
    EXPECT_EQ(add.b.type(), kgal::kConstant);
    EXPECT_EQ(add.b.indexType(), kgal::kTemporary);
    // For an indirect source this is the number of the index register t2; the 5 is in offset().
    EXPECT_EQ(add.b.number(), 2);
    EXPECT_EQ(add.b.indexComponent(), 3);
    EXPECT_EQ(add.b.offset(), 5);
    // The second token starts at 7 + 24 = 31.
    const kgal::Sampler s = kgal::Token::read(bytes.data() + 31).sampler();
    EXPECT_EQ(s.number(), 2);
    EXPECT_EQ(s.type(), kgal::kSampler);
    EXPECT_EQ(s.dimension(), 1);
    EXPECT_EQ(s.mipmap(), 2);
    EXPECT_EQ(s.filter(), 1);
    EXPECT_EQ(s.special(), 4);
    EXPECT_EQ(s.lodBias(), 8);
}

TEST(KGALAssembler, RefusesWhatItCannotRead)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        { "", "no header line" },
        { "pixel 1\n", "1: expected \"vertex VERSION\" or \"fragment VERSION\"" },
        { "vertex 1\nmov q0, a0\n", "2: cannot read \"mov q0, a0\"" },
        { "vertex 1\nfoo t0, a0\n", "2: cannot read \"foo t0, a0\"" },
        { "vertex 1\nmov t0.xq, a0\n", "2: cannot read \"mov t0.xq, a0\"" },
        { "vertex 1\nadd t0, a0, a1, a2\n", "2: cannot read \"add t0, a0, a1, a2\"" },
        { "fragment 1\ntex t0, v0, s0<wrap=sideways>\n", "2: cannot read \"tex t0, v0, s0<wrap=sideways>\"" },
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(kgal::assembleKGAL(c.text, bytes, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
