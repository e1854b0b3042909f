// player/core/net/LegacyMemberCall.h
//
// Calls the function member `name` of a legacy object (its own or one
// along its prototype chain) with the given arguments, the first on top of
// the argument stack, and runs queued actions when the call asks for it.
// A missing member, or one that is no object, calls nothing. Answers
// whether a function was called.
#pragma once

#include "legacy/objects/ScriptAtom.h"

#include <cstdint>

class CorePlayer;
class LegacyScriptObject;
class ScriptThread;

bool callLegacyMember(CorePlayer* player, LegacyScriptObject* object, ScriptThread* target, const char* name,
    const ScriptAtom* arguments, int32_t count);
