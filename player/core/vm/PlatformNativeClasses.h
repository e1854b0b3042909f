// player/core/vm/PlatformNativeClasses.h
//
// The native classes of the platform library: the generated shells (which
// include the headers of the classes written here, TimerObject.h and
// TimerEventObject.h) and createNativeClass, which the generated class
// creators call.
#pragma once

#include "gen/platform/PlatformShells.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
