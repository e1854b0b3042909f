// game/progress/StatScreenLeastZcore4.cpp: the least form of the statistics page as a section of
// the between-days panel: it is made with the panel's container and shows
// only its clothes button, which hands over to the character editor;
// its frames do nothing. Its owner's full screen replaces this file.
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "gen/game/StatScreen.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

namespace statleast {

// Reads one of the screen's script properties by name. The functions below keep no state of their
// own outside these properties.
Atom field(ScriptObject* self, const char* name)
{
    return game::get(self->toplevel(), self->toAtom(), name);
}

// Adds or removes the one listener through the same lookup, so both calls name the same button,
// event and handler. Without a clip it does nothing, which lets destroy run a second time.
void listenClothes(ScriptObject* self, bool on)
{
    Toplevel* t = self->toplevel();
    const Atom clip = field(self, "clip");
    if (atomIsNullOrUndefined(clip))
        return;
    game::call(t, game::get(t, clip, "clothes_btn"), on ? "addEventListener" : "removeEventListener",
        { game::textAtom(t, "mouseDown"), game::method(t, self->toAtom(), "clickClothes") });
}

} // namespace statleast

// Ignores the parameters argument and stores a missing module or container as null. The clip must
// be set before listenClothes, which reads it back from the property.
void StatScreen_construct(
    ScriptObject* self, MovieClipObject* p_gameObj, MovieClipObject* p_container, Atom, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    game::set(t, self->toAtom(), "gameObj", p_gameObj ? p_gameObj->toAtom() : kNullAtom);
    game::set(t, self->toAtom(), "container", p_container ? p_container->toAtom() : kNullAtom);
    game::set(t, self->toAtom(), "clip", game::construct(t, "statScreenMC"));
    statleast::listenClothes(self, true);
}

// The direction is ignored, so the clip appears in place without a slide. Nothing happens if
// either the container or the clip is null.
void StatScreen_addToContainer(ScriptObject* self, double, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom container = statleast::field(self, "container");
    const Atom clip = statleast::field(self, "clip");
    if (!atomIsNullOrUndefined(container) && !atomIsNullOrUndefined(clip))
        game::call(t, container, "addChild", { clip });
}
void StatScreen_updateScreen(ScriptObject*, MethodEnv*)
{
}
// Asks the clip for its actual parent and not the stored container, so calling this before the
// clip was added, or twice, changes nothing.
void StatScreen_removeFromContainer(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom clip = statleast::field(self, "clip");
    if (atomIsNullOrUndefined(clip))
        return;
    const Atom parent = game::get(t, clip, "parent");
    if (!atomIsNullOrUndefined(parent))
        game::call(t, parent, "removeChild", { clip });
}
// Plays the click and then broadcasts "clickClothes" through the module's API helper. Both are
// reached through gameObj, which destroy clears only after the listener is gone.
void StatScreen_clickClothes(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom module = statleast::field(self, "gameObj");
    game::call(
        t, game::get(t, module, "soundManager"), "playSound", { game::textAtom(t, "buttonclick.wav") });
    game::logDebug(t, game::text(t, "CLICK CLOTHES"));
    game::call(t, game::get(t, module, "apiHelper"), "broadcastEvent", { game::textAtom(t, "clickClothes") });
}
// The listener and the display parent are both found through the clip, so the properties are set
// to null only after those two steps.
void StatScreen_destroy(ScriptObject* self, MethodEnv* env)
{
    statleast::listenClothes(self, false);
    StatScreen_removeFromContainer(self, env);
    Toplevel* t = self->toplevel();
    for (const char* name : { "clip", "container", "gameObj" })
        game::set(t, self->toAtom(), name, kNullAtom);
}

} // namespace tvmplus
