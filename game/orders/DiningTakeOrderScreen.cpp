// game/orders/DiningTakeOrderScreen.cpp: the order-taking scene for the
// waiter's orders from the dining room and for phone orders: the waiter
// behind a counter and, in place of a customer at the counter, a model of
// the ordering customer in its phone pose, the name on a ribbon. The spoken
// steps, the ticket, the timing and the slides are the counter scene's.
#include "gen/game/DiningTakeOrderScreen.h"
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

namespace tvmplus {

namespace diningorder {

using game::call;
using game::get;
using game::number;
using game::set;
using game::textAtom;
using takeorder::field;
using takeorder::moduleField;
using takeorder::setField;

// One row of the layout table. The three numbers are passed on to CoordUtility.getX in the order
// narrow, middle, wide, so a row of kLayout must keep that order too.
struct Column {
    const char* target; // a child of the clip, or "" for customerX
    double narrow, middle, wide;
};
// The first two rows share their numbers so that both backgrounds move together. The row with the
// empty target has no child to move: its result goes to the screen's customerX, which placeModel
// and updateLayout then apply to the model.
constexpr Column kLayout[] = {
    { "bg", -19, -13, 0 },
    { "bluebg", -19, -13, 0 },
    { "jaggedline", 199, 205, 219 },
    { "counter", 585, 582, 605 },
    { "ribbon", 1, -44, -70 },
    { "bubble", 160, 135, 123 },
    { "", 36, -8, -28 },
};

// The choice among the three positions is made by the script's CoordUtility class. Its answer
// comes back as an Atom and is converted to a number here.
double getX(Toplevel* t, const Column& column)
{
    return t->core()->atomToNumber(
        call(t, game::definition(t, "quillane.api.utils.CoordUtility"), gamelib::members::CoordUtility::getX,
            { number(t, column.narrow), number(t, column.middle), number(t, column.wide) }));
}

// Reads through currentCustomer, so that field must be set first. activateScreen stores it before
// using the helpers below, and outfitChanged tests it for null.
Atom customerType(ScriptObject* self)
{
    return get(self->toplevel(), field(self, gamelib::members::DiningTakeOrderScreen::currentCustomer),
        gamelib::members::any::customerType);
}

// Asked of customerData anew on each call, which lets outfitChanged use it again for the rebuilt
// model.
Atom clipNameOf(ScriptObject* self)
{
    return call(self->toplevel(), moduleField(self, gamelib::members::GameModule::customerData),
        gamelib::members::any::getCustomerClipName, { customerType(self) });
}

// One label serves both the still pose (gotoAndStop) and the talking animation (gotoAndPlay).
Atom phoneLabel(ScriptObject* self)
{
    return call(self->toplevel(), moduleField(self, gamelib::members::GameModule::customerData),
        gamelib::members::CustomerData::getCustomerPhoneAnimation, { customerType(self) });
}

// The model in its holder at the screen's place and scale.
void placeModel(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    takeorder::Screen screen(self);
    // Taken from the field, not from a parameter: callers run setupCustomerModel first, and this
    // must pick up the model that call left there.
    const Atom model = field(self, gamelib::members::DiningTakeOrderScreen::sittingModel);
    // From here on the model's x and y count from customerholder's origin. Both axes get the same
    // customerScale, which keeps the model's proportions.
    call(t, takeorder::child(self, "customerholder"), "addChild", { model });
    set(t, model, "scaleX", number(t, screen.customerScale()));
    set(t, model, "scaleY", number(t, screen.customerScale()));
    set(t, model, "x", number(t, screen.customerX()));
    set(t, model, "y", number(t, screen.customerY()));
}

} // namespace diningorder

void DiningTakeOrderScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    BodyScope s(env);
    // The arguments as the call passes them: the receiver first.
    Atom args[] = { self->toAtom(), p_gameObj ? p_gameObj->toAtom() : kNullAtom };
    // The count of 1 leaves out the receiver, although the array holds two entries.
    callSuperConstructor(env, self->toAtom(), 1, args);
    // Paired with the call passing false in the destroy method below.
    game::listenForOutfits(self, true);
    // Set after the base's set-up: the model stays at x 0 until the next
    // "screenResized" lays the scene out again.
    takeorder::Screen screen(self);
    screen.setHasSky(false);
    screen.setCustomerX(0);
    screen.setCustomerY(83);
    // The same scale as the waiter gets in setupScreen, so a change here probably belongs there
    // too.
    screen.setCustomerScale(0.841);
}

void DiningTakeOrderScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // Must run first: the waiter is built into the counter's worker_holder, which is looked up as
    // a child of this scene.
    takeorder::setupScreen(self, "takeOrderDeliveryMC");
    // The ten arguments are matched by position, so none can be dropped or moved without shifting
    // the ones after it.
    const Atom worker = game::construct(t, "verodIred.models.Worker",
        { diningorder::field(self, gamelib::members::DiningTakeOrderScreen::gameObj),
            game::get(t, takeorder::child(self, "counter"), "worker_holder"),
            diningorder::moduleField(self, gamelib::members::GameModule::waiterData), game::number(t, 0),
            game::number(t, 0), game::number(t, 0.841), kFalseAtom, kTrueAtom, kFalseAtom, kFalseAtom });
    // Kept in the field because initStationUpgrades later refreshes the look of this same waiter.
    diningorder::setField(self, gamelib::members::DiningTakeOrderScreen::worker, worker);
    game::call(t, worker, gamelib::members::any::stopAnimation);
    diningorder::setField(self, gamelib::members::DiningTakeOrderScreen::workerStartLabel,
        game::textAtom(t, "startphoneorder"));
}

// The event is ignored, so the layout depends only on the table and on what getX answers.
void DiningTakeOrderScreen_updateLayout(ScriptObject* self, EventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    takeorder::Screen screen(self);
    // For the counter row, getX receives 585, 582 and 605 and the answer becomes that child's x.
    // For the last row it receives 36, -8 and -28 and the answer is stored as customerX.
    for (const diningorder::Column& column : diningorder::kLayout) {
        const double x = diningorder::getX(t, column);
        if (*column.target)
            game::set(t, takeorder::child(self, column.target), "x", game::number(t, x));
        else
            screen.setCustomerX(x);
    }
    // Before the first activation there may be no model. The new customerX is still remembered,
    // and placeModel uses it once a model exists.
    const Atom model = diningorder::field(self, gamelib::members::DiningTakeOrderScreen::sittingModel);
    if (!atomIsNullOrUndefined(model))
        game::set(t, model, "x", game::number(t, screen.customerX()));
}

void DiningTakeOrderScreen_destroy(ScriptObject* self, MethodEnv* env)
{
    // The model and the outfit listener belong to this scene, so they are released before the base
    // tears down the rest.
    game::dropSittingModel(self);
    game::listenForOutfits(self, false);
    TakeOrderScreen_destroy(self, env);
}

void DiningTakeOrderScreen_activateScreen(ScriptObject* self, double p_direction, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    takeorder::beginSlideIn(self, p_direction);
    const Atom customer = takeorder::headOfLine(self);
    // Stored before anything else asks about the customer, since clipNameOf and phoneLabel both
    // find the type through this field.
    diningorder::setField(self, gamelib::members::DiningTakeOrderScreen::currentCustomer, customer);
    game::call(t, self->toAtom(), gamelib::members::DiningTakeOrderScreen::setupCustomerModel,
        { diningorder::clipNameOf(self) });
    game::call(t, customer, gamelib::members::Customer::moveToDiningTakeOrder);
    // Needs the model made by setupCustomerModel, which itself sets neither place nor scale.
    diningorder::placeModel(self);
    // Read only now; before setupCustomerModel the field could still hold an earlier customer's
    // model.
    const Atom model = diningorder::field(self, gamelib::members::DiningTakeOrderScreen::sittingModel);
    const Atom data = diningorder::moduleField(self, gamelib::members::GameModule::customerData);
    game::call(t, model, "gotoAndStop", { diningorder::phoneLabel(self) });
    // The phone is a clip inside the model with a frame of its own. It is fetched after the model
    // has gone to its label, because the children of a timeline clip depend on the current frame.
    game::call(t, game::get(t, model, "phone"), "gotoAndStop",
        { game::call(t, data, gamelib::members::CustomerData::getCustomerPhoneFrame,
            { diningorder::customerType(self) }) });
    // Comes last, when customer, model and pose are all in place.
    game::call(t, self->toAtom(), gamelib::members::DiningTakeOrderScreen::initializeOrder);
}

MovieClipObject* DiningTakeOrderScreen_getNameContainer(ScriptObject* self, MethodEnv*)
{
    return static_cast<MovieClipObject*>(game::objectOf(takeorder::child(self, "ribbon")));
}

double DiningTakeOrderScreen_getNameDefaultY(ScriptObject*, MethodEnv*)
{
    return 2;
}

// The ribbon is the same whatever the lobby's colours.
uint32_t DiningTakeOrderScreen_getNormalTextColor(ScriptObject*, MethodEnv*)
{
    return 0x000000;
}

void DiningTakeOrderScreen_startCustomerAnimation(ScriptObject* self, MethodEnv*)
{
    // The talking animation belongs to step 0 only; at later steps the model is left as it stands.
    if (takeorder::Screen(self).whichStep() != 0)
        return;
    game::call(self->toplevel(),
        diningorder::field(self, gamelib::members::DiningTakeOrderScreen::sittingModel), "gotoAndPlay",
        { diningorder::phoneLabel(self) });
}

void DiningTakeOrderScreen_finishCustomerAnimation(ScriptObject* self, MethodEnv*)
{
    // Not tied to a step, unlike the start: it always returns the model to the label's first frame
    // and holds it there.
    game::call(self->toplevel(),
        diningorder::field(self, gamelib::members::DiningTakeOrderScreen::sittingModel), "gotoAndStop",
        { diningorder::phoneLabel(self) });
}

// No lobby backdrop and no counter top here: only the waiter's look.
void DiningTakeOrderScreen_initStationUpgrades(ScriptObject* self, MethodEnv*)
{
    game::call(self->toplevel(), diningorder::field(self, gamelib::members::DiningTakeOrderScreen::worker),
        gamelib::members::verodIred_models_Worker::updateModelLook);
}

BitmapObject* DiningTakeOrderScreen_createLobbyBackdropBitmap(ScriptObject*, MethodEnv*)
{
    return nullptr;
}

// Shared by activateScreen and outfitChanged, and both follow it with placeModel.
void DiningTakeOrderScreen_setupCustomerModel(ScriptObject* self, String* p_clipName, MethodEnv*)
{
    game::replaceSittingModel(self, p_clipName);
}

// Only the ordering customer's outfit, and only while the scene is up.
void DiningTakeOrderScreen_outfitChanged(ScriptObject* self, EventObject* p_e, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // A script exception thrown in the first function ends up in the second, which logs it, so a
    // failed outfit change does not spread to the event's sender.
    game::guarded(
        [&] {
            const Atom customer
                = diningorder::field(self, gamelib::members::DiningTakeOrderScreen::currentCustomer);
            // Nothing is lost by leaving early while the scene is down: activateScreen builds the
            // model again with the clip name of that moment.
            if (!takeorder::Screen(self).isActive() || atomIsNullOrUndefined(customer))
                return;
            const Atom value = game::get(t, p_e ? p_e->toAtom() : kNullAtom, "value");
            // equals answers with an Atom, not a bool, hence the comparison with kTrueAtom.
            if (t->core()->equals(value, game::get(t, customer, gamelib::members::Customer::customerType))
                != kTrueAtom)
                return;
            // Saved before the model is replaced, because the old model's position in its timeline
            // goes with it.
            const Atom label = game::get(t,
                diningorder::field(self, gamelib::members::DiningTakeOrderScreen::sittingModel),
                "currentLabel");
            game::call(t, self->toAtom(), gamelib::members::DiningTakeOrderScreen::setupCustomerModel,
                { diningorder::clipNameOf(self) });
            diningorder::placeModel(self);
            // Playback starts again at the beginning of the saved label, not at the exact frame
            // the old model had reached.
            game::call(t, diningorder::field(self, gamelib::members::DiningTakeOrderScreen::sittingModel),
                "gotoAndPlay", { label });
        },
        [&](const ScriptException& e) {
            game::logError(t,
                game::join(t,
                    { game::textAtom(t, "Error changing outfits on DiningGiveOrderScreen: "),
                        takeorder::errorMessage(t, e) }));
        });
}

// Works on the model it is handed and does not look at the sittingModel field.
void DiningTakeOrderScreen_destroyCustomerModel(ScriptObject* self, MovieClipObject* p_model, MethodEnv*)
{
    game::undressSittingModel(self->toplevel(), p_model);
}

} // namespace tvmplus
