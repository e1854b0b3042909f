// legacy/objects/SharedObject.cpp
#include "legacy/objects/SharedObject.h"

#include "legacy/objects/LegacyScriptObject.h"
#include "player/core/CorePlayer.h"

#include <atomic>

namespace legacysharedobject {

// Null until a recorder is registered, in which case markChanged tells only the player.
std::atomic<SharedObject::ChangeRecorder> g_recorder { nullptr };

} // namespace legacysharedobject

// The release store pairs with the acquire load in markChanged, so a thread that sees the recorder
// also sees what was written before it was registered.
void SharedObject::setChangeRecorder(ChangeRecorder recorder)
{
    legacysharedobject::g_recorder.store(recorder, std::memory_order_release);
}

// Does nothing for an object without a player. The player's record is made before the registered
// recorder runs.
void SharedObject::markChanged(LegacyScriptObject* object, ScriptAtom name, bool deleting)
{
    CorePlayer* player = object->player();
    if (!player)
        return;
    if (LegacyMemberRecord* record = object->findMember(name))
        if ((record->getAttributes() & kMemberDontEnum) && record->value.isUndefined())
            return;
    player->recordSharedObjectChange(object, name, deleting);
    if (ChangeRecorder recorder = legacysharedobject::g_recorder.load(std::memory_order_acquire))
        recorder(object, name, deleting);
}

void SharedObjectTracking::beginArrayChange(LegacyScriptObject* array)
{
    // The array's length stands for the whole array: a save that holds it
    // is written again.
    if (CorePlayer* player = array->player(); player && array->recordsChanges())
        SharedObject::markChanged(array, player->names().length, false);
}

// An object that does not record changes costs no member lookup here.
void SharedObjectTracking::recordMemberChange(LegacyScriptObject* object, ScriptAtom name)
{
    if (object->recordsChanges() && object->findMember(name))
        SharedObject::markChanged(object, name, false);
}
