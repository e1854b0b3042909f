// tools/telemetry/TlmLinkedWriteRefs.h
//
// TlmLinkedWriteRefs: the writer tables of a value list, linked to the
// list's reader tables. Every string and value written into the list is
// stored in both and only its index goes into the list's bytes, so the list
// holds live values and encodes them once, when it is itself written.
#pragma once

#include "tools/telemetry/TlmWriteRefs.h"

class TlmReadRefs;

class TlmLinkedWriteRefs final : public TlmWriteRefs {
public:
    explicit TlmLinkedWriteRefs(TlmReadRefs& attached)
        : m_attached(attached)
    {
    }
    ~TlmLinkedWriteRefs() override { clearObjects(); }

    void addString(const char* text, size_t length) override;
    void addObject(TlmValue* value) override;
    // Never -1: an item not found is added.
    int32_t findString(const char* text, size_t length) override;
    int32_t findObject(TlmValue* value) override;
    void clearObjects() override;

private:
    TlmReadRefs& m_attached;
};
