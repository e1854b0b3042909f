// game/orders/GradingBuild.cpp: the building grade of a served sundae: where
// the cookies lie on the plate, which scoops sit on them and how big they
// are, which toppings were dropped where, and which sauces and sprinkles were
// poured in which order, amount and spread. The stations' models are read
// by name, as script reads them, so this folder includes nothing of theirs.
#include "game/core/ScriptCalls.h"
#include "game/orders/GiveOrderParts.h"
#include "game/orders/GradingParts.h"
#include "game/orders/OrderParts.h"
#include "gen/game/GameMembers.h"
#include "gen/game/GiveOrderScreen.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace tvmplus {

namespace buildgrading {

using game::call;
using game::elementAt;
using game::get;
using game::lengthOf;
using game::number;
using game::textAtom;
using giveorder::numberOf;

// Stands in for a position that does not exist. A distance measured to it swamps the tolerances: a
// drop ends at 0, a cookie loses the full 20 points and a scoop the full 40.
constexpr double kNoTarget = 99999;
// Long drops are measured against this one x, whatever the scoops do. It is also the x at which a
// single wanted cookie or scoop is aimed.
constexpr double kLongDropX = 153;

// The x a scoop, a cookie or a drop sits at on the plate.
double xOf(Toplevel* t, Atom item)
{
    return numberOf(t, get(t, item, gamelib::members::any::clip), "x");
}

// The zeros matter: an entry that the graders leave untouched still counts in the building average
// and pulls it down.
Atom newResult(Toplevel* t, uint32_t zeros)
{
    const std::vector<double> values(zeros, 0);
    return game::numbers(t, values)->toAtom();
}

double cell(Toplevel* t, Atom list, uint32_t i)
{
    return numberOf(t, elementAt(t, list, i));
}

void setCell(Toplevel* t, Atom list, uint32_t i, double value)
{
    game::setElement(t, list, i, number(t, value));
}

// Targets on the plate by how many items are wanted.
std::vector<double> targets(uint32_t wanted, std::initializer_list<double> one,
    std::initializer_list<double> two, std::initializer_list<double> three)
{
    // No item or one item wanted takes the first list, three or more the last, so a fourth item
    // has no target of its own.
    return wanted < 2 ? std::vector<double>(one)
        : wanted == 2 ? std::vector<double>(two)
                      : std::vector<double>(three);
}

double targetAt(const std::vector<double>& list, uint32_t i)
{
    // An index past the end gives kNoTarget instead of reading beyond the list. That includes the
    // wrapped uint32_t(-1) which placeableToppings passes for a centre drop it cannot place.
    return i < list.size() ? list[i] : kNoTarget;
}

bool isLongDrop(Toplevel* t, Atom type)
{
    return giveorder::isTrue(
        call(t, game::definition(t, "verodIred.data.FoodData"), gamelib::members::any::isLongDrop, { type }));
}

// An entry at 0 stays there, so furniture cannot rescue a topping that was unwanted or lost all
// its points, and the sum stops at 100: 99 with a boost of 2 gives 100. Call it after the
// deductions, because it tests the final value.
void boostFurnished(ScriptObject* self, Atom result, uint32_t index, Atom type)
{
    Toplevel* t = self->toplevel();
    if (cell(t, result, index) > 0 && grading::hasBonusFurniture(self, "build", type))
        setCell(
            t, result, index, std::min(100.0, cell(t, result, index) + grading::furnitureBoost(self, type)));
}

// The places a drop may be meant for, in the order in which one place is
// "before" another.
enum class Place { Unknown, Left, Center, Right, Long };

// The place of the m-th of n positions on the scoops.
Place placeOf(uint32_t m, uint32_t n)
{
    // Three positions are Left, Center and Right, two are Left and Right, a single one is Center.
    // Beyond three, index 0 is still Left and the rest are Unknown. Wanted slots and the scoops
    // under made drops both go through here, which makes their places comparable.
    if (m == 0)
        return n == 1 ? Place::Center : n > 1 ? Place::Left : Place::Unknown;
    if (m == 1)
        return n == 2 ? Place::Right : n == 3 ? Place::Center : Place::Unknown;
    if (m == 2 && n == 3)
        return Place::Right;
    return Place::Unknown;
}

// The vector of these follows the order's placeables, so an index into it is also the index of
// that drop's grade in the result.
struct MadeDrop {
    Atom type;
    double x;
    // Taken from the scoop the drop lies nearest to. It stays Unknown when there are no scoops or
    // placeOf has no name for that scoop.
    Place place;
    double distance; // to its own place
    // Cleared once a wanted drop has taken this one, so that one made drop cannot satisfy two
    // wanted ones.
    bool free = true;
};

// The result is ordered by made drop, not by wanted one. Made drops are first tied to their
// nearest scoop; then each wanted drop claims a free made drop of its type, which is graded by
// distance. A made drop that nobody claims keeps 0.
Atom placeableToppings(ScriptObject* self, Atom wanted, Atom made)
{
    Toplevel* t = self->toplevel();
    // The scoops' places, left to right.
    std::vector<double> scoops;
    const Atom scoopList = get(t, made, gamelib::members::FoodOrder::scoops);
    for (uint32_t i = 0, n = lengthOf(t, scoopList); i < n; ++i)
        scoops.push_back(xOf(t, elementAt(t, scoopList, i)));
    // Indexes into this vector are read as places from left to right, so the sort must come before
    // placeOf and targetAt rely on them.
    std::sort(scoops.begin(), scoops.end());
    const Atom placed = get(t, made, gamelib::members::FoodOrder::placeables);
    const uint32_t madeCount = lengthOf(t, placed);
    // Drops nobody asked for score nothing.
    const double wantedCount
        = numberOf(t, call(t, wanted, gamelib::members::any::getPlaceableTotal, { kTrueAtom }));
    // The negated test also catches NaN. With nothing wanted and nothing made the result is empty
    // and adds no entry to the average.
    if (!(wantedCount > 0))
        return newResult(t, madeCount);
    // Missing drops weigh as zeros: with three wanted and two perfect ones made, the entries are
    // 100, 100 and 0.
    const Atom result = newResult(t, uint32_t(std::max(wantedCount, double(madeCount))));
    // Where each made drop probably belongs.
    std::vector<MadeDrop> drops;
    for (uint32_t i = 0; i < madeCount; ++i) {
        const Atom drop = elementAt(t, placed, i);
        MadeDrop d { get(t, drop, "type"), xOf(t, drop), Place::Unknown, kNoTarget };
        if (isLongDrop(t, d.type)) {
            d.place = Place::Long;
            d.distance = std::fabs(kLongDropX - d.x);
        } else if (!scoops.empty()) {
            // On a tie the strict comparison keeps the scoop further left. With scoops at 110 and
            // 193, a drop at 160 is 50 and 33 away, so it belongs to the second one, which is
            // Right.
            uint32_t nearest = 0;
            for (uint32_t k = 1; k < scoops.size(); ++k)
                if (std::fabs(d.x - scoops[k]) < std::fabs(d.x - scoops[nearest]))
                    nearest = k;
            d.place = placeOf(nearest, uint32_t(scoops.size()));
            if (d.place != Place::Unknown)
                d.distance = std::fabs(d.x - scoops[nearest]);
        }
        drops.push_back(d);
    }
    // Each wanted drop takes the made one that fits its place.
    const Atom list
        = call(t, wanted, gamelib::members::CustomerOrder::getPlaceablesAsList, { kTrueAtom, kTrueAtom });
    const uint32_t positions = lengthOf(t, get(t, wanted, gamelib::members::CustomerOrder::drops));
    for (uint32_t m = 0, n = lengthOf(t, list); m < n; ++m) {
        const Atom type = elementAt(t, list, m);
        // An empty slot is skipped but still uses up its index, because m decides which place the
        // later entries stand for.
        if (atomIsNullOrUndefined(type) || giveorder::isText(t, type, ""))
            continue;
        const Place place = isLongDrop(t, type) ? Place::Long : placeOf(m, positions);
        // The aim decides which candidate is picked; the grade is measured further down against
        // its own target. Without an m-th scoop the leftmost stands in, and without scoops
        // kNoTarget.
        const double aim = place == Place::Long ? kLongDropX
            : scoops.size() > m                 ? scoops[m]
                                                : targetAt(scoops, 0);
        int chosen = -1;
        double chosenDistance = 0;
        // An Unknown place leaves chosen at -1 without looking at a drop, which ends in the trace
        // below.
        for (uint32_t i = 0; i < drops.size() && place != Place::Unknown; ++i) {
            const MadeDrop& d = drops[i];
            if (!d.free || !grading::sameText(t, d.type, type)
                || (d.place == Place::Long) != (place == Place::Long))
                continue;
            const double distance = std::fabs(d.x - aim);
            // On the left the nearest, on the right the farthest.
            const bool better = chosen < 0
                || (place == Place::Right ? distance > chosenDistance : distance < chosenDistance);
            if (better) {
                chosen = int(i);
                chosenDistance = distance;
            }
        }
        if (chosen < 0) {
            giveorder::trace(t, { textAtom(t, "Can't figure out where this drop goes................") });
            continue;
        }
        MadeDrop& d = drops[size_t(chosen)];
        // The centre is scoop 0 when there is one position and scoop 1 when there are three. If
        // that scoop was not served, the distance becomes huge and the grade 0.
        const double target = place == Place::Long ? kLongDropX
            : place == Place::Center               ? targetAt(scoops,
                  positions == 1       ? 0
                                    : positions == 3 ? 1
                                                     : uint32_t(-1))
                          : place == Place::Left ? targetAt(scoops, 0)
                                                   : (scoops.empty() ? kNoTarget : scoops.back());
        const double distance = std::fabs(target - d.x);
        // A drop that lies nearer to a later place is left free for the wanted drop that comes for
        // it. With scoops at 110 and 193, a drop at 185 is 75 from Left but 8 from Right: the Left
        // entry passes it over, and the Right entry then takes it at 100.
        if (d.place != place && place < d.place && d.distance < distance) {
            giveorder::trace(t,
                { textAtom(
                    t, " - This one may be better off in another slot!!!  Leave this one at 0%. --  ") });
            setCell(t, result, uint32_t(chosen), 0);
            continue;
        }
        d.free = false;
        // The first 10 units of distance are free and each further unit costs a point: 25 away
        // gives 85, and 110 or more gives 0.
        double score = 100 - std::max(0.0, distance - 10);
        if (!(score >= 0))
            score = 0;
        setCell(t, result, uint32_t(chosen), score);
    }
    // Furniture that favours a topping lifts its grade.
    for (uint32_t i = 0; i < madeCount; ++i)
        boostFurnished(self, result, i, drops[i].type);
    return result;
}

// The plate's cookies, by the order's own count.
double cookieAmount(BodyScope& s, Atom order)
{
    Toplevel* t = s.toplevel();
    // If the order gives no usable count, the length of its cookie list is used instead.
    const double amount = numberOf(t, game::call(t, order, gamelib::members::FoodOrder::getCookieAmount));
    return std::isnan(amount) ? double(lengthOf(t, get(t, order, gamelib::members::any::cookies))) : amount;
}

// The result is ordered by poured layer, padded with zeros up to the number wanted. The passes
// build on each other: a wanted layer starts at 100, loses up to 50 for its order, then loses what
// amount and placement lack, and is boosted last.
Atom pourableToppings(BodyScope& s, ScriptObject* self, Atom wanted, Atom poured)
{
    Toplevel* t = self->toplevel();
    giveorder::GiveScreen screen(self);
    const Atom layers = get(t, poured, gamelib::members::SundaeTopping::layerTypes);
    const uint32_t wantedCount = lengthOf(t, wanted), pouredCount = lengthOf(t, layers);
    const uint32_t count = std::max(wantedCount, pouredCount);
    const Atom result = newResult(t, count);
    const auto layer = [&](uint32_t k) { return elementAt(t, layers, k); };
    const auto want = [&](uint32_t l) { return elementAt(t, wanted, l); };
    const auto firstWanted = [&](Atom type) {
        for (uint32_t l = 0; l < wantedCount; ++l)
            if (grading::sameText(t, want(l), type))
                return int(l);
        return -1;
    };
    // Each poured layer that was wanted at all.
    std::vector<bool> taken(wantedCount, false);
    for (uint32_t k = 0; k < pouredCount; ++k)
        for (uint32_t l = 0; l < wantedCount; ++l)
            if (!taken[l] && grading::sameText(t, want(l), layer(k))) {
                // A wanted entry is used up by the first layer that matches it. If a sauce wanted
                // once is poured twice, the second layer stays at 0.
                taken[l] = true;
                setCell(t, result, k, 100);
                break;
            }
    // Its place among the layers, by its neighbours when out of place.
    for (uint32_t k = 0; k < count; ++k) {
        double credit = 0;
        if (k < wantedCount && k < pouredCount && grading::sameText(t, layer(k), want(k))) {
            credit = 100;
            giveorder::trace(t,
                { textAtom(t, "       >>  Layering Order: "), layer(k), textAtom(t, " is correct (100%)") });
        } else if (k < pouredCount && firstWanted(layer(k)) >= 0) {
            // Each matching neighbour is worth 50, and the lowest and topmost poured layers get
            // the half for their open side. With A, B, C wanted and B, C poured, both layers earn
            // 100, so the missing A costs just its own zero entry.
            const uint32_t l = uint32_t(firstWanted(layer(k)));
            const bool below = k == 0 || (l > 0 && grading::sameText(t, layer(k - 1), want(l - 1)));
            const bool above = k + 1 == pouredCount
                || (k + 1 < pouredCount && l + 1 < wantedCount
                    && grading::sameText(t, layer(k + 1), want(l + 1)));
            credit = (below ? 50 : 0) + (above ? 50 : 0);
        } else if (k < pouredCount) {
            giveorder::trace(t,
                { textAtom(t, "       >>  Layering Order: "), layer(k),
                    textAtom(t, " is not correct. (0%)") });
        }
        // Half of the missing credit is taken off. Two layers poured in swapped order have one
        // good side each, a credit of 50, and so drop to 75.
        if (cell(t, result, k) > 0)
            setCell(t, result, k, cell(t, result, k) - (100 - credit) * 0.5);
    }
    // How much was poured and how evenly.
    const double cookies = cookieAmount(s, get(t, poured, gamelib::members::any::foodOrder));
    const Atom tallies = get(t, poured, gamelib::members::SundaeTopping::layerNodeTallies);
    const Atom distributions = get(t, poured, gamelib::members::SundaeTopping::layerNodeDistributions);
    for (uint32_t k = 0; k < pouredCount; ++k) {
        if (firstWanted(layer(k)) < 0)
            continue;
        const double capacity = numberOf(t,
            get(t,
                call(t, giveorder::moduleField(self, gamelib::members::GameModule::toppingData),
                    gamelib::members::ToppingData::getToppingItemData, { layer(k) }),
                gamelib::members::ToppingItem::capacity));
        // More cookies need more sauce: a capacity of 25 makes a full pour of 25 for one cookie,
        // 38 for two and 50 for three.
        const double full = cookies <= 1 ? capacity
            : cookies == 2               ? std::ceil(capacity * 1.5)
                                         : std::ceil(capacity * 2);
        const double nodes = cell(t, tallies, k);
        // Too much and too little cost the same, half a point per node: 30 nodes where 50 are full
        // give 90.
        const double amount = std::max(0.0, 100 - std::fabs(full - nodes) * 0.5);
        const Atom bins = elementAt(t, distributions, k);
        const uint32_t binCount = lengthOf(t, bins);
        // The first and last bins collect what missed the plate. One such node in a wanted layer
        // sets the flag for the whole build, which gradeBuilding reads after this call.
        const bool fell = binCount > 0 && (cell(t, bins, 0) > 0 || cell(t, bins, binCount - 1) > 0);
        if (fell)
            screen.setBuildHadParticlesOff(true);
        // A layer without nodes has a share of 0, which avoids dividing by zero.
        const auto share = [&](double part) { return nodes ? grading::roundHalfUp(part / nodes * 100) : 0; };
        double spread = 100, left = 0;
        for (uint32_t i = 1; i + 1 < binCount; ++i) {
            // The inner bins should hold equal shares, with 8 percentage points of tolerance. With
            // 12 bins the ideal is 10, so a bin holding 25 per cent costs 7. Two bins or fewer
            // skip the loop, so the divisor cannot be 0.
            const double ideal = 100 / double(binCount - 2);
            spread -= std::max(0.0, std::fabs(ideal - share(cell(t, bins, i))) - 8);
            if (i < binCount / 2.0)
                left += cell(t, bins, i);
        }
        const double leftShare = share(left);
        // Shares between 40 and 60 count as even, and outside that range 10 points are forgiven:
        // 70 per cent on the left is treated as 60 and gives a balance of 90.
        const double leaning = leftShare >= 60 ? leftShare - 10 : leftShare <= 40 ? leftShare + 10 : 50;
        const double balance = 100 - std::fabs(50 - leaning);
        if (cookies == 1)
            giveorder::trace(t, { textAtom(t, " 1 Cookie, only uses Balance >>> "), number(t, balance) });
        // The spread can fall below zero when the bins are very uneven, hence the floor on the
        // mean.
        const double placement = cookies == 1 ? balance : std::max(0.0, (spread + balance) / 2);
        // Takes off what the mean of amount and placement lacks. A layer at 75 with amount 90 and
        // placement 80 falls by 15 to 60, or to 58 if bits fell.
        double score = cell(t, result, k) - (100 - (amount + placement) / 2);
        if (fell) {
            giveorder::trace(
                t, { textAtom(t, " >>> (+ "), number(t, 2), textAtom(t, " off for fallen bits)") });
            score -= 2;
        }
        setCell(t, result, k, score < 0 ? 0 : score);
    }
    // Furniture that favours a topping lifts its grade.
    for (uint32_t k = 0; k < pouredCount; ++k)
        boostFurnished(self, result, k, layer(k));
    return result;
}

// Adds to the caller's count as well as summing, so that scoops, sauces and drops share one
// average in which each entry weighs the same.
double sumOf(Toplevel* t, Atom list, double& count)
{
    double sum = 0;
    for (uint32_t i = 0, n = lengthOf(t, list); i < n; ++i, ++count)
        sum += cell(t, list, i);
    return sum;
}

} // namespace buildgrading

using giveorder::GiveScreen;

ArrayObject* GiveOrderScreen_gradePourableToppings(
    ScriptObject* self, ArrayObject* p_wanted, ScriptObject* p_poured, MethodEnv* env)
{
    BodyScope s(env);
    const Atom wanted = p_wanted ? p_wanted->toAtom() : kNullAtom;
    const Atom poured = p_poured ? p_poured->toAtom() : kNullAtom;
    return static_cast<ArrayObject*>(game::objectOf(buildgrading::pourableToppings(s, self, wanted, poured)));
}

ArrayObject* GiveOrderScreen_gradePlaceableToppings(
    ScriptObject* self, ScriptObject* p_wanted, ScriptObject* p_made, MethodEnv*)
{
    const Atom wanted = p_wanted ? p_wanted->toAtom() : kNullAtom;
    const Atom made = p_made ? p_made->toAtom() : kNullAtom;
    return static_cast<ArrayObject*>(game::objectOf(buildgrading::placeableToppings(self, wanted, made)));
}

// Gives the best score over the ways to match the plate's cookies to the wanted ones. No cookies,
// or more than three, gives 0.
double GiveOrderScreen_gradeCookieLayout(
    ScriptObject* self, ScriptObject* p_wanted, ScriptObject* p_made, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom wanted = p_wanted ? p_wanted->toAtom() : kNullAtom;
    const Atom cookies = game::get(t, p_made ? p_made->toAtom() : kNullAtom, gamelib::members::any::cookies);
    const Atom doughs = game::get(t, wanted, gamelib::members::any::cookies);
    const Atom mixables = game::get(t, wanted, gamelib::members::CustomerOrder::mixables);
    const uint32_t made = game::lengthOf(t, cookies), wantedCount = game::lengthOf(t, doughs);
    const std::vector<double> places
        = buildgrading::targets(wantedCount, { 153 }, { 118, 190 }, { 85, 150, 219 });
    return grading::bestAssignment(made, wantedCount, made, [&](uint32_t j, uint32_t w) {
        const Atom cookie = game::elementAt(t, cookies, j);
        double base = grading::sameText(t, game::get(t, cookie, "type"), game::elementAt(t, doughs, w))
                && grading::sameText(t, game::get(t, cookie, gamelib::members::Cookie::mixType),
                    game::elementAt(t, mixables, w))
            ? 100
            : 50;
        // Four units are free and the loss stops at 20, so a right cookie keeps at least 80 and a
        // wrong one 30. A cookie at 130 aimed at 118 loses 8.
        const double distance = std::fabs(buildgrading::xOf(t, cookie) - buildgrading::targetAt(places, w));
        if (distance > 4)
            base -= std::min(20.0, distance - 4);
        return base;
    });
}

ArrayObject* GiveOrderScreen_gradeIceCream(
    ScriptObject* self, ScriptObject* p_wanted, ScriptObject* p_made, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom made = p_made ? p_made->toAtom() : kNullAtom;
    const Atom flavours
        = game::get(t, p_wanted ? p_wanted->toAtom() : kNullAtom, gamelib::members::CustomerOrder::icecreams);
    const Atom scoops = game::get(t, made, gamelib::members::FoodOrder::scoops);
    const uint32_t wantedCount = game::lengthOf(t, flavours);
    const std::vector<double> places
        = buildgrading::targets(wantedCount, { 153 }, { 110, 193 }, { 70, 153, 236 });
    // One darid sits on each cookie, so the cookies choose the assignments.
    const double best
        = grading::bestAssignment(game::lengthOf(t, game::get(t, made, gamelib::members::any::cookies)),
            wantedCount, game::lengthOf(t, scoops), [&](uint32_t j, uint32_t w) {
                const Atom scoop = game::elementAt(t, scoops, j);
                const Atom type = game::get(t, scoop, "type");
                const bool flavour = grading::sameText(t, type, game::elementAt(t, flavours, w));
                double base = flavour ? 100 : 50;
                const double distance
                    = std::fabs(buildgrading::xOf(t, scoop) - buildgrading::targetAt(places, w));
                if (distance > 10)
                    base -= std::min(40.0, distance - 10);
                // The scoop's own quality scales the placement grade: 90 at a quality of 85 gives
                // 76.5, rounded up to 77.
                double score = std::ceil(
                    base * giveorder::numberOf(t, scoop, gamelib::members::any::percentScore) / 100);
                if (flavour && grading::hasBonusFurniture(self, "build", type))
                    score = std::min(100.0, score + grading::furnitureBoost(self, type));
                return score;
            });
    // Each wanted scoop weighs in the building average.
    const std::vector<double> result(wantedCount, best);
    return game::numbers(t, result);
}

// Calls its graders by name through the script object and stores the outcome on the screen. With
// no current customer it leaves the old build score alone.
void GiveOrderScreen_gradeBuilding(ScriptObject* self, double p_special, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    GiveScreen screen(self);
    const Atom me = self->toAtom();
    if (atomIsNullOrUndefined(giveorder::field(self, gamelib::members::GiveOrderScreen::currentCustomer)))
        return;
    // The build starts at full marks, then scoops, toppings and layout are graded.
    screen.setBuildHadParticlesOff(false);
    screen.setBuildScore(100);
    const Atom wanted = grading::wantedOrder(self, p_special);
    const Atom made = giveorder::servedOrder(self);
    const Atom scoops = game::call(t, me, gamelib::members::GiveOrderScreen::gradeIceCream, { wanted, made });
    const double layout = giveorder::numberOf(
        t, game::call(t, me, gamelib::members::GiveOrderScreen::gradeCookieLayout, { wanted, made }));
    const Atom drops
        = game::call(t, me, gamelib::members::GiveOrderScreen::gradePlaceableToppings, { wanted, made });
    // Long drops are left out here because placeableToppings grades them. This call can set the
    // fallen particles flag, so it must run after the flag is cleared and before it is tested.
    const Atom sauces = game::call(t, me, gamelib::members::GiveOrderScreen::gradePourableToppings,
        { game::call(t, wanted, gamelib::members::CustomerOrder::getToppingsWithoutLongDrops),
            game::get(t, made, gamelib::members::any::topping) });
    // The layout counts only where there is more than one cookie.
    double count = 0;
    double sum = buildgrading::sumOf(t, scoops, count) + buildgrading::sumOf(t, sauces, count)
        + buildgrading::sumOf(t, drops, count);
    if (game::lengthOf(t, game::get(t, made, gamelib::members::any::cookies)) >= 2) {
        sum += layout;
        count += 1;
    }
    const double average = grading::roundHalfUp(sum / count);
    giveorder::trace(t,
        { game::textAtom(t, "Deduct "), game::number(t, 100 - average),
            game::textAtom(t, " for Pourable/Placeable/Scoops/etc. Toppings Average") });
    screen.setBuildScore(screen.buildScore() - (100 - average));
    // Fallen particles cost two points of a perfect build.
    if (screen.buildHadParticlesOff() && screen.buildScore() >= 100) {
        giveorder::trace(t, { game::textAtom(t, "(Particles had fallen off, lose TWO points.)") });
        // Rounding can hide the two points a fallen layer lost: 98 beside three entries of 100
        // averages 99.5 and rounds to 100. Setting 98 also keeps the next check from applying, so
        // the two losses do not add up.
        screen.setBuildScore(98);
    }
    if (screen.buildScore() >= 100
        && giveorder::isTrue(game::get(t, game::get(t, made, gamelib::members::any::topping),
            gamelib::members::SundaeTopping::anyParticlesOnCookie))) {
        giveorder::trace(t, { game::textAtom(t, "(Particles had landed on cookie, lose a point.)") });
        screen.setBuildScore(99);
    }
    // The build's grade, clamped and rounded up.
    screen.setBuildScore(std::ceil(grading::clampGrade(screen.buildScore())));
    giveorder::trace(t, { game::textAtom(t, "Build Score: "), game::number(t, screen.buildScore()) });
    // Marks the order with ticket number 1 when the manager also reports that no customers are
    // left. determineAccuracy clears the mark before grading starts.
    if (giveorder::isTrue(
            game::call(t, giveorder::moduleField(self, gamelib::members::GameModule::customerManager),
                gamelib::members::CustomerManager::outOfCustomers, { kFalseAtom }))
        && giveorder::numberOf(t, game::get(t, made, gamelib::members::FoodOrder::attachedTicket),
               gamelib::members::any::ticketNumber)
            == 1)
        screen.setWasFirstLast(true);
}

} // namespace tvmplus
