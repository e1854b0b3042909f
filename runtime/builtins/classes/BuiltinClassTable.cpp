// runtime/builtins/classes/BuiltinClassTable.cpp
#include "runtime/builtins/classes/BuiltinClassTable.h"

#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ClassIndexTable.h"

namespace tvmplus {

// A class number becomes a class object through a manifest, the one set on the table or else the
// toplevel's own, while prototypes are read from the class object the toplevel gives for the
// number.
ClassClosure* BuiltinClassTable::resolveClassClosureByIndex(Toplevel* toplevel, uint32_t classNumber)
{
    ClassIndexTable* manifest = m_manifest ? m_manifest : toplevel->builtinManifest();
    if (!manifest || classNumber >= uint32_t(manifest->slotCount()))
        return nullptr;
    return ClassClosure::fromObject(tvmplus::resolveClassClosureByIndex(manifest, int32_t(classNumber)));
}

ScriptObject* BuiltinClassTable::builtinPrototype(Toplevel* toplevel, uint32_t classNumber)
{
    ClassClosure* cc = toplevel->builtinClass(classNumber);
    return cc ? cc->prototypePtr() : nullptr;
}

ScriptObject* BuiltinClassTable::prototypeOfType(ScriptObject* classOrFunction)
{
    // fromObject is a dynamic cast, so an object that is no ClassClosure gives null here.
    ClassClosure* cc = ClassClosure::fromObject(classOrFunction);
    return cc ? cc->prototypePtr() : nullptr;
}

} // namespace tvmplus
