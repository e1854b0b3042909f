// Drawing GPU shapes on the system's driver: the flattening tolerance and
// its rebuild window, a shape disabled by a failed flatten, buffers kept and
// restored, strokes left out of mask content and under a singular matrix,
// morph groups at a held ratio, and triangle meshes.
#include "player/display/SObject.h"
#include "render/gpu/renderer/GPUBufferObject.h"
#include "render/gpu/renderer/GPUTexture.h"
#include "render/gpu/renderer/tests/RendererTestSupport.h"
#include "render/gpu/shapes/GPUFillStyles.h"
#include "render/gpu/shapes/GPUMorphRecorder.h"
#include "render/gpu/shapes/GPUShapeBuilder.h"
#include "render/gpu/shapes/ShapeRenderGroup.h"
#include "render/gpu/shapes/draw/GPUTriangleMesh.h"
#include "render/gpu/shapes/draw/ShapeDrawing.h"

#include <limits>

namespace rendertest {
namespace {

MATRIX scaleMatrix(int32_t a, int32_t d, int32_t b = 0, int32_t c = 0)
{
    MATRIX m;
    m.a = a;
    m.b = b;
    m.c = c;
    m.d = d;
    return m;
}

TransformState stateWith(const MATRIX& m)
{
    TransformState state;
    state.matrix = m;
    return state;
}

// A 400 x 400 twip square with a curved side, filled with fill 1 and, when
// stroked, outlined with line 1 (thick, 80 twips).
std::unique_ptr<GPUShape> square(GPUShapeBuilder& builder, bool stroked)
{
    builder.begin(1, stroked ? 1 : 0);
    builder.setFill0(1, true);
    if (stroked)
        builder.setLineStyle(1);
    builder.moveTo(0, 0);
    builder.lineTo(400, 0);
    builder.curveTo(600, 200, 400, 400);
    builder.lineTo(0, 400);
    builder.lineTo(0, 0);
    std::unique_ptr<GPUShape> shape = builder.end();
    auto fill = std::make_unique<GPUSolidFill>();
    fill->setColour(0xFF3060A0);
    shape->setFillObject(1, std::move(fill));
    if (stroked) {
        auto line = std::make_unique<GPULineStyle>();
        line->setWidth(80);
        auto paint = std::make_unique<GPUSolidFill>();
        paint->setColour(0xFF102030);
        line->setFill(std::move(paint));
        shape->setLineObject(1, std::move(line));
    }
    return shape;
}

// Two triangles over a 400-twip square, filled with fill.
std::unique_ptr<GPUTriangleMesh> squareMesh(GPUBitmapFill& fill)
{
    const float vertices[8] = { 0, 0, 400, 0, 400, 400, 0, 400 };
    const int32_t indices[6] = { 0, 1, 2, 0, 2, 3 };
    TriangleMeshInput input;
    input.setVertices(vertices, 4);
    input.setIndices(indices, 6);
    input.setFill(&fill);
    return buildTriangleMesh(input);
}

class ShapeDrawTest : public RendererFixture {
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        installGPUShapeDrawing();
        const SRECT all { 0, 100, 0, 50 };
        ASSERT_TRUE(renderer->beginFrame(nullptr, &all, 1, 0xFF000000));
    }
    void TearDown() override
    {
        renderer->endFrame(nullptr);
        RendererFixture::TearDown();
    }
    static int32_t draws(const GLCallLog& log)
    {
        return log.count(GLCall::glDrawArrays) + log.count(GLCall::glDrawElements);
    }

    GPUShapeBuilder builder;
};

TEST(ShapeToleranceTest, TheSquaredToleranceFollowsTheLargerAxisScale)
{
    struct Case {
        const char* name;
        MATRIX matrix;
        int32_t aa;
        int32_t expected;
    };
    MATRIX nan;
    nan.form = MATRIX::kFloat;
    nan.a = nan.d = MATRIX::floatWord(std::numeric_limits<float>::quiet_NaN());
    nan.b = nan.c = 0;
    const Case cases[] = {
        { "identity", MATRIX {}, 1, 0 }, // (0.5)^2 / 1 = 0.25
        { "identity at factor 4", MATRIX {}, 4, 4 },
        { "a 1/16 scale", scaleMatrix(4096, 4096), 1, 64 },
        { "the larger axis counts", scaleMatrix(4096, 65536), 1, 0 },
        { "a zero matrix", scaleMatrix(0, 0), 1, 16777216 },
        { "a tiny scale is capped", scaleMatrix(1, 1), 1, 16777216 },
        { "NaN draws straight chords", nan, 1, 16777216 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(squaredTolerance(c.matrix, c.aa), c.expected) << c.name;
}

TEST_F(ShapeDrawTest, TheToleranceIsAtLeastTheMinimumAndRebuildsOutsideAFactorOfFour)
{
    auto shape = square(builder, false);
    ASSERT_TRUE(shape->draw(renderer.get(), stateWith(MATRIX {}), nullptr, nullptr));
    EXPECT_EQ(shape->flattenedTolerance(), 1); // max(0, minTolerance 1)

    struct Step {
        int32_t scale; // 16.16
        int32_t flattened;
    };
    const Step steps[] = {
        { 4096, 64 }, // 1/16: rebuilt from 1
        { 6144, 64 }, // zoomed 1.5x: 28 lies inside [16, 256]
        { 12288, 7 }, // zoomed 3x from 1/16: 7 < 16, rebuilt
        { 0, 16777216 }, // a zero matrix: straight chords
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(shape->draw(renderer.get(), stateWith(scaleMatrix(s.scale, s.scale)), nullptr, nullptr));
        EXPECT_EQ(shape->flattenedTolerance(), s.flattened) << s.scale;
    }
}

TEST_F(ShapeDrawTest, BuffersAreKeptAcrossDrawsAndRestoredWhenLost)
{
    auto shape = square(builder, false);
    const TransformState state = stateWith(MATRIX {});
    // One log at a time: each passes its calls on to the table it replaced.
    GLCallLog log;
    ASSERT_TRUE(shape->draw(renderer.get(), state, nullptr, nullptr));
    EXPECT_EQ(log.count(GLCall::glBufferData), 2); // points, fill indices
    EXPECT_EQ(draws(log), 1);
    ASSERT_NE(shape->pointBuffer(), nullptr);

    log.clear();
    ASSERT_TRUE(shape->draw(renderer.get(), state, nullptr, nullptr));
    EXPECT_EQ(log.count(GLCall::glBufferData), 0);
    EXPECT_EQ(draws(log), 1);

    // A lost point buffer is made and filled anew.
    shape->pointBuffer()->releaseBuffer();
    log.clear();
    ASSERT_TRUE(shape->draw(renderer.get(), state, nullptr, nullptr));
    EXPECT_EQ(log.count(GLCall::glBufferData), 1);
    EXPECT_TRUE(shape->pointBuffer()->isValid());

    // A shape without buffers draws from client memory.
    auto client = square(builder, false);
    client->disableBuffers();
    log.clear();
    ASSERT_TRUE(client->draw(renderer.get(), state, nullptr, nullptr));
    EXPECT_EQ(log.count(GLCall::glBufferData), 0);
    EXPECT_EQ(draws(log), 1);
    EXPECT_EQ(client->pointBuffer(), nullptr);
}

TEST_F(ShapeDrawTest, AFailedFlattenDisablesTheShapeForGood)
{
    // Curves of this height never flatten within 16-bit indices at the
    // finest tolerance.
    builder.begin(1, 0);
    builder.setFill0(1, false);
    builder.moveTo(0, 0);
    for (int32_t i = 1; i <= 300; ++i)
        builder.curveTo(i * 1000 - 500, (i % 2) ? 1000000 : -1000000, i * 1000, 0);
    auto shape = builder.end();
    shape->setFillObject(1, std::make_unique<GPUSolidFill>());
    GLCallLog log;
    EXPECT_FALSE(shape->draw(renderer.get(), stateWith(MATRIX {}), nullptr, nullptr));
    EXPECT_EQ(shape->minTolerance(), 0);
    // Even at a scale that would flatten it.
    EXPECT_FALSE(shape->draw(renderer.get(), stateWith(scaleMatrix(1, 1)), nullptr, nullptr));
    EXPECT_EQ(draws(log), 0);
    // Without a renderer nothing draws either.
    auto other = square(builder, false);
    EXPECT_FALSE(other->draw(nullptr, stateWith(MATRIX {}), nullptr, nullptr));
}

TEST_F(ShapeDrawTest, StrokesAreLeftOutOfMaskContentAndUnderASingularMatrix)
{
    struct Case {
        const char* name;
        MATRIX matrix;
        bool mask;
        bool override;
        bool strokes;
    };
    const Case cases[] = {
        { "plain", MATRIX {}, false, false, true },
        { "mask content", MATRIX {}, true, false, false },
        { "singular", scaleMatrix(65536, 0), false, false, false },
        { "singular skew", scaleMatrix(65536, 65536, 65536, 65536), false, false, false },
        { "override fill", MATRIX {}, false, true, false },
    };
    GPUSolidFill override;
    override.setColour(0xFFFFFFFF);
    for (const Case& c : cases) {
        auto shape = square(builder, true);
        if (c.mask)
            renderer->beginMask(SRECT { 0, 100, 0, 50 });
        GLCallLog log;
        ASSERT_TRUE(
            shape->draw(renderer.get(), stateWith(c.matrix), nullptr, c.override ? &override : nullptr))
            << c.name;
        const int32_t count = draws(log);
        if (c.mask) {
            renderer->endMaskContent();
            renderer->popMask();
        }
        // One draw for the fill; a thick stroke adds its body (and pieces).
        if (c.strokes)
            EXPECT_GE(count, 2) << c.name;
        else
            EXPECT_EQ(count, 1) << c.name;
    }
}

TEST_F(ShapeDrawTest, MorphGroupsBuildOncePerRatioAndCountAsUsed)
{
    GPUMorphRecorder recorder(&builder);
    recorder.begin(1, 0);
    recorder.setFill0(1);
    const MorphPoint corners[4][2] = { { { 0, 0 }, { 0, 0 } }, { { 400, 0 }, { 800, 0 } },
        { { 400, 400 }, { 800, 800 } }, { { 0, 400 }, { 0, 800 } } };
    recorder.moveTo(corners[0][0], corners[0][1]);
    for (int i = 1; i <= 4; ++i)
        recorder.lineTo(corners[i % 4][0], corners[i % 4][1]);
    auto morph = recorder.end();
    auto fill = std::make_unique<GPUMorphSolidFill>();
    fill->setColours(0xFFFF0000, 0xFF0000FF);
    morph->setFillObject(1, std::move(fill));
    auto* group = new MorphRenderGroup;
    GPUMorphShape* part = morph.get();
    group->addPart(std::move(morph));
    RenderDataCache& cache = *renderer->getRenderDataCache();
    cache.insert(group);
    const int32_t stamp = group->useStamp();

    const TransformState state = stateWith(MATRIX {});
    GLCallLog log;
    group->draw(renderer.get(), state, nullptr, 0.5f);
    GPUShape* built = part->built();
    ASSERT_NE(built, nullptr);
    group->draw(renderer.get(), state, nullptr, 0.5f);
    EXPECT_EQ(part->built(), built);
    EXPECT_EQ(draws(log), 2);
    // Rebuilt shapes draw from client memory.
    EXPECT_EQ(log.count(GLCall::glBufferData), 0);
    EXPECT_NE(group->useStamp(), stamp);
    EXPECT_EQ(cache.head(), group);
}

TEST_F(ShapeDrawTest, AMeshDrawsWithOneSetUpAndOneCall)
{
    GPUBitmapFill fill; // no texture: the set-up refuses
    auto mesh = squareMesh(fill);
    ASSERT_NE(mesh, nullptr);
    GLCallLog log;
    EXPECT_FALSE(mesh->draw(renderer.get(), stateWith(MATRIX {}), nullptr, nullptr));
    EXPECT_FALSE(mesh->drawDefault(renderer.get(), stateWith(MATRIX {}), nullptr));
    EXPECT_EQ(draws(log), 0);
}

// A drawing's kept geometry is a group of its batches' shapes and bitmap
// triangle meshes: the group draws each part as it draws by default, so a
// mesh, which draws only so, shows too.
TEST_F(ShapeDrawTest, AGroupDrawsItsShapesAndItsTriangleMeshes)
{
    std::unique_ptr<GPUTexture> texture(renderer->createTexture(this));
    ASSERT_TRUE(texture->allocate(*renderer, 8, 8, kFormatRGBA));
    GPUBitmapFill fill;
    fill.setTextureSource(texture.get());
    auto mesh = squareMesh(fill);
    ASSERT_NE(mesh, nullptr);
    ShapeRenderGroup group;
    group.addPart(square(builder, false));
    group.addPart(std::move(mesh));
    GLCallLog log;
    EXPECT_TRUE(group.draw(renderer.get(), stateWith(MATRIX {}), nullptr));
    EXPECT_EQ(draws(log), 2);
}

} // namespace
} // namespace rendertest
