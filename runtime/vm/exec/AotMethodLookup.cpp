// runtime/vm/exec/AotMethodLookup.cpp
#include "runtime/vm/exec/AotMethodLookup.h"

#include "runtime/vm/core/PoolErrors.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/AotPropertySupport.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace {

// Entry id of vtable; a missing entry is data the compiled code cannot
// have been made from.
MethodEnv* entryOf(Toplevel* toplevel, VTable* vtable, uint32_t id)
{
    MethodEnv* env = vtable ? vtable->methodEnv(id) : nullptr;
    if (!env) [[unlikely]]
        raiseCorruptBlock(toplevel);
    return env;
}

[[gnu::noinline]] [[noreturn]] void raiseClassNotFound(Toplevel* toplevel, const char* className)
{
    raiseVerifyError(toplevel, kErrClassNotFound, className);
}

// The instance VTable of builtin class classNumber of the running method's
// toplevel.
VTable* instanceVTableOf(Toplevel* toplevel, uint32_t classNumber, const char* className)
{
    // Class objects are script objects first (single inheritance), so the
    // class object's address is its ScriptObject's.
    auto* classObject = reinterpret_cast<ScriptObject*>(toplevel->builtinClass(classNumber));
    VTable* cvtable = classObject ? classObject->vtable() : nullptr;
    VTable* ivtable = cvtable ? cvtable->ivtable() : nullptr;
    if (!ivtable) [[unlikely]]
        raiseClassNotFound(toplevel, className);
    return ivtable;
}

MethodEnv* builtinClassEntry(MethodFrame* frame, uint32_t classNumber, const char* className, uint32_t id)
{
    Toplevel* toplevel = toplevelOfFrame(frame);
    return entryOf(toplevel, instanceVTableOf(toplevel, classNumber, className), id);
}

} // namespace

MethodEnv* aotPrimitiveMethodEnv(MethodFrame* frame, uint32_t id, Atom receiver)
{
    Toplevel* toplevel = toplevelOfFrame(frame);
    VTable* vtable = vtableOfAtom(toplevel, receiver); // 1009 and 1010 for the nulls
    if (!vtable) [[unlikely]]
        raiseClassNotFound(toplevel,
            atomIsString(receiver)          ? "String"
                : atomIsNamespace(receiver) ? "Namespace"
                : atomIsBoolean(receiver)   ? "Boolean"
                                            : "Number");
    return entryOf(toplevel, vtable, id);
}

MethodEnv* aotStringMethodEnv(MethodFrame* frame, uint32_t id, String*)
{
    return builtinClassEntry(frame, kClassString, "String", id);
}

MethodEnv* aotNumberMethodEnv(MethodFrame* frame, uint32_t id, double)
{
    return builtinClassEntry(frame, kClassNumber, "Number", id);
}

MethodEnv* aotNamespaceMethodEnv(MethodFrame* frame, uint32_t id)
{
    return builtinClassEntry(frame, kClassNamespace, "Namespace", id);
}

PoolObject* aotLibraryPool(PoolObject* callerPool, CompiledBlockDescriptor* descriptor)
{
    // The lists are shared by every core of the process; the registry scans
    // them under its lock.
    return findCompiledBlockPool(descriptor, callerPool->core());
}

} // namespace tvmplus
