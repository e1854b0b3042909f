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

enum EntryPointError : int32_t {
    kErrTypeCoercionFailed = 1034, // "Type Coercion failed: cannot convert %1 to %2."
    kErrCorruptBlock = 1107,       // "The TQB data is corrupt, attempt to read out of bounds."
    kErrInvalidRange = 1506,       // "The specified range is invalid."
};

// TypeError 1034 naming the value (as the core formats atoms) and the type.
[[noreturn]] void raiseCoercionFailed(TvmCore* core, Atom value, std::string typeName);
[[noreturn]] void raiseCoercionFailed(TvmCore* core, Atom value, const Traits* target);

// The printable name of a Traits, as error messages show it.
std::string traitsNameText(const Traits* traits);

} // namespace tvmplus
