// text/engine/natives/TextEngineNames.cpp
#include "text/engine/natives/TextEngineNames.h"

#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

// Turns a stored setting code back into its script string, walking the table to its null-named end
// row and interning the first match.
String* enumNameOrNull(ScriptObject* owner, const EnumNameRow* rows, int32_t code)
{
    for (const EnumNameRow* row = rows; row->name; ++row)
        if (row->value == code)
            return owner->core()->internStringLatin1(row->name);
    return nullptr;
}

} // namespace tvmplus
