// game/customers/flow/CustomerModel.cpp: one customer in the shop: made from
// the registry (name, flags, today's order), dressed in its body with a hand
// item (the bringer's envelope, August's glove or foam finger, an outfit's
// or the season's item), re-dressed when its outfit changes, its animation,
// its waiting allowance and its removal. The walk between the lines is in
// CustomerMoves.cpp.
#include "game/customers/flow/FlowParts.h"
#include "game/save/SaveCells.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <cmath>
#include <limits>

namespace tvmplus {

using game::call;
using game::get;
using game::number;
using game::set;
using game::textAtom;

namespace flow_model {

using flow::Model;

// Compared in setupCustomer with the month from the user data, which flow::numberOf hands over as
// a double.
constexpr double kAugust = 8;

// Held by 30 % of customers without an outfit's item, by the holiday month
// (1 to 12); "" for none.
constexpr struct {
    // Joined to "handextra_" in holdItem to give the class to build, so "rose" builds
    // handextra_rose; a name put here needs a class of that name.
    const char* item;
    // Copied to the customer's extraIsBasket before the item is built, and set back to false if
    // building fails.
    bool basket;
} kSeasonalItems[] = {
    { "jubizela", false },
    { "rose", false },
    { "holipump", false },
    { "easterbasket", true },
    { "maracas", false },
    { "summerfan", false },
    { "sparkler", false },
    { "", false },
    { "cottoncandy", false },
    { "candypail", true },
    { "turkeyleg", false },
    { "candycane", false },
};

// The part holders whose art is cleared, in order; hair comes after.
constexpr const char* kParts[] = { "body", "head", "eyes", "mouth", "neck", "front_shoe", "back_shoe",
    "fronthand", "backhand", "front_upperarm", "back_upperarm", "front_forearm", "back_forearm" };

// Gives the null atom for a customer without a clip, which is the case before set-up and again
// after destroy, so callers test with atomIsNull before they use it.
Atom clipOf(Model c)
{
    MovieClipObject* clip = c.clip();
    return clip ? clip->toAtom() : kNullAtom;
}

Atom registryOf(Toplevel* t, Model c)
{
    return get(t, flow::moduleOf(c), gamelib::members::GameModule::customerData);
}

// The object that sends the outfit events. The constructor and destroy both get it here, so the
// listener is removed from the place where it was added.
Atom outfitSource(Toplevel* t, Model c)
{
    return get(
        t, get(t, flow::moduleOf(c), gamelib::members::any::apiHelper), gamelib::members::APIHelper::api);
}

// The event's name is read from the ValueEvent class, so adding and removing the listener use the
// same value.
Atom outfitEvent(Toplevel* t)
{
    return get(t, game::definition(t, "verodIred.events.ValueEvent"), gamelib::members::ValueEvent::OUTFIT);
}

// Today's special bringer holds the envelope; else August's glove or foam
// finger; else the outfit's item or, for some, the season's.
void holdItem(BodyScope& s, ScriptObject* self, Atom clip, Atom clipName)
{
    Toplevel* t = s.toplevel();
    Model c(self);
    const Atom module = flow::moduleOf(c);
    const Atom registry = registryOf(t, c);
    const Atom holder = get(t, clip, gamelib::members::any::handextra);
    const Atom type = number(t, c.customerType());
    // The bringer is settled first and returns at once, so neither an outfit's item nor a seasonal
    // one can join the envelope in the hand.
    if (call(t, get(t, module, gamelib::members::GameModule::customerManager),
            gamelib::members::CustomerManager::isBringingSpecial, { type })
        == kTrueAtom) {
        call(t, holder, "addChild", { game::construct(t, "handextra_envelope") });
        c.setExtraIsBasket(false);
        c.setHasHandExtra(true);
        return;
    }
    // setupCustomer sets these flags before it calls here, and buildCustomer has already been
    // given the glove or foam finger as the hand.
    if (c.wearingGlove() || c.wearingFoamFinger())
        return;
    const Atom user = get(t, module, gamelib::members::GameModule::userData);
    const double holidayMonth = flow::numberOf(t, call(t, user, gamelib::members::UserData::getHolidayMonth));
    const double outfitMonth = flow::numberOf(
        t, call(t, registry, gamelib::members::CustomerData::getCustomerHolidayOutfitMonth, { type }));
    Atom item = kNullAtom;
    // A holiday outfit counts only in its own month: outfit month 10 with holiday month 10 takes
    // the holiday item, while outfit month 10 in month 11 falls through to the alternate outfit's
    // hand. The test above zero keeps two zero months from matching.
    if (outfitMonth > 0 && outfitMonth == holidayMonth)
        item = call(t, registry, gamelib::members::CustomerData::getCustomerHolidayHandExtra,
            { type, number(t, holidayMonth) });
    else if (call(t, registry, gamelib::members::CustomerData::getCustomerAlternateOutfitPart,
                 { clipName, textAtom(t, "hand") })
        == kTrueAtom)
        item = call(t, registry, gamelib::members::CustomerData::getCustomerAlternateHandExtra, { type });
    const bool none = atomIsNullOrUndefined(item) || flow::isText(item, "");
    // The random number is drawn only when the outfit gave no item, and passes about three times
    // in ten. The month test guards the table index below: months 1 to 12 become rows 0 to 11, and
    // anything else would read outside the table.
    if (none && flow::randomNumber(t) > 0.7 && holidayMonth >= 1 && holidayMonth <= 12) {
        // Month 4 reads row 3, the easterbasket, and so also sets the basket flag.
        const auto& seasonal = kSeasonalItems[size_t(holidayMonth) - 1];
        item = textAtom(t, seasonal.item);
        c.setExtraIsBasket(seasonal.basket);
    }
    // Tested again because the item can still be missing here: the draw may have failed, the month
    // may be out of range, or the month's row may name nothing.
    if (atomIsNullOrUndefined(item) || flow::isText(item, ""))
        return;
    // The class is looked up by a name put together at run time, so an item without art may throw.
    // The catch leaves the customer empty-handed instead of ending its set-up.
    const Atom caught = s.tryCatch([&] {
        const Atom extra
            = game::construct(game::definition(t, game::join(t, { textAtom(t, "handextra_"), item })));
        set(t, extra, "mouseEnabled", kFalseAtom);
        set(t, extra, "mouseChildren", kFalseAtom);
        call(t, holder, "addChild", { extra });
        set(t, clip, "frontHandClosed", kTrueAtom);
        // Set last, so it is true only once the item has been built and added and the hand closed.
        c.setHasHandExtra(true);
    });
    // An undefined atom means that nothing was thrown. Otherwise the basket flag, which may have
    // been set before the build, is taken back.
    if (caught != kUndefinedAtom) {
        c.setExtraIsBasket(false);
        flow::traceError(t,
            { textAtom(t, "Error with hand extra for "),
                c.customerName() ? c.customerName()->toAtom() : kNullAtom, textAtom(t, ": "), item });
    }
}

// removeChildAt(0) of the holder's art, when it has some.
void removeArt(Toplevel* t, Atom clip, const char* holder)
{
    const Atom part = get(t, clip, holder);
    // The count is tested because removeChildAt(0) throws on an empty container, and a customer
    // may hold nothing.
    if (!atomIsNullOrUndefined(part) && flow::fieldNumber(t, part, "numChildren") > 0)
        call(t, part, "removeChildAt", { number(t, 0) });
}

} // namespace flow_model

using flow_model::Model;

// The order of steps matters: type and flags are stored first, defineVars then reads the type, and
// only after that is the customer dressed and sent into a line. The outfit listener comes last,
// when there is a customer to dress again.
void Customer_construct(ScriptObject* self, MovieClipObject* p_gameObj, double p_type, bool p_isPhoneOrder,
    double, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Model c(self);
    // The companion of a dining customer is not kept.
    c.setDiningBuddy(-1);
    c.setGameObj(p_gameObj);
    c.setCustomerType(p_type);
    const Atom registry = flow_model::registryOf(t, c);
    // Only a true from the registry counts; any other result, such as null, leaves the flag false.
    c.setIsCloser(call(t, registry, gamelib::members::any::isCloser, { number(t, p_type) }) == kTrueAtom);
    c.setIsHuge(call(t, registry, gamelib::members::any::isHuge, { number(t, p_type) }) == kTrueAtom);
    c.setIsPhoneOrder(p_isPhoneOrder);
    c.setIsWaiter(false);
    // walkCustomer moves by walkDir times walkSpeed, so a phone order covers 50 pixels a frame;
    // its clip is empty, and nobody sees the jump.
    if (p_isPhoneOrder)
        c.setWalkSpeed(50);
    call(t, me, gamelib::members::Customer::defineVars);
    // Taken from the gameplay timer, the same clock that noteOrderTaken reads, so the two times
    // can be compared. A phone order may have this moved later in moveToDiningTakeOrder.
    c.setTimeEntered(flow::fieldNumber(t, get(t, flow::moduleOf(c), gamelib::members::GameModule::controls),
        gamelib::members::GameControls::gameplayTimer));
    // A customer in the shop walks in; a phone order waits on the line.
    if (!c.isPhoneOrder()) {
        // Set-up must come before entering, because entering puts the clip that setupCustomer
        // makes into the order line's holder. A phone order skips set-up and gets its clip while
        // entering.
        call(t, me, gamelib::members::Customer::setupCustomer);
        call(t, me, gamelib::members::Customer::startCustomerEntering);
    } else if (call(t, get(t, flow::moduleOf(c), gamelib::members::GameModule::customerManager),
                   gamelib::members::CustomerManager::isWaiterInLine)
        == kTrueAtom) {
        // With a waiter already in the line, the phone order is only queued. It has no clip until
        // removeFromDiningQueue sends it through startCustomerEntering.
        call(t, me, gamelib::members::Customer::moveToDiningQueue);
    } else {
        call(t, me, gamelib::members::Customer::startCustomerEntering);
    }
    // The customer hears when its outfit changes.
    call(t, flow_model::outfitSource(t, c), "addEventListener",
        { flow_model::outfitEvent(t), game::method(t, me, gamelib::members::Customer::outfitChanged) });
}

// Today's order is the order record's to list.
void Customer_defineVars(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    Model c(self);
    const Atom registry = flow_model::registryOf(t, c);
    const Atom type = number(t, c.customerType());
    const Atom name = call(t, registry, gamelib::members::CustomerData::getCustomerName, { type });
    // A result that is not a string is stored as null, so users of the name must check it, as the
    // trace calls do.
    c.setCustomerName(atomIsString(name) ? atomPointer<String>(name) : nullptr);
    const Atom order = game::call(t, registry, gamelib::members::any::getCustomerOrder, { type });
    // The order and the order for giving are two separate lists. A result that is not an object
    // gives a null list, not an empty one.
    c.setOrder(atomIsObject(order) ? game::objectOf(order)->asArray() : nullptr);
    const Atom giving
        = game::call(t, registry, gamelib::members::CustomerData::getCustomerOrderForGiving, { type });
    c.setGivingorder(atomIsObject(giving) ? game::objectOf(giving)->asArray() : nullptr);
}

// A waiter customer: an empty clip with the station's waiter avatar in it.
void Customer_setupWorker(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Model c(self);
    const Atom clip = game::construct(t, "vexa.display.MovieClip");
    // The cast relies on the class built just above being a MovieClip.
    c.setClip(static_cast<MovieClipObject*>(game::objectOf(clip)));
    const Atom waiter = call(t, get(t, flow::moduleOf(c), gamelib::members::GameModule::orderScreen),
        gamelib::members::OrderScreen::getWaiterForCustomer, { clip });
    // Stays null when the counter screen returns no object; the clip is kept either way.
    c.setWaiterObj(atomIsObject(waiter) ? game::objectOf(waiter) : nullptr);
}

void Customer_setupCustomer(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    Model c(self);
    const Atom module = flow::moduleOf(c);
    const Atom registry = flow_model::registryOf(t, c);
    const Atom clip = game::construct(t, "customerMC");
    // The clip is stored while still bare, and is then filled in place by buildCustomer and
    // holdItem.
    c.setClip(static_cast<MovieClipObject*>(game::objectOf(clip)));
    const Atom clipName
        = call(t, registry, gamelib::members::any::getCustomerClipName, { number(t, c.customerType()) });
    // August: a foam finger or a baseball glove for most, never the bringer.
    Atom hand = kNullAtom;
    const Atom user = get(t, module, gamelib::members::GameModule::userData);
    // The bringer is left out here because its hand is to hold the envelope that holdItem adds.
    if (call(t, get(t, module, gamelib::members::GameModule::customerManager),
            gamelib::members::CustomerManager::isBringingSpecial, { number(t, c.customerType()) })
            != kTrueAtom
        && flow::numberOf(t, call(t, user, gamelib::members::UserData::getMonth)) == flow_model::kAugust) {
        // One draw decides both whether and what: below 0.5 is a foam finger, 0.5 to 0.8 a glove,
        // split at 0.65 into the two kinds, and the rest get neither. A draw of 0.7 gives
        // baseballglove_2.
        const double r = flow::randomNumber(t);
        if (r < 0.5) {
            hand = textAtom(t, "foamfinger_12");
            c.setWearingFoamFinger(true);
        } else if (r < 0.8) {
            hand = textAtom(t, r < 0.65 ? "baseballglove_1" : "baseballglove_2");
            c.setWearingGlove(true);
        }
    }
    // The hand is null unless an August item was drawn.
    call(t, registry, gamelib::members::any::buildCustomer, { clipName, clip, kFalseAtom, kFalseAtom, hand });
    // Comes after the body is built, since the item goes into the clip's handextra holder, and
    // after the wearing flags are set, since holdItem reads them.
    flow_model::holdItem(s, self, clip, clipName);
}

// Takes the first child out of each part holder and leaves the holders themselves, so
// buildCustomer can fill the same clip again. The handextra holder is not among the parts; that is
// why a held item outlives an outfit change and destroy removes it separately.
void Customer_clearCustomer(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    const Atom clip = flow_model::clipOf(Model(self));
    if (atomIsNull(clip))
        return;
    call(t, clip, "stop");
    // The whole loop shares one try: the first part that throws ends it, and the parts after it
    // keep their art.
    const Atom failed = s.tryCatch([&] {
        for (const char* part : flow_model::kParts)
            call(t, get(t, clip, part), "removeChildAt", { number(t, 0) });
    });
    if (failed != kUndefinedAtom)
        flow::traceError(t, { textAtom(t, "Error removing parts of customer") });
    // Hair has its own try, so it is attempted even after a failure above, and a customer without
    // hair passes without a message. back_hair is reached only if hair did not throw.
    s.tryCatch([&] {
        call(t, get(t, clip, "hair"), "removeChildAt", { number(t, 0) });
        call(t, get(t, clip, "back_hair"), "removeChildAt", { number(t, 0) });
    });
}

// The gallery gave this customer another outfit: the body is dressed again
// and goes on with the pose it had; the held item stays.
void Customer_outfitChanged(ScriptObject* self, EventObject* p_e, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Model c(self);
    const Atom clip = flow_model::clipOf(c);
    // Every customer listens to the same source, so the event's value is matched against this
    // customer's type. Waiters and phone orders have no dressed body to change.
    if (!p_e || atomIsNull(clip) || flow::fieldNumber(t, p_e->toAtom(), "value") != c.customerType()
        || c.isWaiter() || c.isPhoneOrder())
        return;
    flow::trace(t,
        { c.customerName() ? c.customerName()->toAtom() : kNullAtom,
            textAtom(t, " -- Your outfit changed!  Update!") });
    // Read before the clip is stopped and emptied, so that the same pose can be started again
    // afterwards.
    const Atom label = get(t, clip, "currentLabel");
    // The old art has to go before the build, or the new parts would be added on top of it.
    call(t, me, gamelib::members::Customer::clearCustomer);
    const Atom registry = flow_model::registryOf(t, c);
    call(t, registry, gamelib::members::any::buildCustomer,
        { call(t, registry, gamelib::members::any::getCustomerClipName, { number(t, c.customerType()) }),
            clip, kFalseAtom, kFalseAtom, kNullAtom });
    if (atomIsNullOrUndefined(label)) {
        flow::traceError(t, { textAtom(t, "Animation was null!  What to do now?  Standing...") });
        // Without a label there is no pose to return to, so a plain standing one is used.
        call(t, me, gamelib::members::Customer::playAnimation, { textAtom(t, "stand1_1") });
    } else {
        call(t, me, gamelib::members::Customer::playAnimation, { label });
    }
}

void Customer_playAnimation(ScriptObject* self, String* p_label, MethodEnv*)
{
    Model c(self);
    // A phone order's clip is empty and has no labels to go to; a customer not yet set up, or
    // already destroyed, has no clip.
    if (c.isPhoneOrder() || !c.clip())
        return;
    call(self->toplevel(), c.clip()->toAtom(), "gotoAndPlay", { p_label ? p_label->toAtom() : kNullAtom });
}

void Customer_stopAnimation(ScriptObject* self, MethodEnv*)
{
    Model c(self);
    if (c.isPhoneOrder() || !c.clip())
        return;
    call(self->toplevel(), c.clip()->toAtom(), "stop");
}

double Customer_getOkayWaitingTime(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // Depends on the food data alone and not on this customer; it is asked for on each call and
    // not stored.
    const double allowance = flow::numberOf(t,
        call(t, game::definition(t, "verodIred.data.FoodData"),
            gamelib::members::FoodData::getTargetCookTime));
    flow::traceInfo(t, { textAtom(t, "OK Waiting Time: "), number(t, allowance) });
    return allowance;
}

// The held item goes only when there is one: most customers hold nothing.
void Customer_destroy(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Model c(self);
    // The game object doubles as the "still here" mark: it is cleared at the end, so a second call
    // returns here.
    if (!c.gameObj())
        return; // already removed
    const Atom clip = flow_model::clipOf(c);
    const Atom source = flow_model::outfitSource(t, c);
    // Event and method must be the pair given in the constructor, or the listener would stay and
    // the source would keep calling a removed customer.
    if (!atomIsNullOrUndefined(source))
        call(t, source, "removeEventListener",
            { flow_model::outfitEvent(t), game::method(t, me, gamelib::members::Customer::outfitChanged) });
    if (!atomIsNull(clip)) {
        // A failure here is traced and passed over, so that the rest of the removal still runs.
        const Atom failed = s.tryCatch([&] {
            if (call(t, clip, "hasEventListener", { textAtom(t, "enterFrame") }) == kTrueAtom)
                call(t, clip, "removeEventListener",
                    { textAtom(t, "enterFrame"),
                        game::method(t, me, gamelib::members::Customer::walkCustomer) });
        });
        if (failed != kUndefinedAtom)
            flow::traceError(t, { textAtom(t, "Error stopping walking on customer.") });
        // Waiters and phone orders were never dressed from the registry, so there are no parts to
        // empty.
        if (!c.isWaiter() && !c.isPhoneOrder()) {
            call(t, clip, "gotoAndStop", { number(t, 1) });
            call(t, me, gamelib::members::Customer::clearCustomer);
            flow_model::removeArt(t, clip, gamelib::members::any::handextra);
        }
        // The clip may have no parent by now, since moveToDiningWaiting takes it off the screen.
        // An error here must not keep the fields below from being cleared.
        s.tryCatch([&] {
            const Atom parent = get(t, clip, "parent");
            if (!atomIsNullOrUndefined(parent))
                call(t, parent, "removeChild", { clip });
        });
    }
    // These come last because the steps above still need the clip and the module. The customer's
    // place in the manager's lines is not touched here.
    c.setClip(nullptr);
    c.setGameObj(nullptr);
    c.setOrder(nullptr);
    c.setGivingorder(nullptr);
}

} // namespace tvmplus
