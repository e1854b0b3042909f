// runtime/vm/core/PoolErrors.h
//
// The script errors that constant pools and the block parser raise: every
// refusal of a malformed block is a numbered VerifyError, and a type name
// that matches two definitions is a ReferenceError. They leave through the
// VM's script-error path (raiseScriptError).
#pragma once

#include <cstdint>
#include <string>

#include "runtime/vm/core/ScriptErrorRaise.h"

namespace tvmplus {

class Multiname;
class Toplevel;
class Traits;
class TvmCore;

// Error numbers, as the message table numbers them.
enum PoolErrorId : int32_t {
    kErrAmbiguousBinding = 1008, // "%1 is ambiguous; Found more than one matching binding."
    kErrClassNotFound = 1014, // "Class %1 could not be found."
    kErrVoidNotReturnType = 1022, // "Type void may only be used as a function return type."
    kErrMethodInfoExceedsCount = 1027, // "Method_info %1 exceeds method_count=%2."
    kErrCpoolIndexRange = 1032, // "Cpool index %1 is out of range %2."
    kErrCpoolEntryWrongType = 1033, // "Cpool entry %1 is wrong type."
    kErrNotATqbFile = 1042, // "Not an TQB file.  major_version=%1 minor_version=%2."
    kErrUnsupportedTraitsKind = 1045, // "Unsupported traits kind=%1."
    kErrMethodInfoUndefined = 1046, // "MethodInfo-%1 referenced before definition."
    kErrClassInfoUndefined = 1059, // "ClassInfo-%1 is referenced before definition."
    kErrClassInfoExceedsCount = 1060, // "ClassInfo %1 exceeds class_count=%2."
    kErrAlreadyBound = 1071, // "Function %1 has already been bound to %2."
    kErrNativeNotAllowed = 1079, // "Native methods are not allowed in loaded code."
    kErrIllegalNamespace = 1080, // "Illegal value for namespace."
    kErrIllegalDefaultValue = 1102, // "Illegal default value for type %1."
    kErrCannotExtendFinal = 1103, // "Class %1 cannot extend final base class."
    kErrCorruptBlock = 1107, // "... TQB data is corrupt, attempt to read out of bounds."
    kErrCannotExtend = 1110, // "%1 cannot extend %2."
    kErrCannotImplement = 1111, // "%1 cannot implement %2."
    kErrDuplicateBody = 1121, // "Method %1 has a duplicate method body."
    kErrInterfaceMethodBody = 1122, // "Interface method %1 has illegal method body."
};

// Through toplevel, or the core when there is none (a block parsed for the
// core alone).
[[noreturn]] inline void raiseVerifyError(
    TvmCore* core, Toplevel* toplevel, int32_t errorId, std::string arg1 = {}, std::string arg2 = {})
{
    raiseScriptError(
        core, toplevel, ScriptErrorClass::VerifyError, errorId, std::move(arg1), std::move(arg2));
}
// For callers that always have a toplevel.
[[noreturn]] inline void raiseVerifyError(
    Toplevel* toplevel, int32_t errorId, std::string arg1 = {}, std::string arg2 = {})
{
    raiseScriptError(toplevel, ScriptErrorClass::VerifyError, errorId, std::move(arg1), std::move(arg2));
}

// The one refusal every malformed read ends in.
[[noreturn]] inline void raiseCorruptBlock(TvmCore* core, Toplevel* toplevel)
{
    raiseVerifyError(core, toplevel, kErrCorruptBlock);
}
[[noreturn]] inline void raiseCorruptBlock(Toplevel* toplevel)
{
    raiseVerifyError(toplevel, kErrCorruptBlock);
}

// Names in error messages.
std::string multinameForError(const Multiname& name);
std::string traitsForError(const Traits* traits);

} // namespace tvmplus
