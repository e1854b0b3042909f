// runtime/builtins/classes/DescribeTypeClass.cpp
#include "runtime/builtins/classes/DescribeTypeClass.h"

#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/builtins/classes/TypeDescription.h"
#include "runtime/builtins/classes/XMLObject.h"
#include "runtime/vm/core/ClassIndexTable.h"
#include "runtime/vm/core/DefinitionLookup.h"
#include "runtime/vm/core/ScriptEnvironment.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TraitsBindings.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/core/TypeDescriptionBuilder.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/PoolEnv.h"

namespace tvmplus {

// A null description becomes the null object atom, so script receives null and not a bad pointer.
Atom DescribeTypeClass::describeTypeJSON(Toplevel* toplevel, Atom o, uint32_t flags)
{
    TypeDescriptionBuilder builder(toplevel);
    ScriptObject* description = describeTypeDescription(builder, o, flags);
    return description ? description->toAtom() : kNullObjectAtom;
}

String* DescribeTypeClass::getQualifiedClassName(Toplevel* toplevel, Atom value)
{
    TypeDescriptionBuilder builder(toplevel);
    return builder.qualifiedClassName(value);
}

String* DescribeTypeClass::getQualifiedSuperclassName(Toplevel* toplevel, Atom value)
{
    TypeDescriptionBuilder builder(toplevel);
    return builder.qualifiedSuperclassName(value);
}

XMLObject* DescribeTypeClass::describeType(Toplevel* toplevel, Atom value, uint32_t flags)
{
    TvmCore* core = toplevel->core();
    String* name = core->internStringLatin1("describeType");
    // The search starts from the domain of the builtin script, not from that of the calling code.
    DomainEnv* domainEnv = toplevel->builtinManifest()->scriptEnv()->poolEnv()->domainEnv();
    MethodEnv* scriptEnv = DefinitionLookup::findScriptEnvByName(domainEnv, name);
    // The function is called as a method of its script's global object, so the script has to be
    // initialised before that object is used. A name that is not found leaves global null, and the
    // result is null.
    ScriptObject* global = scriptEnv ? ScriptEnvironment::ensureInitialized(scriptEnv) : nullptr;
    if (!global)
        return nullptr;
    Traits* traits = const_cast<Traits*>(global->traits());
    const Binding b = traits->getTraitsBindings()->findBindingByName(name);
    // Only a method binding carries a method number that can be dispatched; a variable or accessor
    // of this name ends in null.
    if (bindingKind(b) != kBindMethod)
        return nullptr;
    // Slot 0 holds the receiver and is not counted: the call passes 2 arguments, value and flags,
    // in an array of 3 atoms. An array without the receiver would shift both.
    Atom argv[3] = { global->toAtom(), value, core->uintToAtom(flags) };
    const Atom x = callDispatchedMethod(global->vtable(), bindingId(b), 2, argv);
    return static_cast<XMLObject*>(core->atomToXML(x));
}

} // namespace tvmplus
