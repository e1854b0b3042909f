// runtime/builtins/classes/Tx3MethodCall.cpp
#include "runtime/builtins/classes/Tx3MethodCall.h"

#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/AotCalls.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus {

namespace {
// The URI of the TX3 namespace the builtin declarations put their typed
// methods in. Names match by interned URI and kind, so a namespace made
// here finds the library's bindings.
constexpr const char* kTx3Uri = "http://tessic.org/vexa/tx3";
} // namespace

Atom callTx3Method(MethodEnv* env, const char* name, int32_t argc, Atom* argv)
{
    MethodFrameGuard guard(env);
    TvmCore* core = guard.frame()->core();
    Namespace* tx3 = core->internNamespace(
        core->newNamespaceOfKind(core->internStringLatin1(kTx3Uri), Namespace::kPublic));
    const Multiname method(tx3, core->internStringLatin1(name));
    return aotCallProperty(guard.frame(), &method, argc + 1, argv);
}

} // namespace tvmplus
