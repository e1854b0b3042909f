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
#include "gen/game/GameMembers.h"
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
    // The text that add pushes into lineupTypes and that currentKind reads back; setupNewUnlock
    // picks the clip by comparing the two, so both spellings must agree.
    std::string_view kind;
    // The class name that setupNewUnlock passes to construct for the item's clip.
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
    // Compared with the number from getMonth. A month that is not in the table, such as 4, opens
    // no season and gets only its holiday item.
    double month;
    // Used twice by setupNewUnlock: as the frame of labelMC to stop on and as the text given to
    // recordUnlockSeason, so a change here touches the art and the badges alike.
    const char* name;
};
constexpr Season kSeasons[] = { { 3, "spring" }, { 6, "summer" }, { 9, "fall" }, { 12, "winter" } };

// A tap cuts an item to its last six frames.
constexpr double kTapTail = 6;

using game::numberAt;

// Gives the null atom when the gameObj slot is empty, so callers get an Atom either way.
Atom moduleOf(ScriptObject* self)
{
    MovieClipObject* module = Screen(self).gameObj();
    return module ? module->toAtom() : kNullAtom;
}

// Reads a member of the game module, not of the screen; the screen's own members are read through
// self->toAtom().
Atom field(Toplevel* t, ScriptObject* self, const char* name)
{
    return get(t, moduleOf(self), name);
}

// Appends one item. lineupTypes and lineupDetails run in parallel: entry i of one belongs to entry
// i of the other, so an item without a detail still pushes an empty text.
void add(Toplevel* t, ScriptObject* self, const char* kind, Atom detail)
{
    call(t, get(t, self->toAtom(), gamelib::members::UnlockScreen::lineupTypes), "push",
        { textAtom(t, kind) });
    call(t, get(t, self->toAtom(), gamelib::members::UnlockScreen::lineupDetails), "push", { detail });
}

// Counts the fades too. Once decideLineup is done the count is therefore either 0 or at least 3,
// and 0 is what the other methods test for "nothing to show".
double itemCount(Toplevel* t, ScriptObject* self)
{
    return numberAt(t, get(t, self->toAtom(), gamelib::members::UnlockScreen::lineupTypes), "length");
}

// The kind at currentLineupIndex. An index below zero, or one past the end of the lineup, gives an
// empty string, which matches no kind in the comparisons of the callers.
std::string currentKind(Toplevel* t, ScriptObject* self)
{
    const double index = Screen(self).currentLineupIndex();
    if (index < 0)
        return {};
    // Array entries are reached by name, so the index, held as a double, goes through int64_t
    // first: 2.0 must become "2" and not "2.000000".
    const Atom kind = get(t, get(t, self->toAtom(), gamelib::members::UnlockScreen::lineupTypes),
        std::to_string(int64_t(index)));
    return atomIsNullOrUndefined(kind) ? std::string()
                                       : StringUtf8Copy(t->core()->atomToString(kind)).c_str();
}

void playMusic(Toplevel* t, ScriptObject* self, const char* clip)
{
    call(t, field(t, self, gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::playMusicClip, { textAtom(t, clip) });
}

Atom badges(Toplevel* t, ScriptObject* self)
{
    return field(t, self, gamelib::members::GameModule::challengeManager);
}

// Builds the avatar for the circle of the item now playing. The subclip member must already hold
// that item's clip, because circleMC is looked up in it; look names the module's member that holds
// the avatar's data.
Atom newAvatar(Toplevel* t, ScriptObject* self, const char* look, double x, double y, double scale)
{
    const Atom module = moduleOf(self);
    return construct(t, "verodIred.models.Worker",
        { module, get(t, get(t, self->toAtom(), gamelib::members::UnlockScreen::subclip), "circleMC"),
            get(t, module, look), number(t, x), number(t, y), number(t, scale), kFalseAtom, kFalseAtom,
            kFalseAtom, kFalseAtom });
}

} // namespace unlocks

// The order matters: the two arrays and gameObj must be in place before decideLineup, which pushes
// into the arrays and reads all its facts through the module, and setupScreen chooses what to
// display from the lineup that decideLineup leaves.
void UnlockScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, bool p_hired, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    set(t, self->toAtom(), gamelib::members::UnlockScreen::lineupTypes, construct(t, "Array"));
    set(t, self->toAtom(), gamelib::members::UnlockScreen::lineupDetails, construct(t, "Array"));
    unlocks::Screen(self).setGameObj(p_gameObj);
    call(t, self->toAtom(), gamelib::members::UnlockScreen::decideLineup,
        { p_hired ? kTrueAtom : kFalseAtom });
    call(t, self->toAtom(), gamelib::members::UnlockScreen::setupScreen);
}

// Fills the lineup in the order it will be played: hire, payday, season, holiday, customer,
// toppings, with the fades put round them at the end. When a waiter has to be hired first it
// leaves the lineup empty and sets shouldShowNewHire instead.
void UnlockScreen_decideLineup(ScriptObject* self, bool p_hired, MethodEnv*)
{
    using namespace unlocks;
    Toplevel* t = self->toplevel();
    const Atom user = field(t, self, "userData");
    // No day past the hiring day without a waiter.
    const double dayToHire
        = numberAt(t, definition(t, "verodIred.data.GameData"), gamelib::members::GameData::DAY_TO_HIRE);
    const double day = numberAt(t, user, gamelib::members::UserData::currentDay);
    // With a hiring day of 5, days 5 and later stop here until didCreateWaiter is true. The early
    // return leaves payday, month, customer and toppings undecided and lastMonthSeen untouched, so
    // the sequence that follows the hiring still finds them.
    if (get(t, user, gamelib::members::UserData::didCreateWaiter) != kTrueAtom && day >= dayToHire) {
        Screen(self).setShouldShowNewHire(true);
        return;
    }
    // The hired worker and payday, when they fall today.
    if (p_hired || day == dayToHire)
        add(t, self, "hire", get(t, user, gamelib::members::UserData::waiterName));
    // A plain if, not an else: a day can bring both the hired waiter and payday, and then the
    // waiter plays first.
    if (call(t, user, gamelib::members::UserData::isPayday) == kTrueAtom)
        add(t, self, "payday", textAtom(t, ""));
    // A new month of the rank's calendar: its season, if it opens one,
    // and its holiday; the starting month before the first new year has
    // neither.
    const Atom month = call(t, user, gamelib::members::UserData::getMonth);
    const double m = t->core()->atomToNumber(month);
    // lastMonthSeen is written only inside this branch. A month for which getHolidayMonth gives 0
    // is therefore not marked as seen, and its items can still come on a later day of the same
    // month once the value is above 0.
    if (m != numberAt(t, user, gamelib::members::UserData::lastMonthSeen)
        && t->core()->atomToNumber(call(t, user, gamelib::members::UserData::getHolidayMonth)) > 0) {
        // No month appears twice in the table, so at most one season is added. Month 6 gives
        // "season" with "summer" and then "holiday" with 6; month 7 gives the holiday alone.
        for (const Season& season : kSeasons)
            if (season.month == m)
                add(t, self, "season", textAtom(t, season.name));
        // The detail stays the month's own value, not a name, because setupNewUnlock uses it as
        // the frame of labelMC and turns it into a number for recordUnlockHoliday.
        add(t, self, "holiday", month);
        set(t, user, gamelib::members::UserData::lastMonthSeen, month);
    }
    // A new customer, then the toppings to reveal.
    const Atom customers = field(t, self, gamelib::members::GameModule::customerManager);
    // The kind is written here through a member-name constant. Its text has to stay equal to the
    // "customer" entry of kItems, or setupNewUnlock would find no clip for it; the same holds for
    // the topping kind below.
    if (get(t, customers, gamelib::members::CustomerManager::showNewCustomer) == kTrueAtom)
        add(t, self, gamelib::members::Challenge::customer,
            get(t, customers, gamelib::members::CustomerManager::showNewCustomerNum));
    // Each topping becomes an item of its own, with its key as the detail, so three toppings play
    // three clips one after the other.
    const Atom toppings = call(t, user, gamelib::members::UserData::getAllToppingsToReveal);
    for (int32_t i = 0, n = int32_t(numberAt(t, toppings, "length")); i < n; ++i)
        add(t, self, gamelib::members::any::topping, get(t, toppings, std::to_string(i)));
    // The fades around a lineup that shows anything.
    const Atom types = get(t, self->toAtom(), gamelib::members::UnlockScreen::lineupTypes);
    // Hire and payday become fadein, hire, payday, fadeout. An empty lineup gets no fades and
    // stays at length 0, which setupScreen and updateScreen rely on.
    if (itemCount(t, self) > 0) {
        // The fade in goes to the front of both arrays. Shifting only one would pair every later
        // item with its neighbour's detail.
        call(t, types, "unshift", { textAtom(t, "fadein") });
        call(t, get(t, self->toAtom(), gamelib::members::UnlockScreen::lineupDetails), "unshift",
            { textAtom(t, "") });
        add(t, self, "fadeout", textAtom(t, ""));
    }
    // The lineup goes to the log.
    game::logDebug(t, join(t, { textAtom(t, "Unlocks: "), call(t, types, "join", { textAtom(t, ",") }) }));
}

// Puts up one of three clips: a holder for the items, a barred screen ahead of the hiring screen,
// or a plain black frame. Each one goes into the clip member, since updateScreen does nothing
// while that is empty.
void UnlockScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    using namespace unlocks;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Atom clip;
    if (itemCount(t, self) > 0) {
        call(t, field(t, self, gamelib::members::GameModule::soundManager),
            gamelib::members::SoundManager::switchMusic, { textAtom(t, "none") });
        clip = construct(t, "vexa.display.MovieClip");
        set(t, me, gamelib::members::UnlockScreen::clip, clip);
        // Only this branch listens for taps, as the other two have no item to cut short.
        call(t, clip, "addEventListener",
            { textAtom(t, "mouseDown"), method(t, me, gamelib::members::UnlockScreen::clickScreen) });
        // Starts the first item, the fade in. The clip member must be set by now because
        // setupNewUnlock adds the item's clip to it.
        call(t, me, gamelib::members::UnlockScreen::setupNewUnlock);
        set(t, clip, "scaleX", number(t, 0.661));
        set(t, clip, "scaleY", number(t, 0.661));
        set(t, clip, "x", intToAtom(28));
        set(t, clip, "y", number(t, 11.5));
    } else if (Screen(self).shouldShowNewHire()) {
        clip = construct(t, "screenWithBarsMC");
        set(t, me, gamelib::members::UnlockScreen::clip, clip);
    } else {
        // A black frame over the widest stage until the day-start scene.
        clip = construct(t, "vexa.display.MovieClip");
        set(t, me, gamelib::members::UnlockScreen::clip, clip);
        const Atom graphics = get(t, clip, "graphics");
        call(t, graphics, "beginFill", { intToAtom(0), intToAtom(1) });
        // The rectangle runs from -200 to 700 across and from -100 to 420 down, which takes in the
        // 480 wide stage with its 107 on each side, -107 to 587.
        call(t, graphics, "drawRect", { intToAtom(-200), intToAtom(-100), intToAtom(900), intToAtom(520) });
    }
    // destroy takes the clip out of this same gameOverlay, so the two must name the same parent.
    call(t, field(t, self, gamelib::members::GameModule::gameOverlay), "addChild", { clip });
    // Added in all three cases. Even with an empty lineup the move to the next screen is made by
    // updateScreen on a later frame, not from inside the constructor.
    call(t, clip, "addEventListener",
        { textAtom(t, "enterFrame"), method(t, me, gamelib::members::UnlockScreen::updateScreen) });
}

// Cuts the item now playing short to its last six frames.
void UnlockScreen_clickScreen(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    game::guarded([&] {
        // There is no item clip between destroyCurrentUnlock and the next set-up, and a tap then
        // does nothing.
        const Atom subclip = get(t, self->toAtom(), gamelib::members::UnlockScreen::subclip);
        if (atomIsNullOrUndefined(subclip))
            return;
        const double last = unlocks::numberAt(t, subclip, "totalFrames");
        // In a clip of 60 frames a tap at frame 30 jumps to 54, while one at 55 changes nothing,
        // so repeated taps cannot hold the tail back. In a clip of 5 frames the limit is -1, which
        // no current frame reaches, so it plays through.
        if (unlocks::numberAt(t, subclip, "currentFrame") <= last - unlocks::kTapTail)
            call(t, subclip, "gotoAndPlay", { number(t, last - unlocks::kTapTail) });
    });
}

// Runs once a frame and drives the whole sequence: it hands over at once when there is nothing to
// show, and otherwise keeps the avatar moving and waits for the item's last frame before going on.
void UnlockScreen_updateScreen(ScriptObject* self, EventObject*, MethodEnv* env)
{
    using namespace unlocks;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Screen screen(self);
    // destroy sets the clip to null, so an update that still arrives after it ends here.
    if (!screen.clip() || !screen.gameObj())
        return;
    if (itemCount(t, self) == 0) {
        if (screen.shouldShowNewHire()) {
            game::logDebug(t, game::text(t, "Show the NEW HIRE screen before doing anything!"));
            call(t, me, gamelib::members::UnlockScreen::showNewHireScreen);
        } else {
            game::logDebug(t, game::text(t, "No unlocks."));
            call(t, me, gamelib::members::UnlockScreen::finishUnlocks);
        }
        // The hand-over asks the module to remove this screen, so nothing of the screen is touched
        // after it.
        return;
    }
    const std::string kind = currentKind(t, self);
    BodyScope s(env);
    // The avatar is advanced from here, and only for the two kinds whose set-up creates one.
    if ((kind == "payday" || kind == "hire") && screen.worker())
        game::call(t, screen.worker()->toAtom(), gamelib::members::verodIred_models_Worker::animateModel,
            { kNullAtom });
    const Atom subclip = get(t, me, gamelib::members::UnlockScreen::subclip);
    if (atomIsNullOrUndefined(subclip))
        return;
    // The test is for equality, so sound and burst come on the one frame that matches moneyFrame.
    // A tap that jumps beyond that frame leaves them out.
    if (kind == "payday" && numberAt(t, subclip, "currentFrame") == screen.moneyFrame()) {
        call(t, field(t, self, gamelib::members::GameModule::soundManager),
            gamelib::members::SoundManager::playSound, { textAtom(t, "multicoin.wav") });
        call(t, get(t, subclip, "starburst"), "gotoAndPlay", { intToAtom(2) });
    }
    // The item is over when its clip stands on its last frame; until then the lineup does not
    // move.
    if (numberAt(t, subclip, "currentFrame") != numberAt(t, subclip, "totalFrames"))
        return;
    // With four items and index 2, next is 3 and the fade out is set up; with index 3, next is 4,
    // which is not below 4, and the sequence ends.
    const double next = screen.currentLineupIndex() + 1, count = itemCount(t, self);
    if (next < count) {
        game::logDebug(t,
            join(t,
                { number(t, next), textAtom(t, " < "), number(t, count),
                    textAtom(t, " -- Do the next unlock.") }));
        // The old item must go first: destroyCurrentUnlock finds out what to free from
        // currentLineupIndex, and setupNewUnlock raises that index.
        call(t, me, gamelib::members::UnlockScreen::destroyCurrentUnlock);
        call(t, me, gamelib::members::UnlockScreen::setupNewUnlock);
    } else {
        game::logDebug(t, game::text(t, "Finished with the unlock lineup."));
        // The last item is still in place here; destroy is what takes it down.
        call(t, me, gamelib::members::UnlockScreen::finishUnlocks);
    }
}

// Moves the index on by one, builds that item's clip and runs the set-up for its kind. The index
// is raised before the kind and detail are read, so both belong to the new item.
void UnlockScreen_setupNewUnlock(ScriptObject* self, MethodEnv* env)
{
    using namespace unlocks;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Screen screen(self);
    // On to the next unlock in the lineup.
    screen.setCurrentLineupIndex(screen.currentLineupIndex() + 1);
    const std::string kind = currentKind(t, self);
    const Atom detail = get(t, get(t, me, gamelib::members::UnlockScreen::lineupDetails),
        std::to_string(int64_t(screen.currentLineupIndex())));
    // The item's clip and its set-up.
    const Item* item = nullptr;
    // The kinds in the table are distinct, so at most one entry matches. A kind that is not listed
    // leaves item null and gets an empty MovieClip.
    for (const Item& each : kItems)
        if (each.kind == kind)
            item = &each;
    // The clip is stored as subclip before any set-up runs, since the set-up methods take no
    // argument and look up circleMC or starburst through that member.
    const Atom subclip = construct(t, item ? item->symbol : "vexa.display.MovieClip");
    set(t, me, gamelib::members::UnlockScreen::subclip, subclip);
    BodyScope s(env);
    // The two fades match no branch: they need only their clip.
    if (kind == "payday")
        call(t, me, gamelib::members::UnlockScreen::setupPayDay);
    else if (kind == "hire")
        call(t, me, gamelib::members::UnlockScreen::setupNewHire);
    else if (kind == "topping")
        call(t, me, gamelib::members::UnlockScreen::setupTopping);
    else if (kind == "customer")
        call(t, me, gamelib::members::UnlockScreen::setupCustomer);
    else if (kind == "holiday") {
        call(t, get(t, subclip, "labelMC"), "gotoAndStop", { detail });
        playMusic(t, self, "music_newcustomer");
        // The badge call wants the month as a number, while the season's below wants its name as
        // text.
        game::call(t, badges(t, self), gamelib::members::ChallengeManager::recordUnlockHoliday,
            { number(t, t->core()->atomToNumber(detail)) });
    } else if (kind == "season") {
        call(t, get(t, subclip, "labelMC"), "gotoAndStop", { detail });
        playMusic(t, self, "music_newseason");
        game::call(t, badges(t, self), gamelib::members::ChallengeManager::recordUnlockSeason,
            { t->core()->atomToString(detail)->toAtom() });
    }
    // The unlock's art goes under the screen's own.
    call(t, get(t, me, gamelib::members::UnlockScreen::clip), "addChildAt", { subclip, intToAtom(0) });
}

// Frees what the current item's set-up created and then the item's clip. It works from
// currentKind, so it must be called while the index still points at the item to be removed.
void UnlockScreen_destroyCurrentUnlock(ScriptObject* self, MethodEnv*)
{
    using namespace unlocks;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const std::string kind = currentKind(t, self);
    if (kind == "payday" || kind == "hire") {
        const Atom worker = get(t, me, gamelib::members::UnlockScreen::worker);
        if (!atomIsNullOrUndefined(worker)) {
            call(t, worker, gamelib::members::any::destroy);
            set(t, me, gamelib::members::UnlockScreen::worker, kNullAtom);
        }
    } else if (kind == "customer") {
        // Must come before subclip is cleared below, because destroyCustomer takes the model out
        // of that clip's circleMC.
        call(t, me, gamelib::members::UnlockScreen::destroyCustomer);
    } else if (kind == "topping") {
        const Atom topping = get(t, me, gamelib::members::UnlockScreen::toppingClip);
        if (!atomIsNullOrUndefined(topping)) {
            // setupTopping may have stopped on an error after making the clip but before adding it
            // to the circle, so the clip can be without a parent.
            const Atom parent = get(t, topping, "parent");
            if (!atomIsNullOrUndefined(parent))
                call(t, parent, "removeChild", { topping });
            set(t, me, gamelib::members::UnlockScreen::toppingClip, kNullAtom);
        }
    }
    // An empty lineup never had a subclip. destroy reaches this line in that case too, which is
    // why it makes the call inside guarded.
    call(t, get(t, me, gamelib::members::UnlockScreen::clip), "removeChild",
        { get(t, me, gamelib::members::UnlockScreen::subclip) });
    set(t, me, gamelib::members::UnlockScreen::subclip, kNullAtom);
}

void UnlockScreen_finishUnlocks(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom module = unlocks::moduleOf(self);
    // The day-start scene is asked for before this screen is removed. The module is held in a
    // local, so the second call does not depend on the screen's slot.
    call(t, module, gamelib::members::GameModule::showStartDayScreen);
    call(t, module, gamelib::members::GameModule::removeUnlockScreen);
}

void UnlockScreen_showNewHireScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom module = unlocks::moduleOf(self);
    call(t, module, gamelib::members::GameModule::showNewHireScreen);
    call(t, module, gamelib::members::GameModule::removeUnlockScreen);
}

// This does more than display: it adds the wage to totalTips, so it must run once for a payday. A
// second call for the same item would pay the week again.
void UnlockScreen_setupPayDay(ScriptObject* self, MethodEnv* env)
{
    using namespace unlocks;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom user = field(t, self, "userData");
    playMusic(t, self, "endofday.wav");
    // Payday shows the avatar made from workerData, the hire item the one from waiterData.
    const Atom worker = newAvatar(t, self, gamelib::members::any::workerData, 130, 80, 1);
    set(t, me, gamelib::members::UnlockScreen::worker, worker);
    call(t, worker, gamelib::members::any::playAnimation, { textAtom(t, "payday") });
    set(t,
        get(t, get(t, get(t, get(t, me, gamelib::members::UnlockScreen::subclip), "starburst"), "burst"),
            "money"),
        "text",
        t->core()
            ->atomToString(call(t, user, gamelib::members::UserData::getWeeklyWage, { kTrueAtom }))
            ->toAtom());
    // The week's wage is paid into the tips; the next save keeps it.
    set(t, user, gamelib::members::UserData::totalTips,
        number(t,
            numberAt(t, user, gamelib::members::UserData::totalTips)
                + t->core()->atomToNumber(
                    call(t, user, gamelib::members::UserData::getWeeklyWage, { kFalseAtom }))));
    BodyScope s(env);
    // Recorded after the wage has been added, so totalTips already holds the new sum when the
    // manager is called.
    game::call(t, badges(t, self), gamelib::members::ChallengeManager::recordPayDay);
}

void UnlockScreen_setupNewHire(ScriptObject* self, MethodEnv*)
{
    using namespace unlocks;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    playMusic(t, self, "customer_overjoyed.wav");
    const Atom worker = newAvatar(t, self, gamelib::members::GameModule::waiterData, 138, 75, 0.85);
    set(t, me, gamelib::members::UnlockScreen::worker, worker);
    call(t, worker, gamelib::members::any::playAnimation, { textAtom(t, "levelup") });
    // The detail is the waiterName that decideLineup stored with the "hire" item.
    const Atom detail = get(t, get(t, me, gamelib::members::UnlockScreen::lineupDetails),
        std::to_string(int64_t(Screen(self).currentLineupIndex())));
    set(t, get(t, get(t, get(t, me, gamelib::members::UnlockScreen::subclip), "circleMC"), "customername"),
        "text", t->core()->atomToString(detail)->toAtom());
}

void UnlockScreen_setupTopping(ScriptObject* self, MethodEnv* env)
{
    using namespace unlocks;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom user = field(t, self, "userData");
    BodyScope s(env);
    // An error in any of these steps is logged and goes no further: the item's clip still plays to
    // its end and the lineup continues.
    game::guarded(
        [&] {
            // The key is made text once, and that same value serves for the lookup, for the frame
            // of the topping's art and for remembering it as revealed.
            const Atom key
                = t->core()
                      ->atomToString(get(t, get(t, me, gamelib::members::UnlockScreen::lineupDetails),
                          std::to_string(int64_t(Screen(self).currentLineupIndex()))))
                      ->toAtom();
            // toppingIndexes and toppingNames are parallel: a key found at place 4 has its name at
            // place 4 of the other.
            const Atom index
                = call(t, get(t, user, gamelib::members::UserData::toppingIndexes), "indexOf", { key });
            game::call(
                t, badges(t, self), gamelib::members::ChallengeManager::recordUnlockTopping, { kFalseAtom });
            const Atom circle = get(t, get(t, me, gamelib::members::UnlockScreen::subclip), "circleMC");
            set(t, get(t, circle, "customername"), "text",
                t->core()
                    ->atomToString(get(t, get(t, user, gamelib::members::UserData::toppingNames),
                        std::to_string(int64_t(t->core()->atomToNumber(index)))))
                    ->toAtom());
            // Stored as soon as it is made, so that destroyCurrentUnlock can find it even if a
            // later step throws.
            const Atom topping = construct(t, "newtopping_topping");
            set(t, me, gamelib::members::UnlockScreen::toppingClip, topping);
            call(t, topping, "gotoAndStop", { key });
            call(t, get(t, get(t, circle, "topping"), "inside"), "addChild", { topping });
            // Last on purpose of order: a topping whose set-up threw earlier is not remembered as
            // revealed.
            call(t, user, gamelib::members::UserData::rememberRevealedTopping, { key });
        },
        [&](const ScriptException& e) {
            game::logError(
                t, join(t, { textAtom(t, "Error with unlock screen: "), game::errorMessage(t, e) }));
        });
    // Outside the guard, so the music starts even when the set-up failed.
    playMusic(t, self, "music_newtopping");
}

void UnlockScreen_setupCustomer(ScriptObject* self, MethodEnv* env)
{
    using namespace unlocks;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // The number is read again from the customer manager and not from lineupDetails; decideLineup
    // took the item's detail from this same member.
    const Atom n = get(t, field(t, self, gamelib::members::GameModule::customerManager),
        gamelib::members::CustomerManager::showNewCustomerNum);
    const Atom customers = field(t, self, gamelib::members::GameModule::customerData);
    call(t, me, gamelib::members::UnlockScreen::buildCustomer, { n });
    const Atom name = call(t, customers, gamelib::members::CustomerData::getCustomerName, { n });
    set(t, get(t, get(t, get(t, me, gamelib::members::UnlockScreen::subclip), "circleMC"), "customername"),
        "text", t->core()->atomToString(name)->toAtom());
    playMusic(t, self, "music_newholiday");
    BodyScope s(env);
    game::call(t, badges(t, self), gamelib::members::ChallengeManager::recordUnlockCustomer, { name });
}

void UnlockScreen_buildCustomer(ScriptObject* self, double p_customer, MethodEnv*)
{
    using namespace unlocks;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom customers = field(t, self, gamelib::members::GameModule::customerData);
    const Atom model = construct(t, "customerMC");
    set(t, me, gamelib::members::UnlockScreen::customerClip, model);
    // The call goes to customerData; CustomerScreen only lends the constant for the method's name.
    // The model is passed in to be filled, so it has to exist first.
    call(t, customers, gamelib::members::CustomerScreen::buildCustomer,
        { call(t, customers, gamelib::members::any::getCustomerClipName, { number(t, p_customer) }), model,
            kFalseAtom, kFalseAtom, kNullAtom });
    call(t, model, "gotoAndPlay", { textAtom(t, "outsideoverjoyed") });
    set(t, model, "scaleX", number(t, 0.8));
    set(t, model, "scaleY", number(t, 0.8));
    set(t, model, "x", intToAtom(141));
    set(t, model, "y", intToAtom(75));
    // destroyCustomer removes the model from this same circleMC.
    call(t, get(t, get(t, me, gamelib::members::UnlockScreen::subclip), "circleMC"), "addChild", { model });
}

void UnlockScreen_destroyCustomer(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom model = get(t, me, gamelib::members::UnlockScreen::customerClip);
    // No model means it was never built or is already gone, so a second call does nothing.
    if (atomIsNullOrUndefined(model))
        return;
    // The thirteen parts share one guard: if one throws, those after it in the list are skipped
    // and a single line is logged. The model itself is still removed below.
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
    // Each hair part has a guard of its own, so a failure on one does not keep the other from
    // being cleared.
    for (const char* part : { "hair", "back_hair" })
        game::guarded([&] { call(t, get(t, model, part), "removeChildAt", { intToAtom(0) }); });
    call(
        t, get(t, get(t, me, gamelib::members::UnlockScreen::subclip), "circleMC"), "removeChild", { model });
    set(t, me, gamelib::members::UnlockScreen::customerClip, kNullAtom);
}

// Takes the screen down at any point of the sequence, also when no item was ever set up. The item
// goes first, while clip and subclip are still set, then the listeners, and the clip itself last.
void UnlockScreen_destroy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // The avatar and the item now playing (none for an empty lineup).
    game::guarded([&] {
        // The avatar is destroyed here whatever the current kind is. The member is then null, so
        // destroyCurrentUnlock does not destroy it a second time.
        const Atom worker = get(t, me, gamelib::members::UnlockScreen::worker);
        if (!atomIsNullOrUndefined(worker)) {
            call(t, worker, gamelib::members::any::destroy);
            set(t, me, gamelib::members::UnlockScreen::worker, kNullAtom);
        }
        call(t, me, gamelib::members::UnlockScreen::destroyCurrentUnlock);
    });
    // The screen's handlers are removed.
    const Atom clip = get(t, me, gamelib::members::UnlockScreen::clip);
    // setupScreen adds this listener only for a lineup with items; in the other cases there is
    // none to remove and the call has no effect.
    call(t, clip, "removeEventListener",
        { textAtom(t, "mouseDown"), method(t, me, gamelib::members::UnlockScreen::clickScreen) });
    call(t, clip, "removeEventListener",
        { textAtom(t, "enterFrame"), method(t, me, gamelib::members::UnlockScreen::updateScreen) });
    call(t, get(t, unlocks::moduleOf(self), gamelib::members::GameModule::gameOverlay), "removeChild",
        { clip });
    set(t, me, gamelib::members::UnlockScreen::clip, kNullAtom);
}

} // namespace tvmplus
