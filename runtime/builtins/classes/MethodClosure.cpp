// runtime/builtins/classes/MethodClosure.cpp
#include "runtime/builtins/classes/MethodClosure.h"

#include "gen/errors/ErrorIds.h"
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

MethodClosure* MethodClosure::create(VTable* ivtable, ScriptObject* prototype, MethodEnv* env, Atom receiver)
{
    WeakKeyHashtable* cache = env->closureCache();
    // A constructor binding its frame methods reads hundreds of methods off
    // one receiver: its weak reference is looked up once per closure, not
    // once for the look-up and again for the store.
    const Atom key = makeWeakAtom(receiver);
    const Atom cached = cache->getWeak(key);
    if (isWeakAtom(cached)) {
        const Atom live = strongAtom(cached);
        if (atomIsObject(live))
            return atomPointer<MethodClosure>(live);
    }
    MethodClosure* closure = allocate(ivtable, prototype, env);
    TvmCore::atomWriteBarrier(closure->gc(), closure, &closure->m_receiver, receiver);
    cache->addWeak(key, makeWeakAtom(closure->toAtom()), ivtable->toplevel());
    return closure;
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
