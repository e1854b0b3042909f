// render/gpu/shapes/GeometryArray.h
//
// GeometryArray<T>: the one growable array of the GPU shape code (edges,
// vertices, index lists, sweep state, style tables). Storage comes from
// systemAlloc without zero-fill; elements are plain records copied bytewise.
//
// Invariants:
//  1. count <= capacity; items is null exactly when capacity is 0.
//  2. capacity never exceeds 0xFFFFFFFE elements, and capacity x
//     sizeof(T) fits in 32 bits: asking for more is the too-large
//     allocation abort, never a silent wrap.
//  3. Growth is strict: an array whose count + n equals its capacity grows,
//     so there is always one spare slot after a push.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace geometryarray {

// Ends the program (too-large allocation) when count elements of
// elementSize bytes break the limits above.
void checkSize(uint64_t count, size_t elementSize);
void* allocate(uint64_t count, size_t elementSize);
void release(void* items);

} // namespace geometryarray

template <class T> class GeometryArray {
    static_assert(std::is_trivially_copyable_v<T>, "elements are moved bytewise");

public:
    GeometryArray() = default;
    ~GeometryArray() { geometryarray::release(m_items); }
    GeometryArray(const GeometryArray&) = delete;
    GeometryArray& operator=(const GeometryArray&) = delete;

    T* items() { return m_items; }
    const T* items() const { return m_items; }
    uint64_t capacity() const { return m_capacity; }
    uint64_t count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }

    T& operator[](uint64_t i) { return m_items[i]; }
    const T& operator[](uint64_t i) const { return m_items[i]; }
    T* begin() { return m_items; }
    T* end() { return m_items + m_count; }
    const T* begin() const { return m_items; }
    const T* end() const { return m_items + m_count; }

    bool ensureRoom(uint64_t n)
    {
        // count + n must not wrap: a wrapped sum would look like room.
        if (n > UINT64_MAX - m_count)
            geometryarray::checkSize(UINT64_MAX, sizeof(T));
        const uint64_t needed = m_count + n;
        if (needed < m_capacity)
            return true;
        uint64_t grown = needed > 16 ? needed : 16;
        if (2 * m_capacity > grown)
            grown = 2 * m_capacity;
        return reserve(grown);
    }

    bool reserve(uint64_t n)
    {
        if (m_capacity >= n)
            return true;
        T* fresh = static_cast<T*>(geometryarray::allocate(n, sizeof(T)));
        if (!fresh)
            return false;
        if (m_count)
            std::memcpy(static_cast<void*>(fresh), m_items, m_count * sizeof(T));
        geometryarray::release(m_items);
        m_items = fresh;
        m_capacity = n;
        return true;
    }

    // Drops the contents and storage, then allocates n elements uncopied.
    bool resetTo(uint64_t n)
    {
        clear();
        if (n == 0)
            return true;
        m_items = static_cast<T*>(geometryarray::allocate(n, sizeof(T)));
        if (!m_items)
            return false;
        m_capacity = n;
        return true;
    }

    void clear()
    {
        geometryarray::release(m_items);
        m_items = nullptr;
        m_capacity = 0;
        m_count = 0;
    }

    // A shape's memory size is computed from capacities, so finished
    // shapes give back their slack. An empty array keeps its storage.
    bool shrinkToFit()
    {
        if (m_count == m_capacity || m_count == 0)
            return true;
        T* fresh = static_cast<T*>(geometryarray::allocate(m_count, sizeof(T)));
        if (!fresh)
            return false;
        std::memcpy(static_cast<void*>(fresh), m_items, m_count * sizeof(T));
        geometryarray::release(m_items);
        m_items = fresh;
        m_capacity = m_count;
        return true;
    }

    bool push(const T& value)
    {
        if (!ensureRoom(1))
            return false;
        m_items[m_count++] = value;
        return true;
    }

    // Room must have been made (ensureRoom) for every element appended
    // through the pointer this returns; commit(n) then counts them.
    T* tail() { return m_items + m_count; }
    void commit(uint64_t n) { m_count += n; }
    void removeLast() { --m_count; }
    // Keeps the storage for reuse.
    void removeAll() { m_count = 0; }
    void removeAt(uint64_t i)
    {
        std::memmove(static_cast<void*>(m_items + i), m_items + i + 1, (m_count - i - 1) * sizeof(T));
        --m_count;
    }

private:
    T* m_items = nullptr;
    uint64_t m_capacity = 0;
    uint64_t m_count = 0;
};

// A table of owned or borrowed object pointers, indexed by the shape's
// 1-based style index (slot 0 stays empty: style 0 means no style).
template <class T> class PointerTable : public GeometryArray<T*> {
public:
    // index == count appends; index < count overwrites. Anything beyond
    // would leave unset slots in between and is refused.
    bool setAt(uint64_t index, T* value)
    {
        if (index == this->count())
            return this->push(value);
        if (index > this->count())
            return false;
        (*this)[index] = value;
        return true;
    }

    // Room for k styles: k + 1 null slots.
    bool prepare(uint64_t k)
    {
        if (!this->resetTo(k + 1))
            return false;
        std::memset(static_cast<void*>(this->items()), 0, (k + 1) * sizeof(T*));
        this->commit(k + 1);
        return true;
    }

    T* at(uint64_t index) const { return index < this->count() ? (*this)[index] : nullptr; }
};
