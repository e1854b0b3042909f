// runtime/builtins/classes/TypedVectorObject.h
//
// TypedVectorObject<Kind>: the storage and natives of a vector, once for
// the four element kinds (VectorElementKinds.h). The elements live in one
// guarded list of Kind::Value; every store converts its value with
// Kind::convert first, so a conversion that throws stops a write before any
// range check and leaves the list as it was.
//
// Write limit: an element below the length may be written; one at the
// length is appended unless the vector is fixed; any other index raises
// RangeError 1125 with the index and the length.
//
// Growth: a store that needs room for n elements takes n + n/4 (the list's
// growth rule); set length takes exactly max(4, n). Shrinking keeps the
// storage and clears what it drops.
#pragma once

#include <algorithm>
#include <cstdint>

#include "runtime/builtins/classes/BaseVectorObject.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/builtins/classes/VectorElementKinds.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

template <class Kind> class TypedVectorObject : public BaseVectorObject {
public:
    using Value = typename Kind::Value;
    using List = typename Kind::List;

    TypedVectorObject(VTable* vtable, ScriptObject* delegate)
        : BaseVectorObject(vtable, delegate)
        , m_list(vtable->traits()->core()->gc())
    {
        markConstructed();
    }
    ~TypedVectorObject() override { Kind::release(this, m_list); }
    bool gcTrace(VHgc::GC* gc, size_t cursor) override
    {
        BaseVectorObject::gcTrace(gc, cursor);
        m_list.gcTrace(gc);
        return false;
    }

    uint64_t memorySize() const override
    {
        if (!isConstructed())
            return 0;
        return ScriptObject::memorySize() + uint64_t(m_list.capacity()) * sizeof(Value);
    }
    void visitOwnedBuffers(OwnedBufferVisitor& visitor) const override
    {
        if (isConstructed())
            visitor.visit(&m_list, m_list.capacity() * sizeof(Value));
        ScriptObject::visitOwnedBuffers(visitor);
    }

    // --- Elements by index ------------------------------------------------------

    Atom getUintProperty(uint32_t index) override { return Kind::box(core(), element(index)); }
    void setUintProperty(uint32_t index, Atom value) override { store(index, Kind::convert(this, value)); }
    bool hasUintProperty(uint32_t index) override { return index < m_list.length(); }

    // The fast paths of compiled code: one guarded length read, a compare
    // and a load or store.
    Value element(uint32_t index) const
    {
        const uint32_t length = m_list.length();
        if (index < length) [[likely]]
            return m_list.get(index);
        const_cast<TypedVectorObject*>(this)->throwIndexOutOfRange(index, length);
    }
    void store(uint32_t index, Value value)
    {
        const uint32_t length = m_list.length();
        if (index < length) [[likely]] {
            m_list.setInRange(index, value);
            return;
        }
        // Appending into room the storage has is the common growth.
        if (index == length && !isFixed() && length < m_list.capacity()) {
            m_list.addInRoom(value);
            return;
        }
        storeSlow(index, value);
    }
    // The write limit: the length, or one past it when not fixed.
    uint32_t writeLimit() const { return m_list.length() + (isFixed() ? 0 : 1); }

    uint32_t elementCount() const override { return m_list.length(); }
    void changeLength(uint32_t length) override
    {
        checkNotFixed();
        if (length > m_list.capacity())
            m_list.setCapacity(length);
        m_list.setLength(length);
    }

    // --- Natives, in declaration order --------------------------------------

    uint32_t pushValues(const Atom* values, uint32_t count)
    {
        checkNotFixed();
        // Room for every value first; each is then converted in order, so a
        // conversion that throws leaves the later ones zero.
        const uint32_t start = m_list.length();
        m_list.setLength(grownLength(start, count));
        for (uint32_t i = 0; i < count; ++i)
            m_list.set(start + i, Kind::convert(this, values[i]));
        return m_list.length();
    }

    void reverseElements() { m_list.reverse(); }

    void spliceElements(
        uint32_t insertPoint, uint32_t insertCount, uint32_t deleteCount, Atom source, uint32_t offset)
    {
        // The callers clamp both ranges; a direct call is clamped the same
        // way, so the list is never asked for a range it does not hold.
        const uint32_t length = m_list.length();
        insertPoint = std::min(insertPoint, length);
        deleteCount = std::min(deleteCount, length - insertPoint);
        if (!atomIsObject(source) || atomIsNull(source)) {
            m_list.splice(insertPoint, 0, deleteCount);
            return;
        }
        ScriptObject* from = atomPointer<ScriptObject>(source);
        // A vector of this type (or a subtype) gives its elements as they
        // are; the classes are final, so its C++ type is this one.
        if (from != this && from->traits()->isSubtype(traits())) {
            auto* same = static_cast<TypedVectorObject*>(from);
            if (uint64_t(offset) + insertCount <= same->m_list.length()) {
                m_list.spliceFrom(insertPoint, insertCount, deleteCount, same->m_list, offset);
                return;
            }
        }
        // Any other object: room first, then each element read through its
        // indexed read and converted, in order.
        m_list.splice(insertPoint, insertCount, deleteCount);
        for (uint32_t i = 0; i < insertCount; ++i)
            store(insertPoint + i, Kind::convert(this, from->getUintProperty(offset + i)));
    }

    uint32_t unshiftValues(const Atom* values, uint32_t count)
    {
        checkNotFixed();
        grownLength(m_list.length(), count);
        m_list.splice(0, count, 0);
        for (uint32_t i = 0; i < count; ++i)
            store(i, Kind::convert(this, values[i]));
        return m_list.length();
    }

    Atom filterElements(FunctionObject* callback, Atom thisObject)
    {
        auto* result = static_cast<TypedVectorObject*>(newEmptyOfSameClass());
        if (!callback)
            return result->toAtom();
        const uint32_t length = m_list.length();
        for (uint32_t i = 0; i < length; ++i) {
            const Atom e = getUintProperty(i);
            // Exactly true selects: a result of 1 does not.
            if (callCallback(callback, thisObject, e, i) == kTrueAtom)
                result->store(result->m_list.length(), Kind::convert(result, e));
        }
        return result->toAtom();
    }

    Atom mapElements(FunctionObject* callback, Atom thisObject)
    {
        auto* result = static_cast<TypedVectorObject*>(newEmptyOfSameClass());
        const uint32_t length = m_list.length();
        result->changeLength(length);
        if (!callback)
            return result->toAtom();
        for (uint32_t i = 0; i < length; ++i) {
            const Atom e = getUintProperty(i);
            result->setUintProperty(i, callCallback(callback, thisObject, e, i));
        }
        return result->toAtom();
    }

    Value popElement()
    {
        checkNotFixed();
        if (m_list.isEmpty())
            return Kind::kEmptyPop;
        return Kind::unbox(m_list.removeLast());
    }

    Value shiftElement()
    {
        checkNotFixed();
        if (m_list.isEmpty())
            return Kind::kEmptyPop;
        return Kind::unbox(m_list.removeAt(0));
    }

    // The value already has the element type.
    void insertElement(int32_t index, Value value)
    {
        checkNotFixed();
        const uint32_t length = m_list.length();
        const int64_t at = index < 0 ? std::max<int64_t>(0, int64_t(index) + length) : index;
        if (at >= length)
            m_list.add(value);
        else
            m_list.insert(uint32_t(at), value);
    }

    Value removeElement(int64_t index)
    {
        checkNotFixed();
        const uint32_t length = m_list.length();
        const int64_t at = index < 0 ? std::max<int64_t>(0, index + length) : index;
        if (at >= length) {
            if (at > INT32_MAX)
                throwIndexOutOfRange(uint32_t(at), length);
            throwIndexOutOfRange(int32_t(at), length);
        }
        return Kind::unbox(m_list.removeAt(uint32_t(at)));
    }

    const List& list() const { return m_list; }

private:
    [[gnu::noinline]] void storeSlow(uint32_t index, Value value)
    {
        const uint32_t length = m_list.length();
        if (index != length || isFixed())
            throwIndexOutOfRange(index, length);
        m_list.add(value);
    }

    // length + count, which must stay a 32-bit count: beyond it the list's
    // too-large abort, as for any length past its limit.
    static uint32_t grownLength(uint32_t length, uint32_t count)
    {
        const uint64_t n = uint64_t(length) + count;
        if (n > UINT32_MAX) [[unlikely]]
            VHgc::abortTooLargeAllocation();
        return uint32_t(n);
    }

    List m_list;
};

} // namespace tvmplus
