// game/core/GameHUDNotices.cpp: the display's notices of what happens away
// from the station in view or sums up a serving: the tip jar's coins and
// burst, the game-ticket meter's target and bonus, and the order and bake
// markers' alerts with the arrival sounds. The slides and the meter's fill
// run in updateHUD.
#include "game/core/GameHUDParts.h"
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptGuards.h"
#include "game/core/ScriptValues.h"
#include "gen/game/GameHUD.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <cmath>

namespace tvmplus {

using game::call;
using game::get;
using game::join;
using game::number;
using game::set;
using game::textAtom;

namespace hudnotices {

using game::numberOf;

// One coin frame per 300 cents, full at 3000; any tip shows at least the
// second frame; none is 0, which the jar shows as its first (empty) frame.
double coinLevel(double tips)
{
    const double level = std::ceil(std::min(1.0, tips / 3000) * 10);
    if (level < 2 && tips > 0)
        return 2;
    return std::min(level, 10.0);
}

// A station is "at" while shown or while a switch is bringing it.
bool atStation(ScriptObject* self, const char* station)
{
    gamehud::Hud hud(self);
    return gamehud::is(hud.currentStation(), station) || gamehud::is(hud.transitionToScreen(), station);
}

void lightMarker(Toplevel* t, ScriptObject* self, const char* marker)
{
    const Atom alert = get(t, gamehud::child(t, self, marker), "alert");
    call(t, alert, "play");
    set(t, alert, "visible", kTrueAtom);
}

void darkenMarker(Toplevel* t, ScriptObject* self, const char* marker)
{
    const Atom alert = get(t, gamehud::child(t, self, marker), "alert");
    call(t, alert, "stop");
    set(t, alert, "visible", kFalseAtom);
}

// Shown past its first frame, the clip plays its way out from `from`.
void playOutIfShown(Toplevel* t, Atom clip, Atom from)
{
    if (atomIsNullOrUndefined(clip) || numberOf(t, get(t, clip, "currentFrame")) <= 1)
        return;
    call(t, clip, "gotoAndPlay", { from });
}

} // namespace hudnotices

void GameHUD_adjustTipJarCoins(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom userData = get(t, gamehud::moduleOf(self), gamelib::members::GameModule::userData);
    const double tips = hudnotices::numberOf(t, call(t, userData, gamelib::members::UserData::getTipsToday));
    call(t, get(t, get(t, gamehud::child(t, self, "tipjar"), "inside"), "coins"), "gotoAndStop",
        { number(t, hudnotices::coinLevel(tips)) });
}

void GameHUD_showTipjarBurst(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    call(t, self->toAtom(), gamelib::members::GameHUD::adjustTipJarCoins);
    call(t, gamehud::child(t, self, "tipjar"), "gotoAndPlay", { intToAtom(2) });
}

void GameHUD_hideTipJarBurst(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    if (!gamehud::Hud(self).clip())
        return;
    hudnotices::playOutIfShown(t, gamehud::child(t, self, "tipjar"), textAtom(t, "hide"));
}

void GameHUD_setTipJarText(ScriptObject* self, String* p_text, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    set(t, get(t, get(t, gamehud::child(t, self, "tipjar"), "burst"), "money"), "text",
        p_text ? p_text->toAtom() : kNullAtom);
}

void GameHUD_showTipjarTipsFalling(ScriptObject* self, double p_frame, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    call(t, get(t, get(t, gamehud::child(t, self, "tipjar"), "inside"), "tips"), "gotoAndStop",
        { number(t, p_frame) });
}

// A new target waits for fillGameTicketsMeter to start the bar.
void GameHUD_setGameTicketsMeterTarget(ScriptObject* self, double p_percent, MethodEnv*)
{
    gamehud::Hud hud(self);
    hud.setTargetTicketMeterPercent(p_percent);
    hud.setShouldAnimateTicketMeter(false);
}

void GameHUD_fillGameTicketsMeter(ScriptObject* self, MethodEnv*)
{
    gamehud::Hud(self).setShouldAnimateTicketMeter(true);
}

void GameHUD_showBonusGameTickets(ScriptObject* self, double p_count, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom bonus = get(t, gamehud::child(t, self, "ticketmeter"), "bonus");
    const Atom label = join(t, { textAtom(t, "+ "), number(t, p_count) })->toAtom();
    const Atom inside = get(t, bonus, "inside");
    set(t, get(t, inside, "label_txt"), "text", label);
    set(t, get(t, inside, "shadow_txt"), "text", label);
    call(t, bonus, "gotoAndPlay", { intToAtom(2) });
}

void GameHUD_hideBonusGameTickets(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    if (!gamehud::Hud(self).clip())
        return;
    const Atom meter = gamehud::child(t, self, "ticketmeter");
    if (atomIsNullOrUndefined(meter))
        return;
    hudnotices::playOutIfShown(t, get(t, meter, "bonus"), intToAtom(11));
}

// With the doorbell every arrival rings (a walk-in the door chime, a waiter
// the waiter's bell; a phone order is silent) and the marker lights while
// the player is away from the counter; without it only a phone order first
// in line lights the marker, silently. A failure while lighting still rings.
void GameHUD_showCustomerAlert(
    ScriptObject* self, bool p_isWaiter, bool p_isPhoneOrder, bool p_isFirstInLine, MethodEnv*)
{
    using namespace hudnotices;
    Toplevel* t = self->toplevel();
    const Atom module = gamehud::moduleOf(self);
    bool ring = true;
    game::guarded([&] {
        const Atom userData = get(t, module, gamelib::members::GameModule::userData);
        if (call(t, userData, gamelib::members::UserData::hasBonus, { textAtom(t, "doorbell") })
            == kTrueAtom) {
            const Atom line = get(t, get(t, module, gamelib::members::GameModule::customerManager),
                gamelib::members::CustomerManager::orderline);
            if (numberOf(t, get(t, line, "length")) == 0) {
                ring = false;
                return;
            }
            if (!atStation(self, "order"))
                lightMarker(t, self, "point_order");
            return;
        }
        ring = false;
        if (p_isPhoneOrder && !atStation(self, "order") && p_isFirstInLine)
            lightMarker(t, self, "point_order");
    });
    if (!ring)
        return;
    const char* sound = p_isWaiter ? "waiter_bell.wav" : !p_isPhoneOrder ? "doorchime.wav" : nullptr;
    if (sound)
        call(t, get(t, module, gamelib::members::GameModule::soundManager),
            gamelib::members::SoundManager::playSound, { textAtom(t, sound) });
}

void GameHUD_hideAlertTimers(ScriptObject* self, MethodEnv*)
{
    game::guarded([&] { hudnotices::darkenMarker(self->toplevel(), self, "point_bake"); });
}

// Not while the oven is in view or coming into view.
void GameHUD_showTimerAlert(ScriptObject* self, double, MethodEnv*)
{
    game::guarded([&] {
        if (!hudnotices::atStation(self, "bake"))
            hudnotices::lightMarker(self->toplevel(), self, "point_bake");
    });
}

} // namespace tvmplus
