// runtime/vm/core/NamespaceOperations.cpp
#include "runtime/vm/core/NamespaceOperations.h"

#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {
constexpr int32_t kIllegalPrefix = 1098; // "Illegal prefix %1 for no namespace."
} // namespace

Atom NamespaceOperations::construct(TvmCore* core, Toplevel* toplevel, int32_t argc, const Atom* argv)
{
    // Tested before any read of argv, so argv[0] is touched only when an argument exists.
    if (argc <= 0)
        return core->newNamespace(core->emptyString()->toAtom(), Namespace::kPublic)->toAtom();
    if (argc == 1)
        return core->newNamespace(argv[0], Namespace::kPublic)->toAtom();

    // Two or more arguments: argv[0] is the prefix, argv[1] the URI, and later ones are ignored.
    Namespace* ns = core->newNamespacePrefixed(argv[0], argv[1], Namespace::kPublic);
    // No namespace (an empty URI) can carry a prefix.
    if (!ns)
        raiseScriptError(
            core, toplevel, ScriptErrorClass::TypeError, kIllegalPrefix, textOf(core->atomToString(argv[0])));
    // Reached with a null ns if the raise above returned, so this line relies on it not returning.
    return ns->toAtom();
}

Atom NamespaceOperations::call(TvmCore* core, Toplevel* toplevel, int32_t argc, const Atom* argv)
{
    // The count is tested first, which keeps argv[0] unread for an empty call. With two arguments,
    // even a namespace in argv[0] goes to construct, as the prefix.
    if (argc == 1 && atomIsNamespace(argv[0]))
        return argv[0];
    return construct(core, toplevel, argc, argv);
}

} // namespace tvmplus
