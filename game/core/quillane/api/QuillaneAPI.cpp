// game/core/quillane/api/QuillaneAPI.cpp: the studio's API object. It
// re-dispatches named events and forwards message-bar requests to the game.
#include "gen/game/QuillaneAPI.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

using namespace game;

namespace {

// Runs the body and drops a script error it throws, so the caller carries on as if the call had
// returned. An uncatchable exception is thrown on unchanged, because script code is not allowed to
// absorb it, and C++ exceptions of other types pass through as well.
template <class Body> void ignoringErrors(Body body)
{
    try {
        body();
    } catch (const ScriptException& e) {
        if (e.isUncatchable())
            throw;
    }
}

} // namespace

// public function QuillaneAPI(gameObj:*)
void QuillaneAPI_construct(EventDispatcherObject* self, Atom p_gameObj, MethodEnv* env)
{
    // The field is null while the super constructor runs, so code reading it during that time
    // finds no game, which the message-bar methods accept. The real object is stored only once
    // that call returns.
    Toplevel* t = self->toplevel();
    set(t, self->toAtom(), gamelib::members::QuillaneAPI::gameObj, kNullAtom);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    set(t, self->toAtom(), gamelib::members::QuillaneAPI::gameObj, p_gameObj);
}

void QuillaneAPI_initAPI(EventDispatcherObject*, MethodEnv*)
{
}

// A null name is not rejected: it is logged and becomes the event's type as null.
void QuillaneAPI_broadcastEvent(EventDispatcherObject* self, String* p_name, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom name = p_name ? p_name->toAtom() : kNullAtom;
    logInfo(t, join(t, { textAtom(t, "Broadcast an event: "), name }));
    // The new event bubbles and cannot be cancelled. This call is not wrapped in ignoringErrors,
    // so an error thrown from it reaches the caller.
    call(t, self->toAtom(), "dispatchEvent",
        { construct(t, "vexa.events.Event", { name, kTrueAtom, kFalseAtom }) });
}

// Only the text is forwarded to the game, with a null text sent as a script null.
void QuillaneAPI_showMessageBar(EventDispatcherObject* self, String* p_text, bool, double, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // The property read sits inside the guarded body too, so an error from the lookup is dropped
    // like one from the game's method. With no game object the request does nothing.
    ignoringErrors([&] {
        const Atom game = get(t, self->toAtom(), gamelib::members::QuillaneAPI::gameObj);
        if (!atomIsNullOrUndefined(game))
            call(t, game, gamelib::members::GameModule::showMessageBar,
                { p_text ? p_text->toAtom() : kNullAtom });
    });
}

void QuillaneAPI_removeMessageBar(EventDispatcherObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ignoringErrors([&] {
        const Atom game = get(t, self->toAtom(), gamelib::members::QuillaneAPI::gameObj);
        if (!atomIsNullOrUndefined(game))
            call(t, game, gamelib::members::GameModule::removeMessageBar);
    });
}

} // namespace tvmplus
