// runtime/builtins/classes/DictionaryBodies.cpp: the function Dictionary's
// generated class initialiser installs on its prototype.
#include "gen/builtin/Dictionary.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

// Dictionary.prototype.toJSON: JSON text shows a dictionary as the String
// "Dictionary", never its entries.
Atom Dictionary_cinit_toJSON(Atom, String*, MethodEnv* env)
{
    return toplevelOf(env)->core()->newStringLatin1("Dictionary")->toAtom();
}

} // namespace tvmplus
