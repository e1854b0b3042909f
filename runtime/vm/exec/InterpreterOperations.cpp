// runtime/vm/exec/InterpreterOperations.cpp
#include "runtime/vm/exec/InterpreterOperations.h"

#include <cstring>

#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/AotCalls.h"
#include "runtime/vm/exec/AotCreation.h"
#include "runtime/vm/exec/AotProperties.h"
#include "runtime/vm/exec/AotPropertySupport.h"
#include "runtime/vm/exec/AotScopes.h"
#include "runtime/vm/exec/AotTypes.h"
#include "runtime/vm/exec/ExecutionPolicy.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/OpcodeTable.h"
#include "runtime/vm/exec/PoolEnv.h"
#include "runtime/vm/exec/ResolvedSignature.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus::interp {

namespace {

const Multiname* multinameAt(const CallContext& c, uint32_t index)
{
    return c.pool->precomputedMultiname(index);
}

bool isRuntime(const Multiname* m)
{
    return m->isRuntimeName() || m->isRuntimeNamespace();
}

// A run-time name alone (no run-time namespace): the fast paths apply.
bool isLateName(const Multiname* m)
{
    return m->isRuntimeName() && !m->isRuntimeNamespace();
}

// An int atom naming an index in [0, 2^32).
bool isIndexName(Atom name)
{
    return atomIsInt(name) && atomIntValue(name) >= 0 && atomIntValue(name) <= int64_t(UINT32_MAX);
}

ScriptObject* objectOf(Atom a)
{
    return atomPointer<ScriptObject>(a);
}

// The receiver of an access through the base class: 1009/1010 for null and
// undefined, else coerced to the declaring type's base type.
Atom superReceiver(const CallContext& c, Atom receiver)
{
    if (atomIsNullOrUndefined(receiver))
        c.env->throwNullOrUndefined(receiver);
    Traits* declaring = c.env->method()->declaringTraits();
    Traits* base = declaring ? declaring->base() : nullptr;
    return base ? coerceAtomToType(c.pool->core(), receiver, base) : receiver;
}

} // namespace

Atom* resolveRuntimeMultiname(const CallContext& c, const Multiname* record, Atom* sp, Multiname& out)
{
    out = *record;
    TvmCore* core = c.pool->core();
    if (record->isRuntimeName()) {
        const Atom name = *sp--;
        const bool qname = core->atomToQName(name) != nullptr;
        fillRuntimeName(c.toplevel, *record, name, out);
        if (qname) {
            if (record->isRuntimeNamespace())
                --sp; // the QName's namespace stands
            return sp;
        }
    }
    if (record->isRuntimeNamespace()) {
        const Atom ns = *sp--;
        if (!atomIsNamespace(ns))
            c.toplevel->throwTypeError(1080);
        out.setNamespace(core->internNamespace(atomPointer<Namespace>(ns)));
        out.setFlags(out.flags() & ~uint32_t(Multiname::kRuntimeNamespace | Multiname::kNamespaceSet));
    }
    return sp;
}

// --- Properties ---------------------------------------------------------------------------

Atom* getProperty(const CallContext& c, uint32_t index, Atom* sp)
{
    const Multiname* m = multinameAt(c, index);
    if (isLateName(m)) {
        const Atom name = sp[0];
        const Atom object = sp[-1];
        --sp;
        sp[0] = isIndexName(name) && atomIsObject(object)
            ? objectOf(object)->getUintProperty(uint32_t(atomIntValue(name)))
            : aotGetPropertyLate(c.frame, m, name, object);
        return sp;
    }
    if (!isRuntime(m)) {
        sp[0] = aotGetProperty(c.frame, m, sp[0]);
        return sp;
    }
    Multiname runtime;
    sp = resolveRuntimeMultiname(c, m, sp, runtime);
    sp[0] = aotGetProperty(c.frame, &runtime, sp[0]);
    return sp;
}

Atom* setProperty(const CallContext& c, uint32_t index, Atom* sp)
{
    const Multiname* m = multinameAt(c, index);
    const Atom value = *sp--;
    if (isLateName(m)) {
        const Atom name = sp[0];
        const Atom object = sp[-1];
        if (isIndexName(name) && atomIsObject(object))
            objectOf(object)->setUintProperty(uint32_t(atomIntValue(name)), value);
        else
            aotSetPropertyLate(c.frame, m, name, object, value);
        return sp - 2;
    }
    Multiname runtime;
    const Multiname* name = m;
    if (isRuntime(m)) {
        sp = resolveRuntimeMultiname(c, m, sp, runtime);
        name = &runtime;
    }
    aotSetProperty(c.frame, name, sp[0], value);
    return sp - 1;
}

Atom* initProperty(const CallContext& c, uint32_t index, Atom* sp)
{
    const Multiname* m = multinameAt(c, index);
    const Atom value = *sp--;
    Multiname runtime;
    const Multiname* name = m;
    if (isRuntime(m)) {
        sp = resolveRuntimeMultiname(c, m, sp, runtime);
        name = &runtime;
    }
    aotInitProperty(c.frame, name, sp[0], value);
    return sp - 1;
}

Atom* deleteProperty(const CallContext& c, uint32_t index, Atom* sp)
{
    const Multiname* m = multinameAt(c, index);
    if (isLateName(m)) {
        const Atom name = sp[0];
        const Atom object = sp[-1];
        --sp;
        const bool deleted = isIndexName(name) && atomIsObject(object)
            ? objectOf(object)->deleteUintProperty(uint32_t(atomIntValue(name)))
            : aotDeletePropertyLate(c.frame, m, name, object) != 0;
        sp[0] = booleanToAtom(deleted);
        return sp;
    }
    Multiname runtime;
    const Multiname* name = m;
    if (isRuntime(m)) {
        sp = resolveRuntimeMultiname(c, m, sp, runtime);
        name = &runtime;
    }
    sp[0] = booleanToAtom(tvmplus::deleteProperty(c.env, sp[0], name));
    return sp;
}

Atom* getSuper(const CallContext& c, uint32_t index, Atom* sp)
{
    const Multiname* m = multinameAt(c, index);
    Multiname runtime;
    if (isRuntime(m)) {
        sp = resolveRuntimeMultiname(c, m, sp, runtime);
        m = &runtime;
    }
    sp[0] = tvmplus::getSuper(c.env, superReceiver(c, sp[0]), m);
    return sp;
}

Atom* setSuper(const CallContext& c, uint32_t index, Atom* sp)
{
    const Multiname* m = multinameAt(c, index);
    const Atom value = *sp--;
    Multiname runtime;
    if (isRuntime(m)) {
        sp = resolveRuntimeMultiname(c, m, sp, runtime);
        m = &runtime;
    }
    tvmplus::setSuper(c.env, superReceiver(c, sp[0]), m, value);
    return sp - 1;
}

Atom* getDescendants(const CallContext& c, uint32_t index, Atom* sp)
{
    const Multiname* m = multinameAt(c, index);
    Multiname runtime;
    if (isRuntime(m)) {
        sp = resolveRuntimeMultiname(c, m, sp, runtime);
        m = &runtime;
    }
    sp[0] = aotGetDescendants(c.frame, m, sp[0]);
    return sp;
}

// --- Names --------------------------------------------------------------------------------

Atom* findProperty(const CallContext& c, uint32_t index, Atom* sp, const ScopeStack& scopes, bool strict)
{
    const Multiname* m = multinameAt(c, index);
    Multiname runtime;
    if (isRuntime(m)) {
        sp = resolveRuntimeMultiname(c, m, sp, runtime);
        m = &runtime;
    }
    *++sp = tvmplus::findProperty(c.env, m, scopes.withBase, scopes.depth, scopes.scopes, strict);
    return sp;
}

Atom* getLex(const CallContext& c, uint32_t index, Atom* sp, const ScopeStack& scopes)
{
    const Multiname* m = multinameAt(c, index);
    const Atom object = tvmplus::findProperty(c.env, m, scopes.withBase, scopes.depth, scopes.scopes, true);
    *++sp = aotGetProperty(c.frame, m, object);
    return sp;
}

Atom* findDefinition(const CallContext& c, uint32_t index, Atom* sp)
{
    ScriptObject** slot = c.env->poolEnv()->definitionSlot(index);
    *++sp = aotDefinition(slot, c.frame, multinameAt(c, index))->toAtom();
    return sp;
}

// --- Slots ----------------------------------------------------------------------------------

Atom getSlot(const CallContext& c, Atom object, uint32_t slot)
{
    if (atomIsNullOrUndefined(object))
        c.env->throwNullOrUndefined(object);
    return objectOf(object)->getSlotAtom(slot - 1);
}

void setSlot(const CallContext& c, Atom object, uint32_t slot, Atom value)
{
    if (atomIsNullOrUndefined(object))
        c.env->throwNullOrUndefined(object);
    objectOf(object)->coerceAndSetSlot(slot - 1, value);
}

// --- Calls ----------------------------------------------------------------------------------

Atom* callByName(const CallContext& c, uint8_t op, uint32_t index, uint32_t argc, Atom* sp)
{
    const Multiname* m = multinameAt(c, index);
    Atom* args = sp - argc + 1;
    Atom* below = args - 1;
    Multiname runtime;
    if (isRuntime(m)) {
        // The name parts lie between the receiver and the arguments: the
        // arguments move down onto them, right after the receiver.
        below = resolveRuntimeMultiname(c, m, below, runtime);
        m = &runtime;
        std::memmove(below + 1, args, size_t(argc) * sizeof(Atom));
    }
    Atom* argv = below; // the receiver, then the arguments
    const int32_t count = int32_t(argc) + 1;
    Atom result;
    switch (op) {
    case OP_callproperty:
    case OP_callpropvoid:
        result = aotCallProperty(c.frame, m, count, argv);
        break;
    case OP_callproplex:
        result = aotCallPropLex(c.frame, m, count, argv);
        break;
    case OP_callsuper:
    case OP_callsupervoid:
        argv[0] = superReceiver(c, argv[0]);
        result = aotCallSuper(c.frame, m, count, argv);
        break;
    default: // constructprop
        result = aotConstructProperty(c.frame, m, count, argv);
        break;
    }
    if (op == OP_callpropvoid || op == OP_callsupervoid)
        return argv - 1;
    argv[0] = result;
    return argv;
}

Atom* callValue(const CallContext& c, uint32_t argc, Atom* sp)
{
    Atom* argv = sp - argc; // the receiver, then the arguments
    const Atom callee = argv[-1];
    argv[-1] = aotCallFunction(c.frame, callee, int32_t(argc) + 1, argv);
    return argv - 1;
}

Atom* construct(const CallContext& c, uint32_t argc, Atom* sp)
{
    Atom* argv = sp - argc; // the callee's slot, then the arguments
    argv[0] = aotConstruct(c.frame, argv[0], int32_t(argc) + 1, argv);
    return argv;
}

Atom* callMethod(const CallContext& c, uint32_t slot, uint32_t argc, Atom* sp)
{
    Atom* argv = sp - argc;
    VTable* vtable = vtableOfAtom(c.toplevel, argv[0]);
    MethodEnv* target = vtable ? vtable->methodEnv(slot - 1) : nullptr;
    if (!target)
        aotThrowVerifyError(c.env);
    argv[0] = callAtoms(target, int32_t(argc), argv);
    return argv;
}

Atom* callStatic(const CallContext& c, uint32_t method, uint32_t argc, Atom* sp)
{
    Atom* argv = sp - argc;
    if (atomIsNullOrUndefined(argv[0]))
        c.env->throwNullOrUndefined(argv[0]);
    MethodEnv* target = c.env->poolEnv()->methodEnv(method);
    if (!target)
        aotThrowVerifyError(c.env);
    MethodInfo* m = target->method();
    if (!m->isResolved())
        m->resolveSignature(c.toplevel);
    argv[0] = coerceAtomToType(c.pool->core(), argv[0], m->getSignature()->paramTraits(0));
    argv[0] = callAtoms(target, int32_t(argc), argv);
    return argv;
}

Atom* constructSuper(const CallContext& c, uint32_t argc, Atom* sp)
{
    Atom* argv = sp - argc;
    argv[0] = superReceiver(c, argv[0]);
    VTable* base = c.env->vtable() ? c.env->vtable()->base() : nullptr;
    if (MethodEnv* init = base ? base->init() : nullptr)
        callAtoms(init, int32_t(argc), argv);
    return argv - 1;
}

Atom* applyType(const CallContext& c, uint32_t argc, Atom* sp)
{
    Atom* argv = sp - argc; // the factory, then the type arguments
    argv[0] = aotApplyType(c.frame, int32_t(argc) + 1, argv);
    return argv;
}

} // namespace tvmplus::interp
