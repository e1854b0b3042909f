// player/movie/natives/LoaderInfoBodies.cpp: the script half of LoaderInfo:
// parameters as a fresh copy on every read, the uncaught-error-events
// object made on first use, and dispatchEvent, which script may not call.
#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/LoaderInfo.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/movie/natives/LoaderInfoObject.h"
#include "player/movie/natives/LoadingErrorIds.h"
#include "player/movie/natives/ScriptObjectCopy.h"
#include "player/movie/natives/UncaughtErrorEventsOnDemand.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"

namespace tvmplus {

Atom LoaderInfo_get_parameters(LoaderInfoObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // A copy, so that changing what one read answered changes no later
    // read.
    return copyEnumerableProperties(s.toplevel(), self->_getArgs())->toAtom();
}

EventDispatcherObject* LoaderInfo_get_uncaughtErrorEvents(LoaderInfoObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return uncaughtErrorEventsOf(s.toplevel(), self);
}

bool LoaderInfo_dispatchEvent(LoaderInfoObject*, EventObject*, MethodEnv* env)
{
    BodyScope s(env);
    s.toplevel()->throwIllegalOperationError(loadingerrors::kDispatchNotImplemented);
}

} // namespace tvmplus
