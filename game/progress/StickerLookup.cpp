// game/progress/StickerLookup.cpp: the album's sticker queries, the badges'
// saved progress and the drop-down that announces an earned badge or a
// special's progress, one banner at a time.
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/progress/BadgeParts.h"
#include "game/save/SaveCells.h"
#include "gen/game/Challenge.h"
#include "gen/game/ChallengeManager.h"
#include "gen/game/GameMembers.h"
#include "player/events/natives/EventObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tvmplus {

namespace progress_stickers {

// Gives null when the property is missing or is not an array. The loops below test for that in
// their conditions and then behave as they would for an empty list.
ArrayObject* listField(ScriptObject* self, std::string_view name)
{
    return dynamic_cast<ArrayObject*>(game::objectOf(game::get(self->toplevel(), self->toAtom(), name)));
}

// The first sticker of that SKU, by loose equality as the lookups compare.
Atom stickerOf(ScriptObject* self, String* sku)
{
    Toplevel* t = self->toplevel();
    ArrayObject* stickers = listField(self, gamelib::members::ChallengeManager::stickers);
    // A null SKU is looked up as null, which is loosely equal to undefined as well, so it finds
    // the first sticker whose SKU is missing.
    const Atom wanted = sku ? sku->toAtom() : kNullAtom;
    for (uint32_t i = 0; stickers && i < stickers->getLength(); ++i) {
        const Atom sticker = stickers->getUintProperty(i);
        // The comparison answers with an atom and not a C++ bool, hence the test against
        // kTrueAtom.
        if (t->core()->equals(game::get(t, sticker, gamelib::members::StickerData::sku), wanted) == kTrueAtom)
            return sticker;
    }
    return kNullAtom;
}

// Gives 0 when there is no such sticker, which a caller cannot tell from a real 0. getStickerData
// is the query that shows whether the sticker exists.
double stickerNumber(ScriptObject* self, String* sku, std::string_view name)
{
    const Atom sticker = stickerOf(self, sku);
    return atomIsNull(sticker) ? 0 : badgeparts::numberOf(self->toplevel(), sticker, name);
}

Atom listener(Toplevel* t, Atom me, std::string_view name)
{
    return game::method(t, me, name);
}

} // namespace progress_stickers

ScriptObject* ChallengeManager_getStickerData(ScriptObject* self, String* p_sku, MethodEnv*)
{
    return game::objectOf(progress_stickers::stickerOf(self, p_sku));
}

double ChallengeManager_getStickerX(ScriptObject* self, String* p_sku, MethodEnv*)
{
    return progress_stickers::stickerNumber(self, p_sku, "x");
}

double ChallengeManager_getStickerY(ScriptObject* self, String* p_sku, MethodEnv*)
{
    return progress_stickers::stickerNumber(self, p_sku, "y");
}

// Pages count from 0, so an unknown SKU gives the same answer as a sticker on the first page.
double ChallengeManager_getStickerPage(ScriptObject* self, String* p_sku, MethodEnv*)
{
    return progress_stickers::stickerNumber(self, p_sku, gamelib::members::StickerData::page);
}

// Takes the highest page number and adds one because pages count from 0: a highest page of 4 makes
// 5 pages. Empty pages in between are counted, and with no stickers at all the answer is still 1.
// A page that is not a number leaves the highest as it was.
double ChallengeManager_getTotalStickerPages(ScriptObject* self, MethodEnv*)
{
    ArrayObject* stickers = progress_stickers::listField(self, gamelib::members::ChallengeManager::stickers);
    double highest = 0;
    for (uint32_t i = 0; stickers && i < stickers->getLength(); ++i)
        highest = std::max(highest,
            badgeparts::numberOf(
                self->toplevel(), stickers->getUintProperty(i), gamelib::members::StickerData::page));
    return highest + 1;
}

// Collects the SKUs, not the sticker objects, in the order of the sticker list. The array is new
// on each call, and a page without stickers gives an empty one, not null.
ArrayObject* ChallengeManager_getStickersForPage(ScriptObject* self, double p_page, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ArrayObject* out = arrayClassOf(t)->newArray();
    ArrayObject* stickers = progress_stickers::listField(self, gamelib::members::ChallengeManager::stickers);
    for (uint32_t i = 0; stickers && i < stickers->getLength(); ++i) {
        const Atom sticker = stickers->getUintProperty(i);
        if (badgeparts::numberOf(t, sticker, gamelib::members::StickerData::page) == p_page)
            out->push(game::get(t, sticker, gamelib::members::StickerData::sku));
    }
    return out;
}

// The between-days panel asks this for every sticker of every customer: a
// badge of the Challenge class itself has its SKU read from its slot, where
// two texts are loosely equal when they are the same text and a missing SKU
// equals only a missing one; any other object is read and compared as
// script would.
double ChallengeManager_getChallengeIndexForSticker(ScriptObject* self, String* p_sku, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ArrayObject* badges = progress_stickers::listField(self, gamelib::members::ChallengeManager::badges);
    if (!badges)
        return -1;
    const Atom wanted = p_sku ? p_sku->toAtom() : kNullAtom;
    // Looked up once before the loop. If the class cannot be found, challengeTraits stays null and
    // every badge takes the script path below.
    const auto* challenge
        = static_cast<ClassClosure*>(game::objectOf(game::definition(t, "verodIred.data.Challenge")));
    const Traits* challengeTraits = challenge ? challenge->instanceTraits() : nullptr;
    for (uint32_t i = 0; i < badges->getLength(); ++i) {
        const Atom badge = badges->getUintProperty(i);
        ScriptObject* object = game::objectOf(badge);
        // The traits must be the very same object, since the slot read below relies on that exact
        // class's layout. An instance of a subclass fails the test and is read as script would
        // read it.
        if (object && challengeTraits && object->traits() == challengeTraits) {
            const String* sku = gamelib::ChallengeSlotsAccess<>(object).stickerSKU();
            if (String::equalsNullable(sku, p_sku))
                return i;
            // The slot comparison has already settled this badge, so the slower one is not tried
            // as well.
            continue;
        }
        if (t->core()->equals(game::get(t, badge, gamelib::members::Challenge::stickerSKU), wanted)
            == kTrueAtom)
            return i;
    }
    // The same -1 stands for a missing badge list and for a SKU that no badge carries.
    return -1;
}

// Finds the SKU for a badge number that arrives as a double. The fraction is dropped, so 2.9 reads
// badge 2, and an index that is not a number fails both comparisons. An index out of range or an
// SKU that is not a string gives the text at the end and not null.
String* ChallengeManager_getStickerForChallenge(ScriptObject* self, double p_index, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ArrayObject* badges = progress_stickers::listField(self, gamelib::members::ChallengeManager::badges);
    if (badges && p_index > -1 && p_index < badges->getLength()) {
        const Atom sku = game::get(
            t, badges->getUintProperty(uint32_t(p_index)), gamelib::members::Challenge::stickerSKU);
        if (atomIsString(sku))
            return atomPointer<String>(sku);
    }
    return game::text(t, "");
}

// Answers true at the first badge that is a quest, is not yet earned, is not locked and has not
// been viewed. The questions are asked in the order written and stop at the first that rules the
// badge out. With no badge list the answer is false.
bool ChallengeManager_hasNewStickerQuests(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom user = game::get(t, game::get(t, me, gamelib::members::ChallengeManager::gameObj), "userData");
    ArrayObject* badges = progress_stickers::listField(self, gamelib::members::ChallengeManager::badges);
    TvmCore* core = t->core();
    for (uint32_t i = 0; badges && i < badges->getLength(); ++i) {
        const Atom index = game::number(t, i);
        if (!core->atomToBoolean(game::call(t, user, gamelib::members::UserData::hasBadge, { index }))
            && core->atomToBoolean(
                game::call(t, me, gamelib::members::ChallengeManager::getBadgeIsQuest, { index }))
            && !core->atomToBoolean(
                game::call(t, me, gamelib::members::ChallengeManager::shouldLockBadge, { index }))
            && !core->atomToBoolean(
                game::call(t, user, gamelib::members::UserData::hasViewedBadge, { index })))
            return true;
    }
    return false;
}

// Compares the sticker list with the badges and only writes to the log; neither list is changed.
// It starts from a copy of all SKUs and strikes one out for each badge, so what is left at the end
// belongs to no badge.
void ChallengeManager_verifyStickers(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    game::logError(t, game::text(t, "DEBUG - VERIFYING STICKERS....."));
    ArrayObject* stickers = progress_stickers::listField(self, gamelib::members::ChallengeManager::stickers);
    ArrayObject* badges = progress_stickers::listField(self, gamelib::members::ChallengeManager::badges);
    ArrayObject* leftover = arrayClassOf(t)->newArray();
    for (uint32_t i = 0; stickers && i < stickers->getLength(); ++i)
        leftover->push(game::get(t, stickers->getUintProperty(i), gamelib::members::StickerData::sku));
    for (uint32_t j = 0; badges && j < badges->getLength(); ++j) {
        const Atom badge = badges->getUintProperty(j);
        const Atom sku = game::get(t, badge, gamelib::members::Challenge::stickerSKU);
        // A badge without a SKU is reported with its index and title, then skipped, so that the
        // missing value is not looked for among the stickers.
        if (atomIsNullOrUndefined(sku)) {
            game::logError(t,
                game::join(t,
                    { game::textAtom(t, " >> Sticker Not Set: "), game::number(t, j), game::textAtom(t, ": "),
                        game::get(t, badge, "title") }));
            continue;
        }
        // Each match uses up one entry. With stickers a, b and c and two badges that both name a,
        // the first badge removes a, the second is logged as unknown, and b and c are reported as
        // unused.
        const double at = game::positionOf(t, leftover, sku);
        if (at > -1)
            game::call(t, leftover->toAtom(), "splice", { game::number(t, at), game::number(t, 1) });
        else
            game::logError(t, game::join(t, { game::textAtom(t, " >> Unknown Sticker: "), sku }));
    }
    if (leftover->getLength() > 0)
        game::logError(
            t, game::join(t, { game::textAtom(t, " >> >> Unused Stickers: "), leftover->toAtom() }));
}

// Goes through each badge's own clearTally and does not write the tally directly.
void ChallengeManager_resetAllTallies(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ArrayObject* badges = progress_stickers::listField(self, gamelib::members::ChallengeManager::badges);
    for (uint32_t i = 0; badges && i < badges->getLength(); ++i)
        game::call(t, badges->getUintProperty(i), gamelib::members::Challenge::clearTally, { kTrueAtom });
}

// Gives the tallies in badge order without any SKU or name beside them. populateMedalProgress
// matches them up again by position, so a saved list fits only while the badges keep their order;
// new ones have to go at the end.
ArrayObject* ChallengeManager_getMedalProgressArray(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ArrayObject* progress = arrayClassOf(t)->newArray();
    ArrayObject* badges = progress_stickers::listField(self, gamelib::members::ChallengeManager::badges);
    for (uint32_t i = 0; badges && i < badges->getLength(); ++i)
        progress->push(game::get(t, badges->getUintProperty(i), gamelib::members::any::tally));
    return progress;
}

void ChallengeManager_populateMedalProgress(ScriptObject* self, ArrayObject* p_progress, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    TvmCore* core = t->core();
    ArrayObject* badges = progress_stickers::listField(self, gamelib::members::ChallengeManager::badges);
    // Up to the badges' count: a saved list's length is whatever the file
    // says (a sparse list of billions of cells would take hours to walk).
    const uint32_t count = p_progress && badges ? std::min(p_progress->getLength(), badges->getLength()) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const Atom entry = p_progress->getUintProperty(i);
        // An entry that script counts as false, such as null, undefined or a value that is not a
        // number, becomes 0. A saved list of 3, undefined and "7" sets 3, 0 and 7. Badges beyond
        // the end of the list keep the tally they had.
        const double value = core->atomToBoolean(entry) ? core->atomToNumber(entry) : 0;
        game::call(
            t, badges->getUintProperty(i), gamelib::members::Challenge::setTally, { game::number(t, value) });
    }
}

// ---- The drop-down.

void ChallengeManager_showEarningBadge(ScriptObject* self, double p_index, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    game::logDebug(t,
        game::join(t,
            { game::textAtom(t, "EARN BADGE #"), game::number(t, p_index),
                game::textAtom(t, ". ADD TO QUEUE!") }));
    // The index goes into one list and its kind into another, and the two belong together only by
    // position. Both must be pushed before the check below, which reads the first entry of each.
    progress_stickers::listField(self, gamelib::members::ChallengeManager::badgeQueue)
        ->push(game::number(t, p_index));
    progress_stickers::listField(self, gamelib::members::ChallengeManager::badgeQueueType)
        ->push(game::textAtom(t, "badge"));
    // Returns without doing anything if a banner is already up; the new entry then waits until
    // that banner has gone and animateBadgeDropdown calls the check again.
    game::call(t, self->toAtom(), gamelib::members::ChallengeManager::checkForDisplayingBadges);
}

// Shares the queue with the badges, but here the index is a special's number. The "special" pushed
// beside it is what keeps the two kinds of number apart.
void ChallengeManager_showSpecialProgress(ScriptObject* self, double p_index, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    game::logDebug(t, game::text(t, "SHOW PROGRESS ON TODAY'S SPECIAL"));
    progress_stickers::listField(self, gamelib::members::ChallengeManager::badgeQueue)
        ->push(game::number(t, p_index));
    progress_stickers::listField(self, gamelib::members::ChallengeManager::badgeQueueType)
        ->push(game::textAtom(t, "special"));
    game::call(t, self->toAtom(), gamelib::members::ChallengeManager::checkForDisplayingBadges);
}

namespace progress_stickers {

// A guarded step of the banner: its failure is logged and the banner goes on.
template <typename Step> void guarded(Toplevel* t, const char* prefix, Step step)
{
    try {
        step();
    } catch (const ScriptException& e) {
        // An exception that script may not catch is passed on and not logged, so a guarded step
        // cannot swallow it.
        if (e.isUncatchable())
            throw;
        game::logError(t, game::join(t, { game::textAtom(t, prefix), game::get(t, e.atom(), "message") }));
    }
}

// Writes to a text field that is a named child of the given face.
void setText(Toplevel* t, Atom face, std::string_view field, Atom value)
{
    game::set(t, game::get(t, face, field), "text", value);
}

} // namespace progress_stickers

// Builds the banner for the first entry in the queue and starts its slide. The entry stays in the
// queue while the banner is up; animateBadgeDropdown removes it at the end and calls this again
// for the next.
void ChallengeManager_checkForDisplayingBadges(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    TvmCore* core = t->core();
    const Atom me = self->toAtom();
    ArrayObject* queue = progress_stickers::listField(self, gamelib::members::ChallengeManager::badgeQueue);
    ArrayObject* kinds
        = progress_stickers::listField(self, gamelib::members::ChallengeManager::badgeQueueType);
    // A banner held in badgeDropdown blocks the next one, which keeps them one at a time. While
    // the drop-down is disabled, entries stay queued, and a later call can still show them.
    if (core->atomToBoolean(game::get(t, me, gamelib::members::ChallengeManager::dropdownDisabled))
        || !atomIsNullOrUndefined(game::get(t, me, gamelib::members::ChallengeManager::badgeDropdown))
        || !queue || queue->getLength() == 0)
        return;
    const double index = core->atomToNumber(queue->getUintProperty(0));
    const Atom kind = kinds ? kinds->getUintProperty(0) : kUndefinedAtom;
    const Atom module = game::get(t, me, gamelib::members::ChallengeManager::gameObj);
    const Atom banner = game::construct(t, "badgeDropdownMC");
    // Stored at once, so that a further check arriving while the banner is being filled returns at
    // the guard above.
    game::set(t, me, gamelib::members::ChallengeManager::badgeDropdown, banner);
    // With the children out of mouse input, a press anywhere on the banner has the banner itself
    // as its target.
    game::set(t, banner, "mouseEnabled", kTrueAtom);
    game::set(t, banner, "mouseChildren", kFalseAtom);
    game::set(t, banner, "tabEnabled", kFalseAtom);
    game::set(t, banner, "x", game::get(t, me, gamelib::members::ChallengeManager::dropdownX));
    // Becomes false only for a kind that is neither "badge" nor "special". Such a banner plays no
    // sound, but it still runs through its slide, which is what takes its entry off the queue.
    bool faced = true;
    if (badgeparts::isText(kind, "badge")) {
        const Atom panel = game::get(t, banner, "panel");
        // The banner clip carries a face for each kind, "panel" and "special". Each branch hides
        // the other's and fills its own.
        game::set(t, game::get(t, banner, "special"), "visible", kFalseAtom);
        progress_stickers::setText(t, panel, "title_txt", game::textAtom(t, badgeparts::badgeNumber(index)));
        progress_stickers::setText(t, panel, "description_txt",
            game::call(t, me, gamelib::members::ChallengeManager::getChallengeDescription,
                { game::number(t, index) }));
        // The sticker is the part that depends on finding artwork by name, so it is guarded: if it
        // fails, the banner still comes down with its title and description.
        progress_stickers::guarded(t, "Error setting up sticker for dropdown: ", [&] {
            // Removes a sticker still held from before, so that the field does not lose track of
            // one that is on display.
            const Atom held = game::get(t, me, gamelib::members::ChallengeManager::badgeDropdownSticker);
            if (!atomIsNullOrUndefined(held)) {
                const Atom parent = game::get(t, held, "parent");
                if (!atomIsNullOrUndefined(parent))
                    game::call(t, parent, "removeChild", { held });
                game::set(t, me, gamelib::members::ChallengeManager::badgeDropdownSticker, kNullAtom);
            }
            const Atom name = game::join(t,
                { game::textAtom(t, "stix_"),
                    game::call(t, me, gamelib::members::ChallengeManager::getStickerForChallenge,
                        { game::number(t, index) }) })
                                  ->toAtom();
            const Atom sticker = game::call(t, game::definition(t, "quillane.api.utils.ClipUtility"),
                gamelib::members::ClipUtility::getNewMovieClip, { name, kFalseAtom, kFalseAtom });
            // Stored before it is set up and attached. If a later line throws, the field still
            // holds it and the clean-up finds it; that clean-up tests for a parent because the
            // sticker may not have been given one.
            game::set(t, me, gamelib::members::ChallengeManager::badgeDropdownSticker, sticker);
            game::set(t, sticker, "scaleX", game::number(t, 0.6));
            game::set(t, sticker, "scaleY", game::number(t, 0.6));
            game::set(t, sticker, "x", game::number(t, 29));
            game::set(t, sticker, "y", game::number(t, 25.5));
            game::set(t, game::get(t, sticker, "lines"), "visible", kFalseAtom);
            game::call(t, sticker, "gotoAndStop", { game::number(t, 1) });
            // Away from iOS the sticker is cached as a bitmap drawn through a 1.6 matrix. The
            // matrix is set before caching is switched on.
            if (!core->atomToBoolean(game::get(t, module, gamelib::members::GameModule::isIOS))) {
                const Atom matrix = game::construct(t, "vexa.geom.Matrix",
                    { game::number(t, 1.6), game::number(t, 0), game::number(t, 0), game::number(t, 1.6) });
                game::set(t, sticker, "cacheAsBitmapMatrix", matrix);
                game::set(t, sticker, "cacheAsBitmap", kTrueAtom);
            }
            game::call(t, panel, "addChild", { sticker });
        });
    } else if (badgeparts::isText(kind, "special")) {
        const Atom face = game::get(t, banner, gamelib::members::FurniData::special);
        game::set(t, game::get(t, banner, "panel"), "visible", kFalseAtom);
        const Atom special = game::call(t, game::get(t, module, gamelib::members::GameModule::gameData),
            gamelib::members::GameData::getSpecial, { game::number(t, index) });
        // An unknown special is only logged. The banner still comes down and the sound still
        // plays, so the queue moves on as usual.
        if (atomIsNullOrUndefined(special)) {
            game::logError(t, game::text(t, "Error with special dropdown."));
        } else {
            progress_stickers::setText(t, face, "title_txt", game::get(t, special, "title"));
            progress_stickers::setText(
                t, face, "bonus_txt", game::call(t, special, gamelib::members::SpecialItem::getBonusString));
            const double stars = core->atomToNumber(
                game::call(t, game::get(t, module, gamelib::members::GameModule::userData),
                    gamelib::members::UserData::getSpecialStars, { game::number(t, index) }));
            // With 3 stars, star1 to star3 are visible and star4 and star5 are hidden. All five
            // are set each time, so nothing depends on how the clip was drawn.
            for (int n = 1; n <= 5; ++n)
                game::set(t, game::get(t, face, "star" + std::to_string(n)), "visible",
                    stars >= n ? kTrueAtom : kFalseAtom);
            progress_stickers::guarded(t, "Error adding special icon: ", [&] {
                // The pixels belong to the customer manager and the banner only borrows them. That
                // is why the clean-up in animateBadgeDropdown detaches them without disposing of
                // them.
                const Atom bitmapData
                    = game::get(t, game::get(t, module, gamelib::members::GameModule::customerManager),
                        gamelib::members::CustomerManager::specialBMP);
                const bool smooth
                    = !core->atomToBoolean(game::get(t, module, gamelib::members::GameModule::isSmallScreen));
                const Atom logo = game::construct(t, "vexa.display.Bitmap",
                    { bitmapData, game::textAtom(t, "auto"), smooth ? kTrueAtom : kFalseAtom });
                game::set(t, me, gamelib::members::ChallengeManager::badgeDropdownBitmap, logo);
                // The division offsets artwork made at a larger scale: an upscale amount of 1
                // gives 0.3 and an amount of 2 gives 0.15.
                const double scale = 0.3
                    * (1 / badgeparts::numberOf(t, module, gamelib::members::GameModule::upscaleAmount));
                game::set(t, logo, "scaleX", game::number(t, scale));
                game::set(t, logo, "scaleY", game::number(t, scale));
                game::set(t, logo, "x", game::number(t, 6));
                game::set(t, logo, "y", game::number(t, 2));
                game::call(t, face, "addChild", { logo });
            });
        }
    } else {
        faced = false;
    }
    if (faced)
        game::call(t, game::get(t, module, gamelib::members::GameModule::soundManager),
            gamelib::members::SoundManager::playSound, { game::textAtom(t, "getstar.wav") });
    // 0 is the slide-in phase. The previous banner left the timer at the full wait, so without
    // this reset the new one would start out in the slide-out phase.
    game::set(t, me, gamelib::members::ChallengeManager::dropdownOnScreenTimer, game::number(t, 0));
    // The banner starts its own height above the top: a height of 60 gives -60. The same value is
    // kept in dropdownStartY, as the slide-in measures from it and the slide-out returns to it.
    const double top = 0 - badgeparts::numberOf(t, me, gamelib::members::ChallengeManager::dropdownHeight);
    game::set(t, me, gamelib::members::ChallengeManager::dropdownStartY, game::number(t, top));
    game::set(t, banner, "y", game::number(t, top));
    game::call(t, game::get(t, module, gamelib::members::GameModule::badgeOverlay), "addChild", { banner });
    // From here on the enterFrame event drives everything; this function returns while the banner
    // is still above the edge.
    game::call(t, banner, "addEventListener",
        { game::textAtom(t, "enterFrame"),
            progress_stickers::listener(t, me, gamelib::members::ChallengeManager::animateBadgeDropdown) });
    game::call(t, banner, "addEventListener",
        { game::textAtom(t, "mouseDown"),
            progress_stickers::listener(t, me, gamelib::members::ChallengeManager::clickBadgeDropdown) });
}

// Runs once per frame, and the timer says which phase it is in: 0 slides in, the values from 1 up
// to the wait count the frames on show, and the wait itself slides out. The last step of the
// slide-out clears everything and asks for the next banner.
void ChallengeManager_animateBadgeDropdown(ScriptObject* self, EventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom banner = game::get(t, me, gamelib::members::ChallengeManager::badgeDropdown);
    if (atomIsNullOrUndefined(banner))
        return;
    const double timer
        = badgeparts::numberOf(t, me, gamelib::members::ChallengeManager::dropdownOnScreenTimer);
    const double y = badgeparts::numberOf(t, banner, "y");
    const double top = badgeparts::numberOf(t, me, gamelib::members::ChallengeManager::dropdownStartY);
    // The resting place is the start plus the height, so a banner that starts at -60 with a height
    // of 60 comes to rest at 0.
    const double shown
        = top + badgeparts::numberOf(t, me, gamelib::members::ChallengeManager::dropdownHeight);
    const double speed = badgeparts::numberOf(t, me, gamelib::members::ChallengeManager::dropdownSpeed);
    if (timer == 0) {
        if (y < shown) {
            const double d = shown - y;
            // Moves a fixed share of the distance left, so the banner slows as it arrives. From
            // -60 towards 0 with a speed of 4 it goes to -45 and then to -33.75.
            game::set(t, banner, "y", game::number(t, y + d / speed));
            // Steps of this kind get ever closer without arriving, so once the distance before the
            // step was 1 or less, the banner is put exactly in place. Setting the timer to 1
            // starts the time on show.
            if (d >= -1 && d <= 1) {
                game::set(t, banner, "y", game::number(t, shown));
                game::set(
                    t, me, gamelib::members::ChallengeManager::dropdownOnScreenTimer, game::number(t, 1));
            }
        }
        return;
    }
    // A test for equality, with a timer that rises by 1 each frame, so the wait has to be a whole
    // number the count will land on. The timer then stays there for the whole slide-out.
    if (timer == badgeparts::numberOf(t, me, gamelib::members::ChallengeManager::dropdownOnScreenWait)) {
        if (!(y > top))
            return;
        const double d = top - y;
        game::set(t, banner, "y", game::number(t, y + d / speed));
        // The clean-up below waits until the banner is within 1 of its start.
        if (!(d >= -1 && d <= 1))
            return;
        // Takes the object held in a field off its parent, if it has one, and clears the field. An
        // empty field is passed over, so the bitmap and the sticker can both be dropped whichever
        // kind of banner this was.
        const auto drop = [&](std::string_view field) {
            const Atom held = game::get(t, me, field);
            if (atomIsNullOrUndefined(held))
                return;
            const Atom parent = game::get(t, held, "parent");
            if (!atomIsNullOrUndefined(parent))
                game::call(t, parent, "removeChild", { held });
            game::set(t, me, field, kNullAtom);
        };
        // Lets go of the borrowed pixels before the bitmap is dropped; they stay with the customer
        // manager.
        const Atom logo = game::get(t, me, gamelib::members::ChallengeManager::badgeDropdownBitmap);
        if (!atomIsNullOrUndefined(logo))
            game::set(t, logo, "bitmapData", kNullAtom);
        drop(gamelib::members::ChallengeManager::badgeDropdownBitmap);
        drop(gamelib::members::ChallengeManager::badgeDropdownSticker);
        game::call(t, banner, "removeEventListener",
            { game::textAtom(t, "enterFrame"),
                progress_stickers::listener(
                    t, me, gamelib::members::ChallengeManager::animateBadgeDropdown) });
        game::call(t, banner, "removeEventListener",
            { game::textAtom(t, "mouseDown"),
                progress_stickers::listener(t, me, gamelib::members::ChallengeManager::clickBadgeDropdown) });
        // Must come before the check at the end, which returns at once while badgeDropdown is
        // still set.
        drop(gamelib::members::ChallengeManager::badgeDropdown);
        // Only now does the finished entry leave the queue. Both lists are shifted together, or
        // the indexes and kinds would no longer line up, and both before the check, which would
        // otherwise show the same entry again.
        game::call(t, game::get(t, me, gamelib::members::ChallengeManager::badgeQueue), "shift");
        game::call(t, game::get(t, me, gamelib::members::ChallengeManager::badgeQueueType), "shift");
        game::call(t, me, gamelib::members::ChallengeManager::checkForDisplayingBadges);
        return;
    }
    game::set(t, me, gamelib::members::ChallengeManager::dropdownOnScreenTimer, game::number(t, timer + 1));
}

// Ends the time on show early by setting the timer one short of the wait. With a wait of 90 it
// becomes 89, the next frame counts to 90 and the one after starts the slide-out. A press during
// the slide-in works too: the timer is no longer 0, so the banner turns back from where it is. The
// wait must be at least 2, since a wait of 1 would give 0, the slide-in phase.
void ChallengeManager_clickBadgeDropdown(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    game::set(t, self->toAtom(), gamelib::members::ChallengeManager::dropdownOnScreenTimer,
        game::number(t,
            badgeparts::numberOf(t, self->toAtom(), gamelib::members::ChallengeManager::dropdownOnScreenWait)
                - 1));
}

} // namespace tvmplus
