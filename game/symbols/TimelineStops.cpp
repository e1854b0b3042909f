// game/symbols/TimelineStops.cpp: stops on an art class's frames, as frame
// scripts: the clip's own bound `stop` is the script of each frame.
#include "game/symbols/TimelineStops.h"

#include "gen/platform/MovieClip.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/exec/AotPropertySupport.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "runtime/vm/exec/VTable.h"

#include <span>

namespace tvmplus {

void constructStoppingAt(MovieClipObject* self, MethodEnv* env, std::span<const OwnFrameScript> stops)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // Every layer and face part of an avatar is such a clip. The clip keeps
    // the list and calls its stop as the bound method would, so no closure
    // is made, unless its class overrides addFrameScript.
    if (self->addOwnFrameScripts(stops))
        return;
    // Else the bound method comes from the clip's own method table, as
    // reading `stop` would give it, without looking the name up, and the
    // frames go in one call (a chunk at a time; the buffer is on the stack,
    // where the collector sees the closure), which sizes the frame table
    // once.
    const Atom stop
        = methodClosureOf(self->vtable()->methodEnv(platformlib::MovieClipDispatch::stop), self->toAtom());
    constexpr size_t kPairs = 16;
    Atom args[1 + 2 * kPairs];
    for (auto at = stops.begin(); at != stops.end();) {
        args[0] = self->toAtom();
        size_t n = 0;
        for (; at != stops.end() && n < kPairs; ++at, ++n) {
            args[1 + 2 * n] = intToAtom(at->index);
            args[2 + 2 * n] = stop;
        }
        callDispatchedMethod(
            self->vtable(), platformlib::MovieClipDispatch::addFrameScript, int32_t(2 * n), args);
    }
}

} // namespace tvmplus
