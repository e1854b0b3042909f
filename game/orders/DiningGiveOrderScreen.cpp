// game/orders/DiningGiveOrderScreen.cpp: the serving scene for orders taken
// over the phone or by the waiter: the waiter delivers the sundae to a
// seated model of the customer, in front of the customer's house or inside
// their apartment, drawn into one bitmap per delivery. The apartment's
// colours come from a generator seeded by the customer's name, so the same
// customer's home always looks the same. The timeline, grading, tips and
// points are the counter scene's.
#include "gen/game/DiningGiveOrderScreen.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/orders/GiveOrderParts.h"
#include "game/orders/OrderParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/BitmapObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tvmplus {

namespace delivery {

using game::call;
using game::get;
using game::number;
using game::set;
using game::textAtom;
using giveorder::child;
using giveorder::field;
using giveorder::moduleField;
using giveorder::numberOf;
using giveorder::setField;

using Scene = gamelib::DiningGiveOrderScreenSlotsAccess<>;

// The house's garden, a frame per season's scenery.
constexpr const char* kGarden[]
    = { "bush1", "bush2", "bush3", "bush4", "bush5", "hedge1", "hedge2", "grass" };

// The generator's state stays below the modulus, 2^31 - 1, so a product is at most about 3.6e13,
// far under the 2^53 up to which doubles hold whole numbers exactly.
constexpr double kMultiplier = 16807;
constexpr double kModulus = 2147483647;

// Reads the customer stored on the scene, so currentCustomer must be set before this or the
// helpers built on it are used.
Atom customerType(ScriptObject* self)
{
    return get(self->toplevel(), field(self, gamelib::members::DiningGiveOrderScreen::currentCustomer),
        gamelib::members::any::customerType);
}

double getX(Toplevel* t, double narrow, double middle, double wide)
{
    // The three positions go to CoordUtility as they are; nothing here looks at the screen's width
    // itself.
    return numberOf(t,
        call(t, game::definition(t, "quillane.api.utils.CoordUtility"), gamelib::members::CoordUtility::getX,
            { number(t, narrow), number(t, middle), number(t, wide) }));
}

// The model in its holder at the scene's place and scale.
void placeModel(ScriptObject* self)
{
    // A newly made model is neither placed nor scaled by setupCustomerModel, so this has to follow
    // each time the model is replaced. It reads the position and scale that setupScreen stored.
    Toplevel* t = self->toplevel();
    giveorder::GiveScreen screen(self);
    const Atom model = field(self, gamelib::members::DiningGiveOrderScreen::sittingModel);
    call(t, child(self, "customer_holder"), "addChild", { model });
    set(t, model, "scaleX", number(t, screen.customerScale()));
    set(t, model, "scaleY", number(t, screen.customerScale()));
    set(t, model, "x", number(t, screen.customerX()));
    set(t, model, "y", number(t, screen.customerY()));
}

void tint(ScriptObject* self, Atom part, double colour)
{
    // The colour transform is built by the scene's own script method and assigned whole through
    // the part's transform. Parts must be tinted before drawBackdrop, which copies the art as it
    // looks at that moment.
    Toplevel* t = self->toplevel();
    set(t, get(t, part, "transform"), "colorTransform",
        call(t, self->toAtom(), gamelib::members::DiningGiveOrderScreen::createColorTransform,
            { number(t, colour) }));
}

double customerColour(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    return numberOf(t,
        call(t, moduleField(self, gamelib::members::GameModule::customerData),
            gamelib::members::CustomerData::getCustomerColorValue, { customerType(self) }));
}

Atom customerName(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    return call(t, moduleField(self, gamelib::members::GameModule::customerData),
        gamelib::members::CustomerData::getCustomerName, { customerType(self) });
}

// The backdrop clip into a transparent bitmap at the display's upscale
// (capped), shown at its inverse.
Atom drawBackdrop(ScriptObject* self, Atom art)
{
    Toplevel* t = self->toplevel();
    giveorder::GiveScreen screen(self);
    // s is the resolution factor, held to the scene's cap so that a large display does not ask for
    // an ever larger bitmap. It is undone when the bitmap is shown.
    const double s = std::min(screen.backdropDrawMaxUpscale(),
        numberOf(t, moduleField(self, gamelib::members::GameModule::upscaleAmount)));
    // k is the backdrop's own scale. Unlike s it is not undone, so it does change the size on
    // screen.
    const double k = numberOf(t, game::definition(t, "verodIred.data.GameData"),
        gamelib::members::GameData::DELIVERY_BACKDROP_SCALE);
    // Rounded up so that a fraction of a pixel at the edge is not lost. With a largest width of
    // 925, s = 2 and k = 1, the bitmap is 1850 by 852.
    const double width = std::ceil(screen.largestBitmapWidth() * s * k);
    const double height = std::ceil(426 * s * k);
    giveorder::trace(t,
        { textAtom(t, "Delivery.  Use Bitmap Width: "), number(t, width), textAtom(t, ", Height: "),
            number(t, height) });
    // The fill has zero alpha, so places the art does not cover let through what lies behind.
    const Atom pixels = game::construct(t, "vexa.display.BitmapData",
        { number(t, t->core()->atomToInt32(number(t, width))),
            number(t, t->core()->atomToInt32(number(t, height))), kTrueAtom, number(t, 0x00FFFFFF) });
    // The shift of 107 is multiplied by s but not by k, so on screen it is 107 whatever the two
    // scales are. With s = 2 and k = 1, a point at 100 in the art lands on pixel 414 and is shown
    // at 207.
    const Atom matrix = game::construct(t, "vexa.geom.Matrix",
        { number(t, s * k), number(t, 0), number(t, 0), number(t, s * k), number(t, 107 * s), number(t, 0) });
    call(t, pixels, "draw", { art, matrix, kNullAtom, kNullAtom, kNullAtom, kFalseAtom });
    const Atom bitmap = game::construct(t, "vexa.display.Bitmap", { pixels, textAtom(t, "auto"), kTrueAtom });
    set(t, bitmap, "scaleX", number(t, 1 / s));
    set(t, bitmap, "scaleY", number(t, 1 / s));
    // The bitmap comes back neither stored nor on stage. initBackdrop does both, and
    // releaseBackdrop later lets its pixels go.
    return bitmap;
}

// The current backdrop's pixels let go and the bitmap taken down.
void releaseBackdrop(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    // The field is left as it is; both callers set it to null afterwards, so that a later call
    // finds nothing to release and returns at once.
    const Atom backdrop = field(self, gamelib::members::DiningGiveOrderScreen::backdropBitmap);
    if (atomIsNullOrUndefined(backdrop))
        return;
    // The pixels are fetched before the bitmap's reference is cleared, as they could not be
    // disposed of through it afterwards.
    const Atom pixels = get(t, backdrop, "bitmapData");
    if (!atomIsNullOrUndefined(pixels))
        call(t, pixels, "dispose");
    set(t, backdrop, "bitmapData", kNullAtom);
    call(t, child(self, "backdrop_holder"), "removeChild", { backdrop });
}

} // namespace delivery

using delivery::Scene;

void DiningGiveOrderScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    BodyScope s(env);
    // Writes the slot directly rather than through setRandomSeed, so no number is drawn here. An
    // apartment backdrop sets its own seed before it draws.
    Scene(self).setRandomSeed(123);
    // The arguments as the call passes them: the receiver first.
    Atom args[] = { self->toAtom(), p_gameObj ? p_gameObj->toAtom() : kNullAtom };
    // The count of 1 leaves out the receiver, although the array holds it in front of the game
    // object.
    callSuperConstructor(env, self->toAtom(), 1, args);
    game::listenForOutfits(self, true);
}

void DiningGiveOrderScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    // The clip is built and stored first, because the waiter is made in its worker_holder and the
    // layout at the end moves its parts. The position, scale and bitmap width set here are read
    // later, on each delivery, by placeModel and drawBackdrop.
    Toplevel* t = self->toplevel();
    giveorder::GiveScreen screen(self);
    const Atom me = self->toAtom();
    // The delivery clip, with kerned text.
    const Atom clip = game::construct(t, "giveOrderDeliveryMC");
    delivery::setField(self, gamelib::members::DiningGiveOrderScreen::clip, clip);
    game::call(t, game::get(t, clip, "bubbles"), "stop");
    const Atom format = game::construct(t, "vexa.text.TextFormat");
    game::set(t, format, "kerning", kTrueAtom);
    delivery::setField(self, gamelib::members::DiningGiveOrderScreen::kernFormat, format);
    // The waiter, facing the customer.
    const Atom worker = game::construct(t, "verodIred.models.Worker",
        { delivery::field(self, gamelib::members::DiningGiveOrderScreen::gameObj),
            game::get(t, clip, "worker_holder"),
            delivery::moduleField(self, gamelib::members::GameModule::waiterData), game::number(t, 230),
            game::number(t, 86), game::number(t, 0.75), kFalseAtom, kTrueAtom, kFalseAtom, kFalseAtom });
    delivery::setField(self, gamelib::members::DiningGiveOrderScreen::worker, worker);
    game::call(t, worker, gamelib::members::any::stopAnimation);
    // The worker and the customer take their places.
    delivery::setField(
        self, gamelib::members::DiningGiveOrderScreen::workerStartLabel, game::textAtom(t, "deliverfood"));
    screen.setCustomerX(295);
    screen.setCustomerY(80);
    screen.setCustomerScale(0.75);
    // The width of the backdrop before scaling. drawBackdrop multiplies it into the size of the
    // bitmap.
    screen.setLargestBitmapWidth(925);
    // Laid out now and on each resize.
    game::call(t, me, gamelib::members::DiningGiveOrderScreen::updateLayout, { kNullAtom });
    // The listener is bound to this screen and receives the resize event, while the direct call
    // above passes null; updateLayout only hands the event on to the base layout.
    game::call(t, delivery::moduleField(self, gamelib::members::GameModule::apiHelper), "addEventListener",
        { game::textAtom(t, "screenResized"),
            game::method(t, me, gamelib::members::DiningGiveOrderScreen::updateLayout) });
}

void DiningGiveOrderScreen_updateLayout(ScriptObject* self, EventObject* p_e, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    // The base layout runs first, so the positions set below for the ribbon and the earnings are
    // the ones that stand.
    GiveOrderScreen_updateLayout(self, p_e, env);
    game::set(t, delivery::child(self, "ribbon"), "x", game::number(t, delivery::getX(t, 1, -44, -70)));
    game::set(t, delivery::child(self, "earning"), "x", game::number(t, delivery::getX(t, 76, 31, 5)));
}

void DiningGiveOrderScreen_destroy(ScriptObject* self, MethodEnv* env)
{
    // The seated model and the outfit listener are this scene's additions. They go before the base
    // class takes down the rest of the screen.
    game::dropSittingModel(self);
    game::listenForOutfits(self, false);
    GiveOrderScreen_destroy(self, env);
}

void DiningGiveOrderScreen_activateScreen(ScriptObject* self, double p_direction, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    giveorder::GiveScreen screen(self);
    const Atom me = self->toAtom();
    // The screen comes on stage with the customer who waits for this order.
    giveorder::enterStage(self, p_direction);
    const Atom order = giveorder::servedOrder(self);
    // The order's ticket knows just the customer's type. The customer manager turns that into the
    // customer who is waiting.
    const Atom customer
        = game::call(t, delivery::moduleField(self, gamelib::members::GameModule::customerManager),
            gamelib::members::CustomerManager::getWaitingCustomer,
            { game::get(t, game::get(t, order, gamelib::members::FoodOrder::attachedTicket),
                gamelib::members::any::customerType) });
    // Stored before the model is set up, since the clip name below is looked up through this
    // field, and so are the backdrop's colour and kind.
    delivery::setField(self, gamelib::members::DiningGiveOrderScreen::currentCustomer, customer);
    // The seated model stands in for the customer.
    game::call(t, me, gamelib::members::DiningGiveOrderScreen::setupCustomerModel,
        { game::call(t, delivery::moduleField(self, gamelib::members::GameModule::customerData),
            gamelib::members::any::getCustomerClipName, { delivery::customerType(self) }) });
    delivery::placeModel(self);
    game::call(t, delivery::field(self, gamelib::members::DiningGiveOrderScreen::sittingModel), "gotoAndPlay",
        { game::textAtom(t, "look") });
    // The food moves onto the table over the backdrop.
    game::call(t, order, gamelib::members::FoodOrder::moveToGiveDiningOrder,
        { delivery::child(self, "foodholder") });
    // Draws a new backdrop for this customer, releasing one left from an earlier delivery if there
    // is one.
    game::call(t, me, gamelib::members::DiningGiveOrderScreen::initBackdrop);
    // The tips fall into the jar and the presentation starts.
    const Atom hud = delivery::moduleField(self, gamelib::members::GameModule::hud);
    game::call(t, hud, gamelib::members::GameHUD::adjustTipJarCoins);
    game::call(t, hud, gamelib::members::GameHUD::showTipjarTipsFalling, { game::number(t, 1) });
    game::call(t, me, gamelib::members::DiningGiveOrderScreen::startPresentation);
    // The music gives way to a drumroll.
    const Atom sound = delivery::moduleField(self, gamelib::members::GameModule::soundManager);
    game::call(t, sound, gamelib::members::SoundManager::switchMusic, { game::textAtom(t, "none") });
    // The playing clip is kept in a field so that the drumroll can still be reached after this
    // method returns.
    delivery::setField(self, gamelib::members::DiningGiveOrderScreen::drumrollSound,
        game::call(t, sound, gamelib::members::SoundManager::playMusicClip,
            { game::textAtom(t, "giveorder_drumroll.wav") }));
    // The screen slides in.
    screen.setIsActivating(true);
    // The screen counts as active while it is still sliding in, so outfitChanged already answers
    // to changes during the slide.
    screen.setIsDeactivating(false);
    screen.setIsActive(true);
    screen.setTransitionDir(p_direction);
}

// The backdrop goes as soon as the scene has slid out.
void DiningGiveOrderScreen_finishDeactivating(ScriptObject* self, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    // An error while stopping the model or releasing the pixels is contained here, so the field is
    // still cleared and the base class still finishes the slide-out.
    game::guarded([&] {
        const Atom model = delivery::field(self, gamelib::members::DiningGiveOrderScreen::sittingModel);
        // The model is stopped but kept. It is replaced at the next delivery or dropped in
        // destroy.
        if (!atomIsNullOrUndefined(model))
            game::call(t, model, "stop");
        if (!atomIsNullOrUndefined(
                delivery::field(self, gamelib::members::DiningGiveOrderScreen::backdropBitmap))) {
            giveorder::trace(t, { game::textAtom(t, "[CLEANUP DINING GIVE BITMAP]") });
            delivery::releaseBackdrop(self);
        }
    });
    // Cleared outside the guarded block, so that even after a failed release the scene does not
    // hold on to the old bitmap.
    delivery::setField(self, gamelib::members::DiningGiveOrderScreen::backdropBitmap, kNullAtom);
    GiveOrderScreen_finishDeactivating(self, env);
}

MovieClipObject* DiningGiveOrderScreen_getNameContainer(ScriptObject* self, MethodEnv*)
{
    // The cast does no check, so the clip's ribbon has to be a movie clip.
    return static_cast<MovieClipObject*>(game::objectOf(delivery::child(self, "ribbon")));
}

double DiningGiveOrderScreen_getNameDefaultY(ScriptObject*, MethodEnv*)
{
    return 2;
}

uint32_t DiningGiveOrderScreen_getNormalTextColor(ScriptObject*, MethodEnv*)
{
    return 0x000000;
}

void DiningGiveOrderScreen_showCustomerReaction(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // The label is "look" joined with the reaction and its number, so a reaction "x" with number 2
    // would play "lookx2". Both fields must be set before this runs, and the model needs a label
    // for each combination.
    game::call(t, delivery::field(self, gamelib::members::DiningGiveOrderScreen::sittingModel), "gotoAndPlay",
        { game::join(t,
            { game::textAtom(t, "look"),
                delivery::field(self, gamelib::members::DiningGiveOrderScreen::customerReaction),
                delivery::field(self, gamelib::members::DiningGiveOrderScreen::customerReactionNumber) })
                ->toAtom() });
    game::call(t, delivery::moduleField(self, gamelib::members::GameModule::challengeManager),
        gamelib::members::ChallengeManager::recordTagged,
        { game::textAtom(t, "diningroom"), game::number(t, 1) });
}

// No lobby here: only the waiter's look.
void DiningGiveOrderScreen_initStationUpgrades(ScriptObject* self, MethodEnv*)
{
    game::call(self->toplevel(), delivery::field(self, gamelib::members::DiningGiveOrderScreen::worker),
        gamelib::members::verodIred_models_Worker::updateModelLook);
}

BitmapObject* DiningGiveOrderScreen_createLobbyBackdropBitmap(ScriptObject*, MethodEnv*)
{
    // This scene draws its own backdrop in initBackdrop, so there is no lobby bitmap to give and
    // callers get null.
    return nullptr;
}

// The waiter's clothes, not the chef's, earn the holiday tip.
double DiningGiveOrderScreen_getClothingBonus(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    double spirit = delivery::numberOf(t,
        game::call(t, delivery::moduleField(self, gamelib::members::GameModule::userData),
            gamelib::members::UserData::getClothingHolidaySpirit, { kTrueAtom }));
    // A spirit that is not a number counts as none; otherwise it would carry through the product
    // and the rounding into the tip.
    if (std::isnan(spirit))
        spirit = 0;
    // Rounds to the nearest whole amount with halves going up: an extra tip of 5 at a spirit of
    // 0.5 is 2.5 and becomes 3.
    return std::floor(giveorder::GiveScreen(self).extraTipForHolidaySpirit() * spirit + 0.5);
}

ArrayObject* DiningGiveOrderScreen_getWorkerClothingTags(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    return static_cast<ArrayObject*>(
        game::objectOf(game::call(t, delivery::moduleField(self, gamelib::members::GameModule::waiterData),
            gamelib::members::WorkerData::getClothingTags)));
}

void DiningGiveOrderScreen_setupCustomerModel(ScriptObject* self, String* p_clipName, MethodEnv*)
{
    // Replaces the model but does not place it or start its animation; both callers in this scene
    // do that next.
    game::replaceSittingModel(self, p_clipName);
}

void DiningGiveOrderScreen_destroyCustomerModel(ScriptObject* self, MovieClipObject* p_model, MethodEnv*)
{
    game::undressSittingModel(self->toplevel(), p_model);
}

// Only the served customer's outfit, and only while the scene is up.
void DiningGiveOrderScreen_outfitChanged(ScriptObject* self, EventObject* p_e, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    game::guarded(
        [&] {
            const Atom customer
                = delivery::field(self, gamelib::members::DiningGiveOrderScreen::currentCustomer);
            // The customer field is not cleared when the scene closes, so the active flag is what
            // keeps a change made elsewhere from rebuilding the last customer's model.
            if (!giveorder::GiveScreen(self).isActive() || atomIsNullOrUndefined(customer))
                return;
            const Atom value = game::get(t, p_e ? p_e->toAtom() : kNullAtom, "value");
            if (t->core()->equals(value, game::get(t, customer, gamelib::members::Customer::customerType))
                != kTrueAtom)
                return;
            // Read before the swap, because the old model is gone from the field afterwards. The
            // new one goes on from the same label, so the customer keeps their current expression.
            const Atom label = game::get(t,
                delivery::field(self, gamelib::members::DiningGiveOrderScreen::sittingModel), "currentLabel");
            game::call(t, self->toAtom(), gamelib::members::DiningGiveOrderScreen::setupCustomerModel,
                { game::call(t, delivery::moduleField(self, gamelib::members::GameModule::customerData),
                    gamelib::members::any::getCustomerClipName, { delivery::customerType(self) }) });
            delivery::placeModel(self);
            game::call(t, delivery::field(self, gamelib::members::DiningGiveOrderScreen::sittingModel),
                "gotoAndPlay", { label });
        },
        [&](const ScriptException& e) {
            // The error is logged and goes no further, so a failed change of clothes does not stop
            // the delivery.
            game::logError(t,
                game::join(t,
                    { game::textAtom(t, "Error changing outfits on DiningGiveOrderScreen: "),
                        game::errorMessage(t, e) }));
        });
}

void DiningGiveOrderScreen_initBackdrop(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // The old pixels go before new ones are drawn, so two large bitmaps are not held at once. A
    // failure here must not keep the new backdrop from being made.
    game::guarded([&] { delivery::releaseBackdrop(self); });
    delivery::setField(self, gamelib::members::DiningGiveOrderScreen::backdropBitmap, kNullAtom);
    const bool apartment = giveorder::isTrue(
        game::call(t, delivery::moduleField(self, gamelib::members::GameModule::customerData),
            gamelib::members::CustomerData::getCustomerInApartment, { delivery::customerType(self) }));
    // Both makers return a finished bitmap that is not yet on stage, so the steps below are the
    // same for a house and an apartment.
    const Atom backdrop = game::call(t, self->toAtom(),
        apartment ? gamelib::members::any::createApartmentBackdropBitmap
                  : gamelib::members::any::createOutsideBackdropBitmap);
    delivery::setField(self, gamelib::members::DiningGiveOrderScreen::backdropBitmap, backdrop);
    game::call(t, delivery::child(self, "backdrop_holder"), "addChild", { backdrop });
    // Centres the backdrop on x = 240 using its width as shown: a width of 925 gives x = -222.5.
    game::set(t, backdrop, "x", game::number(t, 240 - delivery::numberOf(t, backdrop, "width") / 2));
}

// The house in the customer's colour, its garden in the month's scenery
// (Santa's always in the first).
BitmapObject* DiningGiveOrderScreen_createOutsideBackdropBitmap(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom art = game::construct(t, "delivery_house_backdrop");
    const double month = delivery::numberOf(t,
        game::call(t, delivery::moduleField(self, gamelib::members::GameModule::userData),
            gamelib::members::UserData::getMonth));
    // Each month has two frames and the first of the pair is used: month 1 gives frame 1, month 2
    // frame 3 and month 12 frame 23.
    const double frame = giveorder::isText(t, delivery::customerName(self), "Santa") ? 1 : 2 * month - 1;
    // One frame number serves all the garden's parts, so their timelines must keep the same order
    // of months.
    for (const char* part : delivery::kGarden)
        game::call(t, game::get(t, art, part), "gotoAndStop", { game::number(t, frame) });
    delivery::tint(self, game::get(t, art, "house"), delivery::customerColour(self));
    // The art clip itself never goes on stage; it is tinted and set to its frame just to be drawn
    // into the bitmap.
    return static_cast<BitmapObject*>(game::objectOf(delivery::drawBackdrop(self, art)));
}

// The wall in the customer's colour; the trim and the floor drawn from the
// generator seeded by the customer's name.
BitmapObject* DiningGiveOrderScreen_createApartmentBackdropBitmap(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom art = game::construct(t, "delivery_apartment_backdrop");
    delivery::tint(self, game::get(t, art, "wall"), delivery::customerColour(self));
    const String* name = t->core()->atomToString(delivery::customerName(self));
    // The seed is the sum of the name's character codes, so "AB" gives 65 + 66 = 131. The order of
    // the letters does not count, so "BA" gets the same home. An empty name gives 0, which the
    // generator never leaves.
    double seed = 0;
    for (int32_t i = 0; i < name->length(); ++i)
        seed += name->charCodeAt(i);
    game::call(t, me, gamelib::members::DiningGiveOrderScreen::setRandomSeed, { game::number(t, seed) });
    // For the seed 131, setRandomSeed has already moved the state to 2201717. This draw moves it
    // to 497035620, about 0.231, which is below 0.3 and makes the trim white.
    const double trimDraw = delivery::numberOf(
        t, game::call(t, me, gamelib::members::DiningGiveOrderScreen::randomize, { kTrueAtom }));
    delivery::tint(self, game::get(t, art, "trim"),
        trimDraw < 0.3       ? 0xFFFFFF
            : trimDraw < 0.6 ? 0x89492F
                             : 0x9E682F);
    // The second draw after seeding. Swapping it with the trim's, or drawing another number in
    // between, would change the colours of customers' homes.
    const double floorDraw = delivery::numberOf(
        t, game::call(t, me, gamelib::members::DiningGiveOrderScreen::randomize, { kTrueAtom }));
    const Atom colours = game::get(t, delivery::moduleField(self, gamelib::members::GameModule::customerData),
        gamelib::members::CustomerData::colorValues);
    // The draw is below 1, so the index stays below the length. For the seed 131 this draw is
    // about 0.984, which picks entry 9 of a list of 10.
    const double entry = std::floor(floorDraw * delivery::numberOf(t, colours, "length"));
    delivery::tint(self, game::get(t, art, "floor"),
        delivery::numberOf(t, game::elementAt(t, colours, uint32_t(entry))));
    return static_cast<BitmapObject*>(game::objectOf(delivery::drawBackdrop(self, art)));
}

// The minimal standard generator: exact on doubles, as its products stay
// below 2^53.
double DiningGiveOrderScreen_randomize(ScriptObject* self, bool p_seeded, MethodEnv*)
{
    // An unseeded draw comes from the general random source and leaves the seed alone, so it does
    // not disturb a seeded sequence.
    if (!p_seeded)
        return giveorder::random(self->toplevel());
    Scene scene(self);
    // The new state is both the result and the next seed, so each seeded call moves the sequence
    // on by one. A state of 0 stays 0.
    scene.setRandomSeed(std::fmod(scene.randomSeed() * delivery::kMultiplier, delivery::kModulus));
    // The small addend is about half of 1 / modulus. It keeps the result above 0, and even the
    // largest state, modulus - 1, still comes out below 1.
    return scene.randomSeed() / delivery::kModulus + 2.33e-10;
}

void DiningGiveOrderScreen_setRandomSeed(ScriptObject* self, double p_seed, MethodEnv* env)
{
    Scene(self).setRandomSeed(p_seed);
    // One number is drawn and dropped, because a small seed gives a small first number: seeds
    // below 38000 would all start under 0.3, and the trim would be white for nearly any name.
    DiningGiveOrderScreen_randomize(self, true, env);
}

} // namespace tvmplus
