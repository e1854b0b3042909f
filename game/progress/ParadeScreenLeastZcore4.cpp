// game/progress/ParadeScreenLeastZcore4.cpp: the least form of the parade.
// As a section of the between-days panel it shows nothing. Given a
// completion function (the closing scene's parade) a stand-in lineup walks
// across the holder and, once past the screen's right edge, the parade
// reports its end and calls the function, once.
// Its owner's full screen replaces this file.
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "gen/game/ParadeScreen.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace paradeleast {

// Null and undefined both count as absent, so a member that was cleared and one that was not given
// a value are treated alike.
bool isSet(Atom value)
{
    return !atomIsNullOrUndefined(value);
}

double numberOf(Toplevel* t, Atom value)
{
    return t->core()->atomToNumber(value);
}

// Removes the clip through whatever parent it has at that moment, so the caller need not know
// where it was added. A clip with no parent is left as it is.
void takeOff(Toplevel* t, Atom clip)
{
    const Atom parent = game::get(t, clip, "parent");
    if (isSet(parent))
        game::call(t, parent, "removeChild", { clip });
}

} // namespace paradeleast

// Without a completion function the constructor stops before making the lineup. The clip member
// then stays unassigned here, and that is what makes updateScreen, addToContainer and destroy pass
// over the lineup.
void ParadeScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, MovieClipObject* p_container,
    Atom, FunctionObject* p_outroCompleteFunction, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    game::set(t, me, "gameObj", p_gameObj ? p_gameObj->toAtom() : kNullAtom);
    game::set(t, me, "container", p_container ? p_container->toAtom() : kNullAtom);
    if (!p_outroCompleteFunction)
        return;
    game::set(t, me, "outroCompleteFunction", p_outroCompleteFunction->toAtom());
    // The lineup is made and placed here but not shown. addToContainer puts it on the display list
    // and starts the walk.
    const Atom lineup = game::construct(t, "parade_lineup");
    game::set(t, lineup, "x", game::get(t, me, "startX"));
    game::set(t, lineup, "y", game::get(t, me, "customerStartY"));
    game::set(t, me, "clip", lineup);
}

// The lineup walks at walkSpeed; the end comes once, when it has passed.
void ParadeScreen_updateScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom lineup = game::get(t, me, "clip");
    // Both conditions must hold: a lineup exists, and addToContainer has set didStart. Until then
    // calls to this method change nothing.
    if (!paradeleast::isSet(lineup) || game::get(t, me, "didStart") != kTrueAtom)
        return;
    const double x = paradeleast::numberOf(t, game::get(t, lineup, "x"))
        + paradeleast::numberOf(t, game::get(t, me, "walkSpeed"));
    game::set(t, lineup, "x", game::number(t, x));
    const double right
        = paradeleast::numberOf(t, game::get(t, game::get(t, me, "gameObj"), "OFFSCREEN_RIGHT"));
    // Reaching the edge exactly is not enough. With x at 10, walkSpeed 2 and the edge at 12, this
    // call moves the lineup to 12 and returns; the next moves it to 14 and goes on to the end.
    if (x <= right)
        return;
    // Cleared before the completion function runs, so an updateScreen call made from inside that
    // function, or on a later frame, returns at the top instead of reporting the end again.
    game::set(t, me, "didStart", kFalseAtom);
    game::logDebug(t, game::text(t, "Parade: Finished with parade lineup."));
    const Atom done = game::get(t, me, "outroCompleteFunction");
    if (!paradeleast::isSet(done))
        return;
    game::logDebug(t, game::text(t, "Parade: Run outro complete function."));
    // Last step on purpose: the function may tear this screen down, and nothing after it reads a
    // member. The null is the "this" value that the script's Function.call expects first.
    game::call(t, done, "call", { kNullAtom });
}

// Does nothing: the lineup's place is set by the constructor and then moved by updateScreen alone.
void ParadeScreen_updateLayout(ScriptObject*, EventObject*, MethodEnv*)
{
}

void ParadeScreen_addToContainer(ScriptObject* self, double, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom container = game::get(t, me, "container");
    const Atom lineup = game::get(t, me, "clip");
    if (!paradeleast::isSet(container) || !paradeleast::isSet(lineup))
        return;
    // Adding a child that is already there would move it to the top of the container, so a
    // repeated call leaves the stacking order alone.
    if (game::call(t, container, "contains", { lineup }) != kTrueAtom)
        game::call(t, container, "addChild", { lineup });
    // This arms updateScreen. It comes after the early return, so a missing container or lineup
    // leaves the walk unstarted.
    game::set(t, me, "didStart", kTrueAtom);
}

// Does nothing, so the lineup stays in its container until destroy takes it off.
void ParadeScreen_removeFromContainer(ScriptObject*, MethodEnv*)
{
}

void ParadeScreen_isClosingContainerScreen(ScriptObject*, MethodEnv*)
{
}

void ParadeScreen_destroy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // The lineup is read and taken off before the members are cleared, since clip is the reference
    // used to reach it. A second destroy finds clip null and skips the removal.
    const Atom lineup = game::get(t, me, "clip");
    if (paradeleast::isSet(lineup))
        paradeleast::takeOff(t, lineup);
    game::set(t, me, "didStart", kFalseAtom);
    game::set(t, me, "clip", kNullAtom);
    game::set(t, me, "outroCompleteFunction", kNullAtom);
    game::set(t, me, "container", kNullAtom);
    game::set(t, me, "gameObj", kNullAtom);
}

} // namespace tvmplus
