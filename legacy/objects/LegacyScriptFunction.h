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

private:
    const uint8_t* m_body;
    int32_t m_length;
    uint32_t m_registerCount;
    int m_version;
    ScopeLink* m_scope = nullptr; // counted
};
