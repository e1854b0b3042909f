// tools/telemetry/TlmWriteRefs.h
//
// TlmWriteRefs: the encoder's numbering of strings, traits and objects, so
// that each is written in full once and by index afterwards. The count*
// operations only advance a counter, for transient items whose addresses
// are reused, so the indices stay in step with a decoder that numbers
// everything it reads.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

class TlmClass;
class TlmValue;

class TlmWriteRefs {
public:
    virtual ~TlmWriteRefs() = default;

    virtual void addString(const char* text, size_t length);
    virtual void addTraits(const TlmClass* cls);
    virtual void addObject(TlmValue* value);
    void countString() { ++m_stringCount; }
    void countTraits() { ++m_traitsCount; }
    void countObject() { ++m_objectCount; }
    // The index, or -1.
    virtual int32_t findString(const char* text, size_t length);
    int32_t findTraits(const TlmClass* cls) const;
    virtual int32_t findObject(TlmValue* value);
    void clearStrings();
    void clearTraits();
    virtual void clearObjects();
    void clearAll();
    // 8 bytes per bucket of the three tables (128 each, doubled as each
    // outgrows them) and the tables themselves.
    uint32_t sizeEstimate() const;

protected:
    static uint32_t buckets(size_t entries);

    std::unordered_map<std::string, int32_t> m_strings;
    std::unordered_map<const TlmClass*, int32_t> m_traits;
    std::unordered_map<const TlmValue*, int32_t> m_objects;
    int32_t m_stringCount = 0;
    int32_t m_traitsCount = 0;
    int32_t m_objectCount = 0;
};
