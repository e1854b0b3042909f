// game/core/GameHUDHints.cpp: the one-off hints on the display. A hint is a
// frame label of the tutorial overlay; one at most is on show. On the
// tutorial day the tutorial's own overlay carries it (and stays when the
// hint goes); on other days the overlay exists only while a hint shows.
#include "game/core/GameHUDParts.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptGuards.h"
#include "game/core/ScriptValues.h"
#include "game/core/quillane/api/utils/StudioText.h"
#include "gen/game/GameMembers.h"
#include "gen/game/GameModule.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

using game::call;
using game::get;
using game::join;
using game::number;
using game::set;
using game::textAtom;

namespace hudhints {

using game::numberOf;

bool training(ScriptObject* self)
{
    MovieClipObject* module = gamehud::Hud(self).gameObj();
    return module && gamelib::GameModuleSlotsAccess<>(module).training();
}

// Off the display's clip and forgotten, unless the tutorial runs: its
// overlay is the tutorial's own.
void dropOverlay(Toplevel* t, ScriptObject* self)
{
    if (training(self))
        return;
    if (MovieClipObject* overlay = gamehud::Hud(self).trainingClip()) {
        call(t, get(t, self->toAtom(), gamelib::members::any::clip), "removeChild", { overlay->toAtom() });
        set(t, self->toAtom(), gamelib::members::any::trainingClip, kNullAtom);
    }
}

Atom nameAtom(String* name)
{
    return name ? name->toAtom() : kNullAtom;
}

// The overlay's timeline has a frame of that label.
bool hasLabel(Toplevel* t, Atom overlay, String* name)
{
    const Atom labels = get(t, overlay, "currentLabels");
    for (double i = 0, n = numberOf(t, get(t, labels, "length")); i < n; ++i)
        if (name
            && gamehud::is(t->core()->atomToString(get(t, get(t, labels, game::numberText(i)), "name")),
                StringUtf8Copy(name).c_str()))
            return true;
    return false;
}

// Says whether the hint's frame exists; a timeline goes to its first frame
// for a label it lacks, so the label is looked for first.
bool putOverlay(Toplevel* t, ScriptObject* self, String* name)
{
    const Atom me = self->toAtom();
    gamehud::Hud hud(self);
    if (!hud.trainingClip() && !training(self)) {
        const Atom overlay = game::construct(t, "trainingMC");
        set(t, me, gamelib::members::any::trainingClip, overlay);
        call(t, get(t, me, gamelib::members::any::clip), "addChild", { overlay });
        set(t, overlay, "mouseEnabled", kFalseAtom);
        set(t, overlay, "mouseChildren", kFalseAtom);
    }
    hud.setWhichContextTraining(name);
    const Atom overlay = get(t, me, gamelib::members::any::trainingClip);
    if (!hasLabel(t, overlay, name))
        return false;
    call(t, overlay, "gotoAndStop", { nameAtom(name) });
    game::logDebug(t, join(t, { textAtom(t, "Show Context Training: "), nameAtom(name) }));
    return true;
}

// The anchors a hint's frame may hold, each over the element it points at.
void alignAnchors(Toplevel* t, ScriptObject* self, Atom overlay)
{
    const auto hudX
        = [&](const char* name) { return numberOf(t, get(t, gamehud::child(t, self, name), "x")); };
    const auto place = [&](const char* anchor, auto x) {
        const Atom clip = call(t, overlay, "getChildByName", { textAtom(t, anchor) });
        if (!atomIsNullOrUndefined(clip))
            x(clip);
    };
    const auto toX = [&](double x) { return [t, x](Atom clip) { set(t, clip, "x", number(t, x)); }; };
    const Atom order = get(t, gamehud::moduleOf(self), gamelib::members::GameModule::orderScreen);
    place("align_blueribbon", [&](Atom clip) {
        if (!atomIsNullOrUndefined(order))
            set(t, clip, "x",
                number(t,
                    numberOf(t, get(t, get(t, get(t, order, gamelib::members::any::clip), "ribbon"), "x"))
                        + 62));
    });
    place("align_specialring", [&](Atom clip) { toX(hudX("special_btn"))(clip); });
    place("align_specialfinger", [&](Atom clip) { toX(hudX("special_btn") + 102)(clip); });
    place("align_leftbutton", [&](Atom clip) { toX(hudX("ticket_left_btn"))(clip); });
    place("align_rightbutton", [&](Atom clip) { toX(hudX("ticket_right_btn"))(clip); });
    place("arrow", [&](Atom clip) { toX(hudX("sidetray") - 135)(clip); });
    place("arrow2", [&](Atom clip) { toX(hudX("sidetray") - 135)(clip); });
}

// The cookie arrow over the first plate at the bake station that holds
// exactly three cookies.
void pointAtFullPlate(Toplevel* t, ScriptObject* self, Atom overlay)
{
    const Atom bake = get(t, gamehud::moduleOf(self), gamelib::members::GameModule::bakeScreen);
    if (atomIsNullOrUndefined(bake))
        return;
    const Atom plates = get(t, bake, gamelib::members::BakeScreen::plates);
    const double count = numberOf(t, get(t, plates, "length"));
    for (double i = 0; i < count; ++i) {
        const Atom plate = get(t, plates, game::numberText(i));
        if (atomIsNullOrUndefined(plate)
            || numberOf(t, get(t, get(t, plate, gamelib::members::any::cookies), "length")) != 3)
            continue;
        const Atom arrow = get(t, overlay, "cookiearrow");
        const Atom at = get(t, plate, gamelib::members::any::clip);
        set(t, arrow, "x", get(t, at, "x"));
        set(t, arrow, "y", get(t, at, "y"));
        return;
    }
}

} // namespace hudhints

void GameHUD_showContextTraining(ScriptObject* self, String* p_name, MethodEnv*)
{
    using namespace hudhints;
    Toplevel* t = self->toplevel();
    const auto missing = [&] {
        game::logError(
            t, join(t, { textAtom(t, "Error - Context Training Doesn't Exist Yet: "), nameAtom(p_name) }));
        const Atom module = gamehud::moduleOf(self);
        game::guarded([&] {
            call(t,
                get(t, get(t, module, gamelib::members::GameModule::apiHelper),
                    gamelib::members::APIHelper::api),
                gamelib::members::any::showMessageBar,
                { join(t, { textAtom(t, "Training Doesn't Exist Yet: "), nameAtom(p_name) })->toAtom() });
        });
        game::guarded([&] { dropOverlay(t, self); });
        gamehud::Hud(self).setWhichContextTraining(game::text(t, "none"));
    };
    game::guarded(
        [&] {
            if (!putOverlay(t, self, p_name))
                missing();
        },
        [&](const ScriptException&) { missing(); });
    MovieClipObject* overlay = gamehud::Hud(self).trainingClip();
    if (!overlay)
        return;
    game::guarded([&] { alignAnchors(t, self, overlay->toAtom()); });
    if (gamehud::is(p_name, "closerarrangeplate"))
        game::guarded([&] { pointAtFullPlate(t, self, overlay->toAtom()); });
}

// name only goes into the log line.
void GameHUD_removeContextTraining(ScriptObject* self, String* p_name, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    game::logDebug(t, join(t, { textAtom(t, "Remove Context Training: "), hudhints::nameAtom(p_name) }));
    hudhints::dropOverlay(t, self);
    gamehud::Hud(self).setWhichContextTraining(game::text(t, "none"));
}

} // namespace tvmplus
