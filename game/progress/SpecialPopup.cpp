// game/progress/SpecialPopup.cpp: today's special during the day: the
// screen dims, a tray with the special's recipe page eases down, and a
// press anywhere on it clears the dimming at once and sends the tray down
// and out, speeding up as it goes.
#include "gen/game/SpecialPopup.h"
#include "game/core/GameLog.h"
#include "game/progress/AlbumParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <cmath>

namespace tvmplus {

namespace progress_special {

using album::Obj;

// A view over the script object with two display levels: clip() is the outer sprite that carries
// the dimming and the listeners, and tray() is the part inside it that moves.
struct TrayPopup : Obj {
    explicit TrayPopup(ScriptObject* self)
        : Obj(self)
    {
    }
    Obj module() const { return at(gamelib::members::any::gameObj); }
    Obj clip() const { return at(gamelib::members::any::clip); }
    Obj tray() const { return at(gamelib::members::SpecialPopup::insideClip); }
    // Asked again when the listener is removed, so attaching and removing match as long as
    // isMultiTouch keeps its value while the popup is open. It reads the module, which must still
    // be set.
    const char* pressType() const
    {
        return module().truth(gamelib::members::GameModule::isMultiTouch) ? "touchBegin" : "mouseDown";
    }
};

} // namespace progress_special

using album::Obj;
using progress_special::TrayPopup;

void SpecialPopup_construct(ScriptObject* self, MovieClipObject* p_gameObj, MovieClipObject* p_container,
    bool p_inGame, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    const TrayPopup p(self);
    p.put(gamelib::members::any::gameObj, p_gameObj ? p_gameObj->toAtom() : kNullAtom);
    p.putBool(gamelib::members::SpecialPopup::inGame, p_inGame);
    // Comes last because setupScreen reads gameObj for the page, the press type and the sound.
    p.call(gamelib::members::any::setupScreen, { p_container ? p_container->toAtom() : kNullAtom });
}

void SpecialPopup_setupScreen(ScriptObject* self, MovieClipObject* p_container, MethodEnv*)
{
    const TrayPopup p(self);
    Toplevel* t = p.t;
    const Obj clip(t, album::newClip(t));
    p.put(gamelib::members::any::clip, clip.me);
    // The backdrop covers the widest screen laid out: 107 beyond each side.
    const Obj graphics = clip.at("graphics");
    // Black at half opacity, drawn on the outer clip's own graphics. It therefore lies beneath the
    // tray, and can be cleared without touching it.
    graphics.call("beginFill", { album::number(t, 0), album::number(t, 0.5) });
    // Runs from -107 to 587, which is a 480 wide middle with 107 added on each side, and 320 high.
    graphics.call("drawRect",
        { album::number(t, -107), album::number(t, 0), album::number(t, 694), album::number(t, 320) });
    graphics.call("endFill");
    const Obj tray(t, game::construct(t, "specials_popup"));
    p.put(gamelib::members::SpecialPopup::insideClip, tray.me);
    tray.put("x", p[gamelib::members::any::targetX]);
    tray.put("y", p[gamelib::members::any::startY]);
    clip.call("addChild", { tray.me });
    if (p_container)
        game::call(t, p_container->toAtom(), "addChild", { clip.me });
    // The page is given the tray's holder, so the tray must be made first. It is kept in a member
    // because destroy has to end it separately.
    p.put(gamelib::members::any::page,
        game::construct(t, "verodIred.models.CookbookPage",
            { p.module().me, kNullAtom, tray.at(gamelib::members::any::holder).me,
                p.module().at("userData")[gamelib::members::UserData::currentSpecial], kNullAtom,
                kTrueAtom }));
    // Listening on the outer clip catches presses on the dimmed area and, by bubbling, those on
    // the tray.
    clip.listen(p.pressType(), game::method(t, p.me, gamelib::members::SpecialPopup::clickClose));
    clip.listen("enterFrame", game::method(t, p.me, gamelib::members::any::updateScreen));
    album::playSound(t, p.module().me, "trayslide.wav");
}

// Eases the tray to targetY and leaves it there, with no rest timer, until clickClose sets
// isClosing; from then on it moves the tray out.
void SpecialPopup_updateScreen(ScriptObject* self, EventObject*, MethodEnv*)
{
    const TrayPopup p(self);
    const Obj tray = p.tray();
    if (tray.null())
        return;
    const double target = p.num(gamelib::members::any::targetY);
    if (!p.truth(gamelib::members::any::isClosing)) {
        const double y = tray.num("y");
        // An exact comparison works because the snap below assigns the target itself. Once there,
        // idle frames do no work.
        if (y == target)
            return;
        // A larger tweenSpeed means a slower tray, and it must not be zero. From -100 towards 0
        // with a value of 4, the tray moves to -75.
        tray.put("y", y + (target - y) / p.num(gamelib::members::any::tweenSpeed));
        // Measured after the step: 1.2 away with a tweenSpeed of 4 leaves 0.9, and the tray snaps
        // on that same frame.
        if (std::fabs(target - tray.num("y")) <= 1)
            tray.put("y", target);
        return;
    }
    // Moves first and speeds up afterwards. With leaveSpeed 2 and leaveAccel 3 the tray goes down
    // 2, then 5, then 8. It starts from wherever the tray is, even if it was still easing in.
    tray.put("y", tray.num("y") + p.num(gamelib::members::any::leaveSpeed));
    p.put(gamelib::members::any::leaveSpeed,
        p.num(gamelib::members::any::leaveSpeed) + p.num(gamelib::members::any::leaveAccel));
    if (tray.num("y") < p.num(gamelib::members::any::endY))
        return;
    game::logDebug(p.t, game::text(p.t, "REMOVE SPECIAL POPUP"));
    // Taken off before the module is called, so the removal is requested once even if the popup
    // lives on for further frames.
    p.clip().unlisten("enterFrame", game::method(p.t, p.me, gamelib::members::any::updateScreen));
    p.module().call(gamelib::members::GameModule::removeSpecialPopup);
}

void SpecialPopup_clickClose(ScriptObject* self, Atom, MethodEnv*)
{
    const TrayPopup p(self);
    // A second press would otherwise play the sounds again.
    if (p.truth(gamelib::members::any::isClosing))
        return;
    p.putBool(gamelib::members::any::isClosing, true);
    // Both levels are switched off, so the leaving popup lets input through to what lies behind
    // it.
    for (const Obj& clip : { p.tray(), p.clip() }) {
        clip.putBool("mouseEnabled", false);
        clip.putBool("mouseChildren", false);
    }
    album::playSound(p.t, p.module().me, "buttonclick.wav");
    album::playSound(p.t, p.module().me, "trayslide.wav");
    p.clip().at("graphics").call("clear");
}

void SpecialPopup_destroy(ScriptObject* self, MethodEnv*)
{
    const TrayPopup p(self);
    Toplevel* t = p.t;
    const Obj clip = p.clip();
    // The module is needed as well as the clip, because pressType reads it. After an earlier
    // destroy both are null and the block is skipped.
    if (!clip.null() && !p.module().null()) {
        clip.unlisten(p.pressType(), game::method(t, p.me, gamelib::members::SpecialPopup::clickClose));
        clip.unlisten("enterFrame", game::method(t, p.me, gamelib::members::any::updateScreen));
    }
    const Obj page = p.at(gamelib::members::any::page);
    if (!page.null()) {
        // Ended while the tray still stands, since the page was built on the tray's holder.
        page.call(gamelib::members::any::destroy);
        p.put(gamelib::members::any::page, kNullAtom);
    }
    p.tray().detach();
    p.put(gamelib::members::SpecialPopup::insideClip, kNullAtom);
    if (!clip.null()) {
        // Needed when the popup is destroyed without a press, as clickClose has not cleared the
        // dimming then.
        clip.at("graphics").call("clear");
        clip.detach();
    }
    p.put(gamelib::members::any::clip, kNullAtom);
    // Cleared last because the listener removal above depends on it.
    p.put(gamelib::members::any::gameObj, kNullAtom);
}

} // namespace tvmplus
