// tools/telemetry/script/ScriptTextCopy.h
//
// What both directions of the conversion ask of a script value: its text
// as UTF-8 and whether it is a function (which has no form on the wire).
#pragma once

#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"

#include <string>

namespace tvmplus {

inline std::string utf8Of(String* text)
{
    if (!text)
        return {};
    StringUtf8Copy copy(text);
    return std::string(copy.c_str(), size_t(copy.length()));
}

inline bool isFunctionValue(Atom value)
{
    return atomIsObject(value) && dynamic_cast<FunctionObject*>(atomPointer<ScriptObject>(value));
}

} // namespace tvmplus
