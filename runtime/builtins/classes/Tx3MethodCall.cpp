// runtime/builtins/classes/Tx3MethodCall.cpp
#include "runtime/builtins/classes/Tx3MethodCall.h"

#include "gen/builtin/BuiltinCommon.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/AotCalls.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus {

// Builds a TX3-qualified name and calls that property on argv[0], inside a method frame that its
// guard holds until the call has returned.
Atom callTx3Method(MethodEnv* env, const char* name, int32_t argc, Atom* argv)
{
    MethodFrameGuard guard(env);
    TvmCore* core = guard.frame()->core();
    // The library's own TX3 namespace, from its constant pool.
    const Multiname method(poolNamespace(env, builtinlib::kNamespace_TX3), core->internStringLatin1(name));
    // The count includes the receiver: two arguments pass 3, covering argv[0] to argv[2].
    return aotCallProperty(guard.frame(), &method, argc + 1, argv);
}

} // namespace tvmplus
