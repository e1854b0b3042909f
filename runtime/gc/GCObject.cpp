// runtime/gc/GCObject.cpp
#include "runtime/gc/GCObject.h"

#include "runtime/gc/GC.h"

namespace VHgc {

// The parameters must mirror operator new's, or a throwing constructor would free nothing.
void GCObject::operator delete(void* object, GC* gc, uint32_t flags)
{
    gc->freeObject(object);
}

void GCObject::operator delete(void* object, GC* gc, uint32_t flags, size_t extra)
{
    gc->freeObject(object);
}

void GCObject::operator delete(void* object)
{
    // A delete expression may pass null, which has no page header leading to a collector.
    if (object)
        GC::getGC(object)->freeObject(object);
}

GC* GCObject::gc() const
{
    return GC::getGC(this);
}

} // namespace VHgc
