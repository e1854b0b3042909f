// game/minigames/MiniGameHotshot.cpp: Duvo Dezo. A sign drops in with the
// hits the level needs; then the level's targets come in on their frames
// and the water gun follows the pointer. A shot hits the first listed
// target under it, or the sign in the intro, or leaves a splat stamped into
// one bitmap. Enough hits win; fewer pay 10 tips a hit.
#include "gen/game/MiniGameHotshot.h"
#include "game/core/ScriptCalls.h"
#include "game/minigames/HotshotEasing.h"
#include "game/minigames/MiniGameParts.h"
#include "gen/game/GameMembers.h"
#include "gen/game/HotshotEnemy.h"
#include "gen/game/MiniGame.h"
#include "gen/minigames/HotshotLevels.h"
#include "player/core/vm/PackageFunctions.h"
#include "player/display/natives/BitmapObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <cmath>
#include <string>

namespace tvmplus {

namespace hotshotgame {

using game::call;
using game::get;
using game::number;
using game::textAtom;
using namespace game::minigames;
using Hotshot = gamelib::MiniGameHotshotSlotsAccess<>;

// Indexed by whichDifficulty, so entry 0 only keeps the levels lined up with their numbers: level
// 1 needs 10 hits and level 12 needs 22.
constexpr double kHitAmounts[] = { 0, 10, 11, 10, 10, 12, 15, 13, 11, 11, 15, 15, 22, 19, 21 };
// Play ends at the first frame past this, whatever is left.
constexpr double kPlayFrames = 420;

// Device pixels per scene unit. reset sizes the splat canvas with it and addSplat places stamps
// with it, so both must see the same value or splats land away from the shot.
double upscale(ScriptObject* self)
{
    return numberAt(self->toplevel(), gameModuleOf(self), gamelib::members::any::upscaleAmount);
}

// Only the sign's wobble runs on this clock; the intro, play and end timers count frames instead.
double clockMs(Toplevel* t)
{
    return double(PackageFunctions::getTimer(t));
}

// The level tables' templates, level 0 empty, in each level's list order.
ArrayObject* levelTemplates(Toplevel* t)
{
    ArrayObject* sets = newList(t);
    for (const HotshotLevel& level : kHotshotLevels) {
        ArrayObject* templates = newList(t);
        // A level owns the run of records from first to first + count - 1 in one flat table that
        // all levels share.
        for (int i = level.first; i < level.first + level.count; ++i) {
            const HotshotRecord& r = kHotshotRecords[size_t(i)];
            const Atom enemy = game::construct(t, "verodIred.models.HotshotEnemy",
                { number(t, r.startTime), number(t, r.duration), kNullAtom, textAtom(t, r.type),
                    textAtom(t, r.action), boolAtom(r.bg), number(t, r.startX), number(t, r.startY),
                    number(t, r.endX), number(t, r.endY), number(t, r.useRotation), number(t, r.jumpHeight),
                    number(t, r.jumpPeriod) });
            call(t, templates->toAtom(), "push", { enemy });
        }
        // A level without records still pushes its empty list, so that a list's index stays equal
        // to its level number.
        call(t, sets->toAtom(), "push", { templates->toAtom() });
    }
    return sets;
}

// A null list counts as empty, which lets callers loop over or test a list that has not been built
// or was already dropped.
double count(Toplevel* t, Atom list)
{
    return isNull(list) ? 0 : numberAt(t, list, "length");
}

void destroyEnemies(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Hotshot s(self);
    const Atom enemies = atomOf(s.enemies());
    for (int i = 0; i < count(t, enemies); ++i)
        call(t, get(t, enemies, indexKey(i)), gamelib::members::any::destroy);
    // The list itself is emptied before the field is cleared, so anything still holding the same
    // list finds no destroyed targets in it.
    if (!isNull(enemies))
        setNumber(t, enemies, "length", 0);
    s.setEnemies(nullptr);
}

// The impact spray where the shot landed, flipped half of the time.
void spray(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    const Atom clip = clipOf(self);
    const Atom particles = child(self, { "particles" });
    setNumber(t, particles, "x", numberAt(t, clip, "mouseX"));
    setNumber(t, particles, "y", numberAt(t, clip, "mouseY"));
    // The flip negates the current scale and does not set a fixed one, so a spray keeps the side
    // of the one before it unless this draw turns it.
    if (randomNumber(t) < 0.5)
        setNumber(t, particles, "scaleX", -numberAt(t, particles, "scaleX"));
    gotoAndPlay(t, particles, 1);
}

// The sign rocks towards where it was hit: four quarter swings of 150 ms.
void wobbleSign(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Hotshot s(self);
    const double q = clockMs(t) - s.hitSignTime();
    // The direction is 0 at the sign's middle and 1 or -1 at its edges. A hit at 0 gives v = 50
    // and w = 0, a pure tilt about the x axis; a hit at 0.5 gives v = 25 and w = -25; a hit at 1
    // gives v = 0 and w = -50, a pure turn about the y axis.
    const double v = (1 - std::fabs(s.hittingSignDir())) * 50;
    const double w = -s.hittingSignDir() * 50;
    double x = 0;
    double y = 0;
    // Each branch starts where the previous one ends: out to the full angle, back to 0, out to a
    // third on the other side, back to 0. With v = 30 the x angle peaks at 30 at 150 ms and at -10
    // at 450 ms.
    if (q < 150) {
        x = easing::quadOut(q, 0, v, 150);
        y = easing::quadOut(q, 0, w, 150);
    } else if (q <= 300) {
        x = easing::quadIn(q - 150, v, -v, 150);
        y = easing::quadIn(q - 150, w, -w, 150);
    } else if (q <= 450) {
        x = easing::quadOut(q - 300, 0, -v / 3, 150);
        y = easing::quadOut(q - 300, 0, -w / 3, 150);
    } else if (q <= 600) {
        x = easing::quadIn(q - 450, -v / 3, v / 3, 150);
        y = easing::quadIn(q - 450, -w / 3, w / 3, 150);
    } else {
        // Past 600 ms no angle is written, even though hittingSign stays set until reset; a new
        // hit restarts the swing by renewing hitSignTime.
        return;
    }
    const Atom inside = child(self, { "counter", "inside" });
    const Atom shadow = child(self, { "counter", "shadow" });
    setNumber(t, inside, "rotationX", x);
    setNumber(t, shadow, "rotationX", x / 2);
    setNumber(t, inside, "rotationY", y);
    setNumber(t, shadow, "rotationY", y / 2);
}

void runIntro(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Hotshot s(self);
    // A hold of earlyIntroMax frames comes before the sign moves. reset does not clear this timer,
    // so later rounds on the same object go straight to the drop.
    if (s.earlyIntroTimer() < s.earlyIntroMax()) {
        s.setEarlyIntroTimer(s.earlyIntroTimer() + 1);
        return;
    }
    s.setIntroTimer(s.introTimer() + 1);
    const Atom counter = child(self, { "counter" });
    const double k = s.introTimer();
    // The exit takes the last 20 frames of the intro, as long as the entry.
    const double out = s.introTimerMax() - 20;
    // The sign drops from y -200 by 317 to rest at 117, and leaves from 117 by -317 back to -200.
    // Between the two moves y is not written, so the sign stays at 117.
    if (k <= 20)
        setNumber(t, counter, "y", easing::elasticOut(k, -200, 317, 20, 15, 20));
    else if (k >= out)
        setNumber(t, counter, "y", easing::elasticIn(k - out, 117, -317, 20, 15, 20));
    if (s.hittingSign())
        wobbleSign(self);
    // The sign is put exactly at its hidden height, whatever the easing left, and clearing isIntro
    // makes updateScreen run play from the next frame on.
    if (k >= s.introTimerMax()) {
        s.setHittingSignDir(0);
        setNumber(t, counter, "y", -200);
        s.setIsIntro(false);
    }
}

void runEnd(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Hotshot s(self);
    s.setDoneTimer(s.doneTimer() + 1);
    // The test is for equality, not for having reached the limit: the timer keeps rising while
    // frames come in, and the reward and report below must go out only once.
    if (s.doneTimer() != s.doneTimerMax())
        return;
    if (s.chilifeathersHit() > 0) {
        trace(t,
            utf8(game::join(
                t, { textAtom(t, "Hit "), number(t, s.chilifeathersHit()), textAtom(t, " Chilifeathers") })));
        const Atom badges = get(t, gameModuleOf(self), gamelib::members::GameModule::challengeManager);
        if (!isNull(badges))
            call(t, badges, gamelib::members::ChallengeManager::recordTagged,
                { textAtom(t, "chilifeather"), number(t, s.chilifeathersHit()) });
    }
    reportToHost(t, self);
}

void runPlay(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Hotshot s(self);
    const Atom enemies = atomOf(s.enemies());
    // The timer is tested before it is raised, so from 0 the targets get 421 updates and the next
    // frame ends play. An empty target list ends it at once.
    if (count(t, enemies) == 0 || s.gameTimer() > kPlayFrames) {
        // The result is settled here, before isDone hands the following frames to runEnd, which
        // reports it once its delay is over.
        call(t, me(self), gamelib::members::any::checkSuccess);
        s.setIsDone(true);
        return;
    }
    s.setGameTimer(s.gameTimer() + 1);
    // Backwards, and the length read again: a target may remove itself.
    for (int i = int(count(t, enemies)) - 1; i >= 0; --i)
        if (i < count(t, enemies))
            call(t, get(t, enemies, indexKey(i)), gamelib::members::HotshotEnemy::updateEnemy);
}

void setText(Toplevel* t, Atom field, Atom value)
{
    game::set(t, field, "text", value);
}

Atom joined(Toplevel* t, std::initializer_list<Atom> parts)
{
    return game::join(t, parts)->toAtom();
}

} // namespace hotshotgame

using namespace hotshotgame;

void MiniGameHotshot_construct(
    ScriptObject* self, ScriptObject* p_screen, MovieClipObject* p_container, String* p_type, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    Hotshot s(self);
    // Both tables are filled before the base constructor runs, so that a reset reached from inside
    // it already finds the hit amounts and the templates.
    s.setHitAmounts(game::numbers(t, kHitAmounts));
    s.setEnemySets(levelTemplates(t));
    // The first entry is the receiver and is not counted in the 3 arguments passed on.
    Atom args[] = { self->toAtom(), atomOf(p_screen), atomOf(p_container), atomOf(p_type) };
    callSuperConstructor(env, self->toAtom(), 3, args);
}

void MiniGameHotshot_setupScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Hotshot s(self);
    const Atom clip = buildGameClip(t, self, "minigameHotshotMC", 0, "Duvo Dezo");
    // These parts lie at the pointer or over the scene. If they took the mouse, a press could name
    // one of them as its target, and clickScreen would then treat a shot at a target as a miss.
    for (const char* name : { "reticule", "gun", "particles", "jet" }) {
        setFlag(t, child(self, { name }), "mouseEnabled", false);
        setFlag(t, child(self, { name }), "mouseChildren", false);
    }
    setFlag(t, child(self, { "reticule" }), "visible", false);
    // This clip serves as a brush: addSplat poses it and draws it into the bitmap, so one clip is
    // enough for any number of splats.
    s.setSplatMC(
        static_cast<MovieClipObject*>(game::objectOf(game::construct(t, "minigame_hotshot_wallsplat"))));
    gotoAndStop(t, child(self, { "jet" }), 2);
    call(t, clip, "addEventListener",
        { textAtom(t, "mouseDown"), game::method(t, me(self), gamelib::members::any::clickScreen) });
    // reset has the signature of a mouse handler but does not read its event, so null is fine
    // here.
    call(t, me(self), "reset", { kNullAtom });
}

void MiniGameHotshot_reset(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Hotshot s(self);
    // This has to come first: the hits needed, the backdrop frames and the target list are all
    // chosen by whichDifficulty.
    call(t, me(self), gamelib::members::any::decideDifficulty);
    const double level = s.whichDifficulty();
    s.setNeedToHit(numberOf(t, get(t, atomOf(s.hitAmounts()), indexKey(level))));
    setText(t, child(self, { "counter", "inside", "num_txt" }), joined(t, { number(t, s.needToHit()) }));
    gotoAndStop(t, clipOf(self), level);
    // The ground repeats every three levels: levels 1, 2 and 3 show frames 1, 2 and 3, level 4
    // shows frame 1 again, and level 14 shows frame 2.
    gotoAndStop(t, child(self, { "ground" }), std::fmod(level - 1, 3) + 1);
    const double u = upscale(self);
    // The canvas is made on the first reset and kept; later resets only wipe it. With u = 2 it is
    // 1280 by 960 pixels and shown at scale 0.5, so it covers the 640 by 480 scene.
    if (!s.splatBMP()) {
        // The canvas at device resolution, shown at 1/u over the scene.
        const Atom bmp = game::construct(t, "vexa.display.BitmapData",
            { number(t, int(u * 640)), number(t, int(u * 480)), kTrueAtom, number(t, 0) });
        s.setSplatBMP(static_cast<BitmapDataObject*>(game::objectOf(bmp)));
        const Atom bitmap
            = game::construct(t, "vexa.display.Bitmap", { bmp, textAtom(t, "auto"), kFalseAtom });
        s.setSplatBitmap(static_cast<BitmapObject*>(game::objectOf(bitmap)));
        setNumber(t, bitmap, "scaleX", 1 / u);
        setNumber(t, bitmap, "scaleY", numberAt(t, bitmap, "scaleX"));
        const Atom holder = child(self, { "bgsplatholder" });
        call(t, holder, "addChild", { bitmap });
        // The canvas spans the whole scene, so its holder must not take presses meant for what
        // lies beneath it.
        setFlag(t, holder, "mouseEnabled", false);
        setFlag(t, holder, "mouseChildren", false);
    } else {
        const Atom bmp = atomOf(s.splatBMP());
        // The bitmap is transparent, so filling it with 0 clears the splats and lets the backdrop
        // show through.
        call(t, bmp, "fillRect", { get(t, bmp, "rect"), number(t, 0) });
    }
    const Atom particles = child(self, { "gun", "particles" });
    gotoAndStop(t, particles, numberAt(t, particles, "totalFrames"));
    // The targets must be listed before the texts below are written, because setupEnemies also
    // sets the total shown after "Hit 0/".
    call(t, me(self), gamelib::members::MiniGameHotshot::setupEnemies);
    s.setIsIntro(true);
    s.setIntroTimer(0);
    s.setGameTimer(0);
    s.setEnemiesHit(0);
    s.setHittingSignDir(0);
    s.setHittingSign(false);
    setText(
        t, child(self, { "hits_txt" }), joined(t, { textAtom(t, "Hit 0/"), number(t, s.totalEnemies()) }));
    setText(t, child(self, { "need_txt" }), joined(t, { textAtom(t, "Need "), number(t, s.needToHit()) }));
}

void MiniGameHotshot_setupEnemies(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Hotshot s(self);
    // Targets left from an earlier round are destroyed first, since the field is about to be given
    // a new list.
    if (s.enemies())
        destroyEnemies(self);
    const Atom enemies = newVectorOf(t, "verodIred.models.HotshotEnemy");
    // The list is stored before it is filled, so a target that looks at the game while being
    // cloned already sees this round's list.
    s.setEnemies(game::objectOf(enemies));
    s.setEnemiesHit(0);
    s.setTotalEnemies(0);
    const Atom templates = get(t, atomOf(s.enemySets()), indexKey(s.whichDifficulty()));
    for (int i = 0; i < count(t, templates); ++i) {
        // Play works on what clone returns, and each clone is handed this game. The templates stay
        // in enemySets for the next reset until cleanupEnemyData drops them.
        call(t, enemies, "push", { call(t, get(t, templates, indexKey(i)), "clone", { me(self) }) });
        // This total is for the "Hit" text and does not fall when targets leave the list, so the
        // list's length cannot stand in for it.
        s.setTotalEnemies(s.totalEnemies() + 1);
    }
}

void MiniGameHotshot_removeEnemy(ScriptObject* self, ScriptObject* p_enemy, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom enemies = atomOf(Hotshot(self).enemies());
    if (isNull(enemies) || !p_enemy)
        return;
    const double at = numberOf(t, call(t, enemies, "indexOf", { p_enemy->toAtom() }));
    // A target that is not in the list is ignored, so a second removal of the same one neither
    // destroys it again nor splices out another.
    if (at < 0)
        return;
    call(t, p_enemy->toAtom(), gamelib::members::any::destroy);
    // Later entries move down by one. runPlay allows for this by walking backwards and checking
    // the length again before each update.
    call(t, enemies, "splice", { number(t, at), number(t, 1) });
}

void MiniGameHotshot_addSplat(ScriptObject* self, double p_x, double p_y, bool p_draw, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Hotshot s(self);
    const double u = upscale(self);
    const Atom splat = atomOf(s.splatMC());
    // The point comes in scene units while the bitmap is u times as large: with u = 2, a shot at
    // (100, 50) is stamped at (200, 100).
    setNumber(t, splat, "x", u * p_x);
    setNumber(t, splat, "y", u * p_y);
    gotoAndStop(t, splat, std::ceil(randomNumber(t) * numberAt(t, splat, "totalFrames")));
    // The splat is drawn at half to full size in the scene, then scaled up for the canvas: a
    // random 0.5 with u = 2 gives 0.75 * 2 = 1.5.
    const double size = (randomNumber(t) * 0.5 + 0.5) * u;
    setNumber(t, splat, "scaleX", size);
    setNumber(t, splat, "scaleY", size);
    setNumber(t, splat, "rotation", randomNumber(t) * 360);
    // The matrix carries the position, scale and rotation set above; drawing without it would
    // stamp the clip unmoved and unturned at the canvas origin.
    if (p_draw)
        call(t, atomOf(s.splatBMP()), "draw", { splat, get(t, get(t, splat, "transform"), "matrix") });
}

void MiniGameHotshot_decideDifficulty(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const double level = startingLevel(t, self);
    // Below the top level the player gets the next one, so a starting level of 0 plays level 1.
    // From the top level on, the level is drawn at random.
    Hotshot(self).setWhichDifficulty(
        level < maxDifficulty(t, self) ? level + 1 : difficultyOfDraw(randomNumber(t)));
}

void MiniGameHotshot_checkSuccess(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Hotshot s(self);
    if (s.enemiesHit() >= s.needToHit()) {
        call(t, me(self), gamelib::members::MiniGame::decidePrize);
        playMusicClip(t, self, "customer_happy.wav");
        return;
    }
    playMusicClip(t, self, "customer_decent.wav");
    // The result is cleared before the tips are written, so a round without hits ends with the
    // cleared result and the order must not be swapped. Seven hits in a lost round pay 70.
    clearResult(self);
    if (s.enemiesHit() > 0) {
        gamelib::MiniGameSlotsAccess<> result(self);
        result.setAmountToWin(s.enemiesHit() * 10);
        result.setSkuToWin(game::text(t, "tips"));
    }
}

double MiniGameHotshot_easeIn(
    ScriptObject*, double p_t, double p_b, double p_c, double p_d, double p_a, double p_p, MethodEnv*)
{
    return easing::elasticIn(p_t, p_b, p_c, p_d, p_a, p_p);
}

double MiniGameHotshot_easeOut(
    ScriptObject*, double p_t, double p_b, double p_c, double p_d, double p_a, double p_p, MethodEnv*)
{
    return easing::elasticOut(p_t, p_b, p_c, p_d, p_a, p_p);
}

double MiniGameHotshot_quadEaseIn(ScriptObject*, double p_t, double p_b, double p_c, double p_d, MethodEnv*)
{
    return easing::quadIn(p_t, p_b, p_c, p_d);
}

double MiniGameHotshot_quadEaseOut(ScriptObject*, double p_t, double p_b, double p_c, double p_d, MethodEnv*)
{
    return easing::quadOut(p_t, p_b, p_c, p_d);
}

void MiniGameHotshot_updateGun(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom clip = clipOf(self);
    const double x = numberAt(t, clip, "mouseX");
    const double y = numberAt(t, clip, "mouseY");
    const Atom reticule = child(self, { "reticule" });
    setNumber(t, reticule, "x", x);
    setNumber(t, reticule, "y", y);
    const Atom gun = child(self, { "gun" });
    // The gun has one frame for every 32 units of pointer travel across: x = 100 gives 3.125,
    // rounded up to frame 4.
    gotoAndStop(t, gun, std::ceil(x / 640 * 20));
    // The gun moves only 30 units for the full height of the scene, from 360 with the pointer at
    // the top to 390 at the bottom; y = 240 gives 375.
    setNumber(t, gun, "y", y / 480 * 30 + 360);
}

void MiniGameHotshot_clickScreen(ScriptObject* self, MouseEventObject* p_event, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Hotshot s(self);
    const Atom clip = clipOf(self);
    const Atom gun = child(self, { "gun" });
    playSound(t, self, "hotshotsquirt.wav");
    gotoAndPlay(t, get(t, gun, "middle"), "squirt");
    gotoAndPlay(t, get(t, gun, "logo"), "squirt");
    gotoAndPlay(t, get(t, gun, gamelib::members::MiniGameVevazUveru::particles), 1);
    const Atom module = gameModuleOf(self);
    // The hit tests take the pointer in the module's coordinates, while sprays, splats and the jet
    // are placed in the game clip's own, so the two pairs must not be mixed.
    const Atom stageX = get(t, module, "mouseX");
    const Atom stageY = get(t, module, "mouseY");
    bool hit = false;
    // Targets take no pointer themselves, so a press on one names the
    // target's own clip, the only kind of child the two layers hold.
    const Atom target = p_event ? get(t, p_event->toAtom(), "target") : kNullAtom;
    const Atom layer = isNull(target) ? kNullAtom : get(t, target, "parent");
    // Only a press whose target sits directly in one of the two target layers can score; for any
    // other press the loop below does not run at all.
    const bool onTarget = !isNull(layer)
        && (layer == child(self, { "enemyholder" }) || layer == child(self, { "bgenemyholder" }));
    const Atom enemies = atomOf(s.enemies());
    for (int i = 0; onTarget && i < count(t, enemies); ++i) {
        const Atom enemy = get(t, enemies, indexKey(i));
        if (call(t, enemy, gamelib::members::HotshotEnemy::checkHittingEnemy, { stageX, stageY })
            != kTrueAtom)
            continue;
        s.setEnemiesHit(s.enemiesHit() + 1);
        if (utf8(gamelib::HotshotEnemySlotsAccess<>(game::objectOf(enemy)).type()) == "chilifeather")
            s.setChilifeathersHit(s.chilifeathersHit() + 1);
        hit = true;
        // One shot counts for one target at most, even where several overlap, and list order
        // decides which.
        break;
    }
    const Atom sign = child(self, { "counter", "inside" });
    // The last argument asks for a test against the sign's drawn shape, not its bounding box. A
    // shot that also struck a target during the intro keeps its count, but the sign decides what
    // is shown.
    if (s.isIntro() && call(t, sign, "hitTestPoint", { stageX, stageY, kTrueAtom }) == kTrueAtom) {
        spray(self);
        s.setHittingSign(true);
        // A new time restarts the wobble from its first swing, even if an earlier one is still
        // running.
        s.setHitSignTime(clockMs(t));
        const Atom counter = child(self, { "counter" });
        // The pointer's offset is divided by half the sign's width: 50 units right of the origin
        // on a sign 200 wide gives 0.5, which wobbleSign turns into angles.
        s.setHittingSignDir(numberAt(t, counter, "mouseX") / (numberAt(t, counter, "width") * 0.5));
    } else if (hit) {
        spray(self);
    } else {
        call(t, me(self), gamelib::members::MiniGameHotshot::addSplat,
            { get(t, clip, "mouseX"), get(t, clip, "mouseY"), kTrueAtom });
    }
    // The jet stretches from the shot point back to the muzzle.
    const Atom jet = child(self, { "jet" });
    setNumber(t, jet, "x", numberAt(t, clip, "mouseX"));
    setNumber(t, jet, "y", numberAt(t, clip, "mouseY"));
    gotoAndPlay(t, jet, 1);
    const Atom muzzle = get(t, gun, gamelib::members::MiniGameVevazUveru::particles);
    // The muzzle's position is relative to the gun, so the gun's own position is added to bring it
    // into the same space as the jet.
    const double dx = numberAt(t, gun, "x") + numberAt(t, muzzle, "x") - numberAt(t, jet, "x");
    const double dy = numberAt(t, gun, "y") + numberAt(t, muzzle, "y") - numberAt(t, jet, "y");
    // Height is measured along the parent's axes, so the jet must be upright when it is set; with
    // the last shot's angle still on it, the length would come out wrong.
    setNumber(t, jet, "rotation", 0);
    setNumber(t, jet, "height", std::sqrt(dx * dx + dy * dy));
    // The 270 fits the angle to artwork that hangs straight down at rotation 0: a muzzle right
    // below the shot gives 90 + 270 = 360, which is no turn.
    setNumber(t, jet, "rotation", std::atan2(dy, dx) * 180 / M_PI + 270);
    setText(t, child(self, { "hits_txt" }),
        joined(t,
            { textAtom(t, "Hit "), number(t, s.enemiesHit()), textAtom(t, "/"),
                number(t, s.totalEnemies()) }));
    // The sound follows target hits only; striking just the sign in the intro does not play it.
    if (hit)
        playSound(t, self, "minigame_hotshot_hit.wav");
}

double MiniGameHotshot_radsToDegrees(ScriptObject*, double p_radians, MethodEnv*)
{
    return p_radians * 180 / M_PI;
}

void MiniGameHotshot_cleanupEnemyData(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Hotshot s(self);
    const Atom sets = atomOf(s.enemySets());
    if (isNull(sets))
        return;
    // Both loops run from the end because each pass splices out its own entry; going forwards, the
    // remaining entries would shift and every second one would be skipped.
    for (int i = int(count(t, sets)) - 1; i >= 0; --i) {
        const Atom set = get(t, sets, indexKey(i));
        for (int j = int(count(t, set)) - 1; j >= 0; --j) {
            const Atom enemy = get(t, set, indexKey(j));
            if (!isNull(enemy))
                call(t, enemy, gamelib::members::any::destroy);
            call(t, set, "splice", { number(t, j), number(t, 1) });
        }
        call(t, sets, "splice", { number(t, i), number(t, 1) });
    }
    // With the field null, a second call returns at the check above.
    s.setEnemySets(nullptr);
}

void MiniGameHotshot_updateScreen(ScriptObject* self, MethodEnv*)
{
    Hotshot s(self);
    // The gun follows the pointer in the intro, in play and after the end alike, so it is updated
    // before the state is chosen.
    call(self->toplevel(), me(self), gamelib::members::MiniGameHotshot::updateGun);
    // One state runs per frame, and isIntro is tested first, so it wins if isDone is set as well.
    if (s.isIntro())
        runIntro(self);
    else if (s.isDone())
        runEnd(self);
    else
        runPlay(self);
}

void MiniGameHotshot_destroy(ScriptObject* self, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    Hotshot s(self);
    if (s.splatBMP()) {
        // dispose frees the pixels at once; the bitmap that showed them is then taken off its
        // parent, if it still has one.
        call(t, atomOf(s.splatBMP()), "dispose");
        const Atom bitmap = atomOf(s.splatBitmap());
        if (!isNull(bitmap) && !isNull(get(t, bitmap, "parent")))
            call(t, get(t, bitmap, "parent"), "removeChild", { bitmap });
        s.setSplatBitmap(nullptr);
    }
    s.setSplatBMP(nullptr);
    s.setSplatMC(nullptr);
    // This handles the round's live targets; the templates are separate objects and go in
    // cleanupEnemyData below.
    destroyEnemies(self);
    s.setHitAmounts(nullptr);
    call(t, me(self), gamelib::members::MiniGameHotshot::cleanupEnemyData);
    const Atom clip = clipOf(self);
    // The listener has to come off while the clip is still at hand, so before dropGameClip, and
    // with the same event name and method that setupScreen added.
    if (!isNull(clip))
        call(t, clip, "removeEventListener",
            { textAtom(t, "mouseDown"), game::method(t, me(self), gamelib::members::any::clickScreen) });
    dropGameClip(t, self);
    // The base is torn down last, because the steps above still read the clip and call methods
    // through the object.
    MiniGame_destroy(self, env);
}

} // namespace tvmplus
