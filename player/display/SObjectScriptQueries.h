// player/display/SObjectScriptQueries.h
//
// What the node operations ask that only the display natives (above the
// player) can answer: of a node's script object, and a movie's toplevel.
// The natives register one record for the process; without it every query
// answers false (or null).
#pragma once

class ScriptPlayer;
namespace tvmplus {
class PlayerToplevel;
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
    // The toplevel movie's code runs in; null without one.
    tvmplus::PlayerToplevel* (*toplevelOf)(ScriptPlayer* movie) = nullptr;
};

void registerSObjectScriptQueries(const SObjectScriptQueries* queries);
const SObjectScriptQueries* sobjectScriptQueries();
