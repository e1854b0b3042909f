// game/core/GameHUDStations.cpp: station switching on the heads-up display:
// the two station buttons, and the three-phase hand-over from the outgoing
// screen to the incoming one (startTransition, triggerTransition,
// finishTransition) with the buttons and markers it shows at each station.
#include "game/core/GameHUDParts.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptGuards.h"
#include "game/core/StreetBackdrop.h"
#include "gen/game/GameHUD.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <string_view>

namespace tvmplus {

using game::call;
using game::definition;
using game::get;
using game::join;
using game::logDebug;
using game::logError;
using game::number;
using game::text;
using game::textAtom;

namespace gamehud {

// The result is used as a plain C string, so each field name in the table must be null-terminated
// and live for the whole run. That also lets a caller keep the pointer after the station changes.
const char* screenField(String* station)
{
    // A station missing from this table counts as having no screen: startTransition then skips
    // deactivation, and triggerTransition activates nothing for it. "ending" is left out on
    // purpose of that path, as triggerTransition handles it in its own branch.
    static const struct {
        std::string_view name, field;
    } kScreens[] = { { "order", gamelib::members::GameModule::orderScreen },
        { "dough", gamelib::members::GameModule::doughScreen },
        { "bake", gamelib::members::GameModule::bakeScreen },
        { "build", gamelib::members::GameModule::buildScreen },
        { "takeOrder", gamelib::members::GameModule::takeOrderScreen },
        { "diningTakeOrder", gamelib::members::GameModule::diningTakeOrderScreen },
        { "giveOrder", gamelib::members::GameModule::giveOrderScreen },
        { "diningGiveOrder", gamelib::members::GameModule::diningGiveOrderScreen } };
    // Must come before the copy below, which needs a string to read.
    if (!station)
        return nullptr;
    const StringUtf8Copy name(station);
    for (const auto& screen : kScreens)
        if (screen.name == name.c_str())
            return screen.field.data();
    return nullptr;
}

// A null station equals no name, not even an empty one. The UTF-8 copy is a temporary that lives
// until the end of the full expression, so the view into it is still valid during the comparison.
bool is(String* station, std::string_view name)
{
    return station && std::string_view(StringUtf8Copy(station).c_str()) == name;
}

} // namespace gamehud

// Ignored while a switch runs; with no screen shown the target comes at once.
void GameHUD_startTransition(ScriptObject* self, String* p_toScreen, double p_direction, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    gamehud::Hud hud(self);
    // The flag stays set until finishTransition, so a second request in between is dropped, not
    // queued.
    if (hud.duringTransition())
        return;
    logDebug(t,
        join(t,
            { textAtom(t, "Transition to "), p_toScreen ? p_toScreen->toAtom() : kNullAtom,
                textAtom(t, ".  Dir = "), number(t, p_direction) }));
    // Target, flag and direction are stored before any call below, because triggerTransition reads
    // target and direction back from these slots and may run inside this very call.
    hud.setTransitionToScreen(p_toScreen);
    hud.setDuringTransition(true);
    hud.setTransitionDirection(p_direction);
    // Remembers whether a screen was shown when the switch began. It can't be looked up again
    // further down: with station "none" the else branch runs triggerTransition at once, and
    // currentStation is then already the target.
    const char* current = gamehud::screenField(hud.currentStation());
    if (current)
        call(t, get(t, gamehud::moduleOf(self), current), gamelib::members::any::deactivateScreen,
            { number(t, p_direction) });
    else
        call(t, self->toAtom(), gamelib::members::GameHUD::triggerTransition);
    call(t, self->toAtom(), gamelib::members::GameHUD::hideStationButtons);
    // The two serving targets are left out because triggerTransition turns the jar on for them,
    // and on the direct path it has already done so by now. The phone test below spares "order"
    // for the same reason.
    if (!gamehud::is(p_toScreen, "giveOrder") && !gamehud::is(p_toScreen, "diningGiveOrder"))
        hud.setIsTipjarActive(false);
    if (!gamehud::is(p_toScreen, "order"))
        hud.setIsPhoneActive(false);
    // Only when a screen was left: on the direct path a hint on show may be the one
    // triggerTransition has just put up for the target. The null name is enough, as removal only
    // logs it.
    if (current && !gamehud::is(hud.whichContextTraining(), "none"))
        call(t, self->toAtom(), gamelib::members::GameHUD::removeContextTraining, { kNullAtom });
    // The last serve: while the station slides out, the closing scene's
    // street is drawn here rather than in the frame that ends the slide,
    // which also runs the station's collection and sets the scene up. Its
    // pixels bring the collection near, which is asked for here too: left
    // to the slide's end, the station's imminence check would run it beside
    // the full collection that follows. A failure leaves the scene to draw
    // its own.
    if (current && gamehud::is(p_toScreen, "ending"))
        game::guarded([&] {
            // An error here leaves the lambda, so the collection is then not asked for either.
            game::drawClosingStreetAhead(t, self);
            call(
                t, definition(t, "vexa.system.System"), "pauseForGCIfCollectionImminent", { number(t, 0.1) });
        });
}

namespace gamehud {

// The one-off hints a switch may bring, the first that applies; else, once
// a day, the sticker hint's check.
void checkHints(Toplevel* t, ScriptObject* self, String* target)
{
    const Atom me = self->toAtom();
    const Atom module = moduleOf(self);
    const Atom userData = get(t, module, gamelib::members::GameModule::userData);
    Hud hud(self);
    // Only a real true counts as trained; any other result lets the hint show.
    const auto trained = [&](const char* hint) {
        return call(t, userData, gamelib::members::UserData::hasTrained, { textAtom(t, hint) }) == kTrueAtom;
    };
    // With mark set, the hint is recorded as soon as it is shown and won't return. Without it
    // nothing is recorded here, so the hint comes back on later switches until the user data
    // reports it trained.
    const auto show = [&](const char* hint, bool mark) {
        call(t, me, gamelib::members::GameHUD::showContextTraining, { textAtom(t, hint) });
        if (mark)
            call(t, userData, gamelib::members::UserData::setTrained, { textAtom(t, hint) });
    };
    const auto numberOf = [&](Atom value) { return t->core()->atomToNumber(value); };
    // True holds back the ribbon and sticker hints only; the other order hints ignore it.
    const bool waitingToEnd = get(t, get(t, module, gamelib::members::GameModule::orderScreen),
                                  gamelib::members::OrderScreen::isWaitingToEnd)
        == kTrueAtom;
    if (is(target, "order")) {
        const double day = numberOf(call(t, userData, gamelib::members::UserData::getDay));
        const double rank = numberOf(call(t, userData, gamelib::members::UserData::getRank));
        const bool manyTickets = numberOf(get(t,
                                     get(t, get(t, module, gamelib::members::GameModule::ticketManager),
                                         gamelib::members::any::tickets),
                                     "length"))
            > 1;
        // The order of these tests is the hints' priority. Each return also skips the sticker
        // check below and leaves its flag set for a later switch.
        if (call(t, userData, gamelib::members::UserData::hasRibbon) == kTrueAtom && !trained("ribbon")
            && !waitingToEnd)
            return show("ribbon", true);
        if (!trained("ticketbuttons") && day > 1 && manyTickets)
            return show("ticketbuttons", false);
        // The tray hint waits for the buttons hint. On day 2 with two tickets, an untrained player
        // gets "ticketbuttons"; once that is trained, the same situation gives "tickettray".
        if (trained("ticketbuttons") && !trained("tickettray") && day > 1 && manyTickets)
            return show("tickettray", false);
        // currentStation is still the station being left, since triggerTransition updates it only
        // after this check. The season hint thus comes only on the way from "takeOrder" to
        // "order", at rank 11 or above.
        if (is(hud.currentStation(), "takeOrder") && rank >= 11 && !trained("season"))
            return show("season", true);
        // First possible at rank 7 on day 2. At rank 11, arriving from "takeOrder", an untrained
        // season hint wins over this one.
        if (day > 1 && rank > 6 && !trained("clothingbonus"))
            return show("clothingbonus", true);
    }
    // Reached for every target other than "order", and for "order" when no hint above applied. The
    // customers are searched only if the cheaper tests before it pass.
    if (!waitingToEnd && hud.shouldCheckStickerTraining() && !trained("stickeropenmenu")
        && call(t, get(t, module, gamelib::members::GameModule::customerData),
               gamelib::members::CustomerData::anyCustomersHaveGiftBox, { kTrueAtom })
            == kTrueAtom) {
        logDebug(t, text(t, "Show Sticker Open Menu"));
        show("stickeropenmenu", false);
        // Cleared after the hint is shown, so an error while showing it leaves the check pending
        // for the next switch.
        hud.setShouldCheckStickerTraining(false);
    } else if (hud.shouldCheckStickerTraining()) {
        logDebug(t, text(t, "Stop checking for Sticker Training to open menu."));
        // A check that finds no reason for the hint uses up the flag too, so later switches skip
        // the search until the flag is set again.
        hud.setShouldCheckStickerTraining(false);
    }
}

} // namespace gamehud

// Activates the target and checks for hints; an error there is logged and the hand-over of the
// station still happens.
void GameHUD_triggerTransition(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    gamehud::Hud hud(self);
    const Atom module = gamehud::moduleOf(self);
    // Held in a local because the slot is reset to "none" below, while the target is still needed
    // after that.
    String* target = hud.transitionToScreen();
    try {
        logDebug(t,
            join(t,
                { textAtom(t, "Trigger Transition: "),
                    hud.currentStation() ? hud.currentStation()->toAtom() : kNullAtom, textAtom(t, " --> "),
                    target ? target->toAtom() : kNullAtom }));
        if (const char* field = gamehud::screenField(target)) {
            // The incoming screen gets the same direction that the outgoing one was given in
            // startTransition.
            call(t, get(t, module, field), gamelib::members::any::activateScreen,
                { number(t, hud.transitionDirection()) });
            // These steps complete on arrival, however the switch was started; the steps tied to a
            // button press are completed in clickStation.
            if (gamehud::is(target, "order"))
                call(t, module, gamelib::members::GameModule::finishTrainingStep,
                    { number(t, 9), number(t, 34) });
            else if (gamehud::is(target, "build"))
                call(t, module, gamelib::members::GameModule::finishTrainingStep, { number(t, 20) });
            else if (gamehud::is(target, "giveOrder"))
                call(t, module, gamelib::members::GameModule::finishTrainingStep, { number(t, 33) });
        } else if (gamehud::is(target, "ending")) {
            call(t, get(t, module, gamelib::members::GameModule::bakeScreen),
                gamelib::members::BakeScreen::checkForEndingFoods);
            call(t, module, gamelib::members::GameModule::showFinishDayScreen);
        }
        // Must run before currentStation changes, as the season hint tests the station being left.
        gamehud::checkHints(t, self, target);
    } catch (const ScriptException& e) {
        // Errors from the screen's activation or the tutorial steps land here too, not just those
        // from the hints; whatever followed the failing call in the try block is skipped.
        logError(t,
            join(t,
                { textAtom(t, "ERROR with GameHUD Contextual Training at triggerTransition: "), e.atom() }));
    }
    // Outside the try block, so the station advances even after an error. updateStationButtons
    // picks its row by this value. duringTransition stays set, so new switches are still refused.
    hud.setCurrentStation(target);
    // From here the target counts as the current station, no longer as one on its way.
    hud.setTransitionToScreen(text(t, "none"));
    // startTransition switches the jar off again when the next target is another screen. It
    // doesn't touch the ticket meter.
    if (gamehud::is(target, "giveOrder") || gamehud::is(target, "diningGiveOrder")) {
        hud.setIsTipjarActive(true);
        hud.setIsTicketMeterActive(true);
    }
    if (gamehud::is(target, "order"))
        hud.setIsPhoneActive(true);
}

void GameHUD_finishTransition(ScriptObject* self, MethodEnv*)
{
    // Cleared before the buttons reappear, so that a press on them is accepted.
    gamehud::Hud(self).setDuringTransition(false);
    call(self->toplevel(), self->toAtom(), gamelib::members::GameHUD::updateStationButtons);
}

namespace gamehud {

// The preparation row, left to right, and what each switch button shows
// there: the markers' frames, the left and right buttons' frame labels and
// visibility, and the marker whose alert the arrival clears.
struct Buttons {
    const char* station;
    // Indexed like kMarkers: frame 2 for the station's own marker, 1 for the others.
    int markers[4];
    // Needed even for a hidden button, since updateStationButtons sends both buttons to their
    // labels regardless of visibility.
    const char* left;
    bool leftShown;
    const char* right;
    bool rightShown;
    // Null where arrival clears no alert.
    const char* alert;
};
// At "bake" the third marker goes to frame 2, the left button reads "dough", the right one
// "build", and the alert on point_bake is cleared. The ends of the row hide the button that would
// lead nowhere. Button labels must agree with the targets in kLeft and kRight.
constexpr Buttons kButtons[] = {
    { "order", { 2, 1, 1, 1 }, "order", false, "dough", true, "point_order" },
    { "dough", { 1, 2, 1, 1 }, "order", true, "bake", true, nullptr },
    { "bake", { 1, 1, 2, 1 }, "dough", true, "build", true, "point_bake" },
    { "build", { 1, 1, 1, 2 }, "bake", true, "build", false, nullptr },
};
// Same order as the markers array in each row of kButtons; reordering one without the other lights
// the wrong marker.
constexpr const char* kMarkers[] = { "point_order", "point_dough", "point_bake", "point_build" };

// A station button press: from each station, the switch target and the
// tutorial steps the press completes.
struct Switch {
    const char* from;
    const char* to;
    // Only the first stepCount entries count; with one step the second is a zero filler.
    double steps[2];
    int stepCount;
};
// "build" has no row, matching its hidden right button; likewise "order" has none in kLeft.
constexpr Switch kRight[] = { { "bake", "build", { 3 }, 1 }, { "dough", "bake", { 2, 15 }, 2 },
    { "order", "dough", { 1, 10 }, 2 } };
constexpr Switch kLeft[]
    = { { "dough", "order", { 6 }, 1 }, { "bake", "dough", { 5 }, 1 }, { "build", "bake", { 4 }, 1 } };

// The table's length is deduced from the array, so the loop below needs no separate count. The
// direction is passed on unchanged to startTransition.
template <size_t N>
void clickStation(
    ScriptObject* self, Atom event, const char* traceText, double direction, const Switch (&moves)[N])
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom module = gamehud::moduleOf(self);
    game::logInfo(t, text(t, traceText));
    // A press during a ticket drag does nothing beyond the log line: no switch, no tutorial step,
    // no sound.
    if (get(t, get(t, module, gamelib::members::GameModule::ticketManager),
            gamelib::members::TicketManager::isDraggingTicket)
        == kTrueAtom)
        return;
    gamehud::Hud hud(self);
    // startTransition would refuse a running switch by itself, but without the test here the press
    // would still complete tutorial steps and click. The tutorial is asked only when not zoomed
    // in.
    if (hud.isZoomMode() || call(t, me, gamelib::members::GameHUD::canClickInTraining, { event }) != kTrueAtom
        || hud.duringTransition())
        return;
    for (const Switch& move : moves) {
        if (!gamehud::is(hud.currentStation(), move.from))
            continue;
        call(t, me, gamelib::members::GameHUD::startTransition,
            { textAtom(t, move.to), number(t, direction) });
        // The step count decides the number of arguments, so the zero filler is never sent as a
        // step.
        if (move.stepCount == 1)
            call(t, module, gamelib::members::GameModule::finishTrainingStep, { number(t, move.steps[0]) });
        else
            call(t, module, gamelib::members::GameModule::finishTrainingStep,
                { number(t, move.steps[0]), number(t, move.steps[1]) });
        break;
    }
    // Also plays when the current station has no row in the table; such a press clicks but
    // switches nothing.
    call(t, get(t, module, gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::playSound, { textAtom(t, "buttonclick.wav") });
}

} // namespace gamehud

// Right is -1 and left is 1; the sign reaches both the outgoing and the incoming screen as their
// direction.
void GameHUD_clickStationRight(ScriptObject* self, Atom p_event, MethodEnv*)
{
    gamehud::clickStation(self, p_event, "Click Station Right", -1, gamehud::kRight);
}

void GameHUD_clickStationLeft(ScriptObject* self, Atom p_event, MethodEnv*)
{
    gamehud::clickStation(self, p_event, "Click Station Left", 1, gamehud::kLeft);
}

void GameHUD_updateStationButtons(ScriptObject* self, MethodEnv*)
{
    using namespace gamehud;
    Toplevel* t = self->toplevel();
    // Used at stations without a row, such as "takeOrder": all four markers on frame 1 and both
    // buttons hidden.
    static constexpr Buttons kElsewhere { nullptr, { 1, 1, 1, 1 }, "order", false, "dough", false, nullptr };
    const Buttons* shown = &kElsewhere;
    for (const auto& row : kButtons)
        if (is(Hud(self).currentStation(), row.station))
            shown = &row;
    for (int i = 0; i < 4; ++i)
        call(t, child(t, self, kMarkers[i]), "gotoAndStop", { intToAtom(shown->markers[i]) });
    const Atom left = child(t, self, "station_left_btn");
    const Atom right = child(t, self, "station_right_btn");
    call(t, left, "gotoAndStop", { textAtom(t, shown->left) });
    // Visibility is set either way, which undoes hideStationButtons where the row shows the button
    // and keeps it hidden where not.
    game::set(t, left, "visible", shown->leftShown ? kTrueAtom : kFalseAtom);
    call(t, right, "gotoAndStop", { textAtom(t, shown->right) });
    game::set(t, right, "visible", shown->rightShown ? kTrueAtom : kFalseAtom);
    // Undoes both halves of lightMarker, which starts the alert playing and makes it visible.
    if (shown->alert) {
        const Atom alert = get(t, child(t, self, shown->alert), "alert");
        call(t, alert, "stop");
        game::set(t, alert, "visible", kFalseAtom);
    }
}

// Touches visibility only; the buttons keep their old frames until updateStationButtons sets the
// new ones.
void GameHUD_hideStationButtons(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    for (const char* button : { "station_left_btn", "station_right_btn" })
        game::set(t, gamehud::child(t, self, button), "visible", kFalseAtom);
}

// The order station's calls on its marker's alert and on the phone.
void GameHUD_hideCustomerAlert(ScriptObject* self, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    BodyScope s(env);
    s.tryCatch([&] {
        const Atom alert = get(t, gamehud::child(t, self, "point_order"), "alert");
        call(t, alert, "stop");
        game::set(t, alert, "visible", kFalseAtom);
    });
}

// Only on the days the phone works.
void GameHUD_showPhoneRinging(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // Starts at frame 2 because frame 1 is the resting frame that stopPhoneRinging returns to.
    if (gamehud::Hud(self).canUsePhone())
        call(t, gamehud::child(t, self, "phone"), "gotoAndPlay", { intToAtom(2) });
}

// Doesn't ask canUsePhone, so the phone goes to rest on any day.
void GameHUD_stopPhoneRinging(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    call(t, gamehud::child(t, self, "phone"), "gotoAndStop", { intToAtom(1) });
}

} // namespace tvmplus
