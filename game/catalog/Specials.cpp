// game/catalog/Specials.cpp: the specials as the cookbook, the lineup and the
// sign read them: one by its index, all of them in the cookbook's orders,
// those the player could earn now, and a special's logo drawn from the art
// library into a bitmap the caller owns.
#include "game/catalog/CatalogueScan.h"
#include "game/core/GameLog.h"
#include "gen/errors/ErrorIds.h"
#include "gen/game/GameData.h"
#include "gen/game/GameMembers.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tvmplus {

using namespace game;
using namespace catalog;

namespace {

// Authored pixels: a logo is never smaller than this square.
constexpr double kLogoMinimum = 157;

// Hands out the catalogue's own list. A special's place in this list is what GameData_getSpecial
// takes, while the user data is asked with the special's own index property.
Atom specialsOf(Toplevel* t, ScriptObject* self)
{
    return get(t, self->toAtom(), gamelib::members::GameData::specials);
}

// The sign is turned round so that the larger value sorts first: sign(2, 5) is 1, which puts 5
// ahead of 2. NaN on either side fails both comparisons and counts as a tie.
int sign(double a, double b)
{
    return a < b ? 1 : a > b ? -1 : 0;
}

// Unviewed first, then the higher index first.
int compareNew(Toplevel* t, Atom userData, Atom a, Atom b)
{
    const bool viewedA
        = userAnswers(t, userData, gamelib::members::UserData::isSpecialViewed, get(t, a, "index"));
    const bool viewedB
        = userAnswers(t, userData, gamelib::members::UserData::isSpecialViewed, get(t, b, "index"));
    // Index matters only between two specials in the same state: an unviewed 4 comes before a
    // viewed 9, but of two unviewed ones 9 comes before 4.
    if (viewedA != viewedB)
        return viewedA ? 1 : -1;
    return sign(numberOf(t, a, "index"), numberOf(t, b, "index"));
}

// The later bonus kind first ("stars" before "points"), then the larger
// bonus first.
int compareType(Toplevel* t, Atom types, Atom a, Atom b)
{
    // The rank of a kind is its first position in the types list. A bonus that is no text or isn't
    // listed ranks -1 and so sorts behind every listed kind.
    const auto kind = [&](Atom special) {
        const Atom bonus = get(t, special, gamelib::members::SpecialItem::bonusType);
        for (uint32_t i = 0, n = lengthOf(t, types); i < n; ++i)
            if (atomIsString(bonus) && sameText(elementOf(t, types, i), atomPointer<String>(bonus)))
                return double(i);
        return -1.0;
    };
    const int byKind = sign(kind(a), kind(b));
    // The amount only breaks a tie of kinds: 10 against 25 of the same kind gives 1, so 25 goes
    // first.
    return byKind ? byKind
                  : sign(numberOf(t, a, gamelib::members::SpecialItem::bonusAmount),
                      numberOf(t, b, gamelib::members::SpecialItem::bonusAmount));
}

} // namespace

// Answers null, without raising an error, for an index that names no special.
ScriptObject* GameData_getSpecial(ScriptObject* self, double p_index, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom specials = specialsOf(t, self);
    // The range test is written as a negation so that NaN, which fails both comparisons, is turned
    // away too. It must pass before the cast to uint32_t below. With 40 specials 0 to 39 are
    // accepted, while 40, -1 and 2.5 give null.
    if (!(p_index >= 0 && p_index < lengthOf(t, specials)) || p_index != std::floor(p_index))
        return nullptr;
    const Atom special = elementOf(t, specials, uint32_t(p_index));
    return atomIsNullOrUndefined(special) ? nullptr : objectOf(special);
}

// Only the specials the player has are sorted; the rest follow them in catalogue order whatever
// p_sortBy says. The array is new, but it holds the catalogue's own special objects.
ArrayObject* GameData_getSpecials(ScriptObject* self, String* p_sortBy, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom userData = userDataOf(t, self->toAtom());
    const Atom specials = specialsOf(t, self);
    std::vector<Atom> owned, unowned;
    for (uint32_t i = 0, n = lengthOf(t, specials); i < n; ++i) {
        const Atom special = elementOf(t, specials, i);
        (userAnswers(t, userData, gamelib::members::UserData::hasSpecial, get(t, special, "index")) ? owned
                                                                                                    : unowned)
            .push_back(special);
    }
    // Stable sorts: equal keys keep catalogue order.
    if (p_sortBy && (p_sortBy->equalsLatin1("abc") || p_sortBy->equalsLatin1("holiday"))) {
        // "holiday" takes the same title order as "abc". A null or unknown p_sortBy reaches none
        // of these branches and leaves the owned ones in catalogue order.
        std::stable_sort(owned.begin(), owned.end(), [&](Atom a, Atom b) {
            return compareCodes(t->core()->atomToString(get(t, a, "title")),
                       t->core()->atomToString(get(t, b, "title")))
                < 0;
        });
    } else if (p_sortBy && p_sortBy->equalsLatin1("new")) {
        // stable_sort wants a strict "comes before", so the three-way result is tested with < 0;
        // accepting 0 as well would call equal specials each before the other and break its
        // precondition.
        std::stable_sort(
            owned.begin(), owned.end(), [&](Atom a, Atom b) { return compareNew(t, userData, a, b) < 0; });
    } else if (p_sortBy && p_sortBy->equalsLatin1("type")) {
        // Read once ahead of the sort, so all comparisons rank against the same list.
        const Atom types = get(t, self->toAtom(), gamelib::members::GameData::specialTypes);
        std::stable_sort(
            owned.begin(), owned.end(), [&](Atom a, Atom b) { return compareType(t, types, a, b) < 0; });
    }
    ArrayObject* out = arrayClassOf(t)->newArray();
    for (const auto* list : { &owned, &unowned })
        for (Atom special : *list)
            out->push(special);
    return out;
}

// Gives two specials the order that GameData_getSpecials uses for "new", as a three-way result. A
// null special raises a type error before anything is read from it.
int32_t GameData_specialSortFunction(ScriptObject* self, ScriptObject* p_a, ScriptObject* p_b, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    if (!p_a || !p_b)
        t->throwTypeError(errors::kError1009);
    return compareNew(t, userDataOf(t, self->toAtom()), p_a->toAtom(), p_b->toAtom());
}

// The counterpart for the "type" order, with the same treatment of null.
int32_t GameData_specialSortTypeFunction(ScriptObject* self, ScriptObject* p_a, ScriptObject* p_b, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    if (!p_a || !p_b)
        t->throwTypeError(errors::kError1009);
    return compareType(
        t, get(t, self->toAtom(), gamelib::members::GameData::specialTypes), p_a->toAtom(), p_b->toAtom());
}

// The result holds the specials' index values, not the special objects; the titles are gathered
// only for the log line.
ArrayObject* GameData_getPossibleSpecialsToEarn(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom userData = userDataOf(t, self->toAtom());
    const Atom specials = specialsOf(t, self);
    ArrayObject* out = arrayClassOf(t)->newArray();
    ArrayObject* titles = arrayClassOf(t)->newArray();
    for (uint32_t i = 0, n = lengthOf(t, specials); i < n; ++i) {
        const Atom special = elementOf(t, specials, i);
        const Atom index = get(t, special, "index");
        // A special is skipped when the player has it already, and the toppings are asked about
        // only when he hasn't.
        if (userAnswers(t, userData, gamelib::members::UserData::hasSpecial, index)
            || !userAnswers(t, userData, gamelib::members::UserData::hasAllSpecialToppings, index))
            continue;
        out->push(index);
        titles->push(get(t, special, "title"));
    }
    logDebug(t,
        join(t,
            { textAtom(t, "Special you could earn right now: "),
                call(t, titles->toAtom(), "join", { textAtom(t, ",") }) }));
    return out;
}

// Null means either that there is no such special or that drawing failed; only the failure is
// logged.
BitmapDataObject* GameData_getSpecialLogo(ScriptObject* self, double p_specialIndex, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    try {
        // The lookup stands inside the try, so a script error while reading the catalogue is
        // logged like one raised by drawing.
        ScriptObject* special = GameData_getSpecial(self, p_specialIndex, env);
        if (!special)
            return nullptr;
        const Atom name = join(t,
            { textAtom(t, "specials_"), get(t, special->toAtom(), gamelib::members::SpecialItem::tag),
                textAtom(t, "_logo") })
                              ->toAtom();
        const Atom clip = call(t, definition(t, "quillane.api.utils.ClipUtility"),
            gamelib::members::ClipUtility::getNewMovieClip, { name, kFalseAtom, kFalseAtom });
        const double u = numberOf(t, get(t, self->toAtom(), gamelib::members::GameData::gameObj),
            gamelib::members::any::upscaleAmount);
        // Rounds the clip's side, lifts it to the minimum, scales it and rounds up to whole
        // pixels. At a scale of 1.5, a side of 120.4 becomes 120, then 157, 235.5 and finally 236.
        // The minimum is the first argument of std::max, so a NaN side yields it as well.
        const auto side = [&](const char* field) {
            return std::ceil(std::max(kLogoMinimum, std::round(numberOf(t, clip, field))) * u);
        };
        // Transparent with a fill of 0, so where the art is smaller than the minimum square the
        // rest of the bitmap stays clear.
        const Atom logo = construct(t, "vexa.display.BitmapData",
            { number(t, side("width")), number(t, side("height")), kTrueAtom, number(t, 0) });
        // Scales both axes by the factor the bitmap's size was multiplied by; without it the art
        // would be drawn at its authored size into a bitmap made for the scaled one.
        const Atom matrix
            = construct(t, "vexa.geom.Matrix", { number(t, u), number(t, 0), number(t, 0), number(t, u) });
        call(t, logo, "draw", { clip, matrix, kNullAtom, kNullAtom, kNullAtom, kTrueAtom });
        logDebug(t,
            join(t,
                { textAtom(t, "Special Logo w/h: "), get(t, logo, "width"), textAtom(t, ", "),
                    get(t, logo, "height") }));
        return static_cast<BitmapDataObject*>(objectOf(logo));
    } catch (const ScriptException& e) {
        // Exceptions that script may not catch have to travel on, so they are rethrown before any
        // logging.
        if (e.isUncatchable())
            throw;
        // Script can throw any value: an object is asked for its message, anything else is printed
        // itself.
        const Atom message = objectOf(e.atom()) ? get(t, e.atom(), "message") : e.atom();
        logError(t,
            join(t,
                { textAtom(t, "Error getting special logo:"), message, textAtom(t, ". Special "),
                    number(t, p_specialIndex) }));
        return nullptr;
    }
}

} // namespace tvmplus
