// Recording changes on a node and its ancestors, the content version, and a
// node's bounds under a matrix with its stroke margin.
#include "player/core/tests/LegacyPlayerFixture.h"

#include <array>

namespace {

class SObjectBoundsTest : public LegacyPlayerFixture {
protected:
    void TearDown() override
    {
        m_ownThreads.clear();
        m_movies.clear();
        LegacyPlayerFixture::TearDown();
    }
    // A node of kind whose thread's movie has the given version, with edge
    // bounds 0..1000 square and a stroke margin of 40 twips.
    SObject* shape(int version, int32_t kind = CharacterDefinition::kShape, uint8_t lineScaling = 0)
    {
        m_movies.push_back(std::make_unique<ScriptPlayer>(player()));
        m_movies.back()->setVersion(version);
        m_ownThreads.push_back(std::make_unique<ScriptThread>(player()));
        m_ownThreads.back()->setMovie(m_movies.back().get());
        m_kinds.push_back(std::make_unique<CharacterDefinition>());
        m_kinds.back()->kind = kind;
        SObject* node = SObject::create(gc(), m_kinds.back().get());
        // The thread's root link lets whichever goes first clear the other's.
        m_ownThreads.back()->setRootObject(node);
        node->setThread(m_ownThreads.back().get());
        node->edgeBounds = SRECT { 0, 1000, 0, 1000 };
        node->bounds = SRECT { -40, 1040, -40, 1040 };
        node->lineScaling = lineScaling;
        return node;
    }
    static MATRIX scaled(int32_t a, int32_t d)
    {
        MATRIX m;
        m.a = a;
        m.d = d;
        return m;
    }
    static std::array<int32_t, 4> sides(const SRECT& r) { return { r.xmin, r.xmax, r.ymin, r.ymax }; }

    std::vector<std::unique_ptr<ScriptPlayer>> m_movies;
    std::vector<std::unique_ptr<ScriptThread>> m_ownThreads;
    std::vector<std::unique_ptr<CharacterDefinition>> m_kinds;
};

TEST_F(SObjectBoundsTest, MarkingStopsAtTheFirstAncestorAlreadyMarked)
{
    SObject* top = SObject::create(gc(), nullptr);
    SObject* middle = SObject::create(gc(), nullptr);
    SObject* node = SObject::create(gc(), nullptr);
    top->appendChild(middle);
    middle->appendChild(node);
    middle->addFlags(SObject::kDescendantChanged);
    node->invalidate(SObject::kContentChanged | SObject::kPositionChanged);
    EXPECT_EQ(node->flags() & 0x100003u, 0x100001u) << "the node itself gets only the bits given";
    EXPECT_FALSE(top->hasFlag(SObject::kDescendantChanged)) << "marking stopped at the marked parent";

    middle->clearFlags(SObject::kDescendantChanged);
    node->invalidate();
    EXPECT_TRUE(middle->hasFlag(SObject::kDescendantChanged));
    EXPECT_TRUE(top->hasFlag(SObject::kDescendantChanged));
}

TEST_F(SObjectBoundsTest, ContentVersionComesFromTheThreadsMovie)
{
    SObject* loose = SObject::create(gc(), nullptr);
    EXPECT_EQ(loose->getContentVersion(), 43);
    ScriptThread orphan(player());
    loose->setThread(&orphan);
    EXPECT_EQ(loose->getContentVersion(), 0);
    loose->setThread(nullptr);
    EXPECT_EQ(shape(7)->getContentVersion(), 7);
}

TEST_F(SObjectBoundsTest, StrokeMarginsByVersionModeAndMatrix)
{
    const MATRIX wide = scaled(2 * MATRIX::kOne, MATRIX::kOne);
    // Version 7: the full bounds under the matrix.
    EXPECT_EQ(sides(shape(7)->getTransformedBounds(wide, 20, 8)),
        (std::array<int32_t, 4> { -80, 2080, -40, 1040 }));
    // Version 8, scaled strokes (mode 0): the edges under the matrix plus
    // half the transformed thickness of twice the margin: (vectorLength(160,
    // 80) = 179) / sqrt 2 = 127, (127 + 1) / 2 = 64.
    EXPECT_EQ(sides(shape(8)->getTransformedBounds(wide, 20, 8)),
        (std::array<int32_t, 4> { -64, 2064, -64, 1064 }));
    // Mode 2 (unscaled strokes): the larger image of (80, 80) counts, 160 /
    // 2 = 80, against 40 * 20 / 20 = 40 for the hairline.
    EXPECT_EQ(sides(shape(8, CharacterDefinition::kShape, 2)->getTransformedBounds(wide, 20, 8)),
        (std::array<int32_t, 4> { -80, 2080, -80, 1080 }));
    // Running version 9 grows the far sides by (s + 1) / 2.
    EXPECT_EQ(sides(shape(8)->getTransformedBounds(wide, 20, 9)),
        (std::array<int32_t, 4> { -64, 2074, -64, 1074 }));
    // No strokes: margin 0.
    SObject* plain = shape(8);
    plain->bounds = plain->edgeBounds;
    EXPECT_EQ(sides(plain->getTransformedBounds(wide, 20, 8)), (std::array<int32_t, 4> { 0, 2000, 0, 1000 }));
    // No character: empty.
    EXPECT_TRUE(SObject::create(gc(), nullptr)->getTransformedBounds(wide, 20, 8).isEmpty());
}

TEST_F(SObjectBoundsTest, ARotatedStrokeUses142HundredthsOfTheMargin)
{
    // 90 degrees: b = 1, c = -1, a = d = 0 counts as axis-aligned; 45
    // degrees does not.
    MATRIX turned;
    turned.a = turned.d = 46341;
    turned.b = 46341;
    turned.c = -46341;
    SObject* node = shape(8);
    const SRECT out = node->getTransformedBounds(turned, 20, 8);
    SRECT edges;
    turned.transformRect(node->edgeBounds, &edges);
    // r = 40 * 142 / 100 = 56; L = 112; the image of (112, 112) is (0, 158)
    // long 158, 158 / sqrt 2 = 112, so u = (112 + 1) / 2 = 56.
    EXPECT_EQ(edges.xmin - out.xmin, 56);
    EXPECT_EQ(out.ymax - edges.ymax, 56);
}

TEST_F(SObjectBoundsTest, AMorphCoversItsShapeAtItsRatio)
{
    // Start edges 0..1000 square, end edges 0..3000 by 0..2000, both with a
    // stroke margin of 40: the bounds follow the ratio, the margin stays.
    const struct {
        int version;
        uint16_t ratio;
        std::array<int32_t, 4> expected;
    } cases[] = {
        { 8, 0, { -40, 1040, -40, 1040 } },
        { 8, 32768, { -40, 2040, -40, 1540 } },
        { 8, 65535, { -40, 3040, -40, 2040 } },
        // Older content maps the full bounds at the ratio.
        { 7, 32768, { -40, 2040, -40, 1540 } },
    };
    for (const auto& c : cases) {
        SObject* morph = shape(c.version, CharacterDefinition::kMorphShape);
        m_kinds.back()->endEdgeBounds = SRECT { 0, 3000, 0, 2000 };
        m_kinds.back()->endBounds = SRECT { -40, 3040, -40, 2040 };
        morph->setRatio(c.ratio);
        EXPECT_EQ(sides(morph->getTransformedBounds(scaled(MATRIX::kOne, MATRIX::kOne), 20, 8)), c.expected)
            << "version " << c.version << ", ratio " << c.ratio;
    }
}

TEST_F(SObjectBoundsTest, AShapeInAParentWithAScale9GridUsesMode2)
{
    const MATRIX wide = scaled(2 * MATRIX::kOne, MATRIX::kOne);
    SObject* parent = SObject::create(gc(), nullptr);
    parent->setScale9Grid(SRECT { 100, 900, 100, 900 });
    SObject* node = shape(8, CharacterDefinition::kShape, 0);
    parent->appendChild(node);
    EXPECT_TRUE(node->hasScale9());
    EXPECT_EQ(
        sides(node->getTransformedBounds(wide, 20, 8)), (std::array<int32_t, 4> { -80, 2080, -80, 1080 }));
    // Other kinds do not inherit the grid.
    SObject* sprite = shape(8, CharacterDefinition::kSprite);
    parent->appendChild(sprite);
    EXPECT_FALSE(sprite->hasScale9());
}

} // namespace
