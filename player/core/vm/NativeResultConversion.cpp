// player/core/vm/NativeResultConversion.cpp
#include "player/core/vm/NativeResultConversion.h"

#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/CompiledInvoker.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/ResolvedSignature.h"

namespace tvmplus {

uint64_t convertNativeResult(uint64_t raw, const Traits* expected, MethodEnv* env)
{
    TvmCore* core = env->toplevel()->core();
    // The signature is kept weakly by its method: held here while in use.
    ResolvedSignature* signature = env->method()->getSignature();
    const Atom boxed = boxNative(core, signature->returnTraits(), raw);
    // In the method's frame, so that a failed coercion raises in its toplevel.
    MethodFrameGuard frame(env);
    return unboxNative(core, expected, boxed);
}

} // namespace tvmplus
