// player/input/tests/HitAreaTest.cpp: objects the pointer finds where their
// hit area lies rather than where they draw: a script button by its
// hit-test state, a sprite by its hitArea sprite.
#include "player/input/tests/PointerFixture.h"
#include "player/movie/ScriptPlayer.h"
#include "tools/movie/Tags.h"

#include <gtest/gtest.h>

namespace {

class HitAreaTest : public PointerFixture {
protected:
    // The interactive object under a view point, by its name ("" for the
    // stage or nothing).
    std::string hitAt(int32_t x, int32_t y)
    {
        SObject* hit = list->hitTestMouse(SPOINT { x, y }, 0);
        return hit ? hooks.nameOf(hit) : "";
    }
    // The square of side pixels at (x, y) pixels, as the body of a shape.
    static std::vector<uint8_t> squareBody(int32_t x, int32_t y, int32_t side)
    {
        return rectangle(x * 20, (x + side) * 20, y * 20, (y + side) * 20, 0xFF3050A0);
    }
    // Defines shape id in the movie's dictionary with the square's bounds.
    static void defineSquare(qmvwriter::TagStream& tags, uint16_t id, int32_t x, int32_t y, int32_t side)
    {
        qmvwriter::ShapeDefinition def;
        def.id = id;
        def.bounds = qmvwriter::Rect { x * 20, (x + side) * 20, y * 20, (y + side) * 20 };
        qmvwriter::appendDefineShape(tags, def);
    }
};

// The button shows a 20-pixel square at (10, 10); its hit-test state is a
// 5-pixel square at (30, 30) that is not on the stage. Only the hit-test
// state takes the pointer, and without one the button takes nothing; it
// follows the button when the button moves.
TEST_F(HitAreaTest, AScriptButtonIsHitWhereItsHitTestStateLies)
{
    SObject* b = button("b", 10, 10, 20);
    b->addFlags(SObject::kTX3Thread);
    SObject* hitState = sprite("hitState", 30, 30, 5);
    stage->removeChild(hitState);
    draw();
    const struct {
        int32_t x, y;
        const char* withState;
    } points[] = { { 15, 15, "" }, { 32, 32, "b" }, { 37, 37, "" } };
    for (const auto& p : points)
        EXPECT_EQ(hitAt(p.x, p.y), "") << "no hit-test state " << p.x << "," << p.y;
    hooks.settings[b].hitTestState = hitState;
    for (const auto& p : points)
        EXPECT_EQ(hitAt(p.x, p.y), p.withState) << p.x << "," << p.y;

    b->matrix.tx = 40 * 20;
    b->invalidate();
    draw();
    EXPECT_EQ(hitAt(32, 32), "");
    EXPECT_EQ(hitAt(72, 32), "b") << "the state moves with the button";

    hooks.settings[b].mouseEnabled = false;
    EXPECT_EQ(hitAt(72, 32), "");
}

// A sprite with a hitArea is hit where that sprite lies on the stage (under
// its own parent's matrix), not where the sprite draws; without one, by
// its own drawing again.
TEST_F(HitAreaTest, ASpriteWithAHitAreaIsHitThroughIt)
{
    SObject* s = sprite("s", 0, 0, 20);
    SObject* holder = container(CharacterDefinition::kSprite, "holder", nullptr);
    holder->addFlags(SObject::kTX3Thread);
    holder->matrix.tx = 60 * 20;
    hooks.settings[holder].mouseEnabled = false;
    SObject* area = sprite("area", 10, 40, 10, holder);
    hooks.settings[area].mouseEnabled = false;
    draw();
    EXPECT_EQ(hitAt(5, 5), "s");
    EXPECT_EQ(hitAt(75, 45), "");

    hooks.settings[s].hitArea = area;
    list->clearHitCache();
    EXPECT_EQ(hitAt(5, 5), "") << "its own drawing no longer counts";
    EXPECT_EQ(hitAt(75, 45), "s");
    EXPECT_EQ(hitAt(15, 45), "") << "the area's own place, without its parent's move";

    hooks.settings[s].hitArea = nullptr;
    EXPECT_EQ(hitAt(5, 5), "s");
}

// A button of older content takes the pointer by its records flagged for
// the hit test: here a 5-pixel square at (30, 30), while it shows a
// 20-pixel one at (10, 10); the records' own place moves with the button,
// and records without the flag give no hit area at all.
TEST_F(HitAreaTest, ALegacyButtonIsHitByItsHitTestRecords)
{
    using qmvwriter::ButtonRecord;
    constexpr uint8_t kUp = 0x01, kHitTest = 0x08;
    const struct {
        const char* what;
        std::vector<ButtonRecord> records;
        std::vector<std::pair<SPOINT, bool>> points;
    } cases[] = {
        { "a small hit record", { ButtonRecord { kUp, 1, 1 }, ButtonRecord { kHitTest, 2, 2 } },
            { { { 15, 15 }, false }, { { 32, 32 }, true }, { { 37, 37 }, false } } },
        { "the hit record moved by its matrix",
            { ButtonRecord { kUp, 1, 1 },
                ButtonRecord { kHitTest, 2, 2, qmvwriter::Matrix { 0x10000, 0, 0, 0x10000, -400, -400 } } },
            { { { 12, 12 }, true }, { { 32, 32 }, false } } },
        { "no hit record", { ButtonRecord { kUp | 0x02 | 0x04, 1, 1 } },
            { { { 15, 15 }, false }, { { 32, 32 }, false } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qmvwriter::TagStream tags;
        defineSquare(tags, 1, 10, 10, 20);
        defineSquare(tags, 2, 30, 30, 5);
        qmvwriter::appendDefineButton2(tags, 3, false, c.records, {});
        std::unique_ptr<ScriptPlayer> movie;
        SObject* b = showMovieCharacter(movie, tags, 3);
        ASSERT_TRUE(b);
        drawCharacterAs(movie->character(1), squareBody(10, 10, 20));
        drawCharacterAs(movie->character(2), squareBody(30, 30, 5));
        hooks.names[b] = "b";
        player()->setButtonState(b, 1, true);
        draw();
        for (const auto& [point, hit] : c.points)
            EXPECT_EQ(hitAt(point.x, point.y), hit ? "b" : "") << point.x << "," << point.y;
        b->freeSubtreeEdges();
        stage->removeChild(b);
    }
}

} // namespace
