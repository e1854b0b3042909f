// game/orders/GiveOrderScreen.cpp: the serving scene at the counter: its
// set-up and layout, its slide in with the served customer and plate, the
// end of a serving, the day's lobby picture (which the take-order screen
// shows too), the clothing tip bonus, the customer's reaction and the
// tear-down. The timeline between activation and the end is
// GiveOrderPresentation.cpp, the grading GradingOrder.cpp and
// GradingBuild.cpp. Calls a subclass may answer go through script dispatch.
#include "gen/game/GiveOrderScreen.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/core/StreetBackdrop.h"
#include "game/orders/GiveOrderParts.h"
#include "game/orders/LobbyAhead.h"
#include "game/save/SaveCells.h"
#include "gen/game/GameMembers.h"
#include "gen/game/TakeOrderScreen.h"
#include "player/display/natives/BitmapObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <cmath>

namespace tvmplus {

namespace giveorder {

using game::call;
using game::construct;
using game::get;
using game::number;
using game::set;
using game::textAtom;

bool isText(Toplevel* t, Atom value, std::string_view wanted)
{
    return atomIsString(value) && t->core()->equals(value, textAtom(t, wanted)) == kTrueAtom;
}

double random(Toplevel* t)
{
    return numberOf(t, call(t, game::definition(t, "Math"), "random"));
}

void trace(Toplevel* t, std::initializer_list<Atom> parts)
{
    game::logDebug(t, game::join(t, parts));
}

void enterStage(ScriptObject* self, double direction)
{
    Toplevel* t = self->toplevel();
    const Atom clip = field(self, gamelib::members::GiveOrderScreen::clip);
    const Atom stage = moduleField(self, gamelib::members::GameModule::gameStage);
    if (get(t, clip, "parent") != stage)
        call(t, stage, "addChild", { clip });
    set(t, clip, "x", number(t, offStage(self, direction == 1)));
    GiveScreen(self).setTransitionTargetX(0);
    putBlur(self, direction == -1);
}

Atom servedOrder(ScriptObject* self)
{
    return get(self->toplevel(), moduleField(self, gamelib::members::GameModule::buildScreen),
        gamelib::members::BuildScreen::currentOrder);
}

void slideOut(ScriptObject* self, double direction)
{
    GiveScreen screen(self);
    screen.setTransitionTargetX(offStage(self, direction == -1));
    putBlur(self, direction == 1);
}

// The day's lobby, out of focus, as the customer sees it past the counter.
Atom paintLobby(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    const Atom art = construct(t, "orderBackdropMC");
    const Atom blur = construct(t, "vexa.filters.BlurFilter", { number(t, 5), number(t, 5), number(t, 1) });
    const Atom filters = construct(t, "Array");
    call(t, filters, "push", { blur });
    set(t, art, "filters", filters);
    game::dressLobby(t, art, moduleField(self, gamelib::members::GameModule::userData), 13, 10);
    const double scale = numberOf(
        t, game::definition(t, "verodIred.data.GameData"), gamelib::members::GameData::LOBBY_SCALE);
    const double width = std::ceil(GiveScreen(self).largestBitmapWidth() * scale);
    const double height = std::ceil(scale * 480);
    const Atom pixels = construct(t, "vexa.display.BitmapData",
        { number(t, t->core()->atomToInt32(number(t, width))),
            number(t, t->core()->atomToInt32(number(t, height))), kTrueAtom, number(t, 0) });
    const Atom matrix = construct(t, "vexa.geom.Matrix",
        { number(t, 1), number(t, 0), number(t, 0), number(t, 1), number(t, 0), number(t, 0) });
    call(t, matrix, "scale", { number(t, 0.8), number(t, 0.8) });
    set(t, matrix, "tx", number(t, -33));
    set(t, matrix, "ty", number(t, 9));
    const Atom clipArea = construct(
        t, "vexa.geom.Rectangle", { number(t, 0), number(t, 0), number(t, width), number(t, height) });
    call(t, pixels, "draw", { art, matrix, kNullAtom, kNullAtom, clipArea, kTrueAtom });
    set(t, art, "filters", kNullAtom);
    return construct(t, "vexa.display.Bitmap", { pixels, textAtom(t, "auto"), kTrueAtom });
}

// What the serving screen's backdrop is drawn from.
std::string lobbyFrom(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    const Atom module = field(self, gamelib::members::GiveOrderScreen::gameObj);
    return game::lobbyLooks(t, moduleField(self, gamelib::members::GameModule::userData))
        + StringUtf8Copy(t->core()->atomToString(number(t, GiveScreen(self).largestBitmapWidth()))).c_str()
        + "|" + game::lobbyahead::drawnUnder(t, module);
}

// The one drawn ahead in the day-start scene when it was drawn from what
// it would be drawn from now.
Atom drawLobby(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Atom bitmap = game::lobbyahead::takeBackdrop(t, GiveScreen(self), lobbyFrom(self));
    if (atomIsNullOrUndefined(bitmap))
        bitmap = paintLobby(self);
    const Atom pixels = get(t, bitmap, "bitmapData");
    const double wide = numberOf(t, pixels, "width");
    const double high = numberOf(t, pixels, "height");
    trace(t,
        { textAtom(t, "Give Order Backdrop: "), number(t, wide), textAtom(t, " x "), number(t, high),
            textAtom(t, ".  RAM = "), number(t, wide * high * 4 / 1024), textAtom(t, " K") });
    return bitmap;
}

} // namespace giveorder

using giveorder::GiveScreen;

void game::lobbyahead::drawServingBackdropAhead(ScriptObject* self)
{
    GiveScreen screen(self);
    if (!screen.aheadBackdrop())
        keepBackdrop(self->toplevel(), screen, giveorder::paintLobby(self), giveorder::lobbyFrom(self));
}

void GiveOrderScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = s.toplevel();
    // The reaction variants of each mood not yet shown today.
    static constexpr double kFive[] = { 1, 2, 3, 4, 5 }, kTwo[] = { 1, 2 }, kOne[] = { 1 },
                            kThree[] = { 1, 2, 3 };
    const struct {
        const char* name;
        std::span<const double> variants;
    } reactions[] = { { gamelib::members::GiveOrderScreen::reactions_overjoyed, kFive },
        { gamelib::members::GiveOrderScreen::reactions_happy, kFive },
        { gamelib::members::GiveOrderScreen::reactions_decent, kTwo },
        { gamelib::members::GiveOrderScreen::reactions_worried, kOne },
        { gamelib::members::GiveOrderScreen::reactions_upset, kOne },
        { gamelib::members::GiveOrderScreen::reactions_pissed, kThree } };
    for (const auto& r : reactions)
        giveorder::setField(self, r.name, game::numbers(t, r.variants)->toAtom());
    GiveScreen(self).setGameObj(p_gameObj);
    game::call(t, self->toAtom(), gamelib::members::GiveOrderScreen::setupScreen);
}

void GiveOrderScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom clip = game::construct(t, "giveOrderMC");
    giveorder::setField(self, gamelib::members::GiveOrderScreen::clip, clip);
    const Atom format = game::construct(t, "vexa.text.TextFormat");
    game::set(t, format, "kerning", kTrueAtom);
    giveorder::setField(self, gamelib::members::GiveOrderScreen::kernFormat, format);
    game::call(t, game::get(t, clip, "bubbles"), "stop");
    // The chef seen from behind, facing the customer.
    const Atom worker = game::construct(t, "verodIred.models.Worker",
        { giveorder::field(self, gamelib::members::GiveOrderScreen::gameObj),
            game::get(t, clip, "worker_holder"),
            giveorder::moduleField(self, gamelib::members::GameModule::workerData), game::number(t, -25),
            game::number(t, 133), game::number(t, 1), kTrueAtom, kFalseAtom, kFalseAtom, kFalseAtom });
    giveorder::setField(self, gamelib::members::GiveOrderScreen::worker, worker);
    game::call(t, worker, gamelib::members::any::stopAnimation);
    game::call(t, me, gamelib::members::GiveOrderScreen::updateLayout, { kNullAtom });
    game::call(t, giveorder::moduleField(self, gamelib::members::GameModule::apiHelper), "addEventListener",
        { game::textAtom(t, "screenResized"),
            game::method(t, me, gamelib::members::GiveOrderScreen::updateLayout) });
}

// The score bubbles close up on narrow screens.
void GiveOrderScreen_updateLayout(ScriptObject* self, EventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    static constexpr double kBubbleX[4][3]
        = { { 9, -10, -30 }, { -18, -24, -30 }, { -43, -36, -30 }, { -70, -50, -30 } };
    const Atom coords = game::definition(t, "quillane.api.utils.CoordUtility");
    const Atom bubbles = giveorder::child(self, "bubbles");
    for (int i = 0; i < 4; ++i) {
        const Atom x = game::call(t, coords, gamelib::members::CoordUtility::getX,
            { game::number(t, kBubbleX[i][0]), game::number(t, kBubbleX[i][1]),
                game::number(t, kBubbleX[i][2]) });
        game::set(t,
            game::get(t, game::get(t, bubbles, gamelib::members::Challenge::score + std::to_string(i + 1)),
                "inside"),
            "x", x);
    }
}

void GiveOrderScreen_activateScreen(ScriptObject* self, double p_direction, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    GiveScreen screen(self);
    const Atom me = self->toAtom();
    giveorder::enterStage(self, p_direction);
    // The customer of the plate's ticket comes to the counter, and the
    // plate with the sundae is set before them.
    const Atom order = giveorder::servedOrder(self);
    const Atom customer
        = game::call(t, giveorder::moduleField(self, gamelib::members::GameModule::customerManager),
            gamelib::members::CustomerManager::getWaitingCustomer,
            { game::get(t, game::get(t, order, gamelib::members::FoodOrder::attachedTicket),
                gamelib::members::any::customerType) });
    giveorder::setField(self, gamelib::members::GiveOrderScreen::currentCustomer, customer);
    game::call(t, customer, gamelib::members::Customer::moveToReceiveOrder);
    game::call(
        t, order, gamelib::members::FoodOrder::moveToGiveOrder, { giveorder::child(self, "plate_holder") });
    // The tips fall into the jar and the presentation starts.
    screen.setShouldShowWorkerReaction(false);
    const Atom hud = giveorder::moduleField(self, gamelib::members::GameModule::hud);
    game::call(t, hud, gamelib::members::GameHUD::adjustTipJarCoins);
    game::call(t, hud, gamelib::members::GameHUD::showTipjarTipsFalling, { game::number(t, 1) });
    game::call(t, me, gamelib::members::GiveOrderScreen::startPresentation);
    // The music gives way to a drumroll.
    const Atom sound = giveorder::moduleField(self, gamelib::members::GameModule::soundManager);
    game::call(t, sound, gamelib::members::SoundManager::switchMusic, { game::textAtom(t, "none") });
    giveorder::setField(self, gamelib::members::GiveOrderScreen::drumrollSound,
        game::call(t, sound, gamelib::members::SoundManager::playMusicClip,
            { game::textAtom(t, "giveorder_drumroll.wav") }));
    // The flags last.
    screen.setIsActivating(true);
    screen.setIsDeactivating(false);
    screen.setIsActive(true);
    screen.setTransitionDir(p_direction);
}

// The serving is over and the scene has slid away: the customer goes, the
// build station takes its plate back.
void GiveOrderScreen_finishDeactivating(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    GiveScreen screen(self);
    const Atom clip = giveorder::field(self, gamelib::members::GiveOrderScreen::clip);
    const Atom stage = giveorder::moduleField(self, gamelib::members::GameModule::gameStage);
    if (game::get(t, clip, "parent") == stage)
        game::call(t, stage, "removeChild", { clip });
    screen.setIsActive(false);
    screen.setIsDeactivating(false);
    giveorder::dropBlur(self);
    game::call(t, giveorder::moduleField(self, gamelib::members::GameModule::buildScreen),
        gamelib::members::BuildScreen::restoreAfterServing);
    game::call(t, giveorder::moduleField(self, gamelib::members::GameModule::customerManager),
        gamelib::members::CustomerManager::deleteCustomer,
        { giveorder::field(self, gamelib::members::GiveOrderScreen::currentCustomer) });
    giveorder::setField(self, gamelib::members::GiveOrderScreen::currentCustomer, kNullAtom);
    game::call(t, giveorder::field(self, gamelib::members::GiveOrderScreen::worker),
        gamelib::members::any::stopAnimation);
    game::call(t, giveorder::field(self, gamelib::members::GiveOrderScreen::gameObj),
        gamelib::members::GameModule::runGarbageCollection);
    game::call(t, giveorder::moduleField(self, gamelib::members::GameModule::hud),
        gamelib::members::GameHUD::triggerTransition);
}

MovieClipObject* GiveOrderScreen_getNameContainer(ScriptObject* self, MethodEnv*)
{
    return static_cast<MovieClipObject*>(
        game::objectOf(giveorder::field(self, gamelib::members::GiveOrderScreen::clip)));
}

double GiveOrderScreen_getNameDefaultY(ScriptObject*, MethodEnv*)
{
    return 236;
}

// Black on a light counter top, white on a dark one, as at the counter's
// order taking.
uint32_t GiveOrderScreen_getNormalTextColor(ScriptObject* self, MethodEnv* env)
{
    return TakeOrderScreen_getNormalTextColor(self, env);
}

void GiveOrderScreen_showCustomerReaction(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    game::call(t, giveorder::field(self, gamelib::members::GiveOrderScreen::currentCustomer),
        gamelib::members::any::playAnimation,
        { game::join(t,
            { game::textAtom(t, "look"),
                giveorder::field(self, gamelib::members::GiveOrderScreen::customerReaction),
                giveorder::field(self, gamelib::members::GiveOrderScreen::customerReactionNumber) })
                ->toAtom() });
}

// The day's lobby behind the counter and the counter top in its colour,
// placed as at the order taking.
void GiveOrderScreen_initStationUpgrades(ScriptObject* self, MethodEnv* env)
{
    TakeOrderScreen_initStationUpgrades(self, env);
}

ScriptObject* GiveOrderScreen_createColorTransform(ScriptObject* self, double p_color, MethodEnv*)
{
    return game::objectOf(game::tintTransform(self->toplevel(), p_color));
}

BitmapObject* GiveOrderScreen_createLobbyBackdropBitmap(ScriptObject* self, MethodEnv*)
{
    return static_cast<BitmapObject*>(game::objectOf(giveorder::drawLobby(self)));
}

// Cents for a chef dressed for the season's holiday; a spirit that is not
// a number counts as none.
double GiveOrderScreen_getClothingBonus(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    double spirit = giveorder::numberOf(t,
        game::call(t, giveorder::moduleField(self, gamelib::members::GameModule::userData),
            gamelib::members::UserData::getClothingHolidaySpirit, { kFalseAtom }));
    if (std::isnan(spirit))
        spirit = 0;
    return std::floor(GiveScreen(self).extraTipForHolidaySpirit() * spirit + 0.5);
}

ArrayObject* GiveOrderScreen_getWorkerClothingTags(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    return static_cast<ArrayObject*>(
        game::objectOf(game::call(t, giveorder::moduleField(self, gamelib::members::GameModule::workerData),
            gamelib::members::WorkerData::getClothingTags)));
}

void GiveOrderScreen_destroy(ScriptObject* self, MethodEnv*)
{
    using giveorder::field;
    using giveorder::setField;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // Only this half is guarded.
    game::guarded([&] {
        game::call(t, giveorder::moduleField(self, gamelib::members::GameModule::apiHelper),
            "removeEventListener",
            { game::textAtom(t, "screenResized"),
                game::method(t, me, gamelib::members::GiveOrderScreen::updateLayout) });
        setField(self, gamelib::members::GiveOrderScreen::kernFormat, kNullAtom);
        game::call(t, field(self, gamelib::members::GiveOrderScreen::worker), gamelib::members::any::destroy);
        setField(self, gamelib::members::GiveOrderScreen::worker, kNullAtom);
        const Atom logo = field(self, gamelib::members::GiveOrderScreen::newSpecialLogo);
        if (!atomIsNullOrUndefined(logo)) {
            game::call(t, logo, "dispose");
            setField(self, gamelib::members::GiveOrderScreen::newSpecialLogo, kNullAtom);
        }
        const Atom shown = field(self, gamelib::members::GiveOrderScreen::newSpecialBitmap);
        if (!atomIsNullOrUndefined(shown)) {
            giveorder::removeFromParent(t, shown);
            game::set(t, shown, "bitmapData", kNullAtom);
            setField(self, gamelib::members::GiveOrderScreen::newSpecialBitmap, kNullAtom);
        }
        const Atom counter = field(self, gamelib::members::GiveOrderScreen::countertopMC);
        if (!atomIsNullOrUndefined(counter)) {
            game::call(t, giveorder::child(self, "countertop"), "removeChild", { counter });
            setField(self, gamelib::members::GiveOrderScreen::countertopMC, kNullAtom);
        }
        const Atom backdrop = field(self, gamelib::members::GiveOrderScreen::backdropBitmap);
        if (!atomIsNullOrUndefined(backdrop)) {
            const Atom pixels = game::get(t, backdrop, "bitmapData");
            if (!atomIsNullOrUndefined(pixels))
                game::call(t, pixels, "dispose");
            game::set(t, backdrop, "bitmapData", kNullAtom);
            game::call(t, giveorder::child(self, "backdrop_holder"), "removeChild", { backdrop });
        }
    });
    // The drumroll stops.
    setField(self, gamelib::members::GiveOrderScreen::backdropBitmap, kNullAtom);
    const Atom drumroll = field(self, gamelib::members::GiveOrderScreen::drumrollSound);
    if (!atomIsNullOrUndefined(drumroll)) {
        game::call(t, drumroll, "stop");
        setField(self, gamelib::members::GiveOrderScreen::drumrollSound, kNullAtom);
    }
    giveorder::dropBlur(self);
    giveorder::removeFromParent(t, field(self, gamelib::members::GiveOrderScreen::clip));
    setField(self, gamelib::members::GiveOrderScreen::clip, kNullAtom);
    // A backdrop drawn ahead for a shift that never started.
    game::lobbyahead::takeBackdrop(t, GiveScreen(self), std::string());
    setField(self, gamelib::members::GiveOrderScreen::gameObj, kNullAtom);
}

// The pause button calls these only at the preparation stations.
void GiveOrderScreen_quietSoundWhenPaused(ScriptObject*, MethodEnv*)
{
}

void GiveOrderScreen_handleStartPausing(ScriptObject*, MethodEnv*)
{
}

void GiveOrderScreen_handleFinishPausing(ScriptObject*, MethodEnv*)
{
}

} // namespace tvmplus
