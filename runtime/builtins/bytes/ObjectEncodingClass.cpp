// runtime/builtins/bytes/ObjectEncodingClass.cpp
#include "runtime/builtins/bytes/ObjectEncodingClass.h"

#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

ObjectEncodingClass::~ObjectEncodingClass()
{
    // The field is a counted reference, so its count has to be given up here.
    // destructorMayTouchOthers decides which of the two releases fits the state this object is
    // dying in.
    if (destructorMayTouchOthers(this))
        releaseCountedField(&m_dynamicPropertyWriter);
    else
        releaseFieldOfDying(this, &m_dynamicPropertyWriter);
}

bool ObjectEncodingClass::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ClassClosure::gcTrace(gc, cursor);
    // The base class does not know this field, so it is reported here. The result is false
    // whatever the base call returned.
    gc->traceObjectPointer(m_dynamicPropertyWriter);
    return false;
}

ObjectEncodingClass* ObjectEncodingClass::of(Toplevel* toplevel)
{
    // The cast is unchecked: it relies on this class number being built as an ObjectEncodingClass.
    return static_cast<ObjectEncodingClass*>(toplevel->builtinClass(builtinlib::classes::ObjectEncoding));
}

void ObjectEncodingClass::setDynamicPropertyWriter(ScriptObject* object)
{
    // A plain assignment would leave the reference count out of step with the release in the
    // destructor.
    storeCountedField(core()->gc(), this, &m_dynamicPropertyWriter, object);
}

} // namespace tvmplus
