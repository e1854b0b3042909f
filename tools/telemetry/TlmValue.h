// tools/telemetry/TlmValue.h
//
// TlmValue: a value the telemetry codec can send by reference (dates, XML,
// lists, objects, byte arrays, vectors, dictionaries), counted by its
// holders. The cycle word is 0, 2k + 1 (k retains made by a stream's reader
// tables) or the address of the TlmCycleGroup the value belongs to; a group
// member lives as long as its group, so references inside a decoded cycle
// are never counted and the whole cycle goes with its last outside holder.
#pragma once

#include <cstdint>
#include <vector>

class TlmCycleGroup;

class TlmValue {
public:
    TlmValue() = default;
    virtual ~TlmValue() = default;
    // Releases every value this one holds. A dying cycle group calls it on
    // all its members before it deletes any, so that no member's release
    // reaches one already gone.
    virtual void releaseHeld() { }
    TlmValue(const TlmValue&) = delete;
    TlmValue& operator=(const TlmValue&) = delete;

    void retain();
    // The retain of a stream's reader table: it also counts k, so that a
    // cycle formed later knows how many outside holders its members have.
    void retainCounted();
    void release();

    int32_t refCount() const { return m_refCount; }
    TlmCycleGroup* group() const;
    uint32_t tableRetains() const;
    void joinGroup(TlmCycleGroup* group);

private:
    int32_t m_refCount = 0;
    uintptr_t m_cycleWord = 0;
};

class TlmCycleGroup {
public:
    // Negative while a decoder builds it: -1 minus the table retains of its
    // members.
    int32_t count = -1;
    std::vector<TlmValue*> members;

    bool isOpen() const { return count < 0; }
    void close() { count = ~count; }
    void retain();
    // Moves the count one step away from zero.
    void retainCounted() { count += count < 0 ? -1 : 1; }
    void release();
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
