// game/stations/BakeScreen.cpp: the bake station: its art and listeners,
// the layout by screen width, the slides in and out, the per-frame cooking
// of the oven's cookies (shown or not) with the plates' and the queue's
// motion and the trash tray, the day's upgrades, pausing and the tear-down.
// The oven, queue, alarms and boosters are in BakeScreenOven.cpp, the plates
// in BakeScreenPlates.cpp.
#include "game/core/ScreenEdges.h"
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptGuards.h"
#include "game/orders/OrderParts.h"
#include "game/save/SaveCells.h"
#include "game/stations/CookieParts.h"
#include "game/stations/StationParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"

#include <cmath>
#include <string>

namespace tvmplus {

using game::call;
using game::construct;
using game::get;
using game::number;
using game::set;
using game::textAtom;
using namespace game::stations;

namespace bakescreen {

// Runs the bake station as the native bodies of a script class: the BakeScreen_ functions get the
// script object, reach its fields through BakeSlots and call its other methods through the script.
// The constructor leads to setupScreen; activateScreen and deactivateScreen only set up a slide,
// which updateScreen moves on frame by frame until finishActivating or finishDeactivating closes
// it and tells the HUD. The flags isActive, isActivating and isDeactivating with the slide's
// direction and target are the state these steps share. Cooking does not depend on them, so the
// oven goes on while another station is shown. The destroy step undoes the listeners and empties
// the lists before it lets the clip go.
constexpr int kBakeColumns = 5;
// Plates and finish buttons share this count. It must agree with the art, which has the children
// finish_0 and finish_1, as the columns must with boost_0 to boost_4.
constexpr int kBakePlaces = 2;

// Makes the name of a numbered child, so "finish_" and 1 give "finish_1".
std::string bakeNumbered(std::string_view prefix, int i)
{
    return std::string(prefix) + std::to_string(i);
}

// x just beyond the stage on the left or the right.
double bakeOffStage(ScriptObject* self, bool left)
{
    return game::offStageX(self->toplevel(), bakeModule(self), left);
}

// Takes the blur off the display and forgets it. The slot may already be empty, as when the screen
// is destroyed after a finished slide.
void bakeDropBlur(ScriptObject* self)
{
    BakeSlots b(self);
    removeFromParent(self->toplevel(), atomOf(b.blurClip()));
    b.setBlurClip(nullptr);
}

// Puts a fresh blur on one edge of the screen's clip, as whose child it moves with the slide. The
// old one goes first, so a slide that turns round midway does not leave two.
void bakeReplaceBlur(ScriptObject* self, bool leftEdge)
{
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    bakeDropBlur(self);
    const Atom blur = game::edgeBlur(t, bakeModule(self), leftEdge);
    b.setBlurClip(static_cast<MovieClipObject*>(game::objectOf(blur)));
    call(t, atomOf(b.clip()), "addChild", { blur });
}

// Adds or removes one listener. Removal finds the listener only if the event type and the method
// are the same as when it was added, so both ways go through here. A missing source is passed
// over.
void bakeListen(ScriptObject* self, Atom source, const char* type, const char* method, bool on)
{
    Toplevel* t = self->toplevel();
    if (atomIsNullOrUndefined(source))
        return;
    call(t, source, on ? "addEventListener" : "removeEventListener",
        { textAtom(t, type), game::method(t, self->toAtom(), method) });
}

// Each element's destroy, from the last down, and the vector emptied.
void bakeDestroyAll(Toplevel* t, ScriptObject* list)
{
    // Going down from the end keeps the remaining indexes right while elements are cut out. An
    // empty place, held as null, is cut without a destroy call.
    for (uint32_t i = vectorLength(t, list); i-- > 0;) {
        if (const Atom item = vectorAt(t, list, i); !atomIsNullOrUndefined(item))
            call(t, item, gamelib::members::any::destroy);
        cutOut(t, list, i);
    }
}

// The cook units one cookie gets this frame.
double cookAmount(ScriptObject* self, Atom cookie)
{
    // The cases are tried in order and the first that fits wins: a boosted column, a cookie that
    // has reached its target time, then the quicker baking of the first two days.
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    const double spot = numberAt(t, cookie, gamelib::members::Cookie::ovenSpotIndex);
    // The remainder is the column: with five spots in a row, spot 7 is in column 2. A spot of -1
    // stays -1, which the test for column >= 0 turns away before the list is read.
    const double column = std::fmod(spot, b.ovenSpotsPerRow());
    if (call(t, self->toAtom(), gamelib::members::BakeScreen::isBoosting) == kTrueAtom && column >= 0
        && game::cellIs(t, b.boostingWhich(), column, 1))
        return 2;
    const double day = numberAt(t, bakeModuleField(self, gamelib::members::GameModule::userData),
        gamelib::members::UserData::currentDay);
    // From the target time on a cookie gets one unit a frame, so the quick baking of the early
    // days does not also hurry it past done.
    if (numberAt(t, cookie, gamelib::members::Cookie::cookTime) >= targetCookTime(t))
        return 1;
    if (day == 1)
        return 4;
    const Atom customers = bakeModuleField(self, gamelib::members::GameModule::customerManager);
    // On day 2 the quick rate holds only while the customer total equals the length of the lineup,
    // and only while this station is active; otherwise the cookie gets the usual one unit.
    if (day == 2 && !atomIsNullOrUndefined(customers)) {
        if (numberAt(t, customers, gamelib::members::CustomerManager::totalCustomers)
            == numberAt(t, get(t, customers, gamelib::members::CustomerManager::customerLineup), "length"))
            return b.isActive() ? 4 : 1;
    }
    return 1;
}

// The tray opens while a cookie is dragged, and eases half its way.
void moveTrashTray(ScriptObject* self)
{
    // One dragged cookie is enough to open the tray, so both searches stop at the first they find,
    // in the oven or among the waiting ones.
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    bool dragging = false;
    for (uint32_t i = 0; i < vectorLength(t, b.cookingCookies()) && !dragging; ++i) {
        const Atom cookie = vectorAt(t, b.cookingCookies(), i);
        dragging = !atomIsNullOrUndefined(cookie) && isTrue(t, cookie, "isDragging");
    }
    for (uint32_t i = vectorLength(t, b.waitingCookies()); i-- > 0 && !dragging;) {
        const Atom cookie = vectorAt(t, b.waitingCookies(), i);
        dragging = !atomIsNullOrUndefined(cookie) && isTrue(t, cookie, "isDragging");
    }
    const double target = dragging ? b.trashOpenY() : b.trashClosedY();
    const Atom tray = bakeChild(self, "trash_tray");
    double y = numberAt(t, tray, "y");
    // This exact comparison works because the last step below sets the target itself and not a
    // value near it.
    if (y == target)
        return;
    // Halving alone would creep towards the target for many frames, so a rest of 1.1 or less is
    // closed at once. From 20 away the distance goes 10, 5, 2.5, 1.25, and the next half, 0.625,
    // becomes 0.
    y += (target - y) * 0.5;
    setNumber(t, tray, "y", std::fabs(target - y) <= 1.1 ? target : y);
}

// Moves the clip by the HUD's transition speed in the slide's direction. The direction has to be 1
// or -1: it is both the sign of the step and the choice of which side of the target counts as
// arrived.
void advanceSlide(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    const Atom clip = atomOf(b.clip());
    double x = numberAt(t, clip, "x")
        + numberAt(t, bakeModuleField(self, gamelib::members::GameModule::hud),
              gamelib::members::GameHUD::transitionSpeed)
            * b.transitionDir();
    setNumber(t, clip, "x", x);
    if ((b.transitionDir() == -1 && x <= b.transitionTargetX())
        || (b.transitionDir() == 1 && x >= b.transitionTargetX())) {
        // A step can overshoot, so the clip is put on the target: moving left to 0 at a speed of
        // 60, a clip at 50 would come to -10 and is set back to 0.
        setNumber(t, clip, "x", b.transitionTargetX());
        // The finishing method clears its flag, which keeps the next frame from moving the slide
        // again.
        if (b.isDeactivating())
            call(t, self->toAtom(), gamelib::members::BakeScreen::finishDeactivating);
        else if (b.isActivating())
            call(t, self->toAtom(), gamelib::members::BakeScreen::finishActivating);
    }
}

} // namespace bakescreen

using namespace bakescreen;

// Runs the base constructor, keeps the game object and leaves the rest of the building to
// setupScreen.
void BakeScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    BakeSlots(self).setGameObj(p_gameObj);
    call(self->toplevel(), self->toAtom(), gamelib::members::BakeScreen::setupScreen);
}

// Builds the clip, the lists and the listeners in an order that matters: the layout at the end
// reads the clip's children and goes through the plates and waiting cookies, so all of these must
// exist by then.
void BakeScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    const Atom me = self->toAtom();
    // With no module nothing is built and the clip stays unset, a case destroy allows for before
    // it touches the buttons.
    const Atom module = bakeModule(self);
    if (atomIsNullOrUndefined(module))
        return;
    // The matrix that draws cookies at their baked size.
    const Atom cbm = construct(t, "vexa.geom.Matrix");
    call(t, cbm, "scale", { number(t, 1.6), number(t, 1.6) });
    b.setCbm(game::objectOf(cbm));
    const Atom clip = construct(t, "bakeScreenMC");
    b.setClip(static_cast<MovieClipObject*>(game::objectOf(clip)));
    // The cookie and plate lists, with a free place per spot.
    b.setWaitingCookies(game::objectOf(game::newVectorOf(t, "verodIred.models.Cookie")));
    b.setCookingCookies(game::objectOf(game::newVectorOf(t, "verodIred.models.Cookie")));
    b.setLeavingQueue(game::objectOf(game::newVectorOf(t, "verodIred.models.FoodOrder")));
    // The plates' list gets two nulls, so it has a fixed place for each plate and an empty place
    // is a null element. That is why loops over it test each element.
    b.setPlates(game::objectOf(game::newVectorOf(t, "verodIred.models.FoodOrder")));
    for (int i = 0; i < kBakePlaces; ++i)
        call(t, atomOf(b.plates()), "push", { kNullAtom });
    // The finish buttons wait hidden.
    for (int i = 0; i < kBakePlaces; ++i) {
        const Atom finish = get(t, clip, bakeNumbered("finish_", i));
        bakeListen(self, finish, "mouseDown", gamelib::members::BakeScreen::clickFinishButton, true);
        setFlag(t, finish, "visible", false);
    }
    // The boost buttons, none pressed.
    b.setBoostingWhich(game::numbers(t, {}));
    // The two boost lists run side by side by column: whether it is boosting, and the touch that
    // holds it, with -1 for no touch.
    b.setBoostingTouchPointIDs(game::numbers(t, {}));
    for (int i = 0; i < kBakeColumns; ++i) {
        bakeListen(self, get(t, clip, bakeNumbered("boost_", i)), pressEventOf(t, module),
            gamelib::members::BakeScreen::clickBoost, true);
        call(t, atomOf(b.boostingWhich()), "push", { kFalseAtom });
        call(t, atomOf(b.boostingTouchPointIDs()), "push", { number(t, -1) });
    }
    // No timer alarm yet.
    const Atom alarms = game::newVectorOf(t, "Boolean");
    // One flag for each oven spot, not for each column. The counter is a double because the number
    // of spots is a script number.
    for (double i = 0; i < b.numSpots(); ++i)
        call(t, alarms, "push", { kFalseAtom });
    b.setTimerAlarmRunning(game::objectOf(alarms));
    // The trash tray closed; laid out now and on each resize.
    setNumber(t, get(t, clip, "trash_tray"), "y", b.trashClosedY());
    // The method is also an event handler, so a direct call passes null for the event, which it
    // does not use.
    call(t, me, gamelib::members::BakeScreen::updateLayout, { kNullAtom });
    bakeListen(self, get(t, module, gamelib::members::GameModule::apiHelper), "screenResized",
        gamelib::members::any::updateLayout, true);
}

// Places everything whose x depends on the screen's width, each time picking one of three values.
// The left and right plates move apart in equal steps: 55, 39, 25 against 224, 240, 254, that is
// by 16 and then by 14. Each plate gets both positions.
void BakeScreen_updateLayout(ScriptObject* self, EventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    // The plates, placed for the screen's width.
    const double x[] = { layoutX(t, 55, 39, 25), layoutX(t, 224, 240, 254) };
    for (uint32_t i = 0; i < vectorLength(t, b.plates()); ++i)
        if (const Atom plate = vectorAt(t, b.plates(), i); !atomIsNullOrUndefined(plate))
            set(t, plate, gamelib::members::FoodOrder::bakePositionsX, game::numbers(t, x)->toAtom());
    // The finish buttons and the track.
    setNumber(t, bakeChild(self, "finish_0"), "x", layoutX(t, 134, 106, 83));
    setNumber(t, bakeChild(self, "finish_1"), "x", layoutX(t, 263, 290, 312));
    // The track is moved before the cookies are seen to, as they take their offset from the x it
    // has now.
    const Atom track = bakeChild(self, "track");
    setNumber(t, track, "x", layoutX(t, 51, 28, 10));
    // The waiting cookies follow the track.
    for (uint32_t i = 0; i < vectorLength(t, b.waitingCookies()); ++i)
        if (const Atom cookie = vectorAt(t, b.waitingCookies(), i); !atomIsNullOrUndefined(cookie))
            set(t, cookie, gamelib::members::Cookie::doughQueueOffsetX, get(t, track, "x"));
}

// Accepts the call and changes nothing, whatever month is given.
void BakeScreen_cheatChangeMonth(ScriptObject*, double, MethodEnv*)
{
}

// Starts the slide in; the frames that follow carry it out. Direction 1 enters from the left and
// moves right, -1 enters from the right and moves left.
void BakeScreen_activateScreen(ScriptObject* self, double p_direction, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    const Atom me = self->toAtom();
    const Atom module = bakeModule(self);
    const Atom clip = atomOf(b.clip());
    // The screen goes on stage and slides in.
    const Atom stage = get(t, module, gamelib::members::GameModule::gameStage);
    // The clip may still be on stage if the screen is called back before its slide out has ended,
    // so it is added only when it is not there.
    if (!isChildOf(t, clip, stage))
        call(t, stage, "addChild", { clip });
    setNumber(t, clip, "x", bakeOffStage(self, p_direction == 1));
    b.setTransitionTargetX(0);
    // The blur goes on the leading edge: the left one when moving left, the right one when moving
    // right.
    bakeReplaceBlur(self, p_direction == -1);
    b.setIsActivating(true);
    b.setIsDeactivating(false);
    b.setTransitionDir(p_direction);
    // Set at the start of the slide and not only at its end, because updateScreen returns before
    // moving the slide when the screen is not active.
    b.setIsActive(true);
    game::call(
        t, get(t, module, gamelib::members::GameModule::hud), gamelib::members::GameHUD::hideAlertTimers);
    call(t, get(t, module, gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::switchMusic, { textAtom(t, "grill") });
    call(t, me, gamelib::members::BakeScreen::checkForFoodOrder);
    call(t, me, gamelib::members::BakeScreen::checkPlates);
    // Comes after checkPlates, so that check runs with the value left from before.
    b.setSwitchAfterPlate(true);
    call(t, module, gamelib::members::GameModule::checkForContextualTraining, { kFalseAtom });
    call(t, module, gamelib::members::GameModule::runGarbageCollection);
}

// Starts the slide out from wherever the clip is now: direction 1 leaves to the right, anything
// else to the left. The flag isActive stays set, as the slide needs it to be moved on each frame.
void BakeScreen_deactivateScreen(ScriptObject* self, double p_direction, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    const Atom me = self->toAtom();
    b.setTransitionTargetX(bakeOffStage(self, p_direction != 1));
    // Leaving, the blur sits on the trailing edge, the reverse of the way in: the left one when
    // moving right.
    bakeReplaceBlur(self, p_direction == 1);
    b.setIsActivating(false);
    b.setIsDeactivating(true);
    b.setTransitionDir(p_direction);
    // A drag or a held boost must not outlast the screen's time in front of the player, so both
    // are ended before it moves. The boost is released with no event and a true flag, as on a
    // pause.
    call(t, me, gamelib::members::BakeScreen::cancelAllDragging);
    call(t, me, gamelib::members::BakeScreen::releaseBoost, { kNullAtom, kTrueAtom });
}

// Takes the clip off the stage but keeps it and the lists, so the cookies go on baking and the
// screen can be shown again.
void BakeScreen_finishDeactivating(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    const Atom stage = bakeModuleField(self, gamelib::members::GameModule::gameStage);
    const Atom clip = atomOf(b.clip());
    if (isChildOf(t, clip, stage))
        call(t, stage, "removeChild", { clip });
    b.setIsActive(false);
    b.setIsDeactivating(false);
    bakeDropBlur(self);
    // The HUD is told last, when the flags are settled and the blur is gone, so whatever it starts
    // next finds this screen inactive.
    call(t, bakeModuleField(self, gamelib::members::GameModule::hud),
        gamelib::members::GameHUD::triggerTransition);
}

// Ends the slide in; from here updateScreen moves only the tray and the station's pieces, not the
// clip. The HUD hears of it after the flags have changed.
void BakeScreen_finishActivating(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    b.setIsActive(true);
    b.setIsActivating(false);
    bakeDropBlur(self);
    call(t, bakeModuleField(self, gamelib::members::GameModule::hud),
        gamelib::members::GameHUD::finishTransition);
}

// One frame's work. Cookies, plates and the queue are seen to first, whether the screen is shown
// or not; only the slide and the trash tray wait for it to be active.
void BakeScreen_updateScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    // The length is read each time round, as cookies leave the oven.
    for (uint32_t i = 0; i < vectorLength(t, b.cookingCookies()); ++i) {
        const Atom cookie = vectorAt(t, b.cookingCookies(), i);
        if (atomIsNullOrUndefined(cookie))
            continue;
        // The cookie's time moves on before it is updated for the screen, so the update works from
        // this frame's cooking.
        call(t, cookie, gamelib::members::Cookie::cookCookie, { number(t, cookAmount(self, cookie)) });
        call(t, cookie, gamelib::members::Cookie::updateOnBakeScreen);
    }
    // The plates move.
    for (ScriptObject* list : { b.leavingQueue(), b.plates() })
        for (uint32_t i = vectorLength(t, list); i-- > 0;)
            if (const Atom plate = vectorAt(t, list, i); !atomIsNullOrUndefined(plate))
                call(t, plate, gamelib::members::any::updateOnBakeScreen);
    // So do the waiting cookies.
    for (uint32_t i = 0; i < vectorLength(t, b.waitingCookies()); ++i) {
        const Atom cookie = vectorAt(t, b.waitingCookies(), i);
        // Only cookies still marked as waiting are moved here; the others in the list are passed
        // over.
        if (!atomIsNullOrUndefined(cookie) && isTrue(t, cookie, gamelib::members::Cookie::isWaiting))
            call(t, cookie, gamelib::members::Cookie::updateOnBakeScreen);
    }
    // The screen slides while it changes; the tray moves.
    if (!b.isActive())
        return;
    if (b.isActivating() || b.isDeactivating())
        advanceSlide(self);
    // Still runs in the frame in which a slide out ends, because isActive was tested before the
    // slide was moved.
    moveTrashTray(self);
}

// Shows the boost buttons and alarms the player owns and hides the rest, so calling it again
// brings both up to date after a change in either direction.
void BakeScreen_initStationUpgrades(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    const Atom user = bakeModuleField(self, gamelib::members::GameModule::userData);
    // The bonus's name is joined by the script's own rules, so the number 2 becomes "2" with no
    // decimals. Boosts have no underscore in that name, as in "boost2", though the button's clip
    // is called boost_2.
    auto owns = [&](std::string_view prefix, double i) {
        return call(t, user, gamelib::members::UserData::hasBonus,
                   { game::join(t, { textAtom(t, prefix), number(t, i) })->toAtom() })
            == kTrueAtom;
    };
    for (int i = 0; i < b.grillAmountWide(); ++i)
        setFlag(t, bakeChild(self, bakeNumbered("boost_", i)), "visible", owns("boost", i));
    // Alarms are owned by column but drawn by spot: with five in a row, the bonus "alarm_2" shows
    // the alarms of spots 2 and 7 alike.
    for (int spot = 0; spot < b.numSpots(); ++spot)
        setFlag(t, bakeChild(self, bakeNumbered("alarm_", spot)), "visible",
            owns("alarm_", std::fmod(spot, b.ovenSpotsPerRow())));
}

// Passes the wish for quiet on to updateAlarmSound, where the alarm's sound is decided; resuming
// makes the same call with false.
void BakeScreen_quietSoundWhenPaused(ScriptObject* self, bool p_quiet, MethodEnv*)
{
    call(self->toplevel(), self->toAtom(), gamelib::members::BakeScreen::updateAlarmSound,
        { boolAtom(p_quiet) });
}

void BakeScreen_resumeSoundAfterPaused(ScriptObject* self, MethodEnv*)
{
    call(self->toplevel(), self->toAtom(), gamelib::members::BakeScreen::updateAlarmSound, { kFalseAtom });
}

// Lets go of the dragged cookies and the boost before the pause, as the player may lift a finger
// or the mouse while the game stands still.
void BakeScreen_handleStartPausing(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    call(t, self->toAtom(), gamelib::members::BakeScreen::cancelAllDragging);
    call(t, self->toAtom(), gamelib::members::BakeScreen::releaseBoost, { kNullAtom, kTrueAtom });
}

// Has nothing to do: drags and boosts ended by the pause are not taken up again here.
void BakeScreen_handleFinishPausing(ScriptObject*, MethodEnv*)
{
}

// Every dragged cookie listens for this and drops as if released.
void BakeScreen_cancelAllDragging(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    call(t, bakeModuleField(self, gamelib::members::GameModule::apiHelper),
        gamelib::members::any::broadcastEvent, { textAtom(t, "cancelDragging") });
}

// The badge for leaving nine cookies or more in the oven at closing.
void BakeScreen_checkForEndingFoods(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    // Empty places in the oven's list are not counted: eight cookies among several nulls make 8,
    // which earns no badge, and a ninth does.
    double count = 0;
    game::guarded([&] {
        for (uint32_t i = 0; i < vectorLength(t, b.cookingCookies()); ++i)
            if (!atomIsNullOrUndefined(vectorAt(t, b.cookingCookies(), i)))
                ++count;
    });
    if (count >= 9)
        call(t, bakeModuleField(self, gamelib::members::GameModule::challengeManager),
            gamelib::members::ChallengeManager::recordTagged, { textAtom(t, "leavecookies"), number(t, 1) });
}

// Takes the station down from the outside in: sounds and listeners first, then the cookies and
// plates, and last the clip and the game object. The slots are cleared only after the steps that
// read them.
void BakeScreen_destroy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    const Atom me = self->toAtom();
    // Fetched once at the start and used to the end, since the listeners on it and on its helper
    // have to be removed from the same objects they were added to.
    const Atom module = bakeModule(self);
    // The sounds stop.
    b.setCbm(nullptr);
    call(t, me, gamelib::members::BakeScreen::stopSounds);
    b.setTimerAlarmRunning(nullptr);
    // The boost buttons are no longer heard.
    if (b.clip())
        for (int i = 0; i < kBakeColumns; ++i)
            bakeListen(self, bakeChild(self, bakeNumbered("boost_", i)), pressEventOf(t, module),
                gamelib::members::BakeScreen::clickBoost, false);
    // The release is heard on the module and not on a button, so it is taken off even when there
    // is no clip. Removing a listener that is not there has no effect.
    bakeListen(self, module, releaseEventOf(t, module), gamelib::members::BakeScreen::releaseBoost, false);
    b.setBoostingWhich(nullptr);
    b.setBoostingTouchPointIDs(nullptr);
    // Nor the finish buttons.
    if (b.clip())
        for (int i = 0; i < kBakePlaces; ++i)
            bakeListen(self, bakeChild(self, bakeNumbered("finish_", i)), "mouseDown",
                gamelib::members::BakeScreen::clickFinishButton, false);
    // Every cookie and plate goes.
    bakeDestroyAll(t, b.cookingCookies());
    // The lists are emptied while their slots still hold them; the slots themselves are cleared
    // after all four are done.
    bakeDestroyAll(t, b.waitingCookies());
    bakeDestroyAll(t, b.leavingQueue());
    bakeDestroyAll(t, b.plates());
    b.setCookingCookies(nullptr);
    b.setWaitingCookies(nullptr);
    b.setLeavingQueue(nullptr);
    b.setPlates(nullptr);
    // Resizes are no longer heard; the blur and the clip go.
    bakeListen(self, get(t, module, gamelib::members::GameModule::apiHelper), "screenResized",
        gamelib::members::any::updateLayout, false);
    bakeDropBlur(self);
    // The clip leaves its parent before the slot is cleared, as it is reached through that slot.
    // It may still be on stage if the station is destroyed while shown.
    removeFromParent(t, atomOf(b.clip()));
    b.setClip(nullptr);
    b.setGameObj(nullptr);
}

} // namespace tvmplus
