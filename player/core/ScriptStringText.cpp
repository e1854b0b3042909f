// player/core/ScriptStringText.cpp
#include "player/core/ScriptStringText.h"

#include "player/core/base/VexaString.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"

void assignFromScriptString(VexaString& out, tvmplus::String* text)
{
    if (!text || text->length() == 0) {
        out.setChars("", -1);
        return;
    }
    // The UTF-8 copy is a temporary that lives only until the end of this statement.
    out.setChars(tvmplus::StringUtf8Copy(text).c_str(), -1);
}

char* newCStringFromScriptString(tvmplus::String* text)
{
    // Null also goes through duplicateCString, so the caller gets its own string to free on either
    // path.
    if (!text)
        return VexaString::duplicateCString("");
    return VexaString::duplicateCString(tvmplus::StringUtf8Copy(text).c_str());
}
