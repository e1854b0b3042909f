// game/art/TimelineStops.cpp: stops on an art class's frames, as frame
// scripts: the clip's own bound `stop` is the script of each frame.
#include "game/art/TimelineStops.h"

#include "gen/platform/MovieClip.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

void constructStoppingAt(MovieClipObject* self, MethodEnv* env, std::initializer_list<int> frames)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    const Atom stop = toplevel->getPublicProperty(self->toAtom(), self->core()->internStringLatin1("stop"));
    for (const int frame : frames)
        callByDispatchId(
            toplevel, self, platformlib::MovieClipDispatch::addFrameScript, intToAtom(frame - 1), stop);
}

} // namespace tvmplus
