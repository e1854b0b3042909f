// player/display/SObjectScriptQueries.h
//
// What the node operations ask of a node's script object that only the
// display natives (above the player) can answer. The natives register one
// record for the process; without it every query answers false.
#pragma once

namespace tvmplus {
class ScriptObject;
} // namespace tvmplus

struct SObjectScriptQueries {
    // Whether object is a Sprite whose button mode is set.
    bool (*spriteInButtonMode)(tvmplus::ScriptObject* object) = nullptr;
    // Whether the content owning object may reach what the content owning
    // other made (true when either has no owner).
    bool (*mayReach)(tvmplus::ScriptObject* object, tvmplus::ScriptObject* other) = nullptr;
};

void registerSObjectScriptQueries(const SObjectScriptQueries* queries);
const SObjectScriptQueries* sobjectScriptQueries();
