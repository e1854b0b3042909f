// runtime/vm/exec/InterpreterOperations.h
//
// The interpreter's opcodes that reach names, properties, slots and calls,
// out of line: each maps onto what compiled code calls (AotProperties.h,
// AotPropertySupport.h, AotCalls.h, AotScopes.h, AotCreation.h) with the
// receiver rules of the bytecode, and answers the new top of the operand
// stack (sp points at the top entry; the result, if any, is there).
//
// Multiname operands may take their name and namespace from the stack
// (resolveRuntimeMultiname): the run-time name lies on top of the run-time
// namespace, both above the other inputs and below a call's arguments.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/AtomArray.h"
#include "runtime/vm/core/AtomHashtable.h"
#include "runtime/vm/core/Binding.h"
#include "runtime/vm/core/ExactType.h"
#include "runtime/vm/core/LookupEpoch.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/SlotLayout.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/ExecutionPolicy.h"
#include "runtime/vm/exec/InlineCache.h"
#include "runtime/vm/exec/Interpreter.h"
#include "runtime/vm/exec/InterpreterValues.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/PoolEnv.h"
#include "runtime/vm/exec/ScopeChain.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

class InlineCaches;
class MethodEnv;
class PoolEnv;
class PoolObject;
class Toplevel;
struct MethodFrame;

namespace interp {

// What the operations of one call share.
// The toplevel is env's, read where an operation needs it: each field is
// one more store on every call (the pool environment stays, as each
// callstatic reads it).
struct CallContext {
    MethodEnv* env;
    MethodFrame* frame; // the call's method frame
    PoolObject* pool;
    InlineCaches* caches; // the method's (InlineCache.h)
    PoolEnv* poolEnv; // env's

    Toplevel* toplevel() const { return env->toplevel(); }
};

// The scope stack as findProperty reads it.
struct ScopeStack {
    const Atom* scopes;
    int32_t depth;
    int32_t withBase; // -1: no with-scope
};

// Completes record (with a run-time name and/or namespace) from the stack
// into out; answers the new sp. A QName object as the name supplies the
// whole name (a run-time namespace below it is popped and ignored); any
// other name is interned as a string; a run-time namespace must be a
// namespace (TypeError 1080).
Atom* resolveRuntimeMultiname(const CallContext& c, const Multiname* record, Atom* sp, Multiname& out);

// getproperty, setproperty, initproperty, deleteproperty (with the indexed
// and dictionary fast paths for a run-time name alone), getsuper, setsuper,
// getdescendants. site is the instruction's offset: a name known from the
// bytecode alone is looked up through the site's inline cache.
Atom* getProperty(const CallContext& c, uint32_t site, uint32_t index, Atom* sp);

// A dynamic object of t whose property protocol is the plain object's
// own, keyed by interned strings in its inline table: a pair found there
// is the property the full look-up finds first.
inline bool isPlainDynamic(ScriptObject* o, const Traits* t)
{
    return t->hashTableOffset() != 0 && !t->hasFlag(Traits::kSeparateTable) && !t->hasFlag(Traits::kAtomKeys)
        && hasExactType<ScriptObject>(*o);
}

inline AtomHashtable* ownTable(ScriptObject* o, const Traits* t)
{
    auto* table = reinterpret_cast<AtomHashtable*>(reinterpret_cast<uint8_t*>(o) + t->hashTableOffset());
    return table->isInitialized() ? table : nullptr;
}

// Whether the pair at position holds key (never 0, the empty mark); a
// marked key (not enumerable) is the same key.
inline bool holdsKeyAt(const AtomHashtable* table, uint32_t position, Atom key)
{
    if (position + 1 >= table->capacity())
        return false;
    const Atom mask = table->isMarkable() ? ~Atom(1) : ~Atom(0);
    return (table->array()->atoms()[position] & mask) == key;
}

// The quick paths of getproperty and setproperty, tried by the dispatch
// loop before the operations above, for a site whose entry getProperty or
// setProperty filled for the receiver's Traits in this epoch: a declared
// variable's slot by its layout word (value2, and key2 its type), or a
// plain dynamic object's pair at the entry's hint when the pair there still
// holds the name (key2). False: not so, and the full operation runs.
inline const SiteCacheEntry* cachedEntry(const CallContext& c, uint32_t site, Atom receiver)
{
    if (!atomIsObject(receiver))
        return nullptr;
    const VTable* v = atomPointer<ScriptObject>(receiver)->vtable();
    if (!v)
        return nullptr;
    const SiteCacheEntry& e = c.caches->entryFor(site);
    if (e.site != site + 1 || e.key != v->traits() || e.epoch != lookup_epoch::current())
        return nullptr;
    return &e;
}

// The table of o (of the entry's Traits) holding the entry's name at its
// hint, or null. Inline: it is the whole of a dynamic property's quick
// path, run at every cached get and set.
[[gnu::always_inline]] inline AtomHashtable* cachedPairTable(const SiteCacheEntry& e, ScriptObject* o)
{
    const auto* t = static_cast<const Traits*>(e.key);
    if (!e.hint || !e.key2 || !isPlainDynamic(o, t))
        return nullptr;
    AtomHashtable* table = ownTable(o, t);
    return table && holdsKeyAt(table, e.hint - 1, reinterpret_cast<Atom>(e.key2)) ? table : nullptr;
}

[[gnu::always_inline]] inline bool readCachedSlot(
    const CallContext& c, uint32_t site, Atom& top, const SiteCacheEntry** found = nullptr)
{
    const SiteCacheEntry* e = cachedEntry(c, site, top);
    if (!e)
        return false;
    if (found)
        *found = e;
    ScriptObject* o = atomPointer<ScriptObject>(top);
    if (!e->value2) {
        AtomHashtable* table = cachedPairTable(*e, o);
        if (!table)
            return false;
        // From the array itself: the table's own atomsAt is a call.
        top = table->array()->atoms()[e->hint];
        return true;
    }
    const uint32_t word = uint32_t(e->value2);
    switch (slotKind(word)) {
    case kSlotAtom:
        top = *static_cast<const Atom*>(o->slotStorage(word));
        return true;
    case kSlotInt:
        top = intToAtom(*static_cast<const int32_t*>(o->slotStorage(word)));
        return true;
    default:
        top = o->getSlotAtomAt(word);
        return true;
    }
}

// The fused read's and write's quicker path for a declared int variable:
// the slot of receiver when the site's entry remembers its VTable (key3,
// and value3 the slot's byte offset) in this epoch. One test of the
// receiver's VTable stands for the Traits, the layout word and its kind,
// and the value needs no atom: the slot holds an int32. Null: not so, and
// the paths above run.
[[gnu::always_inline]] inline int32_t* cachedIntSlot(const CallContext& c, uint32_t site, Atom receiver)
{
    if (!atomIsObject(receiver))
        return nullptr;
    ScriptObject* o = atomPointer<ScriptObject>(receiver);
    const VTable* v = o->vtable();
    const SiteCacheEntry& e = c.caches->entryFor(site);
    if (!v || e.key3 != v || e.site != site + 1 || e.epoch != lookup_epoch::current())
        return nullptr;
    return reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(o) + e.value3);
}

[[gnu::always_inline]] inline bool storeCachedSlot(
    const CallContext& c, uint32_t site, Atom receiver, Atom value)
{
    const SiteCacheEntry* e = cachedEntry(c, site, receiver);
    if (!e)
        return false;
    ScriptObject* o = atomPointer<ScriptObject>(receiver);
    if (!e->value2) {
        AtomHashtable* table = cachedPairTable(*e, o);
        if (!table)
            return false;
        // The pair exists: the value alone changes, as a put of an
        // existing key does.
        AtomArray* pairs = table->array();
        Atom* cell = &pairs->atoms()[e->hint];
        if (TvmCore::atomHoldsNoPointer(*cell) && TvmCore::atomHoldsNoPointer(value))
            *cell = value; // nothing to release, retain or mark
        else
            TvmCore::atomWriteBarrier(VHgc::GC::getGC(pairs), pairs, cell, value);
        return true;
    }
    const uint32_t word = uint32_t(e->value2);
    const SlotStorageKind kind = slotKind(word);
    if ((kind == kSlotInt || kind == kSlotUint) && atomIsInt(value)) {
        // ToInt32 of an int atom: its low 32 bits, whatever the kind.
        *static_cast<int32_t*>(o->slotStorage(word)) = int32_t(uint32_t(uint64_t(atomIntValue(value))));
        return true;
    }
    o->coerceAndSetSlotAt(word, const_cast<Traits*>(static_cast<const Traits*>(e->key2)), value);
    return true;
}

// A cached write of the name a cached read (entry read) just found on o,
// with nothing between them that can change o (o.x = o.x + k): when the
// write site's entry holds what the read's does (o's Traits, the place and
// its kind) in this epoch, the value goes to the place the read found,
// without o's Traits, table and key looked at again. Only the stores that
// cannot raise or call out: a dynamic pair, an int into an int or uint
// slot. False: not so, and the write runs on its own.
[[gnu::always_inline]] inline bool storeCachedAsRead(
    const CallContext& c, uint32_t site, const SiteCacheEntry& read, ScriptObject* o, Atom value)
{
    const SiteCacheEntry& e = c.caches->entryFor(site);
    if (e.site != site + 1 || e.key != read.key || e.epoch != read.epoch || e.hint != read.hint
        || e.key2 != read.key2 || e.value2 != read.value2)
        return false;
    if (!e.value2) {
        AtomArray* pairs = ownTable(o, static_cast<const Traits*>(e.key))->array();
        Atom* cell = &pairs->atoms()[e.hint];
        if (TvmCore::atomHoldsNoPointer(*cell) && TvmCore::atomHoldsNoPointer(value))
            *cell = value;
        else
            TvmCore::atomWriteBarrier(VHgc::GC::getGC(pairs), pairs, cell, value);
        return true;
    }
    const uint32_t word = uint32_t(e.value2);
    const SlotStorageKind kind = slotKind(word);
    if ((kind != kSlotInt && kind != kSlotUint) || !atomIsInt(value))
        return false;
    *static_cast<int32_t*>(o->slotStorage(word)) = int32_t(uint32_t(uint64_t(atomIntValue(value))));
    return true;
}
Atom* setProperty(const CallContext& c, uint32_t site, uint32_t index, Atom* sp);
Atom* initProperty(const CallContext& c, uint32_t site, uint32_t index, Atom* sp);
Atom* deleteProperty(const CallContext& c, uint32_t index, Atom* sp);
Atom* getSuper(const CallContext& c, uint32_t site, uint32_t index, Atom* sp);
Atom* setSuper(const CallContext& c, uint32_t index, Atom* sp);
Atom* getDescendants(const CallContext& c, uint32_t index, Atom* sp);

// --- The scope search's remembered answers (findpropstrict, findproperty, getlex) ---

// The Traits of the bottom local scope entry, which the scope search may
// read (null for none); false when the search's answer may depend on more
// than the scope chain and this type: a with-scope, a deeper stack, a scope
// that is not an object of a class.
inline bool globalSearchKey(const ScopeStack& scopes, const Traits*& bottom)
{
    bottom = nullptr;
    if (scopes.withBase >= 0 || scopes.depth > 1)
        return false;
    if (scopes.depth == 0)
        return true;
    const Atom scope = scopes.scopes[0];
    VTable* v = atomIsObject(scope) ? atomPointer<ScriptObject>(scope)->vtable() : nullptr;
    bottom = v ? v->traits() : nullptr;
    return bottom != nullptr;
}

// A remembered answer of the scope search (the entry's value): the
// environment of the script whose global answered, or a scope position
// tagged in the low bits (environments are 8-byte aligned).
constexpr uintptr_t kLocalScopeTag = 1;
constexpr uintptr_t kCapturedScopeTag = 2;
constexpr uintptr_t kGlobalScopeTag = 3;
constexpr uintptr_t kScopeTagMask = 7;

// The answer of the scope search for m when the site's entry holds it (0
// on a miss). The entry's key is the method's scope chain, key2 the bottom
// local scope's Traits, hint the scope depth: with no with-scope and at
// most one local entry they decide every step before the definitions.
// Forced inline: left out of line, the dispatch loop's findpropstrict
// called it and passed its scope stack through memory on every lookup.
[[gnu::always_inline]] inline Atom cachedScopeAnswer(
    const CallContext& c, uint32_t site, const ScopeStack& scopes)
{
    const Traits* bottom;
    if (!globalSearchKey(scopes, bottom))
        return 0;
    const SiteCacheEntry& e = c.caches->entryFor(site);
    if (e.site != site + 1 || e.key != c.env->scope() || e.epoch != lookup_epoch::current()
        || e.key2 != bottom || e.hint != uint32_t(scopes.depth))
        return 0;
    const ScopeChain* chain = c.env->scope();
    const uint32_t position = uint32_t(e.value >> 3);
    switch (e.value & kScopeTagMask) {
    case 0: {
        // The script's global once made stays its global.
        ScriptObject* definer = reinterpret_cast<MethodEnv*>(e.value)->functionObject();
        return definer ? pointerToAtom(definer, kObjectKind) : 0;
    }
    case kLocalScopeTag:
        return scopes.scopes[position];
    case kCapturedScopeTag:
        return chain->getScope(position);
    default:
        // The global scope as the search takes it: the outermost captured
        // scope, else the bottom local entry.
        return chain && chain->getSize() > 0 ? chain->getScope(0) : scopes.scopes[0];
    }
}

// findpropstrict / findproperty, getlex, finddef.
Atom* findProperty(
    const CallContext& c, uint32_t site, uint32_t index, Atom* sp, const ScopeStack& scopes, bool strict);
Atom* getLex(const CallContext& c, uint32_t site, uint32_t index, Atom* sp, const ScopeStack& scopes);
Atom* findDefinition(const CallContext& c, uint32_t index, Atom* sp);

// getslot, setslot (slot operands are 1-based); null and undefined raise
// 1009/1010.
Atom getSlot(const CallContext& c, Atom object, uint32_t slot);
void setSlot(const CallContext& c, Atom object, uint32_t slot, Atom value);

// The calls: op is the opcode (callproperty, callproplex, callpropvoid,
// callsuper, callsupervoid, constructprop) with its multiname; the void
// forms leave nothing.
Atom* callByName(const CallContext& c, uint32_t site, uint8_t op, uint32_t index, uint32_t argc, Atom* sp);
// callproperty / callpropvoid tried first by the dispatch loop through
// the site's entry alone (callNamed's: the name's binding in the receiver's
// Traits, the method it last entered and that method's signature): the
// callee's environment when the receiver's class binds the name to that
// method, with s its signature and plain whether it does not initialise
// its object. Null: callByName runs. Only a name known from the bytecode
// fills an entry, so a hit means no name parts lie on the stack.
// A receiver of the VTable the entry remembers (key3) finds the callee
// there: the receiver, its VTable, the slot and the callee's method are
// otherwise one chain of dependent reads before the call can begin.
// Forced inline: out of line, each call of the loop's handler made one more.
[[gnu::always_inline]] inline MethodEnv* cachedMethodCallee(
    const CallContext& c, uint32_t site, Atom receiver, const ResolvedSignature*& s, bool& plain)
{
    if (atomIsObject(receiver)) [[likely]] {
        const SiteCacheEntry& r = c.caches->entryFor(site);
        const VTable* v = atomPointer<ScriptObject>(receiver)->vtable();
        if (r.key3 == v && v && r.site == site + 1 && r.epoch == lookup_epoch::current()) [[likely]] {
            s = reinterpret_cast<const ResolvedSignature*>(r.value2);
            plain = r.hint != 0;
            return reinterpret_cast<MethodEnv*>(r.value3);
        }
    }
    const SiteCacheEntry* e = cachedEntry(c, site, receiver);
    if (!e || bindingKind(e->value) != kBindMethod)
        return nullptr;
    MethodEnv* target = atomPointer<ScriptObject>(receiver)->vtable()->methodEnv(bindingId(e->value));
    if (!target || target->method() != e->key2)
        return nullptr;
    s = reinterpret_cast<const ResolvedSignature*>(e->value2);
    plain = e->hint != 0;
    return target;
}
// call, construct, callmethod, callstatic, constructsuper, applytype.
Atom* callValue(const CallContext& c, uint32_t argc, Atom* sp);
Atom* construct(const CallContext& c, uint32_t argc, Atom* sp);
Atom* callMethod(const CallContext& c, uint32_t slot, uint32_t argc, Atom* sp);
Atom* callStatic(const CallContext& c, uint32_t site, uint32_t method, uint32_t argc, Atom* sp);
// callstatic tried first by the dispatch loop: the callee's environment
// when the site's entry (callStatic's) holds its method's signature (s)
// and says that it does not initialise its object, and the receiver is no
// null or undefined; the loop then coerces the receiver and calls it
// through callPlain. Null: callStatic runs.
inline MethodEnv* plainStaticCallee(
    const CallContext& c, uint32_t site, uint32_t method, Atom receiver, const ResolvedSignature*& s)
{
    if (atomIsNullOrUndefined(receiver))
        return nullptr;
    MethodEnv* target = c.poolEnv->methodEnv(method);
    if (!target)
        return nullptr;
    const SiteCacheEntry& e = c.caches->entryFor(site);
    if (e.site != site + 1 || e.key != target->method() || !e.hint || e.epoch != lookup_epoch::current())
        return nullptr;
    s = reinterpret_cast<const ResolvedSignature*>(e.value);
    return target;
}

// callPlainWithSignature inline, for the dispatch loop: a callee that does
// not initialise its object, entered with its signature s; when the
// standard interpreter runs it, its run is called from here (inline even
// into the dispatch loop, whose call layer it saves). core is target's,
// as it is every caller's: a core's methods and objects meet no other's.
[[gnu::always_inline]] inline Atom callPlain(
    MethodEnv* target, TvmCore* core, int32_t argc, Atom* argv, const ResolvedSignature* s)
{
    if (entersStandardInterpreter(target->method()->atomEntry())) [[likely]] {
        checkAndCoerceArguments(target, core, argc, argv, s);
        return Interpreter::run(target, argc, argv, s, core);
    }
    return callAtomsWithSignature(target, argc, argv, s);
}
Atom* constructSuper(const CallContext& c, uint32_t argc, Atom* sp);
Atom* applyType(const CallContext& c, uint32_t argc, Atom* sp);

} // namespace interp

} // namespace tvmplus
