// runtime/workers/player/WorkerBodies.cpp: the script halves of WorkerDomain,
// Worker and MessageChannel: their constructors and the channel's text.
#include "gen/platform/MessageChannel.h"
#include "gen/platform/Worker.h"
#include "gen/platform/WorkerDomain.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

// Gives the three worker classes their script constructors and the channel its text. Each
// constructor only runs its superclass constructor with no arguments. Native code attaches the
// isolate or the channel state afterwards through bind, so a Worker or MessageChannel fresh from
// here has none.
void WorkerDomain_construct(WorkerDomainObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

void Worker_construct(WorkerObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

void MessageChannel_construct(MessageChannelObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

String* MessageChannel_toString(MessageChannelObject* self, MethodEnv*)
{
    return self->core()->internStringLatin1("[object MessageChannel]");
}

} // namespace tvmplus
