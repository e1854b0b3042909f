// tools/telemetry/TlmReadRefs.h
//
// TlmReadRefs: the decoder's tables of the strings, traits and objects read
// so far, which references in the stream name by index. A mark and a
// rollback undo a value that was read only in part, so that it can be read
// again from the same place when its remaining bytes arrive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/telemetry/TlmReadClass.h"
class TlmValue;

class TlmReadRefs {
public:
    TlmReadRefs() = default;
    virtual ~TlmReadRefs();

    void addString(const char* text, size_t length) { m_strings.emplace_back(text, length); }
    void addTraits(TlmReadClass* traits);
    void addObject(TlmValue* value);
    const std::string* getString(uint32_t index) const
    {
        return index < m_strings.size() ? &m_strings[index] : nullptr;
    }
    TlmReadClass* getTraits(uint32_t index) const;
    TlmValue* getObject(uint32_t index) const
    {
        return index < m_objects.size() ? m_objects[index] : nullptr;
    }
    size_t objectCount() const { return m_objects.size(); }

    void mark();
    void rollback();
    void clearObjects();
    void clearStrings() { m_strings.clear(); }
    void clearTraits();
    void clearAll();
    uint32_t sizeEstimate() const;

private:
    std::vector<std::string> m_strings;
    std::vector<std::unique_ptr<TlmReadClass>> m_traits;
    std::vector<TlmValue*> m_objects;
    size_t m_markStrings = 0;
    size_t m_markTraits = 0;
    size_t m_markObjects = 0;
};
