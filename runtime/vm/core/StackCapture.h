// runtime/vm/core/StackCapture.h
//
// What a core's host reads off the running code: the methods of the script
// frames (the host's call-stack sampler), and the handler an interpreted
// method has for a throw (whether the exception will be caught).
//
// A script frame is a method frame that carries an environment; frames of
// native code entering script on behalf of a code context are not.
#pragma once

#include <cstdint>

namespace tvmplus {

class Exception;
class MethodInfo;
class TvmCore;

// No method frame of core carries an environment.
bool hasNoScriptFrames(const TvmCore* core);
// The methods of the script frames, innermost first, at most max of them;
// max + 1 when there are more.
int32_t captureFrames(const TvmCore* core, MethodInfo** methods, int32_t max);
// The first handler of method's verified table whose range holds location
// and whose type the thrown value has, or -1; an uncatchable exception has
// none. A question only: nothing is traced (the catch itself traces).
int32_t findExceptionHandler(TvmCore* core, MethodInfo* method, int32_t location, Exception* exception);

} // namespace tvmplus
