// runtime/workers/AtomicRefCounted.h
//
// AtomicRefCounted: the base of objects that several threads own (the
// aggregate, isolates, the native states of mutexes and conditions). The
// count starts at 0; every holder takes one reference, and the release of
// the last one destroys the object through its own destroy operation.
//
// FixedHeapRef: one counted reference held by a C++ object (a table, a
// thread, a script object's native half).
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace tvmplus {

class AtomicRefCounted {
public:
    void addRef() { m_refCount.fetch_add(1, std::memory_order_acq_rel); }
    void release()
    {
        if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            destroy();
    }
    int32_t refCount() const { return m_refCount.load(std::memory_order_acquire); }

    AtomicRefCounted(const AtomicRefCounted&) = delete;
    AtomicRefCounted& operator=(const AtomicRefCounted&) = delete;

protected:
    AtomicRefCounted() = default;
    virtual ~AtomicRefCounted() = default;
    // Runs at the count's drop to 0.
    virtual void destroy() { delete this; }

private:
    std::atomic<int32_t> m_refCount { 0 };
};

template <class T> class FixedHeapRef {
public:
    FixedHeapRef() = default;
    explicit FixedHeapRef(T* object)
        : m_object(object)
    {
        if (m_object)
            m_object->addRef();
    }
    FixedHeapRef(const FixedHeapRef& other)
        : FixedHeapRef(other.m_object)
    {
    }
    FixedHeapRef(FixedHeapRef&& other) noexcept
        : m_object(std::exchange(other.m_object, nullptr))
    {
    }
    FixedHeapRef& operator=(FixedHeapRef other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~FixedHeapRef() { reset(); }

    void reset()
    {
        if (T* object = std::exchange(m_object, nullptr))
            object->release();
    }
    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};

} // namespace tvmplus
