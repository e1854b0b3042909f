// game/orders/GradingOrder.cpp: the grading of a served order: the waiting,
// grilling and dough grades (the building grade is GradingBuild.cpp), their
// total and its stretch for closers and special bringers, the reaction,
// stars, points and tip, and the score bubbles that show them. Every step
// writes its arithmetic to the debug trace.
#include "game/core/ScriptCalls.h"
#include "game/orders/GiveOrderParts.h"
#include "game/orders/GradingParts.h"
#include "game/orders/OrderParts.h"
#include "gen/game/GameMembers.h"
#include "gen/game/GiveOrderScreen.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace tvmplus {

namespace grading {

using game::call;
using game::get;
using game::number;
using game::textAtom;
using giveorder::field;
using giveorder::isText;
using giveorder::isTrue;
using giveorder::moduleField;
using giveorder::numberOf;

// The explicit NaN test is needed because comparisons with NaN are false and it would otherwise
// pass through; a 0/0 upstream thus ends as a grade of 0. Fractions are kept, so callers round up
// themselves.
double clampGrade(double grade)
{
    if (std::isnan(grade) || grade < 0)
        return 0;
    return grade > 100 ? 100 : grade;
}

// Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2, where std::round would give
// -3.
double roundHalfUp(double value)
{
    return std::floor(value + 0.5);
}

// In a row, the entry at j is the wanted position that made item j is matched with. Zero cookies
// or more than three give the empty list, so bestAssignment has nothing to try and returns 0.
const std::vector<std::vector<uint32_t>>& assignments(uint32_t cookies)
{
    static const std::vector<std::vector<uint32_t>> kNone,
        kOne = { { 0 } }, kTwo = { { 0, 1 }, { 1, 0 } },
        kThree = { { 0, 1, 2 }, { 0, 2, 1 }, { 1, 0, 2 }, { 1, 2, 0 }, { 2, 0, 1 }, { 2, 1, 0 } };
    return cookies == 1 ? kOne : cookies == 2 ? kTwo : cookies == 3 ? kThree : kNone;
}

// Tries each matching and keeps the best mean, rounded up. The sum is divided by the number of
// cookies, so pairs without a wanted or made partner add 0 and drag the mean down: three cookies
// of which two match at 100 give 200/3, hence 67. Scores may be computed several times for the
// same pair.
double bestAssignment(uint32_t cookies, uint32_t wanted, uint32_t made, const PositionScore& score)
{
    double best = 0;
    for (const auto& perm : assignments(cookies)) {
        double sum = 0;
        for (uint32_t j = 0; j < perm.size(); ++j)
            if (perm[j] < wanted && j < made)
                sum += score(j, perm[j]);
        best = std::max(best, std::ceil(sum / double(perm.size())));
    }
    return best;
}

// Builds on the customer's type, so a current customer must be set. The special is -1 for the
// first grading pass and the secret special's index for the second.
Atom wantedOrder(ScriptObject* self, double special)
{
    Toplevel* t = self->toplevel();
    return call(t, moduleField(self, gamelib::members::GameModule::customerData),
        gamelib::members::CustomerData::getCustomerOrderData,
        { get(t, field(self, gamelib::members::GiveOrderScreen::currentCustomer),
              gamelib::members::any::customerType),
            number(t, special) });
}

// Uses the VM's own equality on the atoms, so it also serves to compare entries that may not be
// strings.
bool sameText(Toplevel* t, Atom a, Atom b)
{
    return t->core()->equals(a, b) == kTrueAtom;
}

// The callers pass "build" for furniture that favours a topping, dough or mixable, and "customer"
// for furniture that favours a visitor.
bool hasBonusFurniture(ScriptObject* self, const char* kind, Atom item)
{
    Toplevel* t = self->toplevel();
    return isTrue(call(t, moduleField(self, gamelib::members::GameModule::userData),
        gamelib::members::UserData::hasBonusFurniture, { textAtom(t, kind), item }));
}

// A better lobby makes the larger boost likelier: at a lobby share of 0.25 a draw of 0.1 gives 2
// and a draw of 0.6 gives 1. Each call draws a new number and writes a trace, so call it once per
// boost and keep the result.
double furnitureBoost(ScriptObject* self, Atom item)
{
    Toplevel* t = self->toplevel();
    const double lobby = numberOf(t,
        call(t, moduleField(self, gamelib::members::GameModule::userData),
            gamelib::members::UserData::getLobbyPercent));
    const double boost = giveorder::random(t) < lobby ? 2 : 1;
    giveorder::trace(t, { textAtom(t, boost == 2 ? "Add 2% boost to " : "Add 1% boost to "), item });
    return boost;
}

namespace {

// The three graders against one wanted order (the building grade comes
// first, from determineAccuracy).
void gradeStations(ScriptObject* self, double special)
{
    // The graders are called by name on the script object and leave their scores on the screen,
    // overwriting those of an earlier pass. A caller that may need the old scores must save them
    // first. gradeWaiting ignores the special, so its score does not depend on it.
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    for (const char* grader :
        { gamelib::members::GiveOrderScreen::gradeBuilding, gamelib::members::GiveOrderScreen::gradeWaiting,
            gamelib::members::GiveOrderScreen::gradeGrilling, gamelib::members::GiveOrderScreen::gradeDough })
        call(t, me, grader, { number(t, special) });
}

// Rounding down means that one lost point shows: 100, 100, 100 and 99 average 99.75 and give 99.
double averageGrade(giveorder::GiveScreen& screen)
{
    return std::floor(
        (screen.buildScore() + screen.grillScore() + screen.waitScore() + screen.doughScore()) / 4);
}

// The part above the cut stretched to the whole range.
double stretch(double total, double cutoff)
{
    // With a cut of 60, a total of 80 becomes 50, and 60 or less becomes 0. Totals do not exceed
    // 100, so a cut of 100 returns 0 before the division by zero could happen.
    return total <= cutoff ? 0 : std::floor((total - cutoff) / (100 - cutoff) * 100);
}

// The tip is in whole cents: 1234 becomes $12.34 and 1205 becomes $12.05, the padding keeping the
// zero. The caller has already rounded it and raised negative values to 0.
std::string tipText(double tip)
{
    if (tip == 0)
        return " $0.00 ";
    const double dollars = std::floor(tip / 100);
    const double cents = tip - dollars * 100;
    char text[64];
    std::snprintf(text, sizeof text, "$%.0f.%02.0f", dollars, cents);
    return text;
}

// The lower bounds are inclusive, so 90 is overjoyed and 89 is happy. The words are also keys:
// getCustomerReactionNumber appends them to "reactions_" to find its list, so a changed word must
// be changed there too.
const char* reactionFor(double percent)
{
    return percent >= 90 ? "overjoyed"
        : percent >= 80  ? "happy"
        : percent >= 70  ? "decent"
        : percent >= 60  ? "worried"
        : percent >= 50  ? "upset"
                         : "pissed";
}

// The text has to be set first, because setTextFormat applies to the characters already in the
// field.
void showScore(Toplevel* t, Atom text, Atom value, Atom format)
{
    game::set(t, text, "text", value);
    call(t, text, "setTextFormat", { format });
}

} // namespace

// Runs the whole grading in a fixed order: station scores, secret special, stretch, reaction,
// stars, points, tip, day's score and display. The screen's total score changes meaning on the
// way. It is a percentage up to the reaction and holds the points afterwards, so later steps that
// need the percentage use the local percent.
void determineAccuracy(BodyScope& s, ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    giveorder::GiveScreen screen(self);
    const Atom customer = field(self, gamelib::members::GiveOrderScreen::currentCustomer);
    const Atom type = get(t, customer, gamelib::members::Customer::customerType);
    const Atom user = moduleField(self, gamelib::members::GameModule::userData);
    const Atom manager = moduleField(self, gamelib::members::GameModule::customerManager);
    const Atom customerData = moduleField(self, gamelib::members::GameModule::customerData);
    // Each station is graded.
    giveorder::trace(t,
        { textAtom(t, "Scoring order for "), get(t, customer, gamelib::members::Customer::customerName),
            textAtom(t, ":\n") });
    // The graders just switch these flags on, so they must be cleared before the stations are
    // graded.
    screen.setWasQuickZuvev(false);
    screen.setWasQuickWhiff(false);
    screen.setWasFirstLast(false);
    gradeStations(self, -1);
    screen.setTotalScore(averageGrade(screen));
    screen.setWasSecretSpecial(false);
    screen.setWasSecretAndOrderedSpecial(false);
    // A customer's secret special, when the player knows it, counts if
    // it fits better.
    const double secret = numberOf(
        t, call(t, customerData, gamelib::members::CustomerData::getCustomerSecretSpecialIndex, { type }));
    // An index of -1 means that there is no secret special to try, and the second pass is skipped.
    if (secret > -1 && isTrue(call(t, user, gamelib::members::UserData::hasSpecial, { number(t, secret) }))) {
        giveorder::trace(t,
            { textAtom(t, " --- CUSTOMER HAS A SECRET SPECIAL ("), number(t, secret),
                textAtom(t, "), GRADE AGAINST THAT TOO --- ") });
        // The second pass overwrites all four station scores, so the first ones are saved here
        // with their total. The restore below relies on this order: wait, grill, build, dough,
        // total.
        const double first[] = { screen.waitScore(), screen.grillScore(), screen.buildScore(),
            screen.doughScore(), screen.totalScore() };
        gradeStations(self, secret);
        const double total = averageGrade(screen);
        // The secret special needs at least 90 and wins a tie. A first total of 92 against a
        // secret one of 91 keeps the original scores.
        if (total >= 90 && total >= first[4]) {
            giveorder::trace(
                t, { textAtom(t, " -- SECRET SPECIAL! SCORE = "), number(t, total), textAtom(t, " -- ") });
            screen.setTotalScore(total);
            screen.setWasSecretSpecial(true);
        } else {
            giveorder::trace(t,
                { textAtom(t, " -- This is NOT the Secret Special.  Use original score ("),
                    number(t, first[4]), textAtom(t, ")") });
            screen.setWaitScore(first[0]);
            screen.setGrillScore(first[1]);
            screen.setBuildScore(first[2]);
            screen.setDoughScore(first[3]);
            screen.setTotalScore(first[4]);
        }
    }
    // A closer and a special bringer judge only what passes the cut
    // (both, twice).
    const double cutoff = screen.closerCutoff();
    const bool bringing
        = isTrue(call(t, manager, gamelib::members::CustomerManager::isBringingSpecial, { type }));
    // Both stretches can apply one after the other: with a cut of 60, a total of 90 becomes 75 and
    // then 37.
    if (isTrue(get(t, customer, gamelib::members::Customer::isCloser)))
        screen.setTotalScore(stretch(screen.totalScore(), cutoff));
    if (bringing)
        screen.setTotalScore(stretch(screen.totalScore(), cutoff));
    // The food critic's poster lifts his score.
    if (isText(t, get(t, customer, gamelib::members::any::customerName), "Vuro")
        && hasBonusFurniture(self, "customer", textAtom(t, "vuro"))) {
        giveorder::trace(
            t, { textAtom(t, ">> Boost Score +5% for Vuro because you have the Food Critic poster.") });
        // Added after the stretch, so the five points count in full, and capped at 100.
        screen.setTotalScore(std::min(100.0, screen.totalScore() + 5));
    }
    // The customer's reaction follows the score.
    const double percent = screen.totalScore();
    const char* reaction = reactionFor(percent);
    game::set(t, self->toAtom(), gamelib::members::GiveOrderScreen::customerReaction, textAtom(t, reaction));
    // Worried and upset, from 50 up to 70, have a single variant, number 1. The other moods ask
    // the script method, which may use up an entry of its list.
    const bool varied = percent >= 70 || percent < 50;
    screen.setCustomerReactionNumber(varied
            ? numberOf(t,
                call(t, self->toAtom(), gamelib::members::GiveOrderScreen::getCustomerReactionNumber,
                    { textAtom(t, reaction) }))
            : 1);
    // A special's star and its bonus.
    const Atom currentSpecial = get(t, user, gamelib::members::UserData::currentSpecial);
    const double specialIndex = numberOf(t, currentSpecial);
    const bool ordering
        = isTrue(call(t, manager, gamelib::members::CustomerManager::isOrderingSpecial, { type }));
    std::string bonusType;
    double bonusAmount = 0;
    // A secret special that was matched but not asked for earns no star here. The star is recorded
    // before the stars are counted below, so the comparison includes it.
    if (ordering && specialIndex > -1 && percent >= 80 && !screen.wasSecretSpecial()) {
        call(t, user, gamelib::members::UserData::recordSpecialStar, { currentSpecial });
        screen.setDidMakeSpecialProgress(true);
        const Atom special = call(t, moduleField(self, gamelib::members::GameModule::gameData),
            gamelib::members::GameData::getSpecial, { currentSpecial });
        if (!atomIsNullOrUndefined(special)) {
            // Copied into a std::string because the converted text is a temporary. The type
            // selects the bonus further down: "stars", "points" or "tips". It stays empty when no
            // special was earned.
            bonusType = StringUtf8Copy(
                t->core()->atomToString(get(t, special, gamelib::members::SpecialItem::bonusType)))
                            .c_str();
            bonusAmount = numberOf(t, special, gamelib::members::SpecialItem::bonusAmount);
        }
        const bool mastered
            = numberOf(t, call(t, user, gamelib::members::UserData::getSpecialStars, { currentSpecial }))
            == numberOf(t, user, gamelib::members::UserData::starsToMasterSpecial);
        // True when the count exactly equals the number needed, so a star beyond mastery does not
        // report it again.
        screen.setDidMasterSpecial(mastered);
        if (mastered)
            giveorder::trace(t, { textAtom(t, " ---- You just mastered this special.  Will earn a prize!") });
    } else {
        screen.setDidMakeSpecialProgress(false);
        screen.setDidMasterSpecial(false);
    }
    // The secret special, when ordered.
    if (ordering && specialIndex > -1
        && specialIndex
            == numberOf(t,
                call(t, customerData, gamelib::members::CustomerData::getCustomerSecretSpecialIndex,
                    { type }))) {
        giveorder::trace(t,
            { textAtom(t,
                " ---- This customer just ORDERED their 'Secret' Special!!  Oh well, count it for the "
                "sticker.") });
        // Does not depend on the score: the customer ordered the very special that is also their
        // secret one.
        screen.setWasSecretAndOrderedSpecial(true);
    }
    // A special brought and served well earns it.
    const bool earnsSpecial = bringing && percent >= 80;
    screen.setShouldEarnSpecial(earnsSpecial);
    // Both envelopes are put back to frame 1 and shown or hidden together, so a previous
    // customer's state does not linger.
    for (const char* envelope : { "small_envelope", "large_envelope" }) {
        const Atom clip = giveorder::child(self, envelope);
        call(t, clip, "gotoAndStop", { number(t, 1) });
        game::set(t, clip, "visible", earnsSpecial ? kTrueAtom : kFalseAtom);
    }
    // A star earned above 80, all lost below 60.
    const double stars = numberOf(t, call(t, user, gamelib::members::UserData::getCustomerStars, { type }));
    // From 60 up to 80 the stars stay as they are, and five is the most. When neither branch
    // applies, the two fields keep the values they held before this call.
    if (percent >= 80 && stars < 5)
        screen.setEarnStarNumber(stars + 1);
    if (percent < 60 && stars > 0)
        screen.setLoseStarNumber(stars);
    // The fifth star, earned or reached through a special, doubles the
    // points; else each seal adds a third.
    const double seal = numberOf(t, call(t, user, gamelib::members::UserData::getCustomerSeal, { type }));
    // A special's bonus stars can complete the set: with star 3 being earned now and a bonus of 2,
    // the sum reaches 5. The points and the tip both use this result.
    const bool fifthStar = screen.earnStarNumber() == 5
        || (bonusType == "stars" && bonusAmount + screen.earnStarNumber() >= 5);
    if (fifthStar && screen.earnStarNumber() != 5)
        giveorder::trace(t, { textAtom(t, "Got 5+ stars from Special!  Also get the Points bonus.") });
    // The factor is what comes on top of the score itself. With the fifth star, 90 per cent gives
    // (2 + 1) * 90 = 270 points; with a share of 0.5 per badge, seal 1 and 80 per cent give 120.
    const double factor = fifthStar ? 2 : seal * screen.extraPercentagePerBadge();
    double points = roundHalfUp((factor + 1) * percent);
    giveorder::trace(t,
        { textAtom(t, "Previous Stars: "), number(t, stars), textAtom(t, ", Which Seal: "), number(t, seal),
            textAtom(t, ", Point Bonus: "), number(t, factor), textAtom(t, ", Total Score: "),
            number(t, points) });
    if (bonusType == "points") {
        giveorder::trace(t, { textAtom(t, " -- Special Bonus on Points") });
        // Here the bonus amount is a percentage of the points: 150 turns 200 points into 300, and
        // 100 would change nothing.
        points = roundHalfUp(bonusAmount / 100 * points);
    }
    // A seal or bonus that does not read as a number would otherwise carry NaN into the day's
    // score.
    if (std::isnan(points))
        points = 0;
    // From here on the total score holds points, which the day's score and the total bubble take
    // from the screen.
    screen.setTotalScore(points);
    // The tip: the base, the seal, the ribbon and the clothes.
    double base = screen.maxTip() + seal * screen.extraTipPerBadge();
    if (isTrue(call(t, user, gamelib::members::UserData::hasRibbon)))
        base += screen.extraTipForRibbon();
    base += numberOf(t, call(t, self->toAtom(), gamelib::members::GiveOrderScreen::getClothingBonus));
    static constexpr const char* kVedirus[]
        = { "Zivuz Vediru", "Vidur Vediru", "Duza Vediru", "Little Devoziz" };
    const Atom name = get(t, customer, gamelib::members::Customer::customerName);
    if (hasBonusFurniture(self, "customer", textAtom(t, "vediru"))
        && std::any_of(
            std::begin(kVedirus), std::end(kVedirus), [&](const char* n) { return isText(t, name, n); })) {
        giveorder::trace(t, { textAtom(t, "Bonus tip for Vedirus!") });
        base += 300;
    }
    if (bonusType == "tips") {
        giveorder::trace(t, { textAtom(t, " -- Special Bonus on Tips") });
        // Unlike for the points, the amount is a plain multiplier here: 2 doubles the base. It
        // comes after the additions, so it also multiplies the seal, ribbon, clothing and Vedirus
        // extras.
        base = roundHalfUp(bonusAmount * base);
    }
    // The whole base at 100 per cent, nothing at 50 or below.
    double tip = roundHalfUp(percent / 100 * base - (100 - percent) / 100 * base);
    if (!(tip > 0))
        tip = 0;
    if (fifthStar) {
        if (screen.earnStarNumber() != 5)
            giveorder::trace(t, { textAtom(t, "Got 5+ stars from Special!  Also get the Tips bonus.") });
        // Done after rounding, so the tip remains a whole number of cents.
        tip *= 3;
    }
    // The coins in the jar follow the score.
    screen.setCoinFrame(percent < 50 ? 1
            : percent < 60           ? 2
            : percent < 70           ? 3
            : percent < 80           ? 4
            : percent < 90           ? 5
                                     : 6);
    // The text must be made after the last change to the tip, as the jar shows this string at the
    // end.
    const Atom tipWords = textAtom(t, tipText(tip));
    // The day's score grows.
    call(t, user, gamelib::members::UserData::addToDailyScore,
        { number(t, screen.waitScore()), number(t, screen.grillScore()), number(t, screen.buildScore()),
            number(t, screen.doughScore()), number(t, screen.totalScore()), number(t, tip), number(t, 0) });
    // The quality is asked for after this order was added to the day's score, using the length of
    // the whole line-up.
    const double customers
        = numberOf(t, get(t, manager, gamelib::members::CustomerManager::customerLineup), "length");
    const double quality = numberOf(
        t, call(t, user, gamelib::members::UserData::getCurrentPercentQuality, { number(t, customers) }));
    // A quality of 90 already fills the meter: 45 gives 50, and 90 or more gives 100.
    const double meter = std::min(100.0, quality / 0.9);
    giveorder::trace(t,
        { textAtom(t, "Current Percent Quality: "), number(t, quality), textAtom(t, "% (for "),
            number(t, customers), textAtom(t, " Customers today).  Set Meter to "), number(t, meter),
            textAtom(t, "%") });
    const Atom hud = moduleField(self, gamelib::members::GameModule::hud);
    game::call(t, hud, gamelib::members::GameHUD::setGameTicketsMeterTarget, { number(t, meter) });
    // Wait, dough, grill and build in their bubbles, the points below.
    const Atom bubbles = giveorder::child(self, "bubbles");
    const Atom format = field(self, gamelib::members::GiveOrderScreen::kernFormat);
    // The order fits the bubbles' numbered clips: wait in the first, then dough, grill and build.
    // These are the scores of the pass that was kept, either the first or the secret special's.
    const double grades[]
        = { screen.waitScore(), screen.doughScore(), screen.grillScore(), screen.buildScore() };
    for (int i = 0; i < 4; ++i)
        showScore(t,
            get(t,
                get(t, get(t, bubbles, gamelib::members::Challenge::score + std::to_string(i + 1)), "inside"),
                "score_txt"),
            game::join(t, { number(t, grades[i]), textAtom(t, "%") })->toAtom(), format);
    showScore(t, get(t, get(t, bubbles, "totalscore"), "score_txt"), number(t, screen.totalScore()), format);
    call(t, bubbles, "gotoAndStop", { number(t, 1) });
    // Tests the station grades themselves, so neither the stretch for closers nor the poster's
    // five points affect it.
    const bool perfect = std::all_of(std::begin(grades), std::end(grades), [](double g) { return g == 100; });
    game::set(t, get(t, bubbles, "perfect"), "visible", perfect ? kTrueAtom : kFalseAtom);
    // The tip jar shows the tip.
    game::call(t, hud, gamelib::members::GameHUD::setTipJarText, { tipWords });
}

} // namespace grading

using giveorder::GiveScreen;

// A variant of the mood not yet shown today, else any.
double GiveOrderScreen_getCustomerReactionNumber(ScriptObject* self, String* p_mood, MethodEnv*)
{
    // Uses up the screen's list for this mood first, then falls back to a random variant. The
    // method therefore changes state and should be called once per reaction.
    Toplevel* t = self->toplevel();
    const Atom mood = p_mood ? p_mood->toAtom() : kNullAtom;
    const Atom list = game::get(
        t, self->toAtom(), StringUtf8Copy(game::join(t, { game::textAtom(t, "reactions_"), mood })).c_str());
    if (!atomIsNullOrUndefined(list) && giveorder::numberOf(t, list, "length") > 0) {
        // Rounding the scaled draw down gives a valid index: with three entries a draw of 0.7
        // becomes 2. The splice removes that entry, so it is not picked again, and returns it in
        // an array of one.
        const double index = std::floor(giveorder::random(t) * giveorder::numberOf(t, list, "length"));
        const Atom taken = game::call(t, list, "splice", { game::number(t, index), game::number(t, 1) });
        return giveorder::numberOf(t, game::elementAt(t, taken, 0));
    }
    const double variants = giveorder::isText(t, mood, "overjoyed") || giveorder::isText(t, mood, "happy") ? 5
        : giveorder::isText(t, mood, "decent")                                                             ? 2
        : giveorder::isText(t, mood, "pissed")                                                             ? 3
                                               : 0;
    // Moods without a variant count, such as worried and upset, give 1 without drawing a number.
    return variants ? giveorder::variantFrom(variants, [t] { return giveorder::random(t); }) : 1;
}

void GiveOrderScreen_determineAccuracy(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    grading::determineAccuracy(s, self);
}

// Judges two spans on the gameplay timer: from entering to ordering, and from ordering to now. The
// special's index is ignored; the cookie count comes from the order fetched with -1. Both spans
// must be measured before the quick serve test, which needs the first overrun.
void GiveOrderScreen_gradeWaiting(ScriptObject* self, double, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    GiveScreen screen(self);
    const Atom customer = giveorder::field(self, gamelib::members::GiveOrderScreen::currentCustomer);
    const Atom user = giveorder::moduleField(self, gamelib::members::GameModule::userData);
    // The lobby's decorations and a line already waiting buy patience.
    const double lobby = std::ceil(
        giveorder::numberOf(t, game::call(t, user, gamelib::members::UserData::getLobbyPercent))
        * giveorder::numberOf(t, game::call(t, user, gamelib::members::UserData::getBonusWaitOffset)) * 30);
    const double waiting
        = giveorder::numberOf(t, customer, gamelib::members::Customer::customersAlreadyWaiting);
    // The lobby share comes on top: with 300 from the lobby and one customer ahead, the allowance
    // is 900. It is granted to both spans, before and after the order.
    const double line = lobby + (waiting >= 2 ? 1200 : waiting == 1 ? 600 : 0);
    // How long the customer waited, beyond the line's share.
    const double entered = giveorder::numberOf(t, customer, gamelib::members::Customer::timeEntered);
    const double taken = giveorder::numberOf(t, customer, gamelib::members::Customer::timeOrderTaken);
    const double now
        = giveorder::numberOf(t, giveorder::moduleField(self, gamelib::members::GameModule::controls),
            gamelib::members::GameControls::gameplayTimer);
    const double beforeOver = (taken - entered) - (line + screen.idealWaitBeforeOrder());
    // Each 30 ticks over the allowance cost 0.3 points, so 300 ticks cost 3. Being early earns
    // nothing back.
    const double beforePenalty = beforeOver > 0 ? beforeOver / 30 * 0.3 : 0;
    // More cookies take longer to bake and build.
    const double cookies = giveorder::numberOf(
        t, game::get(t, grading::wantedOrder(self, -1), gamelib::members::any::cookies), "length");
    // Two cookies add 120 ticks and three add 240; other counts add none.
    const double cooking
        = giveorder::numberOf(t, game::call(t, customer, gamelib::members::Customer::getOkayWaitingTime))
        + (cookies == 2        ? 120
                : cookies == 3 ? 240
                               : 0);
    const double building = cookies == 2 ? 3000 : cookies == 3 ? 3600 : 2400;
    const double prepOver = (now - taken) - (line + cooking + building);
    const double prepPenalty = prepOver > 0 ? prepOver / 30 * 0.3 : 0;
    // Rounding down first means that the smallest overrun costs a whole point: 99.9 becomes 99.
    // Long waits end at 0.
    screen.setWaitScore(
        std::ceil(grading::clampGrade(std::max(0.0, std::floor(100 - prepPenalty - beforePenalty)))));
    giveorder::trace(t, { game::textAtom(t, "Waiting Score: "), game::number(t, screen.waitScore()) });
    // A quick serve for the two hurried customers.
    if (beforeOver <= 0 && now - taken <= 600) {
        const Atom name = game::get(t, customer, gamelib::members::Customer::customerName);
        if (giveorder::isText(t, name, "Zuvev"))
            screen.setWasQuickZuvev(true);
        else if (giveorder::isText(t, name, "Verudu"))
            screen.setWasQuickWhiff(true);
    }
}

// Starts at 100, subtracts what each cookie lost and then the share for a wrong number of cookies.
// Without a current customer the previous grill score is left untouched.
void GiveOrderScreen_gradeGrilling(ScriptObject* self, double p_special, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    GiveScreen screen(self);
    if (atomIsNullOrUndefined(giveorder::field(self, gamelib::members::GiveOrderScreen::currentCustomer)))
        return;
    screen.setGrillScore(100);
    const Atom foods = game::definition(t, "verodIred.data.FoodData");
    const double target
        = giveorder::numberOf(t, game::call(t, foods, gamelib::members::FoodData::getTargetCookTime));
    const double buffer
        = giveorder::numberOf(t, game::call(t, foods, gamelib::members::FoodData::getSafeRemoveBuffer));
    const Atom cookies = game::get(t, giveorder::servedOrder(self), gamelib::members::any::cookies);
    const uint32_t made = game::lengthOf(t, cookies);
    bool anyNotBaked = false;
    for (uint32_t i = 0; i < made; ++i) {
        const Atom cookie = game::elementAt(t, cookies, i);
        const double time = giveorder::numberOf(t, cookie, gamelib::members::Cookie::cookTime);
        double score = 100;
        const char* verdict = "cooked perfectly";
        if (time < target) {
            // Too short costs twice as much as too long: 30 ticks short lose 2 points, while 30
            // ticks past the buffer lose 1. Times from the target up to target plus buffer keep
            // 100.
            score = 100 - std::ceil(2 * (target - time) / 30);
            verdict = "not cooked long enough";
        } else if (time > target + buffer) {
            score = 100 - std::ceil((time - (target + buffer)) / 30);
            verdict = "cooked too long";
        }
        // Clamped per cookie, so one badly burnt cookie cannot take off more than 100.
        score = grading::clampGrade(score);
        giveorder::trace(t,
            { game::textAtom(t, "Cookie "), game::textAtom(t, verdict), game::textAtom(t, ": "),
                game::number(t, score) });
        // A cookie drawn as anything but exactly baked costs a point of a
        // perfect grill.
        anyNotBaked
            = anyNotBaked || giveorder::numberOf(t, cookie, gamelib::members::Cookie::doughFrame) != 11;
        // Takes effect while the score is still a full 100, so it costs one point at most however
        // many cookies look wrong. It runs before this cookie's own loss: a wrong frame and a
        // score of 95 give 99 - 5 = 94.
        if (anyNotBaked && screen.grillScore() == 100)
            screen.setGrillScore(99);
        // The losses add up and are not averaged: two cookies at 90 leave 80.
        screen.setGrillScore(screen.grillScore() - (100 - score));
    }
    // Missing or extra cookies cost a share each.
    const double ordered = giveorder::numberOf(
        t, game::get(t, grading::wantedOrder(self, p_special), gamelib::members::any::cookies), "length");
    if (ordered != made) {
        const double difference = std::fabs(ordered - made);
        const double most = std::max(ordered, double(made));
        // The share depends on the larger count: two cookies for an order of three lose 33, one
        // for three loses 66, and one for two loses 50. The price is the same for missing and
        // extra cookies.
        screen.setGrillScore(screen.grillScore() - (most == 3 ? 33 : most == 2 ? 50 : 0) * difference);
    }
    screen.setGrillScore(std::ceil(grading::clampGrade(screen.grillScore())));
    giveorder::trace(t, { game::textAtom(t, "Grill Score: "), game::number(t, screen.grillScore()) });
}

// Combines how well the cookies match the order with how well their dough was made. Like the other
// graders it needs a current customer and otherwise keeps the old score.
void GiveOrderScreen_gradeDough(ScriptObject* self, double p_special, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    GiveScreen screen(self);
    if (atomIsNullOrUndefined(giveorder::field(self, gamelib::members::GiveOrderScreen::currentCustomer)))
        return;
    screen.setDoughScore(100);
    const Atom wanted = grading::wantedOrder(self, p_special);
    const Atom doughs = game::get(t, wanted, gamelib::members::any::cookies);
    const Atom mixables = game::get(t, wanted, gamelib::members::CustomerOrder::mixables);
    const Atom cookies = game::get(t, giveorder::servedOrder(self), gamelib::members::any::cookies);
    const uint32_t made = game::lengthOf(t, cookies);
    // The best matching of the plate's cookies to the wanted ones.
    const double layout
        = grading::bestAssignment(made, game::lengthOf(t, doughs), made, [&](uint32_t j, uint32_t w) {
              const Atom cookie = game::elementAt(t, cookies, j);
              const bool dough
                  = grading::sameText(t, game::get(t, cookie, "type"), game::elementAt(t, doughs, w));
              const bool mixable = grading::sameText(t,
                  game::get(t, cookie, gamelib::members::Cookie::mixType), game::elementAt(t, mixables, w));
              // The right dough is worth more than the right mixable. Two cookies, one fully right
              // and one with just its dough right, give (100 + 65) / 2, rounded up to 83.
              return dough && mixable ? 100.0 : dough ? 65.0 : mixable ? 50.0 : 0.0;
          });
    screen.setDoughScore(layout);
    // The dough's quality; furniture for it softens a perfect layout's
    // loss.
    double deductions = 0;
    for (uint32_t i = 0; i < made; ++i) {
        const Atom cookie = game::elementAt(t, cookies, i);
        // Half of the missing quality is lost: a cookie at 80 costs 10 points.
        double deduction
            = (100 - giveorder::numberOf(t, cookie, gamelib::members::Cookie::percentScore)) * 0.5;
        // In a perfect layout, favoured dough and favoured mixable each forgive one point of this
        // cookie's loss. The floor below keeps furniture from turning a small loss into a gain.
        if (layout == 100) {
            if (grading::hasBonusFurniture(self, "build", game::get(t, cookie, "type")))
                deduction -= 1;
            if (grading::hasBonusFurniture(
                    self, "build", game::get(t, cookie, gamelib::members::Cookie::mixType)))
                deduction -= 1;
        }
        deductions += std::max(0.0, deduction);
    }
    // Averaged over the plate, unlike the grill's losses: one cookie losing 10 beside a flawless
    // one costs 5.
    screen.setDoughScore(screen.doughScore() - deductions / made);
    // Missing doughs cost a share each.
    const double ordered = game::lengthOf(t, doughs);
    // Extra cookies are not charged here, because bestAssignment divides by the cookies made and
    // has already lowered the layout: two made for one wanted give at most 50. Missing ones do not
    // lower that mean, so they are charged now: two right ones of three start from 100 and lose
    // 33.
    if (made < ordered) {
        const double difference = ordered - made;
        screen.setDoughScore(screen.doughScore() - (ordered == 3 ? 33 : ordered == 2 ? 50 : 0) * difference);
    }
    // Rounded up after the clamp, so a fraction of a point lost is forgiven: 99.5 becomes 100.
    screen.setDoughScore(std::ceil(grading::clampGrade(screen.doughScore())));
    giveorder::trace(t, { game::textAtom(t, "Dough Score: "), game::number(t, screen.doughScore()) });
}

} // namespace tvmplus
