// render/3d/kgal/tests/KGALTranslatorTest.cpp: the GLSL a KGAL program
// becomes (declarations, versions, kil, texture reads, samplers), and
// programs of every opcode compiled and linked by the system's driver on
// headless ES 2 and ES 3 contexts.
#include "render/3d/kgal/KGALTranslator.h"
#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/gl/GLTestTables.h"
#include "render/3d/kgal/tests/KGALTestSupport.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace {

using kgaltest::program;

// The language checker's verdict on one stage's source: "" when it
// accepts it, else what it said. A source without a version directive is
// read as the first ES language.
std::string checkerVerdict(const std::string& source, const char* stage)
{
    // The process id keeps test processes running side by side from overwriting each other's file,
    // and the checker takes the stage from the suffix, vert or frag.
    const std::string path = "/tmp/vh-kgal-" + std::to_string(getpid()) + "." + stage;
    {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the checker opens it.
        std::ofstream(path) << source;
    }
    // A search allowed to match only at position 0, which makes it a test for the prefix.
    const bool versioned = source.rfind("#version", 0) == 0;
    // Error output is merged into the pipe, so a message from the shell also ends up in the
    // verdict.
    const std::string command
        = std::string("glslangValidator ") + (versioned ? "" : "--glsl-version 100 ") + path + " 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, n);
        // The checker prints text even for a source it accepts, so the exit status decides and the
        // text is dropped on success.
        if (pclose(pipe) == 0)
            output.clear();
    }
    std::remove(path.c_str());
    return output;
}

// The source is filled in whether or not the translation succeeded.
struct Translated {
    bool ok = false;
    std::string source;
};

// The section the program gives, translated alone.
Translated translate(GLSLProgramBuilder& builder, const std::string& text, int32_t esLevel = 2,
    const char* vendor = nullptr, const char* renderer = nullptr)
{
    const std::vector<uint8_t> bytes = program(text);
    kgal::KGALProgramUsage usage;
    kgal::analyzeProgram(bytes.data(), bytes.size(), usage);
    // The stage picks the builder's section, so calling this once per stage on one builder gathers
    // a pair ready to link.
    const int32_t shader = bytes[6];
    Translated out;
    out.ok = kgal::translateKGAL(
        builder, shader, bytes.data(), bytes.size(), usage, vendor, renderer, false, esLevel);
    out.source = builder.sourceOf(shader);
    return out;
}

// Uses a builder of its own, for tests that look at the text of one stage and never link it.
Translated translate(const std::string& text, int32_t esLevel = 2, const char* vendor = nullptr,
    const char* renderer = nullptr)
{
    GLSLProgramBuilder builder;
    return translate(builder, text, esLevel, vendor, renderer);
}

// Matches the exact text, spaces and line breaks included, so a change in the translator's
// formatting fails these tests too.
bool has(const Translated& t, const std::string& text)
{
    return t.source.find(text) != std::string::npos;
}

TEST(KGALTranslator, DeclarationsFollowTheUsage)
{
    // The index a1.x is known only at run time, so the constants have to be one array; no constant
    // is then declared under its own name.
    const Translated indirect = translate("vertex 1\nadd o0, a0, c[a1.x+2]\n");
    ASSERT_TRUE(indirect.ok);
    EXPECT_TRUE(has(indirect, "uniform highp vec4 vcarrr[250];\n"));
    EXPECT_TRUE(has(indirect, "outpos=vec4(a0 + vcarrr[int(a1.x)+2]);\n")) << indirect.source;
    EXPECT_FALSE(has(indirect, "uniform highp vec4 vc0"));

    // With direct reads only the constants used are declared, here c3 and c5 but not c4. The
    // closing line maps depth from 0..w to -w..w: with w = 1, z = 0 becomes -1 and z = 1 stays 1.
    const Translated direct = translate("vertex 1\nadd t0, a0, c3\nmul o0, t0, c5\n");
    EXPECT_TRUE(has(direct, "uniform highp vec4 vc3;\nuniform highp vec4 vc5;\n"));
    EXPECT_TRUE(has(direct, "uniform highp float yflip;\n"));
    EXPECT_TRUE(has(direct, "highp vec4 t0;\n"));
    EXPECT_TRUE(has(direct, "attribute highp vec4 a0;\n"));
    EXPECT_TRUE(
        has(direct, "gl_Position = vec4(outpos.x, yflip*outpos.y, outpos.z*2.0 - outpos.w, outpos.w);\n}"));

    const Translated plain = translate("fragment 1\nmov o0, v0\n");
    EXPECT_FALSE(has(plain, "yflip"));
    EXPECT_TRUE(has(plain, "varying highp vec4 v0;\n"));
    EXPECT_TRUE(has(plain, "gl_FragColor=vec4(v0);\n"));
    // Flipping the picture turns the sign of a derivative in y, so this fragment program needs
    // yflip although it writes no position. In the older language the derivative functions also
    // need the extension enabled.
    const Translated derivative = translate("fragment 2\nddy t0, v0\nmov o0, t0\n");
    EXPECT_TRUE(has(derivative, "uniform highp float yflip;\n"));
    EXPECT_TRUE(has(derivative, "#extension GL_OES_standard_derivatives : enable \n"));
    EXPECT_TRUE(has(derivative, "t0=vec4(-yflip*dFdy(v0));\n"));
}

TEST(KGALTranslator, OnlyLaterVersionsGetTheNewerSyntax)
{
    // The program's own version matters as well as the level: a version 1 program keeps the older
    // language even at level 3.
    const Translated older = translate("fragment 1\nmov o0, v0\n", 3);
    EXPECT_EQ(older.source.find("#version"), std::string::npos);
    EXPECT_TRUE(has(older, "varying highp vec4 v0;\n"));
    EXPECT_TRUE(has(older, "gl_FragColor="));

    const Translated newer = translate("fragment 2\nmov o0, v0\n", 3);
    // The directive has to open the source, hence the match at position 0.
    EXPECT_EQ(newer.source.rfind("#version 300 es\n", 0), 0u);
    EXPECT_TRUE(has(newer, "out mediump vec4 FragColor;\n"));
    EXPECT_TRUE(has(newer, "in mediump vec4 v0;\n"));
    EXPECT_TRUE(has(newer, "FragColor=vec4(v0);\n"));
    const Translated vertex = translate("vertex 2\nmov o0, a0\nmov v0, a1\n", 3);
    // The newer syntax fixes the attribute's location in the source itself: a1 at 1.
    EXPECT_TRUE(has(vertex, "layout(location=1) in highp vec4 a1;\n"));
    EXPECT_TRUE(has(vertex, "out highp vec4 v0;\n"));
}

TEST(KGALTranslator, KillsTexturesAndSets)
{
    // In version 1 the rest of main is wrapped in the passing branch, and the discard comes in the
    // else at the very end.
    const Translated one = translate("fragment 1\nkil v0.x\nmov o0, v0\n");
    EXPECT_TRUE(has(one, "if(float(v0.x)>=0.0) {\n;\ngl_FragColor=vec4(v0);\n} else { discard;}\n}"));
    // Each further kil opens a block inside the one before, so main closes with one else for each.
    const Translated two = translate("fragment 1\nkil v0.x\nkil v0.y\nmov o0, v0\n");
    EXPECT_TRUE(has(two, "} else { discard;}\n} else { discard;}\n}"));
    // Version 2 discards on the spot, which leaves no block open.
    const Translated later = translate("fragment 2\nkil v0.x\nmov o0, v0\n");
    EXPECT_TRUE(has(later, "if(float(v0.x)<0.0) discard;\n;\n"));
    // For this device the colour goes to outColor and a failed kil only sets a flag; gl_FragColor
    // is written after the blocks have closed.
    const Translated tegra
        = translate("fragment 1\nkil v0.x\nmov o0, v0\n", 2, "NVIDIA Corporation", "NVIDIA Tegra");
    EXPECT_TRUE(has(tegra, "outColor=vec4(v0);\n} else { dodiscard=true;}\n"));
    EXPECT_TRUE(has(tegra, "gl_FragColor=outColor;\n"));
    EXPECT_TRUE(has(tegra, "highp vec4 t") || !has(tegra, "mediump"))
        << "the Tegra family is all high precision";

    // The bias byte is signed and counts eighths: 252 is -4, which gives -0.5, and 8 gives 1.
    EXPECT_TRUE(has(translate("fragment 1\ntex o0, v0, s0<bias=252>\n"),
        "gl_FragColor=vec4(texture2D(s0,vec2(v0),float(-0.5)));\n"));
    EXPECT_TRUE(has(translate("fragment 1\ntex o0, v0, s0<bias=8>\n"), ",float(1)))"));
    // A cube read takes three coordinates, and the result is cut to the components the mask
    // writes.
    EXPECT_TRUE(has(translate("fragment 1\ntex t1.xy, v0, s2<dim=cube>\nmov o0, t1.xyyy\n"),
        "t1.xy=vec2(textureCube(s2,vec3(v0)).xy);\n"));
    EXPECT_TRUE(
        has(translate("fragment 1\nslt t0.x, v0.x, v1.y\nmov o0, t0.x\n"), "t0.x=float(v0.x<v1.y);\n"));
    // dp3 narrows both operands to three components, so their w never enters the sum.
    EXPECT_TRUE(has(
        translate("fragment 1\ndp3 t0.x, v0, c0\nmov o0, t0.x\n"), "t0.x=float(dot(vec3(v0),vec3(fc0)));\n"));
    // With this renderer name the operand is first copied to ht, and the copy is what gets
    // normalised.
    EXPECT_TRUE(has(translate("fragment 1\nnrm t0.xyz, v0\nmov o0, t0.xyzz\n", 2, nullptr, "Adreno (TM) 330"),
        "t0.xyz=vec3(normalize((ht.xyz=v0.xyz)));\n"));
}

// Runs translated pairs through the real driver. A test calls use() before it links, because
// linking needs a current context.
class KGALDriverTest : public ::testing::Test {
protected:
    // A second call replaces the first context, so programs linked under the earlier one should be
    // gone by then. A failed ASSERT leaves only this helper, not the test that called it.
    void use(int32_t api)
    {
        m_context = EAGLContext::create(api);
        ASSERT_NE(m_context, nullptr);
        ASSERT_TRUE(EAGLContext::setCurrentContext(m_context.get()));
    }
    // Unsets the context before the fixture's member destroys it.
    void TearDown() override { EAGLContext::setCurrentContext(nullptr); }

    // The pair translated and linked; null when the driver refuses it.
    std::unique_ptr<GLSLProgram> link(const std::string& vertex, const std::string& fragment, int32_t esLevel)
    {
        GLSLProgramBuilder builder;
        // Both stages go into the same builder. A refused translation returns null without a
        // driver log, since nothing has been compiled yet.
        if (!translate(builder, vertex, esLevel).ok || !translate(builder, fragment, esLevel).ok)
            return nullptr;
        // The language checker reads both sources before the driver does, so text that a lenient
        // driver would accept still fails the test.
        EXPECT_EQ(checkerVerdict(builder.sourceOf(0), "vert"), "") << builder.sourceOf(0);
        EXPECT_EQ(checkerVerdict(builder.sourceOf(1), "frag"), "") << builder.sourceOf(1);
        std::unique_ptr<GLSLProgram> linked = builder.link();
        // The sources are printed with the log, because the driver's messages refer to lines in
        // them.
        if (!linked)
            ADD_FAILURE() << builder.diagnosticText() << "\n"
                          << builder.sourceOf(0) << "\n"
                          << builder.sourceOf(1);
        return linked;
    }

    std::unique_ptr<EAGLContext> m_context;
};

TEST_F(KGALDriverTest, SamplersTakeTheirUnitsAndTheConstantsTheirTable)
{
    use(EAGLContext::kAPI2);
    // Format 2 on s0 makes the translation read a second texture for alpha, declared as w0 next to
    // s0.
    const std::vector<uint8_t> fragment
        = program("fragment 1\ntex t0, v0, s0<format=2,special=8>\ntex t1, v0, s1\nadd o0, t0, t1\n");
    kgal::KGALProgramUsage usage;
    kgal::analyzeProgram(fragment.data(), fragment.size(), usage);
    GLSLProgramBuilder builder;
    ASSERT_TRUE(translate(builder, "vertex 1\nadd o0, a0, c2\nmov v0, c7\n").ok);
    ASSERT_TRUE(
        kgal::translateKGAL(builder, 1, fragment.data(), fragment.size(), usage, nullptr, nullptr, false, 2));
    // The declaration order is also the order of units: s0 takes 0, w0 takes 1 and s1 moves up to
    // 2.
    EXPECT_NE(
        builder.sourceOf(1).find("uniform sampler2D s0;\nuniform sampler2D w0;\nuniform sampler2D s1;\n"),
        std::string::npos);
    const std::vector<GLSLProgramBuilder::SamplerBinding>& units = builder.samplerBindings(1);
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[1].name, "w0");
    EXPECT_EQ(units[1].unit, 1);
    EXPECT_EQ(units[2].name, "s1");
    EXPECT_EQ(units[2].unit, 2) << "the alpha texture took unit 1";
    std::unique_ptr<GLSLProgram> linked = builder.link();
    ASSERT_NE(linked, nullptr);
    const std::vector<GLint>& table = linked->kgalUniforms();
    // Entry 1 is the highest fragment constant read and entries from 2 are the fragment locations;
    // entry 202 is the highest vertex constant and entries from 203 are the 250 vertex locations,
    // which leaves 453 as the last. Here c2 and c7 are read, so 205 and 210 hold locations, 206 is
    // -1 and entry 202 is 7.
    ASSERT_EQ(table.size(), 454u);
    EXPECT_EQ(table[0], -1);
    EXPECT_GE(table[203 + 2], 0);
    EXPECT_GE(table[203 + 7], 0);
    EXPECT_EQ(table[203 + 3], -1);
    EXPECT_EQ(table[202], 7);
    EXPECT_EQ(table[1], -1) << "no fragment constants";
    EXPECT_GE(table[453], 0);

    // Fragment constants; a driver of this API links no program without a
    // vertex shader, and the builder keeps what it said.
    GLSLProgramBuilder withConstants;
    ASSERT_TRUE(translate(withConstants, "fragment 1\nmov o0, c4\n").ok);
    EXPECT_EQ(withConstants.link(), nullptr);
    EXPECT_NE(withConstants.diagnosticText(), "");
    // Empties the builder after the failed link, so that it can take a new pair.
    withConstants.reset();
    ASSERT_TRUE(translate(withConstants, "vertex 1\nmov o0, a0\n").ok);
    ASSERT_TRUE(translate(withConstants, "fragment 1\nmov o0, c4\n").ok);
    std::unique_ptr<GLSLProgram> pair = withConstants.link();
    ASSERT_NE(pair, nullptr) << withConstants.diagnosticText();
    // Only c4 is read, so the highest is 4 and its location sits at 2 + 4.
    EXPECT_EQ(pair->kgalUniforms()[1], 4);
    EXPECT_GE(pair->kgalUniforms()[2 + 4], 0);
}

// One small pair per opcode and register form, linked at both levels.
TEST_F(KGALDriverTest, EveryOpcodeCompilesAndLinksAtBothLevels)
{
    // The same vertex program in both versions. At level 3 a version 2 program becomes ES 3 text
    // and a version 1 program does not, and GLSL ES does not let the two languages link together,
    // so each fragment list needs the vertex program of its own version.
    const char* const vertex1 = "vertex 1\nmov o0, a0\nmov v0, a1\nmov v1, a2\n";
    const char* const vertex2 = "vertex 2\nmov o0, a0\nmov v0, a1\nmov v1, a2\n";
    const struct {
        const char* name;
        const char* fragment;
    } fragments[] = {
        { "mov", "mov o0, v0" },
        { "add", "add o0, v0, v1" },
        { "sub", "sub o0, v0, v1" },
        { "mul", "mul o0, v0, c0" },
        { "div", "div o0, v0, v1" },
        { "rcp", "rcp t0, v0\nmov o0, t0" },
        { "min", "min o0, v0, v1" },
        { "max", "max o0, v0, v1" },
        { "frc", "frc t0, v0\nmov o0, t0" },
        { "sqt", "sqt t0, v0\nmov o0, t0" },
        { "rsq", "rsq t0, v0\nmov o0, t0" },
        { "pow", "pow o0, v0, v1" },
        { "log", "log t0, v0\nmov o0, t0" },
        { "exp", "exp t0, v0\nmov o0, t0" },
        { "nrm", "nrm t0.xyz, v0\nmov t0.w, v1\nmov o0, t0" },
        { "sin", "sin t0, v0\nmov o0, t0" },
        { "cos", "cos t0, v0\nmov o0, t0" },
        { "crs", "crs t0.xyz, v0, v1\nmov t0.w, v1\nmov o0, t0" },
        { "dp3", "dp3 t0, v0, v1\nmov o0, t0" },
        { "dp4", "dp4 t0, v0, v1\nmov o0, t0" },
        { "abs", "abs t0, v0\nmov o0, t0" },
        { "neg", "neg t0, v0\nmov o0, t0" },
        { "sat", "sat t0, v0\nmov o0, t0" },
        { "m33", "m33 t0.xyz, v0, c0\nmov t0.w, v1\nmov o0, t0" },
        { "m44", "m44 o0, v0, c0" },
        { "m43", "m43 t0.xyz, v0, c0\nmov t0.w, v1\nmov o0, t0" },
        { "kil", "kil v0.x\nmov o0, v0" },
        { "tex", "tex t0, v0, s0<bias=4>\nmov o0, t0" },
        { "tex cube", "tex t0, v0, s0<dim=cube>\nmov o0, t0" },
        { "sge", "sge o0, v0, v1" },
        { "slt", "slt t0.x, v0.x, v1.x\nmov t0.yzw, v0\nmov o0, t0" },
        { "seq", "seq o0, v0, v1" },
        { "sne", "sne o0, v0, v1" },
        { "internal constants", "add o0, v0, c0" },
    };
    // One value serves twice, as the API of the context and as the level the translation is given.
    for (int32_t api : { int32_t(EAGLContext::kAPI2), int32_t(EAGLContext::kAPI3) }) {
        use(api);
        for (const auto& f : fragments) {
            SCOPED_TRACE(std::string(f.name) + " at level " + std::to_string(api));
            const std::string text = std::string("fragment 1\n") + f.fragment + "\n";
            // Validated first, so that a mistake in the text itself is not taken for a fault of
            // the translation.
            ASSERT_EQ(kgaltest::validate(program(text)).id, 0);
            // The linked program is a temporary and is destroyed at the end of the statement,
            // while its context is still current.
            EXPECT_NE(link(vertex1, text, api), nullptr);
        }
        // Derivatives and blocks are tried in version 2; kil is here again because its version 2
        // form discards in place instead of wrapping main.
        const struct {
            const char* name;
            const char* fragment;
        } later[] = {
            { "ddx", "ddx t0, v0\nmov o0, t0" },
            { "ddy", "ddy t0, v0\nmov o0, t0" },
            { "blocks", "mov t0, v0\nife v0.x, v1.x\nmov t0, v1\nels\nmov t0, c0\neif\nmov o0, t0" },
            { "kil", "kil v0.x\nmov o0, v0" },
        };
        for (const auto& f : later) {
            SCOPED_TRACE(std::string(f.name) + " version 2 at level " + std::to_string(api));
            EXPECT_NE(link(vertex2, std::string("fragment 2\n") + f.fragment + "\n", api), nullptr);
        }
        SCOPED_TRACE("indirect vertex constants at level " + std::to_string(api));
        // Covers both indirect forms, with an offset and without one, through two different
        // components of a1.
        EXPECT_NE(link("vertex 1\nadd o0, a0, c[a1.x+3]\nmov v0, c[a1.y]\n", "fragment 1\nmov o0, v0\n", api),
            nullptr);
    }
}

} // namespace
