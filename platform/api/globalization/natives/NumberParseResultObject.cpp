// platform/api/globalization/natives/NumberParseResultObject.cpp
#include "platform/api/globalization/natives/NumberParseResultObject.h"

#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

// --- Compiled members ----------------------------------------------------------------

void NumberParseResult_construct(
    NumberParseResultObject* self, double p_value, int32_t p_startIndex, int32_t p_endIndex, MethodEnv* env)
{
    // BodyScope opens before the superclass constructor runs, and that constructor runs before
    // init() stores the three values. init() checks nothing, so an end index below the start would
    // be stored as given.
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    self->init(p_value, p_startIndex, p_endIndex);
}

} // namespace tvmplus
