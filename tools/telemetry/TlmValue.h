// tools/telemetry/TlmValue.h
//
// TlmValue: a value the telemetry codec can send by reference (dates, XML,
// lists, objects, byte arrays, vectors, dictionaries), counted by its
// holders and deleted when the last lets go. A decoder never builds a
// cycle (a reference back to a value still being read is malformed), so
// counting frees everything it made.
#pragma once

#include <cstdint>

class TlmValue {
public:
    TlmValue() = default;
    virtual ~TlmValue() = default;
    TlmValue(const TlmValue&) = delete;
    TlmValue& operator=(const TlmValue&) = delete;

    // Releases every value this one holds (also run by the destructors of
    // the holders).
    virtual void releaseHeld() { }

    void retain() { ++m_refCount; }
    void release()
    {
        if (--m_refCount == 0)
            delete this;
    }
    int32_t refCount() const { return m_refCount; }

private:
    int32_t m_refCount = 0;
};

// Releases a value when it goes out of scope (null allowed).
class TlmRef {
public:
    explicit TlmRef(TlmValue* value = nullptr)
        : m_value(value)
    {
    }
    ~TlmRef()
    {
        if (m_value)
            m_value->release();
    }
    TlmRef(const TlmRef&) = delete;
    TlmRef& operator=(const TlmRef&) = delete;

private:
    TlmValue* m_value;
};
