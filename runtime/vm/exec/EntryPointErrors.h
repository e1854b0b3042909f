// runtime/vm/exec/EntryPointErrors.h
//
// The script errors that the coercion, arithmetic and domain-memory entry
// points of compiled code raise. They leave through raiseScriptError in
// the toplevel of the method they run for, so script handlers catch them;
// none of them returns.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class Toplevel;
class Traits;
class TvmCore;

// The toplevel of the innermost method frame: its method's, or for a
// code-context frame that context's; null without frames. The toplevel an
// entry point that is given only the core raises its errors in.
Toplevel* runningToplevel(TvmCore* core);

// TypeError 1034 naming the value (as the core formats atoms) and the type,
// raised in the running method's toplevel.
[[noreturn]] void raiseCoercionFailed(TvmCore* core, Atom value, std::string typeName);
[[noreturn]] void raiseCoercionFailed(TvmCore* core, Atom value, const Traits* target);

// RangeError 1506: an access outside the domain-memory range.
[[noreturn]] void raiseInvalidRange(TvmCore* core, Toplevel* toplevel);

// The printable name of a Traits, as error messages show it.
std::string traitsNameText(const Traits* traits);

} // namespace tvmplus
