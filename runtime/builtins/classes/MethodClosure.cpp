// runtime/builtins/classes/MethodClosure.cpp
#include "runtime/builtins/classes/MethodClosure.h"

#include "gen/errors/ErrorIds.h"
#include "runtime/gc/GCWeakRef.h"
#include "runtime/vm/core/AtomSlotView.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/core/WeakAtoms.h"
#include "runtime/vm/core/WeakKeyHashtable.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/VTable.h"

#include <algorithm>

namespace tvmplus {

MethodClosure::MethodClosure(VTable* ivtable, ScriptObject* prototype, MethodEnv* env)
    : FunctionObject(ivtable, env, callBound)
{
    setPrototype(prototype);
    setDelegate(prototype);
}

MethodClosure* MethodClosure::allocate(VTable* ivtable, ScriptObject* prototype, MethodEnv* env)
{
    // Room for the class's declared slots after the native part; the native
    // part is never smaller than this class, whatever the Traits say.
    const uint32_t total = ivtable->traits()->totalSize();
    const size_t extra = total > sizeof(MethodClosure) ? total - sizeof(MethodClosure) : 0;
    return new (ivtable->traits()->core()->gc(), kObjectFlags, extra) MethodClosure(ivtable, prototype, env);
}

namespace {

// The closures bound to an object receiver are kept together, by receiver:
// the constructor environment of the receiver's VTable holds in its closure
// cache, under the receiver's weak key, the receiver's own table of weak
// environment -> weak closure (a tagged-7 pointer, which the collector
// traces and no count touches; a constructor is never read as a method, so
// that cache holds nothing else for objects). A constructor binding
// hundreds of frame methods then fills one table, found in one place,
// instead of adding an entry to each method's table; and when the receiver
// dies its table goes whole at the next pruning, where each method's table
// kept a dead entry until it grew, so that the tables of a class's methods
// grew and were traced with every instance made between collections.
// Other receivers (primitives, stand-ins, a VTable without a constructor)
// stay in the method environment's own cache, keyed by receiver.
//
// closuresOf answers the receiver's table, made on first use with room for
// expected closures (null for a receiver kept the other way).
WeakKeyHashtable* closuresOf(
    ScriptObject* receiver, Atom weakReceiver, Toplevel* toplevel, uint32_t expected = 4)
{
    VTable* vtable = receiver->vtable();
    MethodEnv* home = vtable ? vtable->init() : nullptr;
    if (!home)
        return nullptr;
    WeakKeyHashtable* byReceiver = home->closureCache();
    const Atom held = byReceiver->getWeak(weakReceiver);
    if (isWeakAtom(held))
        return atomPointer<WeakKeyHashtable>(held);
    const uint64_t hint = AtomSlotView::capacityHintForMembers(expected);
    WeakKeyHashtable* closures = WeakKeyHashtable::create(
        receiver->gc(), uint32_t(std::min<uint64_t>(hint, AtomSlotView::kMaxInitialCapacity)));
    byReceiver->addWeak(weakReceiver, pointerToAtom(closures, kNumberKind), toplevel);
    return closures;
}

MethodClosure* liveClosure(Atom cached)
{
    if (!isWeakAtom(cached))
        return nullptr;
    const Atom live = strongAtom(cached);
    return atomIsObject(live) ? atomPointer<MethodClosure>(live) : nullptr;
}

} // namespace

MethodClosure* MethodClosure::create(VTable* ivtable, ScriptObject* prototype, MethodEnv* env, Atom receiver)
{
    Toplevel* toplevel = ivtable->toplevel();
    // The receiver's weak reference is looked up once per closure, not
    // once for the look-up and again for the store.
    const Atom key = makeWeakAtom(receiver);
    WeakKeyHashtable* cache = nullptr;
    Atom cacheKey = key;
    if (atomIsObject(receiver) && !atomIsNull(receiver)) {
        cache = closuresOf(atomPointer<ScriptObject>(receiver), key, toplevel);
        if (cache)
            cacheKey = pointerToAtom(VHgc::GC::getWeakRef(env), kNumberKind);
    }
    if (!cache)
        cache = env->closureCache();
    if (MethodClosure* cached = liveClosure(cache->getWeak(cacheKey)))
        return cached;
    MethodClosure* closure = allocate(ivtable, prototype, env);
    TvmCore::atomWriteBarrier(closure->gc(), closure, &closure->m_receiver, receiver);
    cache->addWeak(cacheKey, makeWeakAtom(closure->toAtom()), toplevel);
    return closure;
}

void MethodClosure::expectBindings(Toplevel* toplevel, Atom receiver, uint32_t count)
{
    if (atomIsObject(receiver) && !atomIsNull(receiver))
        closuresOf(atomPointer<ScriptObject>(receiver), makeWeakAtom(receiver), toplevel, count);
}

MethodClosure::~MethodClosure()
{
    m_weakEnv = nullptr;
    m_weakReceiver = nullptr;
    releaseAtomOfDying(this, &m_receiver);
}

bool MethodClosure::gcTrace(VHgc::GC* gc, size_t cursor)
{
    FunctionObject::gcTrace(gc, cursor);
    gc->traceAtom(m_receiver);
    gc->traceObjectPointer(m_weakEnv);
    gc->traceObjectPointer(m_weakReceiver);
    return false;
}

MethodEnv* MethodClosure::callEnv() const
{
    if (m_weakEnv)
        return m_weakEnv->getAs<MethodEnv>();
    return env();
}

Atom MethodClosure::receiverForCall() const
{
    if (!m_weakEnv)
        return m_receiver;
    auto* receiver = m_weakReceiver ? m_weakReceiver->getAs<ScriptObject>() : nullptr;
    return receiver ? receiver->toAtom() : kNullObjectAtom;
}

bool MethodClosure::isCallable() const
{
    return !m_weakEnv || (m_weakReceiver && m_weakReceiver->get());
}

MethodClosure* MethodClosure::weakCopy()
{
    if (m_weakEnv || !atomIsObject(m_receiver))
        return this;
    MethodClosure* copy = allocate(vtable(), prototypePtr(), nullptr);
    VHgc::GC* gc = this->gc();
    storeField(gc, copy, &copy->m_weakEnv, VHgc::GC::getWeakRef(env()));
    storeField(gc, copy, &copy->m_weakReceiver, VHgc::GC::getWeakRef(atomPointer<ScriptObject>(m_receiver)));
    return copy;
}

bool MethodClosure::equals(const MethodClosure* other) const
{
    return other && callEnv() == other->callEnv() && hashReceiver() == other->hashReceiver();
}

uint64_t MethodClosure::hash() const
{
    return (uint64_t(hashReceiver()) >> 3) | (uint64_t(reinterpret_cast<uintptr_t>(callEnv())) << 8);
}

Atom MethodClosure::callBound(FunctionObject* function, int32_t argc, Atom* argv)
{
    auto* closure = static_cast<MethodClosure*>(function);
    argv[0] = closure->receiverForCall();
    // A weak closure whose environment died raises 1006: the environment
    // lives as long as the receiver's VTable, so this is only reached once
    // the receiver is gone too.
    return closure->invoke(argc, argv);
}

ScopeChain* MethodClosure::functionScopeHook()
{
    MethodEnv* env = callEnv();
    return env ? env->scope() : nullptr;
}

Atom MethodClosure::construct(int32_t, Atom*)
{
    MethodEnv* env = callEnv();
    String* name = env ? env->method()->getMethodName() : nullptr;
    toplevel()->throwTypeError1(errors::kError1064, name ? name : core()->constant(ConstantString::value));
}

void MethodClosure::writeDebugName(TextWriter& writer) const
{
    writer.writeCString("MC{").writeAtom(receiverForCall()).writeChar(' ');
    if (MethodEnv* env = callEnv()) {
        if (String* name = env->method()->getMethodName())
            writer.writeString(name);
    }
    writer.writeCString("}@").writeHexAddress(toAtom());
}

} // namespace tvmplus
