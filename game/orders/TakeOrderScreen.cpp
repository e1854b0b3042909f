// game/orders/TakeOrderScreen.cpp: the scene in which the customer at the
// counter speaks an order step by step, paced by the customer's seal, while
// the new ticket's panels appear; then the scene slides away, the customer
// leaves the counter and the ticket, baked, hangs on the rail. The dining
// and phone variant (DiningTakeOrderScreen.cpp) overrides some operations,
// so calls that a subclass may answer go through the script's dispatch.
#include "gen/game/TakeOrderScreen.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/orders/OrderParts.h"
#include "game/orders/TakeOrderParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/BitmapObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <cstdio>
#include <iterator>

namespace tvmplus {

namespace takeorder {

using game::call;
using game::construct;
using game::get;
using game::number;
using game::set;
using game::textAtom;

// Puts the clip off the stage and arms the slide; no movement happens here. updateScreen then adds
// transitionSpeed times direction to x until the target is reached, so 1 travels right and -1
// travels left.
void beginSlideIn(ScriptObject* self, double direction)
{
    Toplevel* t = self->toplevel();
    Screen screen(self);
    const Atom clip = field(self, gamelib::members::TakeOrderScreen::clip);
    const Atom stage = moduleField(self, gamelib::members::GameModule::gameStage);
    // The clip may still be on the stage from an earlier slide; the parent test keeps it from
    // being added again.
    if (get(t, clip, "parent") != stage)
        call(t, stage, "addChild", { clip });
    set(t, clip, "x", number(t, offStage(self, direction == 1)));
    // Coming in, the clip ends at x 0, its resting place. deactivateScreen replaces this target
    // with one off the stage.
    screen.setTransitionTargetX(0);
    putBlur(self, direction == -1);
    // One of the two slide flags is cleared as the other is set, here and in deactivateScreen, so
    // updateScreen knows which finishing call to make.
    screen.setIsActivating(true);
    screen.setIsDeactivating(false);
    screen.setTransitionDir(direction);
    // Set before the slide ends, because updateScreen moves the clip only while isActive is true.
    // The order's step timer therefore also runs during the slide in.
    screen.setIsActive(true);
}

// The customer at index 0 of the order line. activateScreen stores it as currentCustomer, and the
// rest of the scene works from that field instead of asking the line again.
Atom headOfLine(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    return game::elementAt(t,
        get(t, moduleField(self, gamelib::members::GameModule::customerManager),
            gamelib::members::CustomerManager::orderline),
        0);
}

// Shared start of the scene, with the symbol naming the class of the art to build. The clip and
// kernFormat are stored before updateLayout is called, since that call goes through the script's
// dispatch and an override may read them.
void setupScreen(ScriptObject* self, const char* symbol)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom clip = construct(t, symbol);
    setField(self, gamelib::members::TakeOrderScreen::clip, clip);
    // The bubble's content and the envelope are held still at once, so neither plays before an
    // order begins.
    call(t, get(t, get(t, clip, "bubble"), gamelib::members::any::clip), "gotoAndStop", { number(t, 1) });
    call(t, get(t, clip, "envelope"), "stop");
    const Atom format = construct(t, "vexa.text.TextFormat");
    set(t, format, "kerning", kTrueAtom);
    setField(self, gamelib::members::TakeOrderScreen::kernFormat, format);
    call(t, me, gamelib::members::TakeOrderScreen::updateLayout, { kNullAtom });
    // TakeOrderScreen_destroy removes this listener with the same event name and the same method,
    // so the two places must change together.
    call(t, moduleField(self, gamelib::members::GameModule::apiHelper), "addEventListener",
        { textAtom(t, "screenResized"),
            game::method(t, me, gamelib::members::TakeOrderScreen::updateLayout) });
}

// Disposes the pixels, detaches them and takes the bitmap out of its holder. The backdropBitmap
// field is left as it is: callers clear it themselves, outside their guard, so it becomes null
// even when a step in here raises an error. Without a backdrop nothing happens.
void releaseBackdrop(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    const Atom backdrop = field(self, gamelib::members::TakeOrderScreen::backdropBitmap);
    if (atomIsNullOrUndefined(backdrop))
        return;
    // The pixels are fetched and disposed before bitmapData is set to null; after that the bitmap
    // no longer leads to them.
    const Atom pixels = get(t, backdrop, "bitmapData");
    if (!atomIsNullOrUndefined(pixels))
        call(t, pixels, "dispose");
    set(t, backdrop, "bitmapData", kNullAtom);
    call(t, child(self, "backdrop_holder"), "removeChild", { backdrop });
}

namespace {

bool hasTrained(ScriptObject* self, const char* hint)
{
    Toplevel* t = self->toplevel();
    return isTrue(call(t, moduleField(self, gamelib::members::GameModule::userData),
        gamelib::members::UserData::hasTrained, { textAtom(t, hint) }));
}

// The question is put by customer type, not by customer object. The same answer decides the hint,
// the envelope and, in setupNameAndStars, the colour of the name.
bool isBringingSpecial(ScriptObject* self, Atom customer)
{
    Toplevel* t = self->toplevel();
    return isTrue(call(t, moduleField(self, gamelib::members::GameModule::customerManager),
        gamelib::members::CustomerManager::isBringingSpecial,
        { get(t, customer, gamelib::members::Customer::customerType) }));
}

// The first hint this order calls for, if the player has not seen it.
const char* hintFor(ScriptObject* self, Atom customer)
{
    // The order of the tests is the priority. A hint already seen does not end the search: a
    // customer of type 1 who is also a closer gets "closer" once "critic" has been shown.
    Toplevel* t = self->toplevel();
    const auto untrained = [&](const char* hint) { return !hasTrained(self, hint); };
    if (numberOf(t, customer, gamelib::members::Customer::customerType) == 1 && untrained("critic"))
        return "critic";
    if (isTrue(get(t, customer, gamelib::members::Customer::isCloser)) && untrained("closer"))
        return "closer";
    if (isBringingSpecial(self, customer) && untrained("bringspecial"))
        return "bringspecial";
    if (isTrue(get(t, customer, gamelib::members::Customer::isWaiter)) && untrained("server"))
        return "server";
    // Waiters and phone orders share the "server" hint, so having seen it for one of them also
    // silences it for the other.
    if (isTrue(get(t, customer, gamelib::members::Customer::isPhoneOrder)) && untrained("server"))
        return "server";
    if (t->core()->equals(get(t, customer, gamelib::members::Customer::customerName), textAtom(t, "Santa"))
            == kTrueAtom
        && untrained("santa"))
        return "santa";
    // Null means there is nothing to show, and initializeOrder then leaves both the hud and the
    // training record alone.
    return nullptr;
}

// The sky's frame past the day's starting frame, by the share of the day
// gone (each test strict: exactly half the day is +2).
double skyStep(double dayGone)
{
    // The thresholds must stay in descending order, as the first one passed decides the result.
    // With 0.7 of the day gone, 0.98 and 0.8 fail and 0.65 passes at index 2, giving 6 - 2 = 4.
    static constexpr double kAfter[] = { 0.98, 0.8, 0.65, 0.5, 0.35, 0.2 };
    for (size_t i = 0; i < std::size(kAfter); ++i)
        if (dayGone > kAfter[i])
            return double(std::size(kAfter) - i);
    // A share of 0.2 or less keeps the day's starting frame.
    return 0;
}

// One step shown in the bubble and drawn on the ticket.
void speakStep(ScriptObject* self)
{
    // updateScreen calls this with whichStep already advanced and checked to lie within stepArray.
    // The unsigned conversion below relies on that, as whichStep starts an order at -1.
    Toplevel* t = self->toplevel();
    Screen screen(self);
    const Atom me = self->toAtom();
    const Atom bubble = child(self, "bubble");
    const Atom content = get(t, bubble, gamelib::members::any::clip);
    // The pace chosen by the customer's seal takes effect here. initializeOrder sets timingSpacing
    // but not useTimingSpacing, so the wait before the first step uses whatever value
    // useTimingSpacing was left with.
    screen.setUseTimingSpacing(screen.timingSpacing());
    // Asked for at each step, but TakeOrderScreen_startCustomerAnimation acts only at step 0, so
    // the talking animation is not restarted in mid-order.
    call(t, me, gamelib::members::TakeOrderScreen::startCustomerAnimation);
    set(t, bubble, "visible", kTrueAtom);
    call(t, moduleField(self, gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::playSound, { textAtom(t, "talkbubble.wav") });
    const Atom step = game::elementAt(
        t, field(self, gamelib::members::TakeOrderScreen::stepArray), uint32_t(screen.whichStep()));
    // A step is an array whose first element is an index into the customer's givingorder, as
    // filled in by initializeOrder.
    const double index = t->core()->atomToNumber(game::elementAt(t, step, 0));
    // The part is read by property name, so the index becomes decimal text first: 2 is read as
    // "2". Passing through int32 drops any fraction.
    const Atom part = get(t,
        get(t, field(self, gamelib::members::TakeOrderScreen::currentCustomer),
            gamelib::members::Customer::givingorder),
        std::to_string(uint32_t(t->core()->atomToInt32(number(t, index)))));
    // Element 0 of the part is its name, which also serves as the frame label of the bubble's
    // content. Element 1 is read further down, for doughs.
    const Atom name = t->core()->atomToString(game::elementAt(t, part, 0))->toAtom();
    Atom logo = field(self, gamelib::members::TakeOrderScreen::specialBitmap);
    if (t->core()->equals(name, textAtom(t, "speciallogo")) == kTrueAtom) {
        // The logo bitmap is built the first time it is needed and kept in specialBitmap, so later
        // steps and later orders reuse it.
        if (atomIsNullOrUndefined(logo)) {
            logo = construct(t, "vexa.display.Bitmap",
                { get(t, moduleField(self, gamelib::members::GameModule::customerManager),
                      gamelib::members::CustomerManager::specialBMP),
                    textAtom(t, "auto"), kTrueAtom });
            // The logo shrinks as the upscale amount grows: an amount of 1 gives a scale of 0.75,
            // and 1.5 gives 0.5.
            const double scale = 0.75
                / numberOf(t, field(self, gamelib::members::TakeOrderScreen::gameObj),
                    gamelib::members::any::upscaleAmount);
            set(t, logo, "scaleX", number(t, scale));
            set(t, logo, "scaleY", number(t, scale));
            set(t, logo, "x", number(t, 140));
            set(t, logo, "y", number(t, -13));
            setField(self, gamelib::members::TakeOrderScreen::specialBitmap, logo);
        }
        if (!isTrue(call(t, content, "contains", { logo })))
            call(t, content, "addChild", { logo });
        set(t, logo, "visible", kTrueAtom);
    } else if (!atomIsNullOrUndefined(logo) && isTrue(call(t, content, "contains", { logo }))) {
        // The logo was added by code and not by a frame of the content, so it is taken off by hand
        // when another step follows it. The bitmap itself stays in specialBitmap for the next use.
        call(t, content, "removeChild", { logo });
    }
    // This must come before the dough test, which reaches for the "mixable" clip of the frame
    // chosen here.
    call(t, content, "gotoAndStop", { name });
    if (isTrue(call(t, game::definition(t, "verodIred.data.FoodData"), gamelib::members::FoodData::isDough,
            { name })))
        call(t, get(t, content, "mixable"), "gotoAndStop", { game::elementAt(t, part, 1) });
    // Both bubble backgrounds start again from frame 1, so the bubble visibly reacts to each new
    // step.
    call(t, get(t, bubble, "bg"), "gotoAndPlay", { number(t, 1) });
    call(t, get(t, bubble, "bg2"), "gotoAndPlay", { number(t, 1) });
    // The ticket gets the index into givingorder taken from the step, not whichStep. The two are
    // equal for the steps initializeOrder builds, but the step's own value is the one that counts.
    call(t, field(self, gamelib::members::TakeOrderScreen::currentTicket),
        gamelib::members::Ticket::drawTicketDetails, { number(t, index) });
}

} // namespace

// Prepares everything updateScreen needs to speak the order. currentCustomer must be set
// beforehand, as activateScreen does, because the steps, the ticket's type, the name and the hint
// are all read from it.
void initializeOrder(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Screen screen(self);
    const Atom me = self->toAtom();
    const Atom customer = field(self, gamelib::members::TakeOrderScreen::currentCustomer);
    // The order's steps, from what the customer says.
    screen.setIsPlacingOrder(true);
    screen.setStepTimer(0);
    // Minus one means nothing has been spoken yet: the first beat raises it to 0, the first step.
    screen.setWhichStep(-1);
    const Atom steps = construct(t, "Array");
    // One step is made for each part the customer says, holding just its index. Three parts give
    // [[0], [1], [2]].
    const uint32_t spoken = game::lengthOf(t, get(t, customer, gamelib::members::Customer::givingorder));
    for (uint32_t k = 0; k < spoken; ++k) {
        const Atom step = construct(t, "Array");
        call(t, step, "push", { number(t, k) });
        call(t, steps, "push", { step });
    }
    setField(self, gamelib::members::TakeOrderScreen::stepArray, steps);
    // The speech bubble waits hidden.
    const Atom bubble = child(self, "bubble");
    set(t, bubble, "visible", kFalseAtom);
    // Back to frame 1, so the part last spoken in the previous order is not still in the bubble
    // when it next appears.
    call(t, get(t, bubble, gamelib::members::any::clip), "gotoAndStop", { number(t, 1) });
    // A new ticket drops on the rail.
    setField(self, gamelib::members::TakeOrderScreen::currentTicket,
        call(t, moduleField(self, gamelib::members::GameModule::ticketManager),
            gamelib::members::TicketManager::addTicket,
            { get(t, customer, gamelib::members::Customer::customerType) }));
    // The ticket already exists at this point and is held in currentTicket; speakStep draws on it,
    // and finishDeactivating bakes it and lets it go.
    call(t, moduleField(self, gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::playSound, { textAtom(t, "dropticket.wav") });
    // The customer's name, stars and bubble.
    const double seal
        = t->core()->atomToNumber(call(t, me, gamelib::members::TakeOrderScreen::setupNameAndStars,
            { call(t, me, gamelib::members::TakeOrderScreen::getNameContainer) }));
    call(t, bubble, "gotoAndStop",
        { textAtom(
            t, isTrue(get(t, customer, gamelib::members::Customer::isCloser)) ? "closer" : "normal") });
    // An envelope when the customer brings a special.
    const bool bringing = isBringingSpecial(self, customer);
    const Atom envelope = child(self, "envelope");
    set(t, envelope, "visible", bringing ? kTrueAtom : kFalseAtom);
    // The envelope's animation runs only while it is visible. finishDeactivating stops it again
    // when the scene has left.
    call(t, envelope, bringing ? "play" : "stop");
    // The sky follows the time of day.
    if (screen.hasSky()) {
        // The share of the day gone is the timer over the day's length. A timer of 600 in a day of
        // 1000 gives 0.6, which skyStep turns into 3 frames past the start.
        const double gone = numberOf(t, moduleField(self, gamelib::members::GameModule::controls),
                                gamelib::members::GameControls::gameplayTimer)
            / numberOf(t, field(self, gamelib::members::TakeOrderScreen::gameObj),
                gamelib::members::GameModule::timePerDay);
        const double start
            = t->core()->atomToNumber(call(t, moduleField(self, gamelib::members::GameModule::gameData),
                gamelib::members::GameData::getSkyStartingFrame));
        call(t, child(self, "bg"), "gotoAndStop", { number(t, start + skyStep(gone)) });
    }
    // The worker has stood still since setupScreen or the last finishDeactivating; from here on
    // updateScreen moves it.
    call(t, field(self, gamelib::members::TakeOrderScreen::worker), gamelib::members::any::playAnimation,
        { field(self, gamelib::members::TakeOrderScreen::workerStartLabel) });
    // A faster speaker with each seal; an unknown seal keeps the pace.
    const double spacings[]
        = { screen.seal0Spacing(), screen.seal1Spacing(), screen.seal2Spacing(), screen.seal3Spacing() };
    // Seals 0 to 3 pick the spacing of the same number, so seal 2 takes seal2Spacing. For another
    // value timingSpacing is not written and stays as the previous order left it.
    for (int s = 0; s < 4; ++s)
        if (seal == s)
            screen.setTimingSpacing(spacings[s]);
    // At most one hint an order.
    if (const char* hint = hintFor(self, customer)) {
        call(t, moduleField(self, gamelib::members::GameModule::hud),
            gamelib::members::any::showContextTraining, { textAtom(t, hint) });
        // Marked as seen as soon as it is shown, so the next order of the same kind falls through
        // to the next hint in hintFor, or to none.
        call(t, moduleField(self, gamelib::members::GameModule::userData),
            gamelib::members::UserData::setTrained, { textAtom(t, hint) });
    }
}

// Does two separate jobs per call: moving the clip during a slide, then advancing the order. The
// pause test sits between them, so a slide carries on while the game is paused but the order's
// timer does not.
void updateScreen(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Screen screen(self);
    const Atom me = self->toAtom();
    // The screen slides while it changes.
    if (screen.isActive() && (screen.isDeactivating() || screen.isActivating())) {
        const Atom clip = field(self, gamelib::members::TakeOrderScreen::clip);
        // A direction of 1 or -1 gives the speed its sign. The step is a fixed distance per call,
        // not scaled by elapsed time.
        const double x = numberOf(t, clip, "x")
            + numberOf(t, moduleField(self, gamelib::members::GameModule::hud),
                  gamelib::members::GameHUD::transitionSpeed)
                * screen.transitionDir();
        set(t, clip, "x", number(t, x));
        const double target = screen.transitionTargetX();
        // The test has to match the direction, as the clip can jump past its target. At x 30 with
        // speed 40 and direction -1, x becomes -10, which is past 0, and the clip is put exactly
        // on 0.
        if ((screen.transitionDir() == -1 && x <= target) || (screen.transitionDir() == 1 && x >= target)) {
            set(t, clip, "x", number(t, target));
            // The finishing call clears its flag, so the slide block does not run again until
            // another slide is started. Both go through the dispatch so that a variant can answer
            // them.
            if (screen.isDeactivating())
                call(t, me, gamelib::members::TakeOrderScreen::finishDeactivating);
            else if (screen.isActivating())
                call(t, me, gamelib::members::TakeOrderScreen::finishActivating);
        }
    }
    // Nothing more while no order is placed, the game is paused or the screen is away.
    if (!screen.isPlacingOrder()
        || isTrue(call(t, field(self, gamelib::members::TakeOrderScreen::gameObj),
            gamelib::members::GameModule::isGamePaused))
        || !screen.isActive())
        return;
    // The customer's order is made if it has none yet.
    screen.setStepTimer(screen.stepTimer() + 1);
    // The check is repeated on each running update, but an order is made only while the customer's
    // is null or empty; once filled, it is left alone.
    const Atom customer = field(self, gamelib::members::TakeOrderScreen::currentCustomer);
    const Atom order = get(t, customer, gamelib::members::Customer::order);
    if (atomIsNullOrUndefined(order) || numberOf(t, order, "length") == 0)
        set(t, customer, gamelib::members::Customer::order,
            call(t, moduleField(self, gamelib::members::GameModule::customerData),
                gamelib::members::CustomerData::getCustomerOrderForGiving,
                { get(t, customer, gamelib::members::Customer::customerType) }));
    // On each beat, the next step is spoken.
    if (screen.stepTimer() >= screen.useTimingSpacing()) {
        // With three steps, the beats take whichStep through 0, 1 and 2, which are spoken, then 3,
        // which ends the talking, then 4, which ends the order.
        screen.setWhichStep(screen.whichStep() + 1);
        const double steps = numberOf(t, field(self, gamelib::members::TakeOrderScreen::stepArray), "length");
        if (screen.whichStep() >= 0 && screen.whichStep() < steps) {
            speakStep(self);
        } else if (screen.whichStep() == steps) {
            // One beat after the last step the customer stops talking and the bubble goes, but the
            // scene stays for one more beat, at the shorter spacing set here.
            call(t, me, gamelib::members::TakeOrderScreen::finishCustomerAnimation);
            set(t, child(self, "bubble"), "visible", kFalseAtom);
            screen.setUseTimingSpacing(screen.shorterTimingSpacing());
        } else if (screen.whichStep() > steps) {
            // An order with no spoken step (none is made so) leaves too,
            // rather than holding the scene at the counter for good.
            call(t, me, gamelib::members::TakeOrderScreen::finishPlacingOrder);
        }
        // Reset after any beat, so the next wait is counted in full against the spacing that beat
        // may have changed.
        screen.setStepTimer(0);
    }
    // The worker moves.
    call(t, field(self, gamelib::members::TakeOrderScreen::worker),
        gamelib::members::verodIred_models_Worker::animateModel);
}

} // namespace takeorder

using takeorder::Screen;

// gameObj must be stored before setupScreen runs, since the worker is built from it. setupScreen
// is called through the dispatch, so a subclass builds its own art from this same constructor.
void TakeOrderScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = s.toplevel();
    game::set(t, self->toAtom(), gamelib::members::TakeOrderScreen::stepArray, game::construct(t, "Array"));
    Screen(self).setGameObj(p_gameObj);
    game::call(t, self->toAtom(), gamelib::members::TakeOrderScreen::setupScreen);
}

// The shared setup comes first because the worker is constructed with the clip it creates.
void TakeOrderScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    takeorder::setupScreen(self, "takeOrderMC");
    // The chef seen from behind, facing the customer.
    const Atom worker = game::construct(t, "verodIred.models.Worker",
        { takeorder::field(self, gamelib::members::TakeOrderScreen::gameObj),
            takeorder::field(self, gamelib::members::TakeOrderScreen::clip),
            takeorder::moduleField(self, gamelib::members::GameModule::workerData), game::number(t, -25),
            game::number(t, 133), game::number(t, 1), kTrueAtom, kFalseAtom, kFalseAtom, kFalseAtom });
    takeorder::setField(self, gamelib::members::TakeOrderScreen::worker, worker);
    // The worker waits still until initializeOrder starts it with workerStartLabel.
    game::call(t, worker, gamelib::members::any::stopAnimation);
}

// Nothing here moves with the screen's width.
void TakeOrderScreen_updateLayout(ScriptObject*, EventObject*, MethodEnv*)
{
}

// Takes the scene apart in two stages. The steps that reach into other objects are guarded, so a
// script error there skips the rest of that block but not the release of the worker, the clip and
// the game object below it.
void TakeOrderScreen_destroy(ScriptObject* self, MethodEnv*)
{
    using takeorder::field;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    game::guarded([&] {
        game::call(t, takeorder::moduleField(self, gamelib::members::GameModule::apiHelper),
            "removeEventListener",
            { game::textAtom(t, "screenResized"),
                game::method(t, me, gamelib::members::TakeOrderScreen::updateLayout) });
        takeorder::dropBlur(self);
        takeorder::setField(self, gamelib::members::TakeOrderScreen::kernFormat, kNullAtom);
        // The counter top exists only after initStationUpgrades has run. It is taken out while the
        // clip is still there, as its holder is a child of that clip.
        const Atom counter = field(self, gamelib::members::TakeOrderScreen::countertopMC);
        if (!atomIsNullOrUndefined(counter)) {
            game::call(t, takeorder::child(self, "countertop"), "removeChild", { counter });
            takeorder::setField(self, gamelib::members::TakeOrderScreen::countertopMC, kNullAtom);
        }
        takeorder::releaseBackdrop(self);
    });
    // Cleared outside the guard, because releaseBackdrop does not clear the field and may have
    // been cut short by an error.
    takeorder::setField(self, gamelib::members::TakeOrderScreen::backdropBitmap, kNullAtom);
    // The worker was constructed with the clip, so it is destroyed before the clip is removed and
    // dropped.
    game::call(t, field(self, gamelib::members::TakeOrderScreen::worker), gamelib::members::any::destroy);
    takeorder::setField(self, gamelib::members::TakeOrderScreen::worker, kNullAtom);
    takeorder::removeFromParent(t, field(self, gamelib::members::TakeOrderScreen::clip));
    takeorder::setField(self, gamelib::members::TakeOrderScreen::clip, kNullAtom);
    takeorder::setField(self, gamelib::members::TakeOrderScreen::gameObj, kNullAtom);
}

// The order of the calls matters: the customer at the head of the line is stored first, then sent
// to the counter, and initializeOrder reads that stored customer last.
void TakeOrderScreen_activateScreen(ScriptObject* self, double p_direction, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    takeorder::beginSlideIn(self, p_direction);
    const Atom customer = takeorder::headOfLine(self);
    takeorder::setField(self, gamelib::members::TakeOrderScreen::currentCustomer, customer);
    game::call(t, customer, gamelib::members::Customer::moveToTakeOrder);
    game::call(t, self->toAtom(), gamelib::members::TakeOrderScreen::initializeOrder);
}

// Only arms the slide out; updateScreen moves the clip and calls finishDeactivating at the end.
// isActive stays true until then, because the slide would not run without it.
void TakeOrderScreen_deactivateScreen(ScriptObject* self, double p_direction, MethodEnv*)
{
    Screen screen(self);
    // The side test is the reverse of the one in beginSlideIn: an arriving clip starts on the side
    // it comes from, while a leaving one ends on the side it moves towards.
    screen.setTransitionTargetX(takeorder::offStage(self, p_direction != 1));
    takeorder::putBlur(self, p_direction == 1);
    screen.setTransitionDir(p_direction);
    screen.setIsActivating(false);
    screen.setIsDeactivating(true);
}

// Reached from updateScreen once the clip stands on its target. The blur belongs to the movement
// and goes with it, and the hud is told last, when the screen's own state is settled.
void TakeOrderScreen_finishActivating(ScriptObject* self, MethodEnv*)
{
    Screen screen(self);
    screen.setIsActive(true);
    screen.setIsActivating(false);
    takeorder::dropBlur(self);
    game::call(self->toplevel(), takeorder::moduleField(self, gamelib::members::GameModule::hud),
        gamelib::members::GameHUD::finishTransition);
}

// The customer moves on and the ticket, baked, hangs on the rail.
void TakeOrderScreen_finishDeactivating(ScriptObject* self, MethodEnv*)
{
    using takeorder::field;
    Toplevel* t = self->toplevel();
    Screen screen(self);
    const Atom clip = field(self, gamelib::members::TakeOrderScreen::clip);
    const Atom stage = takeorder::moduleField(self, gamelib::members::GameModule::gameStage);
    if (game::get(t, clip, "parent") == stage)
        game::call(t, stage, "removeChild", { clip });
    screen.setIsActive(false);
    screen.setIsDeactivating(false);
    takeorder::dropBlur(self);
    const Atom customer = field(self, gamelib::members::TakeOrderScreen::currentCustomer);
    // The customer and the ticket are each dropped after their closing call, so running this again
    // without a new order neither moves the customer twice nor bakes the ticket twice.
    if (!atomIsNullOrUndefined(customer)) {
        game::call(t, customer, gamelib::members::Customer::moveToLeaveLine);
        takeorder::setField(self, gamelib::members::TakeOrderScreen::currentCustomer, kNullAtom);
    }
    const Atom ticket = field(self, gamelib::members::TakeOrderScreen::currentTicket);
    if (!atomIsNullOrUndefined(ticket)) {
        game::call(t, ticket, gamelib::members::Ticket::finishDrawingTicket);
        takeorder::setField(self, gamelib::members::TakeOrderScreen::currentTicket, kNullAtom);
    }
    game::call(t, takeorder::child(self, "envelope"), "stop");
    game::call(
        t, field(self, gamelib::members::TakeOrderScreen::worker), gamelib::members::any::stopAnimation);
    // Asked for after the clip has left the stage and the references to the customer and ticket
    // are gone, so this screen no longer holds on to them.
    game::call(t, field(self, gamelib::members::TakeOrderScreen::gameObj),
        gamelib::members::GameModule::runGarbageCollection);
    // Comes last, so the hud finds this screen inactive, off the stage and without a customer when
    // it goes on with the transition.
    game::call(t, takeorder::moduleField(self, gamelib::members::GameModule::hud),
        gamelib::members::GameHUD::triggerTransition);
}

void TakeOrderScreen_updateScreen(ScriptObject* self, MethodEnv*)
{
    takeorder::updateScreen(self);
}

// isPlacingOrder is cleared before the hud is called, which ends the beats: updateScreen may still
// slide the clip, but it no longer counts time or speaks.
void TakeOrderScreen_finishPlacingOrder(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Screen(self).setIsPlacingOrder(false);
    game::call(t, takeorder::moduleField(self, gamelib::members::GameModule::hud),
        gamelib::members::GameHUD::startTransition, { game::textAtom(t, "order"), game::number(t, -1) });
}

void TakeOrderScreen_initializeOrder(ScriptObject* self, MethodEnv*)
{
    takeorder::initializeOrder(self);
}

// The name, stars and seal sit directly in the scene's clip here. initializeOrder asks through the
// dispatch and passes the answer to setupNameAndStars, so a variant can keep them in another
// container.
MovieClipObject* TakeOrderScreen_getNameContainer(ScriptObject* self, MethodEnv*)
{
    return static_cast<MovieClipObject*>(
        game::objectOf(takeorder::field(self, gamelib::members::TakeOrderScreen::clip)));
}

double TakeOrderScreen_getNameDefaultY(ScriptObject*, MethodEnv*)
{
    return 236;
}

// The name fitted to its field, the stars in the seal's colour; returns the
// seal.
double TakeOrderScreen_setupNameAndStars(ScriptObject* self, MovieClipObject* p_container, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom container = p_container ? p_container->toAtom() : kNullAtom;
    const Atom type = game::get(t, takeorder::field(self, gamelib::members::TakeOrderScreen::currentCustomer),
        gamelib::members::any::customerType);
    game::scenefields::fitCustomerName(self, container, type);
    const Atom name = game::get(t, container, "customername_txt");
    // The customer's stars and seal.
    const Atom user = takeorder::moduleField(self, gamelib::members::GameModule::userData);
    const double stars = t->core()->atomToNumber(
        game::call(t, user, gamelib::members::UserData::getCustomerStars, { type }));
    const double seal
        = t->core()->atomToNumber(game::call(t, user, gamelib::members::UserData::getCustomerSeal, { type }));
    // A star not yet earned shows frame 1; an earned one shows 2 for seal 0, 3 for seal 1 and 4
    // for any other seal. Three stars with seal 1 put stars 1 to 3 on frame 3 and stars 4 and 5 on
    // frame 1.
    for (int i = 1; i <= 5; ++i) {
        const double frame = stars < i ? 1 : seal == 0 ? 2 : seal == 1 ? 3 : 4;
        game::call(t, game::get(t, container, "star" + std::to_string(i)), "gotoAndStop",
            { game::number(t, frame) });
    }
    const Atom sealClip = game::get(t, container, "currentseal");
    // Seal 0 means there is no seal to show, so the clip is hidden. From 1 up, the seal's number
    // is the frame.
    if (seal == 0) {
        game::set(t, sealClip, "visible", kFalseAtom);
        game::call(t, sealClip, "stop");
    } else {
        game::set(t, sealClip, "visible", kTrueAtom);
        game::call(t, sealClip, "gotoAndStop", { game::number(t, seal) });
    }
    // Yellow for a customer bringing the special, whatever the counter.
    const bool bringing
        = game::call(t, takeorder::moduleField(self, gamelib::members::GameModule::customerManager),
              gamelib::members::CustomerManager::isBringingSpecial, { type })
        == kTrueAtom;
    // The normal colour is asked for through the dispatch, and only when the customer brings no
    // special.
    game::set(t, name, "textColor",
        bringing ? game::number(t, 0xFFFA67)
                 : game::call(t, me, gamelib::members::TakeOrderScreen::getNormalTextColor));
    // initializeOrder uses the returned seal to choose how fast the steps are spoken.
    return seal;
}

// Black on a light counter top, white on a dark one.
uint32_t TakeOrderScreen_getNormalTextColor(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom top = game::get(t, takeorder::moduleField(self, gamelib::members::GameModule::userData),
        gamelib::members::UserData::lobbyTop);
    const double lightness
        = t->core()->atomToNumber(game::call(t, game::definition(t, "quillane.api.utils.ColorUtility"),
            gamelib::members::ColorUtility::getLightness, { top }));
    // Sixteen characters are ample: a 32-bit value prints as at most 8 hex digits plus the
    // terminator. Leading zeros are not printed, so 0x00FF00 is logged as "ff00".
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", unsigned(t->core()->atomToInt32(top)));
    game::logDebug(t,
        game::join(t,
            { game::textAtom(t, "Lobby Top: "), game::textAtom(t, hex), game::textAtom(t, ".  Lightness: "),
                game::number(t, lightness) }));
    // The limit is inclusive: a lightness of exactly 0.8 already gives black text.
    return lightness >= 0.8 ? 0x000000 : 0xFFFFFF;
}

void TakeOrderScreen_startCustomerAnimation(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // speakStep calls this for each step; past the first one the customer is already talking.
    if (Screen(self).whichStep() != 0)
        return;
    // An error in the customer's clip is held here, so the step is still spoken and drawn on the
    // ticket.
    game::guarded([&] {
        game::call(t,
            game::get(t, takeorder::field(self, gamelib::members::TakeOrderScreen::currentCustomer),
                gamelib::members::any::clip),
            "gotoAndPlay", { game::textAtom(t, "takeorder") });
    });
}

// Guarded like the start of the animation, so that updateScreen still hides the bubble and goes on
// to end the order if the customer's clip fails.
void TakeOrderScreen_finishCustomerAnimation(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    game::guarded([&] {
        game::call(t,
            game::get(t, takeorder::field(self, gamelib::members::TakeOrderScreen::currentCustomer),
                gamelib::members::any::clip),
            "gotoAndPlay", { game::textAtom(t, "stand") });
    });
}

// The day's lobby behind the counter and the counter top in its colour.
void TakeOrderScreen_initStationUpgrades(ScriptObject* self, MethodEnv*)
{
    using takeorder::field;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // The previous day's picture goes first. The field is cleared after the guard, so it does not
    // keep the old bitmap even when the release raised an error.
    game::guarded([&] { takeorder::releaseBackdrop(self); });
    takeorder::setField(self, gamelib::members::TakeOrderScreen::backdropBitmap, kNullAtom);
    const Atom backdrop = game::call(t, me, gamelib::members::TakeOrderScreen::createLobbyBackdropBitmap);
    takeorder::setField(self, gamelib::members::TakeOrderScreen::backdropBitmap, backdrop);
    const Atom holder = takeorder::child(self, "backdrop_holder");
    game::call(t, holder, "addChild", { backdrop });
    // Centres the picture on x 240: a width of 600 gives -300 + 240 = -60, and a width of 480
    // gives 0.
    game::set(t, backdrop, "x", game::number(t, -0.5 * takeorder::numberOf(t, backdrop, "width") + 240));
    game::set(t, backdrop, "y", game::number(t, 0));
    game::set(t, holder, "filters", game::construct(t, "Array"));
    const Atom counter = game::construct(t, "giveorder_countertop");
    takeorder::setField(self, gamelib::members::TakeOrderScreen::countertopMC, counter);
    // The counter top takes the lobbyTop colour, the same value from which getNormalTextColor
    // chooses black or white for the name.
    game::set(t, game::get(t, counter, "transform"), "colorTransform",
        game::call(t, me, gamelib::members::TakeOrderScreen::createColorTransform,
            { game::get(t, takeorder::moduleField(self, gamelib::members::GameModule::userData),
                gamelib::members::UserData::lobbyTop) }));
    game::call(t, takeorder::child(self, "countertop"), "addChild", { counter });
}

// The tint of the lobby's colours: multipliers RR/255, GG/255, BB/255.
ScriptObject* TakeOrderScreen_createColorTransform(ScriptObject* self, double p_color, MethodEnv*)
{
    // The red, green and blue bytes each become a factor from 0 to 1, so 0xFF8000 gives 1, about
    // 0.502 and 0. Bits above the lowest 24 are masked off. Alpha is multiplied by 1 and the
    // offsets are 0, so the tint can darken the art but not brighten it.
    Toplevel* t = self->toplevel();
    const uint32_t c = uint32_t(t->core()->atomToInt32(game::number(t, p_color)));
    return game::objectOf(game::construct(t, "vexa.geom.ColorTransform",
        { game::number(t, double((c >> 16) & 0xFF) / 255), game::number(t, double((c >> 8) & 0xFF) / 255),
            game::number(t, double(c & 0xFF) / 255), game::number(t, 1), game::number(t, 0),
            game::number(t, 0), game::number(t, 0), game::number(t, 0) }));
}

// The serving screen draws the day's lobby; this scene shows its pixels.
BitmapObject* TakeOrderScreen_createLobbyBackdropBitmap(ScriptObject* self, MethodEnv*)
{
    // The serving screen must already have its backdrop when this runs. If reading it raises an
    // error, the error is logged and the bitmap is returned without pixels, so the day's start
    // goes on.
    Toplevel* t = self->toplevel();
    const Atom bitmap
        = game::construct(t, "vexa.display.Bitmap", { kNullAtom, game::textAtom(t, "auto"), kTrueAtom });
    game::guarded(
        [&] {
            game::set(t, bitmap, "bitmapData",
                game::get(t,
                    game::get(t, takeorder::moduleField(self, gamelib::members::GameModule::giveOrderScreen),
                        gamelib::members::any::backdropBitmap),
                    "bitmapData"));
        },
        [&](const ScriptException& e) {
            game::logError(t,
                game::join(t,
                    { game::textAtom(t, "Error re-using BitmapData for Give Order: "),
                        takeorder::errorMessage(t, e) }));
        });
    game::set(t, bitmap, "smoothing", kTrueAtom);
    return static_cast<BitmapObject*>(game::objectOf(bitmap));
}

// The scene keeps no sounds or timers of its own to pause.
void TakeOrderScreen_quietSoundWhenPaused(ScriptObject*, MethodEnv*)
{
}

// Nothing to do here, since updateScreen asks isGamePaused itself before it counts the step timer.
// The timer keeps its value through a pause and goes on from there.
void TakeOrderScreen_handleStartPausing(ScriptObject*, MethodEnv*)
{
}

void TakeOrderScreen_handleFinishPausing(ScriptObject*, MethodEnv*)
{
}

} // namespace tvmplus
