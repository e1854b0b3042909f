// player/display/buttons/ScriptButtonHooks.h
//
// How the state display reaches the buttons of the current script
// generation: their state objects belong to the SimpleButton natives,
// which sit above the display list and register this table at start-up.
// Without it such a button only records its state.
#pragma once

class SObject;

struct ScriptButtonHooks {
    // Makes the button node show the state object of state (1..4) as its
    // only child; nothing when the node has no script object.
    void (*showState)(SObject* node, int state);
};

void setScriptButtonHooks(const ScriptButtonHooks* hooks);
const ScriptButtonHooks* scriptButtonHooks();
