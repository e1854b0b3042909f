// player/movie/natives/ScriptObjectCopy.cpp
#include "player/movie/natives/ScriptObjectCopy.h"

#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus {

// Copies by walking the source's enumeration indices, where 0 both starts and ends the walk. Only
// the properties are new: a nested object is the same one in source and copy.
ScriptObject* copyEnumerableProperties(Toplevel* toplevel, Atom source)
{
    ScriptObject* copy = ObjectCreators::current()->newObject(toplevel);
    if (!atomIsObject(source))
        return copy;
    ScriptObject* from = atomPointer<ScriptObject>(source);
    for (int32_t i = from->nextNameIndex(0); i > 0; i = from->nextNameIndex(i))
        copy->setAtomProperty(from->nextName(i), from->nextValue(i));
    return copy;
}

} // namespace tvmplus
