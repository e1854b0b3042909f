// game/screens/ScreenFields.h: the small steps every screen takes on its own
// fields and through the game module: a field, the module, a child of the
// overlay, a clip shown or hidden, a place by the screen's width, the sound
// manager's effects and music, and a method listening for an event. Each
// screen's own namespace takes the ones it uses with using-declarations.
#pragma once

#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/screens/ScreenGuards.h"
#include "gen/game/GameMembers.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"

#include <string_view>

namespace tvmplus::game::screenfields {

inline bool isSet(Atom value)
{
    return !atomIsNullOrUndefined(value);
}

inline Atom field(ScriptObject* self, std::string_view name)
{
    return get(self->toplevel(), self->toAtom(), name);
}

inline Atom module(ScriptObject* self)
{
    return field(self, gamelib::members::any::gameObj);
}

inline Atom overlayChild(ScriptObject* self, std::string_view name)
{
    return get(self->toplevel(), field(self, gamelib::members::any::overlayClip), name);
}

inline void show(Toplevel* t, Atom clip, bool visible)
{
    set(t, clip, "visible", visible ? kTrueAtom : kFalseAtom);
}

// CoordUtility.getX: the value for a narrow, a middle or a wide screen.
inline double layoutX(Toplevel* t, double narrow, double middle, double wide)
{
    return numberOf(t,
        call(t, definition(t, "quillane.api.utils.CoordUtility"), gamelib::members::CoordUtility::getX,
            { number(t, narrow), number(t, middle), number(t, wide) }));
}

inline void playSound(ScriptObject* self, std::string_view name)
{
    Toplevel* t = self->toplevel();
    call(t, get(t, module(self), gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::playSound, { textAtom(t, name) });
}

inline void switchMusic(ScriptObject* self, std::string_view track)
{
    Toplevel* t = self->toplevel();
    call(t, get(t, module(self), gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::switchMusic, { textAtom(t, track) });
}

inline void listen(ScriptObject* self, Atom target, std::string_view type, std::string_view handler, bool on)
{
    Toplevel* t = self->toplevel();
    call(t, target, on ? "addEventListener" : "removeEventListener",
        { textAtom(t, type), method(t, self->toAtom(), handler) });
}

// The intro's and the outro's frame: the overlay at the origin on that
// layer, the timeline clip of that symbol in its holder at the stage's
// centre, both set on the screen as script sets them.
struct OverlayClips {
    Atom overlay;
    Atom clip;
};
inline void placeTimeline(Toplevel* t, Atom clip)
{
    // Shrunk on the narrowest screens only.
    const double scale = layoutX(t, 844, 1000, 1000) / 1000;
    set(t, clip, "scaleX", number(t, scale));
    set(t, clip, "scaleY", number(t, scale));
    set(t, clip, "x", number(t, 240));
    set(t, clip, "y", number(t, 160));
}
template <class Members> OverlayClips openOverlay(ScriptObject* self, Atom layer, const char* timelineSymbol)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom overlay = construct(t, "intro_overlay");
    set(t, overlay, "x", number(t, 0));
    set(t, overlay, "y", number(t, 0));
    set(t, me, Members::overlayClip, overlay);
    call(t, layer, "addChild", { overlay });
    const Atom clip = construct(t, timelineSymbol);
    set(t, me, Members::clip, clip);
    call(t, get(t, overlay, "holder"), "addChild", { clip });
    placeTimeline(t, clip);
    return { overlay, clip };
}

// The frame's skip and mute buttons by the screen's width, once it has them.
inline void placeOverlayButtons(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    if (!isSet(field(self, gamelib::members::any::overlayClip)))
        return;
    set(t, overlayChild(self, "skip_btn"), "x", number(t, layoutX(t, 518, 564, 587)));
    set(t, overlayChild(self, "mute_btn"), "x", number(t, layoutX(t, 452, 496, 515)));
}

// The frame's mute button flips the sounds and the music at once.
inline void flipMute(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    const Atom sounds = get(t, module(self), gamelib::members::GameModule::soundManager);
    const bool muted = get(t, sounds, gamelib::members::SoundManager::isMute) == kTrueAtom;
    call(t, sounds,
        muted ? gamelib::members::SoundManager::unmuteSound : gamelib::members::SoundManager::muteSound);
    call(t, sounds,
        muted ? gamelib::members::SoundManager::unmuteMusic : gamelib::members::SoundManager::muteMusic);
}
inline void showMuteState(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    const bool muted = get(t, get(t, module(self), gamelib::members::GameModule::soundManager),
                           gamelib::members::SoundManager::isMute)
        == kTrueAtom;
    call(t, overlayChild(self, "mute_btn"), "gotoAndStop", { number(t, muted ? 2 : 1) });
}

// Where a cut-scene panel holds a worker's model, and the still pose it
// takes there.
struct HolderPose {
    double scaleX, scaleY, x, y;
    const char* label;
};
// The avatar's model into the holder, shown, in the panel's still pose, and
// its animation started. A model without the pose is missing art: logged,
// naming the scene's worker, and the scene goes on.
inline void poseInHolder(Toplevel* t, Atom avatar, Atom holder, const HolderPose& pose, const char* worker)
{
    const Atom model = get(t, avatar, gamelib::members::any::clip);
    call(t, holder, "addChild", { model });
    show(t, model, true);
    set(t, model, "scaleX", number(t, pose.scaleX));
    set(t, model, "scaleY", number(t, pose.scaleY));
    set(t, model, "x", number(t, pose.x));
    set(t, model, "y", number(t, pose.y));
    game::guarded([&] { call(t, model, "gotoAndStop", { textAtom(t, pose.label) }); },
        [&](const ScriptException& e) {
            game::logError(t,
                game::join(t,
                    { textAtom(t, "Error posing the "), textAtom(t, worker), textAtom(t, " worker at "),
                        textAtom(t, pose.label), textAtom(t, ": "), game::errorMessage(t, e) }));
        });
    call(t, avatar, gamelib::members::verodIred_models_Worker::animateModel, { kNullAtom });
}

} // namespace tvmplus::game::screenfields
