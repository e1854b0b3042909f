// game/core/UnlockSequence.cpp: the announcements before a working day. The
// screen first decides what the day brings (a hired waiter, payday, a new
// season and holiday month, a new customer, new toppings), then plays one
// item clip after the other between a fade in and a fade out, and opens the
// day-start scene; when a waiter must be hired first it hands over to the
// hiring screen, which brings a new sequence back once the waiter exists.
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptGuards.h"
#include "game/core/ScriptValues.h"
#include "game/save/SaveCells.h"
#include "gen/game/UnlockScreen.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <string>
#include <string_view>

namespace tvmplus {

using game::call;
using game::construct;
using game::definition;
using game::get;
using game::join;
using game::method;
using game::number;
using game::set;
using game::textAtom;

namespace unlocks {

using Screen = gamelib::UnlockScreenSlotsAccess<>;

// Each kind of item and the clip it plays.
struct Item {
    std::string_view kind;
    const char* symbol;
};
constexpr Item kItems[] = {
    { "fadein", "unlockfadein_screen" },
    { "hire", "newhire_screen" },
    { "payday", "payday_screen" },
    { "season", "newseason_screen" },
    { "holiday", "newholiday_screen" },
    { "customer", "newcustomer_screen" },
    { "topping", "newtopping_screen" },
    { "fadeout", "unlockfadeout_screen" },
};

// The months that open a season, and its name.
struct Season {
    double month;
    const char* name;
};
constexpr Season kSeasons[] = { { 3, "spring" }, { 6, "summer" }, { 9, "fall" }, { 12, "winter" } };

// A tap cuts an item to its last six frames.
constexpr double kTapTail = 6;

using game::numberAt;

Atom moduleOf(ScriptObject* self)
{
    MovieClipObject* module = Screen(self).gameObj();
    return module ? module->toAtom() : kNullAtom;
}

Atom field(Toplevel* t, ScriptObject* self, const char* name)
{
    return get(t, moduleOf(self), name);
}

void add(Toplevel* t, ScriptObject* self, const char* kind, Atom detail)
{
    call(t, get(t, self->toAtom(), "lineupTypes"), "push", { textAtom(t, kind) });
    call(t, get(t, self->toAtom(), "lineupDetails"), "push", { detail });
}

double itemCount(Toplevel* t, ScriptObject* self)
{
    return numberAt(t, get(t, self->toAtom(), "lineupTypes"), "length");
}

std::string currentKind(Toplevel* t, ScriptObject* self)
{
    const double index = Screen(self).currentLineupIndex();
    if (index < 0)
        return {};
    const Atom kind = get(t, get(t, self->toAtom(), "lineupTypes"), std::to_string(int64_t(index)));
    return atomIsNullOrUndefined(kind) ? std::string()
                                       : StringUtf8Copy(t->core()->atomToString(kind)).c_str();
}

void playMusic(Toplevel* t, ScriptObject* self, const char* clip)
{
    call(t, field(t, self, "soundManager"), "playMusicClip", { textAtom(t, clip) });
}

Atom badges(Toplevel* t, ScriptObject* self)
{
    return field(t, self, "challengeManager");
}

Atom newAvatar(Toplevel* t, ScriptObject* self, const char* look, double x, double y, double scale)
{
    const Atom module = moduleOf(self);
    return construct(t, "verodIred.models.Worker",
        { module, get(t, get(t, self->toAtom(), "subclip"), "circleMC"), get(t, module, look), number(t, x),
            number(t, y), number(t, scale), kFalseAtom, kFalseAtom, kFalseAtom, kFalseAtom });
}

} // namespace unlocks

void UnlockScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, bool p_hired, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    set(t, self->toAtom(), "lineupTypes", construct(t, "Array"));
    set(t, self->toAtom(), "lineupDetails", construct(t, "Array"));
    unlocks::Screen(self).setGameObj(p_gameObj);
    call(t, self->toAtom(), "decideLineup", { p_hired ? kTrueAtom : kFalseAtom });
    call(t, self->toAtom(), "setupScreen");
}

void UnlockScreen_decideLineup(ScriptObject* self, bool p_hired, MethodEnv*)
{
    using namespace unlocks;
    Toplevel* t = self->toplevel();
    const Atom user = field(t, self, "userData");
    // 1: no day past the hiring day without a waiter.
    const double dayToHire = numberAt(t, definition(t, "verodIred.data.GameData"), "DAY_TO_HIRE");
    const double day = numberAt(t, user, "currentDay");
    if (get(t, user, "didCreateWaiter") != kTrueAtom && day >= dayToHire) {
        Screen(self).setShouldShowNewHire(true);
        return;
    }
    // 2-3
    if (p_hired || day == dayToHire)
        add(t, self, "hire", get(t, user, "waiterName"));
    if (call(t, user, "isPayday") == kTrueAtom)
        add(t, self, "payday", textAtom(t, ""));
    // 4: a new month of the rank's calendar: its season, if it opens one,
    // and its holiday; the starting month before the first new year has
    // neither.
    const Atom month = call(t, user, "getMonth");
    const double m = t->core()->atomToNumber(month);
    if (m != numberAt(t, user, "lastMonthSeen")
        && t->core()->atomToNumber(call(t, user, "getHolidayMonth")) > 0) {
        for (const Season& season : kSeasons)
            if (season.month == m)
                add(t, self, "season", textAtom(t, season.name));
        add(t, self, "holiday", month);
        set(t, user, "lastMonthSeen", month);
    }
    // 5-6
    const Atom customers = field(t, self, "customerManager");
    if (get(t, customers, "showNewCustomer") == kTrueAtom)
        add(t, self, "customer", get(t, customers, "showNewCustomerNum"));
    const Atom toppings = call(t, user, "getAllToppingsToReveal");
    for (int32_t i = 0, n = int32_t(numberAt(t, toppings, "length")); i < n; ++i)
        add(t, self, "topping", get(t, toppings, std::to_string(i)));
    // 7: the fades around a lineup that shows anything.
    const Atom types = get(t, self->toAtom(), "lineupTypes");
    if (itemCount(t, self) > 0) {
        call(t, types, "unshift", { textAtom(t, "fadein") });
        call(t, get(t, self->toAtom(), "lineupDetails"), "unshift", { textAtom(t, "") });
        add(t, self, "fadeout", textAtom(t, ""));
    }
    // 8
    game::logDebug(t, join(t, { textAtom(t, "Unlocks: "), call(t, types, "join", { textAtom(t, ",") }) }));
}

void UnlockScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    using namespace unlocks;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Atom clip;
    if (itemCount(t, self) > 0) {
        call(t, field(t, self, "soundManager"), "switchMusic", { textAtom(t, "none") });
        clip = construct(t, "vexa.display.MovieClip");
        set(t, me, "clip", clip);
        call(t, clip, "addEventListener", { textAtom(t, "mouseDown"), method(t, me, "clickScreen") });
        call(t, me, "setupNewUnlock");
        set(t, clip, "scaleX", number(t, 0.661));
        set(t, clip, "scaleY", number(t, 0.661));
        set(t, clip, "x", intToAtom(28));
        set(t, clip, "y", number(t, 11.5));
    } else if (Screen(self).shouldShowNewHire()) {
        clip = construct(t, "screenWithBarsMC");
        set(t, me, "clip", clip);
    } else {
        // A black frame over the widest stage until the day-start scene.
        clip = construct(t, "vexa.display.MovieClip");
        set(t, me, "clip", clip);
        const Atom graphics = get(t, clip, "graphics");
        call(t, graphics, "beginFill", { intToAtom(0), intToAtom(1) });
        call(t, graphics, "drawRect", { intToAtom(-200), intToAtom(-100), intToAtom(900), intToAtom(520) });
    }
    call(t, field(t, self, "gameOverlay"), "addChild", { clip });
    call(t, clip, "addEventListener", { textAtom(t, "enterFrame"), method(t, me, "updateScreen") });
}

// Cuts the item now playing short to its last six frames.
void UnlockScreen_clickScreen(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    game::guarded([&] {
        const Atom subclip = get(t, self->toAtom(), "subclip");
        if (atomIsNullOrUndefined(subclip))
            return;
        const double last = unlocks::numberAt(t, subclip, "totalFrames");
        if (unlocks::numberAt(t, subclip, "currentFrame") <= last - unlocks::kTapTail)
            call(t, subclip, "gotoAndPlay", { number(t, last - unlocks::kTapTail) });
    });
}

void UnlockScreen_updateScreen(ScriptObject* self, EventObject*, MethodEnv* env)
{
    using namespace unlocks;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Screen screen(self);
    if (!screen.clip() || !screen.gameObj())
        return;
    if (itemCount(t, self) == 0) {
        if (screen.shouldShowNewHire()) {
            game::logDebug(t, game::text(t, "Show the NEW HIRE screen before doing anything!"));
            call(t, me, "showNewHireScreen");
        } else {
            game::logDebug(t, game::text(t, "No unlocks."));
            call(t, me, "finishUnlocks");
        }
        return;
    }
    const std::string kind = currentKind(t, self);
    BodyScope s(env);
    if ((kind == "payday" || kind == "hire") && screen.worker())
        game::call(t, screen.worker()->toAtom(), "animateModel", { kNullAtom });
    const Atom subclip = get(t, me, "subclip");
    if (atomIsNullOrUndefined(subclip))
        return;
    if (kind == "payday" && numberAt(t, subclip, "currentFrame") == screen.moneyFrame()) {
        call(t, field(t, self, "soundManager"), "playSound", { textAtom(t, "multicoin.wav") });
        call(t, get(t, subclip, "starburst"), "gotoAndPlay", { intToAtom(2) });
    }
    if (numberAt(t, subclip, "currentFrame") != numberAt(t, subclip, "totalFrames"))
        return;
    const double next = screen.currentLineupIndex() + 1, count = itemCount(t, self);
    if (next < count) {
        game::logDebug(t,
            join(t,
                { number(t, next), textAtom(t, " < "), number(t, count),
                    textAtom(t, " -- Do the next unlock.") }));
        call(t, me, "destroyCurrentUnlock");
        call(t, me, "setupNewUnlock");
    } else {
        game::logDebug(t, game::text(t, "Finished with the unlock lineup."));
        call(t, me, "finishUnlocks");
    }
}

void UnlockScreen_setupNewUnlock(ScriptObject* self, MethodEnv* env)
{
    using namespace unlocks;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Screen screen(self);
    // 1
    screen.setCurrentLineupIndex(screen.currentLineupIndex() + 1);
    const std::string kind = currentKind(t, self);
    const Atom detail
        = get(t, get(t, me, "lineupDetails"), std::to_string(int64_t(screen.currentLineupIndex())));
    // 2: the item's clip and its set-up.
    const Item* item = nullptr;
    for (const Item& each : kItems)
        if (each.kind == kind)
            item = &each;
    const Atom subclip = construct(t, item ? item->symbol : "vexa.display.MovieClip");
    set(t, me, "subclip", subclip);
    BodyScope s(env);
    if (kind == "payday")
        call(t, me, "setupPayDay");
    else if (kind == "hire")
        call(t, me, "setupNewHire");
    else if (kind == "topping")
        call(t, me, "setupTopping");
    else if (kind == "customer")
        call(t, me, "setupCustomer");
    else if (kind == "holiday") {
        call(t, get(t, subclip, "labelMC"), "gotoAndStop", { detail });
        playMusic(t, self, "music_newcustomer");
        game::call(t, badges(t, self), "recordUnlockHoliday", { number(t, t->core()->atomToNumber(detail)) });
    } else if (kind == "season") {
        call(t, get(t, subclip, "labelMC"), "gotoAndStop", { detail });
        playMusic(t, self, "music_newseason");
        game::call(t, badges(t, self), "recordUnlockSeason", { t->core()->atomToString(detail)->toAtom() });
    }
    // 3
    call(t, get(t, me, "clip"), "addChildAt", { subclip, intToAtom(0) });
}

void UnlockScreen_destroyCurrentUnlock(ScriptObject* self, MethodEnv*)
{
    using namespace unlocks;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const std::string kind = currentKind(t, self);
    if (kind == "payday" || kind == "hire") {
        const Atom worker = get(t, me, "worker");
        if (!atomIsNullOrUndefined(worker)) {
            call(t, worker, "destroy");
            set(t, me, "worker", kNullAtom);
        }
    } else if (kind == "customer") {
        call(t, me, "destroyCustomer");
    } else if (kind == "topping") {
        const Atom topping = get(t, me, "toppingClip");
        if (!atomIsNullOrUndefined(topping)) {
            const Atom parent = get(t, topping, "parent");
            if (!atomIsNullOrUndefined(parent))
                call(t, parent, "removeChild", { topping });
            set(t, me, "toppingClip", kNullAtom);
        }
    }
    call(t, get(t, me, "clip"), "removeChild", { get(t, me, "subclip") });
    set(t, me, "subclip", kNullAtom);
}

void UnlockScreen_finishUnlocks(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom module = unlocks::moduleOf(self);
    call(t, module, "showStartDayScreen");
    call(t, module, "removeUnlockScreen");
}

void UnlockScreen_showNewHireScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom module = unlocks::moduleOf(self);
    call(t, module, "showNewHireScreen");
    call(t, module, "removeUnlockScreen");
}

void UnlockScreen_setupPayDay(ScriptObject* self, MethodEnv* env)
{
    using namespace unlocks;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom user = field(t, self, "userData");
    playMusic(t, self, "endofday.wav");
    const Atom worker = newAvatar(t, self, "workerData", 130, 80, 1);
    set(t, me, "worker", worker);
    call(t, worker, "playAnimation", { textAtom(t, "payday") });
    set(t, get(t, get(t, get(t, get(t, me, "subclip"), "starburst"), "burst"), "money"), "text",
        t->core()->atomToString(call(t, user, "getWeeklyWage", { kTrueAtom }))->toAtom());
    // The week's wage is paid into the tips; the next save keeps it.
    set(t, user, "totalTips",
        number(t,
            numberAt(t, user, "totalTips")
                + t->core()->atomToNumber(call(t, user, "getWeeklyWage", { kFalseAtom }))));
    BodyScope s(env);
    game::call(t, badges(t, self), "recordPayDay");
}

void UnlockScreen_setupNewHire(ScriptObject* self, MethodEnv*)
{
    using namespace unlocks;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    playMusic(t, self, "customer_overjoyed.wav");
    const Atom worker = newAvatar(t, self, "waiterData", 138, 75, 0.85);
    set(t, me, "worker", worker);
    call(t, worker, "playAnimation", { textAtom(t, "levelup") });
    const Atom detail
        = get(t, get(t, me, "lineupDetails"), std::to_string(int64_t(Screen(self).currentLineupIndex())));
    set(t, get(t, get(t, get(t, me, "subclip"), "circleMC"), "customername"), "text",
        t->core()->atomToString(detail)->toAtom());
}

void UnlockScreen_setupTopping(ScriptObject* self, MethodEnv* env)
{
    using namespace unlocks;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom user = field(t, self, "userData");
    BodyScope s(env);
    game::guarded(
        [&] {
            const Atom key = t->core()
                                 ->atomToString(get(t, get(t, me, "lineupDetails"),
                                     std::to_string(int64_t(Screen(self).currentLineupIndex()))))
                                 ->toAtom();
            const Atom index = call(t, get(t, user, "toppingIndexes"), "indexOf", { key });
            game::call(t, badges(t, self), "recordUnlockTopping", { kFalseAtom });
            const Atom circle = get(t, get(t, me, "subclip"), "circleMC");
            set(t, get(t, circle, "customername"), "text",
                t->core()
                    ->atomToString(get(t, get(t, user, "toppingNames"),
                        std::to_string(int64_t(t->core()->atomToNumber(index)))))
                    ->toAtom());
            const Atom topping = construct(t, "newtopping_topping");
            set(t, me, "toppingClip", topping);
            call(t, topping, "gotoAndStop", { key });
            call(t, get(t, get(t, circle, "topping"), "inside"), "addChild", { topping });
            call(t, user, "rememberRevealedTopping", { key });
        },
        [&](const ScriptException& e) {
            game::logError(
                t, join(t, { textAtom(t, "Error with unlock screen: "), game::errorMessage(t, e) }));
        });
    playMusic(t, self, "music_newtopping");
}

void UnlockScreen_setupCustomer(ScriptObject* self, MethodEnv* env)
{
    using namespace unlocks;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom n = get(t, field(t, self, "customerManager"), "showNewCustomerNum");
    const Atom customers = field(t, self, "customerData");
    call(t, me, "buildCustomer", { n });
    const Atom name = call(t, customers, "getCustomerName", { n });
    set(t, get(t, get(t, get(t, me, "subclip"), "circleMC"), "customername"), "text",
        t->core()->atomToString(name)->toAtom());
    playMusic(t, self, "music_newholiday");
    BodyScope s(env);
    game::call(t, badges(t, self), "recordUnlockCustomer", { name });
}

void UnlockScreen_buildCustomer(ScriptObject* self, double p_customer, MethodEnv*)
{
    using namespace unlocks;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom customers = field(t, self, "customerData");
    const Atom model = construct(t, "customerMC");
    set(t, me, "customerClip", model);
    call(t, customers, "buildCustomer",
        { call(t, customers, "getCustomerClipName", { number(t, p_customer) }), model, kFalseAtom, kFalseAtom,
            kNullAtom });
    call(t, model, "gotoAndPlay", { textAtom(t, "outsideoverjoyed") });
    set(t, model, "scaleX", number(t, 0.8));
    set(t, model, "scaleY", number(t, 0.8));
    set(t, model, "x", intToAtom(141));
    set(t, model, "y", intToAtom(75));
    call(t, get(t, get(t, me, "subclip"), "circleMC"), "addChild", { model });
}

void UnlockScreen_destroyCustomer(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom model = get(t, me, "customerClip");
    if (atomIsNullOrUndefined(model))
        return;
    game::guarded(
        [&] {
            call(t, model, "stop");
            for (const char* part :
                { "body", "head", "eyes", "mouth", "neck", "front_shoe", "back_shoe", "fronthand", "backhand",
                    "front_upperarm", "back_upperarm", "front_forearm", "back_forearm" })
                call(t, get(t, model, part), "removeChildAt", { intToAtom(0) });
        },
        [&](const ScriptException&) {
            game::logError(t, game::text(t, "Error removing parts of customer"));
        });
    for (const char* part : { "hair", "back_hair" })
        game::guarded([&] { call(t, get(t, model, part), "removeChildAt", { intToAtom(0) }); });
    call(t, get(t, get(t, me, "subclip"), "circleMC"), "removeChild", { model });
    set(t, me, "customerClip", kNullAtom);
}

void UnlockScreen_destroy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // 1: the avatar and the item now playing (none for an empty lineup).
    game::guarded([&] {
        const Atom worker = get(t, me, "worker");
        if (!atomIsNullOrUndefined(worker)) {
            call(t, worker, "destroy");
            set(t, me, "worker", kNullAtom);
        }
        call(t, me, "destroyCurrentUnlock");
    });
    // 2-3
    const Atom clip = get(t, me, "clip");
    call(t, clip, "removeEventListener", { textAtom(t, "mouseDown"), method(t, me, "clickScreen") });
    call(t, clip, "removeEventListener", { textAtom(t, "enterFrame"), method(t, me, "updateScreen") });
    call(t, get(t, unlocks::moduleOf(self), "gameOverlay"), "removeChild", { clip });
    set(t, me, "clip", kNullAtom);
}

} // namespace tvmplus
