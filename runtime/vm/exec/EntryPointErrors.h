// runtime/vm/exec/EntryPointErrors.h
//
// The script errors that the coercion, arithmetic and domain-memory entry
// points of compiled code raise. They leave through raiseScriptError, the
// seam where the method's Toplevel takes over once it exists; none of them
// returns.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class Traits;
class TvmCore;

// TypeError 1034 naming the value (as the core formats atoms) and the type.
[[noreturn]] void raiseCoercionFailed(TvmCore* core, Atom value, std::string typeName);
[[noreturn]] void raiseCoercionFailed(TvmCore* core, Atom value, const Traits* target);

// VerifyError 1107: block data that compiled code cannot have come from.
[[noreturn]] void raiseCorruptBlock();
// RangeError 1506: an access outside the domain-memory range.
[[noreturn]] void raiseInvalidRange();

// The printable name of a Traits, as error messages show it.
std::string traitsNameText(const Traits* traits);

} // namespace tvmplus
