// legacy/objects/LegacyScriptFunction.h
//
// LegacyScriptFunction: a function defined by legacy script code. It keeps
// its body block, its register count and flags, the QMV version of the
// movie that defined it and the scope chain it captured. Bodies are never
// run: a call queues the body on a private list, builds the call's context
// and answers undefined (CorePlayer::callFunction).
#pragma once

#include "legacy/objects/LegacyScriptObject.h"

class ScopeLink;

class LegacyScriptFunction : public LegacyScriptObject {
public:
    static LegacyScriptFunction* create(CorePlayer* player, const uint8_t* body, int32_t length,
        uint32_t registerCount, int version, ScopeLink* scope);
    LegacyScriptFunction(CorePlayer* player, const uint8_t* body, int32_t length, uint32_t registerCount,
        int version, ScopeLink* scope);
    ~LegacyScriptFunction() override;

    bool isFunction() const override { return true; }
    LegacyScriptFunction* asScriptFunction() override { return this; }

    const uint8_t* body() const { return m_body; }
    int32_t bodyLength() const { return m_length; }
    uint32_t registerCount() const { return m_registerCount; }
    int version() const { return m_version; }
    ScopeLink* scope() const { return m_scope; }

    // The function record the function was defined from, when it has one:
    // format 1 (parameter names) or 2 (registers, flags and parameters with
    // their registers); 0 when the function has only its body.
    void setRecord(const uint8_t* record, int32_t length, int format)
    {
        m_record = record;
        m_recordLength = length;
        m_recordFormat = format;
    }
    const uint8_t* record() const { return m_record; }
    int32_t recordLength() const { return m_recordLength; }
    int recordFormat() const { return m_recordFormat; }
    // The movie that defined the function (set by calls from version 6 on).
    ScriptThread* definingMovie() const { return m_definingMovie; }
    void setDefiningMovie(ScriptThread* movie) { m_definingMovie = movie; }

private:
    const uint8_t* m_body;
    int32_t m_length;
    uint32_t m_registerCount;
    int m_version;
    ScopeLink* m_scope = nullptr; // counted
    const uint8_t* m_record = nullptr;
    int32_t m_recordLength = 0;
    int m_recordFormat = 0;
    ScriptThread* m_definingMovie = nullptr;
};
