// game/catalog/CatalogueQueries.cpp: the queries every part of the game runs
// over the catalogue: look-ups by tag, the tags each shop section lists, the
// unlocks of a rank, the cookbook's ingredients, a month's holiday and sky,
// the sports teams. They read the catalogue and the save data and keep no
// state; only getUpgradeFromTag writes, the number of the upgrade it finds.
#include "game/catalog/CatalogueScan.h"
#include "gen/builtin/BuiltinBlock.h"
#include "gen/game/GameData.h"
#include "gen/game/GameMembers.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/vm/core/ScriptObject.h"

#include <algorithm>
#include <vector>

namespace tvmplus {

using namespace game;
using namespace catalog;

namespace {

// The order is the team numbering: GameData_getTeamSKU reads entry p_team - 1, so team 1 is
// "tomatoes" and team 7 is "crushers". Its upper bound of 7 is written out by hand and has to
// change together with this list.
constexpr const char* kTeams[]
    = { "tomatoes", "sizzlers", "hardshells", "coconuts", "flapjacks", "buffaloes", "crushers" };

// The first entry of the list whose tag is tag, with its position.
Atom findByTag(Toplevel* t, Atom list, const String* tag, uint32_t* position = nullptr)
{
    // The length is read once, before the first entry is looked at. When two entries share a tag,
    // the earlier one wins.
    for (uint32_t i = 0, n = lengthOf(t, list); i < n; ++i) {
        const Atom entry = elementOf(t, list, i);
        if (sameText(get(t, entry, gamelib::members::any::tag), tag)) {
            // The position counts from 0 and is written only on a match, so after a miss the
            // caller's variable keeps the value it had.
            if (position)
                *position = i;
            return entry;
        }
    }
    // A miss is null, not undefined. GameData_getUpgradeFromTag tests for null alone before it
    // writes to the entry, so this value must stay null.
    return kNullAtom;
}

// Turns a look-up's result into what the native methods return: a null or undefined atom becomes
// nullptr, as objectOf is meant for real objects only.
ScriptObject* objectOrNull(Atom value)
{
    return atomIsNullOrUndefined(value) ? nullptr : objectOf(value);
}

// Makes an empty vector whose element type is the script's UnlockData class, found by name at each
// call. The rank queries fill it through the vector's own "push".
ScriptObject* newUnlockVector(Toplevel* t)
{
    auto* vectors = static_cast<VectorClass*>(t->builtinClass(builtinlib::classes::Vector));
    auto* unlockClass = static_cast<ClassClosure*>(objectOf(definition(t, "verodIred.data.UnlockData")));
    return vectors->newTypedVector(unlockClass, 0);
}

// What a furniture section keeps of a lobby item's type.
bool sectionKeepsType(const String* section, Atom type)
{
    // Section names and item types are different words: "furniture" keeps type "furni", "poster"
    // and "posters" mean the same, and "wallfloor" is the union of "wallpaper" and "flooring".
    if (section->equalsLatin1("furniture"))
        return isText(type, "furni");
    if (section->equalsLatin1("poster") || section->equalsLatin1("posters"))
        return isText(type, "poster");
    if (section->equalsLatin1("wallfloor"))
        return isText(type, "wallpaper") || isText(type, "flooring");
    if (section->equalsLatin1("wallpaper"))
        return isText(type, "wallpaper");
    if (section->equalsLatin1("flooring"))
        return isText(type, "flooring");
    return false;
}

// Decides whether GameData_getStoreTags sends a section to appendFurnitureTags. The names must
// match those in sectionKeepsType: one added only here would give an empty list, and one added
// only there would never be reached.
bool isFurnitureSection(const String* section)
{
    for (const char* name : { "furniture", "poster", "posters", "wallfloor", "wallpaper", "flooring" })
        if (section->equalsLatin1(name))
            return true;
    return false;
}

// The tests of a furniture section, in an order that asks the save data
// last: each test is a plain condition, so the list is the same as in any
// order, and the save data is asked only about items every other test keeps.
void appendFurnitureTags(
    Toplevel* t, Atom me, const String* section, const String* filter, double month, ArrayObject* out)
{
    const bool all = filter->equalsLatin1("all");
    const bool owned = filter->equalsLatin1("owned");
    const bool notOwned = filter->equalsLatin1("notowned");
    // The caller lets in just six section names, so what remains after these three is "wallfloor",
    // "wallpaper" and "flooring".
    const bool surfaces = !section->equalsLatin1("furniture") && !section->equalsLatin1("poster")
        && !section->equalsLatin1("posters");
    // A surface is listed only while not owned, so "owned" lists none.
    if ((!all && !owned && !notOwned) || (surfaces && owned))
        return;
    // Undefined stands for "no theme test". Month 0 asks for theme "g", and a whole month from 1
    // to 12 for that month's theme; other values, such as 13 or 2.5, leave it undefined and items
    // of every theme pass.
    Atom monthTheme = kUndefinedAtom;
    if (month == 0)
        monthTheme = textAtom(t, "g");
    else if (month >= 1 && month <= 12 && month == double(int(month)))
        monthTheme = elementOf(t, get(t, me, gamelib::members::GameData::themeTagsPerMonth), uint32_t(month));
    const Atom userData = userDataOf(t, me);
    const Atom items = get(t, me, gamelib::members::GameData::furniItems);
    for (uint32_t i = 0, n = lengthOf(t, items); i < n; ++i) {
        const Atom item = elementOf(t, items, i);
        const Atom tag = get(t, item, gamelib::members::any::tag);
        // "wall1" and "floor1" are left out whatever their inStore says;
        // GameData_getFurniStoreTags makes the same exception.
        if (isText(tag, "wall1") || isText(tag, "floor1")
            || !truthOf(t, get(t, item, gamelib::members::any::inStore)))
            continue;
        if (!sectionKeepsType(section, get(t, item, "type")))
            continue;
        if (monthTheme != kUndefinedAtom
            && !sameText(get(t, item, gamelib::members::any::theme), atomPointer<String>(monthTheme)))
            continue;
        const Atom special = get(t, item, gamelib::members::FurniData::special);
        const Atom scoreType = get(t, item, gamelib::members::any::scoreType);
        // Applies only when both halves match: a "score" or "scorebubblegum" item that scores on
        // "build" or "grill" is listed once the player has its topping. An item with another
        // special or scoreType passes without the question.
        if ((isText(special, "score") || isText(special, "scorebubblegum"))
            && (isText(scoreType, "build") || isText(scoreType, "grill"))
            && !userAnswers(t, userData, gamelib::members::UserData::hasTopping,
                get(t, item, gamelib::members::any::toppingType)))
            continue;
        // For furniture and posters "all" needs no ownership answer, so the save data is not
        // asked. Surfaces are asked even under "all", because an owned one must drop out; for them
        // "all" and "notowned" therefore give the same list.
        if (!all || surfaces) {
            const bool has = userAnswers(t, userData, gamelib::members::UserData::alreadyOwnsFurniture, tag);
            if ((owned && !has) || (notOwned && has) || (surfaces && has))
                continue;
        }
        out->push(tag);
    }
}

// Lists the upgrades the player can still buy, in shopItems order. Neither the shop's filter nor
// its month plays a part here.
void appendUpgradeTags(Toplevel* t, Atom me, ArrayObject* out)
{
    const Atom userData = userDataOf(t, me);
    const Atom upgrades = get(t, me, gamelib::members::GameData::shopItems);
    for (uint32_t i = 0, n = lengthOf(t, upgrades); i < n; ++i) {
        const Atom upgrade = elementOf(t, upgrades, i);
        const Atom tag = get(t, upgrade, gamelib::members::Upgrade::tag);
        // Coupons are taken before the topping and bonus tests, so they stay listed however many
        // times the player has bought one.
        if (isText(tag, "coupon")) {
            out->push(tag);
            continue;
        }
        const Atom topping = get(t, upgrade, gamelib::members::Upgrade::toppingType);
        // A null toppingType means the upgrade depends on no topping; otherwise it stays hidden
        // until the player has that topping.
        if (!atomIsNull(topping)
            && !userAnswers(t, userData, gamelib::members::UserData::hasTopping, topping))
            continue;
        if (!userAnswers(t, userData, gamelib::members::UserData::hasBonus, tag))
            out->push(tag);
    }
}

// One cookbook row: the script object to hand back, beside native copies of its sort keys, so that
// the comparisons need not read properties from script objects.
struct Ingredient {
    Atom entry;
    String* title;
    double rank;
    // Runs from 1 to 12, or is 13 for an item without a holiday; see GameData_getIngredients.
    double holiday;
    String* type;
};

// Sorts in place by one key: "abc" by title, "new" by highest rank first, "holiday" by earliest
// month, "type" by label. Another word leaves the list as it came. Each comparison must stay
// strict (less or greater, never "or equal"), as std::stable_sort requires.
void sortIngredients(std::vector<Ingredient>& list, const String* sortBy)
{
    // A stable sort: equal keys keep catalogue order.
    if (sortBy->equalsLatin1("abc"))
        std::stable_sort(list.begin(), list.end(),
            [](const Ingredient& a, const Ingredient& b) { return compareCodes(a.title, b.title) < 0; });
    else if (sortBy->equalsLatin1("new"))
        std::stable_sort(list.begin(), list.end(),
            [](const Ingredient& a, const Ingredient& b) { return a.rank > b.rank; });
    else if (sortBy->equalsLatin1("holiday"))
        std::stable_sort(list.begin(), list.end(),
            [](const Ingredient& a, const Ingredient& b) { return a.holiday < b.holiday; });
    else if (sortBy->equalsLatin1("type"))
        std::stable_sort(list.begin(), list.end(),
            [](const Ingredient& a, const Ingredient& b) { return compareCodes(a.type, b.type) < 0; });
}

String* stringOf(Toplevel* t, Atom value)
{
    return t->core()->atomToString(value);
}

} // namespace

// Searches all of furniItems, so it also finds items the shop does not list, such as "wall1" or
// those not inStore.
ScriptObject* GameData_getFurniFromTag(ScriptObject* self, String* p_tag, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    return objectOrNull(findByTag(t, get(t, self->toAtom(), gamelib::members::GameData::furniItems), p_tag));
}

// Finds an upgrade and stamps its place in shopItems on the entry itself, so the shared catalogue
// object changes. The stamp counts from 1: the third entry is found at position 2 and gets index
// 3.
ScriptObject* GameData_getUpgradeFromTag(ScriptObject* self, String* p_tag, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    uint32_t position = 0;
    const Atom upgrade
        = findByTag(t, get(t, self->toAtom(), gamelib::members::GameData::shopItems), p_tag, &position);
    // Must come before the write below, which needs a real entry.
    if (atomIsNull(upgrade))
        return nullptr;
    set(t, upgrade, "index", number(t, position + 1));
    return objectOf(upgrade);
}

ScriptObject* GameData_getUnlockByTag(ScriptObject* self, String* p_tag, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    return objectOrNull(findByTag(t, get(t, self->toAtom(), gamelib::members::GameData::unlockArray), p_tag));
}

// Picks the query by section name and returns an array even for a null or unknown section, when it
// is empty. A null filter differs by section: furniture sections then list nothing, clothing
// treats it as "all", and upgrades ignore it.
ArrayObject* GameData_getStoreTags(
    ScriptObject* self, String* p_section, String* p_filter, double p_month, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    ArrayObject* out = arrayClassOf(t)->newArray();
    if (!p_section)
        return out;
    if (isFurnitureSection(p_section)) {
        if (p_filter)
            appendFurnitureTags(t, me, p_section, p_filter, p_month, out);
    } else if (p_section->equalsLatin1("upgrades")) {
        appendUpgradeTags(t, me, out);
    } else if (p_section->equalsLatin1("clothing")) {
        const Atom gameObj = get(t, me, gamelib::members::GameData::gameObj);
        // The clothing query's word for no restriction is "any", so the shop's "all" is
        // translated; other filters go through as the kind of clothing.
        const Atom kind
            = !p_filter || p_filter->equalsLatin1("all") ? textAtom(t, "any") : p_filter->toAtom();
        const Atom gender = get(
            t, get(t, gameObj, gamelib::members::GameModule::workerData), gamelib::members::any::gender);
        const Atom tags = call(t, get(t, gameObj, gamelib::members::GameModule::clothingData),
            gamelib::members::ClothingData::getAvailableClothingTags,
            { kind, gender, kTrueAtom, kFalseAtom, kFalseAtom, number(t, p_month) });
        // The clothing query's own array is returned directly, and the empty one made above serves
        // only when it answers null or undefined.
        return atomIsNullOrUndefined(tags) ? out : static_cast<ArrayObject*>(objectOf(tags));
    }
    return out;
}

// The plain stock list: unlike GameData_getStoreTags it looks at neither month, ownership nor
// toppings, so it does not depend on the save data.
ArrayObject* GameData_getFurniStoreTags(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ArrayObject* out = arrayClassOf(t)->newArray();
    const Atom items = get(t, self->toAtom(), gamelib::members::GameData::furniItems);
    for (uint32_t i = 0, n = lengthOf(t, items); i < n; ++i) {
        const Atom item = elementOf(t, items, i);
        const Atom tag = get(t, item, gamelib::members::any::tag);
        if (!isText(tag, "wall1") && !isText(tag, "floor1")
            && truthOf(t, get(t, item, gamelib::members::any::inStore)))
            out->push(tag);
    }
    return out;
}

ScriptObject* GameData_getUnlocksAtRank(ScriptObject* self, double p_rank, bool p_fillers, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ScriptObject* out = newUnlockVector(t);
    const Atom unlocks = get(t, self->toAtom(), gamelib::members::GameData::unlockArray);
    for (uint32_t i = 0, n = lengthOf(t, unlocks); i < n; ++i) {
        const Atom unlock = elementOf(t, unlocks, i);
        const bool filler = isText(get(t, unlock, "type"), "filler");
        const double rank = numberOf(t, unlock, gamelib::members::UnlockData::rank);
        // The two modes compare ranks differently. With p_rank 5, p_fillers takes "filler" unlocks
        // of rank 5 and below, while without it only other unlocks of exactly rank 5 are taken.
        // "toppingfiller" is a type of its own and falls in the second group.
        if (p_fillers ? filler && rank <= p_rank : !filler && rank == p_rank)
            call(t, out->toAtom(), "push", { unlock });
    }
    return out;
}

ScriptObject* GameData_getFillerToppingsAtRank(
    ScriptObject* self, double p_rank, bool p_afterStart, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ScriptObject* out = newUnlockVector(t);
    const Atom unlocks = get(t, self->toAtom(), gamelib::members::GameData::unlockArray);
    for (uint32_t i = 0, n = lengthOf(t, unlocks); i < n; ++i) {
        const Atom unlock = elementOf(t, unlocks, i);
        if (!isText(get(t, unlock, "type"), "toppingfiller"))
            continue;
        const double rank = numberOf(t, unlock, gamelib::members::UnlockData::rank);
        // The unlock is open from rank to maxRank, both included, and p_afterStart shuts out the
        // first of them. With rank 4 and maxRank 8, p_rank 5 to 8 always match, 4 matches only
        // when p_afterStart is false, and 9 never does.
        if (p_rank <= numberOf(t, unlock, gamelib::members::UnlockData::maxRank)
            && (rank < p_rank || (!p_afterStart && rank == p_rank)))
            call(t, out->toAtom(), "push", { unlock });
    }
    return out;
}

// Builds a fresh object for each topping in the unlock list and returns those the player has,
// sorted, followed by the rest in catalogue order. The catalogue's own entries are not changed.
ArrayObject* GameData_getIngredients(ScriptObject* self, String* p_sortBy, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom userData = userDataOf(t, me);
    const Atom food = definition(t, "verodIred.data.FoodData");
    std::vector<Ingredient> unlocked, locked;
    // Holds the new entries where the collector sees them until they are
    // in the result.
    ArrayObject* made = arrayClassOf(t)->newArray();
    const Atom unlocks = get(t, me, gamelib::members::GameData::unlockArray);
    for (uint32_t i = 0, n = lengthOf(t, unlocks); i < n; ++i) {
        const Atom unlock = elementOf(t, unlocks, i);
        const Atom type = get(t, unlock, "type");
        if (!isText(type, "topping") && !isText(type, "toppingfiller"))
            continue;
        const Atom tag = get(t, unlock, gamelib::members::UnlockData::tag);
        double holiday
            = t->core()->atomToNumber(call(t, food, gamelib::members::FoodData::getHolidayForItem, { tag }));
        // Zero means no holiday. Left at 0 it would sort ahead of January, and the replacement is
        // also what the returned entry's "holiday" shows.
        if (holiday == 0)
            holiday = 13; // after December
        const Atom label = call(t, food, gamelib::members::FoodData::getIngredientTypeLabel, { tag });
        const bool has = userAnswers(t, userData, gamelib::members::UserData::hasTopping, tag);
        // A topping the player lacks hides its title only; its tag, rank, holiday and type label
        // are the real ones.
        const Atom title = has ? get(t, unlock, "title") : textAtom(t, "ZZZZZZ???");
        const Atom rank = get(t, unlock, gamelib::members::UnlockData::rank);
        const Atom entry = construct(t, "Object");
        set(t, entry, "title", title);
        set(t, entry, gamelib::members::any::tag, tag);
        set(t, entry, gamelib::members::any::rank, rank);
        set(t, entry, "holiday", number(t, holiday));
        set(t, entry, "type", label);
        made->push(entry);
        (has ? unlocked : locked)
            .push_back(
                { entry, stringOf(t, title), t->core()->atomToNumber(rank), holiday, stringOf(t, label) });
    }
    // The locked list is deliberately passed over, so its placeholder titles take no part in the
    // sorting. A null p_sortBy leaves both lists in catalogue order.
    if (p_sortBy)
        sortIngredients(unlocked, p_sortBy);
    ArrayObject* out = arrayClassOf(t)->newArray();
    for (const auto* list : { &unlocked, &locked })
        for (const Ingredient& ingredient : *list)
            out->push(ingredient.entry);
    return out;
}

String* GameData_getHolidayTag(ScriptObject* self, double p_month, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // Written as a negated range so that NaN also ends here. A fraction inside the range is cut to
    // its whole part below: 12.5 reads entry "12".
    if (!(p_month > 0 && p_month < 13))
        return text(t, "none");
    return stringOf(t,
        get(t, get(t, self->toAtom(), gamelib::members::GameData::themeTagsPerMonth),
            std::to_string(int(p_month))));
}

// Follows the same range and rounding rules as GameData_getHolidayTag, but reads themeTagNames, so
// both lists have to be keyed by the same month numbers.
String* GameData_getHolidayName(ScriptObject* self, double p_month, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    if (!(p_month > 0 && p_month < 13))
        return text(t, "");
    return stringOf(t,
        get(t, get(t, self->toAtom(), gamelib::members::GameData::themeTagNames),
            std::to_string(int(p_month))));
}

double GameData_getSkyStartingFrame(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // The month comes from the save data at each call, so the answer follows the player's current
    // month.
    const double month = t->core()->atomToNumber(
        call(t, userDataOf(t, self->toAtom()), gamelib::members::UserData::getMonth));
    // By month, January first; April's is 29, not 22.
    static constexpr double kFrames[] = { 1, 8, 15, 29, 36, 43, 50, 43, 36, 57, 8, 1 };
    // April gives kFrames[3], which is 29. A value that is not a whole month from 1 to 12 gives
    // frame 1, the same as January.
    return month >= 1 && month <= 12 && month == double(int(month)) ? kFrames[int(month) - 1] : 1;
}

String* GameData_getTeamSKU(ScriptObject* self, double p_team, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // The range is tested before the conversion to int, since converting a double that does not
    // fit an int is undefined in C++. NaN fails the first comparison, and a fraction such as 2.5
    // fails the last.
    const bool known = p_team >= 1 && p_team <= 7 && p_team == double(int(p_team));
    return text(t, known ? kTeams[int(p_team) - 1] : "");
}

} // namespace tvmplus
