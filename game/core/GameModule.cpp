// game/core/GameModule.cpp: the game object. Start-up (initGame), the
// working day's build and teardown, the show and remove pairs of every
// screen and the message bar. Members of other objects are reached by name,
// as the script reaches them (game/core/ScriptCalls.h).
#include "gen/game/GameModule.h"
#include "game/core/GameLog.h"
#include "game/core/GameModuleParts.h"
#include "game/core/ScriptCalls.h"
#include "gen/game/CoordUtility.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <vector>

namespace tvmplus {

using namespace game;

namespace game {

// This reads a static member of a class found by its full name. It serves live values as well as
// constants: initGame uses it for supportsTouchEvents and for the nativeApplication object.
Atom platformConstant(Toplevel* toplevel, const char* cls, const char* name)
{
    return get(toplevel, definition(toplevel, cls), name);
}

// Switching off mouseEnabled stops the layer itself from catching presses, while its children
// still can. addChild puts the clip above its parent's existing children, so the order of calls is
// the stacking order.
Atom newLayer(Toplevel* toplevel, Atom parent)
{
    const Atom clip = construct(toplevel, "vexa.display.MovieClip");
    set(toplevel, clip, "mouseEnabled", kFalseAtom);
    call(toplevel, parent, "addChild", { clip });
    return clip;
}

// Null and undefined both count as not set.
bool isSet(Toplevel* toplevel, Atom object, const char* field)
{
    return !atomIsNullOrUndefined(get(toplevel, object, field));
}

// The screen is destroyed while the field still names it, and the field is cleared afterwards. A
// second call finds the field empty and does nothing.
void removeScreen(MovieClipObject* self, const char* field)
{
    Toplevel* toplevel = self->toplevel();
    const Atom screen = get(toplevel, self->toAtom(), field);
    if (atomIsNullOrUndefined(screen))
        return;
    call(toplevel, screen, gamelib::members::any::destroy);
    set(toplevel, self->toAtom(), field, kNullAtom);
}

// With replace, a screen already in the field is destroyed and a new one built. Without it, an
// existing screen stays as it is and the call ends there, its arguments unused.
void showScreen(
    MovieClipObject* self, const char* field, const char* cls, std::initializer_list<Atom> args, bool replace)
{
    Toplevel* toplevel = self->toplevel();
    if (replace)
        removeScreen(self, field);
    else if (isSet(toplevel, self->toAtom(), field))
        return;
    // The module goes first, ahead of the caller's own arguments, so a screen's constructor must
    // take it as its first parameter.
    std::vector<Atom> all { self->toAtom() };
    all.insert(all.end(), args.begin(), args.end());
    // The field is filled only once the constructor has returned. While it runs, or if it throws,
    // the field is still empty.
    const Atom made = [&] {
        const Atom klass = definition(toplevel, cls);
        // Slot 0 holds the class and is not counted as an argument. With two extra arguments, argv
        // has four entries (class, module and the two) and the count passed is 3.
        std::vector<Atom> argv { klass };
        argv.insert(argv.end(), all.begin(), all.end());
        return objectOf(klass)->construct(int32_t(all.size()), argv.data());
    }();
    set(toplevel, self->toAtom(), field, made);
}

} // namespace game

// public function GameModule()
void GameModule_construct(MovieClipObject* self, MethodEnv* env)
{
    // Only the base constructor runs here, without arguments; the game's own start-up waits for
    // initGame.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

void GameModule_initGame(MovieClipObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    gamelib::GameModuleSlotsAccess<> slots(self);
    // The device is iOS; high quality; the stage unscaled, top left.
    slots.setIsIOS(true);
    logDebug(t, text(t, " -- iOS: Use HIGH"));
    const Atom stage = get(t, me, "stage");
    // One value is read and then given both to the stage and to defaultQuality, so the two agree
    // from the start.
    const Atom high = platformConstant(t, "vexa.display.StageQuality", "HIGH");
    set(t, stage, "quality", high);
    set(t, me, gamelib::members::GameModule::defaultQuality, high);
    logDebug(t,
        join(t,
            { textAtom(t, "Stage Quality: "), get(t, stage, "quality"), textAtom(t, " (Default = "),
                get(t, me, gamelib::members::GameModule::defaultQuality), textAtom(t, ")") }));
    set(t, stage, "align", platformConstant(t, "vexa.display.StageAlign", "TOP_LEFT"));
    set(t, stage, "scaleMode", platformConstant(t, "vexa.display.StageScaleMode", "NO_SCALE"));
    // Touch, if the device has it, and a landscape stage.
    slots.setIsMultiTouch(platformConstant(t, "vexa.ui.Multitouch", "supportsTouchEvents") == kTrueAtom);
    call(t, stage, "setAspectRatio", { platformConstant(t, "vexa.display.StageAspectRatio", "LANDSCAPE") });
    // The container every layer lives in, fitted now and on each resize.
    set(t, me, gamelib::members::GameModule::resizerClip, newLayer(t, me));
    // The resizer clip is stored before the listener is added and before the first fitting, so
    // handleResize can find it through the module in either case.
    call(t, stage, "addEventListener",
        { textAtom(t, "resize"), method(t, me, gamelib::members::GameModule::handleResize) });
    // The first fitting is a direct call with null in place of an event, so the layout does not
    // wait for the stage to change size.
    call(t, me, gamelib::members::GameModule::handleResize, { kNullAtom, intToAtom(-1), intToAtom(-1) });
    // Activation, held weakly.
    const Atom application = platformConstant(t, "vexa.desktop.NativeApplication", "nativeApplication");
    // Where the platform offers no application object, both listeners are left out and start-up
    // goes on.
    if (!atomIsNullOrUndefined(application)) {
        // The last three arguments are no capture, priority 0 and a weak reference. The weak
        // reference means the application object alone does not keep the module alive.
        call(t, application, "addEventListener",
            { textAtom(t, "activate"), method(t, me, gamelib::members::GameModule::handleAppActivate),
                kFalseAtom, intToAtom(0), kTrueAtom });
        call(t, application, "addEventListener",
            { textAtom(t, "deactivate"), method(t, me, gamelib::members::GameModule::handleAppDeactivate),
                kFalseAtom, intToAtom(0), kTrueAtom });
    }
    // Logging and the coordinate helper before anything logs or places.
    call(t, me, gamelib::members::GameModule::setupLogging);
    // The helper is a class, not an instance, so it is handed the module to work with.
    call(t, definition(t, "quillane.api.utils.CoordUtility"), gamelib::members::CoordUtility::setGameModule,
        { me });
    logInfo(t, text(t, "Init Game"));
    // The layers, bottom to top, under the frame art.
    const Atom resizer = get(t, me, gamelib::members::GameModule::resizerClip);
    set(t, me, gamelib::members::GameModule::gameStage, newLayer(t, resizer));
    set(t, me, gamelib::members::GameModule::gameOverlay, newLayer(t, resizer));
    set(t, me, gamelib::members::GameModule::badgeOverlay, newLayer(t, resizer));
    // The frame is added last and so lies above all three layers.
    call(t, resizer, "addChild", { construct(t, "border_overlay") });
    // The data objects and managers; the two avatars take no argument.
    struct Made {
        const char* field;
        const char* cls;
        // True passes the module as the constructor's one argument; false calls the constructor
        // with none.
        bool withModule;
    };
    // The table's order is the order of construction. workerData and waiterData share a class but
    // get an object each.
    static const Made made[] = {
        { gamelib::members::GameModule::customerData, "verodIred.data.CustomerData", true },
        { gamelib::members::GameModule::gameData, "verodIred.data.GameData", true },
        { "userData", "verodIred.data.UserData", true },
        { gamelib::members::GameModule::clothingData, "verodIred.data.ClothingData", true },
        { gamelib::members::any::workerData, "verodIred.data.WorkerData", false },
        { gamelib::members::GameModule::waiterData, "verodIred.data.WorkerData", false },
        { gamelib::members::any::toppingData, "verodIred.data.ToppingData", true },
        { gamelib::members::GameModule::challengeManager, "verodIred.managers.ChallengeManager", true },
        { gamelib::members::any::apiHelper, "verodIred.utils.APIHelper", true },
    };
    // Each object is stored as soon as it is made, so a later constructor that is given the module
    // can already find the earlier ones on it. Moving a row changes what its constructor can see.
    for (const Made& m : made)
        set(t, me, m.field, m.withModule ? construct(t, m.cls, { me }) : construct(t, m.cls));
    // The platform services, the prizes and the sound manager.
    const Atom api = get(t, me, gamelib::members::GameModule::apiHelper);
    // apiHelper and gameData are fetched from the module by name, so these calls have to follow
    // the loop that fills those fields.
    call(t, api, gamelib::members::any::initAPI);
    call(t, get(t, me, gamelib::members::GameModule::gameData), gamelib::members::GameData::setPrizes);
    call(t, api, gamelib::members::any::initExtensions);
    set(t, me, gamelib::members::GameModule::soundManager,
        construct(t, "verodIred.managers.SoundManager", { me }));
    // No focus rectangle; on a touch tablet, the device's own events.
    if (!atomIsNullOrUndefined(stage))
        set(t, stage, "stageFocusRect", kFalseAtom);
    // The script call to isOniPad comes last and is made only when both flags are set.
    if (slots.isIOS() && slots.isMultiTouch()
        && call(t, me, gamelib::members::GameModule::isOniPad) == kTrueAtom)
        call(t, me, "addEventListener",
            { textAtom(t, "touchRollOut"), method(t, me, gamelib::members::GameModule::onRollOut) });
    // The splash screen comes last, when the layers, the data objects and the sound manager are
    // all in place.
    call(t, me, gamelib::members::GameModule::showSplashScreen, { kTrueAtom });
}

namespace dayobjects {

using Module = gamelib::members::GameModule;

// The objects a day is made of, each once, in the order the day builds
// them: the cycle and the managers before the catalogue's bitmaps, the
// screens after. The station upgrades and the tear-down visit them in
// orders of their own (0: not visited); the dining screens are torn down
// only where the day has them.
struct DayObject {
    // The module member that holds the object; setupGame fills it and removeGame sets it back to
    // null.
    const char* field;
    const char* cls;
    // This sorts the object into the first or the second building pass of setupGame, with
    // setupPlaceableBitmaps between them.
    bool beforeBitmaps;
    // The place in startGame's upgrade pass. The controls, the two managers and the HUD have 0 and
    // are left out of it.
    int upgradeRank;
    // The place in removeGame's pass. It runs from 1 to 12 with no gaps, so every object here is
    // torn down.
    int teardownRank;
    // When set, an empty field is passed over instead of having destroy called on it.
    bool optional;
};
// Row order matters within each building pass. Ranks need to differ within their column, because
// the sort in inOrder does not promise to keep the order of equal ones.
constexpr DayObject kDayObjects[] = {
    { Module::controls, "verodIred.events.GameControls", true, 0, 1, false },
    { Module::customerManager, "verodIred.managers.CustomerManager", true, 0, 2, false },
    { Module::ticketManager, "verodIred.managers.TicketManager", true, 0, 3, false },
    { Module::hud, "verodIred.screens.GameHUD", false, 0, 4, false },
    { Module::orderScreen, "verodIred.screens.OrderScreen", false, 4, 5, false },
    { Module::doughScreen, "verodIred.screens.DoughScreen", false, 3, 8, false },
    { Module::bakeScreen, "verodIred.screens.BakeScreen", false, 1, 6, false },
    { Module::buildScreen, "verodIred.screens.BuildScreen", false, 2, 7, false },
    { Module::giveOrderScreen, "verodIred.screens.GiveOrderScreen", false, 5, 10, false },
    { Module::takeOrderScreen, "verodIred.screens.TakeOrderScreen", false, 8, 9, false },
    { Module::diningGiveOrderScreen, "verodIred.screens.DiningGiveOrderScreen", false, 6, 11, true },
    { Module::diningTakeOrderScreen, "verodIred.screens.DiningTakeOrderScreen", false, 7, 12, true },
};

// The objects with a rank in that order, by rank.
template <class Rank> std::vector<const DayObject*> inOrder(Rank rank)
{
    // Pointers are enough here, as the table has static storage and outlives each list made from
    // it.
    std::vector<const DayObject*> out;
    for (const DayObject& object : kDayObjects)
        if (rank(object) > 0)
            out.push_back(&object);
    // By upgradeRank the result is bake, build, dough, order, giveOrder, diningGiveOrder,
    // diningTakeOrder, takeOrder.
    std::sort(
        out.begin(), out.end(), [&](const DayObject* a, const DayObject* b) { return rank(*a) < rank(*b); });
    return out;
}

} // namespace dayobjects

void GameModule_setupGame(MovieClipObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    gamelib::GameModuleSlotsAccess<> slots(self);
    // The screens that can stand between two days go first, before anything of the new day is
    // built.
    call(t, me, gamelib::members::GameModule::removeEndOfDayScreen);
    call(t, me, gamelib::members::GameModule::removeMiniGameScreen);
    const double day = self->core()->atomToNumber(
        get(t, get(t, me, gamelib::members::GameModule::userData), gamelib::members::UserData::currentDay));
    // Training depends on the day being exactly 1. The step is set only then; on other days it
    // keeps its old value and only the flag is cleared.
    if (day == 1) {
        slots.setTraining(true);
        slots.setTrainingStep(1);
    } else {
        slots.setTraining(false);
    }
    // First pass: the controls, the customer manager and the ticket manager, each given the module
    // and stored at once.
    for (const dayobjects::DayObject& object : dayobjects::kDayObjects)
        if (object.beforeBitmaps)
            set(t, me, object.field, construct(t, object.cls, { me }));
    call(t, get(t, me, gamelib::members::GameModule::gameData),
        gamelib::members::GameData::setupPlaceableBitmaps, { kNullAtom });
    // Second pass: the HUD and then the screens, whose constructors run with the managers stored
    // and the bitmaps set up.
    for (const dayobjects::DayObject& object : dayobjects::kDayObjects)
        if (!object.beforeBitmaps)
            set(t, me, object.field, construct(t, object.cls, { me }));
    call(t, get(t, me, gamelib::members::GameModule::customerData),
        gamelib::members::CustomerData::generateCustomerBitmap);
    // From day 2 the day opens with the start panel. On day 1 the customer lineup is set up first
    // and the full start screen follows.
    if (day > 1) {
        call(t, me, gamelib::members::GameModule::showStartDayPanel, { kFalseAtom });
    } else {
        call(t, get(t, me, gamelib::members::GameModule::customerManager),
            gamelib::members::CustomerManager::setupLineup);
        call(t, me, gamelib::members::GameModule::showStartDayScreen);
    }
}

void GameModule_startGame(MovieClipObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // setupGame must have run before this point: the objects below are fetched from the module and
    // called with no test for null.
    gamelib::GameModuleSlotsAccess<>(self).setDayIsOver(false);
    call(t, get(t, me, gamelib::members::GameModule::controls),
        gamelib::members::GameControls::setupGameCycle);
    // The stations get their upgrades before the HUD starts and before customers begin to spawn,
    // so the first customer meets stations that are ready.
    for (const dayobjects::DayObject* station :
        dayobjects::inOrder([](const auto& o) { return o.upgradeRank; }))
        call(t, get(t, me, station->field), gamelib::members::any::initStationUpgrades);
    call(t, get(t, me, gamelib::members::GameModule::hud), gamelib::members::GameHUD::startHUD);
    call(t, get(t, me, gamelib::members::GameModule::customerManager),
        gamelib::members::CustomerManager::startSpawningCustomers);
}

// No day (hud null): nothing changes and nothing is collected.
void GameModule_removeGame(MovieClipObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    if (!isSet(t, me, gamelib::members::GameModule::hud))
        return;
    // The list is made once and serves both passes below.
    const auto teardown = dayobjects::inOrder([](const auto& o) { return o.teardownRank; });
    // Every destroy runs before the first field is cleared, so an object being torn down can still
    // reach the others through the module. Merging the two loops would take that away.
    for (const dayobjects::DayObject* object : teardown)
        if (!object->optional || isSet(t, me, object->field))
            call(t, get(t, me, object->field), gamelib::members::any::destroy);
    for (const dayobjects::DayObject* object : teardown)
        set(t, me, object->field, kNullAtom);
    // Collection comes after the fields are cleared; until then the module's own references would
    // keep the day's objects alive.
    call(t, me, gamelib::members::GameModule::runGarbageCollection);
}

// The day is torn down before the closing screen is built, so the two do not take up memory
// together.
void GameModule_startEndOfDay(MovieClipObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    call(t, self->toAtom(), gamelib::members::GameModule::removeGame);
    call(t, self->toAtom(), gamelib::members::GameModule::showEndOfDayScreen);
}

// This also works when no day is running, since removeGame returns at once on a null hud. The
// splash screen is shown only after the shop, the panel, the menu and the day have been removed.
void GameModule_quitToTitle(MovieClipObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    logError(t, text(t, "QUIT TO TITLE"));
    call(t, me, gamelib::members::GameModule::removeShopScreen);
    call(t, me, gamelib::members::GameModule::removeStartDayPanel);
    call(t, me, gamelib::members::GameModule::removeMenuScreen, { kFalseAtom });
    call(t, me, gamelib::members::GameModule::removeGame);
    call(t, me, gamelib::members::GameModule::showSplashScreen, { kTrueAtom });
}

// ---- The message bar: one notice at the top left, dismissed by a tap.

namespace {

// Showing and removing the bar both ask here for the event name, which keeps the pair matched.
// initGame sets the flag behind it.
const char* pressEvent(MovieClipObject* self)
{
    return gamelib::GameModuleSlotsAccess<>(self).isMultiTouch() ? "touchBegin" : "mouseDown";
}

} // namespace

void GameModule_showMessageBar(MovieClipObject* self, String* p_text, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // An older notice is taken down first, listener included; otherwise overwriting messageClip
    // would leave it on the overlay with nothing naming it.
    if (isSet(t, me, gamelib::members::GameModule::messageClip))
        call(t, me, gamelib::members::GameModule::removeMessageBar);
    const Atom bar = construct(t, "messageBarMC");
    set(t, me, gamelib::members::GameModule::messageClip, bar);
    set(t, get(t, bar, "msg_txt"), "text", p_text ? p_text->toAtom() : kNullAtom);
    set(t, bar, "y", intToAtom(0));
    set(t, bar, "x", intToAtom(0));
    call(t, bar, "addEventListener",
        { textAtom(t, pressEvent(self)), method(t, me, gamelib::members::GameModule::removeMessageBar) });
    // The bar lies on gameOverlay, above the game stage and below the badges and the frame.
    call(t, get(t, me, gamelib::members::GameModule::gameOverlay), "addChild", { bar });
}

// The event argument is ignored, so the same function serves as the tap listener and as a plain
// call from showMessageBar.
void GameModule_removeMessageBar(MovieClipObject* self, Atom, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom bar = get(t, me, gamelib::members::GameModule::messageClip);
    // With no bar on show there is nothing to undo, so repeated calls are harmless.
    if (atomIsNullOrUndefined(bar))
        return;
    call(t, bar, "removeEventListener",
        { textAtom(t, pressEvent(self)), method(t, me, gamelib::members::GameModule::removeMessageBar) });
    // The bar may already be off its layer. It is then not removed again, but the field is still
    // cleared.
    const Atom parent = get(t, bar, "parent");
    if (!atomIsNullOrUndefined(parent))
        call(t, parent, "removeChild", { bar });
    set(t, me, gamelib::members::GameModule::messageClip, kNullAtom);
}

// ---- Collection at the day's seams.
void GameModule_runGarbageCollection(MovieClipObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom system = definition(t, "vexa.system.System");
    // The argument is a threshold for how close a collection must be; at 0.1 one that has barely
    // begun is already finished here, at a moment when a short halt goes unnoticed.
    call(t, system, "pauseForGCIfCollectionImminent", { number(t, 0.1) });
    // Two requests in a row: the second can take what the first only found or set free.
    call(t, system, "gc");
    call(t, system, "gc");
}

} // namespace tvmplus
