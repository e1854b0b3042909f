// Static text on the system's driver: each glyph's outline is decoded once
// into a mesh its font keeps, drawn again from there on later frames and by
// other text of the same font; the meshes go with the font or with the
// renderer, whichever goes first.
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/GPUNodeHooks.h"
#include "player/display/GlyphMeshTable.h"
#include "player/movie/FontCharacter.h"
#include "player/movie/tests/TimelineSupport.h"
#include "render/gpu/renderer/tests/RendererTestSupport.h"
#include "render/gpu/shapes/draw/GPUNodeDrawing.h"
#include "tools/movie/MediaTags.h"

#include <algorithm>
#include <vector>

namespace rendertest {
namespace {

using qmvwriter::ShapeRecord;
using qmvwriter::TagStream;

constexpr uint16_t kFontId = 1;
constexpr uint16_t kTextId = 2;
constexpr uint16_t kOtherTextId = 3;

// A DefineFont3 square for 'A' and a triangle for 'B'.
qmvwriter::FontDefinition twoGlyphFont()
{
    ShapeRecord start = ShapeRecord::moveTo(0, 0);
    start.fill1 = 1;
    qmvwriter::Glyph square;
    square.code = 'A';
    square.advance = 8000;
    square.bounds = { 0, 6000, -6000, 0 };
    square.outline = { start, ShapeRecord::lineBy(6000, 0), ShapeRecord::lineBy(0, -6000),
        ShapeRecord::lineBy(-6000, 0), ShapeRecord::lineBy(0, 6000) };
    qmvwriter::Glyph triangle;
    triangle.code = 'B';
    triangle.advance = 8000;
    triangle.bounds = { 0, 6000, -6000, 0 };
    triangle.outline = { start, ShapeRecord::lineBy(6000, 0), ShapeRecord::lineBy(-3000, -6000),
        ShapeRecord::lineBy(-3000, 6000) };
    qmvwriter::FontDefinition font;
    font.id = kFontId;
    font.name = "Shapes";
    font.glyphs = { square, triangle };
    font.ascent = 8000;
    font.descent = 1000;
    return font;
}

qmvwriter::TextDefinition textOf(uint16_t id, std::vector<std::pair<uint32_t, int32_t>> glyphs)
{
    qmvwriter::TextRun run;
    run.fontId = kFontId;
    run.height = 800;
    run.color = qmvwriter::Rgba { 0x20, 0x40, 0x80, 0xFF };
    run.x = 100;
    run.y = 600;
    for (const auto& [glyph, advance] : glyphs)
        run.glyphs.push_back({ glyph, advance });
    qmvwriter::TextDefinition text;
    text.id = id;
    text.bounds = { 0, 1900, 0, 900 };
    text.runs = { run };
    return text;
}

// "AAB" and, in a second text, "BA".
TagStream textMovie()
{
    TagStream tags;
    qmvwriter::appendDefineFont3(tags, twoGlyphFont());
    qmvwriter::appendDefineText(tags, textOf(kTextId, { { 0, 300 }, { 0, 300 }, { 1, 300 } }));
    qmvwriter::appendDefineText(tags, textOf(kOtherTextId, { { 1, 300 }, { 0, 300 } }));
    tags.showFrame();
    return tags;
}

class StaticTextMeshesTest : public LegacyPlayerFixture {
protected:
    void SetUp() override
    {
        LegacyPlayerFixture::SetUp();
        ASSERT_TRUE(context.driverPresent) << "no headless GL ES 2 context on this host";
        window = std::make_unique<PixelTarget>(100, 50);
        ASSERT_TRUE(window->complete);
        context.target = window.get();
        renderer = std::make_unique<GPURenderer2D>(&context);
        ASSERT_TRUE(renderer->initialize());
        installGPUNodeDrawing();
        movie = timelinetest::loadMovie(player(), timelinetest::movieBytes(textMovie(), 10));
        movie->advanceFrame();
        ASSERT_FALSE(player()->abortFlag());
    }
    void TearDown() override
    {
        movie.reset();
        renderer.reset();
        window.reset();
        EAGLContext::setCurrentContext(nullptr);
        LegacyPlayerFixture::TearDown();
    }
    SObject* textNode(uint16_t id)
    {
        SObject* node = SObject::create(gc(), movie->character(id));
        node->setFlag(SObject::kVisible, true);
        return node;
    }
    // One frame drawing each node; whether each drew.
    bool frame(std::initializer_list<SObject*> nodes)
    {
        const SRECT all { 0, 100, 0, 50 };
        if (!renderer->beginFrame(nullptr, &all, 1, 0xFFFFFFFF))
            return false;
        bool drew = true;
        TransformState state;
        // Twips to pixels.
        state.matrix.a = state.matrix.d = MATRIX::kOne / 20;
        for (SObject* node : nodes)
            drew &= gpuNodeHooks()->drawNode(node, renderer.get(), state, nullptr);
        renderer->endFrame(nullptr);
        return drew;
    }
    GlyphMeshTable* meshesOfFont() { return movie->character(kFontId)->font->glyphMeshes.table; }

    TestDisplayContext context;
    std::unique_ptr<PixelTarget> window;
    std::unique_ptr<GPURenderer2D> renderer;
    std::unique_ptr<ScriptPlayer> movie;
};

TEST_F(StaticTextMeshesTest, ASecondFrameDecodesNoGlyph)
{
    SObject* text = textNode(kTextId);
    const uint64_t before = staticGlyphOutlinesDecoded();
    ASSERT_TRUE(frame({ text }));
    EXPECT_EQ(staticGlyphOutlinesDecoded() - before, 2u) << "two glyphs, the repeated one decoded once";
    ASSERT_NE(meshesOfFont(), nullptr);
    EXPECT_EQ(meshesOfFont()->count(), 2u);
    const std::vector<uint32_t> first = window->pixels();
    const auto inked = std::count_if(first.begin(), first.end(), [](uint32_t p) { return p != 0xFFFFFFFFu; });
    EXPECT_GT(inked, 200) << "three glyphs of about 12 pixels square";

    ASSERT_TRUE(frame({ text }));
    EXPECT_EQ(window->pixels(), first) << "the kept meshes draw the same text";
    ASSERT_TRUE(frame({ text, textNode(kOtherTextId) }));
    EXPECT_EQ(staticGlyphOutlinesDecoded() - before, 2u) << "later frames and other text reuse the meshes";
    EXPECT_EQ(meshesOfFont()->count(), 2u);
}

// The font's meshes are also entries of the renderer's cache, and each side
// may go first without leaving the other a dangling entry (the sanitizers
// watch both).
TEST_F(StaticTextMeshesTest, MeshesGoWithTheFontOrWithTheRenderer)
{
    ASSERT_TRUE(frame({ textNode(kTextId) }));
    const int64_t charged = renderer->getRenderDataCache()->totalSize();
    EXPECT_GT(charged, 0) << "the meshes count against the renderer's budget";

    // A cleared cache (lost GPU resources) empties the table: the next
    // frame decodes again.
    renderer->getRenderDataCache()->clear();
    EXPECT_EQ(meshesOfFont()->count(), 0u);
    const uint64_t before = staticGlyphOutlinesDecoded();
    ASSERT_TRUE(frame({ textNode(kTextId) }));
    EXPECT_EQ(staticGlyphOutlinesDecoded() - before, 2u);

    // The movie (and its font) goes first: the cache forgets the meshes.
    movie.reset();
    EXPECT_EQ(renderer->getRenderDataCache()->totalSize(), 0);

    // The renderer goes first: the font's table is left empty.
    movie = timelinetest::loadMovie(player(), timelinetest::movieBytes(textMovie(), 10));
    movie->advanceFrame();
    ASSERT_TRUE(frame({ textNode(kTextId) }));
    EXPECT_EQ(meshesOfFont()->count(), 2u);
    renderer.reset();
    EXPECT_EQ(meshesOfFont()->count(), 0u);
}

} // namespace
} // namespace rendertest
