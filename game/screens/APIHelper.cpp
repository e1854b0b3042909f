// game/screens/APIHelper.cpp: the least form of APIHelper: the platform facade the game module makes at
// start-up: its studio API object, the letterbox question and the broadcast of named events. The rest of the
// class is declared and grows here.
#include "gen/game/APIHelper.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

using namespace game;

void APIHelper_construct(EventDispatcherObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    set(self->toplevel(), self->toAtom(), "gameObj", p_gameObj ? p_gameObj->toAtom() : kNullAtom);
}

void APIHelper_initAPI(EventDispatcherObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom api = construct(t, "quillane.api.QuillaneAPI", { get(t, self->toAtom(), "gameObj") });
    set(t, self->toAtom(), "api", api);
    call(t, api, "initAPI");
}

// The letterbox extension asks the game whether to draw bars; the bars
// themselves are the extension's.
void APIHelper_initExtensions(EventDispatcherObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    call(t, get(t, self->toAtom(), "gameObj"), "shouldLetterbox");
}

void APIHelper_broadcastEvent(EventDispatcherObject* self, String* p_name, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom name = p_name ? p_name->toAtom() : kNullAtom;
    logInfo(t, join(t, { textAtom(t, "Broadcast an event: "), name }));
    call(t, self->toAtom(), "dispatchEvent",
        { construct(t, "vexa.events.Event", { name, kTrueAtom, kFalseAtom }) });
}

// The device reports no statistics anywhere: a save asks, nothing is sent.
void APIHelper_submitStats(EventDispatcherObject*, MethodEnv*)
{
}

} // namespace tvmplus
