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
#include <string_view>
#include <unordered_map>
#include <vector>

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
    // The index of a string whose text never changes at its address (a
    // literal name), found by the address alone once it was sent; -1 when
    // not sent yet.
    int32_t findStableString(const char* text);
    void noteStableString(const char* text, int32_t index);
    int32_t findTraits(const TlmClass* cls);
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

    // Strings by open addressing over a power-of-two table: every record's
    // name is looked up here, so a hit costs one pass over the text and
    // one compare, without a copy or a division.
    struct StringSlot {
        uint32_t hash = 0;
        int32_t index = -1;
        std::string text;
    };
    StringSlot* findSlot(std::string_view text, uint32_t hash);
    void growStrings();
    std::vector<StringSlot> m_stringSlots = std::vector<StringSlot>(256);
    size_t m_stringEntries = 0;
    struct StableSlot {
        const char* text = nullptr;
        int32_t index = -1;
    };
    std::vector<StableSlot> m_stableSlots = std::vector<StableSlot>(64);
    size_t m_stableEntries = 0;
    // The traits looked up last: records alternate among a few classes.
    const TlmClass* m_lastTraits = nullptr;
    int32_t m_lastTraitsIndex = -1;
    std::unordered_map<const TlmClass*, int32_t> m_traits;
    std::unordered_map<const TlmValue*, int32_t> m_objects;
    int32_t m_stringCount = 0;
    int32_t m_traitsCount = 0;
    int32_t m_objectCount = 0;
};
