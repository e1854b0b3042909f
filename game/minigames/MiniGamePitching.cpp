// game/minigames/MiniGamePitching.cpp: Vurure Vod!. Between pitches the
// batter box opens on the batter's bat shape and a dot bounces inside it;
// a tap pitches to the dot. A dot touching the shape is hit for a home run
// and loses; three strikes past the bat win.
#include "gen/game/MiniGamePitching.h"
#include "game/core/ScriptCalls.h"
#include "game/minigames/MiniGameParts.h"
#include "gen/game/GameMembers.h"
#include "gen/game/MiniGame.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace tvmplus {

namespace pitchinggame {

using game::call;
using game::get;
using game::number;
using game::textAtom;
using namespace game::minigames;
using Pitching = gamelib::MiniGamePitchingSlotsAccess<>;

// The twelve teams' colour codes: hat, shirt, pants and belt, each after
// its column's prefix.
struct Team {
    // dress puts "tint_logocap:" before this, so the first team's hat becomes
    // "tint_logocap:R-LO-LO".
    const char* hat;
    // Unlike hat and belt, this brings its own digit and colon, because the prefix "tint_jersey_"
    // ends without them; the pants work the same way.
    const char* shirt;
    const char* pants;
    const char* belt;
};
// setupBatter picks a row by the ticket total modulo 12, so the number of rows must stay in step
// with that 12.
constexpr Team kTeams[]
    = { { "R-LO-LO", "1:R-LO-R", "2:R-LO", "LO-W" }, { "S-V-V", "1:S-V-S", "2:S-V", "V-W" },
          { "A-A-KH", "1:W-V-W", "1:V", "W-W" }, { "Y-K-K", "1:Y-K-Y", "1:K", "Y-W" },
          { "O-BR-O", "1:O-BR-O", "1:BR", "O-W" }, { "LG-R-R", "1:LG-R-LG", "2:LG-R", "R-W" },
          { "B-C-C", "2:B-W-W", "2:W-B", "B-W" }, { "C-BR-BR", "1:C-BR-C", "2:C-BR", "BR-W" },
          { "W-DL-DL", "2:DL-W-W", "1:W", "DL-W" }, { "N-R-W", "1:N-R-W", "1:W", "R-W" },
          { "LP-W-W", "2:LP-W-W", "1:W", "LP-W" }, { "K-MG-MG", "2:MG-K-K", "2:W-MG", "K-W" } };
constexpr const char* kShoes = "tint_shoes1:BR-MO-KH";
// The ball and shadow are hidden by moving them here rather than by their visible flag. updateBall
// writes x again on each call, so they reappear without being switched on.
constexpr double kOffScreen = -1000;
// The model frame the batter's swing holds at while a hit ball flies.
constexpr double kSwingHold = 994;

// An effect at a volume (-1 the sound's own).
void effect(ScriptObject* self, std::string_view name, double volume = -1)
{
    playSoundAt(self->toplevel(), self, name, false, volume);
}

void hideBall(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Pitching s(self);
    setNumber(t, atomOf(s.ball()), "x", kOffScreen);
    setNumber(t, atomOf(s.shadow()), "x", kOffScreen);
}

void dress(Toplevel* t, Atom record, const Team& team)
{
    // Writes one field of the record as a script string.
    auto put = [&](const char* field, const std::string& value) {
        game::set(t, record, field, textAtom(t, value));
    };
    put(gamelib::members::WorkerData::shirt, std::string("tint_jersey_") + team.shirt);
    put(gamelib::members::WorkerData::pants, std::string("tint_pants_") + team.pants);
    put(gamelib::members::WorkerData::hat, std::string("tint_logocap:") + team.hat);
    put(gamelib::members::WorkerData::shoes, kShoes);
    put(gamelib::members::WorkerData::accb, std::string("tint_belt_1:") + team.belt);
    // These fields are emptied so that nothing the record already held is worn over the uniform.
    for (const char* field : { gamelib::members::WorkerData::jacket, gamelib::members::WorkerData::acca,
             gamelib::members::WorkerData::accc, gamelib::members::WorkerData::accd })
        put(field, "");
}

// A random tag of the kind for the record's gender.
Atom randomTag(ScriptObject* self, Atom record, const char* kind)
{
    Toplevel* t = self->toplevel();
    // The record's gender is an argument, so it must be set before a tag is drawn.
    const Atom tags = call(t, get(t, gameModuleOf(self), gamelib::members::GameModule::clothingData),
        gamelib::members::ClothingData::getAvailableClothingTags,
        { textAtom(t, kind), get(t, record, gamelib::members::any::gender), kFalseAtom, kTrueAtom, kFalseAtom,
            number(t, -1), kFalseAtom });
    // Flooring the draw times the length gives 0 to length - 1: with 5 tags, a draw of 0.99 picks
    // index 4.
    const double at = std::floor(randomNumber(t) * numberAt(t, tags, "length"));
    return get(t, tags, indexKey(at));
}

Atom buildWorker(ScriptObject* self, const char* holder, Atom record, bool backwards, const char* animation)
{
    Toplevel* t = self->toplevel();
    // The holder is looked up inside the game clip, so the clip must be built first. The worker is
    // kept in the pitcher or batter slot, and destroy there calls its own destroy.
    const Atom worker = game::construct(t, "verodIred.models.Worker",
        { gameModuleOf(self), child(self, { holder }), record, number(t, 0), number(t, 0), number(t, 1),
            boolAtom(backwards), kFalseAtom, kFalseAtom, kFalseAtom });
    call(t, worker, gamelib::members::any::playAnimation, { textAtom(t, animation) });
    return worker;
}

std::string joinedNumbers(Toplevel* t, double a, double b)
{
    // Numbers are joined as the script writes them, not as std::to_string would, which keeps whole
    // values free of trailing zeros in the trace.
    return utf8(game::join(t, { number(t, a), textAtom(t, ", "), number(t, b) }));
}

bool hitsShape(Toplevel* t, Atom shape, double x, double y)
{
    // The final true asks for a test against the drawn shape rather than its bounding box; a box
    // test would count the empty corners around the bat as hits.
    return call(t, shape, "hitTestPoint", { number(t, x), number(t, y), kTrueAtom }) == kTrueAtom;
}

} // namespace pitchinggame

using namespace pitchinggame;

void MiniGamePitching_construct(
    ScriptObject* self, ScriptObject* p_screen, MovieClipObject* p_container, String* p_type, MethodEnv* env)
{
    // The receiver leads the array but is not part of the count of three.
    Atom args[] = { self->toAtom(), atomOf(p_screen), atomOf(p_container), atomOf(p_type) };
    callSuperConstructor(env, self->toAtom(), 3, args);
}

void MiniGamePitching_setupScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Pitching s(self);
    const Atom clip = buildGameClip(t, self, "minigamePitchingMC", -10, "Vurure Vod!");
    // Ball and shadow must be stored before reset, which hides them through these slots.
    s.setBall(static_cast<MovieClipObject*>(game::objectOf(child(self, { "ballholder", "ball" }))));
    s.setShadow(static_cast<MovieClipObject*>(game::objectOf(child(self, { "shadowholder", "shadow" }))));
    call(t, me(self), "reset", { kNullAtom });
    call(t, clip, "addEventListener",
        { textAtom(t, "mouseDown"), game::method(t, me(self), gamelib::members::any::clickScreen) });
    // The pitcher is dressed from the game module's own workerData and built facing backwards,
    // while the batter gets a new record in setupBatter.
    const Atom pitcher = buildWorker(self, "pitcher_holder",
        get(t, gameModuleOf(self), gamelib::members::any::workerData), true, "workerpitchstand");
    s.setPitcher(game::objectOf(pitcher));
    call(t, me(self), gamelib::members::MiniGamePitching::setupBatter);
}

void MiniGamePitching_reset(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Pitching s(self);
    // Must come before cooldown below, which turns dotSpeed into the dot's two speeds.
    call(t, me(self), gamelib::members::any::decideDifficulty);
    const Atom box = child(self, { "batterbox" });
    setFlag(t, box, "visible", false);
    gotoAndStop(t, box, 1);
    s.setIsAiming(false);
    s.setIsBallThrown(false);
    s.setIsShowingBatterBox(false);
    hideBall(self);
    // Starts the cycle that updateScreen drives: cooldown, batter box, aiming, wind-up, throw,
    // then cooldown again after a strike that is not the third.
    call(t, me(self), gamelib::members::MiniGamePitching::cooldown);
    s.setStrikes(0);
    call(t, me(self), gamelib::members::MiniGamePitching::updateStrikes);
}

void MiniGamePitching_decideDifficulty(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Pitching s(self);
    // The difficulty is chosen once per game object, so a later reset keeps it. The bat shape
    // below is drawn anew each time.
    if (!s.didSetDifficulty()) {
        s.setDidSetDifficulty(true);
        const double level = startingLevel(t, self);
        // At or above the host's cap the difficulty is a random 1 to 14, not a fixed one.
        s.setWhichDifficulty(level < maxDifficulty(t, self) ? level + 1 : difficultyOfDraw(randomNumber(t)));
    }
    // Difficulty 1 gets shape 1. Otherwise a draw above 0 gives 2 to batShapeMax: with a maximum
    // of 10, a draw of 0.5 gives ceil(4.5) + 1 = 6. The shape then stays the same for every pitch
    // until the next reset.
    s.setWhichBatShape(s.whichDifficulty() == 1 ? 1 : std::ceil(randomNumber(t) * (s.batShapeMax() - 1)) + 1);
    trace(t, "Bat Shape: " + utf8(game::join(t, { number(t, s.whichBatShape()) })));
    // From 5 at difficulty 1 up to 18 at difficulty 14. As it is at least 5, the two axis speeds
    // in cooldown cannot both be small.
    s.setDotSpeed(s.whichDifficulty() + 4);
}

void MiniGamePitching_setupBallSpeed(ScriptObject* self, MethodEnv*)
{
    Pitching s(self);
    s.setBallSpeedX(0);
    s.setBallSpeedY(0);
    // The pitch flies straight into the scene at 20 units a frame, with no drop or curve. windup
    // calls this before each throw.
    s.setBallSpeedZ(20);
    s.setBallGravity(0);
    s.setBallCurve(0);
}

void MiniGamePitching_checkSuccess(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Pitching s(self);
    // Both parts are settled earlier: strikes by updateBall as the catcher takes the ball, and
    // shouldHitBall by checkHitting at the tap. A home run ends the game with the flag still set,
    // so it loses.
    if (s.strikes() >= 3 && !s.shouldHitBall()) {
        call(t, me(self), gamelib::members::MiniGame::decidePrize);
        playMusicClip(t, self, "customer_happy.wav");
        return;
    }
    clearResult(self);
    playMusicClip(t, self, "customer_decent.wav");
}

void MiniGamePitching_setupBatter(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Pitching s(self);
    const Atom records = game::definition(t, "verodIred.data.WorkerData");
    try {
        const double tickets = numberOf(t,
            call(t, get(t, gameModuleOf(self), "userData"), gamelib::members::UserData::getTicketsTotal,
                { kFalseAtom }));
        // A count that names no team (not a number, below 0) is a failure
        // like any other here.
        const double index = std::fmod(tickets, 12);
        if (!(index >= 0 && index < 12))
            throw std::domain_error("tickets");
        const Team& team = kTeams[size_t(index)];
        const Atom record = game::construct(t, "verodIred.data.WorkerData");
        const Atom gender = get(t, records,
            randomNumber(t) < 0.5 ? gamelib::members::any::GENDER_FEMALE
                                  : gamelib::members::any::GENDER_MALE);
        // The gender is set before the face and the tags, because randomTag reads it back from the
        // record.
        call(t, record, gamelib::members::WorkerData::setGender, { gender });
        call(t, record, gamelib::members::WorkerData::randomizeFace);
        dress(t, record, team);
        game::set(t, record, gamelib::members::any::hair,
            randomTag(self, record, gamelib::members::WorkerData::hair));
        const bool male = utf8(t->core()->atomToString(gender)) == "male";
        // About half the men get facial hair, and about four women in five get bangs. Either way
        // one draw decides.
        if (male && randomNumber(t) > 0.5)
            game::set(t, record, gamelib::members::WorkerData::facialhair,
                randomTag(self, record, gamelib::members::WorkerData::facialhair));
        else if (!male && randomNumber(t) > 0.2)
            game::set(t, record, gamelib::members::WorkerData::bangs,
                randomTag(self, record, gamelib::members::WorkerData::bangs));
        // Built inside the try, so a failure while making the worker also ends in the default
        // batter. Other kinds of exception are not caught and pass on to the caller.
        s.setBatter(game::objectOf(buildWorker(self, "batter_holder", record, false, "otherbatterstand")));
        return;
    } catch (const ScriptException&) {
    } catch (const std::domain_error&) {
    }
    // Any failure leaves a default batter in the first team's colours.
    const Atom record = game::construct(t, "verodIred.data.WorkerData");
    call(t, record, gamelib::members::WorkerData::setupDefaults);
    dress(t, record, kTeams[0]);
    s.setBatter(game::objectOf(buildWorker(self, "batter_holder", record, false, "otherbatterstand")));
}

void MiniGamePitching_updateDot(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Pitching s(self);
    const Atom dot = child(self, { "batterbox", "dot" });
    // The limits are for the dot's centre, so its rim stays inside the box. With a range of 100
    // and a radius of 10, the centre moves between 10 and 90.
    const double low = s.dotRadius();
    const double high = s.batterboxRange() - s.dotRadius();
    struct Axis {
        const char* name;
        // A copy of the slot's value. The loop may reverse it, so both are written back after the
        // loop.
        double speed;
    } axes[] = { { "x", s.dotSpeedX() }, { "y", s.dotSpeedY() } };
    for (Axis& axis : axes) {
        // Each axis bounces on its own. With limits 10 and 90, a dot at 88 moving by 5 would reach
        // 93, so it is set to 90 and its speed becomes -5. Setting it on the limit keeps it from
        // turning round again on the next frame.
        double at = numberAt(t, dot, axis.name) + axis.speed;
        if (at < low) {
            at = low;
            axis.speed = -axis.speed;
        } else if (at > high) {
            at = high;
            axis.speed = -axis.speed;
        }
        setNumber(t, dot, axis.name, at);
    }
    s.setDotSpeedX(axes[0].speed);
    s.setDotSpeedY(axes[1].speed);
}

void MiniGamePitching_updateBall(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Pitching s(self);
    // Speeds change before positions, so gravity and curve already act in the frame they are
    // applied.
    s.setBallSpeedY(s.ballSpeedY() + s.ballGravity());
    s.setBallSpeedX(s.ballSpeedX() + s.ballCurve());
    s.setBallX(s.ballX() + s.ballSpeedX());
    s.setBallY(s.ballY() + s.ballSpeedY());
    s.setBallZ(s.ballZ() + s.ballSpeedZ());
    // The ground is y = 0 and height is negative. A ball at or below the ground is set on it and
    // its vertical speed reversed in full.
    if (s.ballY() >= 0) {
        s.setBallY(0);
        s.setBallSpeedY(-s.ballSpeedY());
    }
    // A pitch travels towards larger z, so this is met by a hit ball flying back past the camera.
    if (s.ballZ() < s.cameraZ())
        call(t, me(self), gamelib::members::any::endGame);
    const Atom ball = atomOf(s.ball());
    const Atom shadow = atomOf(s.shadow());
    // The distance from the camera divides every screen offset: at a distance equal to viewerZ the
    // offset is unchanged, and at twice that it is halved.
    const double d = s.ballZ() - s.cameraZ();
    setNumber(t, ball, "x", (s.ballX() - s.cameraX() - s.viewerX()) * s.viewerZ() / d);
    setNumber(t, ball, "y", (s.ballY() - s.cameraY() - s.viewerY()) * s.viewerZ() / d);
    // The size follows its own formula, measured from viewerZ rather than the camera: a ball at z
    // equal to viewerZ is drawn at half size.
    const double p = s.viewerZ() / (s.viewerZ() + s.ballZ());
    for (const Atom each : { ball, shadow }) {
        setNumber(t, each, "scaleX", p);
        setNumber(t, each, "scaleY", p);
    }
    setNumber(t, shadow, "x", numberAt(t, ball, "x"));
    // The shadow takes the ball's x but a fixed height of 1 in place of ballY, so it stays on the
    // ground while the ball rises.
    setNumber(t, shadow, "y", (1 - s.cameraY() - s.viewerY()) * s.viewerZ() / d);
    const Atom batter = atomOf(s.batter());
    // The batter swings at every pitch, hit or not. At 20 units a frame, 80 units is four frames
    // ahead of the plate. didSwing keeps the animation from starting again each frame until windup
    // clears it.
    if (s.ballZ() >= s.ballPlateZ() - 80 && !s.didSwing()) {
        if (!isNull(batter))
            call(t, batter, gamelib::members::any::playAnimation, { textAtom(t, "otherbatterswing") });
        effect(self, "swingbat.wav", 0.5);
        s.setDidSwing(true);
    }
    if (s.ballZ() >= s.ballPlateZ() && s.shouldHitBall()) {
        // Set just short of the plate and sent back at -20, the ball fails the test above on the
        // next frame, so the hit is played once although shouldHitBall stays set. The upward speed
        // of -15 lifts it.
        s.setBallZ(s.ballPlateZ() - 1);
        s.setBallSpeedZ(-20);
        s.setBallSpeedY(-15);
        effect(self, "hitball.wav", 0.5);
        call(t, me(self), gamelib::members::MiniGamePitching::showMessage, { textAtom(t, "homerun") });
        gotoAndPlay(t, child(self, { "catcher" }), "look");
    }
    if (s.ballZ() >= s.ballCatcherZ()) {
        // Counted before the calls below, because updateStrikes and, through endGame, checkSuccess
        // read the new number.
        s.setStrikes(s.strikes() + 1);
        call(t, me(self), gamelib::members::MiniGamePitching::updateStrikes);
        effect(self, "grabticket.wav");
        gotoAndPlay(t, child(self, { "catcher" }), "catch");
        // Both branches clear isBallThrown, one through endGame and the other through cooldown.
        // Without that, updateBall would run again and count the same pitch as another strike.
        if (s.strikes() == 3) {
            call(t, me(self), gamelib::members::MiniGamePitching::showMessage, { textAtom(t, "out") });
            call(t, me(self), gamelib::members::any::endGame);
        } else {
            call(t, me(self), gamelib::members::MiniGamePitching::showMessage, { textAtom(t, "strike") });
            call(t, me(self), gamelib::members::MiniGamePitching::cooldown);
        }
    }
}

void MiniGamePitching_windup(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Pitching s(self);
    setFlag(t, child(self, { "batterbox" }), "visible", false);
    call(t, me(self), gamelib::members::MiniGamePitching::setupBallSpeed);
    hideBall(self);
    // The position is stored but not yet drawn: the ball stays off screen through the wind-up,
    // until updateBall places it.
    s.setBallX(s.ballStartingX());
    s.setBallY(s.ballStartingY());
    s.setBallZ(s.ballStartingZ());
    gotoAndPlay(t, child(self, { "catcher" }), "reach");
    if (s.pitcher())
        call(t, atomOf(s.pitcher()), gamelib::members::any::playAnimation,
            { textAtom(t, "workerpitchthrow") });
    // Allows one swing for the new pitch.
    s.setDidSwing(false);
    s.setIsWindingUp(true);
    // updateScreen counts this up to windupTimerMax and then calls throwBall.
    s.setWindupTimer(0);
}

// Only the flags change here; windup has already set the ball's place and speed.
void MiniGamePitching_throwBall(ScriptObject* self, MethodEnv*)
{
    Pitching s(self);
    s.setIsWindingUp(false);
    s.setIsAiming(false);
    s.setIsBallThrown(true);
}

void MiniGamePitching_showBatterBox(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Pitching s(self);
    const Atom box = child(self, { "batterbox" });
    const Atom dot = get(t, box, "dot");
    setFlag(t, box, "visible", true);
    // The dot stays hidden while the box opens, and startTarget shows it when it begins to move.
    setFlag(t, dot, "visible", false);
    gotoAndPlay(t, box, "show");
    // The starting point lies within updateDot's limits. With a range of 100 and a radius of 10,
    // the span is 80 and the dot starts between 10 and 89 on each axis.
    const double span = s.batterboxRange() - 2 * s.dotRadius();
    setNumber(t, dot, "x", s.dotRadius() + std::floor(randomNumber(t) * span));
    setNumber(t, dot, "y", s.dotRadius() + std::floor(randomNumber(t) * span));
    s.setIsCoolingDown(false);
    s.setIsShowingBatterBox(true);
    s.setBatterTimer(0);
}

// From here updateScreen moves the dot and clickScreen accepts a tap. Both depend on isAiming.
void MiniGamePitching_startTarget(ScriptObject* self, MethodEnv*)
{
    Pitching s(self);
    s.setIsShowingBatterBox(false);
    s.setIsAiming(true);
    setFlag(self->toplevel(), child(self, { "batterbox", "dot" }), "visible", true);
}

void MiniGamePitching_cooldown(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Pitching s(self);
    // The other phase flags are cleared with this one, so updateScreen never runs two phases of a
    // pitch side by side.
    s.setIsCoolingDown(true);
    s.setIsAiming(false);
    s.setIsShowingBatterBox(false);
    s.setIsWindingUp(false);
    s.setIsBallThrown(false);
    s.setCooldownTimer(0);
    hideBall(self);
    // A whole number of radians, 0 to 6; a direction nearly along an axis
    // gets some speed on it so that the dot does not run in a line.
    const double angle = std::floor(randomNumber(t) * 2 * M_PI);
    // With an angle of 3 and a speed of 5, x is about -4.95 and y about 0.71. The second is under
    // 1 in size, so it is raised to 1.5 below.
    s.setDotSpeedX(std::cos(angle) * s.dotSpeed());
    s.setDotSpeedY(std::sin(angle) * s.dotSpeed());
    if (s.dotSpeedX() > -1 && s.dotSpeedX() < 1)
        s.setDotSpeedX(1.5);
    else if (s.dotSpeedY() > -1 && s.dotSpeedY() < 1)
        s.setDotSpeedY(1.5);
}

void MiniGamePitching_checkHitting(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Pitching s(self);
    // Cleared first, so the answer for an earlier pitch cannot carry over.
    s.setShouldHitBall(false);
    const Atom clip = clipOf(self);
    const Atom box = child(self, { "batterbox" });
    const Atom dot = get(t, box, "dot");
    const Atom shape = get(t, box, "batshape");
    const Atom module = gameModuleOf(self);
    const double u = numberAt(t, module, gamelib::members::GameModule::upscaleAmount);
    const double left = numberAt(t, module, gamelib::members::GameModule::OFFSCREEN_LEFT);
    const double sx = numberAt(t, clip, "scaleX");
    const double sy = numberAt(t, clip, "scaleY");
    // Box and dot positions are added to give the dot's centre in the clip's coordinates, before
    // the clip's own scale and place are applied.
    const double cx = numberAt(t, box, "x") + numberAt(t, dot, "x");
    const double cy = numberAt(t, box, "y") + numberAt(t, dot, "y");
    // The dot's centre on the stage, as the shape test takes it.
    const double x = u * (numberAt(t, clip, "x") + sx * cx - left);
    // With u = 2, a clip at (0, -10) scaled 0.75, left = 10 and a centre of (200, 100), x is 2 ×
    // (0 + 150 - 10) = 280 and y is 2 × (-10 + 75) = 130.
    const double y = u * (numberAt(t, clip, "y") + sx * cy);
    // This second reckoning of the centre goes into the trace and takes no part in the decision.
    const Atom alt = call(t, dot, "localToGlobal",
        { game::construct(t, "vexa.geom.Point", { get(t, dot, "x"), get(t, dot, "y") }) });
    trace(t,
        "Center Point X/Y: " + joinedNumbers(t, x, y)
            + ".  Alt Center Point X/Y: " + joinedNumbers(t, numberAt(t, alt, "x"), numberAt(t, alt, "y")));
    // These tests just write to the log, the unscaled one included. The decision is made below,
    // from the scaled centre and then the rim.
    if (hitsShape(t, shape, cx, cy))
        trace(t, " - Hit center, non-scaled: " + joinedNumbers(t, cx, cy));
    else if (hitsShape(t, shape, x, y))
        trace(t, " - Hit center, scaled: " + joinedNumbers(t, x, y));
    else
        trace(t,
            " - Didn't hit at all.  Dot X/Y: "
                + joinedNumbers(t, numberAt(t, dot, "x"), numberAt(t, dot, "y"))
                + ".  Normal X/Y: " + joinedNumbers(t, cx, cy) + ".  Scaled X/Y: " + joinedNumbers(t, x, y));
    if (hitsShape(t, shape, x, y)) {
        s.setShouldHitBall(true);
        trace(t, " --- HIT CENTER");
        return;
    }
    // Sixteen points of the rim, 22.5 degrees apart.
    const double r = s.dotRadius() * u;
    for (int k = 0; k < 16; ++k) {
        const double a = k * 2 * M_PI / 16;
        // The rim is scaled with the clip on each axis. k = 0 is the point to the right of the
        // centre and k = 4 the one straight below it, since y grows downwards. The first point
        // that touches settles the hit.
        if (hitsShape(t, shape, x + std::cos(a) * r * sx, y + std::sin(a) * r * sy)) {
            s.setShouldHitBall(true);
            trace(t,
                " --- HIT EDGE: RADIUS = " + utf8(game::join(t, { number(t, s.dotRadius()) })) + " --> "
                    + utf8(game::join(t, { number(t, s.dotRadius() * u * sx) })));
            return;
        }
    }
}

void MiniGamePitching_showMessage(ScriptObject* self, String* p_label, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom message = child(self, { "message" });
    // The wording is chosen on the inner clip before the outer one plays its "show" animation, so
    // the old message is not the one that appears. The labels used here are "homerun", "strike"
    // and "out".
    call(t, get(t, message, "inside"), "gotoAndStop", { atomOf(p_label) });
    gotoAndPlay(t, message, "show");
}

void MiniGamePitching_updateStrikes(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // Frame 2 marks a strike reached: with two strikes the three clips show frames 2, 2 and 1.
    const double strikes = Pitching(self).strikes();
    for (int i = 1; i <= 3; ++i)
        gotoAndStop(t, child(self, { "strike_" + std::to_string(i) }), strikes >= i ? 2 : 1);
}

void MiniGamePitching_clickScreen(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Pitching s(self);
    if (!s.isAiming())
        return;
    // Clearing the flag first stops the dot and makes further taps do nothing until the next
    // aiming phase.
    s.setIsAiming(false);
    // The outcome is fixed here, at the tap. The flight in updateBall merely plays it out through
    // shouldHitBall, so this must come before the wind-up.
    call(t, me(self), gamelib::members::MiniGamePitching::checkHitting);
    call(t, me(self), gamelib::members::MiniGamePitching::windup);
}

void MiniGamePitching_endGame(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Pitching s(self);
    // Stops updateScreen from calling updateBall, so a finished pitch can neither score nor end
    // the game a second time.
    s.setIsBallThrown(false);
    s.setIsShowingBatterBox(false);
    s.setIsWindingUp(false);
    s.setCooldownTimer(0);
    hideBall(self);
    // The result fields are settled before the outro starts, since its end sends them to the host.
    call(t, me(self), gamelib::members::any::checkSuccess);
    s.setIsOutro(true);
    s.setOutroTimer(0);
}

void MiniGamePitching_updateScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Pitching s(self);
    // Either worker may still be missing, so the slots are tested before animating.
    for (ScriptObject* worker : { s.pitcher(), s.batter() })
        if (worker)
            call(t, worker->toAtom(), gamelib::members::verodIred_models_Worker::animateModel, { kNullAtom });
    if (s.shouldHitBall() && s.batter()) {
        const Atom model = get(t, atomOf(s.batter()), gamelib::members::any::clip);
        // Holds the batter's model on the swing after a hit. The test is "at or past" the frame,
        // so a model that has stepped beyond it is brought back.
        if (!isNull(model) && numberAt(t, model, "currentFrame") >= kSwingHold)
            gotoAndStop(t, model, kSwingHold);
    }
    if (s.isShowingBatterBox()) {
        s.setBatterTimer(s.batterTimer() + 1);
        const Atom box = child(self, { "batterbox" });
        // At frame 19 the box jumps to the label for the chosen bat, such as "bat3". join writes
        // the number as the script does; "bat3.000000" would match no label.
        if (numberAt(t, box, "currentFrame") == 19)
            gotoAndPlay(t, box, "bat" + utf8(game::join(t, { number(t, s.whichBatShape()) })));
        if (s.batterTimer() >= s.batterTimerMax())
            call(t, me(self), gamelib::members::MiniGamePitching::startTarget);
    }
    // Tested after the batter box, so the dot already moves in the call in which startTarget shows
    // it.
    if (s.isAiming())
        call(t, me(self), gamelib::members::MiniGamePitching::updateDot);
    if (s.isWindingUp()) {
        s.setWindupTimer(s.windupTimer() + 1);
        // The timer rises by one a frame, so this equality plays the sound once per wind-up.
        if (s.windupTimer() == 10)
            effect(self, "throwpitch.wav", 0.5);
        if (s.windupTimer() >= s.windupTimerMax())
            call(t, me(self), gamelib::members::MiniGamePitching::throwBall);
    }
    if (s.isCoolingDown()) {
        s.setCooldownTimer(s.cooldownTimer() + 1);
        // A practice swing between pitches, made once: the flag is cleared as soon as it is used,
        // and nothing else in these methods sets it again.
        if (s.cooldownTimer() == s.cooldownSwingTime() && s.shouldPractice()) {
            effect(self, "swingbat.wav", 0.5);
            if (s.batter())
                call(t, atomOf(s.batter()), gamelib::members::any::playAnimation,
                    { textAtom(t, "otherbatterswing") });
            s.setShouldPractice(false);
        }
        if (s.cooldownTimer() >= s.cooldownTimerMax())
            call(t, me(self), gamelib::members::MiniGamePitching::showBatterBox);
    }
    // Comes after the wind-up, so the ball moves in the same call as throwBall, and before the
    // outro, so a game ended by this pitch counts its first outro frame at once.
    if (s.isBallThrown())
        call(t, me(self), gamelib::members::MiniGamePitching::updateBall);
    if (s.isOutro()) {
        s.setOutroTimer(s.outroTimer() + 1);
        if (s.outroTimer() >= s.outroTimerMax()) {
            // The flag goes down before the report, so the result is reported once.
            s.setIsOutro(false);
            reportToHost(t, self);
        }
    }
}

void MiniGamePitching_destroy(ScriptObject* self, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    Pitching s(self);
    if (s.batter()) {
        // The workers are destroyed while the clip holding them still exists, and the slots are
        // cleared so that updateScreen has nothing left to animate.
        call(t, atomOf(s.batter()), gamelib::members::any::destroy);
        s.setBatter(nullptr);
    }
    if (s.pitcher()) {
        call(t, atomOf(s.pitcher()), gamelib::members::any::destroy);
        s.setPitcher(nullptr);
    }
    // These slots just refer to children of the clip, so they are cleared, not destroyed.
    s.setBall(nullptr);
    s.setShadow(nullptr);
    // The listener has to come off before dropGameClip empties the clip slot, and the base class's
    // destroy follows when this game's own parts are gone.
    const Atom clip = clipOf(self);
    if (!isNull(clip))
        call(t, clip, "removeEventListener",
            { textAtom(t, "mouseDown"), game::method(t, me(self), gamelib::members::any::clickScreen) });
    dropGameClip(t, self);
    MiniGame_destroy(self, env);
}

} // namespace tvmplus
