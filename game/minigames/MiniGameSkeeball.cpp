// game/minigames/MiniGameSkeeball.cpp: Zozevoz Ovoz. The power meter runs
// until the power press, the ball slides along the bottom until the launch
// press, then rolls up the lane, jumps from the ramp and strikes the back
// wall at the height the power gave; the first listed hole it lies in takes
// it (tips, or the prize for the prize hole), else it bounces off. The game
// reports as the ball falls out of play.
#include "gen/game/MiniGameSkeeball.h"
#include "game/core/ScriptCalls.h"
#include "game/minigames/MiniGameParts.h"
#include "game/minigames/SkeeballLayouts.h"
#include "game/save/SaveCells.h"
#include "gen/game/GameMembers.h"
#include "gen/game/MiniGame.h"
#include "media/sound/natives/SoundChannelObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <cmath>
#include <string>
#include <vector>

namespace tvmplus {

namespace skeeballgame {

using game::call;
using game::get;
using game::number;
using game::removeFromParent;
using game::textAtom;
using namespace game::minigames;
using Skeeball = gamelib::MiniGameSkeeballSlotsAccess<>;

// Math.round: halves upwards.
double roundHalfUp(double value)
{
    // Halves go up for negatives too: -2.5 becomes -2, where std::round would give -3. The lit
    // light and the wall target both depend on this rounding.
    return std::floor(value + 0.5);
}

// The layout table as the script's Array of [x, y, frame, value] entries.
ArrayObject* layoutTable(Toplevel* t)
{
    // The result is indexed by layout, then hole, then cell. The cell order matters, since
    // setupHoles and checkSuccess read the cells by the fixed keys "0" to "3".
    ArrayObject* layouts = newList(t);
    for (const SkeeballLayout& layout : kSkeeballLayouts) {
        ArrayObject* holes = newList(t);
        for (int i = 0; i < layout.count; ++i) {
            const SkeeballHole& h = layout.holes[size_t(i)];
            const double cells[] = { h.x, h.y, h.frame, h.value };
            call(t, holes->toAtom(), "push", { game::numbers(t, cells)->toAtom() });
        }
        call(t, layouts->toAtom(), "push", { holes->toAtom() });
    }
    return layouts;
}

// The difficulty is the row index as it stands, with no shift by one. setupHoles builds from this
// row and checkSuccess reads the value back from it, so whichDifficulty must not change between
// the two.
Atom layoutOf(ScriptObject* self)
{
    Skeeball s(self);
    return get(self->toplevel(), atomOf(s.holeLayouts()), indexKey(s.whichDifficulty()));
}

// Runs work, passing over a script error: the clean-ups that go on with
// the next hole.
template <class Work> void tolerating(Work work)
{
    // Only script exceptions are swallowed; any other C++ exception still passes through. An error
    // ends just the work given, so each caller wraps one hole at a time and a bad hole can't stop
    // the loop.
    try {
        work();
    } catch (const ScriptException&) {
    }
}

// Both clickPower and destroy call this. The slot is emptied after the stop, so the second call
// finds no channel and does nothing.
void stopMeterSound(ScriptObject* self)
{
    Skeeball s(self);
    const Atom channel = s.meterSound() ? s.meterSound()->toAtom() : kNullAtom;
    if (!isNull(channel))
        call(self->toplevel(), channel, "stop");
    s.setMeterSound(nullptr);
}

// The meter's lit light follows the power; a light turns on or off only
// when it is not already doing so.
void updateLights(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Skeeball s(self);
    const Atom left = child(self, { "lights_left" });
    const Atom right = child(self, { "lights_right" });
    // Without both light columns there is nothing to draw, and the power meter itself runs on
    // regardless.
    if (isNull(left) || isNull(right))
        return;
    // Maps power 0 to light 0 and full power to the last light. With 10 lights, half power gives
    // 0.5 * 9 = 4.5, which rounds to light 5. The index stays in range because updateScreen clamps
    // the power before calling this.
    const double lit = roundHalfUp(s.currentPower() / s.maxPower() * (s.numLights() - 1));
    for (int i = 0; i < int(s.numLights()); ++i) {
        const std::string name = "light" + std::to_string(i);
        // Only the left light's frame is read, and both sides then get the same label, which keeps
        // the two columns in step.
        const double frame = numberAt(t, get(t, left, name), "currentFrame");
        const char* label = nullptr;
        // Frame 1 and frames past lightOnFrame count as dark or going dark, frames 2 to
        // lightOnFrame as lit or lighting up. Without this test the chosen light would restart its
        // animation on each update and never get beyond its start.
        if (i == lit && (frame == 1 || frame > s.lightOnFrame()))
            label = "on";
        else if (i != lit && frame >= 2 && frame <= s.lightOnFrame())
            label = "off";
        if (label) {
            gotoAndPlay(t, get(t, left, name), label);
            gotoAndPlay(t, get(t, right, name), label);
        }
    }
}

// One frame of the launched ball. didJump and didHitWall pick the phase: rolling, the jump itself,
// flight, then the fall. Up the lane means a smaller y, and clickLaunch must have reset both flags
// and the speeds first.
void rollBall(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Skeeball s(self);
    const Atom ball = atomOf(s.ball());
    const double y = numberAt(t, ball, "y");
    if (!s.didJump() && y > s.ballRampY()) {
        setNumber(t, ball, "y", y - s.ballSpeedRollY());
        setNumber(t, ball, "x", numberAt(t, ball, "x") - s.ballSpeedRollX());
        // Runs from 1 at the start line to 0 at the ramp, so the ball shrinks from full size to
        // 0.7 as it recedes; halfway it is drawn at 0.85. The last step may overshoot the ramp
        // slightly, which the jump corrects by setting 0.7 outright.
        const double along = (numberAt(t, ball, "y") - s.ballRampY()) / (s.ballStartY() - s.ballRampY());
        const double scale = 1 - 0.3 * (1 - along);
        setNumber(t, ball, "scaleX", scale);
        setNumber(t, ball, "scaleY", scale);
    } else if (!s.didJump()) {
        // The jump frame moves nothing. It hands the ball from the front holder to the back one,
        // since addChild takes a clip out of its former parent, and fixes the scale that
        // checkForHittingHole later uses.
        s.setDidJump(true);
        call(t, child(self, { "backholder" }), "addChild", { ball });
        setNumber(t, ball, "scaleX", 0.7);
        setNumber(t, ball, "scaleY", 0.7);
        // Flight keeps an eighth of the sideways speed, so the aim is mostly settled by the time
        // the ball leaves the ramp.
        s.setBallSpeedRollX(s.ballSpeedRollX() * 0.125);
    } else if (!s.didHitWall()) {
        if (y > s.wallTargetY()) {
            // The clamp makes the ball land exactly on the target: from 210 with a jump speed of
            // 15 and a target of 200 it goes to 200, not 195. The strike itself is then handled on
            // the following frame.
            setNumber(t, ball, "y", std::max(y - s.jumpSpeed(), s.wallTargetY()));
            setNumber(t, ball, "x", numberAt(t, ball, "x") - s.ballSpeedRollX());
            // The rise slows each frame but not below jumpSpeedMin, which has to be positive for
            // the ball to reach the wall at all.
            s.setJumpSpeed(std::max(s.jumpSpeed() - s.jumpSpeedChange(), s.jumpSpeedMin()));
        } else {
            setNumber(t, ball, "y", s.wallTargetY());
            s.setDidHitWall(true);
            // The fall begins with an upward hop of 12, and gravity then turns it. With a gravity
            // of 2, the ball would rise for six frames before dropping.
            s.setBallSpeedCurrentBounce(-12);
            call(t, me(self), gamelib::members::MiniGameSkeeball::checkForHittingHole);
        }
    } else {
        // Runs for a bounce and for a caught ball alike. After a catch the ball is a child of the
        // swirl, so this y, and the limit of 640 below, are in the swirl's coordinates.
        setNumber(t, ball, "y", y + s.ballSpeedCurrentBounce());
        setNumber(t, ball, "x", numberAt(t, ball, "x") - s.ballSpeedRollX());
        s.setBallSpeedCurrentBounce(s.ballSpeedCurrentBounce() + s.gravity());
        if (numberAt(t, ball, "y") > 640) {
            // Clearing the flag keeps updateScreen from calling rollBall again, so a launch
            // reports once.
            s.setIsLaunching(false);
            reportToHost(t, self);
        }
    }
}

void turnSwirls(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Skeeball s(self);
    const Atom holes = atomOf(s.holes());
    const double count = numberAt(t, holes, "length");
    for (int i = 0; i < count; ++i) {
        const Atom inside = childAt(t, get(t, holes, indexKey(i)), { "swirl", "inside" });
        if (isNull(inside))
            continue;
        // The hole that took the ball spins at double speed: a swirlRotation of 3 turns it by 6
        // degrees a frame.
        const double turn = i == s.hitWhichHole() ? 2 * s.swirlRotation() : s.swirlRotation();
        setNumber(t, inside, "rotation", numberAt(t, inside, "rotation") + turn);
    }
}

} // namespace skeeballgame

using namespace skeeballgame;

void MiniGameSkeeball_construct(
    ScriptObject* self, ScriptObject* p_screen, MovieClipObject* p_container, String* p_type, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    Skeeball s(self);
    // The lists are filled before the base constructor runs, so whatever it calls on this object
    // already finds them.
    s.setHoles(newList(t));
    s.setHoleLayouts(layoutTable(t));
    Atom args[] = { self->toAtom(), atomOf(p_screen), atomOf(p_container), atomOf(p_type) };
    // The count of 3 leaves out the first entry, which is the object itself.
    callSuperConstructor(env, self->toAtom(), 3, args);
}

void MiniGameSkeeball_setupScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Skeeball s(self);
    buildGameClip(t, self, "minigameSkeeballMC", -9, "Zozevoz Ovoz");
    const Atom power = child(self, { "power_btn" });
    const Atom launch = child(self, { "launch_btn" });
    call(t, power, "addEventListener",
        { textAtom(t, "mouseDown"),
            game::method(t, me(self), gamelib::members::MiniGameSkeeball::clickPower) });
    call(t, launch, "addEventListener",
        { textAtom(t, "mouseDown"),
            game::method(t, me(self), gamelib::members::MiniGameSkeeball::clickLaunch) });
    // The difficulty must be set before the holes are built, because setupHoles picks its layout
    // by it.
    call(t, me(self), gamelib::members::any::decideDifficulty);
    call(t, me(self), gamelib::members::MiniGameSkeeball::setupHoles);
    setFlag(t, power, "visible", true);
    setFlag(t, launch, "visible", false);
    const Atom channel = playSound(t, self, "minigame_powermeter.wav", true);
    // The channel is kept so that stopMeterSound can end the sound later; a null channel is stored
    // as an empty slot, which that function accepts.
    s.setMeterSound(isNull(channel) ? nullptr : static_cast<SoundChannelObject*>(game::objectOf(channel)));
}

void MiniGameSkeeball_decideDifficulty(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Skeeball s(self);
    const double level = startingLevel(t, self);
    // Below the top difficulty the player gets the next one up, so level 0 plays 1. From the top
    // on, it is drawn at random.
    const double d = level < maxDifficulty(t, self) ? level + 1 : difficultyOfDraw(randomNumber(t));
    s.setWhichDifficulty(d);
    // The meter gains 8 per step at difficulties 1 and 2, 9 at 3, and one more for each level up
    // to the cap of 14, reached at 8.
    s.setPowerSpeed(d < 3 ? 8 : std::min(14.0, d + 6));
    // The aiming sweep stays at 16 through difficulty 3, then goes to 17 at 4 and grows by one per
    // level without a cap.
    s.setBallAimSpeed(d < 4 ? 16 : d + 13);
}

// Can run again on a built board: it takes away the former holes and ball before it makes new
// ones. On the first run the list is empty and the loop does nothing.
void MiniGameSkeeball_setupHoles(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Skeeball s(self);
    const Atom holder = child(self, { "holeholder" });
    const Atom old = atomOf(s.holes());
    const double oldCount = isNull(old) ? 0 : numberAt(t, old, "length");
    for (int i = 0; i < oldCount; ++i)
        tolerating([&] { call(t, holder, "removeChild", { get(t, old, indexKey(i)) }); });
    s.setHoles(newList(t));
    tolerating([&] { removeFromParent(t, atomOf(s.ball())); });
    s.setBall(nullptr);
    const Atom layout = layoutOf(self);
    // A difficulty with no row in the table yields an empty board rather than an error.
    const double count = isNull(layout) ? 0 : numberAt(t, layout, "length");
    for (int i = 0; i < count; ++i) {
        const Atom entry = get(t, layout, indexKey(i));
        // The cells are stored as x, y, frame, value, but createHole takes the frame first, hence
        // the order 2, 0, 1, 3.
        const Atom hole = call(t, me(self), gamelib::members::MiniGameSkeeball::createHole,
            { get(t, entry, "2"), get(t, entry, "0"), get(t, entry, "1"), get(t, entry, "3") });
        // Holes are pushed in layout order, so a hole's index here is also its row in the layout.
        // checkSuccess relies on that to find the value of the hole that was hit.
        call(t, atomOf(s.holes()), "push", { hole });
    }
}

// Builds one hole, puts it on the board and returns it. The frame sets the hole's size, and
// getHoleDiameter later turns that same frame back into a diameter.
MovieClipObject* MiniGameSkeeball_createHole(
    ScriptObject* self, double p_frame, double p_x, double p_y, double p_value, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom hole = game::construct(t, "minigame_skeeball_hole");
    const Atom swirl = get(t, hole, "swirl");
    const Atom inside = get(t, swirl, "inside");
    const Atom mask = get(t, hole, "swirlmask");
    const Atom label = get(t, hole, "prizelabel");
    // Picks a frame from 1 to totalFrames: with 6 frames, a draw of 0.5 gives 3. A draw of exactly
    // 0 gives 0, which the next line lifts to 1.
    const double c = std::ceil(randomNumber(t) * numberAt(t, inside, "totalFrames"));
    const double frame = c < 1 ? 1 : c;
    gotoAndStop(t, hole, p_frame);
    // The mask follows the hole's frame so that the swirl, and later the ball inside it, is
    // clipped to the right size.
    gotoAndStop(t, mask, p_frame);
    game::set(t, swirl, "mask", mask);
    const Atom star = get(t, label, "star");
    const Atom amount = get(t, label, "amount_txt");
    // Value 0 marks the prize hole, which shows a star and no amount. Its label has a fixed frame,
    // while other labels share the random frame of their swirl.
    if (p_value == 0) {
        setFlag(t, star, "visible", true);
        game::set(t, amount, "text", textAtom(t, ""));
        gotoAndStop(t, label, 7);
    } else {
        setFlag(t, star, "visible", false);
        game::set(t, amount, "text", textAtom(t, std::to_string(int(p_value))));
        gotoAndStop(t, label, frame);
    }
    gotoAndStop(t, inside, frame);
    setNumber(t, hole, "x", p_x);
    setNumber(t, hole, "y", p_y);
    call(t, child(self, { "holeholder" }), "addChild", { hole });
    return static_cast<MovieClipObject*>(game::objectOf(hole));
}

void MiniGameSkeeball_clickPower(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Skeeball s(self);
    // Presses count only while the meter runs, so a second press can't create a second ball.
    if (!s.isSettingPower())
        return;
    s.setIsSettingPower(false);
    const double p = s.currentPower() / s.maxPower();
    // Zero power aims at the wall's bottom and full power at its top. With a bottom of 300 and a
    // top of 100, a quarter of the power gives 300 - 0.25 * 200 = 250.
    s.setWallTargetY(roundHalfUp(s.wallBottomY() - p * (s.wallBottomY() - s.wallTopY())));
    s.setIsAimingBall(true);
    const Atom ball = game::construct(t, "minigame_skeeball_ball");
    s.setBall(static_cast<MovieClipObject*>(game::objectOf(ball)));
    call(t, child(self, { "frontholder" }), "addChild", { ball });
    // The ball starts at the left limit and heads right, which matches the direction set below;
    // updateScreen then sweeps it.
    setNumber(t, ball, "x", s.ballLeftX());
    setNumber(t, ball, "y", s.ballStartY());
    gotoAndStop(t, ball, 1);
    s.setBallDirection(1);
    setFlag(t, child(self, { "power_btn" }), "visible", false);
    setFlag(t, child(self, { "launch_btn" }), "visible", true);
    playSound(t, self, "press_machine_button.wav");
    stopMeterSound(self);
}

void MiniGameSkeeball_clickLaunch(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Skeeball s(self);
    // Before the power press there is no ball to launch, and after a launch the flag is already
    // down, so both cases end here.
    if (!s.isAimingBall())
        return;
    s.setIsAimingBall(false);
    s.setIsLaunching(true);
    s.setJumpSpeed(s.jumpSpeedStart());
    s.setDidJump(false);
    s.setDidHitWall(false);
    const Atom ball = atomOf(s.ball());
    // rollBall subtracts this speed, so the ball drifts toward the middle at 320. From x 480 it is
    // half the roll speed: 320 units up the lane would move the ball 160 sideways, to the centre.
    // A ball at 320 goes straight.
    s.setBallSpeedRollX(s.ballSpeedRollY() * (numberAt(t, ball, "x") - 320) / 320);
    gotoAndPlay(t, ball, 2);
    setFlag(t, child(self, { "power_btn" }), "visible", false);
    setFlag(t, child(self, { "launch_btn" }), "visible", false);
    playSound(t, self, "press_machine_button.wav");
    playSound(t, self, "minigame_balllaunch.wav");
}

// Linear from holeSizeMax on frame 1 down to holeSizeMin on the last frame. With sizes 100 and 60
// over 5 frames, frame 3 gives 100 - 2 * 40 / 4 = 80. holeFrames must be more than 1, as it is the
// divisor less one.
double MiniGameSkeeball_getHoleDiameter(ScriptObject* self, double p_frame, MethodEnv*)
{
    Skeeball s(self);
    return s.holeSizeMax() - (p_frame - 1) * (s.holeSizeMax() - s.holeSizeMin()) / (s.holeFrames() - 1);
}

void MiniGameSkeeball_checkForHittingHole(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Skeeball s(self);
    const Atom ball = atomOf(s.ball());
    const double bx = numberAt(t, ball, "x");
    const double by = numberAt(t, ball, "y");
    const Atom holes = atomOf(s.holes());
    const double count = numberAt(t, holes, "length");
    for (int i = 0; i < count; ++i) {
        const Atom hole = get(t, holes, indexKey(i));
        const double hx = numberAt(t, hole, "x");
        const double hy = numberAt(t, hole, "y");
        const double diameter = numberOf(t,
            call(t, me(self), gamelib::members::MiniGameSkeeball::getHoleDiameter,
                { get(t, hole, "currentFrame") }));
        // Hole radius less the radius of the ball as drawn, plus 20 of leeway. A hole of 100 and a
        // ball of 60 at scale 0.7 give 50 - 21 + 20 = 49, and the distance between centres must be
        // below that.
        const double reach = diameter * 0.5 - s.ballFullDiameter() * numberAt(t, ball, "scaleX") * 0.5 + 20;
        if (std::hypot(bx - hx, by - hy) < reach) {
            gotoAndPlay(t, childAt(t, hole, { "swirl", "inside", "blinker" }), 2);
            setFlag(t, get(t, hole, "prizelabel"), "visible", false);
            // Stored before checkSuccess runs, which looks up the value by this index; turnSwirls
            // uses it as well.
            s.setHitWhichHole(i);
            // Inside the swirl the ball's position is relative to the hole, so the hole's own
            // position is taken off to keep the ball where it struck.
            call(t, get(t, hole, "swirl"), "addChild", { ball });
            setNumber(t, ball, "x", bx - hx);
            setNumber(t, ball, "y", by - hy);
            call(t, me(self), gamelib::members::any::checkSuccess);
            return;
        }
    }
    // No hole was near enough: the impact effect plays where the ball struck, and the sideways
    // speed turns round so the ball rebounds. No result is written on this path.
    const Atom hitwall = child(self, { "hitwall" });
    setNumber(t, hitwall, "x", bx);
    setNumber(t, hitwall, "y", by);
    gotoAndPlay(t, hitwall, 1);
    s.setBallSpeedRollX(-s.ballSpeedRollX());
    playSound(t, self, "minigame_ballhitwall.wav");
}

void MiniGameSkeeball_checkSuccess(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Skeeball s(self);
    playSound(t, self, "blenderball_blend.wav");
    const double value = numberAt(t, get(t, layoutOf(self), indexKey(s.hitWhichHole())), "3");
    if (value == 0) {
        // The prize hole leaves the whole result to decidePrize, so the tip fields below must not
        // overwrite it.
        call(t, me(self), gamelib::members::MiniGame::decidePrize);
        return;
    }
    gamelib::MiniGameSlotsAccess<> result(self);
    result.setSkuToWin(game::text(t, "tips"));
    result.setAmountToWin(value);
    result.setSkuIsClothing(false);
    result.setSkuClothingMode(game::text(t, ""));
}

void MiniGameSkeeball_updateScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Skeeball s(self);
    s.setGameTimer(s.gameTimer() + 1);
    // The meter moves only on frames divisible by powerMod; with 2, on every second frame.
    if (s.isSettingPower() && std::fmod(s.gameTimer(), s.powerMod()) == 0) {
        s.setCurrentPower(s.currentPower() + s.powerSpeed() * s.powerDir());
        // At either end the power is clamped before it turns. With a maximum of 100 and a speed of
        // 8, 96 would become 104, is held at 100, and drops to 92 on the next step.
        if (s.currentPower() > s.maxPower()) {
            s.setCurrentPower(s.maxPower());
            s.setPowerDir(-1);
        } else if (s.currentPower() < 0) {
            s.setCurrentPower(0);
            s.setPowerDir(1);
        }
    }
    // Comes after the power step so the lights show this frame's power, already within its range.
    updateLights(self);
    if (s.isAimingBall()) {
        const Atom ball = atomOf(s.ball());
        const double x = numberAt(t, ball, "x") + s.ballAimSpeed() * s.ballDirection();
        setNumber(t, ball, "x", x);
        // The overshoot is pulled back to the limit before the sweep reverses, so the ball can't
        // be launched from outside the lane.
        if (s.ballDirection() > 0 && x > s.ballRightX()) {
            setNumber(t, ball, "x", s.ballRightX());
            s.setBallDirection(-1);
        } else if (s.ballDirection() < 0 && x < s.ballLeftX()) {
            setNumber(t, ball, "x", s.ballLeftX());
            s.setBallDirection(1);
        }
    }
    if (s.isLaunching())
        rollBall(self);
    turnSwirls(self);
}

void MiniGameSkeeball_destroy(ScriptObject* self, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    Skeeball s(self);
    // Needed when the game closes before the power press, since the meter sound is then still
    // playing.
    stopMeterSound(self);
    const Atom holes = atomOf(s.holes());
    const double count = isNull(holes) ? 0 : numberAt(t, holes, "length");
    for (int i = 0; i < count; ++i)
        tolerating([&] {
            const Atom hole = get(t, holes, indexKey(i));
            removeFromParent(t, hole);
            // Dropping the mask and the list entry breaks the links between the hole's clips and
            // the game.
            game::set(t, get(t, hole, "swirl"), "mask", kNullAtom);
            game::set(t, holes, indexKey(i), kNullAtom);
        });
    s.setHoles(newList(t));
    removeFromParent(t, atomOf(s.ball()));
    s.setBall(nullptr);
    s.setHoleLayouts(nullptr);
    const Atom clip = clipOf(self);
    if (!isNull(clip)) {
        // The same methods as in setupScreen must be given here, or the listeners would stay. The
        // buttons are found through the clip, so this has to come before dropGameClip.
        call(t, child(self, { "power_btn" }), "removeEventListener",
            { textAtom(t, "mouseDown"),
                game::method(t, me(self), gamelib::members::MiniGameSkeeball::clickPower) });
        call(t, child(self, { "launch_btn" }), "removeEventListener",
            { textAtom(t, "mouseDown"),
                game::method(t, me(self), gamelib::members::MiniGameSkeeball::clickLaunch) });
    }
    dropGameClip(t, self);
    // The base clean-up comes last, once this class has let go of its own clips and lists.
    MiniGame_destroy(self, env);
}

} // namespace tvmplus
