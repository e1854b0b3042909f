// player/core/ScriptStringText.h
//
// The player's 8-bit texts made from script Strings: their UTF-8 form,
// stopping at the first NUL character. The player's string type sits below
// the script VM, so these live here, above both, rather than in it.
#pragma once

namespace tvmplus {
class String;
} // namespace tvmplus

class VexaString;

// A null String or one of length 0 gives the shared empty text.
void assignFromScriptString(VexaString& out, tvmplus::String* text);
// A new C string (systemAlloc) of the String's UTF-8 form; the empty text
// for null.
char* newCStringFromScriptString(tvmplus::String* text);
