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
    // Whether object asks for the children a timeline places under its node
    // to be constructed: a Sprite once it made its own children's objects.
    bool (*constructsChildren)(tvmplus::ScriptObject* object) = nullptr;
};

void registerSObjectScriptQueries(const SObjectScriptQueries* queries);
const SObjectScriptQueries* sobjectScriptQueries();
