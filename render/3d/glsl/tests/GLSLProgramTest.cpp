// The builder's source assembly and the program's uniform-location cache,
// on the system's driver (a headless API 2 context), and the constant
// setters every program object inherits.
#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/gl/GLTestTables.h"
#include "render/3d/glsl/GLSLProgramBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class GLSLProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_context = EAGLContext::create(EAGLContext::kAPI2);
        ASSERT_NE(m_context, nullptr);
        ASSERT_TRUE(EAGLContext::setCurrentContext(m_context.get()));
    }
    void TearDown() override { EAGLContext::setCurrentContext(nullptr); }

    // A pair that uses u_color and u_offset.
    static void fillPair(GLSLProgramBuilder& builder)
    {
        builder.appendDeclarations(0, "attribute vec2 a_position;\nuniform vec4 u_offset;\n");
        builder.appendBody(0, "gl_Position = vec4(a_position, 0.0, 1.0) + u_offset;\n");
        builder.addAttributeBinding(0, "a_position");
        builder.appendDeclarations(1, "precision mediump float;\nuniform vec4 u_color;\n");
        builder.appendDeclarations(1, "uniform sampler2D u_texture;\n");
        builder.appendBody(1, "gl_FragColor = u_color * texture2D(u_texture, vec2(0.5));\n");
        builder.addSamplerBinding(3, "u_texture", 1);
    }

    std::unique_ptr<EAGLContext> m_context;
};

TEST_F(GLSLProgramTest, SectionsWrapTheBodyInMain)
{
    GLSLProgramBuilder builder;
    EXPECT_EQ(builder.sourceOf(0), "");
    builder.appendDeclarations(0, "X");
    builder.appendBody(0, "Y");
    EXPECT_EQ(builder.sourceOf(0), "Xvoid main() {\nY}");
    // A body alone makes the section assembled too.
    builder.appendBody(1, "Z");
    EXPECT_EQ(builder.sourceOf(1), "void main() {\nZ}");
    builder.reset();
    EXPECT_EQ(builder.sourceOf(0), "");
    EXPECT_EQ(builder.sourceOf(1), "");
}

TEST_F(GLSLProgramTest, LinkBindsAttributesAndSamplers)
{
    GLSLProgramBuilder builder;
    fillPair(builder);
    std::unique_ptr<GLSLProgram> program = builder.link();
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(gl().glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_TRUE(program->hasUniform("u_texture"));
    EXPECT_TRUE(program->hasUniform("u_color"));
    EXPECT_FALSE(program->hasUniform("u_missing"));

    // The lists served that link only: a second link of the same sections
    // binds nothing more and still links.
    std::unique_ptr<GLSLProgram> again = builder.link();
    ASSERT_NE(again, nullptr);
}

TEST_F(GLSLProgramTest, ABrokenSourceLinksNoProgram)
{
    GLSLProgramBuilder builder;
    fillPair(builder);
    builder.appendBody(1, "this is not GLSL;\n");
    EXPECT_EQ(builder.link(), nullptr);
}

TEST_F(GLSLProgramTest, LocationsAreCachedByNameAddress)
{
    GLSLProgramBuilder builder;
    fillPair(builder);
    std::unique_ptr<GLSLProgram> program = builder.link();
    ASSERT_NE(program, nullptr);
    program->use();

    static const char kColor[] = "u_color";
    char sameText[] = "u_color";
    GLCallRecorder recorder;
    const float color[4] = { 1, 0, 0, 1 };
    EXPECT_TRUE(program->setUniform4fv(kColor, color, 1));
    EXPECT_TRUE(program->setUniform4fv(kColor, color, 1));
    EXPECT_EQ(recorder.count(GLCall::glGetUniformLocation), 1);
    EXPECT_EQ(program->cachedLocationCount(), 1);
    // The same name at another address is another entry.
    EXPECT_TRUE(program->setUniform4fv(sameText, color, 1));
    EXPECT_EQ(recorder.count(GLCall::glGetUniformLocation), 2);
    EXPECT_EQ(program->cachedLocationCount(), 2);
    EXPECT_EQ(recorder.count(GLCall::glUniform4fv), 3);

    // A missing uniform sets nothing and is not cached.
    EXPECT_FALSE(program->setUniform1f("u_missing", 1));
    EXPECT_EQ(recorder.count(GLCall::glUniform1f), 0);
    EXPECT_EQ(program->cachedLocationCount(), 2);

    // Disabling empties the cache; enabling again starts empty.
    program->setLocationCaching(false);
    EXPECT_EQ(program->cachedLocationCount(), 0);
    EXPECT_TRUE(program->setUniform4fv(kColor, color, 1));
    EXPECT_EQ(program->cachedLocationCount(), 0);
    program->setLocationCaching(true);
    EXPECT_EQ(program->cachedLocationCount(), 0);
    EXPECT_TRUE(program->setUniform4fv(kColor, color, 1));
    EXPECT_EQ(program->cachedLocationCount(), 1);
}

TEST_F(GLSLProgramTest, TheCacheStopsGrowingAtItsLimit)
{
    GLSLProgramBuilder builder;
    fillPair(builder);
    std::unique_ptr<GLSLProgram> program = builder.link();
    ASSERT_NE(program, nullptr);
    program->use();
    std::vector<std::string> names(GLSLProgram::kMaxCachedLocations + 1, "u_color");
    const float color[4] = { 0, 0, 0, 1 };
    for (const std::string& name : names)
        EXPECT_TRUE(program->setUniform4fv(name.c_str(), color, 1));
    EXPECT_EQ(program->cachedLocationCount(), GLSLProgram::kMaxCachedLocations);
}

// A program object that records what reaches its one upload.
class RecordingConstants : public ShaderProgram {
public:
    bool setConstants(Location location, const float* data, int32_t vec4Count) override
    {
        last = location;
        values.assign(data, data + 4 * vec4Count);
        count = vec4Count;
        return true;
    }
    Location last = nullptr;
    std::vector<float> values;
    int32_t count = 0;
};

TEST(ShaderProgramTest, SettersFunnelIntoOneVec4Upload)
{
    RecordingConstants program;
    const uint8_t rgba[4] = { 255, 0, 128, 255 };
    program.setColor("c", rgba);
    ASSERT_EQ(program.count, 1);
    EXPECT_FLOAT_EQ(program.values[0], 1.0f);
    EXPECT_FLOAT_EQ(program.values[1], 0.0f);
    EXPECT_NEAR(program.values[2], 0.50196f, 1e-5);
    EXPECT_FLOAT_EQ(program.values[3], 1.0f);

    program.setVector2("v", 1, 2);
    EXPECT_EQ(program.values, (std::vector<float> { 1, 2, 0, 0 }));
    const float three[3] = { 4, 5, 6 };
    program.setFloat3("v", three);
    EXPECT_EQ(program.values, (std::vector<float> { 4, 5, 6, 0 }));
    program.setFloat("v", three);
    EXPECT_EQ(program.values, (std::vector<float> { 4, 0, 0, 0 }));

    std::vector<float> matrices(32, 1.0f);
    program.setMatrices4x4("m", matrices.data(), 2);
    EXPECT_EQ(program.count, 8);
    program.setMatrix3x4("m", matrices.data());
    EXPECT_EQ(program.count, 3);
}

TEST(ShaderProgramTest, ConstantNamesAreCutToSevenCharacters)
{
    struct Case {
        bool fragment;
        int32_t index;
        const char* expected;
    };
    const Case cases[] = {
        { true, 12, "fc12" },
        { false, 0, "vc0" },
        { true, 100000, "fc10000" },
        { false, 2147483647, "vc21474" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const char* name = ShaderProgram::constantName(c.fragment, c.index);
        EXPECT_STREQ(name, c.expected);
    }
}

} // namespace
