// runtime/vm/exec/MethodFrame.h
//
// MethodFrame: the two-word record every compiled method keeps on the native
// stack while it runs, linked from the core's current-frame word. Entry
// points of compiled code receive its address and find everything else
// through it: the MethodEnv, then method, pool and core.
//
// Environment word: the MethodEnv pointer with two tag bits. Bit 0 set: the
// word holds a code context instead (native code entering script on behalf
// of a code origin); bit 1 set: a third word follows, the default XML
// namespace the method has set. Readers clear both bits.
//
// This is the part the coercion and arithmetic entry points read; pushing
// and popping the frame arrive with the compiled-method contract.
#pragma once

#include <cstdint>

#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"

namespace tvmplus {

class TvmCore;

struct MethodFrame {
    static constexpr uintptr_t kCodeContextTag = 1;
    static constexpr uintptr_t kHasDxnsTag = 2;
    static constexpr uintptr_t kTagMask = 3;

    MethodFrame* previous;
    uintptr_t envWord;

    // The frame of a compiled method: envWord holds a MethodEnv (bit 0 clear).
    MethodEnv* env() const { return reinterpret_cast<MethodEnv*>(envWord & ~kTagMask); }
    // The core the method runs in: MethodEnv -> MethodInfo -> pool -> core.
    TvmCore* core() const { return env()->method()->pool()->core(); }
};

} // namespace tvmplus
