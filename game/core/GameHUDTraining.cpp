// game/core/GameHUDTraining.cpp: the tutorial's controls on the display:
// its gate on the station arrows, its warnings and the skip button with its
// confirmation. While the tutorial runs, an arrow switches only at the step
// that teaches that very switch; on day 2 the closer's three-cookie order
// keeps the player at the dough station until its cookies are made.
#include "game/core/GameHUDParts.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptGuards.h"
#include "game/core/ScriptValues.h"
#include "game/save/SaveCells.h"
#include "gen/game/GameMembers.h"
#include "gen/game/GameModule.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

namespace tvmplus {

using game::call;
using game::get;
using game::set;
using game::textAtom;

namespace hudtraining {

void playSound(Toplevel* t, ScriptObject* self, const char* name)
{
    call(t, get(t, gamehud::moduleOf(self), gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::playSound, { textAtom(t, name) });
}

// An arrow, the station it is pressed at and the steps that allow it.
constexpr struct {
    const char* arrow;
    const char* station;
    double steps[2];
} kAllowed[] = {
    { "station_right_btn", "order", { 1, 10 } },
    { "station_right_btn", "dough", { 2, 15 } },
    { "station_right_btn", "bake", { 3, 3 } },
    { "station_left_btn", "build", { 4, 4 } },
    { "station_left_btn", "bake", { 5, 5 } },
    { "station_left_btn", "dough", { 6, 6 } },
};

using game::numberAt;

// Day 2's closer: every customer has come, and the hanger's order asks for
// three cookies of which the dough station has made fewer.
bool heldForCloser(Toplevel* t, ScriptObject* self, Atom module)
{
    if (numberAt(
            t, get(t, module, gamelib::members::GameModule::userData), gamelib::members::UserData::currentDay)
        != 2)
        return false;
    const Atom customers = get(t, module, gamelib::members::GameModule::customerManager);
    if (numberAt(t, customers, gamelib::members::CustomerManager::totalCustomers)
        != numberAt(t, get(t, customers, gamelib::members::CustomerManager::customerLineup), "length"))
        return false;
    if (!gamehud::is(gamehud::Hud(self).currentStation(), "dough"))
        return false;
    const Atom hanger = get(t, get(t, module, gamelib::members::GameModule::ticketManager),
        gamelib::members::TicketManager::hangerTicket);
    if (atomIsNullOrUndefined(hanger)
        || numberAt(t,
               get(t, get(t, hanger, gamelib::members::any::orderData), gamelib::members::any::cookies),
               "length")
            != 3)
        return false;
    const Atom dough = get(t, module, gamelib::members::GameModule::doughScreen);
    return atomIsNullOrUndefined(dough)
        || numberAt(t, dough, gamelib::members::DoughScreen::trainingCookiesMade) < 3;
}

} // namespace hudtraining

bool GameHUD_canClickInTraining(ScriptObject* self, Atom p_e, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    gamehud::Hud hud(self);
    const Atom module = gamehud::moduleOf(self);
    gamelib::GameModuleSlotsAccess<> slots(hud.gameObj());
    if (slots.training()) {
        if (hud.duringTransition())
            return false;
        const Atom target = get(t, p_e, "currentTarget");
        const double step = slots.trainingStep();
        for (const auto& allowed : hudtraining::kAllowed)
            if (target == gamehud::child(t, self, allowed.arrow)
                && gamehud::is(hud.currentStation(), allowed.station)
                && (step == allowed.steps[0] || step == allowed.steps[1]))
                return true;
        return false;
    }
    if (hudtraining::heldForCloser(t, self, module)) {
        game::logError(
            t, game::text(t, "Can't transition away during closer training until you make three cookies!"));
        return false;
    }
    return true;
}

// A missing label or warning is no reason to stop the step.
void GameHUD_showTrainingWarning(ScriptObject* self, String* p_label, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    MovieClipObject* overlay = gamehud::Hud(self).trainingClip();
    if (!overlay)
        return;
    game::guarded([&] {
        call(t, get(t, overlay->toAtom(), "warningMC"), "gotoAndPlay",
            { p_label ? p_label->toAtom() : kNullAtom });
    });
}

void GameHUD_removeSkipButtons(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom popup = gamehud::child(t, self, "skiptraining_popup");
    set(t, popup, "visible", kFalseAtom);
    set(t, gamehud::child(t, self, "skiptraining_btn"), "visible", kFalseAtom);
    set(t, popup, "mouseEnabled", kFalseAtom);
    set(t, popup, "mouseChildren", kFalseAtom);
}

// The confirmation comes to the front of the display.
void GameHUD_clickSkipTraining(ScriptObject* self, Atom, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    game::guarded([&] {
        hudtraining::playSound(t, self, "talkbubble.wav");
        const Atom popup = gamehud::child(t, self, "skiptraining_popup");
        set(t, popup, "visible", kTrueAtom);
        const Atom clip = get(t, self->toAtom(), gamelib::members::GameHUD::clip);
        const double count = t->core()->atomToNumber(get(t, clip, "numChildren"));
        call(t, clip, "setChildIndex", { popup, game::number(t, count - 1) });
    });
}

// After the tutorial's end a late confirmation only tidies the buttons
// away. Otherwise the overlay goes at once and customers come by the normal
// day's rules, their interval measured from now.
void GameHUD_clickSkipTrainingYes(ScriptObject* self, Atom, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    hudtraining::playSound(t, self, "buttonclick.wav");
    call(t, me, gamelib::members::GameHUD::removeSkipButtons);
    MovieClipObject* module = gamehud::Hud(self).gameObj();
    gamelib::GameModuleSlotsAccess<> slots(module);
    if (!slots.training())
        return;
    slots.setTrainingStep(slots.totalTrainingSteps() + 1);
    if (MovieClipObject* overlay = gamehud::Hud(self).trainingClip())
        call(t, overlay->toAtom(), "gotoAndStop", { game::number(t, slots.trainingStep()) });
    const Atom customers = get(t, module->toAtom(), gamelib::members::GameModule::customerManager);
    set(t, customers, gamelib::members::CustomerManager::didSkipTraining, kTrueAtom);
    set(t, customers, gamelib::members::CustomerManager::lastSpawnTime,
        get(t, get(t, module->toAtom(), gamelib::members::GameModule::controls),
            gamelib::members::GameControls::gameplayTimer));
    call(t, module->toAtom(), gamelib::members::GameModule::skipTraining);
    const Atom build = get(t, module->toAtom(), gamelib::members::GameModule::buildScreen);
    if (!atomIsNullOrUndefined(build)) {
        BodyScope s(env);
        game::call(t, build, gamelib::members::BuildScreen::handleSkippedTraining);
    }
}

void GameHUD_clickSkipTrainingNo(ScriptObject* self, Atom, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    hudtraining::playSound(t, self, "buttonclick.wav");
    set(t, gamehud::child(t, self, "skiptraining_popup"), "visible", kFalseAtom);
}

} // namespace tvmplus
