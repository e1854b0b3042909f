// player/xml/document/XMLTagObject.cpp
#include "player/xml/document/XMLTagObject.h"

#include "gen/platform/XMLTag.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

XMLTagObject::XMLTagObject(VTable* vtable, ScriptObject* delegate)
    : ScriptObject(vtable, delegate)
{
}

XMLTagObject::~XMLTagObject()
{
    // Both fields keep their targets alive, so both are let go here: m_value through the counted
    // field release, m_attrs through the atom release, matching how the setters store them.
    releaseFieldOfDying(this, &m_value);
    releaseAtomOfDying(this, &m_attrs);
}

// The constructor does nothing of its own.
void XMLTag_construct(XMLTagObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

bool XMLTagObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_value);
    // m_attrs is traced as an atom, not as an object pointer, because it may hold the null atom.
    gc->traceAtom(m_attrs);
    return false;
}

void XMLTagObject::setValue(String* value)
{
    storeCountedField(gc(), this, &m_value, value);
}

// The attributes come as an atom, so the store takes the atom barrier, not the counted String one.
void XMLTagObject::setAttrs(Atom value)
{
    TvmCore::atomWriteBarrier(gc(), this, &m_attrs, value);
}

} // namespace tvmplus
