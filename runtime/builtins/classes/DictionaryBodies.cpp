// runtime/builtins/classes/DictionaryBodies.cpp: Dictionary's constructor
// and the function its generated class initialiser installs on its
// prototype.
#include "gen/builtin/Dictionary.h"
#include "runtime/builtins/classes/DictionaryClass.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

void Dictionary_construct(DictionaryObject* self, bool p_weakKeys, MethodEnv*)
{
    self->init(p_weakKeys);
}

// Dictionary.prototype.toJSON: JSON text shows a dictionary as the String
// "Dictionary", never its entries.
Atom Dictionary_cinit_toJSON(Atom, String*, MethodEnv* env)
{
    return toplevelOf(env)->core()->newStringLatin1("Dictionary")->toAtom();
}

} // namespace tvmplus
