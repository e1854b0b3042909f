// player/core/vm/PlatformNativeClasses.h
//
// The native classes of the platform library: the generated shells (no
// platform class of the player core has a native class of its own yet) and
// createNativeClass, which the generated class creators call.
#pragma once

#include "gen/platform/PlatformShells.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
