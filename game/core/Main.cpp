// game/core/Main.cpp: the document class. On the stage it makes the one
// game module and starts it.
#include "gen/game/Main.h"
#include "game/core/ScriptCalls.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

using namespace game;

// public function Main()
void Main_construct(SpriteObject* self, MethodEnv* env)
{
    // The base sprite is built first, since the calls below use it as a display object that takes
    // listeners.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    set(t, definition(t, "vexa.ui.Multitouch"), "inputMode",
        get(t, definition(t, "vexa.ui.MultitouchInputMode"), "TOUCH_POINT"));
    // When already on the stage there is no addedToStage event to wait for, so startup is called
    // at once, with null for the event it ignores. Otherwise the event calls it later.
    if (!atomIsNullOrUndefined(get(t, me, "stage")))
        call(t, me, gamelib::members::Main::startup, { kNullAtom });
    else
        call(t, me, "addEventListener",
            { textAtom(t, "addedToStage"), method(t, me, gamelib::members::Main::startup) });
}

// Runs once: the listeners that could run it again go first.
void Main_startup(SpriteObject* self, EventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // Removing a listener that was never added does nothing, so the direct call from the
    // constructor can pass through here too.
    call(t, me, "removeEventListener",
        { textAtom(t, "addedToStage"), method(t, me, gamelib::members::Main::startup) });
    if (call(t, me, "hasEventListener", { textAtom(t, "enterFrame") }) == kTrueAtom)
        call(t, me, "removeEventListener",
            { textAtom(t, "enterFrame"), method(t, me, gamelib::members::Main::startup) });
    const Atom module = construct(t, "verodIred.core.GameModule");
    set(t, me, gamelib::members::Main::gameModule, module);
    // The module is stored and on the display list before initGame, so its start can already reach
    // the stage and be found through gameModule.
    call(t, me, "addChild", { module });
    call(t, module, gamelib::members::GameModule::initGame);
}

} // namespace tvmplus
