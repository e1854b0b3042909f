// game/orders/GiveOrderPresentation.cpp: the serving timeline: the customer
// looks at the food, the grade bubbles open, the customer reacts and gains
// or loses stars and seals, the tip falls into the jar, and the scene hands
// back to the station that needs the player, or ends the day after its
// last customer. Each step lasts a number of frames, shortened by the
// customer's seal; the slide in and out runs beside it.
#include "game/core/ScriptCalls.h"
#include "game/orders/GiveOrderParts.h"
#include "game/orders/OrderParts.h"
#include "gen/game/GameMembers.h"
#include "gen/game/GiveOrderScreen.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <climits>
#include <cmath>
#include <iterator>
#include <string>

namespace tvmplus {

namespace servingsteps {

using game::call;
using game::get;
using game::number;
using game::set;
using game::textAtom;
using giveorder::child;
using giveorder::field;
using giveorder::GiveScreen;
using giveorder::isTrue;
using giveorder::moduleField;
using giveorder::numberOf;

// The sky's frame past the day's starting frame, by the share of the day
// gone.
double skyStep(double dayGone)
{
    // The thresholds fall from late to early, and the first one passed decides the step. At 0.7 of
    // the day, 0.98 and 0.8 fail and 0.65 at index 2 holds, giving 6 - 2 = 4. The test is strict,
    // so exactly 0.2 still gives 0.
    static constexpr double kAfter[] = { 0.98, 0.8, 0.65, 0.5, 0.35, 0.2 };
    for (size_t i = 0; i < std::size(kAfter); ++i)
        if (dayGone > kAfter[i])
            return double(std::size(kAfter) - i);
    return 0;
}

// Frames 5, 6, 7: a star earned now by a customer of no seal, seal 1, seal
// 2 or more; 2, 3, 4 the same for a star already owned.
double starFrame(double seal, bool now)
{
    // Seal 3 shares the frames of seal 2: 7 for a star earned now, 4 for one already owned.
    // Elsewhere frame 1 stands for a star not owned and frame 8 for one taken away.
    return (now ? 5 : 2) + (seal >= 2 ? 2 : seal == 1 ? 1 : 0);
}

Atom starClip(ScriptObject* self, double number)
{
    // The cast to int matters for the name: std::to_string of the double 3 would give "3.000000"
    // where the clip is called "star3".
    return get(self->toplevel(), field(self, gamelib::members::GiveOrderScreen::clip),
        "star" + std::to_string(int(number)));
}

void playSound(ScriptObject* self, const char* name)
{
    Toplevel* t = self->toplevel();
    call(t, moduleField(self, gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::playSound, { textAtom(t, name) });
}

// The customer's star number n earned: its clip lit, and at the fifth the
// seal goes up (to 3 at most) and the stars start again.
void awardStar(ScriptObject* self, double type, double n)
{
    // The star is recorded before the seal is read, and that one reading serves both the star's
    // colour and the choice of the next seal.
    Toplevel* t = self->toplevel();
    const Atom user = moduleField(self, gamelib::members::GameModule::userData);
    call(t, user, gamelib::members::UserData::earnCustomerStar, { number(t, type), number(t, n) });
    const double seal
        = numberOf(t, call(t, user, gamelib::members::UserData::getCustomerSeal, { number(t, type) }));
    call(t, starClip(self, n), "gotoAndStop", { number(t, starFrame(seal, true)) });
    if (n != 5)
        return;
    const Atom earning = child(self, "earning");
    // Star number 0 starts the count again. Example: a fifth star at seal 1 lights star5 on frame
    // 6, sets the count to 0, records seal 2 and shows the award's seal on frame 2.
    call(t, user, gamelib::members::UserData::earnCustomerStar, { number(t, type), number(t, 0) });
    call(t, get(t, earning, "fireworks"), "gotoAndPlay", { number(t, 2) });
    // At the top seal the fifth star still brings the fireworks and the fresh count, but no
    // further seal or award.
    if (seal >= 3)
        return;
    call(t, user, gamelib::members::UserData::earnCustomerSeal, { number(t, type), number(t, seal + 1) });
    const Atom award = get(t, earning, "award");
    call(t, get(t, award, "seal"), "gotoAndStop", { number(t, seal + 1) });
    call(t, award, "gotoAndPlay", { number(t, 2) });
}

// Looks the special up afresh from the player's currentSpecial. The result can be null, which both
// callers test before using it.
Atom currentSpecialItem(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    return call(t, moduleField(self, gamelib::members::GameModule::gameData),
        gamelib::members::GameData::getSpecial,
        { get(t, moduleField(self, gamelib::members::GameModule::userData),
            gamelib::members::UserData::currentSpecial) });
}

// The end of "bubbles": the reaction, the stars, the special's bonus and the
// day's records.
void revealReaction(BodyScope& s, ScriptObject* self)
{
    // Reads the results held on the screen: startPresentation clears the star numbers and the
    // special's flags, then calls determineAccuracy, before this step can be reached.
    Toplevel* t = self->toplevel();
    GiveScreen screen(self);
    const Atom me = self->toAtom();
    const Atom customer = field(self, gamelib::members::GiveOrderScreen::currentCustomer);
    const double type = numberOf(t, customer, gamelib::members::Customer::customerType);
    const Atom user = moduleField(self, gamelib::members::GameModule::userData);
    const Atom challenges = moduleField(self, gamelib::members::GameModule::challengeManager);
    // The customer reacts; a special's envelope opens.
    call(t, me, gamelib::members::GiveOrderScreen::showCustomerReaction);
    if (screen.shouldEarnSpecial())
        call(t, child(self, "small_envelope"), "gotoAndPlay", { number(t, 2) });
    // The stars the customer gives or takes away.
    const double earned = screen.earnStarNumber();
    // Stars are taken away only when none was earned. The loss is total in the records: with
    // loseStarNumber 2, star1 and star2 go to frame 8 and the customer's count is set to 0.
    if (earned == 0 && screen.loseStarNumber() > 0) {
        for (int i = 1; i <= int(screen.loseStarNumber()); ++i)
            call(t, starClip(self, i), "gotoAndStop", { number(t, 8) });
        playSound(self, "grabtopping.wav");
        call(t, user, gamelib::members::UserData::earnCustomerStar, { number(t, type), number(t, 0) });
    } else if (earned > 0) {
        playSound(self, "getstar.wav");
        // The value is the number of the star reached, not how many to add: 3 lights star3 alone,
        // and the clips before it keep the frames setupNameAndStars gave them.
        awardStar(self, type, earned);
    }
    // A special's bonus, in tickets or tips.
    const Atom special = screen.didMakeSpecialProgress() ? currentSpecialItem(self) : kNullAtom;
    // Without progress on the special the atom stays null, which skips the whole bonus.
    if (!atomIsNullOrUndefined(special)) {
        const Atom amount = get(t, special, gamelib::members::SpecialItem::bonusAmount);
        const double bonus = numberOf(t, amount);
        if (giveorder::isText(t, get(t, special, gamelib::members::SpecialItem::bonusType),
                gamelib::members::any::tickets)) {
            call(t, me, gamelib::members::GiveOrderScreen::addBonusTickets, { amount });
            // The amount is passed on as the atom it was read as, once for the display and once
            // for the player's records.
            call(t, user, gamelib::members::UserData::earnExtraDailyTicket, { amount, kTrueAtom });
        } else if (giveorder::isText(t, get(t, special, gamelib::members::SpecialItem::bonusType),
                       gamelib::members::miniGameScreenMC::stars)
            && bonus > 0) {
            for (int i = 1; i <= int(bonus); ++i) {
                // Bonus stars count on from the earned one and may run past the fifth. With 4
                // earned and a bonus of 2, star 5 goes through awardStar, which resets the count
                // and may raise the seal; the sixth is then recorded as star 1 of the new count,
                // with no clip lit.
                const double extra = earned + i;
                if (extra <= 5)
                    awardStar(self, type, extra);
                else
                    call(t, user, gamelib::members::UserData::earnCustomerStar,
                        { number(t, type), number(t, extra - 5) });
            }
        }
    }
    // The food critic's blue ribbon.
    if (type == 1 && earned > 0) {
        // The test uses the graded star, so bonus stars alone do not bring the ribbon. The
        // fireworks are the same clip awardStar plays, and are simply sent to frame 2 again.
        call(t, user, gamelib::members::UserData::earnBlueRibbon);
        call(t, get(t, child(self, "earning"), "fireworks"), "gotoAndPlay", { number(t, 2) });
        call(t, get(t, child(self, "earning"), "ribbon"), "gotoAndPlay", { number(t, 2) });
    }
    // The special's progress is shown and recorded.
    const Atom currentSpecial = get(t, user, gamelib::members::UserData::currentSpecial);
    const Atom manager = moduleField(self, gamelib::members::GameModule::customerManager);
    if (screen.didMakeSpecialProgress()) {
        call(t, challenges, gamelib::members::ChallengeManager::showSpecialProgress, { currentSpecial });
        call(t, challenges, gamelib::members::any::recordSpecialStar);
    }
    // A special counts as served when this customer type is ordering it and it was not a purely
    // secret one. An order that was both secret and ordered can be recorded here and again as a
    // secret special below.
    if (isTrue(call(t, manager, gamelib::members::CustomerManager::isOrderingSpecial, { number(t, type) }))
        && !screen.wasSecretSpecial())
        call(t, user, gamelib::members::UserData::recordSpecialServed, { currentSpecial });
    // The served order goes to the badges.
    const Atom food = giveorder::servedOrder(self);
    // Two orders are in play: food is what lies on the plate, wanted is what the customer asked
    // for. The names are drawn from food, with wanted given for reference.
    const Atom wanted = get(t, customer, gamelib::members::Customer::order);
    // The scores go by position: wait, grill, build, dough, total. Swapping two would still run
    // and would record them under the wrong heading.
    call(t, challenges, gamelib::members::ChallengeManager::recordServeOrder,
        { get(t, customer, gamelib::members::Customer::customerName), number(t, screen.waitScore()),
            number(t, screen.grillScore()), number(t, screen.buildScore()), number(t, screen.doughScore()),
            number(t, screen.totalScore()),
            call(t, food, gamelib::members::FoodOrder::getToppingNames, { wanted, kFalseAtom }),
            call(t, food, gamelib::members::FoodOrder::getToppingNames, { wanted, kTrueAtom }),
            call(t, me, gamelib::members::GiveOrderScreen::getWorkerClothingTags) });
    // A secret special is recorded apart.
    if (screen.wasSecretSpecial() || screen.wasSecretAndOrderedSpecial()) {
        giveorder::trace(t,
            { textAtom(t, "Record Serve Secret Special for "),
                get(t, customer, gamelib::members::Customer::customerName) });
        call(t, challenges, gamelib::members::ChallengeManager::recordServeSecretSpecial,
            { get(t, customer, gamelib::members::Customer::customerName) });
    }
    // One badge tag an order.
    const char* tag = screen.wasQuickZuvev() ? "readyquinn"
        : screen.wasQuickWhiff()             ? "readywhiff"
        : screen.wasFirstLast()              ? "firstlast"
                                             : nullptr;
    // The first flag that holds wins, so an order that is both wasQuickZuvev and wasFirstLast is
    // recorded as "readyquinn" alone. With no flag set the tag is null and nothing is recorded.
    if (tag)
        call(t, challenges, gamelib::members::ChallengeManager::recordTagged,
            { textAtom(t, tag), number(t, 1) });
    // The customer's reaction is heard.
    call(t, moduleField(self, gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::playMusicClip,
        { game::join(t,
            { textAtom(t, "customer_"), field(self, gamelib::members::GiveOrderScreen::customerReaction),
                textAtom(t, ".wav") })
                ->toAtom() });
    const Atom drumroll = field(self, gamelib::members::GiveOrderScreen::drumrollSound);
    // The drumroll is stopped if there is one, and the field is cleared either way, so a finished
    // sound is not stopped again at the next serving.
    if (!atomIsNullOrUndefined(drumroll))
        call(t, drumroll, "stop");
    giveorder::setField(self, gamelib::members::GiveOrderScreen::drumrollSound, kNullAtom);
    call(t, moduleField(self, gamelib::members::GameModule::hud),
        gamelib::members::GameHUD::fillGameTicketsMeter);
}

// The end of "react": the coins fall, and a mastered or newly earned
// special is shown.
void showTip(BodyScope& s, ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    GiveScreen screen(self);
    const double coins = screen.coinFrame();
    call(t, moduleField(self, gamelib::members::GameModule::hud),
        gamelib::members::GameHUD::showTipjarTipsFalling, { number(t, coins) });
    // Coin frame 1 is silent, 2 and 3 play the single coin, 4 and above the sound of several. The
    // falling tips are asked for in every case.
    if (coins > 1)
        playSound(self, coins >= 4 ? "multicoin.wav" : "singlecoin.wav");
    // The prize popup and the envelope below are separate: one serving may show either, both or
    // neither.
    if (screen.didMasterSpecial()) {
        const Atom special = currentSpecialItem(self);
        if (!atomIsNullOrUndefined(special))
            call(t, field(self, gamelib::members::GiveOrderScreen::gameObj),
                gamelib::members::GameModule::showPrizePopup,
                { get(t, special, gamelib::members::SpecialItem::prizeSKU) });
    }
    if (!screen.shouldEarnSpecial())
        return;
    giveorder::trace(t, { textAtom(t, "----- Show earning a special!") });
    const Atom oldLogo = field(self, gamelib::members::GiveOrderScreen::newSpecialLogo);
    // The image from the last earned special is disposed of here, since this screen keeps it in a
    // field and is about to replace it.
    if (!atomIsNullOrUndefined(oldLogo))
        call(t, oldLogo, "dispose");
    const Atom oldShown = field(self, gamelib::members::GiveOrderScreen::newSpecialBitmap);
    if (!atomIsNullOrUndefined(oldShown)) {
        // The old bitmap still points at the disposed image, so it is taken off its card and its
        // bitmapData cleared before a new one is added.
        giveorder::removeFromParent(t, oldShown);
        set(t, oldShown, "bitmapData", kNullAtom);
    }
    const Atom manager = moduleField(self, gamelib::members::GameModule::customerManager);
    const Atom which = get(t, manager, gamelib::members::CustomerManager::whichSpecialToEarn);
    const Atom logo = call(t, moduleField(self, gamelib::members::GameModule::gameData),
        gamelib::members::GameData::getSpecialLogo, { which });
    // Kept in the field so that the next special earned can dispose of it.
    giveorder::setField(self, gamelib::members::GiveOrderScreen::newSpecialLogo, logo);
    // The last two arguments are the bitmap's pixel snapping and its smoothing; smoothing keeps
    // the scaled logo from looking jagged.
    const Atom shown = game::construct(t, "vexa.display.Bitmap", { logo, textAtom(t, "auto"), kTrueAtom });
    // The logo is shown smaller as the game's upscale grows: an upscaleAmount of 2 gives a scale
    // of 0.45, and 1 gives 0.9.
    const double scale = 0.9
        / numberOf(
            t, field(self, gamelib::members::GiveOrderScreen::gameObj), gamelib::members::any::upscaleAmount);
    set(t, shown, "scaleX", number(t, scale));
    set(t, shown, "scaleY", number(t, scale));
    set(t, shown, "x", number(t, 60));
    set(t, shown, "y", number(t, 17));
    giveorder::setField(self, gamelib::members::GiveOrderScreen::newSpecialBitmap, shown);
    const Atom envelope = child(self, "large_envelope");
    // The logo is put on the card before the envelope starts to play, so that it is there when the
    // animation begins.
    call(t, get(t, envelope, "card"), "addChild", { shown });
    call(t, envelope, "gotoAndPlay", { number(t, 2) });
    // Records the same special whose logo was just shown, together with the type of the customer
    // who brought it.
    call(t, moduleField(self, gamelib::members::GameModule::userData),
        gamelib::members::UserData::earnSpecial,
        { which,
            get(t, field(self, gamelib::members::GiveOrderScreen::currentCustomer),
                gamelib::members::any::customerType) });
    call(t, moduleField(self, gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::playMusicClip, { textAtom(t, "music_newseason") });
}

// The step that has run its length acts and hands on to the next.
void endStep(BodyScope& s, ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    GiveScreen screen(self);
    // The step is read once into a local, and the tests below form one chain, so a call moves on
    // by a single step even though next rewrites the field.
    const Atom step = field(self, gamelib::members::GiveOrderScreen::currentStep);
    const double pace = screen.useWaitPercent();
    // Names the following step, restarts its frame count and sets its length. Without the reset,
    // the new step would begin with the frames of the old one already counted.
    const auto next = [&](const char* name, double length) {
        giveorder::setField(self, gamelib::members::GiveOrderScreen::currentStep, textAtom(t, name));
        screen.setWaitTimer(0);
        screen.setCurrentWaitMax(length);
    };
    if (giveorder::isText(t, step, "look")) {
        call(t, child(self, "bubbles"), "gotoAndPlay", { textAtom(t, "reveal") });
        // The pace is a factor on the length, rounded down to whole frames: 50 frames at 0.75
        // become 37.
        next("bubbles", std::floor(screen.waitBubblesMax() * pace));
    } else if (giveorder::isText(t, step, "bubbles")) {
        revealReaction(s, self);
        next("react", std::floor(screen.waitReactMax() * pace));
    } else if (giveorder::isText(t, step, "react")) {
        showTip(s, self);
        next("tip", std::floor(screen.waitTipMax() * pace));
    } else if (giveorder::isText(t, step, "tip")) {
        call(t, moduleField(self, gamelib::members::GameModule::hud),
            gamelib::members::GameHUD::showTipjarBurst);
        playSound(self, "boing.wav");
        // The pause on the total keeps its full length; the customer's pace is not applied to it.
        next("tipTotal", screen.waitTipTotalMax());
    } else if (giveorder::isText(t, step, "tipTotal")) {
        // The last step never ends: the scene waits for its slide-out.
        next("returning", INT_MAX);
        const bool last = isTrue(call(t, moduleField(self, gamelib::members::GameModule::customerManager),
            gamelib::members::CustomerManager::outOfCustomers, { kFalseAtom }));
        if (last)
            giveorder::trace(t, { textAtom(t, "No more customers! Time to end it!") });
        // Called after the step has become "returning", so the state is settled before the
        // hand-back begins. The answer about the last customer is asked for once and passed on.
        call(t, self->toAtom(), gamelib::members::GiveOrderScreen::finishGivingOrder,
            { last ? kTrueAtom : kFalseAtom });
    }
}

// The station the player is needed at after a serving.
const char* handBack(BodyScope& s, ScriptObject* self)
{
    // The order of the tests is the order of urgency, and the first that holds decides. The
    // returned name is what finishGivingOrder passes to startTransition.
    Toplevel* t = self->toplevel();
    if (isTrue(moduleField(self, gamelib::members::GameModule::training)))
        return "order";
    // The bake station is asked about twice. A running alarm outranks orders waiting to be built,
    // while cookies merely cooking or waiting on the plate come after them.
    const Atom bake = moduleField(self, gamelib::members::GameModule::bakeScreen);
    if (numberOf(t, call(t, bake, gamelib::members::BakeScreen::alarmsRunning)) > 0)
        return "bake";
    const Atom queue = get(t, moduleField(self, gamelib::members::GameModule::buildScreen),
        gamelib::members::BuildScreen::waitingQueue);
    // The queue may be null, so that is tested before its length.
    if (!atomIsNullOrUndefined(queue) && game::lengthOf(t, queue) > 0)
        return "build";
    if (numberOf(t, call(t, bake, gamelib::members::BakeScreen::getTotalCookiesCooking)) > 0
        || isTrue(call(t, bake, gamelib::members::BakeScreen::cookiesWaitingOnPlate)))
        return "bake";
    const Atom dough = moduleField(self, gamelib::members::GameModule::doughScreen);
    // The mode is compared by the script's own equality with the dough screen's constant, not with
    // a value copied here. A selected dough is enough by itself to send the player there.
    if (t->core()->equals(get(t, dough, gamelib::members::DoughScreen::whichMode),
            get(t, dough, gamelib::members::DoughScreen::MODE_MIXABLE))
            == kTrueAtom
        || !atomIsNullOrUndefined(get(t, dough, gamelib::members::DoughScreen::selectedDough)))
        return "dough";
    return "order";
}

} // namespace servingsteps

using giveorder::GiveScreen;

void GiveOrderScreen_deactivateScreen(ScriptObject* self, double p_direction, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    GiveScreen screen(self);
    // Sets the target that updateScreen then moves towards. The flags below start the movement,
    // and isActive is left alone because updateScreen slides only an active screen.
    giveorder::slideOut(self, p_direction);
    const Atom hud = giveorder::moduleField(self, gamelib::members::GameModule::hud);
    game::call(t, hud, gamelib::members::GameHUD::hideTipJarBurst);
    game::call(t, hud, gamelib::members::GameHUD::hideBonusGameTickets);
    screen.setTransitionDir(p_direction);
    screen.setIsActivating(false);
    screen.setIsDeactivating(true);
}

// Called by updateScreen once the slide in reaches its target. Clearing isActivating ends the
// slide; the blur goes with it, and the HUD is told that the transition is over.
void GiveOrderScreen_finishActivating(ScriptObject* self, MethodEnv*)
{
    GiveScreen screen(self);
    screen.setIsActive(true);
    screen.setIsActivating(false);
    giveorder::dropBlur(self);
    game::call(self->toplevel(), giveorder::moduleField(self, gamelib::members::GameModule::hud),
        gamelib::members::GameHUD::finishTransition);
}

// The name fitted to its field, the stars in the seal's colour; returns the
// seal.
double GiveOrderScreen_setupNameAndStars(ScriptObject* self, MovieClipObject* p_container, MethodEnv*)
{
    using servingsteps::starFrame;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom container = p_container ? p_container->toAtom() : kNullAtom;
    const Atom type = game::get(t, giveorder::field(self, gamelib::members::GiveOrderScreen::currentCustomer),
        gamelib::members::any::customerType);
    game::scenefields::fitCustomerName(self, container, type);
    const Atom name = game::get(t, container, "customername_txt");
    // The customer's stars and seal.
    const Atom user = giveorder::moduleField(self, gamelib::members::GameModule::userData);
    const double stars
        = giveorder::numberOf(t, game::call(t, user, gamelib::members::UserData::getCustomerStars, { type }));
    const double seal
        = giveorder::numberOf(t, game::call(t, user, gamelib::members::UserData::getCustomerSeal, { type }));
    // Stars up to the owned count take the seal's colour, the rest go to frame 1. With 3 stars at
    // seal 1, star1 to star3 show frame 3 and star4 and star5 show frame 1.
    for (int i = 1; i <= 5; ++i)
        game::call(t, game::get(t, container, "star" + std::to_string(i)), "gotoAndStop",
            { game::number(t, i <= stars ? starFrame(seal, false) : 1) });
    const Atom sealClip = game::get(t, container, "currentseal");
    // The seal's number is also its frame. Seal 0 has no picture, so the clip is hidden and
    // stopped; the other branch makes it visible again, since the same clip serves one customer
    // after another.
    if (seal == 0) {
        game::set(t, sealClip, "visible", kFalseAtom);
        game::call(t, sealClip, "stop");
    } else {
        game::set(t, sealClip, "visible", kTrueAtom);
        game::call(t, sealClip, "gotoAndStop", { game::number(t, seal) });
    }
    // A customer bringing a special has the name in gold.
    const bool bringing = giveorder::isTrue(
        game::call(t, giveorder::moduleField(self, gamelib::members::GameModule::customerManager),
            gamelib::members::CustomerManager::isBringingSpecial, { type }));
    game::set(t, name, "textColor",
        bringing ? game::number(t, 0xFFFA67)
                 : game::call(t, me, gamelib::members::GiveOrderScreen::getNormalTextColor));
    return seal;
}

void GiveOrderScreen_startPresentation(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    GiveScreen screen(self);
    const Atom me = self->toAtom();
    // The presentation starts from the look, with nothing earned yet.
    screen.setIsPresentingOrder(true);
    giveorder::setField(self, gamelib::members::GiveOrderScreen::currentStep, game::textAtom(t, "look"));
    screen.setWaitTimer(0);
    // Cleared ahead of determineAccuracy below, so that nothing from the serving before is carried
    // into this one.
    screen.setEarnStarNumber(0);
    screen.setLoseStarNumber(0);
    screen.setDidMakeSpecialProgress(false);
    screen.setDidMasterSpecial(false);
    // The worker and the customer take their first poses.
    game::call(t, giveorder::field(self, gamelib::members::GiveOrderScreen::worker),
        gamelib::members::any::playAnimation,
        { giveorder::field(self, gamelib::members::GiveOrderScreen::workerStartLabel) });
    const Atom customer = giveorder::field(self, gamelib::members::GiveOrderScreen::currentCustomer);
    // A waiter or a phone order does not play the look; any other customer does.
    if (!giveorder::isTrue(game::get(t, customer, gamelib::members::Customer::isWaiter))
        && !giveorder::isTrue(game::get(t, customer, gamelib::members::Customer::isPhoneOrder)))
        game::call(t, customer, gamelib::members::Customer::playAnimation, { game::textAtom(t, "look") });
    // The customer's name and stars; the award and ribbon start blank.
    const double seal = giveorder::numberOf(t,
        game::call(t, me, gamelib::members::GiveOrderScreen::setupNameAndStars,
            { game::call(t, me, gamelib::members::GiveOrderScreen::getNameContainer) }));
    // Parked on frame 1, where revealReaction and awardStar later start them from frame 2 if they
    // are earned.
    const Atom earning = giveorder::child(self, "earning");
    game::call(t, game::get(t, earning, "award"), "gotoAndStop", { game::number(t, 1) });
    game::call(t, game::get(t, earning, "ribbon"), "gotoAndStop", { game::number(t, 1) });
    // The sky follows the time of day.
    const double gone
        = giveorder::numberOf(t, giveorder::moduleField(self, gamelib::members::GameModule::controls),
              gamelib::members::GameControls::gameplayTimer)
        / giveorder::numberOf(t, giveorder::field(self, gamelib::members::GiveOrderScreen::gameObj),
            gamelib::members::GameModule::timePerDay);
    // The day's own starting frame is the base and skyStep is added to it: a start of 10 with 0.7
    // of the day gone shows frame 14.
    const double start = giveorder::numberOf(t,
        game::call(t, giveorder::moduleField(self, gamelib::members::GameModule::gameData),
            gamelib::members::GameData::getSkyStartingFrame));
    game::call(t, giveorder::child(self, "bg"), "gotoAndStop",
        { game::number(t, start + servingsteps::skyStep(gone)) });
    // A faster presentation with each seal; an unknown seal keeps the pace.
    const double paces[] = { screen.seal0WaitPercent(), screen.seal1WaitPercent(), screen.seal2WaitPercent(),
        screen.seal3WaitPercent() };
    for (int i = 0; i < 4; ++i)
        if (seal == i)
            screen.setUseWaitPercent(paces[i]);
    // Needs the pace chosen just above, and gives the first step its length; endStep sets the
    // later ones.
    screen.setCurrentWaitMax(std::floor(screen.waitLookMax() * screen.useWaitPercent()));
    // The order is graded and the visit recorded.
    game::call(t, me, gamelib::members::GiveOrderScreen::determineAccuracy);
    // Comes after the grading, which thus works on the player's data as it stood before this visit
    // was recorded.
    game::call(t, giveorder::moduleField(self, gamelib::members::GameModule::userData),
        gamelib::members::UserData::recordCustomerVisit,
        { game::get(t, customer, gamelib::members::Customer::customerType) });
}

void GiveOrderScreen_showWorkerReaction(ScriptObject*, MethodEnv*)
{
}

void GiveOrderScreen_addBonusTickets(ScriptObject* self, double p_tickets, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    game::call(t, giveorder::moduleField(self, gamelib::members::GameModule::hud),
        gamelib::members::GameHUD::showBonusGameTickets, { game::number(t, p_tickets) });
}

// Runs once a frame and does two separate jobs: the slide, which goes on even while the game is
// paused, and the count of the current step, which does not.
void GiveOrderScreen_updateScreen(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    GiveScreen screen(self);
    const Atom me = self->toAtom();
    // The screen slides while it changes.
    if (screen.isActive() && (screen.isActivating() || screen.isDeactivating())) {
        const Atom clip = giveorder::field(self, gamelib::members::GiveOrderScreen::clip);
        const double x = giveorder::numberOf(t, clip, "x")
            + giveorder::numberOf(t, giveorder::moduleField(self, gamelib::members::GameModule::hud),
                  gamelib::members::GameHUD::transitionSpeed)
                * screen.transitionDir();
        // The direction is the sign of the movement: from x 100 at speed 40, direction -1 gives 60
        // and direction 1 gives 140.
        game::set(t, clip, "x", game::number(t, x));
        const double target = screen.transitionTargetX();
        if ((screen.transitionDir() == -1 && x <= target) || (screen.transitionDir() == 1 && x >= target)) {
            // A frame's move can overshoot, so the clip is set exactly on the target before the
            // end is announced. From 20 at speed 40 towards 0, x becomes -20 and is put back to 0.
            game::set(t, clip, "x", game::number(t, target));
            game::call(t, me,
                screen.isDeactivating() ? gamelib::members::any::finishDeactivating
                                        : gamelib::members::any::finishActivating);
        }
    }
    // Nothing more while no order is presented or the game is paused.
    if (!screen.isPresentingOrder()
        || giveorder::isTrue(game::call(t, giveorder::field(self, gamelib::members::GiveOrderScreen::gameObj),
            gamelib::members::GameModule::isGamePaused)))
        return;
    // A step acts on the frame after its length.
    game::call(t, giveorder::field(self, gamelib::members::GiveOrderScreen::worker),
        gamelib::members::verodIred_models_Worker::animateModel, { kNullAtom });
    // Paused frames have returned before this point, so they do not use up the step. The worker's
    // animation above stands still with them.
    screen.setWaitTimer(screen.waitTimer() + 1);
    // The test is strict: with a length of 30, counts 1 to 30 wait and the thirty-first ends the
    // step.
    if (screen.waitTimer() > screen.currentWaitMax())
        servingsteps::endStep(s, self);
}

void GiveOrderScreen_finishGivingOrder(ScriptObject* self, bool p_last, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    // Cleared first, so updateScreen stops counting steps while the slide out goes on.
    GiveScreen(self).setIsPresentingOrder(false);
    const Atom hud = giveorder::moduleField(self, gamelib::members::GameModule::hud);
    if (p_last) {
        // The day is marked as over before the transition to the ending is started.
        game::set(t, giveorder::field(self, gamelib::members::GiveOrderScreen::gameObj),
            gamelib::members::GameModule::dayIsOver, kTrueAtom);
        game::call(t, hud, gamelib::members::GameHUD::hideStationButtons);
        game::call(t, hud, gamelib::members::GameHUD::startTransition,
            { game::textAtom(t, "ending"), game::number(t, -1) });
        // After the last customer no station is chosen. The ending slides with direction -1, the
        // return to a station below with 1.
        return;
    }
    game::call(t, hud, gamelib::members::GameHUD::startTransition,
        { game::textAtom(t, servingsteps::handBack(s, self)), game::number(t, 1) });
}

// Nothing in the game asks for these.
void GiveOrderScreen_checkForBuddyCookie(ScriptObject*, MethodEnv*)
{
}

void GiveOrderScreen_checkForBuddyScoops(ScriptObject*, MethodEnv*)
{
}

double GiveOrderScreen_getAverageFromArray(ScriptObject* self, ArrayObject* p_values, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // No array and an empty array both give 0; the test on n at the end keeps an empty one from
    // dividing by zero. Values of 80, 90 and 100 give 90.
    if (!p_values)
        return 0;
    const Atom values = p_values->toAtom();
    const uint32_t n = game::lengthOf(t, values);
    double sum = 0;
    for (uint32_t i = 0; i < n; ++i)
        sum += giveorder::numberOf(t, game::elementAt(t, values, i));
    return n ? sum / n : 0;
}

} // namespace tvmplus
