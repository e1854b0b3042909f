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
    if (argc <= 0)
        return core->newNamespace(core->emptyString()->toAtom(), Namespace::kPublic)->toAtom();
    if (argc == 1)
        return core->newNamespace(argv[0], Namespace::kPublic)->toAtom();

    const Atom prefixAtom = argv[0];
    String* uri = core->internString(core->atomToString(argv[1]));
    const bool prefixGiven = prefixAtom != kUndefinedAtom;
    String* prefix = prefixGiven ? core->atomToString(prefixAtom) : nullptr;
    // No namespace (an empty URI) can carry a prefix.
    if (uri->isEmpty() && prefix && !prefix->isEmpty())
        raiseScriptError(toplevel, ScriptErrorClass::TypeError, kIllegalPrefix, textOf(prefix));
    // A prefix that is not the empty string nor an XML name is dropped.
    Atom prefixValue = kUndefinedAtom;
    if (uri->isEmpty())
        prefixValue = core->emptyString()->toAtom();
    else if (prefix && (prefix->isEmpty() || core->isXMLName(prefix->toAtom())))
        prefixValue = core->internString(prefix)->toAtom();
    return Namespace::create(core->gc(), prefixValue, uri, Namespace::kPublic, core->currentApiVersion())
        ->toAtom();
}

Atom NamespaceOperations::call(TvmCore* core, Toplevel* toplevel, int32_t argc, const Atom* argv)
{
    if (argc == 1 && atomIsNamespace(argv[0]))
        return argv[0];
    return construct(core, toplevel, argc, argv);
}

} // namespace tvmplus
