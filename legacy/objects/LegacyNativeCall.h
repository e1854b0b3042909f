// legacy/objects/LegacyNativeCall.h
//
// LegacyNativeCall: the record every legacy native dispatcher receives,
// built on the caller's stack. The dispatcher owns nothing in it; its outcome
// is the result, changes to this, and in-place changes of the arguments.
#pragma once

#include "legacy/objects/ScriptAtom.h"

#include <cstdint>

struct LegacyNativeCall {
    CorePlayer* player = nullptr;
    ScriptThread* clip = nullptr;
    int32_t argumentCount = 0;
    ScriptAtom* arguments = nullptr; // argument 0 first
    uint8_t constructor = 0;
    ScriptAtom result = ScriptAtom::undefined();
    ScriptAtom thisValue = ScriptAtom::undefined();
    uint64_t methodId = 0;
    // The newer-VM object that made the call through its legacy peer (a
    // NetScriptObject), or null; opaque to the legacy engine.
    void* owner = nullptr;
    LegacyScriptObject* function = nullptr;
};

using LegacyNativeDispatcher = void (*)(LegacyNativeCall& call);
