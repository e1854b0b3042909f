// game/orders/OrderScreen.cpp: the counter station: the lobby seen from the
// counter with its three customer lines, the chef and the waiter, the
// take-order bubble, the phone's ring, the door sign and the slides in and
// out. The lobby's backdrop, furniture and their music are in
// OrderScreenLobby.cpp. Members of other objects are reached by name, as
// the script reaches them (game/core/ScriptCalls.h).
#include "gen/game/OrderScreen.h"
#include "game/core/GameLog.h"
#include "game/core/ScreenEdges.h"
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptValues.h"
#include "game/orders/OrderParts.h"
#include "game/orders/OrderScreenParts.h"
#include "gen/game/GameMembers.h"
#include "gen/game/GameModule.h"
#include "media/sound/natives/SoundChannelObject.h"
#include "media/sound/natives/SoundTransformObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <cmath>

namespace tvmplus {

using namespace game;

namespace game::counter {

// A null pointer becomes script null here, so station fields that are unset, or cleared by
// destroy, can be passed on as ordinary values.
Atom atomOf(ScriptObject* object)
{
    return object ? object->toAtom() : kNullAtom;
}

// The module is read from the station's gameObj field at each call. Once destroy has cleared that
// field this gives script null, so module lookups must come before that point.
Atom moduleOf(ScriptObject* self)
{
    MovieClipObject* module = Station(self).gameObj();
    return module ? module->toAtom() : kNullAtom;
}

// The field is looked up by name on every call and nothing is cached, so the result follows
// whatever the module holds at that moment.
Atom moduleField(ScriptObject* self, std::string_view name)
{
    return get(self->toplevel(), moduleOf(self), name);
}

// Children are found through the station's clip field, so that field must be set before code that
// positions or shows them runs.
Atom child(ScriptObject* self, std::string_view name)
{
    MovieClipObject* clip = Station(self).clip();
    return get(self->toplevel(), clip ? clip->toAtom() : kNullAtom, name);
}

// The atom's type is tested first, so null, undefined or a number gives false instead of being
// converted to text. The comparison is by content, and the temporary UTF-8 copy lives until the
// end of the expression, which keeps the view valid while it is compared.
bool isText(Atom value, std::string_view wanted)
{
    return atomIsString(value)
        && std::string_view(StringUtf8Copy(atomPointer<String>(value)).c_str()) == wanted;
}

} // namespace game::counter

using namespace game::counter;

namespace {

// The three numbers go in this order to the script class's own getX, called on the class itself,
// and the answer is converted to a double.
double getX(Toplevel* t, double a, double b, double c)
{
    return t->core()->atomToNumber(call(t, definition(t, "quillane.api.utils.CoordUtility"),
        gamelib::members::CoordUtility::getX, { number(t, a), number(t, b), number(t, c) }));
}

// The first customer of the order line, or null.
Atom headOfLine(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    const Atom line = get(t, moduleField(self, gamelib::members::GameModule::customerManager),
        gamelib::members::CustomerManager::orderline);
    // The list is tested for null before its length is read. A missing line and an empty one both
    // give null, so callers need only one test.
    if (atomIsNullOrUndefined(line) || lengthOf(t, line) == 0)
        return kNullAtom;
    return elementAt(t, line, 0);
}

// Used both when the bubble's listener is added and when it is removed. The two calls must get the
// same event name, or the removal would not match the listener that was added. Without a module
// the answer is "mouseDown".
const char* pressEvent(ScriptObject* self)
{
    MovieClipObject* module = Station(self).gameObj();
    return module && gamelib::GameModuleSlotsAccess<>(module).isMultiTouch() ? "touchBegin" : "mouseDown";
}

// The motion-blur strip on the edge the clip slides in from or out to.
void replaceBlur(ScriptObject* self, bool leftEdge)
{
    Toplevel* t = self->toplevel();
    Station station(self);
    // The old strip leaves its parent before the field is overwritten, because that field is how
    // the station finds it again.
    removeFromParent(t, atomOf(station.blurClip()));
    const Atom blur = game::edgeBlur(t, moduleOf(self), leftEdge);
    station.setBlurClip(static_cast<MovieClipObject*>(objectOf(blur)));
    // The strip is a child of the sliding clip, so it moves with the clip and needs no positioning
    // per frame.
    call(t, atomOf(station.clip()), "addChild", { blur });
}

// Clearing the field as well as the parent lets this run at the end of either slide and again in
// destroy, with a null field when there is no strip left.
void dropBlur(ScriptObject* self)
{
    Station station(self);
    removeFromParent(self->toplevel(), atomOf(station.blurClip()));
    station.setBlurClip(nullptr);
}

// x just beyond the stage on the left or the right.
double offStage(ScriptObject* self, bool left)
{
    return game::offStageX(self->toplevel(), moduleOf(self), left);
}

void setRingVolume(ScriptObject* self, double volume)
{
    Toplevel* t = self->toplevel();
    Station station(self);
    SoundTransformObject* transform = station.phoneTransform();
    // Both objects are needed: the transform carries the volume and the channel is what it is
    // applied to. The transform is assigned to the channel again after every change of volume.
    if (!transform || !station.phoneSound())
        return;
    set(t, transform->toAtom(), "volume", number(t, volume));
    set(t, station.phoneSound()->toAtom(), "soundTransform", transform->toAtom());
}

// The listeners setupScreen adds and destroy removes.
struct Listener {
    const char* source; // a field of the game module
    const char* type;
    // Kept as a name and looked up on the screen both when the listener is added and when it is
    // removed.
    const char* method;
};
// One table drives both adding and removing, so an entry put here is also taken off again in
// destroy.
constexpr Listener kListeners[] = {
    { gamelib::members::any::apiHelper, "screenResized", gamelib::members::any::updateLayout },
    { gamelib::members::GameModule::soundManager, "musicIsMuted",
        gamelib::members::OrderScreen::onMusicIsMuted },
    { gamelib::members::GameModule::soundManager, "musicIsNotMuted",
        gamelib::members::OrderScreen::onMusicIsNotMuted },
};

} // namespace

void OrderScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    // The superclass is constructed first, then the fields that setupScreen depends on are filled,
    // and setupScreen comes last.
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Station station(self);
    station.setFurniItems(objectOf(newVectorOf(s.toplevel(), "verodIred.models.FurnitureItem")));
    // This must precede setupScreen, which reaches the API helper, the sound manager and the
    // worker's data through this field.
    station.setGameObj(p_gameObj);
    call(s.toplevel(), self->toAtom(), gamelib::members::OrderScreen::setupScreen);
}

void OrderScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Station station(self);
    // The art; the lines, the chef, the backdrop and the window take no
    // pointer input.
    const Atom clip = construct(t, "orderScreenMC");
    // Stored before anything is laid out, since updateLayout finds the clip's children through
    // this field.
    station.setClip(static_cast<MovieClipObject*>(objectOf(clip)));
    for (const char* name : { "orderline_holder", "leaveline_holder", "waitline_holder", "workerholder",
             "bgholder", "outside" }) {
        set(t, get(t, clip, name), "mouseEnabled", kFalseAtom);
        set(t, get(t, clip, name), "mouseChildren", kFalseAtom);
    }
    // Laid out now and on each resize; music muting is heard.
    call(t, me, gamelib::members::OrderScreen::updateLayout, { kNullAtom });
    for (const Listener& listener : kListeners)
        call(t, moduleField(self, listener.source), "addEventListener",
            { textAtom(t, listener.type), method(t, me, listener.method) });
    // The bubble waits hidden for the head of the line.
    const Atom bubble = get(t, clip, "takeorder_btn");
    // Stopped so that the bubble does not run through its frames; showTakeOrderBubble picks the
    // frame to show.
    call(t, bubble, "stop");
    set(t, bubble, "visible", kFalseAtom);
    call(t, bubble, "addEventListener",
        { textAtom(t, pressEvent(self)), method(t, me, gamelib::members::OrderScreen::clickTakeOrder) });
    // The chef, facing the lobby.
    const Atom worker = construct(t, "verodIred.models.Worker",
        { moduleOf(self), get(t, clip, "workerholder"),
            moduleField(self, gamelib::members::GameModule::workerData), number(t, station.workerX()),
            number(t, station.workerY()), number(t, station.workerScale()), kFalseAtom, kTrueAtom, kFalseAtom,
            kFalseAtom });
    // The worker is built after updateLayout because its x comes from workerX, which that call has
    // just set. During that first layout the worker field is still unset, and updateLayout skips
    // it.
    station.setWorker(objectOf(worker));
    // The chef stands still until activateScreen plays "leanin".
    call(t, worker, gamelib::members::any::stopAnimation);
}

// What depends on the visible width of the stage.
void OrderScreen_updateLayout(ScriptObject* self, EventObject*, MethodEnv*)
{
    // The event argument is not used, which is why setupScreen can call this directly with null.
    Toplevel* t = self->toplevel();
    Station station(self);
    set(t, child(self, "takeorder_btn"), "x", number(t, getX(t, 67, 20, -20)));
    // One x is computed and shared, so the backdrop, the wall, both floors and the waiting line
    // stay aligned with each other.
    const Atom backdropX = number(t, getX(t, -22, -67, -107));
    for (const char* name : { "bgholder", "wall_layer", "floor0_layer", "floor1_layer", "waitline_holder" })
        set(t, child(self, name), "x", backdropX);
    // The other two lines copy the waiting line's x, so this loop has to come after the one that
    // sets it.
    for (const char* name : { "orderline_holder", "leaveline_holder" })
        set(t, child(self, name), "x", get(t, child(self, "waitline_holder"), "x"));
    // The angle is only stored here. It reaches the bubble's tail the next time
    // showTakeOrderBubble runs for a phone order.
    station.setBubbleTailPhoneAngle(getX(t, 185, 180, 190));
    set(t, child(self, "ribbon"), "x", number(t, getX(t, 53, 8, -32)));
    // Stored for a worker still to be built, and applied just below to one that already exists.
    station.setWorkerX(getX(t, 12, -33, -69));
    if (ScriptObject* worker = station.worker())
        set(t, get(t, worker->toAtom(), gamelib::members::any::clip), "x", number(t, station.workerX()));
}

void OrderScreen_destroy(ScriptObject* self, MethodEnv*)
{
    // Teardown runs from users to what they use: sounds, listeners and avatars go while the clip
    // and module can still be reached, and those two fields are cleared last.
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Station station(self);
    // The lobby's music and the phone stop.
    call(t, me, gamelib::members::OrderScreen::stopFurniMusic);
    call(t, me, gamelib::members::OrderScreen::stopPhoneRinging);
    // Dropped only after stopPhoneRinging has stopped the channel. A later startPhoneRinging would
    // build a new transform.
    station.setPhoneTransform(nullptr);
    // The screen's listeners are removed.
    for (const Listener& listener : kListeners) {
        const Atom source = moduleField(self, listener.source);
        // A source the module no longer holds is skipped, and the remaining entries are still
        // removed.
        if (!atomIsNullOrUndefined(source))
            call(t, source, "removeEventListener",
                { textAtom(t, listener.type), method(t, me, listener.method) });
    }
    call(t, child(self, "takeorder_btn"), "removeEventListener",
        { textAtom(t, pressEvent(self)), method(t, me, gamelib::members::OrderScreen::clickTakeOrder) });
    // The worker and waiter go.
    for (ScriptObject* avatar : { station.worker(), station.waiter() })
        if (avatar)
            call(t, avatar->toAtom(), gamelib::members::any::destroy);
    station.setWorker(nullptr);
    station.setWaiter(nullptr);
    // The lobby (OrderScreenLobby.cpp).
    releaseLobby(self);
    // The blur and the clip go.
    dropBlur(self);
    removeFromParent(t, atomOf(station.clip()));
    // Cleared after the bubble's listener and the blur are gone, because child() finds the bubble
    // through this field.
    station.setClip(nullptr);
    station.setGameObj(nullptr);
}

// The direction is the sign of the movement in x. With 1 the clip starts beyond the left edge and
// moves right to 0; with -1 it starts beyond the right edge and moves left to 0.
void OrderScreen_activateScreen(ScriptObject* self, double p_direction, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Station station(self);
    const Atom clip = atomOf(station.clip());
    const Atom hud = moduleField(self, gamelib::members::GameModule::hud);
    const Atom manager = moduleField(self, gamelib::members::GameModule::customerManager);
    // On the stage, beyond the side it slides in from.
    const Atom stage = moduleField(self, gamelib::members::GameModule::gameStage);
    // The clip is added only when its parent is not already the stage, so activating it again does
    // not add it twice.
    if (get(t, clip, "parent") != stage)
        call(t, stage, "addChild", { clip });
    set(t, clip, "x", number(t, offStage(self, p_direction == 1)));
    station.setTransitionTargetX(0);
    // The strip goes on the leading edge: moving left (-1) puts it on the left, moving right (1)
    // on the right.
    replaceBlur(self, p_direction == -1);
    // The screen slides in.
    station.setIsActivating(true);
    station.setIsDeactivating(false);
    station.setTransitionDir(p_direction);
    // Set at the start of the slide and not at its end, because updateScreen moves the clip only
    // while the station is active.
    station.setIsActive(true);
    // The HUD shows the phone if it rings, and the ribbon if earned.
    call(t, hud, gamelib::members::GameHUD::hideCustomerAlert);
    // The flag is read before hideTakeOrderBubble below, which clears it. If the head of the line
    // is a phone order standing in place, showTakeOrderBubble sets it again and restarts the ring.
    if (station.isPhoneRinging())
        call(t, hud, gamelib::members::GameHUD::showPhoneRinging);
    set(t, child(self, "ribbon"), "visible",
        call(t, moduleField(self, gamelib::members::GameModule::userData),
            gamelib::members::UserData::hasRibbon));
    // The bubble again for the head of the line, if it stands there.
    call(t, me, gamelib::members::OrderScreen::hideTakeOrderBubble);
    const Atom head = headOfLine(self);
    // Three conditions hold for the bubble: there is a head, it has stopped walking, and its
    // current line is "orderline".
    if (!atomIsNullOrUndefined(head) && get(t, head, gamelib::members::Customer::isWalking) != kTrueAtom
        && isText(get(t, head, gamelib::members::Customer::currentLine), "orderline"))
        call(t, me, gamelib::members::OrderScreen::showTakeOrderBubble,
            { get(t, head, gamelib::members::any::isCloser),
                get(t, head, gamelib::members::Customer::isPhoneOrder) });
    // The worker leans in and the waiter takes up its last pose.
    call(t, atomOf(station.worker()), gamelib::members::any::playAnimation, { textAtom(t, "leanin") });
    if (ScriptObject* waiter = station.waiter()) {
        const Atom last = get(t, waiter->toAtom(), gamelib::members::verodIred_models_Worker::lastAnimation);
        // The waiter is animated only while it stands in a line and has a previous pose to return
        // to; otherwise it is left as it is.
        if (call(t, manager, gamelib::members::CustomerManager::isWaiterInLine) == kTrueAtom
            && !atomIsNullOrUndefined(last))
            call(t, waiter->toAtom(), gamelib::members::any::playAnimation, { last });
    }
    call(t, manager, gamelib::members::CustomerManager::updateCustomersForBonuses);
    // The window's sky by how much of the day has gone.
    const double elapsed = numberOf(t, moduleField(self, gamelib::members::GameModule::controls),
                               gamelib::members::GameControls::gameplayTimer)
        / numberOf(t, moduleOf(self), gamelib::members::GameModule::timePerDay);
    const double base
        = t->core()->atomToNumber(call(t, moduleField(self, gamelib::members::GameModule::gameData),
            gamelib::members::GameData::getSkyStartingFrame));
    // The limits run from high to low, so the first one exceeded is the highest one passed. The
    // order must be kept if values are changed.
    static constexpr double kSkyAfter[] = { 0.98, 0.8, 0.65, 0.5, 0.35, 0.2 };
    double step = 0;
    for (size_t i = 0; i < std::size(kSkyAfter); ++i)
        if (elapsed > kSkyAfter[i]) {
            // The step counts how many limits have been passed. At 0.7 of the day, 0.98 and 0.8
            // fail and 0.65 at index 2 matches, giving 6 - 2 = 4 and the frame base + 4. At
            // exactly 0.2 or less the step stays 0.
            step = double(std::size(kSkyAfter) - i);
            break;
        }
    call(t, child(self, "outside"), "gotoAndStop", { number(t, base + step) });
    // The day ends once every customer has gone and every ticket is done.
    const Atom sound = moduleField(self, gamelib::members::GameModule::soundManager);
    // The tickets are asked about only when the customers are finished. If both are done, the
    // end-of-day clip plays and the lobby's music is not started.
    if (call(t, manager, gamelib::members::CustomerManager::outOfCustomers, { kTrueAtom }) == kTrueAtom
        && call(t, moduleField(self, gamelib::members::GameModule::ticketManager),
               gamelib::members::TicketManager::outOfTickets)
            == kTrueAtom) {
        logDebug(t, text(t, "End the Day! - Lobby Version"));
        call(t, sound, gamelib::members::SoundManager::playMusicClip, { textAtom(t, "endofday.wav") });
        call(t, hud, gamelib::members::GameHUD::hideStationButtons);
        station.setIsWaitingToEnd(true);
    } else {
        call(t, sound, gamelib::members::SoundManager::switchMusic, { textAtom(t, "order") });
        call(t, me, gamelib::members::OrderScreen::playFurniMusic, { textAtom(t, "all") });
    }
    // A good moment to collect garbage.
    call(t, moduleOf(self), gamelib::members::GameModule::runGarbageCollection);
}

// The clip leaves in the direction of movement: 1 ends beyond the right edge, -1 beyond the left.
// The station stays active throughout, which keeps updateScreen moving the clip until
// finishDeactivating clears the flag.
void OrderScreen_deactivateScreen(ScriptObject* self, double p_direction, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Station station(self);
    // The screen slides out.
    station.setTransitionTargetX(offStage(self, p_direction != 1));
    // On the way out the strip is on the trailing edge, the opposite of activateScreen: moving
    // right (1) puts it on the left.
    replaceBlur(self, p_direction == 1);
    station.setIsActivating(false);
    station.setIsDeactivating(true);
    station.setTransitionDir(p_direction);
    // Everyone stops moving and the lobby's music stops.
    for (ScriptObject* avatar : { station.worker(), station.waiter() })
        if (avatar)
            call(t, avatar->toAtom(), gamelib::members::any::stopAnimation);
    call(t, moduleField(self, gamelib::members::GameModule::customerManager),
        gamelib::members::CustomerManager::stopAllCustomerAnimations);
    call(t, self->toAtom(), gamelib::members::OrderScreen::stopFurniMusic);
    // The ring starts to fade on the first frame after the slide-out.
    if (station.phoneSound())
        station.setPhoneTimer(station.phoneTimerMax());
}

void OrderScreen_finishDeactivating(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Station station(self);
    const Atom clip = atomOf(station.clip());
    const Atom stage = moduleField(self, gamelib::members::GameModule::gameStage);
    // The clip is removed only when the stage really is its parent, since removing a child from a
    // parent that does not hold it is an error.
    if (get(t, clip, "parent") == stage)
        call(t, stage, "removeChild", { clip });
    // From here updateScreen no longer handles the slide, the bubble or the sign, and
    // updatePhoneSound switches from full volume to the fade.
    station.setIsActive(false);
    station.setIsDeactivating(false);
    dropBlur(self);
    // The HUD is told last, once the clip is off the stage and the station's flags are settled.
    call(t, moduleField(self, gamelib::members::GameModule::hud),
        gamelib::members::GameHUD::triggerTransition);
}

void OrderScreen_finishActivating(ScriptObject* self, MethodEnv*)
{
    Station station(self);
    station.setIsActive(true);
    // Clearing this ends the slide branch in updateScreen, so the finish runs once per slide.
    station.setIsActivating(false);
    dropBlur(self);
    call(self->toplevel(), moduleField(self, gamelib::members::GameModule::hud),
        gamelib::members::GameHUD::finishTransition);
}

void OrderScreen_updateScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Station station(self);
    // Everything in this block belongs to the visible counter. The ring is handled after it,
    // because it goes on while the player is at another station.
    if (station.isActive()) {
        // The slide, snapped at its target.
        const Atom clip = atomOf(station.clip());
        if (station.isActivating() || station.isDeactivating()) {
            const double speed = numberOf(t, moduleField(self, gamelib::members::GameModule::hud),
                gamelib::members::GameHUD::transitionSpeed);
            // The speed is a distance per call, signed by the direction. With a speed of 40 and
            // direction -1, a clip at 30 goes to -10, passes its target of 0 and is set back to
            // exactly 0 below.
            const double x = numberOf(t, clip, "x") + speed * station.transitionDir();
            set(t, clip, "x", number(t, x));
            const double target = station.transitionTargetX();
            // The comparison depends on the direction, because the clip usually steps past its
            // target instead of landing on it.
            if ((station.transitionDir() == -1 && x <= target)
                || (station.transitionDir() == 1 && x >= target)) {
                set(t, clip, "x", number(t, target));
                // Each finish method clears its own sliding flag. After finishDeactivating the
                // rest of this block still runs for the current frame, as the active test has
                // already been made.
                call(t, self->toAtom(),
                    station.isDeactivating() ? gamelib::members::any::finishDeactivating
                                             : gamelib::members::any::finishActivating);
            }
        }
        // The bubble bobs a unit every buttonTimerMax frames between
        // buttonY - buttonOffsetMax and buttonY + buttonOffsetMax.
        const Atom bubble = child(self, "takeorder_btn");
        // The timer advances only while the bubble is visible, so a hidden bubble keeps its height
        // and its place in the count.
        if (get(t, bubble, "visible") == kTrueAtom) {
            station.setButtonTimer(station.buttonTimer() + 1);
            // The timer is never reset here; the remainder picks the frames. With a buttonTimerMax
            // of 3 the bubble moves at 3, 6, 9 and so on.
            if (std::fmod(station.buttonTimer(), station.buttonTimerMax()) == 0)
                set(t, bubble, "y", number(t, numberOf(t, bubble, "y") + station.buttonDir()));
            const double y = numberOf(t, bubble, "y");
            // The direction turns once a limit is reached or passed, and between the limits it is
            // left alone, so the bubble carries on the way it was going.
            if (y >= station.buttonY() + station.buttonOffsetMax())
                station.setButtonDir(-1);
            else if (y <= station.buttonY() - station.buttonOffsetMax())
                station.setButtonDir(1);
        }
        // The open sign drops away, then the closed sign rises; each
        // halves its distance a frame and snaps within 1.
        if (station.shouldCloseSign()) {
            const Atom open = child(self, "opensign");
            const Atom closed = child(self, "closedsign");
            // The open sign's position decides which sign moves. The closed one starts only after
            // the open one has been snapped to signDownY, which makes this test false.
            if (numberOf(t, open, "y") < station.signDownY()) {
                const double d = station.signDownY() - numberOf(t, open, "y");
                set(t, open, "y", number(t, numberOf(t, open, "y") + d * 0.5));
                // The distance tested is the one before this frame's step. From 60 towards 100 the
                // sign goes 80, 90, 95, 97.5, 98.75, and in the seventh frame, with 0.625 left, it
                // is set to 100. Halving alone would put off the closed sign's turn for many more
                // frames.
                if (std::fabs(d) <= 1)
                    set(t, open, "y", number(t, station.signDownY()));
            } else {
                const double d = station.signUpY() - numberOf(t, closed, "y");
                set(t, closed, "y", number(t, numberOf(t, closed, "y") + d * 0.5));
                if (std::fabs(d) <= 1) {
                    set(t, closed, "y", number(t, station.signUpY()));
                    // The closed sign is in place, so the movement ends until startClosingSign
                    // asks for it again.
                    station.setShouldCloseSign(false);
                }
            }
        }
    }
    call(t, self->toAtom(), gamelib::members::OrderScreen::updatePhoneSound);
}

// The channel gets a temporary silent transform, and the station's own phoneTransform keeps its
// volume. The flag passed in is not used.
void OrderScreen_quietSoundWhenPaused(ScriptObject* self, bool, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Station station(self);
    if (station.phoneSound())
        set(t, station.phoneSound()->toAtom(), "soundTransform",
            construct(t, "vexa.media.SoundTransform", { number(t, 0), number(t, 0) }));
    logDebug(t, text(t, "MUTE PHONE SOUND??"));
    call(t, self->toAtom(), gamelib::members::OrderScreen::stopFurniMusic);
}

// The ring gets a full-volume transform at once. The next updatePhoneSound replaces it with the
// volume that suits where the player is.
void OrderScreen_resumeSoundAfterPaused(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Station station(self);
    if (station.phoneSound())
        set(t, station.phoneSound()->toAtom(), "soundTransform",
            construct(t, "vexa.media.SoundTransform", { number(t, 1), number(t, 0) }));
    logDebug(t, text(t, "RESUME PHONE SOUND???"));
    // The lobby's music resumes only if the counter is the active station, while the ring is
    // restored wherever the player is.
    if (station.isActive())
        call(t, self->toAtom(), gamelib::members::OrderScreen::playFurniMusic, { textAtom(t, "all") });
}

void OrderScreen_handleStartPausing(ScriptObject*, MethodEnv*)
{
}
void OrderScreen_handleFinishPausing(ScriptObject*, MethodEnv*)
{
}

// One waiter avatar serves the whole day.
ScriptObject* OrderScreen_getWaiterForCustomer(ScriptObject* self, MovieClipObject* p_holder, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Station station(self);
    const Atom holder = p_holder ? p_holder->toAtom() : kNullAtom;
    if (ScriptObject* waiter = station.waiter()) {
        // An existing avatar is moved to the new holder instead of being built again, so its
        // state, including the last animation that activateScreen reads, is kept.
        call(t, waiter->toAtom(), gamelib::members::verodIred_models_Worker::attachClip, { holder });
    } else {
        station.setWaiter(objectOf(construct(t, "verodIred.models.Worker",
            { moduleOf(self), holder, moduleField(self, gamelib::members::GameModule::waiterData),
                number(t, 0), number(t, 0), number(t, 1), kFalseAtom, kFalseAtom, kFalseAtom, kFalseAtom })));
    }
    station.setWaiterIsAttached(true);
    return station.waiter();
}

void OrderScreen_showTakeOrderBubble(ScriptObject* self, bool p_closer, bool p_phone, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Station station(self);
    const Atom hud = moduleField(self, gamelib::members::GameModule::hud);
    call(t, moduleOf(self), gamelib::members::GameModule::finishTrainingStep, { number(t, 7) });
    const Atom bubble = child(self, "takeorder_btn");
    set(t, bubble, "visible", kTrueAtom);
    // Frame 2 is shown for a closer and frame 1 for other customers.
    call(t, bubble, "gotoAndStop", { number(t, p_closer ? 2 : 1) });
    // The tail is fetched after the frame is chosen, because changing frames can replace a clip's
    // children.
    const Atom tail = get(t, bubble, "tail");
    if (p_phone) {
        // Set even when the counter is not showing, so that activateScreen can show the ringing
        // phone in the HUD on arrival.
        station.setIsPhoneRinging(true);
        set(t, tail, "rotation", number(t, station.bubbleTailPhoneAngle()));
        // The HUD's phone is shown at once only at the counter or on the way to it. The sound
        // below starts in either case.
        if (station.isActive() || station.isActivating()
            || isText(get(t, hud, gamelib::members::GameHUD::transitionToScreen), "order"))
            call(t, hud, gamelib::members::GameHUD::showPhoneRinging);
        call(t, self->toAtom(), gamelib::members::OrderScreen::startPhoneRinging);
    } else {
        set(t, tail, "rotation", number(t, station.bubbleTailNormalAngle()));
    }
}

void OrderScreen_hideTakeOrderBubble(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    set(t, child(self, "takeorder_btn"), "visible", kFalseAtom);
    // Cleared for any customer, phone order or not; with no ring playing, this screen's
    // stopPhoneRinging only sets an empty field again.
    Station(self).setIsPhoneRinging(false);
    call(t, moduleField(self, gamelib::members::GameModule::hud), gamelib::members::any::stopPhoneRinging);
    call(t, self->toAtom(), gamelib::members::OrderScreen::stopPhoneRinging);
}

// The waiter and phone orders are taken at the dining scene.
void OrderScreen_clickTakeOrder(ScriptObject* self, EventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom hud = moduleField(self, gamelib::members::GameModule::hud);
    call(t, moduleField(self, gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::playSound, { textAtom(t, "buttonclick.wav") });
    // The bubble goes before the transition starts, which also silences the ring of a phone order
    // that is being answered.
    call(t, self->toAtom(), gamelib::members::OrderScreen::hideTakeOrderBubble);
    const Atom hint = get(t, hud, gamelib::members::any::whichContextTraining);
    // Only these two hints belong to the bubble being pressed, so any other training hint stays
    // up.
    if (isText(hint, "critic") || isText(hint, "closer"))
        call(t, hud, gamelib::members::any::removeContextTraining, { hint });
    const Atom head = headOfLine(self);
    // An empty line counts as not dining and leads to "takeOrder".
    const bool dining = !atomIsNullOrUndefined(head)
        && (get(t, head, gamelib::members::any::isWaiter) == kTrueAtom
            || get(t, head, gamelib::members::Customer::isPhoneOrder) == kTrueAtom);
    call(t, hud, gamelib::members::GameHUD::startTransition,
        { textAtom(t, dining ? "diningTakeOrder" : "takeOrder"), number(t, 1) });
    call(
        t, moduleOf(self), gamelib::members::GameModule::finishTrainingStep, { number(t, 8), number(t, 35) });
}

// Only a request is recorded. updateScreen moves the signs while the counter is active, so a
// request made while the player is away is carried out on return.
void OrderScreen_startClosingSign(ScriptObject* self, MethodEnv*)
{
    Station(self).setShouldCloseSign(true);
}

// Errors inside are caught: a ring that cannot start leaves the day going.
void OrderScreen_startPhoneRinging(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Station station(self);
    try {
        // The ring starts over, at full volume unless muted.
        if (station.phoneSound())
            call(t, station.phoneSound()->toAtom(), "stop");
        // Cleared before the new ring is requested. If that request throws, the field is null
        // instead of holding the stopped channel, and updatePhoneSound then does nothing.
        station.setPhoneSound(nullptr);
        if (!station.phoneTransform())
            station.setPhoneTransform(static_cast<SoundTransformObject*>(
                objectOf(construct(t, "vexa.media.SoundTransform", { number(t, 1), number(t, 0) }))));
        // The manager's own volume, or silent while all sound is muted.
        const Atom sound = moduleField(self, gamelib::members::GameModule::soundManager);
        // The ring is started even when muted, at volume 0, so that a channel exists and
        // updatePhoneSound can raise it once sound is back on.
        const bool mute = get(t, sound, gamelib::members::SoundManager::isMute) == kTrueAtom;
        const Atom ring = mute ? call(t, sound, gamelib::members::SoundManager::playSound,
                              { textAtom(t, "lobby_phone.wav"), kTrueAtom, number(t, 0) })
                               : call(t, sound, gamelib::members::SoundManager::playSound,
                                   { textAtom(t, "lobby_phone.wav"), kTrueAtom });
        // A result that is not an object, such as null, is stored as no ring at all.
        station.setPhoneSound(atomIsObject(ring) ? atomPointer<SoundChannelObject>(ring) : nullptr);
        station.setPhoneVolume(mute ? 0 : station.phoneMaxVolume());
        // The count starts again with each ring, so away from the counter the full phoneTimerMax
        // frames pass before the fade.
        station.setPhoneTimer(0);
        // The phone customer's wait counts from its first ring.
        const Atom head = headOfLine(self);
        // The time is written only while it is still 0. Returning to the counter hides and shows
        // the bubble and so restarts the ring, and without this test each return would reset the
        // customer's wait.
        if (!atomIsNullOrUndefined(head)
            && get(t, head, gamelib::members::Customer::isPhoneOrder) == kTrueAtom
            && numberOf(t, head, gamelib::members::Customer::timePhoneStartedRinging) == 0) {
            set(t, head, gamelib::members::Customer::timePhoneStartedRinging,
                get(t, moduleField(self, gamelib::members::GameModule::controls),
                    gamelib::members::GameControls::gameplayTimer));
            logDebug(t, text(t, "Set the phone the phone started ringing for the first-in-line customer."));
        }
    } catch (const ScriptException&) {
    }
}

// Only the sound ends here. isPhoneRinging is cleared by hideTakeOrderBubble, and the transform is
// kept for the next ring.
void OrderScreen_stopPhoneRinging(ScriptObject* self, MethodEnv*)
{
    Station station(self);
    if (station.phoneSound())
        call(self->toplevel(), station.phoneSound()->toAtom(), "stop");
    station.setPhoneSound(nullptr);
}

// Full volume at the counter (slides included); away, phoneMaxVolume for
// phoneTimerMax frames, then a fade to phoneMinVolume; silent while paused
// or muted.
void OrderScreen_updatePhoneSound(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Station station(self);
    // Without a channel the timer stands still as well, so no fade builds up between rings.
    if (!station.phoneSound())
        return;
    double volume;
    if (call(t, moduleOf(self), gamelib::members::GameModule::isGamePaused) == kTrueAtom
        || get(t, moduleField(self, gamelib::members::GameModule::soundManager),
               gamelib::members::SoundManager::isMute)
            == kTrueAtom) {
        // The timer and phoneVolume are left alone in this branch, so a fade goes on from where it
        // was after a pause.
        volume = 0;
    } else if (station.isActive()) {
        // The station counts as active from the start of the slide in to the end of the slide out,
        // so the ring does not dip during either.
        volume = 1;
    } else {
        station.setPhoneTimer(station.phoneTimer() + 1);
        // deactivateScreen sets the timer to phoneTimerMax, so the increment above passes the
        // limit on the first frame away. Each frame then takes off 0.015, for example from 0.6 to
        // 0.3 in 20 frames, and the maximum stops the fade at phoneMinVolume.
        if (station.phoneTimer() > station.phoneTimerMax())
            station.setPhoneVolume(std::max(station.phoneMinVolume(), station.phoneVolume() - 0.015));
        volume = station.phoneVolume();
    }
    setRingVolume(self, volume);
}

} // namespace tvmplus
