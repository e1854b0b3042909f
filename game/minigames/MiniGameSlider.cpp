// game/minigames/MiniGameSlider.cpp: Ravura Rivuze. A swipe slides the ball
// through the maze, faster each frame, until the tile ahead is a wall or an
// unbroken crate; the goal tile wins, leaving the maze loses. Collisions are
// lookups in the 13 × 9 grids, and the maze art is cached as a bitmap, so a
// slide redraws only the ball.
#include "gen/game/MiniGameSlider.h"
#include "game/core/ScriptCalls.h"
#include "game/minigames/MiniGameParts.h"
#include "game/minigames/SliderMazes.h"
#include "game/save/SaveCells.h"
#include "gen/game/GameMembers.h"
#include "gen/game/MiniGame.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <cmath>
#include <string>
#include <vector>

namespace tvmplus {

namespace slidergame {

using game::call;
using game::get;
using game::listOf;
using game::number;
using game::textAtom;
using namespace game::minigames;
using Slider = gamelib::MiniGameSliderSlotsAccess<>;

// Side of a square tile in the clip's units. Column 3 runs from 150 up to 200 and has its centre
// at 175.
constexpr double kTile = 50;

// A maze of the table as the script's rows of 0 and 1.
ArrayObject* mazeRows(Toplevel* t, int maze)
{
    // Rows come first, so a cell is read as [y][x], the order cellAt expects.
    ArrayObject* rows = newList(t);
    for (int r = 0; r < kSliderRows; ++r) {
        std::vector<double> cells;
        // Only '#' is a wall; whatever else the table holds becomes open floor.
        for (int c = 0; c < kSliderColumns; ++c)
            cells.push_back(kSliderMazes[maze][r][c] == '#' ? 1 : 0);
        call(t, rows->toAtom(), "push", { game::numbers(t, cells)->toAtom() });
    }
    return rows;
}

// grid[y][x] as a number; NaN outside the grid.
double cellAt(Toplevel* t, ArrayObject* grid, double x, double y)
{
    // Callers compare the result with a number, and NaN equals none, so a missing grid or a place
    // outside it counts as open. That is what lets the ball slide out of the maze.
    if (!grid)
        return NAN;
    const Atom rows = grid->toAtom();
    const double height = numberAt(t, rows, "length");
    if (y < 0 || y >= height || x < 0)
        return NAN;
    const Atom row0 = get(t, rows, "0");
    // The first row's length stands for all rows, so grids must be rectangular.
    if (x >= numberAt(t, row0, "length"))
        return NAN;
    return numberAt(t, get(t, rows, std::to_string(int(y))), std::to_string(int(x)));
}

// Rounds down rather than toward zero, so -10 lies in tile -1. A plain cast would put it in tile
// 0, inside the maze.
double tileOf(double position)
{
    return std::floor(position / kTile);
}

// Snaps a position to the middle of its tile: 130 is in tile 2 and becomes 125.
double centreOf(double position)
{
    return tileOf(position) * kTile + kTile / 2;
}

// The axis is the script property to read, "mouseX" or "mouseY", in the game clip's own
// coordinates, like those of the ball.
double mouse(ScriptObject* self, const char* axis)
{
    return numberAt(self->toplevel(), clipOf(self), axis);
}

// The next frame of the ball's facing cycle toward its target.
void turnBall(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Slider s(self);
    const Atom inside = child(self, { "ball", "inside" });
    if (isNull(inside))
        return;
    const double current = numberAt(t, inside, "currentFrame");
    // The turn ends only on an exact match, so the target has to be one of the clip's frames.
    if (current == s.targetFrame())
        return;
    const double total = numberAt(t, inside, "totalFrames");
    double next = current + s.frameDir();
    // The frames form a ring: past the last comes the first, and before the first comes the last.
    // That allows checkSlidingDirection to choose the shorter way round.
    if (next > total)
        next = 1;
    if (next < 1)
        next = total;
    gotoAndStop(t, inside, next);
}

} // namespace slidergame

using namespace slidergame;

void MiniGameSlider_construct(
    ScriptObject* self, ScriptObject* p_screen, MovieClipObject* p_container, String* p_type, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    Slider s(self);
    s.setBoxStates(newList(t));
    s.setLevel(newList(t));
    s.setBoxes(newList(t));
    ArrayObject* levels = newList(t);
    // All mazes are converted once here; reset then only picks one of them.
    for (int maze = 0; maze < kSliderMazeCount; ++maze)
        call(t, levels->toAtom(), "push", { mazeRows(t, maze)->toAtom() });
    s.setLevels(levels);
    Atom args[] = { self->toAtom(), atomOf(p_screen), atomOf(p_container), atomOf(p_type) };
    callSuperConstructor(env, self->toAtom(), 3, args);
}

void MiniGameSlider_setupScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom clip = buildGameClip(t, self, "minigameSliderMC", -22, "Ravura Rivuze");
    // The whole clip listens, so a swipe may start anywhere on it, not just on the ball. destroy
    // must remove this same pair.
    call(t, clip, "addEventListener",
        { textAtom(t, "mouseDown"), game::method(t, me(self), gamelib::members::any::clickScreen) });
    call(t, clip, "addEventListener",
        { textAtom(t, "mouseUp"), game::method(t, me(self), gamelib::members::any::releaseScreen) });
    // reset has the signature of a mouse handler, so a direct call passes null for the event.
    call(t, me(self), "reset", { kNullAtom });
}

void MiniGameSlider_decideDifficulty(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Slider s(self);
    const double level = startingLevel(t, self);
    const Atom training = child(self, { "training" });
    if (!isNull(training)) {
        // The training hint appears only at level 0, on the frame that clickMode selects, and goes
        // away with the first slide that succeeds.
        setFlag(t, training, "visible", level == 0);
        if (level == 0)
            gotoAndStop(t, training, s.clickMode());
    }
    // The next difficulty up while there is one, else a random draw. reset uses the value as a
    // frame number and, less one, as a maze index.
    s.setWhichDifficulty(level < maxDifficulty(t, self) ? level + 1 : difficultyOfDraw(randomNumber(t)));
}

// Lays out a fresh maze and starts the intro. The steps build on each other: difficulty, then wall
// frame and grid, then crates, then the ball and goal.
void MiniGameSlider_reset(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Slider s(self);
    call(t, me(self), gamelib::members::any::decideDifficulty);
    const Atom walls = child(self, { "walls" });
    // Must come before the crates, start and finish are looked up, because their positions are
    // read from the wall art at this frame.
    gotoAndStop(t, walls, s.whichDifficulty());
    // Difficulties and frames count from 1 but the maze list from 0: difficulty 1 shows frame 1
    // and uses maze 0.
    s.setLevel(listOf(get(t, atomOf(s.levels()), std::to_string(int(s.whichDifficulty()) - 1))));
    call(t, me(self), gamelib::members::MiniGameSlider::setupBoxes);
    const Atom start = get(t, walls, "start");
    const Atom finish = get(t, walls, "finish");
    // The markers only give positions; hidden clips still report their x and y.
    setFlag(t, start, "visible", false);
    setFlag(t, finish, "visible", false);
    const Atom goal = child(self, { "goal" });
    const Atom ball = child(self, { "ball" });
    // Markers need not be placed exactly, since both ball and goal are moved to the centre of the
    // marker's tile.
    setNumber(t, ball, "x", centreOf(numberAt(t, start, "x")));
    setNumber(t, ball, "y", centreOf(numberAt(t, start, "y")));
    setNumber(t, goal, "x", centreOf(numberAt(t, finish, "x")));
    setNumber(t, goal, "y", centreOf(numberAt(t, finish, "y")));
    gotoAndStop(t, goal, 1);
    gotoAndStop(t, ball, 1);
    // Kept as tile numbers so that slideStep can compare tiles instead of measuring distances.
    s.setGoalXtile(tileOf(numberAt(t, finish, "x")));
    s.setGoalYtile(tileOf(numberAt(t, finish, "y")));
    s.setIsIntro(true);
    s.setIntroTimer(0);
    s.setIsFinished(false);
    s.setIsClicking(false);
    s.setIsMoving(false);
    s.setTargetFrame(1);
    // The ball starts facing up while its target is frame 1, facing down, so turnBall has a turn
    // to play during the intro.
    gotoAndStop(t, get(t, ball, "inside"), 10);
    const Atom arrow = childAt(t, ball, { "inside", "arrow" });
    if (!isNull(arrow))
        setFlag(t, arrow, "visible", false);
    setFlag(t, walls, "cacheAsBitmap", true);
}

// Makes a grid shaped like the maze, holding 0 for no crate or the crate's number from 1 to 6,
// plus a list of hits per crate. Needs the level and the wall frame that reset sets beforehand.
void MiniGameSlider_setupBoxes(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Slider s(self);
    ArrayObject* boxes = newList(t);
    const Atom level = atomOf(s.level());
    const double rows = numberAt(t, level, "length");
    for (int r = 0; r < rows; ++r) {
        const double cells = numberAt(t, get(t, level, std::to_string(r)), "length");
        call(t, boxes->toAtom(), "push",
            { game::numbers(t, std::vector<double>(size_t(cells), 0))->toAtom() });
    }
    s.setBoxes(boxes);
    // Entry 0 is a filler, so the crate numbers can index the list directly and 0 can mean "no
    // crate" in the grid.
    constexpr double zero[] = { 0 };
    ArrayObject* states = game::numbers(t, zero);
    s.setBoxStates(states);
    const Atom walls = child(self, { "walls" });
    for (int k = 1; k <= 6; ++k) {
        const Atom box = get(t, walls, "box" + std::to_string(k));
        const double c = tileOf(numberAt(t, box, "x"));
        const double r = tileOf(numberAt(t, box, "y"));
        const Atom row = get(t, boxes->toAtom(), std::to_string(int(r)));
        // A crate placed above or below the grid has no row, so it isn't entered and can't stop
        // the ball.
        if (!isNull(row))
            game::set(t, row, std::to_string(int(c)), number(t, k));
        game::set(t, states->toAtom(), std::to_string(k), number(t, 0));
        // Frame 1 is the unbroken crate; each hit later moves it one frame on.
        gotoAndStop(t, box, 1);
    }
}

bool MiniGameSlider_checkCollisionTile(ScriptObject* self, double p_x, double p_y, MethodEnv*)
{
    return cellAt(self->toplevel(), Slider(self).level(), p_x, p_y) == 1;
}

// Returns whether a crate at this tile stops the ball. With p_testOnly it just looks; otherwise a
// true result also counts a hit and shows the damage.
bool MiniGameSlider_checkHittingBoxes(ScriptObject* self, double p_x, double p_y, bool p_testOnly, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Slider s(self);
    const double k = cellAt(t, s.boxes(), p_x, p_y);
    if (std::isnan(k) || k == 0)
        return false;
    const Atom states = atomOf(s.boxStates());
    const std::string key = std::to_string(int(k));
    const double hits = numberAt(t, states, key);
    // A crate that has taken all its hits stays in the grid but no longer blocks.
    if (hits >= s.hitsPerBox())
        return false;
    if (p_testOnly)
        return true;
    // The first strike stores 1 and shows frame 2. With one hit per box that breaks the crate, yet
    // this strike still returns true and stops the ball; the next slide passes through.
    game::set(t, states, key, number(t, hits + 1));
    const Atom box = child(self, { "walls", ("box" + key).c_str() });
    gotoAndStop(t, box, hits + 2);
    // One smash effect serves all crates and is moved to the one just struck.
    const Atom smash = child(self, { "smash" });
    setNumber(t, smash, "x", numberAt(t, box, "x"));
    setNumber(t, smash, "y", numberAt(t, box, "y"));
    gotoAndPlay(t, smash, 1);
    return true;
}

void MiniGameSlider_clickScreen(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Slider s(self);
    // A new swipe can begin only while the ball rests in a running game. isOutro stays set after
    // the end, so input remains closed then.
    if (s.isIntro() || s.isMoving() || s.isFinished() || s.isOutro())
        return;
    const double y = mouse(self, "mouseY");
    // Presses in the top 40 units don't start a swipe.
    if (y <= 40)
        return;
    s.setClickStartX(mouse(self, "mouseX"));
    s.setClickStartY(y);
    s.setIsClicking(true);
}

void MiniGameSlider_releaseScreen(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    // Letting go before the swipe is long enough cancels it, as updateScreen measures only while
    // this flag is set.
    Slider(self).setIsClicking(false);
}

// Called each frame while the button is held, so the ball starts once the pointer has moved far
// enough, without waiting for the release.
void MiniGameSlider_checkSlidingDirection(ScriptObject* self, bool, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Slider s(self);
    const double dx = mouse(self, "mouseX") - s.clickStartX();
    const double dy = mouse(self, "mouseY") - s.clickStartY();
    // The longer axis wins and a tie goes to the vertical. A move of 30 across and -50 down counts
    // as 50 upward.
    const bool across = std::fabs(dx) > std::fabs(dy);
    const double length = across ? std::fabs(dx) : std::fabs(dy);
    const double dirX = across ? (dx > 0 ? 1 : -1) : 0;
    const double dirY = across ? 0 : (dy > 0 ? 1 : -1);
    // Too short so far: isClicking stays set, and the next frame measures again from the same
    // starting point.
    if (length == 0 || length <= s.minClickChange())
        return;
    const Atom ball = child(self, { "ball" });
    // Half a tile plus the first step looks into the neighbouring tile. From centre 175 going
    // right at a start speed of 10, the probe is at 210, in tile 4.
    const double reach = kTile / 2 + s.ballSpeedStart();
    const double aheadX = tileOf(numberAt(t, ball, "x") + dirX * reach);
    const double aheadY = tileOf(numberAt(t, ball, "y") + dirY * reach);
    // The crate test passes true, so a swipe against a crate next to the ball neither damages it
    // nor starts a slide.
    const bool blocked = call(t, me(self), gamelib::members::MiniGameSlider::checkCollisionTile,
                             { number(t, aheadX), number(t, aheadY) })
            == kTrueAtom
        || call(t, me(self), gamelib::members::MiniGameSlider::checkHittingBoxes,
               { number(t, aheadX), number(t, aheadY), kTrueAtom })
            == kTrueAtom;
    // Cleared whether or not the way is free, so one press gives one attempt. Left set, a blocked
    // swipe would repeat its sound each frame.
    s.setIsClicking(false);
    if (blocked) {
        playSound(t, self, "minigame_slider_hitwall.wav");
        return;
    }
    const Atom training = child(self, { "training" });
    if (!isNull(training))
        setFlag(t, training, "visible", false);
    s.setIsMoving(true);
    s.setMoveDirX(dirX);
    s.setMoveDirY(dirY);
    s.setBallSpeed(s.ballSpeedStart());
    // Frames of the ball's facing cycle: 1 down, 5 right, 10 up, 15 left.
    const double target = dirX < 0 ? 15 : dirX > 0 ? 5 : dirY > 0 ? 1 : 10;
    s.setTargetFrame(target);
    const Atom inside = get(t, ball, "inside");
    const double current = numberAt(t, inside, "currentFrame");
    double dir = current < target ? 1 : -1;
    // More than half the ring away means the other way is shorter. With 20 frames, going from 1 to
    // 15 is 14 steps forward but 6 backward, so the direction flips.
    if (std::fabs(target - current) > numberAt(t, inside, "totalFrames") / 2)
        dir = -dir;
    s.setFrameDir(dir);
    playSound(t, self, "minigame_slider_slide.wav");
}

// Nothing to do here: updateScreen clears isIntro just before this call, and that alone opens the
// game to input.
void MiniGameSlider_startGame(ScriptObject*, MethodEnv*)
{
}

// didHitGoal must be set before this is called, because checkSuccess reads it at once. The result
// is therefore fixed here, while the report waits for the finished timer.
void MiniGameSlider_finishGame(ScriptObject* self, MethodEnv*)
{
    Slider s(self);
    s.setIsClicking(false);
    s.setIsMoving(false);
    s.setIsFinished(true);
    s.setIsOutro(true);
    s.setFinishedTimer(0);
    game::call(self->toplevel(), me(self), gamelib::members::any::checkSuccess);
}

void MiniGameSlider_checkSuccess(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    if (Slider(self).didHitGoal()) {
        call(t, me(self), gamelib::members::MiniGame::decidePrize);
        playMusicClip(t, self, "customer_happy.wav");
    } else {
        // A loss wipes the result, so nothing from before can be handed out.
        clearResult(self);
        playMusicClip(t, self, "customer_decent.wav");
    }
}

namespace slidergame {

// One frame of a slide: speed up, stop against a wall or crate, leave the
// maze, or come to the goal.
void slideStep(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Slider s(self);
    // The speed rises before the move and is capped. ballSpeedMax should stay within half a tile,
    // 25, because the goal test below accepts a stretch just that long and a longer step could
    // jump over it.
    if (s.ballSpeed() < s.ballSpeedMax())
        s.setBallSpeed(std::min(s.ballSpeed() + s.ballSpeedAccel(), s.ballSpeedMax()));
    const Atom ball = child(self, { "ball" });
    const double dirX = s.moveDirX();
    const double dirY = s.moveDirY();
    const double newX = numberAt(t, ball, "x") + s.ballSpeed() * dirX;
    const double newY = numberAt(t, ball, "y") + s.ballSpeed() * dirY;
    // Looks at the tile under the ball's leading edge, half a tile ahead of its centre. Moving
    // right to 180, the edge is at 205, in tile 4.
    const double aheadX = tileOf(newX + dirX * kTile / 2);
    const double aheadY = tileOf(newY + dirY * kTile / 2);
    bool hit = false;
    // The wall is tested first, and a crate is struck only if there is none. Passing false makes
    // the crate count the hit.
    if (call(t, me(self), gamelib::members::MiniGameSlider::checkCollisionTile,
            { number(t, aheadX), number(t, aheadY) })
        == kTrueAtom) {
        trace(t, "Play Hit Wall");
        playSound(t, self, "minigame_slider_hitwall.wav");
        hit = true;
    } else if (call(t, me(self), gamelib::members::MiniGameSlider::checkHittingBoxes,
                   { number(t, aheadX), number(t, aheadY), kFalseAtom })
        == kTrueAtom) {
        trace(t, "Play Break Block");
        playSound(t, self, "minigame_slider_breakblock.wav");
        hit = true;
    }
    if (hit) {
        // The new position is dropped and the ball set in the centre of the tile before the
        // obstacle. Going right into tile 4 gives 200 - 25 = 175; going left into tile 2 gives 150
        // + 25 = 175.
        if (dirX > 0)
            setNumber(t, ball, "x", kTile * aheadX - kTile / 2);
        else if (dirX < 0)
            setNumber(t, ball, "x", kTile * (aheadX + 1) + kTile / 2);
        else if (dirY > 0)
            setNumber(t, ball, "y", kTile * aheadY - kTile / 2);
        else
            setNumber(t, ball, "y", kTile * (aheadY + 1) + kTile / 2);
        gotoAndPlay(t, ball, dirX > 0 ? "hitright" : dirX < 0 ? "hitleft" : dirY > 0 ? "hitdown" : "hitup");
        s.setIsMoving(false);
        s.setMoveDirX(0);
        s.setMoveDirY(0);
    } else {
        setNumber(t, ball, "x", newX);
        setNumber(t, ball, "y", newY);
        // The ball's centre must be more than a full tile outside the grid, beyond -50 or, with 13
        // columns and 9 rows, beyond 700 or 500, so it is out of the maze before the loss is
        // declared.
        const double outRight = kTile * kSliderColumns + kTile;
        const double outBottom = kTile + kTile * kSliderRows;
        if (newX < -kTile || newX > outRight || newY < -kTile || newY > outBottom) {
            s.setDidHitGoal(false);
            call(t, me(self), gamelib::members::MiniGameSlider::finishGame);
        }
    }
    const Atom arrow = childAt(t, ball, { "inside", "arrow" });
    if (!isNull(arrow))
        setFlag(t, arrow, "visible", false);
    // Set when the ball has just left the maze; the goal test must not run after that.
    if (s.isFinished())
        return;
    const double x = numberAt(t, ball, "x");
    const double y = numberAt(t, ball, "y");
    const bool inGoal = tileOf(x) == s.goalXtile() && tileOf(y) == s.goalYtile();
    const bool aheadInGoal = aheadX == s.goalXtile() && aheadY == s.goalYtile();
    // Waits until the centre is in the goal tile and the leading edge has left it, so the ball
    // stops at the middle and not on entry. Going right into tile 3, 170 is too early and 175
    // counts. A wall right behind the goal works too, since the tile ahead is then the wall's.
    if (inGoal && !aheadInGoal) {
        setNumber(t, ball, "x", s.goalXtile() * kTile + kTile / 2);
        setNumber(t, ball, "y", s.goalYtile() * kTile + kTile / 2);
        s.setIsMoving(false);
        trace(t, "Play Boing");
        playSound(t, self, "minigame_slider_boing.wav");
        gotoAndPlay(t, ball, "jump");
        gotoAndPlay(t, child(self, { "goal" }), 2);
        s.setDidHitGoal(true);
        call(t, me(self), gamelib::members::MiniGameSlider::finishGame);
    }
}

} // namespace slidergame

// The flags are tested in order of precedence and one state runs per frame. The ball's turn comes
// first and goes on in all of them.
void MiniGameSlider_updateScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Slider s(self);
    turnBall(self);
    if (s.isFinished()) {
        s.setFinishedTimer(s.finishedTimer() + 1);
        if (s.finishedTimer() >= s.finishedTimerMax()) {
            // Reporting clears isFinished but leaves isOutro set, so later frames fall into the
            // empty branch below and the report isn't repeated.
            s.setIsFinished(false);
            reportToHost(t, self);
        }
    } else if (s.isOutro()) {
    } else if (s.isIntro()) {
        s.setIntroTimer(s.introTimer() + 1);
        if (s.introTimer() >= s.introTimerMax()) {
            s.setIsIntro(false);
            call(t, me(self), gamelib::members::any::startGame);
        }
    } else if (s.isClicking()) {
        // A swipe that starts a slide clears isClicking, so the slide's first step comes on the
        // next frame.
        call(t, me(self), gamelib::members::MiniGameSlider::checkSlidingDirection, { kFalseAtom });
    } else if (s.isMoving()) {
        slideStep(self);
    }
}

void MiniGameSlider_destroy(ScriptObject* self, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    Slider s(self);
    const Atom clip = clipOf(self);
    // The listeners sit on the clip, so they must be removed before dropGameClip; if there is no
    // clip, there are none to remove.
    if (!isNull(clip)) {
        call(t, clip, "removeEventListener",
            { textAtom(t, "mouseDown"), game::method(t, me(self), gamelib::members::any::clickScreen) });
        call(t, clip, "removeEventListener",
            { textAtom(t, "mouseUp"), game::method(t, me(self), gamelib::members::any::releaseScreen) });
    }
    dropGameClip(t, self);
    s.setLevels(nullptr);
    s.setLevel(nullptr);
    s.setBoxes(nullptr);
    s.setBoxStates(nullptr);
    MiniGame_destroy(self, env);
}

} // namespace tvmplus
