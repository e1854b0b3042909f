// legacy/objects/SharedObject.h
//
// SharedObject: the change recording of local shared objects as the legacy
// object model sees it. Before a member of shared-object data (kind 20), or
// of an object with change listeners, is assigned or deleted, markChanged
// records the change for the shared object's listeners; the shared-object
// store receives it through the player (CorePlayer::recordSharedObjectChange).
#pragma once

#include "legacy/objects/ScriptAtom.h"

class SharedObject {
public:
    // Ignored for a member whose attribute 0x1 is set while its value is
    // undefined.
    static void markChanged(LegacyScriptObject* object, ScriptAtom name, bool deleting);
    // The shared-object store's own recording (registered at start-up).
    using ChangeRecorder = void (*)(LegacyScriptObject* object, ScriptAtom name, bool deleting);
    static void setChangeRecorder(ChangeRecorder recorder);
};

// What the Array methods tell the change recording of shared-object data:
// an array about to change, and each element it changed.
class SharedObjectTracking {
public:
    static void beginArrayChange(LegacyScriptObject* array);
    // Marks the member changed when it exists.
    static void recordMemberChange(LegacyScriptObject* object, ScriptAtom name);
};
