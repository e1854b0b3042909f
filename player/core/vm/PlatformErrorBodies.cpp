// player/core/vm/PlatformErrorBodies.cpp: the constructor the platform's
// error classes share: Error's work, with the name of Error's prototype.
#include "gen/platform/PlatformCommon.h"
#include "runtime/builtins/classes/ErrorClass.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

void PlatformError_construct(uint32_t, ErrorObject* self, String* p_message, int32_t p_id, MethodEnv*)
{
    self->initialise(p_message ? p_message->toAtom() : kNullStringAtom, intToAtom(p_id),
        self->toplevel()->builtinClass(kClassError));
}

} // namespace tvmplus
