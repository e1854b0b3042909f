// runtime/vm/exec/MethodClosure.cpp
#include "runtime/vm/exec/MethodClosure.h"

#include "runtime/gc/GCWeakRef.h"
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

namespace tvmplus {

// Binds a method environment to a receiver, so that a method taken from an object can be called
// later with that object as its receiver. A closure is either strong, holding both directly, or
// weak, holding both through weak references; m_weakEnv tells which. Calls, comparison, hashing
// and debug output go through accessors that hide the difference. Strong closures are shared
// through a cache in the environment, while weak copies are made anew and never enter it.
MethodClosure::MethodClosure(VTable* ivtable, ScriptObject* prototype)
    : ScriptObject(ivtable, prototype)
{
    setPrototypeObject(prototype);
}

MethodClosure* MethodClosure::allocate(VTable* ivtable, ScriptObject* prototype)
{
    // Room for the class's declared slots after the native part; the native
    // part is never smaller than this class, whatever the Traits say.
    const uint32_t total = ivtable->traits()->totalSize();
    // Compared before subtracting because both are unsigned: a total of 40 against a size of 64
    // would wrap to a huge extra instead of giving 0.
    const size_t extra = total > sizeof(MethodClosure) ? total - sizeof(MethodClosure) : 0;
    return new (ivtable->traits()->core()->gc(), kObjectFlags, extra) MethodClosure(ivtable, prototype);
}

// While an earlier closure for this environment and receiver is alive, it is returned again, so
// taking the same method twice gives the same object.
MethodClosure* MethodClosure::create(VTable* ivtable, ScriptObject* prototype, MethodEnv* env, Atom receiver)
{
    WeakKeyHashtable* cache = env->closureCache();
    const Atom cached = cache->get(receiver);
    if (isWeakAtom(cached)) {
        // The cache holds closures weakly and does not keep them alive. An entry whose closure has
        // died gives no object here, and a new closure is then made and added under the same
        // receiver.
        const Atom live = strongAtom(cached);
        if (atomIsObject(live))
            return atomPointer<MethodClosure>(live);
    }
    MethodClosure* closure = allocate(ivtable, prototype);
    VHgc::GC* gc = closure->gc();
    storeField(gc, closure, &closure->m_env, env);
    TvmCore::atomWriteBarrier(gc, closure, &closure->m_receiver, receiver);
    cache->add(receiver, makeWeakAtom(closure->toAtom()), ivtable->toplevel());
    return closure;
}

MethodClosure::~MethodClosure()
{
    m_weakEnv = nullptr;
    m_weakReceiver = nullptr;
    m_env = nullptr;
    // The receiver and the prototype are given up through the release helpers, unlike the plain
    // pointers above, which are just cleared.
    releaseAtomOfDying(this, &m_receiver);
    releaseFieldOfDying(this, &m_prototype);
}

// Both the strong and the weak pair are traced whichever form the closure has; a new collected
// field has to be added here too.
bool MethodClosure::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_prototype);
    gc->traceObjectPointer(m_env);
    gc->traceAtom(m_receiver);
    gc->traceObjectPointer(m_weakEnv);
    gc->traceObjectPointer(m_weakReceiver);
    return false;
}

void MethodClosure::setPrototypeObject(ScriptObject* prototype)
{
    storeCountedField(gc(), this, &m_prototype, prototype);
}

MethodEnv* MethodClosure::callEnv() const
{
    if (m_weakEnv)
        return m_weakEnv->getAs<MethodEnv>();
    return m_env;
}

// A weak closure whose receiver has died yields the null object atom, so callers get a valid atom
// in either case.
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

// An already weak closure, or one whose receiver is not an object, returns itself, so the result
// is not necessarily a new object.
MethodClosure* MethodClosure::weakCopy()
{
    if (m_weakEnv || !atomIsObject(m_receiver))
        return this;
    MethodClosure* copy = allocate(vtable(), m_prototype);
    VHgc::GC* gc = this->gc();
    storeField(gc, copy, &copy->m_weakEnv, VHgc::GC::getWeakRef(m_env));
    storeField(gc, copy, &copy->m_weakReceiver, VHgc::GC::getWeakRef(atomPointer<ScriptObject>(m_receiver)));
    return copy;
}

bool MethodClosure::equals(const MethodClosure* other) const
{
    return other && callEnv() == other->callEnv() && hashReceiver() == other->hashReceiver();
}

// Built from the same two values that equals compares, so equal closures hash alike. The shift by
// 3 drops the receiver atom's low bits: receiver 0x1001 and environment 0x20 give 0x200 | 0x2000 =
// 0x2200.
uint64_t MethodClosure::hash() const
{
    return (uint64_t(hashReceiver()) >> 3) | (uint64_t(reinterpret_cast<uintptr_t>(callEnv())) << 8);
}

Atom MethodClosure::call(int32_t argc, Atom* argv)
{
    // Overwrites argv[0], so the caller must leave that slot for the receiver and put the
    // arguments from argv[1] on.
    argv[0] = receiverForCall();
    MethodEnv* env = callEnv();
    // A weak closure whose environment died has nothing left to run; the
    // environment lives as long as the receiver's VTable, so this is only
    // reached once the receiver is gone too.
    if (!env)
        toplevel()->throwTypeError1(1006, core()->constant(ConstantString::value));
    return ExecutionManager::current()->invoke(env, argc, argv);
}

// A bound method cannot be used with new: every path throws, and the environment is looked up just
// to name the method in the error.
Atom MethodClosure::construct(int32_t, Atom*)
{
    MethodEnv* env = callEnv();
    String* name = env ? env->method()->getMethodName() : nullptr;
    toplevel()->throwTypeError1(1064, name ? name : core()->constant(ConstantString::value));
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
