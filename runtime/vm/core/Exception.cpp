// runtime/vm/core/Exception.cpp
#include "runtime/vm/core/Exception.h"

#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

// The stack trace is requested here, so it belongs to the moment the exception is created.
Exception* Exception::create(TvmCore* core, Atom atom)
{
    VHgc::GC* gc = core->gc();
    Exception* exception
        = new (gc, VHgc::AllocZero | VHgc::AllocHasPointers | VHgc::AllocFinalized) Exception();
    TvmCore::atomWriteBarrier(gc, exception, &exception->m_atom, atom);
    storeField(gc, exception, &exception->m_stackTrace, core->newStackTrace());
    return exception;
}

Exception::~Exception()
{
    // Pairs with the atom's store in create: the reference held through m_atom is given up when
    // the exception is finalized.
    releaseAtomOfDying(this, &m_atom);
}

} // namespace tvmplus
