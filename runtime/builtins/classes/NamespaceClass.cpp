// runtime/builtins/classes/NamespaceClass.cpp: the Namespace class object
// and the bodies of Namespace's constructor, getters and TX3 methods.
#include "runtime/builtins/classes/NamespaceClass.h"

#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/NamespaceOperations.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

Atom NamespaceClass::call(int32_t argc, Atom* argv)
{
    return NamespaceOperations::call(core(), toplevel(), argc, argv + 1);
}

Atom NamespaceClass::construct(int32_t argc, Atom* argv)
{
    return NamespaceOperations::construct(core(), toplevel(), argc, argv + 1);
}

void Namespace_construct(Namespace* self, Atom, Atom, MethodEnv* env)
{
    callSuperConstructor(env, namespaceToAtom(self), 0, nullptr);
}

Atom NamespaceClass::getPrefix(Namespace* ns)
{
    // Without a prefix the record holds undefined (a private one null).
    const Atom prefix = ns->prefix();
    return atomIsString(prefix) ? prefix : kUndefinedAtom;
}

String* NamespaceClass::getUri(Namespace* ns)
{
    return ns->uri();
}

String* Namespace_valueOf(Namespace* self, MethodEnv*)
{
    return self->uri();
}

String* Namespace_toString(Namespace* self, MethodEnv*)
{
    return self->uri();
}

} // namespace tvmplus
