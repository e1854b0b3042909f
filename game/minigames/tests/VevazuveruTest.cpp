// game/minigames/tests/VevazuveruTest.cpp: Zuza's Vevazuveru: the timer and
// its bar, the tiles' turns and shakes, the flow's leaks and its way out
// through the end piece, the pour and its emitters' turns, the report; and
// every board solved by turning its free tiles, none solved as laid out.
#include "game/minigames/tests/MiniGameFixture.h"
#include "gen/minigames/VevazuveruLevels.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

using namespace tvmplus;
using tvmplus::gametest::MiniGameTest;

namespace tvmplus::gametest::vevazuverutest {

// The board's model: which sides a tile opens, and a search over the free
// tiles' rotations for a flow from the spigot to the end piece that spills
// nowhere.
std::vector<std::string> openSides(const char* type, int rot)
{
    // Counts quarter turns: 0, 90 and 180 give 0, 1 and 2, and whatever else falls to 3, so
    // callers must keep rotations to 0, 90, 180 or 270. The tables below are indexed by it.
    const int k = rot == 0 ? 0 : rot == 90 ? 1 : rot == 180 ? 2 : 3;
    const std::string t = type;
    if (t == "straight")
        return k % 2 == 0 ? std::vector<std::string> { "left", "right" }
                          : std::vector<std::string> { "up", "down" };
    if (t == "curve") {
        // A clockwise quarter turn carries down to left and right to down, so the curve open down
        // and right at 0 is open down and left at 90.
        const std::vector<std::string> c[]
            = { { "down", "right" }, { "down", "left" }, { "up", "left" }, { "up", "right" } };
        return c[k];
    }
    if (t == "tee") {
        // The closed side goes round clockwise: up at 0, right at 90, down at 180, left at 270.
        const std::vector<std::string> c[] = { { "left", "right", "down" }, { "up", "down", "left" },
            { "left", "right", "up" }, { "up", "down", "right" } };
        return c[k];
    }
    if (t == "all")
        return { "up", "down", "left", "right" };
    // A type that matches none of the names above ends here as a cap with a single opening, a dead
    // end that takes flow in and passes none on.
    const char* caps[] = { "down", "left", "up", "right" };
    return { caps[k] };
}

// A depth-first search with backtracking. It follows the flow tile by tile, keeps the branches not
// yet followed in a list, and after a successful run leaves the winning rotations in rot, where
// the tests read them. The marks in fixed stay set after a success, so a Solver serves one
// successful run.
struct Solver {
    const game::minigames::PipeLevel& level;
    std::array<std::array<int, 5>, 5> rot {};
    // True for a tile the flow has already entered on the path being tried. Its rotation must not
    // change until the search backs out of it.
    std::array<std::array<bool, 5>, 5> fixed {};
    bool free = true; // may turn unlocked tiles

    // Flow about to enter a cell, with the side of that cell it comes in by: flow going up out of
    // (2, 3) arrives at (2, 2) by "down".
    struct Arrival {
        int x, y;
        std::string side;
    };
    bool open(int x, int y, const std::string& side) const
    {
        // Reads the rotation under trial, not the level's own, so rot must be written before this
        // is asked.
        for (const std::string& s : openSides(level.cells[y][x].type, rot[y][x]))
            if (s == side)
                return true;
        return false;
    }
    // The list comes by value, so a failed branch can use up its copy without disturbing the
    // caller's next attempt.
    bool solve(std::vector<Arrival> pending, bool reached)
    {
        // With no flow left to follow nothing has spilled, but the board counts as solved only if
        // some branch went out through the end piece.
        if (pending.empty())
            return reached;
        const Arrival a = pending.back();
        pending.pop_back();
        // The bounds are tested before the cell is indexed. Flow over the top, bottom or right
        // edge, or into a cell without a tile, ends this attempt.
        if (a.x < 0 || a.x > 4 || a.y < 0 || a.y > 4 || !level.cells[a.y][a.x].type)
            return false;
        const game::minigames::PipeCell& cell = level.cells[a.y][a.x];
        // A second stream into a tile already entered must meet an opening. Nothing new is queued,
        // since the tile's outlets were queued on the first visit, and this also makes a loop of
        // pipes come to an end.
        if (fixed[a.y][a.x])
            return open(a.x, a.y, a.side) && solve(pending, reached);
        const int own = int(cell.rot);
        for (int turn = 0; turn < 4; ++turn) {
            // Turn 0 is the rotation as laid out, so a tile that already fits is left alone. From
            // 270 the next turn wraps to 0.
            const int r = (own + 90 * turn) % 360;
            if (turn > 0 && (cell.locked || !free))
                break;
            rot[a.y][a.x] = r;
            if (!open(a.x, a.y, a.side))
                continue;
            fixed[a.y][a.x] = true;
            // Each rotation starts from the same remaining arrivals, so outlets queued for a
            // rejected rotation are gone with it.
            std::vector<Arrival> next = pending;
            bool end = reached;
            // Set when flow runs off the left edge in a row other than the end piece's. In the end
            // piece's row the same exit sets end instead.
            bool leak = false;
            for (const std::string& out : openSides(cell.type, r)) {
                if (out == a.side)
                    continue;
                if (out == "up")
                    next.push_back({ a.x, a.y - 1, "down" });
                else if (out == "down")
                    next.push_back({ a.x, a.y + 1, "up" });
                else if (out == "right")
                    next.push_back({ a.x + 1, a.y, "left" });
                else if (a.x > 0)
                    next.push_back({ a.x - 1, a.y, "right" });
                else if (a.y == int(level.end))
                    end = true;
                else
                    leak = true;
            }
            if (!leak && solve(next, end))
                return true;
            // The tile becomes free again before its next rotation is tried; left marked, it would
            // be taken for one already crossed.
            fixed[a.y][a.x] = false;
        }
        // After all rotations fail the laid-out one is restored, so an abandoned tile does not
        // show up as turned in a later solution.
        rot[a.y][a.x] = own;
        return false;
    }
    bool run()
    {
        // Starting from the laid-out rotations means that tiles the flow never reaches keep their
        // own, and the tests do not tap them.
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                rot[y][x] = int(level.cells[y][x].rot);
        // The search begins with flow entering the rightmost column from the right, in the
        // spigot's row.
        return solve({ { 4, int(level.spigot), "right" } }, false);
    }
};

class VevazuveruTest : public MiniGameTest {
protected:
    VevazuveruTest()
        : MiniGameTest(GameStart::kOncePerSuite)
    {
    }
    static bool isNull(Atom value) { return atomIsNullOrUndefined(value); }
    Atom openBoard(double level)
    {
        // Boards count from 1 here while the host's starting level counts from 0, so board 14 is
        // opened with 13.
        openHost(level - 1, "chili");
        const Atom badges = newClip();
        // Stands in for the challenge manager and notes each call as "name amount", such as
        // "redpipes 1". The notes add up across the boards a test opens.
        put(badges, "recordTagged", function([this](const std::vector<Atom>& args) {
            m_tags.push_back(textOf(args.at(0)) + " " + textOf(args.at(1)));
            return kTrueAtom;
        }));
        gamelib::GameModuleSlotsAccess<>(static_cast<MovieClipObject*>(game::objectOf(module())))
            .setChallengeManager(game::objectOf(badges));
        return makeGame("MiniGameVevazUveru", "chili");
    }
    Atom pipe(Atom g, int x, int y) { return call(g, "getPipe", { num(x), num(y) }); }
    Atom part(Atom g, const char* name) { return get(get(g, "clip"), name); }
    // Joins the game's four parallel emitter lists by index into readable lines: "left 3,2 4" is a
    // leftward leak at (3, 2) with a delay of 4.
    std::vector<std::string> emitters(Atom g)
    {
        std::vector<std::string> out;
        for (int i = 0; i < numberOf(get(g, "emittersX"), "length"); ++i) {
            const auto cell = [&](const char* list) { return textOf(get(get(g, list), std::to_string(i))); };
            out.push_back(cell("emittersDir") + " " + cell("emittersX") + "," + cell("emittersY") + " "
                + cell("emittersDelay"));
        }
        return out;
    }
    std::vector<std::string> m_tags;
};

TEST_F(VevazuveruTest, TheTimerRunsDownToTheCheck)
{
    ASSERT_EQ(inMovie([&] {
        const Atom g = openBoard(1);
        EXPECT_EQ(numberOf(g, "timerStart"), 450);
        EXPECT_EQ(numberOf(part(g, "bar"), "x"), 480);
        EXPECT_EQ(get(part(g, "training"), "visible"), kTrueAtom);
        // At 30 frames a second 449 frames are 14.966 seconds, cut rather than rounded to 14:96; 5
        // frames are 0.166 seconds. Time below zero shows as zero.
        for (const auto& [frames, shown] : { std::pair { 450.0, "15:00" }, { 449.0, "14:96" },
                 { 5.0, "00:16" }, { 0.0, "00:00" }, { -3.0, "00:00" } }) {
            put(g, "currentTimer", num(frames));
            EXPECT_EQ(textOf(call(g, "getFormattedTimer")), shown) << frames;
        }
        put(g, "currentTimer", num(450));
        // The intro holds the time for 15 frames; the check runs on the
        // frame the time reaches 0.
        frames(g, 15);
        EXPECT_EQ(numberOf(g, "currentTimer"), 450);
        put(g, "currentTimer", num(3));
        // Two frames bring the 3 down to 1, so the check must not have run yet; the next update
        // takes it to 0.
        frames(g, 2);
        EXPECT_EQ(get(g, "didCheckPipes"), kFalseAtom);
        call(g, "updateScreen");
        EXPECT_EQ(get(g, "didCheckPipes"), kTrueAtom);
        EXPECT_EQ(textOf(get(part(g, "timer_txt"), "text")), "00:00");
        EXPECT_EQ(numberOf(part(g, "bar"), "x"), 159);
        EXPECT_TRUE(logged("CHECK PIPES"));
        // Past the check the wheel does nothing more.
        call(g, "clickWheel", { kNullAtom });
        EXPECT_EQ(logged("CHECK PIPES"), 1);
        // A starting level of 13 plays the last board.
        const Atom last = openBoard(14);
        EXPECT_EQ(numberOf(last, "whichDifficulty"), 14);
        EXPECT_EQ(numberOf(last, "timerStart"), 750);
        EXPECT_EQ(get(part(last, "training"), "visible"), kFalseAtom);
        // Level 6's bottom-right cell has no tile.
        const Atom six = openBoard(6);
        EXPECT_TRUE(isNull(pipe(six, 4, 4)));
        EXPECT_FALSE(isNull(pipe(six, 3, 4)));
    }),
        "");
}

TEST_F(VevazuveruTest, TilesTurnAndLockedTilesShake)
{
    ASSERT_EQ(inMovie([&] {
        const Atom g = openBoard(1);
        // Level 1's (3, 1): a free curve at 270.
        const Atom curve = pipe(g, 3, 1);
        call(curve, "clickPipe", { kNullAtom });
        EXPECT_EQ(numberOf(curve, "rotation"), 0);
        EXPECT_EQ(textOf(call(get(curve, "flowDirections"), "join", { text(",") })), "down,right");
        // The clip's target is 360 rather than 0, so it turns on from 270 instead of back through
        // the other three quarters.
        EXPECT_EQ(numberOf(curve, "clipTargetRotation"), 360);
        int frames = 0;
        // The limit of 20 keeps the loop from running for ever if the clip misses its target.
        while (numberOf(curve, "clipRotation") != 360 && frames < 20) {
            call(curve, "updatePipe");
            ++frames;
        }
        EXPECT_EQ(frames, 7);
        EXPECT_EQ(numberOf(get(curve, "clip"), "rotation"), 0);
        // Level 1's (4, 1): a locked curve. It shakes 15 frames and is told
        // once as "redpipes", however often it is tapped.
        const Atom locked = pipe(g, 4, 1);
        call(locked, "clickPipe", { kNullAtom });
        EXPECT_EQ(numberOf(locked, "rotation"), 90);
        // The flag is read before each update, so it must hold through all 15 and drop after the
        // last.
        for (int i = 1; i <= 15; ++i) {
            EXPECT_EQ(get(locked, "didClickLockedPipe"), kTrueAtom) << i;
            call(locked, "updatePipe");
        }
        EXPECT_EQ(get(locked, "didClickLockedPipe"), kFalseAtom);
        EXPECT_EQ(numberOf(get(locked, "clip"), "rotation"), 90);
        call(locked, "clickPipe", { kNullAtom });
        call(pipe(g, 0, 2), "clickPipe", { kNullAtom });
        // The tile at (4, 1) was tapped twice and the one at (0, 2) once, and there are two notes:
        // one for each locked tile.
        EXPECT_EQ(m_tags, (std::vector<std::string> { "redpipes 1", "redpipes 1" }));
        EXPECT_TRUE(heard("sound vevazuveru_lockedpipe.wav"));
        // Past the check no tile turns.
        call(g, "checkPipes");
        call(curve, "clickPipe", { kNullAtom });
        EXPECT_EQ(numberOf(curve, "rotation"), 0);
    }),
        "");
}

TEST_F(VevazuveruTest, TheFlowLeaksOrLeavesThroughTheEndPiece)
{
    ASSERT_EQ(inMovie([&] {
        // Level 1's (3, 2): a straight at 90 entered from the left leaks at
        // its own cell, delayed twice its step.
        const Atom g = openBoard(1);
        EXPECT_EQ(call(pipe(g, 3, 2), "checkPipe", { text("left"), text(""), num(2) }), kFalseAtom);
        EXPECT_EQ(emitters(g), (std::vector<std::string> { "left 3,2 4" }));
        EXPECT_TRUE(logged("Can't receive flow in this direction!  (Only up,down)"));
        // Its (0, 2), open left in the end row: out through the end piece.
        EXPECT_EQ(call(pipe(g, 0, 2), "checkPipe", { text("right"), text(""), num(1) }), kTrueAtom);
        EXPECT_EQ(get(g, "didReachEnd"), kTrueAtom);
        // Still the one leak from before: leaving through the end piece adds no emitter.
        EXPECT_EQ(emitters(g).size(), 1u);
        // Level 2's (0, 2), open left in another row: over the left edge.
        const Atom two = openBoard(2);
        EXPECT_EQ(call(pipe(two, 0, 2), "checkPipe", { text("right"), text(""), num(3) }), kFalseAtom);
        EXPECT_EQ(emitters(two), (std::vector<std::string> { "oobright -1,2 6" }));
        EXPECT_EQ(get(two, "didReachEnd"), kFalseAtom);
        // An empty spigot cell: a closed system, failed at once.
        const Atom closed = openBoard(1);
        call(pipe(closed, 4, 3), "destroy");
        // The grid is indexed by row and then by column, so (4, 3) is entry 4 of row 3. It is
        // cleared as well as destroyed so that the check finds nothing there.
        put(get(get(closed, "gridArray"), "3"), "4", kNullAtom);
        markHost();
        call(closed, "clickWheel", { kNullAtom });
        EXPECT_TRUE(logged("(Closed system, immediately fail)"));
        EXPECT_TRUE(heard("music customer_decent.wav"));
        EXPECT_EQ(get(closed, "isOutro"), kTrueAtom);
        EXPECT_TRUE(heard("sound vevazuveru_startpouring.wav"));
        // The outro begins with the check itself here, so the report is due on the 55th frame
        // after it.
        frames(closed, 54);
        EXPECT_FALSE(hostHeard());
        call(closed, "updateScreen");
        EXPECT_TRUE(hostHeard());
        EXPECT_TRUE(isNull(get(closed, "skuToWin")));
    }),
        "");
}

TEST_F(VevazuveruTest, EveryBoardIsSolvedByTurningItsFreeTiles)
{
    ASSERT_EQ(inMovie([&] {
        for (int level = 1; level <= 14; ++level) {
            Solver laidOut { game::minigames::kPipeLevels[level - 1] };
            laidOut.free = false;
            EXPECT_FALSE(laidOut.run()) << "level " << level << " is solved as laid out";
            Solver solver { game::minigames::kPipeLevels[level - 1] };
            ASSERT_TRUE(solver.run()) << "level " << level;
            const Atom g = openBoard(level);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 5; ++x) {
                    const Atom tile = pipe(g, x, y);
                    if (isNull(tile))
                        continue;
                    // Four taps bring a free tile back to where it began, so the limit ends the
                    // loop even if the wanted rotation never comes. Locked tiles already match, as
                    // the solver never turns them.
                    for (int i = 0; i < 4 && numberOf(tile, "rotation") != solver.rot[y][x]; ++i)
                        call(tile, "clickPipe", { kNullAtom });
                }
            call(g, "clickWheel", { kNullAtom });
            EXPECT_EQ(get(g, "didFillBowl"), kTrueAtom) << "level " << level;
            // Each board is taken down before the next one opens, and must leave nothing behind in
            // the holder.
            call(g, "destroy");
            EXPECT_EQ(numberOf(holder(), "numChildren"), 0);
        }
    }),
        "");
}

TEST_F(VevazuveruTest, TheBowlFillsOrTheLeaksSpurtInTurn)
{
    ASSERT_EQ(inMovie([&] {
        // Level 1 solved: the bowl's pour from (70, 294), after the wheel's
        // 20 frames and its delay of 40; the report 55 frames after.
        Solver solver { game::minigames::kPipeLevels[0] };
        ASSERT_TRUE(solver.run());
        const Atom g = openBoard(1);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                for (int i = 0; i < 4 && !isNull(pipe(g, x, y))
                     && numberOf(pipe(g, x, y), "rotation") != solver.rot[y][x];
                     ++i)
                    call(pipe(g, x, y), "clickPipe", { kNullAtom });
        call(g, "clickWheel", { kNullAtom });
        EXPECT_EQ(emitters(g), (std::vector<std::string> { "up 70,294 40" }));
        EXPECT_FALSE(isNull(get(g, "skuToWin")));
        const Atom drops = get(g, "particles");
        int frames = 0;
        while (numberOf(drops, "length") == 0 && frames < 60) {
            call(g, "updateScreen");
            ++frames;
        }
        EXPECT_EQ(numberOf(g, "postCheckTimer"), 41); // thrown at 40, then counted
        EXPECT_EQ(get(get(drops, "0"), "isFinal"), kTrueAtom);
        EXPECT_TRUE(heard("music customer_happy.wav"));
        // The outro counts from the frame of the first drop: 55 with it.
        markHost();
        // The local count named frames hides the fixture's method, hence the this->. The first
        // drop's frame, these 53 and the single update below make 55.
        this->frames(g, 53);
        EXPECT_FALSE(hostHeard());
        call(g, "updateScreen");
        EXPECT_TRUE(hostHeard());
        // Three leaks take turns: emitter t mod 3 throws at t = 20, 21, 22.
        const Atom leaks = openBoard(1);
        call(leaks, "clickWheel", { kNullAtom });
        // The check has filled the lists with the board's real leaks. They are emptied in place,
        // so the game goes on using the same arrays when the test's own emitters are pushed.
        for (const char* list : { "emittersX", "emittersY", "emittersDir", "emittersDelay" })
            call(get(leaks, list), "splice", { num(0), num(99) });
        for (int i = 0; i < 3; ++i) {
            call(get(leaks, "emittersX"), "push", { num(i) });
            call(get(leaks, "emittersY"), "push", { num(0) });
            call(get(leaks, "emittersDir"), "push", { text("left") });
            call(get(leaks, "emittersDelay"), "push", { num(0) });
        }
        this->frames(leaks, 20);
        EXPECT_EQ(numberOf(get(leaks, "particles"), "length"), 0);
        std::vector<double> from;
        for (int i = 0; i < 3; ++i) {
            call(leaks, "updateScreen");
            const Atom list = get(leaks, "particles");
            // The drop thrown on this update is the last in the list, as new ones are added at the
            // end.
            const Atom newest = get(list, std::to_string(int(numberOf(list, "length")) - 1));
            // A "left" drop starts half a tile left of its cell's centre.
            from.push_back((numberOf(newest, "x") + 32 - 192) / 64);
        }
        // 20, 21 and 22 leave 2, 0 and 1 when divided by 3. A drop from column 2 starts near x =
        // 288, and (288 + 32 - 192) / 64 is 2; the tolerance allows it 12.8 pixels either way.
        EXPECT_NEAR(from[0], 2, 0.2);
        EXPECT_NEAR(from[1], 0, 0.2);
        EXPECT_NEAR(from[2], 1, 0.2);
    }),
        "");
}

} // namespace tvmplus::gametest::vevazuverutest
