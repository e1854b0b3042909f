// runtime/vm/core/LibraryClassFinder.cpp
#include "runtime/vm/core/LibraryClassFinder.h"

#include "runtime/vm/core/DefinitionLookup.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/ScriptEnvironment.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/PoolEnv.h"

namespace tvmplus {

ScriptObject* findLibraryClassObject(MethodEnv* scriptEnv, Traits* classTraits)
{
    // The script is looked up by the instance side's name and namespace, so class-side Traits
    // without an instance side end in null, as does a null argument.
    Traits* instanceTraits = classTraits ? classTraits->instanceTraits() : nullptr;
    PoolEnv* poolEnv = scriptEnv ? scriptEnv->poolEnv() : nullptr;
    if (!instanceTraits || !poolEnv)
        return nullptr;
    String* name = instanceTraits->name();
    Namespace* ns = instanceTraits->ns();
    MethodInfo* script = DefinitionLookup::findScriptInPool(poolEnv->pool(), name, ns, true);
    if (!script || DefinitionLookup::isAmbiguous(script))
        return nullptr;
    // The script's method id indexes the environments of this pool, giving the environment whose
    // global object will hold the class.
    MethodEnv* definingEnv = poolEnv->methodEnv(uint32_t(script->methodId()));
    // Has to precede the property read, since running the initialiser is what creates the class
    // object.
    ScriptObject* global = definingEnv ? ScriptEnvironment::ensureInitialized(definingEnv) : nullptr;
    if (!global)
        return nullptr;
    // Qualified by the namespace, so a property of the same name in another namespace is not
    // picked up.
    const Multiname qualified(ns, name);
    const Atom value = scriptEnv->toplevel()->getProperty(global->toAtom(), &qualified, global->vtable());
    // The tag is tested before the atom is unpacked as a pointer; a binding that holds no object
    // gives null.
    return atomIsObject(value) ? atomPointer<ScriptObject>(value) : nullptr;
}

} // namespace tvmplus
