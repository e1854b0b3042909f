// platform/api/extensions/ExtensionCalls.h: how the packaged extensions'
// wrappers reach their natives: through ExtensionContext's script members
// only, as a script wrapper would.
#pragma once

#include "gen/platform/ExtensionContext.h"
#include "platform/api/extensions/natives/ExtensionContextObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/TvmCore.h"

#include <initializer_list>
#include <vector>

namespace tvmplus::extensioncalls {

// The class object of an instance, as its "constructor" reads.
inline ClassClosure* classOf(ScriptObject* self)
{
    Toplevel* toplevel = self->toplevel();
    const Atom cls
        = toplevel->getPublicProperty(self->toAtom(), toplevel->core()->internStringLatin1("constructor"));
    return atomIsObject(cls) && !atomIsNull(cls) ? atomPointer<ClassClosure>(cls) : nullptr;
}

// ExtensionContext.createExtensionContext(id, ""): null when the extension
// is not registered.
inline ExtensionContextObject* createContext(Toplevel* toplevel, String* id)
{
    ScriptObject* contexts = platformlib::ExtensionContext_class(toplevel);
    const Atom made = callByDispatchId(toplevel, contexts,
        platformlib::ExtensionContextDispatch::class_createExtensionContext,
        id ? id->toAtom() : kNullObjectAtom, toplevel->core()->emptyString()->toAtom());
    return atomIsNull(made) ? nullptr : atomPointer<ExtensionContextObject>(made);
}

// context.call(name, args...); undefined without a context.
inline Atom call(Toplevel* toplevel, ExtensionContextObject* context, const char* name,
    std::initializer_list<Atom> args = {})
{
    if (!context)
        return kUndefinedAtom;
    std::vector<Atom> argv { context->toAtom(), toplevel->core()->internStringLatin1(name)->toAtom() };
    argv.insert(argv.end(), args);
    return callDispatchedMethod(context->vtable(), platformlib::ExtensionContextDispatch::call,
        int32_t(argv.size() - 1), argv.data());
}

} // namespace tvmplus::extensioncalls
