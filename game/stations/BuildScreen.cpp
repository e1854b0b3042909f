// game/stations/BuildScreen.cpp: the build station: its art and touch
// routing, the four modes, the layout by screen width, the slides in and
// out, pausing, the debug month change and the day's tear-down. The queue,
// doors and frame are in BuildScreenQueue.cpp, the touches in
// BuildScreenTouch.cpp, the ice-cream row in BuildScreenIceCream.cpp and
// the hand-offs between modes in BuildScreenModes.cpp.
#include "game/core/ScriptCalls.h"
#include "game/orders/OrderParts.h"
#include "game/save/SaveCells.h"
#include "game/stations/BuildScreenParts.h"
#include "game/stations/StationParts.h"
#include "gen/game/GameMembers.h"
#include "media/sound/natives/SoundChannelObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/display/natives/SpriteObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

namespace tvmplus {

using game::call;
using game::construct;
using game::get;
using game::number;
using game::set;
using game::textAtom;
using namespace game::stations;

namespace game::stations {

Atom buildModule(ScriptObject* self)
{
    return atomOf(Build(self).gameObj());
}

// Returns null once the module is gone, so destroy can test the result instead of testing the
// module first.
Atom buildModuleField(ScriptObject* self, std::string_view name)
{
    const Atom module = buildModule(self);
    return atomIsNullOrUndefined(module) ? kNullAtom : get(self->toplevel(), module, name);
}

// Needs the clip to exist: setupScreen sets it before the first lookup, and destroy clears it near
// the end.
Atom buildChild(ScriptObject* self, std::string_view name)
{
    return get(self->toplevel(), atomOf(Build(self).clip()), name);
}

// Undefined is turned into null on the way out, so callers have a single value to test for.
Atom buildStationOf(Toplevel* t, Atom gameModule)
{
    if (atomIsNullOrUndefined(gameModule))
        return kNullAtom;
    const Atom station = get(t, gameModule, gamelib::members::GameModule::buildScreen);
    return atomIsNullOrUndefined(station) ? kNullAtom : station;
}

// The mode is compared by its text, so two string objects with the same letters count as the same
// mode.
bool inMode(ScriptObject* self, String* mode)
{
    return sameText(Build(self).mode(), mode);
}

// A missing list has size 0, so loops over it simply do not run. itemAt has no such guard and must
// be given an index below this size.
uint32_t sizeOf(Toplevel* t, ScriptObject* list)
{
    return list ? game::lengthOf(t, list->toAtom()) : 0;
}

Atom itemAt(Toplevel* t, ScriptObject* list, uint32_t index)
{
    return game::elementAt(t, list->toAtom(), index);
}

// A missing order and an order without a cookie vector both count as 0.
double cookiesOn(Toplevel* t, Atom order)
{
    if (atomIsNullOrUndefined(order))
        return 0;
    const Atom cookies = get(t, order, gamelib::members::any::cookies);
    return atomIsNullOrUndefined(cookies) ? 0 : numberAt(t, cookies, "length");
}

} // namespace game::stations

namespace buildscreen {

// The buttons and presses the station listens for, by input kind.
struct Listener {
    const char* source; // a child of the station's clip, "clip" or "module"
    // listen uses this type when the module's isMultiTouch is set, and the mouse type below
    // otherwise; an entry is not registered for both at once.
    const char* touchType;
    const char* mouseType;
    // Looked up by name on the station both when adding and when removing, so the two name the
    // same handler.
    const char* method;
};
// One table serves setup and tear-down, so a new row is also removed again. Releases are heard on
// the module, so a drag that ends off the station's clip is still noticed.
constexpr Listener kListeners[] = {
    { "trash_btn", "touchBegin", "mouseDown", gamelib::members::BuildScreen::clickTrashButton },
    { "back_btn", "touchBegin", "mouseDown", gamelib::members::BuildScreen::clickBackButton },
    { "clip", "touchBegin", "mouseDown", gamelib::members::BuildScreen::clickScreen },
    { "module", "touchEnd", "mouseUp", gamelib::members::any::releaseScreen },
};

// Turns a row's source into the object to listen on. A button lies inside its widget, and any name
// other than "trash_btn" is looked for in back_widget, so a button in a new widget needs a case
// here.
Atom listenerSource(ScriptObject* self, const Listener& l)
{
    Toplevel* t = self->toplevel();
    const std::string_view source = l.source;
    if (source == "clip")
        return atomOf(Build(self).clip());
    if (source == "module")
        return buildModule(self);
    const Atom widget = buildChild(self, source == "trash_btn" ? "trash_widget" : "back_widget");
    return get(t, widget, l.source);
}

// isMultiTouch must read the same when removing as it did when adding, or the removal would name
// the wrong event type. The clip and the module are read here too, so destroy has to call this
// before clearing them.
void listen(ScriptObject* self, bool add)
{
    Toplevel* t = self->toplevel();
    const bool touch = isTrue(t, buildModule(self), gamelib::members::GameModule::isMultiTouch);
    for (const Listener& l : kListeners) {
        const Atom source = listenerSource(self, l);
        // A source that does not exist is skipped, so one missing button does not stop the rest of
        // the table.
        if (!atomIsNullOrUndefined(source))
            call(t, source, add ? "addEventListener" : "removeEventListener",
                { textAtom(t, touch ? l.touchType : l.mouseType),
                    game::method(t, self->toAtom(), l.method) });
    }
}

// The children that take no input, and whether their children do.
struct Routing {
    const char* child;
    // These become mouseEnabled and mouseChildren. With the first false and the second true, as
    // for binholder, the container lets the pointer through while the clips inside it still react.
    bool itself, children;
};
// icecreamholder is the reverse of binholder: it takes the pointer itself and its bins do not, so
// a press on a bin arrives as a press on the holder.
constexpr Routing kRouting[] = { { "holder", false, false }, { "binshadow", false, false },
    { "spotlight", false, false }, { "bg", false, false }, { "counter", false, false },
    { "binholder", false, true }, { "icecreamholder", true, false } };

// There is no guard for a missing module, so this may only be used between construct and the end
// of destroy.
double moduleNumber(ScriptObject* self, const char* name)
{
    return numberAt(self->toplevel(), buildModule(self), name);
}

// Where a slide starts (coming in) or ends (going out) on the left or right.
double offStage(ScriptObject* self, bool left)
{
    // A screen that is not left aligned must clear the extra offset as well. If OFFSCREEN_LEFT
    // were -20, screenWidth 520 and maxScreenOffset 40, it would wait at -580 on the left; with
    // OFFSCREEN_RIGHT at 500 it would wait at 540 on the right. A left-aligned screen uses
    // maxScreenWidth and no offset.
    Build b(self);
    if (left)
        return b.isLeftAligned() ? moduleNumber(self, gamelib::members::GameModule::OFFSCREEN_LEFT)
                - moduleNumber(self, gamelib::members::GameModule::maxScreenWidth)
                                 : moduleNumber(self, gamelib::members::GameModule::OFFSCREEN_LEFT)
                - moduleNumber(self, gamelib::members::GameModule::screenWidth)
                - moduleNumber(self, gamelib::members::GameModule::maxScreenOffset);
    return b.isLeftAligned() ? moduleNumber(self, gamelib::members::GameModule::OFFSCREEN_RIGHT)
                             : moduleNumber(self, gamelib::members::GameModule::OFFSCREEN_RIGHT)
            + moduleNumber(self, gamelib::members::GameModule::maxScreenOffset);
}

// Clearing the field as well keeps a later call from taking the same clip down twice.
void dropBlur(ScriptObject* self)
{
    Build b(self);
    removeFromParent(self->toplevel(), atomOf(b.blurClip()));
    b.setBlurClip(nullptr);
}

void replaceBlur(ScriptObject* self, bool leftEdge)
{
    Toplevel* t = self->toplevel();
    Build b(self);
    // The field holds one blur, so the old one must come off the clip before it is overwritten, or
    // it would stay there with nothing pointing to it.
    dropBlur(self);
    const Atom blur = construct(t, leftEdge ? "blurLeftEdgeMC" : "blurRightEdgeMC");
    // The x is inside the clip. A left-aligned clip rests at OFFSCREEN_LEFT, so the edges are
    // measured from there: with edges at -40 and 520 the blur goes to 0 or 560, which on stage is
    // -40 or 520 again. Otherwise the clip rests at 0 and the edges are used as they are.
    const double x = leftEdge
        ? (b.isLeftAligned() ? 0 : moduleNumber(self, gamelib::members::GameModule::OFFSCREEN_LEFT))
        : (b.isLeftAligned() ? moduleNumber(self, gamelib::members::GameModule::OFFSCREEN_RIGHT)
                    - moduleNumber(self, gamelib::members::GameModule::OFFSCREEN_LEFT)
                             : moduleNumber(self, gamelib::members::GameModule::OFFSCREEN_RIGHT));
    setNumber(t, blur, "x", x);
    b.setBlurClip(static_cast<MovieClipObject*>(game::objectOf(blur)));
    call(t, atomOf(b.clip()), "addChild", { blur });
}

// Accepts a missing list and skips empty entries, so the callback gets only real clips. setMode
// counts on this when the bins are not built.
void eachClip(Toplevel* t, ScriptObject* list, auto&& each)
{
    for (uint32_t i = 0; i < sizeOf(t, list); ++i)
        if (const Atom clip = itemAt(t, list, i); !atomIsNullOrUndefined(clip))
            each(clip);
}

// Nothing happens when no pouring sound is held. A channel's volume changes only when a transform
// is assigned to it, so a new one is made, with its second value of 0 keeping the sound in the
// middle.
void setPouringVolume(ScriptObject* self, double volume)
{
    Toplevel* t = self->toplevel();
    if (SoundChannelObject* sound = Build(self).pouringSound())
        set(t, sound->toAtom(), "soundTransform",
            construct(t, "vexa.media.SoundTransform", { number(t, volume), number(t, 0) }));
}

} // namespace buildscreen

void BuildScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    Build b(self);
    constexpr double kDragBounds[] = { 66, 92, 116 };
    b.setOrderTargetDragBoundsSizes(game::numbers(t, kDragBounds));
    // The module must be in place before setupScreen is called, since the child setup, the
    // listeners and the layout all read from it.
    b.setGameObj(p_gameObj);
    call(t, self->toAtom(), gamelib::members::BuildScreen::setupScreen);
}

void BuildScreen_setupScreen(ScriptObject* self, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    Build b(self);
    const Atom me = self->toAtom();
    // The screen's clip; each part takes the pointer as it should.
    const Atom clip = construct(t, "buildScreenMC");
    // Stored at once, because listen and updateLayout reach the screen through these fields and
    // not through the local variable.
    b.setClip(static_cast<MovieClipObject*>(game::objectOf(clip)));
    for (const buildscreen::Routing& r : buildscreen::kRouting) {
        const Atom child = get(t, clip, r.child);
        setFlag(t, child, "mouseEnabled", r.itself);
        setFlag(t, child, "mouseChildren", r.children);
    }
    // Laid out now and on each resize.
    call(t, me, gamelib::members::BuildScreen::updateLayout, { kNullAtom });
    // Destroy removes this listener with the same event name and method; both places have to
    // change together.
    call(t, buildModuleField(self, gamelib::members::GameModule::apiHelper), "addEventListener",
        { textAtom(t, "screenResized"), game::method(t, me, gamelib::members::BuildScreen::updateLayout) });
    // The widgets take no pointer.
    for (const char* widget : { "trash_widget", "back_widget" })
        setFlag(t, get(t, clip, widget), "mouseEnabled", false);
    // The press still reaches the buttons: only the widgets' own mouseEnabled was turned off, not
    // that of their children.
    buildscreen::listen(self, true);
    // Draggers for the scoop and the order, under the rest.
    for (const bool order : { false, true }) {
        const Atom dragger = construct(t, "vexa.display.Sprite");
        auto* sprite = static_cast<SpriteObject*>(game::objectOf(dragger));
        order ? b.setOrderDragger(sprite) : b.setDaridDragger(sprite);
        // Each dragger goes in at the very bottom, so the order's, added second, ends up beneath
        // the scoop's. Neither takes the pointer, so they cannot block a press.
        call(t, clip, "addChildAt", { dragger, number(t, 0) });
        setFlag(t, dragger, "mouseEnabled", false);
    }
    // The order may be dragged only so far either side of the middle.
    const double bounds = b.orderTargetDragBounds();
    // With bounds of 66 the rectangle starts at 174 and is 132 wide, so it reaches from 174 to
    // 306. Its height of 0 keeps the drag level.
    b.setDragRect(game::objectOf(construct(t, "vexa.geom.Rectangle",
        { number(t, 240 - bounds), number(t, 0), number(t, 2 * bounds), number(t, 0) })));
    // The topping bins are built as soon as their bodies are written.
    BodyScope s(env);
    // True builds and false takes down. The -1 stands where cheatChangeMonth passes a month when
    // it wants a particular one.
    call(t, me, gamelib::members::BuildScreen::setupIceCream, { kTrueAtom, number(t, -1) });
    game::call(t, me, gamelib::members::BuildScreen::setupToppingBins, { kTrueAtom, number(t, -1) });
    // Comes after the bins are built because setMode shows and hides them; bins made later would
    // miss it.
    call(t, me, gamelib::members::BuildScreen::setMode, { atomOf(b.MODE_CHOOSEICECREAM()) });
    b.setWaitingQueue(game::objectOf(game::newVectorOf(t, "verodIred.models.FoodOrder")));
}

// The mode is stored first, since inMode reads it back. Choosing and topping swap which bins are
// seen and are exact opposites, dropping the scoop informs the tutorial, and any other mode is
// only stored, leaving the bins as they were.
void BuildScreen_setMode(ScriptObject* self, String* p_mode, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Build b(self);
    b.setMode(p_mode);
    const bool choosing = inMode(self, b.MODE_CHOOSEICECREAM());
    if (choosing || inMode(self, b.MODE_TOPPING())) {
        // Coming back to choosing also returns the bins to their normal height, as one may have
        // been left raised by the last choice.
        buildscreen::eachClip(t, b.iceCreamBins(), [&](Atom bin) {
            setFlag(t, bin, "visible", choosing);
            if (choosing)
                setNumber(t, bin, "y", b.iceCreamNormalY());
        });
        buildscreen::eachClip(t, b.binClips(), [&](Atom bin) { setFlag(t, bin, "visible", !choosing); });
        setFlag(t, buildChild(self, "binshadow"), "visible", choosing);
        setFlag(t, buildChild(self, "spotlight"), "visible", !choosing);
        if (choosing) {
            // Forgets the last choice and the bin that was rising, so that the next order starts
            // with nothing picked.
            b.setSelectedIceCream(nullptr);
            b.setRisingIceCreamBin(-1);
        }
    } else if (inMode(self, b.MODE_DROPSCOOP())) {
        const Atom module = buildModule(self);
        call(t, module, gamelib::members::GameModule::checkForContextualTraining, { kFalseAtom });
        call(t, module, gamelib::members::GameModule::finishTrainingStep, { number(t, 22) });
    }
}

// The event is not used, which lets setupScreen call this directly with null. The widgets are not
// moved here; only the x values they should head for are stored.
void BuildScreen_updateLayout(ScriptObject* self, EventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Build b(self);
    b.setTrashWidgetTargetX(layoutX(t, 31, 0, -27));
    b.setTrashWidgetOffscreenX(
        buildscreen::moduleNumber(self, gamelib::members::GameModule::OFFSCREEN_LEFT) - 40);
    b.setBackWidgetTargetX(layoutX(t, 345, 373, 395));
    b.setBackWidgetOffscreenX(
        buildscreen::moduleNumber(self, gamelib::members::GameModule::OFFSCREEN_RIGHT) + 40);
    // Everything in the scooping area hangs on this one x. The large bin and the scooper may not
    // exist yet, so each is moved only when present, and what is stored here serves those made
    // later.
    const double large = layoutX(t, 41, 10, -15);
    b.setIceCreamLargeTargetX(large);
    if (MovieClipObject* bin = b.iceCreamLargeBin())
        setNumber(t, bin->toAtom(), "x", large);
    b.setScoopingCenterX(large + b.scoopingCenterOffsetX());
    if (ScriptObject* scooper = b.scooper()) {
        const Atom s = scooper->toAtom();
        // The scooper has its own centre offset, which may differ from the screen's, so its centre
        // is worked out separately from the same bin position.
        const double centre = large + numberAt(t, s, gamelib::members::any::scoopingCenterOffsetX);
        setNumber(t, s, gamelib::members::any::scoopingCenterX, centre);
        setNumber(t, s, gamelib::members::IceCreamScooper::startTargetX, centre);
        setNumber(t, s, gamelib::members::IceCreamScooper::waitingTargetX, layoutX(t, 47, 19, -23));
    }
    // The order's ticket holder depends on the screen width as well, so the current order works
    // out its coordinates again.
    if (ScriptObject* order = b.currentOrder())
        call(t, order->toAtom(), gamelib::members::FoodOrder::updateTicketHolderCoords);
}

void BuildScreen_cheatChangeMonth(ScriptObject* self, double p_month, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    Build b(self);
    const Atom me = self->toAtom();
    // The platform hears of the new month.
    trace(t, { textAtom(t, "CHEAT CHANGE MONTH: "), number(t, p_month) });
    const Atom names
        = get(t, game::definition(t, "verodIred.data.GameData"), gamelib::members::GameData::MONTH_NAMES);
    call(t,
        get(t, buildModuleField(self, gamelib::members::GameModule::apiHelper),
            gamelib::members::APIHelper::api),
        gamelib::members::any::showMessageBar,
        { game::join(t, { textAtom(t, "Month: "), get(t, names, std::to_string(int(p_month))) })->toAtom(),
            kFalseAtom, number(t, -1) });
    // The bins are taken down and the month's drops unlocked.
    game::call(t, me, gamelib::members::BuildScreen::setupToppingBins, { kFalseAtom, number(t, -1) });
    const Atom food = game::definition(t, "verodIred.data.FoodData");
    const Atom drops = call(t, food, gamelib::members::FoodData::getDrops, { number(t, p_month), kTrueAtom });
    const Atom gameData = buildModuleField(self, gamelib::members::GameModule::gameData);
    for (uint32_t i = 0; i < game::lengthOf(t, drops); ++i) {
        const Atom drop = game::elementAt(t, drops, i);
        // Only holiday drops need their bitmaps prepared here, and that has to happen before the
        // bins below are built for the month.
        if (call(t, food, gamelib::members::FoodData::isHolidayItem, { drop }) == kTrueAtom)
            call(t, gameData, gamelib::members::GameData::setupPlaceableBitmaps, { drop });
    }
    // The bins and flavours are built for the new month.
    game::call(t, me, gamelib::members::BuildScreen::setupToppingBins, { kTrueAtom, number(t, p_month) });
    // The old flavours must be taken down before the new ones are built, just as with the topping
    // bins above.
    call(t, me, gamelib::members::BuildScreen::setupIceCream, { kFalseAtom, number(t, -1) });
    call(t, me, gamelib::members::BuildScreen::setupIceCream, { kTrueAtom, number(t, p_month) });
    // Sets the mode it already has, because the new bins have not yet been shown or hidden to suit
    // it. When choosing, this also drops the current choice.
    call(t, me, gamelib::members::BuildScreen::setMode, { atomOf(b.mode()) });
}

void BuildScreen_destroy(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    Build b(self);
    const Atom me = self->toAtom();
    // The bins and the large bin go first, while the clip and the module they belong to are still
    // there.
    call(t, me, gamelib::members::BuildScreen::setupIceCream, { kFalseAtom, number(t, -1) });
    game::call(t, me, gamelib::members::BuildScreen::setupToppingBins, { kFalseAtom, number(t, -1) });
    call(t, me, gamelib::members::BuildScreen::cleanupLargeBin);
    game::call(t, me, gamelib::members::BuildScreen::stopPouringSound);
    removeFromParent(t, atomOf(b.daridDragger()));
    b.setDaridDragger(nullptr);
    removeFromParent(t, atomOf(b.orderDragger()));
    b.setOrderDragger(nullptr);
    removeFromParent(t, atomOf(b.trainingBinHilite()));
    b.setTrainingBinHilite(nullptr);
    if (ScriptObject* scooper = b.scooper()) {
        call(t, scooper->toAtom(), gamelib::members::Scooper::destroy);
        b.setScooper(nullptr);
    }
    b.setDragRect(nullptr);
    if (ScriptObject* queue = b.waitingQueue()) {
        // Runs from the end so that a splice does not shift entries still to be visited. The index
        // is signed and wide, so an empty queue starts at -1 and the loop is skipped; an unsigned
        // one would wrap round to a huge number.
        for (int64_t i = int64_t(sizeOf(t, queue)) - 1; i >= 0; --i) {
            if (const Atom order = itemAt(t, queue, uint32_t(i)); !atomIsNullOrUndefined(order))
                call(t, order, gamelib::members::OrderScreen::destroy);
            call(t, queue->toAtom(), "splice", { number(t, double(i)), number(t, 1) });
        }
        b.setWaitingQueue(nullptr);
    }
    // The order being worked on is held in its own field, so it is destroyed separately from the
    // queue.
    if (ScriptObject* order = b.currentOrder()) {
        call(t, order->toAtom(), gamelib::members::OrderScreen::destroy);
        b.setCurrentOrder(nullptr);
    }
    // Has to come before the clip and the module are cleared, because the sources of the listeners
    // are found through them.
    buildscreen::listen(self, false);
    const Atom api = buildModuleField(self, gamelib::members::GameModule::apiHelper);
    if (!atomIsNullOrUndefined(api))
        call(t, api, "removeEventListener",
            { textAtom(t, "screenResized"),
                game::method(t, me, gamelib::members::BuildScreen::updateLayout) });
    buildscreen::dropBlur(self);
    removeFromParent(t, atomOf(b.clip()));
    b.setClip(nullptr);
    // Cleared last, since the steps above still read the module through this field.
    b.setGameObj(nullptr);
}

// Direction 1 brings the screen in from the left and -1 from the right. This only sets the start,
// the goal and the flags; finishActivating is to be called when the slide is over.
void BuildScreen_activateScreen(ScriptObject* self, double p_direction, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    Build b(self);
    const Atom me = self->toAtom();
    const Atom clip = atomOf(b.clip());
    // The screen goes on stage, off the side it comes from.
    const Atom stage = buildModuleField(self, gamelib::members::GameModule::gameStage);
    // The clip may still be on stage if the screen was sliding out, so it is added only when
    // absent. Its x is reset to the starting side either way.
    if (!isChildOf(t, clip, stage))
        call(t, stage, "addChild", { clip });
    setNumber(t, clip, "x", buildscreen::offStage(self, p_direction == 1));
    // This resting place must agree with replaceBlur, which measures a left-aligned clip's edges
    // from OFFSCREEN_LEFT.
    b.setTransitionTargetX(b.isLeftAligned()
            ? buildscreen::moduleNumber(self, gamelib::members::GameModule::OFFSCREEN_LEFT)
            : 0);
    // The screen slides in.
    buildscreen::replaceBlur(self, p_direction == -1);
    b.setIsActivating(true);
    b.setIsDeactivating(false);
    // The screen counts as active from the start of the slide, not only when it has arrived.
    b.setIsActive(true);
    b.setTransitionDir(p_direction);
    // The order waiting here comes in; the training highlight when due.
    call(t, me, gamelib::members::BuildScreen::checkForFoodOrder);
    const Atom module = buildModule(self);
    if (call(t, module, gamelib::members::GameModule::isTraining, { number(t, 20) }) == kTrueAtom)
        call(t, me, gamelib::members::BuildScreen::showIceCreamTrainingHilite);
    // The music changes; a lesson may show.
    call(t, buildModuleField(self, gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::switchMusic, { textAtom(t, "build") });
    call(t, module, gamelib::members::GameModule::checkForContextualTraining, { kFalseAtom });
    // A special's cheat sheet, once.
    const Atom ticket = get(t, buildModuleField(self, gamelib::members::GameModule::ticketManager),
        gamelib::members::TicketManager::hangerTicket);
    // Each condition guards the next: no ticket, no order data, an order that is not special, or a
    // player already trained in "cheatsheet" all mean that no sheet is shown.
    if (!atomIsNullOrUndefined(ticket)) {
        const Atom data = get(t, ticket, gamelib::members::Ticket::orderData);
        if (!atomIsNullOrUndefined(data) && isTrue(t, data, gamelib::members::any::isSpecial)
            && call(t, buildModuleField(self, gamelib::members::GameModule::userData),
                   gamelib::members::UserData::hasTrained, { textAtom(t, "cheatsheet") })
                != kTrueAtom)
            game::call(t, buildModuleField(self, gamelib::members::GameModule::hud),
                gamelib::members::any::showContextTraining, { textAtom(t, "cheatsheet") });
    }
    // A good moment to collect garbage.
    call(t, module, gamelib::members::GameModule::runGarbageCollection);
}

// Ends what activateScreen began. The blur is for the movement only, so it comes off before the
// hud is told that the transition is done.
void BuildScreen_finishActivating(ScriptObject* self, MethodEnv*)
{
    Build b(self);
    b.setIsActive(true);
    b.setIsActivating(false);
    buildscreen::dropBlur(self);
    call(self->toplevel(), buildModuleField(self, gamelib::members::GameModule::hud),
        gamelib::members::GameHUD::finishTransition);
}

void BuildScreen_deactivateScreen(ScriptObject* self, double p_direction, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    Build b(self);
    const Atom me = self->toAtom();
    // Direction 1 leaves to the right and -1 to the left. Combined with activateScreen, one
    // direction moves both the old and the new screen the same way.
    b.setTransitionTargetX(buildscreen::offStage(self, p_direction != 1));
    buildscreen::replaceBlur(self, p_direction == 1);
    // isActive is left alone here: the screen still counts as active while it slides out, until
    // finishDeactivating clears it.
    b.setIsActivating(false);
    b.setIsDeactivating(true);
    b.setTransitionDir(p_direction);
    call(t, me, gamelib::members::BuildScreen::releaseIceCreamBins, { kNullAtom, kTrueAtom });
    game::call(t, me, gamelib::members::BuildScreen::releaseBins, { kNullAtom, kTrueAtom });
    // Reuses the pause handling to end any drag. Passing true keeps the pouring sound at its
    // volume, since leaving the station is not a pause.
    call(t, me, gamelib::members::BuildScreen::handleStartPausing, { kTrueAtom });
}

void BuildScreen_finishDeactivating(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Build b(self);
    const Atom clip = atomOf(b.clip());
    const Atom stage = buildModuleField(self, gamelib::members::GameModule::gameStage);
    // Taken off stage only if it is there, because removing a clip from a parent that does not
    // hold it is an error in the display list.
    if (isChildOf(t, clip, stage))
        call(t, stage, "removeChild", { clip });
    b.setIsActive(false);
    b.setIsDeactivating(false);
    buildscreen::dropBlur(self);
    // Comes after the flags are settled and the blur is gone, so whatever the hud starts next
    // finds this screen fully inactive.
    call(t, buildModuleField(self, gamelib::members::GameModule::hud),
        gamelib::members::GameHUD::triggerTransition);
}

void BuildScreen_initStationUpgrades(ScriptObject*, MethodEnv*)
{
}
// Does nothing at this station: the pouring sound is turned down in handleStartPausing and back up
// in handleFinishPausing.
void BuildScreen_quietSoundWhenPaused(ScriptObject*, bool, MethodEnv*)
{
}
void BuildScreen_resumeSoundAfterPaused(ScriptObject*, MethodEnv*)
{
}

// A pause ends every drag; the sound objects' errors are not the pause's.
void BuildScreen_handleStartPausing(ScriptObject* self, bool p_keepSound, MethodEnv* env)
{
    BodyScope s(env);
    s.tryCatch([&] {
        // The null stands for the missing event, as no finger was really lifted. Both steps share
        // one block, so an error while releasing also skips the volume change.
        call(self->toplevel(), self->toAtom(), gamelib::members::BuildScreen::releaseScreen, { kNullAtom });
        if (!p_keepSound)
            buildscreen::setPouringVolume(self, 0);
    });
}

void BuildScreen_handleFinishPausing(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // The pause lowered the volume without stopping the channel, so raising it to 1 is enough to
    // be heard again. With no pouring sound this does nothing.
    s.tryCatch([&] { buildscreen::setPouringVolume(self, 1); });
}

// Both highlights are removed whichever lesson was skipped, so the caller need not know which one
// was showing.
void BuildScreen_handleSkippedTraining(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    call(t, self->toAtom(), gamelib::members::BuildScreen::hideBinTrainingHilite);
    call(t, self->toAtom(), gamelib::members::BuildScreen::removeIceCreamTrainingHilite);
}

} // namespace tvmplus
