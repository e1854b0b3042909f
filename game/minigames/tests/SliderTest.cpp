// game/minigames/tests/SliderTest.cpp: the base's contract as Ravura Rivuze
// follows it (its tables in place before set-up, the difficulty from the
// prizes won, one report of a loss, the holder left empty), and the maze:
// swipes, slides, walls, crates, leaving the maze and the goal; and the
// cached maze art while the ball slides over it.
#include "game/minigames/MiniGameParts.h"
#include "game/minigames/tests/MiniGameFixture.h"
#include "player/display/SObject.h"
#include "player/display/natives/DisplayObjectObject.h"
#include "render/bitmap/cache/BitmapCache.h"
#include "render/software/surfaces/cached/CachedSurfaceState.h"

#include <cmath>
#include <set>

using namespace tvmplus;
using tvmplus::gametest::MiniGameTest;

namespace {

class SliderTest : public MiniGameTest {
protected:
    explicit SliderTest(GameStart start = GameStart::kOncePerSuite)
        : MiniGameTest(start)
    {
    }
    Atom openSlider(double prizesWon = 0)
    {
        openHost(prizesWon, "slider");
        const Atom g = makeGame("MiniGameSlider", "slider");
        if (prizesWon == 0)
            layMazeOne(g);
        return g;
    }
    // Maze 1 with the goal on (9, 6) and the crates on (2, 4), (3, 4),
    // (4, 4), (2, 5), (3, 5) and (4, 5), whatever the art's own places, and
    // the play prepared again.
    void layMazeOne(Atom g)
    {
        const Atom walls = get(get(g, "clip"), "walls");
        put(get(walls, "finish"), "x", num(460));
        put(get(walls, "finish"), "y", num(310));
        const int crates[6][2] = { { 2, 4 }, { 3, 4 }, { 4, 4 }, { 2, 5 }, { 3, 5 }, { 4, 5 } };
        for (int k = 0; k < 6; ++k) {
            const Atom box = get(walls, "box" + std::to_string(k + 1));
            put(box, "x", num(50 * crates[k][0] + 5));
            put(box, "y", num(50 * crates[k][1] + 5));
        }
        call(g, "reset", { kNullAtom });
    }
    Atom ball(Atom g) { return get(get(g, "clip"), "ball"); }
    // The ball placed at the centre of tile (c, r) and at rest.
    void placeBall(Atom g, int c, int r)
    {
        put(ball(g), "x", num(50 * c + 25));
        put(ball(g), "y", num(50 * r + 25));
    }
    // The clip's mouse is read through the game's scaled layers, in
    // twentieths of a pixel that a binary number mostly cannot hold, so a
    // swipe measured back from it can come out a hair longer than asked (12
    // read as 12.000000000000007). The pointer is moved on to the nearest
    // stage point whose clip point is whole quarters of a pixel, where the
    // frame handler's subtraction is exact.
    void pointerToExactPoint(Atom clip)
    {
        SPOINT& at = m_session.player()->pointerPosition();
        auto exact = [](double v) { return std::floor(v * 4) == v * 4; };
        const SPOINT from = at;
        for (int i = 0; i < 400 && !exact(numberOf(clip, "mouseX")); ++i)
            at.x = from.x + i;
        for (int i = 0; i < 400 && !exact(numberOf(clip, "mouseY")); ++i)
            at.y = from.y + i;
        ASSERT_TRUE(exact(numberOf(clip, "mouseX")) && exact(numberOf(clip, "mouseY")));
    }
    // A press held at the pointer and a swipe of (dx, dy) from it, as the
    // frame handler reads it.
    void swipe(Atom g, double dx, double dy)
    {
        const Atom clip = get(g, "clip");
        pointerToExactPoint(clip);
        ASSERT_EQ(numberOf(clip, "mouseY") - (numberOf(clip, "mouseY") - dy), dy);
        ASSERT_EQ(numberOf(clip, "mouseX") - (numberOf(clip, "mouseX") - dx), dx);
        put(g, "clickStartX", num(numberOf(clip, "mouseX") - dx));
        put(g, "clickStartY", num(numberOf(clip, "mouseY") - dy));
        put(g, "isClicking", kTrueAtom);
        call(g, "updateScreen");
    }
    void slideUntilStopped(Atom g, int limit = 60)
    {
        for (int i = 0; i < limit && get(g, "isMoving") == kTrueAtom; ++i)
            call(g, "updateScreen");
    }
};

TEST_F(SliderTest, TheDifficultyFollowsThePrizesWonAndAFirstGameShowsTheTraining)
{
    ASSERT_EQ(inMovie([&] {
        struct Case {
            double won;
            double difficulty;
            bool training;
        } cases[] = { { 0, 1, true }, { 1, 2, false }, { 13, 14, false } };
        for (const Case& c : cases) {
            const Atom g = openSlider(c.won);
            EXPECT_EQ(numberOf(g, "whichDifficulty"), c.difficulty) << c.won;
            EXPECT_EQ(numberOf(get(get(g, "clip"), "walls"), "currentFrame"), c.difficulty);
            EXPECT_EQ(get(get(get(g, "clip"), "training"), "visible") == kTrueAtom, c.training);
            // setupScreen ran inside the constructor, over the game's own maze table.
            EXPECT_EQ(numberOf(get(g, "levels"), "length"), 14);
            EXPECT_EQ(numberOf(get(g, "level"), "length"), 9);
            call(g, "destroy");
        }
        for (int i = 0; i < 20; ++i) {
            const Atom g = openSlider(20);
            const double d = numberOf(g, "whichDifficulty");
            EXPECT_TRUE(d >= 1 && d <= 14 && d == std::floor(d)) << d;
            call(g, "destroy");
        }
    }),
        "");
}

TEST_F(SliderTest, EveryMazeFramePlacesItsMarkersAndCratesOnOpenTiles)
{
    ASSERT_EQ(inMovie([&] {
        for (int d = 1; d <= 14; ++d) {
            openHost(d - 1, "slider");
            const Atom g = makeGame("MiniGameSlider", "slider");
            const Atom walls = get(get(g, "clip"), "walls");
            ASSERT_EQ(numberOf(walls, "currentFrame"), d);
            std::vector<std::string> names = { "start", "finish" };
            for (int k = 1; k <= 6; ++k)
                names.push_back("box" + std::to_string(k));
            std::set<std::pair<int, int>> tiles;
            for (const std::string& name : names) {
                const Atom marker = get(walls, name);
                const int c = int(std::floor(numberOf(marker, "x") / 50));
                const int r = int(std::floor(numberOf(marker, "y") / 50));
                EXPECT_TRUE(c >= 0 && c < 13 && r >= 0 && r < 9) << d << " " << name;
                EXPECT_EQ(call(g, "checkCollisionTile", { num(c), num(r) }), kFalseAtom) << d << " " << name;
                tiles.insert({ c, r });
            }
            EXPECT_EQ(tiles.size(), names.size()) << d;
            // The maze's walls are drawn: a wall tile lies on each tile the
            // ball collides with, and on no other.
            std::set<std::pair<int, int>> drawn;
            for (int k = 1; !atomIsNullOrUndefined(get(walls, "wall" + std::to_string(k))); ++k) {
                const Atom wall = get(walls, "wall" + std::to_string(k));
                drawn.insert({ int(numberOf(wall, "x")) / 50, int(numberOf(wall, "y")) / 50 });
            }
            for (int c = 0; c < 13; ++c)
                for (int r = 0; r < 9; ++r)
                    EXPECT_EQ(drawn.count({ c, r }) == 1,
                        call(g, "checkCollisionTile", { num(c), num(r) }) == kTrueAtom)
                        << d << ": " << c << "," << r;
            EXPECT_EQ(numberOf(g, "goalXtile"), std::floor(numberOf(get(walls, "finish"), "x") / 50));
            call(g, "destroy");
        }
    }),
        "");
}

TEST_F(SliderTest, ADrawOfZeroStillGivesTheFirstDifficulty)
{
    for (const auto& [draw, level] : { std::pair { 0.0, 1.0 }, { 0.5, 8.0 }, { 0.9999, 14.0 } })
        EXPECT_EQ(game::minigames::difficultyOfDraw(draw), level) << draw;
}

TEST_F(SliderTest, ASwipeMustBeLongerThanTwelvePixelsAndThenSlidesFasterEachFrame)
{
    ASSERT_EQ(inMovie([&] {
        const Atom g = openSlider();
        call(g, "updateScreen"); // the one-frame intro
        ASSERT_EQ(get(g, "isIntro"), kFalseAtom);
        placeBall(g, 1, 2); // row 2 is open to the right up to column 10
        swipe(g, 12, 0);
        EXPECT_EQ(get(g, "isMoving"), kFalseAtom);
        EXPECT_EQ(get(g, "isClicking"), kTrueAtom); // the press stays open
        swipe(g, 13, 0);
        ASSERT_EQ(get(g, "isMoving"), kTrueAtom);
        EXPECT_TRUE(heard("sound minigame_slider_slide.wav"));
        EXPECT_EQ(numberOf(g, "targetFrame"), 5);
        std::vector<double> steps;
        double x = numberOf(ball(g), "x");
        for (int i = 0; i < 3; ++i) {
            call(g, "updateScreen");
            steps.push_back(numberOf(ball(g), "x") - x);
            x = numberOf(ball(g), "x");
        }
        EXPECT_EQ(steps, (std::vector<double> { 12, 14, 16 }));
        slideUntilStopped(g);
        // Stopped at the centre of the tile before the wall at column 11.
        EXPECT_EQ(numberOf(ball(g), "x"), 525);
        EXPECT_TRUE(heard("sound minigame_slider_hitwall.wav"));
        // A diagonal of equal lengths goes vertically: down column 10.
        swipe(g, 20, 20);
        EXPECT_EQ(numberOf(g, "moveDirY"), 1);
        EXPECT_EQ(numberOf(g, "moveDirX"), 0);
        // The speed tops out at 40.
        put(g, "ballSpeed", num(39));
        call(g, "updateScreen");
        EXPECT_EQ(numberOf(g, "ballSpeed"), 40);
    }),
        "");
}

TEST_F(SliderTest, ASwipeIntoAnAdjacentWallOrCrateOnlySounds)
{
    ASSERT_EQ(inMovie([&] {
        const Atom g = openSlider();
        call(g, "updateScreen");
        placeBall(g, 10, 2); // column 11 is a wall
        m_sounds.clear();
        swipe(g, 30, 0);
        EXPECT_EQ(get(g, "isMoving"), kFalseAtom);
        EXPECT_EQ(get(g, "isClicking"), kFalseAtom);
        EXPECT_EQ(numberOf(ball(g), "x"), 525);
        EXPECT_EQ(m_sounds, (std::vector<std::string> { "sound minigame_slider_hitwall.wav" }));
        placeBall(g, 1, 4); // crate 1 lies on (2, 4)
        m_sounds.clear();
        swipe(g, 30, 0);
        EXPECT_EQ(get(g, "isMoving"), kFalseAtom);
        EXPECT_EQ(numberOf(get(get(get(g, "clip"), "walls"), "box1"), "currentFrame"), 1);
        EXPECT_EQ(numberOf(get(g, "boxStates"), "1"), 0);
        EXPECT_EQ(m_sounds, (std::vector<std::string> { "sound minigame_slider_hitwall.wav" }));
    }),
        "");
}

TEST_F(SliderTest, ACrateHitTwiceBreaksAndLetsTheBallBy)
{
    ASSERT_EQ(inMovie([&] {
        const Atom g = openSlider();
        call(g, "updateScreen");
        const Atom box = get(get(get(g, "clip"), "walls"), "box4"); // on (2, 5)
        for (int hit = 1; hit <= 2; ++hit) {
            placeBall(g, 0, 5);
            swipe(g, 30, 0);
            ASSERT_EQ(get(g, "isMoving"), kTrueAtom);
            slideUntilStopped(g);
            EXPECT_EQ(numberOf(ball(g), "x"), 75) << hit;
            EXPECT_EQ(numberOf(box, "currentFrame"), hit + 1);
        }
        EXPECT_EQ(logged("Play Break Block"), 2);
        placeBall(g, 0, 5);
        swipe(g, 30, 0);
        slideUntilStopped(g);
        // Through crate 4's broken tile, up to crate 5 on (3, 5).
        EXPECT_EQ(numberOf(ball(g), "x"), 125);
    }),
        "");
}

TEST_F(SliderTest, LeavingTheMazeLosesAndTheHostHearsOnceThirtyFramesLater)
{
    ASSERT_EQ(inMovie([&] {
        const Atom g = openSlider();
        call(g, "updateScreen");
        placeBall(g, 1, 6); // row 6 is open to the left edge
        swipe(g, -30, 0);
        int slid = 0;
        while (get(g, "isFinished") != kTrueAtom && slid < 30) {
            call(g, "updateScreen");
            ++slid;
        }
        ASSERT_EQ(get(g, "isFinished"), kTrueAtom);
        EXPECT_LT(numberOf(ball(g), "x"), -50);
        EXPECT_TRUE(heard("music customer_decent.wav"));
        markHost();
        frames(g, 29);
        EXPECT_FALSE(hostHeard());
        call(g, "updateScreen");
        EXPECT_TRUE(hostHeard());
        EXPECT_TRUE(atomIsNullOrUndefined(get(m_host, "wonPrizeSKU")));
        EXPECT_EQ(get(m_host, "wonPrizeIsClothing"), kFalseAtom);
        EXPECT_EQ(textOf(get(m_host, "wonPrizeClothingMode")), "");
        markHost();
        frames(g, 60);
        EXPECT_FALSE(hostHeard());
        call(g, "destroy");
        EXPECT_EQ(numberOf(holder(), "numChildren"), 0);
        EXPECT_TRUE(atomIsNullOrUndefined(get(g, "clip")));
    }),
        "");
}

TEST_F(SliderTest, TheGoalWinsAndPressesInTheTopStripAreIgnored)
{
    ASSERT_EQ(inMovie([&] {
        const Atom g = openSlider();
        const Atom clip = get(g, "clip");
        // The intro ignores presses.
        pointerTo(clip, 300, 200);
        call(g, "clickScreen", { kNullAtom });
        EXPECT_EQ(get(g, "isClicking"), kFalseAtom);
        call(g, "updateScreen");
        pointerTo(clip, 300, 39);
        call(g, "clickScreen", { kNullAtom });
        EXPECT_EQ(get(g, "isClicking"), kFalseAtom) << numberOf(clip, "mouseY");
        pointerTo(clip, 300, 200);
        call(g, "clickScreen", { kNullAtom });
        EXPECT_EQ(get(g, "isClicking"), kTrueAtom);
        EXPECT_NEAR(numberOf(g, "clickStartY"), 200, 0.1);
        call(g, "releaseScreen", { kNullAtom });
        EXPECT_EQ(get(g, "isClicking"), kFalseAtom);
        // The goal on (9, 6): from (10, 6) leftwards.
        placeBall(g, 10, 6);
        swipe(g, -30, 0);
        slideUntilStopped(g);
        EXPECT_EQ(get(g, "didHitGoal"), kTrueAtom);
        EXPECT_EQ(numberOf(ball(g), "x"), 475);
        EXPECT_EQ(logged("Play Boing"), 1);
        EXPECT_TRUE(heard("music customer_happy.wav"));
        EXPECT_EQ(numberOf(g, "amountToWin"), 1);
    }),
        "");
}

// The maze art is cached as a bitmap at reset. While the ball slides across
// row 2 and back, the host's frame driving the game as it does in play, for
// longer than the player's bitmap cache keeps pixels it sees unused, the
// walls' surface is drawn from on every frame the ball moves over it and
// never painted again.
// A game of its own: the hosts the suite's other tests leave playing would
// run their timelines under its frames.
class SliderWallsTest : public SliderTest {
protected:
    SliderWallsTest()
        : SliderTest(GameStart::kEachTest)
    {
    }
};

TEST_F(SliderWallsTest, TheCachedWallsAreDrawnButNeverPaintedAgainWhileTheBallSlides)
{
    Atom g = kNullAtom;
    SObject* walls = nullptr;
    ASSERT_EQ(inMovie([&] {
        g = openSlider();
        call(get(m_host, "clip"), "gotoAndStop", { text("showgame") });
        put(m_host, "miniGame", g);
        call(g, "updateScreen");
        placeBall(g, 1, 2);
        walls = static_cast<DisplayObjectObject*>(game::objectOf(get(get(g, "clip"), "walls")))->node();
    }),
        "");
    m_session.runFrame();
    ASSERT_NE(walls->ownTarget(), nullptr);
    const CachedSurfaceState* state = findCachedState(walls->ownTarget());
    ASSERT_NE(state, nullptr);
    ASSERT_GT(state->paintedRects, 0u);
    const uint64_t painted = state->paintedRects;
    const uint64_t drawn = state->quadDraws + state->blits;
    int slides = 0;
    for (uint32_t frame = 0; frame < BitmapCache::kMaxAge + 60; ++frame) {
        ASSERT_EQ(inMovie([&] {
            if (get(g, "isMoving") == kTrueAtom)
                return;
            swipe(g, numberOf(ball(g), "x") < 300 ? 30 : -30, 0);
            ASSERT_EQ(get(g, "isMoving"), kTrueAtom);
            ++slides;
        }),
            "");
        m_session.runFrame();
    }
    EXPECT_GT(slides, 10);
    EXPECT_EQ(state->paintedRects, painted);
    EXPECT_FALSE(state->evicted);
    EXPECT_GT(state->quadDraws + state->blits, drawn + BitmapCache::kMaxAge);
    EXPECT_NE(walls->ownTarget()->pixelSurface(), nullptr);
    ASSERT_EQ(inMovie([&] { put(m_host, "miniGame", kNullAtom); }), "");
}

} // namespace
