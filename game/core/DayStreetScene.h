// game/core/DayStreetScene.h: how the scenes that open and close a day set
// out their street. Both classes declare the same street fields, so one
// template over their slots serves both; their members are still named
// through their own class, so a field one of them lacks fails the build.
#pragma once

#include "game/core/ScriptCalls.h"
#include "game/core/ScriptValues.h"
#include "gen/game/GameMembers.h"

namespace tvmplus::game {

// The street enters from the visible right edge and leaves to one visible
// width left of the origin.
template <class Slots> void placeStreetEdges(Toplevel* t, Slots scene, Atom module)
{
    const double left = numberAt(t, module, gamelib::members::GameModule::OFFSCREEN_LEFT),
                 right = numberAt(t, module, gamelib::members::GameModule::OFFSCREEN_RIGHT);
    scene.setClipStartX(right);
    scene.setClipEndX(0 - (right - left));
}

// The street clip of that symbol off the right edge at the scene's scale,
// in a container of its own on the game's overlay, led in by the left
// blur; the scene's clip, masterClip and blurClip are set as script sets
// them. Returns the clip and its container.
struct StreetClips {
    Atom clip;
    Atom master;
};
template <class Members, class Slots>
StreetClips enterStreet(Toplevel* t, Slots scene, Atom me, Atom module, const char* symbol)
{
    placeStreetEdges(t, scene, module);
    const Atom clip = construct(t, symbol);
    set(t, clip, "scaleX", number(t, scene.clipScale()));
    set(t, clip, "scaleY", number(t, scene.clipScale()));
    set(t, clip, "x", number(t, scene.clipStartX()));
    set(t, clip, "y", number(t, scene.clipY()));
    set(t, me, Members::clip, clip);
    const Atom master = construct(t, "vexa.display.MovieClip");
    set(t, me, Members::masterClip, master);
    call(t, get(t, module, gamelib::members::GameModule::gameOverlay), "addChild", { master });
    call(t, master, "addChild", { clip });
    const Atom blur = construct(t, "blurLeftEdgeMC");
    set(t, blur, "x",
        number(
            t, numberAt(t, clip, "x") + numberAt(t, module, gamelib::members::GameModule::OFFSCREEN_LEFT)));
    set(t, me, Members::blurClip, blur);
    call(t, master, "addChild", { blur });
    return { clip, master };
}

} // namespace tvmplus::game
