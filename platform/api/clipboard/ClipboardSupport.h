// platform/api/clipboard/ClipboardSupport.h
//
// What the clipboard's script bodies share: errors raised with a message
// of their own and id 0, and the type tests of script's `is`.
#pragma once

#include "runtime/vm/exec/BodyScope.h"

namespace tvmplus {

class ClassClosure;

namespace clipboardbodies {

// new errorClass(message, 0), thrown; errorClass a builtin class number.
[[noreturn]] void throwWithMessage(BodyScope& s, uint32_t errorClass, const char* message);
[[noreturn]] void throwWithMessage(BodyScope& s, uint32_t errorClass, String* message);
// value is type (a class or an interface); null never is.
bool isA(BodyScope& s, Atom value, ClassClosure* type);
// Whether text begins with prefix (a null text raises TypeError 1009, as
// reading its characters would).
bool startsWith(BodyScope& s, String* text, const char* prefix);

} // namespace clipboardbodies
} // namespace tvmplus
