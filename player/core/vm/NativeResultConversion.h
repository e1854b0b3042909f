// player/core/vm/NativeResultConversion.h
//
// convertNativeResult: a native method's raw result in the native form of
// the type its caller expects, where the method declares another type and
// neither is Number (callers convert numbers through doubles themselves).
// The raw word is boxed by the method's declared result type, then coerced
// to the expected type; a failed coercion raises TypeError 1034 in the
// method's toplevel. Nothing is stored.
#pragma once

#include <cstdint>

namespace tvmplus {

class MethodEnv;
class Traits;

uint64_t convertNativeResult(uint64_t raw, const Traits* expected, MethodEnv* env);

} // namespace tvmplus
