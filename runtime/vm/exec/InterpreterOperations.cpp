// runtime/vm/exec/InterpreterOperations.cpp
#include "runtime/vm/exec/InterpreterOperations.h"

#include <cstring>
#include <typeinfo>

#include "runtime/vm/core/AtomArray.h"
#include "runtime/vm/core/AtomHashtable.h"
#include "runtime/vm/core/LookupEpoch.h"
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
#include "runtime/vm/exec/InlineCache.h"
#include "runtime/vm/exec/InterpreterValues.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/OpcodeTable.h"
#include "runtime/vm/exec/PoolEnv.h"
#include "runtime/vm/exec/ResolvedSignature.h"
#include "runtime/vm/exec/ScopeChain.h"
#include "runtime/vm/exec/ScopeTraitsChain.h"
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

// --- Inline caches (InlineCache.h) ---------------------------------------------------------

inline bool hits(const SiteCacheEntry& e, uint32_t site, const void* key)
{
    return e.site == site + 1 && e.key == key && e.epoch == lookup_epoch::current();
}

void store(SiteCacheEntry& e, uint32_t site, const void* key, uintptr_t value)
{
    e.site = site + 1;
    e.hint = 0;
    e.epoch = lookup_epoch::current();
    e.key = key;
    e.key2 = nullptr;
    e.value = value;
    e.value2 = 0;
    e.key3 = nullptr;
    e.value3 = 0;
}

// The site's entry for receivers of Traits t, holding the name's binding in
// t: the full look-up's (Toplevel::getBinding) on a miss.
inline SiteCacheEntry& bindingEntry(const CallContext& c, uint32_t site, const Multiname* m, const Traits* t)
{
    SiteCacheEntry& e = c.caches->entryFor(site);
    if (!hits(e, site, t)) {
        const Binding b = c.toplevel()->getBinding(t, m);
        store(e, site, t, b);
    }
    return e;
}

// After a full look-up of a dynamic property: where the name's pair now is
// in o's own table, for the next access through the same entry (when the
// entry is still the site's for t: a call in between may have refilled it).
void rememberPair(SiteCacheEntry& e, uint32_t site, ScriptObject* o, const Traits* t, const Multiname* m)
{
    if (!hits(e, site, t))
        return;
    e.hint = 0;
    e.key2 = nullptr;
    if (!m->name() || !isPlainDynamic(o, t) || !isPublicPropertyName(m))
        return;
    const Atom key = m->name()->toAtom();
    AtomHashtable* table = ownTable(o, t);
    if (!table || o->canonicalKey(key, false) != key)
        return;
    const uint32_t position = table->find(key);
    if (holdsKeyAt(table, position, key)) {
        e.hint = position + 1;
        e.key2 = reinterpret_cast<const void*>(key); // for the quick paths
    }
}

// For a variable's entry (value2 its layout word) whose slot holds an int:
// v, the receiver's VTable, and the slot's byte offset, for the fused
// steps' quick path (cachedIntSlot). A VTable's Traits never change, so a
// receiver of v has the entry's Traits and the slot there.
void rememberIntSlot(SiteCacheEntry& e, const VTable* v)
{
    const uint32_t word = uint32_t(e.value2);
    if (slotKind(word) != kSlotInt)
        return;
    e.key3 = v;
    e.value3 = slotOffset(word);
}

// getproperty of a name known from the bytecode.
Atom getNamed(const CallContext& c, uint32_t site, const Multiname* m, Atom receiver)
{
    if (!atomIsObject(receiver))
        return aotGetProperty(c.frame, m, receiver);
    ScriptObject* o = objectOf(receiver);
    VTable* v = o->vtable();
    if (!v)
        return aotGetProperty(c.frame, m, receiver);
    const Traits* t = v->traits();
    SiteCacheEntry& e = bindingEntry(c, site, m, t);
    const Binding b = e.value;
    switch (bindingKind(b)) {
    case kBindVar:
    case kBindConst:
        // The slot's layout word, for the site's quick path (readCachedSlot).
        if (!e.value2) {
            e.value2 = ScriptObject::slotLayoutWord(t, bindingId(b), nullptr);
            rememberIntSlot(e, v);
        }
        return o->getSlotAtomAt(uint32_t(e.value2));
    case kBindGet:
    case kBindGetSet: {
        Atom argv[1] = { receiver };
        return c.toplevel()->invokeMethod(v, getterMethodId(b), 0, argv);
    }
    case kBindNone: {
        if (AtomHashtable* table = cachedPairTable(e, o))
            return table->atomsAt(e.hint);
        const Atom value = c.toplevel()->getProperty(receiver, m, v);
        rememberPair(e, site, o, t, m);
        return value;
    }
    default:
        return c.toplevel()->getProperty(receiver, m, v);
    }
}

// setproperty of a name known from the bytecode.
void setNamed(const CallContext& c, uint32_t site, const Multiname* m, Atom receiver, Atom value)
{
    if (!atomIsObject(receiver) || !objectOf(receiver)->vtable()) {
        aotSetProperty(c.frame, m, receiver, value);
        return;
    }
    ScriptObject* o = objectOf(receiver);
    VTable* v = o->vtable();
    const Traits* t = v->traits();
    SiteCacheEntry& e = bindingEntry(c, site, m, t);
    const Binding b = e.value;
    switch (bindingKind(b)) {
    case kBindVar: {
        // The slot's layout word and type, for the site's quick path
        // (storeCachedSlot).
        if (!e.value2) {
            Traits* type = nullptr;
            e.value2 = ScriptObject::slotLayoutWord(t, bindingId(b), &type);
            e.key2 = type;
            rememberIntSlot(e, v);
        }
        o->coerceAndSetSlotAt(
            uint32_t(e.value2), const_cast<Traits*>(static_cast<const Traits*>(e.key2)), value);
        return;
    }
    case kBindSet:
    case kBindGetSet: {
        Atom argv[2] = { receiver, value };
        c.toplevel()->invokeMethod(v, setterMethodId(b), 1, argv);
        return;
    }
    case kBindNone: {
        if (AtomHashtable* table = cachedPairTable(e, o)) {
            // The pair exists: the value alone changes, as a put of an
            // existing key does.
            AtomArray* pairs = table->array();
            TvmCore::atomWriteBarrier(VHgc::GC::getGC(pairs), pairs, &pairs->atoms()[e.hint], value);
            return;
        }
        c.toplevel()->setPropertyWithBinding(receiver, m, value, v, b);
        rememberPair(e, site, o, t, m);
        return;
    }
    default:
        c.toplevel()->setPropertyWithBinding(receiver, m, value, v, b);
        return;
    }
}

// initproperty of a name known from the bytecode: the entry's value2 is 1
// when the full path's answer for t is a plain store to the binding's slot
// (a variable, or a constant this method initialises).
void initNamed(const CallContext& c, uint32_t site, const Multiname* m, Atom receiver, Atom value)
{
    if (atomIsObject(receiver)) {
        ScriptObject* o = objectOf(receiver);
        if (VTable* v = o->vtable()) {
            const Traits* t = v->traits();
            SiteCacheEntry& e = c.caches->entryFor(site);
            if (!hits(e, site, t)) {
                Traits* declarer = nullptr;
                const Binding b = c.toplevel()->getBindingAndDeclarer(t, m, &declarer);
                store(e, site, t, b);
                const bool constantOfThisInitialiser
                    = bindingKind(b) == kBindConst && declarer && declarer->init() == c.env->method();
                e.value2 = bindingKind(b) == kBindVar || constantOfThisInitialiser ? 1 : 0;
            }
            if (e.value2) {
                o->coerceAndSetSlot(bindingId(e.value), value);
                return;
            }
        }
    }
    aotInitProperty(c.frame, m, receiver, value);
}

} // namespace

Atom* resolveRuntimeMultiname(const CallContext& c, const Multiname* record, Atom* sp, Multiname& out)
{
    out = *record;
    TvmCore* core = c.pool->core();
    if (record->isRuntimeName()) {
        const Atom name = *sp--;
        const bool qname = core->atomToQName(name) != nullptr;
        fillRuntimeName(c.toplevel(), *record, name, out);
        if (qname) {
            if (record->isRuntimeNamespace())
                --sp; // the QName's namespace stands
            return sp;
        }
    }
    if (record->isRuntimeNamespace()) {
        const Atom ns = *sp--;
        if (!atomIsNamespace(ns))
            c.toplevel()->throwTypeError(1080);
        out.setNamespace(core->internNamespace(atomPointer<Namespace>(ns)));
        out.setFlags(out.flags() & ~uint32_t(Multiname::kRuntimeNamespace | Multiname::kNamespaceSet));
    }
    return sp;
}

// --- Properties ---------------------------------------------------------------------------

Atom* getProperty(const CallContext& c, uint32_t site, uint32_t index, Atom* sp)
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
        sp[0] = getNamed(c, site, m, sp[0]);
        return sp;
    }
    Multiname runtime;
    sp = resolveRuntimeMultiname(c, m, sp, runtime);
    sp[0] = aotGetProperty(c.frame, &runtime, sp[0]);
    return sp;
}

Atom* setProperty(const CallContext& c, uint32_t site, uint32_t index, Atom* sp)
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
    if (!isRuntime(m)) {
        setNamed(c, site, m, sp[0], value);
        return sp - 1;
    }
    Multiname runtime;
    sp = resolveRuntimeMultiname(c, m, sp, runtime);
    aotSetProperty(c.frame, &runtime, sp[0], value);
    return sp - 1;
}

Atom* initProperty(const CallContext& c, uint32_t site, uint32_t index, Atom* sp)
{
    const Multiname* m = multinameAt(c, index);
    const Atom value = *sp--;
    if (!isRuntime(m)) {
        initNamed(c, site, m, sp[0], value);
        return sp - 1;
    }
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

Atom* getSuper(const CallContext& c, uint32_t site, uint32_t index, Atom* sp)
{
    const Multiname* m = multinameAt(c, index);
    Multiname runtime;
    if (isRuntime(m)) {
        sp = resolveRuntimeMultiname(c, m, sp, runtime);
        sp[0] = tvmplus::getSuper(c.env, superReceiver(c, sp[0]), &runtime);
        return sp;
    }
    const Atom receiver = superReceiver(c, sp[0]);
    // A variable or constant of the base class reads its slot, as the full
    // path does; everything else takes the full path.
    VTable* own = c.env->vtable();
    VTable* base = own ? own->base() : nullptr;
    if (base && atomIsObject(receiver)) {
        const Binding b = bindingEntry(c, site, m, base->traits()).value;
        if (bindingKind(b) == kBindVar || bindingKind(b) == kBindConst) {
            sp[0] = objectOf(receiver)->getSlotAtom(bindingId(b));
            return sp;
        }
    }
    sp[0] = tvmplus::getSuper(c.env, receiver, m);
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

namespace {

bool capturesWithScope(MethodEnv* env)
{
    const ScopeChain* chain = env->scope();
    const ScopeTraitsChain* types = chain ? chain->scopeTraits() : nullptr;
    const uint32_t captured = chain ? chain->getSize() : 0;
    for (uint32_t k = 1; k < captured; ++k)
        if (types && types->isWithScope(k))
            return true;
    return false;
}

// The full scope search; an answer by a Traits' binding or by a defining
// script is remembered for the site when the key decides it.
Atom searchAndRemember(
    const CallContext& c, uint32_t site, const Multiname* m, const ScopeStack& scopes, bool strict)
{
    ScopeSearchOrigin origin;
    const Atom found
        = tvmplus::findProperty(c.env, m, scopes.withBase, scopes.depth, scopes.scopes, strict, &origin);
    using Step = ScopeSearchOrigin::Step;
    uintptr_t answer = 0;
    switch (origin.step) {
    case Step::LocalScope:
        answer = (uintptr_t(origin.index) << 3) | kLocalScopeTag;
        break;
    case Step::CapturedScope:
        answer = (uintptr_t(origin.index) << 3) | kCapturedScopeTag;
        break;
    case Step::DefiningScript:
        answer = reinterpret_cast<uintptr_t>(origin.script);
        break;
    case Step::GlobalScope:
        answer = kGlobalScopeTag;
        break;
    case Step::Other:
        return found;
    }
    const Traits* bottom;
    if (atomIsObject(found) && globalSearchKey(scopes, bottom) && !capturesWithScope(c.env)) {
        SiteCacheEntry& e = c.caches->entryFor(site);
        store(e, site, c.env->scope(), answer);
        e.key2 = bottom;
        e.hint = uint32_t(scopes.depth);
    }
    return found;
}

} // namespace

Atom* findProperty(
    const CallContext& c, uint32_t site, uint32_t index, Atom* sp, const ScopeStack& scopes, bool strict)
{
    // Only a name known from the bytecode fills the site's entry.
    if (const Atom cached = cachedScopeAnswer(c, site, scopes)) {
        *++sp = cached;
        return sp;
    }
    const Multiname* m = multinameAt(c, index);
    Multiname runtime;
    if (isRuntime(m)) {
        sp = resolveRuntimeMultiname(c, m, sp, runtime);
        *++sp = tvmplus::findProperty(c.env, &runtime, scopes.withBase, scopes.depth, scopes.scopes, strict);
        return sp;
    }
    *++sp = searchAndRemember(c, site, m, scopes, strict);
    return sp;
}

Atom* getLex(const CallContext& c, uint32_t site, uint32_t index, Atom* sp, const ScopeStack& scopes)
{
    const Atom object = cachedScopeAnswer(c, site, scopes);
    if (object) {
        // A variable or constant of the answer is read from its slot; value2
        // holds its binding plus one once known (the answer's Traits are
        // fixed by the entry's key).
        ScriptObject* holder = objectOf(object);
        const SiteCacheEntry& e = c.caches->entryFor(site);
        if (e.value2) {
            *++sp = holder->getSlotAtom(bindingId(Binding(e.value2 - 1)));
            return sp;
        }
        const Multiname* m = multinameAt(c, index);
        VTable* v = holder->vtable();
        const Binding b = v ? c.toplevel()->getBinding(v->traits(), m) : kBindingNone;
        if (bindingKind(b) == kBindVar || bindingKind(b) == kBindConst)
            c.caches->entryFor(site).value2 = b + 1;
        *++sp = aotGetProperty(c.frame, m, object);
        return sp;
    }
    const Multiname* m = multinameAt(c, index);
    *++sp = aotGetProperty(c.frame, m, searchAndRemember(c, site, m, scopes, true));
    return sp;
}

Atom* findDefinition(const CallContext& c, uint32_t index, Atom* sp)
{
    ScriptObject** slot = c.poolEnv->definitionSlot(index);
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

namespace {

// The callee a method call's entry found in v, for the next receiver of v
// (cachedMethodCallee): only a resolved VTable's slots stay as they are.
void rememberCallee(SiteCacheEntry& e, const VTable* v, MethodEnv* target)
{
    e.key3 = v->isResolved() ? v : nullptr;
    e.value3 = reinterpret_cast<uintptr_t>(target);
}

// callproperty / callpropvoid of a name known from the bytecode: the
// binding from the site's entry, then the bound call as the full path makes
// it. A method the policy runs is entered with its signature, which the
// entry keeps beside the method (key2, value2).
Atom callNamed(const CallContext& c, uint32_t site, const Multiname* m, int32_t argc, Atom* argv)
{
    const Atom receiver = argv[0];
    VTable* v = atomIsObject(receiver) ? objectOf(receiver)->vtable() : nullptr;
    if (!v)
        return aotCallProperty(c.frame, m, argc + 1, argv);
    SiteCacheEntry& e = bindingEntry(c, site, m, v->traits());
    const Binding b = e.value;
    if (bindingKind(b) == kBindMethod) {
        // hint is 1 when the kept method does not initialise its object.
        MethodEnv* target = v->methodEnv(bindingId(b));
        if (target && target->method() == e.key2) {
            rememberCallee(e, v, target);
            const auto* s = reinterpret_cast<const ResolvedSignature*>(e.value2);
            return e.hint ? callPlainWithSignature(target, argc, argv, s)
                          : callAtomsWithSignature(target, argc, argv, s);
        }
        if (target && callsThroughPolicy(target)) {
            MethodInfo* method = target->method();
            if (!method->isResolved())
                method->resolveSignature(c.toplevel());
            const ResolvedSignature* s = method->getSignature();
            e.key2 = method;
            e.value2 = reinterpret_cast<uintptr_t>(s);
            e.hint = initialisesItsObject(method) ? 0 : 1;
            rememberCallee(e, v, target);
            return callAtomsWithSignature(target, argc, argv, s);
        }
    }
    return callPropertyWithBinding(c.toplevel(), receiver, m, argc, argv, v, b);
}

} // namespace

Atom* callByName(const CallContext& c, uint32_t site, uint8_t op, uint32_t index, uint32_t argc, Atom* sp)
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
        result = m == &runtime ? aotCallProperty(c.frame, m, count, argv)
                               : callNamed(c, site, m, count - 1, argv);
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
    VTable* vtable = vtableOfAtom(c.toplevel(), argv[0]);
    MethodEnv* target = vtable ? vtable->methodEnv(slot - 1) : nullptr;
    if (!target)
        aotThrowVerifyError(c.env);
    argv[0] = callAtoms(target, int32_t(argc), argv);
    return argv;
}

Atom* callStatic(const CallContext& c, uint32_t site, uint32_t method, uint32_t argc, Atom* sp)
{
    Atom* argv = sp - argc;
    if (atomIsNullOrUndefined(argv[0]))
        c.env->throwNullOrUndefined(argv[0]);
    MethodEnv* target = c.poolEnv->methodEnv(method);
    if (!target)
        aotThrowVerifyError(c.env);
    // The callee's signature from the site's entry (keyed by the method).
    MethodInfo* m = target->method();
    // hint is 1 when the callee does not initialise its object.
    SiteCacheEntry& e = c.caches->entryFor(site);
    if (!hits(e, site, m)) {
        if (!m->isResolved())
            m->resolveSignature(c.toplevel());
        store(e, site, m, reinterpret_cast<uintptr_t>(m->getSignature()));
        e.hint = initialisesItsObject(m) ? 0 : 1;
    }
    const auto* s = reinterpret_cast<const ResolvedSignature*>(e.value);
    argv[0] = coerceArgument(c.pool->core(), argv[0], s->paramTraits(0));
    argv[0] = e.hint ? callPlainWithSignature(target, int32_t(argc), argv, s)
                     : callAtomsWithSignature(target, int32_t(argc), argv, s);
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
