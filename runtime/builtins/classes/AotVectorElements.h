// runtime/builtins/classes/AotVectorElements.h
//
// The element entries compiled code calls for vectors it knows to be
// Vector.<int>, Vector.<uint> or Vector.<Number>: a guarded length read, a
// compare and a load or store, with no name classification and no boxing.
// Object vectors go through the generic indexed operations.
//
//   index        read limit       write limit                   error text
//   uint         below length     below length, or at it when   index as unsigned
//                                 not fixed (appends)
//   int          the same, compared as unsigned                  index as signed
//   double       a whole number in [0, 2^31) within the limit; any other whole
//                number up to 2^32 - 2 (reads) or 2^32 - 1 (writes) is RangeError
//                1125 (writes print the write limit); anything else is RangeError
//                1125 under compatibility flag 4, else ReferenceError 1069
//                (reads) or 1056 (writes)
//
// Each value written arrives already converted to the element type.
#pragma once

#include <cstdint>

#include "runtime/builtins/classes/TypedVectorObjects.h"

namespace tvmplus {

struct MethodFrame;

namespace vector_elements {

template <class Obj> inline typename Obj::Value getInt(Obj* v, int32_t index)
{
    const uint32_t length = v->elementCount();
    if (uint32_t(index) < length) [[likely]]
        return v->list().get(uint32_t(index));
    v->throwIndexOutOfRange(index, length);
}

template <class Obj> inline void setInt(Obj* v, int32_t index, typename Obj::Value value)
{
    if (index >= 0) [[likely]] {
        v->store(uint32_t(index), value);
        return;
    }
    v->throwIndexOutOfRange(index, v->elementCount());
}

// The refusals of a double index; never return.
[[noreturn]] void refuseDoubleRead(BaseVectorObject* v, double index);
[[noreturn]] void refuseDoubleWrite(BaseVectorObject* v, double index, uint32_t writeLimit);

template <class Obj> inline typename Obj::Value getDouble(Obj* v, double index)
{
    // The double-to-int conversion runs only on a value in range.
    if (index >= 0 && index <= 2147483647.0) [[likely]] {
        const auto i = uint32_t(index);
        if (double(i) == index && i < v->elementCount())
            return v->list().get(i);
    }
    refuseDoubleRead(v, index);
}

template <class Obj> inline void setDouble(Obj* v, double index, typename Obj::Value value)
{
    const uint32_t limit = v->writeLimit();
    if (index >= 0 && index <= 2147483647.0) [[likely]] {
        const auto i = uint32_t(index);
        if (double(i) == index && i < limit) {
            v->store(i, value);
            return;
        }
    }
    refuseDoubleWrite(v, index, limit);
}

} // namespace vector_elements

// --- Vector.<int> -------------------------------------------------------------------------

inline int32_t aotIntVectorGet(MethodFrame*, int32_t index, IntVectorObject* v)
{
    return vector_elements::getInt(v, index);
}
inline int32_t aotIntVectorGetUint(MethodFrame*, uint32_t index, IntVectorObject* v)
{
    return v->element(index);
}
inline int32_t aotIntVectorGetByDouble(MethodFrame*, IntVectorObject* v, double index)
{
    return vector_elements::getDouble(v, index);
}
inline void aotIntVectorSet(MethodFrame*, int32_t index, IntVectorObject* v, int32_t value)
{
    vector_elements::setInt(v, index, value);
}
inline void aotIntVectorSetUint(MethodFrame*, uint32_t index, IntVectorObject* v, int32_t value)
{
    v->store(index, value);
}
inline void aotIntVectorSetByDouble(MethodFrame*, IntVectorObject* v, double index, int32_t value)
{
    vector_elements::setDouble(v, index, value);
}

// --- Vector.<uint> ------------------------------------------------------------------------

inline uint32_t aotUIntVectorGet(MethodFrame*, int32_t index, UIntVectorObject* v)
{
    return vector_elements::getInt(v, index);
}
inline uint32_t aotUIntVectorGetUint(MethodFrame*, uint32_t index, UIntVectorObject* v)
{
    return v->element(index);
}
inline void aotUIntVectorSetUint(MethodFrame*, uint32_t index, UIntVectorObject* v, uint32_t value)
{
    v->store(index, value);
}

// --- Vector.<Number> ----------------------------------------------------------------------

inline double aotDoubleVectorGet(MethodFrame*, int32_t index, DoubleVectorObject* v)
{
    return vector_elements::getInt(v, index);
}
inline double aotDoubleVectorGetUint(MethodFrame*, uint32_t index, DoubleVectorObject* v)
{
    return v->element(index);
}
inline double aotDoubleVectorGetByDouble(MethodFrame*, DoubleVectorObject* v, double index)
{
    return vector_elements::getDouble(v, index);
}
inline void aotDoubleVectorSet(MethodFrame*, int32_t index, DoubleVectorObject* v, double value)
{
    vector_elements::setInt(v, index, value);
}
inline void aotDoubleVectorSetUint(MethodFrame*, uint32_t index, DoubleVectorObject* v, double value)
{
    v->store(index, value);
}

} // namespace tvmplus
